#include "app/program_services.h"

#include <cstring>

#include "app/restart_client.h"
#include "app/stats_profile.h"
#include "mainwnd/exit_steps.h"
#include "base/zelbase.h"
#include "shell/applog.h"

namespace {

// The usage counters by the names the main window counts them with.
const struct {
  const char* pszName;
  CUsageStats::EStatCounter eCounter;
} kCounters[] = {
    {"Starts", CUsageStats::Starts},         {"ManStops", CUsageStats::ManStops},
    {"Crashes", CUsageStats::Crashes},       {"AutoStops", CUsageStats::AutoStops},
    {"LogonOk", CUsageStats::LogonOk},       {"LogonFail", CUsageStats::LogonFail},
    {"StartPSTN", CUsageStats::StartPSTN},   {"StartP2P", CUsageStats::StartP2P},
    {"ConnPSTN", CUsageStats::ConnPSTN},     {"ConnP2P", CUsageStats::ConnP2P},
    {"StartClick2Call", CUsageStats::StartClick2Call}, {"ConnClick2Call", CUsageStats::ConnClick2Call},
};

}  // namespace

void CProgramSystem::StartExitWatchdog(uint32_t nMilliseconds) { StartExitWatchdogThread(nMilliseconds); }

void CProgramSystem::CountUsage(const char* pszCounter) {
  for (const auto& counter : kCounters) {
    if (std::strcmp(counter.pszName, pszCounter) == 0) {
      GetUsageStats().Increment(counter.eCounter);
      return;
    }
  }
  LogLine("Unknown usage counter %s", pszCounter);
}

bool CProgramSystem::RestartProgram() { return RestartClient(true, false, nullptr, nullptr, false); }

void CProgramSystem::EndProcess(int nExitCode) {
  LogLine("The program ends with code %d", nExitCode);
  // The log writer gets a moment to write what it holds.
  for (int i = 0; i < 200 && GetQueuedLogLines(false) + GetQueuedLogLines(true) > 0; ++i) Sleep(10);
  ExitProcess(UINT(nExitCode));
}

CString CMainWindowKernelHost::GetAccountPassword() {
  CPhonaroDlg* pWindow = m_pWindow.load();
  return pWindow ? pWindow->GetAccountPassword() : CString();
}
