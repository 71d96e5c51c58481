// View > Dashboard...: the floating window of the connected call's figures.
// The window object lives as long as the main window; the command makes its
// window when there is none, and it reads the program's kernel.
#include <algorithm>
#include <cstring>

#include "calls/call_services.h"
#include "dialogs/window_place.h"
#include "kernel/kernel.h"
#include "kernel/signaling_objects.h"
#include "mainwnd/main_wnd.h"
#include "pages/dashboard.h"
#include "voice/voice_engine.h"

namespace {

// The echo canceller's filter has at most this many values.
constexpr uint32_t kEchoFilterValues = 8192;

}  // namespace

class CKernelDashboardSource final : public IDashboardSource {
 public:
  explicit CKernelDashboardSource(CKernel* pKernel) : m_pKernel(pKernel) {}

  int32_t GetConnectedCallId() override { return m_pKernel ? m_pKernel->GetConnectedCallId() : -1; }

  bool GetCallStatistics(int32_t nCallId, TDashboardFigures& figures) override {
    TCallStatisticsRecord record;
    if (!m_pKernel || !m_pKernel->GetCallStatistics(nCallId, record)) return false;
    // A call packs its engine's statistics into the record's words.
    static_assert(sizeof(TCallMediaStatistics) <= sizeof record.anWords, "the statistics fit the record");
    TCallMediaStatistics statistics;
    std::memcpy(&statistics, record.anWords, sizeof statistics);
    figures.nLostPackets = statistics.nPacketsLost;
    figures.fLossRate = statistics.fLossPercentage;
    figures.nReceiveRate = statistics.nReceiveRate;
    figures.nLongTermDelayMs = uint32_t(std::max(0, statistics.nFilteredDelayMs));
    figures.nShortTermDelayMs = uint32_t(std::max(0, statistics.nDelayEstimateMs));
    figures.nSilencePeriods = statistics.nSilenceGaps;
    figures.nSpeakerBufferMs = statistics.nSpeakerBufferMs;
    figures.fDeviceFrequency = statistics.fEffectiveSampleRate;
    return true;
  }

  uint32_t GetEchoFilter(int32_t nCallId, float* pValues, uint32_t nCapacity) override {
    uint32_t nCount = 0;
    if (!m_pKernel || !m_pKernel->GetCallEchoData(nCallId, pValues, std::min(nCapacity, kEchoFilterValues), nCount))
      return 0;
    return nCount;
  }

  void GetVoiceEngineVersion(int& nMajor, int& nMinor) override { CVoiceEngine::GetProfileVersion(nMajor, nMinor); }

 private:
  CKernel* m_pKernel;
};

void CPhonaroDlg::CreateDashboard() {
  TDashboardServices services;
  services.fnRestorePosition = [](CWnd* pWnd, const char* pszName) { return RestoreWindowPlace(*pWnd, pszName, false); };
  services.fnSavePosition = [](CWnd* pWnd, const char* pszName) { SaveWindowPlace(*pWnd, pszName, false); };
  m_pDashboardSource = std::make_unique<CKernelDashboardSource>(m_pKernel);
  m_pDashboard = std::make_unique<CDashboard>(this, services);
  m_pDashboard->SetKernel(m_pDashboardSource.get());
}

void CPhonaroDlg::DestroyDashboard() {
  if (m_pDashboard && m_pDashboard->GetSafeHwnd()) m_pDashboard->DestroyWindow();
  m_pDashboard.reset();
}

bool CPhonaroDlg::IsDashboardOpen() const { return m_pDashboard && ::IsWindow(m_pDashboard->GetSafeHwnd()); }

// An open dashboard is left as it is.
void CPhonaroDlg::OnDashboard() {
  if (m_pDashboard && !IsDashboardOpen()) m_pDashboard->Open();
}

void CPhonaroDlg::OnUpdateDashboard(CCmdUI* pCmdUI) { pCmdUI->SetCheck(IsDashboardOpen() ? 1 : 0); }
