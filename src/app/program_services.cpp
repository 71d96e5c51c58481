/*
 * Gives the main window and the kernel their program-level services by forwarding to the usage
 * statistics, the restart code and the process calls. The window counts by name and the kernel
 * reads the same counters by position, so both tables here feed on one statistics object. The
 * account password runs the other way, from the window to the kernel, through an atomic pointer
 * that may still be null.
 */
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

// The name must match the table exactly, case included. An unknown name changes no counter and
// only leaves a line in the log.
void CProgramSystem::CountUsage(const char* pszCounter) {
  for (const auto& counter : kCounters) {
    if (std::strcmp(counter.pszName, pszCounter) == 0) {
      GetUsageStats().Increment(counter.eCounter);
      return;
    }
  }
  LogLine("Unknown usage counter %s", pszCounter);
}

int64_t CProgramSystem::GetUsagePeriodStart() { return GetUsageStats().GetPeriodStart(); }

void CProgramSystem::ResetUsage() { GetUsageStats().Reset(); }

// Drops "minimized", asks for no elevation and lets the new instance log on. True says only that
// the shell started it; this process keeps running until something else ends it.
bool CProgramSystem::RestartProgram() { return RestartClient(true, false, nullptr, nullptr, false); }

void CProgramSystem::EndProcess(int nExitCode) {
  // This line must be queued before the loop below, which polls both log queues every 10 ms up to
  // 200 times, about two seconds, and then gives up on what is left.
  LogLine("The program ends with code %d", nExitCode);
  // The log writer gets a moment to write what it holds.
  for (int i = 0; i < 200 && GetQueuedLogLines(false) + GetQueuedLogLines(true) > 0; ++i) Sleep(10);
  ExitProcess(UINT(nExitCode));
}

// The position is the meaning here, and it differs from the name table above: index 8 is
// StartClick2Call, ahead of ConnPSTN at 9. Reordering the list would shift the reported numbers.
void CMainWindowKernelHost::GetUsageCounters(uint32_t anCounters[12]) {
  // In the order the kernel's host gives them.
  static const CUsageStats::EStatCounter kOrder[12] = {
      CUsageStats::Starts,          CUsageStats::ManStops,  CUsageStats::Crashes,  CUsageStats::AutoStops,
      CUsageStats::LogonOk,         CUsageStats::LogonFail, CUsageStats::StartPSTN, CUsageStats::StartP2P,
      CUsageStats::StartClick2Call, CUsageStats::ConnPSTN,  CUsageStats::ConnP2P,   CUsageStats::ConnClick2Call};
  const CUsageStats& stats = GetUsageStats();
  for (int i = 0; i < 12; ++i) anCounters[i] = uint32_t(stats.GetCount(kOrder[i]));
}

CString CMainWindowKernelHost::GetAccountPassword() {
  // The pointer is loaded once, so the test and the call use the same value even if SetWindow runs
  // between them.
  CPhonaroDlg* pWindow = m_pWindow.load();
  return pWindow ? pWindow->GetAccountPassword() : CString();
}
