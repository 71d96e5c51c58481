// CDashboard: the floating window of the connected call's figures. The
// standard view has one gauge, the audio delay; the expert view has five
// gauges (network delays, speaker buffer, receive rate, loss rate), three
// figures and the graph of the echo canceller's filter. The context menu
// switches between them; the window keeps its place and its mode.
#pragma once

#include <cstdint>
#include <functional>

#include "afx/afxdlg.h"
#include "afx/afxgdi.h"
#include "pages/call_statistics_view.h"
#include "ui/graphctrl.h"
#include "ui/infownd.h"
#include "ui/speedmeter.h"

// What the dashboard reads of the kernel and the voice engine.
class IDashboardSource {
 public:
  virtual ~IDashboardSource() = default;
  // The first connected call; -1 when none.
  virtual int32_t GetConnectedCallId() = 0;
  virtual bool GetCallStatistics(int32_t nCallId, TDashboardFigures& figures) = 0;
  // Copies at most nCapacity filter values; their count.
  virtual uint32_t GetEchoFilter(int32_t nCallId, float* pValues, uint32_t nCapacity) = 0;
  virtual void GetVoiceEngineVersion(int& nMajor, int& nMinor) = 0;
};

struct TDashboardServices {
  // The stored place of the named window; false when there is none.
  std::function<bool(CWnd* pWnd, const char* pszName)> fnRestorePosition;
  std::function<void(CWnd* pWnd, const char* pszName)> fnSavePosition;
};

class CDashboardCompact : public CDialog {
 public:
  CDashboardCompact();
  CSpeedMeterCtrl m_audioDelay;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  void OnClose() {}
  DECLARE_MESSAGE_MAP()

 private:
  CInfoWnd m_hoverText;
};

class CDashboardExpert : public CDialog {
 public:
  explicit CDashboardExpert(IDashboardSource*& pSource);
  CSpeedMeterCtrl m_shortTermDelay;
  CSpeedMeterCtrl m_longTermDelay;
  CSpeedMeterCtrl m_speakerBuffer;
  CSpeedMeterCtrl m_receiveRate;
  CSpeedMeterCtrl m_lossRate;
  CGraphCtrl m_echoFilter;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  void OnClose() {}
  DECLARE_MESSAGE_MAP()

 private:
  IDashboardSource*& m_pSource;
  CFont m_font;
};

class CDashboard : public CDialog {
 public:
  static constexpr UINT kTemplate = 1055;

  explicit CDashboard(CWnd* pParent, const TDashboardServices& services = TDashboardServices());

  void SetKernel(IDashboardSource* pSource) { m_pSource = pSource; }
  // Makes the window when there is none, and shows it.
  void Open();
  bool IsCompact() const { return m_bCompact; }
  CDashboardCompact& Compact() { return m_compact; }
  CDashboardExpert& Expert() { return m_expert; }
  // The menu's entries for the current mode.
  void TrimMenu(HMENU hMenu) const;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  void OnClose();
  void OnContextMenu(CWnd* pWnd, CPoint point);
  void OnSwitchView();
  void OnTimer(UINT_PTR nIdEvent);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowView();
  void ApplyTick(const TDashboardTick& tick);

  CWnd* m_pParent;
  TDashboardServices m_services;
  // Before the views: the expert view keeps a reference to it.
  IDashboardSource* m_pSource = nullptr;
  CDashboardCompact m_compact;
  CDashboardExpert m_expert;
  bool m_bCompact = true;
  int m_nTickCount = 0;
};
