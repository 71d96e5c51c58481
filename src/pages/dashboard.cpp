/*
 * Shows the figures of the connected call in a modeless dialog with two child dialogs, a compact
 * one with a single gauge and an expert one with five gauges and a graph, of which one is visible
 * at a time. Opening the window creates both views and starts two timers. The faster timer passes
 * the call's statistics through ComputeDashboardTick and writes the result to both views, so the
 * hidden one is current when switched to. The slower timer redraws the echo filter curve. The
 * expert view holds a reference to the dashboard's source pointer, so it sees whatever source is
 * set when it is created.
 */
#include "pages/dashboard.h"

#include <vector>

#include "afx/afxdd.h"
#include "pages/page_menu.h"
#include "shell/resourcestrings.h"
#include "shell/translationset.h"

namespace {

constexpr UINT kCompactTemplate = 1054;
constexpr UINT kExpertTemplate = 1058;
constexpr UINT kGauge1 = 1618;
constexpr UINT kGauge2 = 1619;
constexpr UINT kGauge3 = 1620;
constexpr UINT kGauge4 = 1621;
constexpr UINT kGauge5 = 1622;
constexpr UINT kGraphId = 1281;
constexpr UINT kLostPacketsId = 1266;
constexpr UINT kSilencePeriodsId = 1282;
constexpr UINT kDeviceFrequencyId = 1285;

constexpr UINT kToExpert = 33191;
constexpr UINT kToStandard = 33192;
constexpr int kDashboardPopup = 10;

constexpr UINT_PTR kFiguresTimer = 1;
constexpr UINT_PTR kGraphTimer = 2;
constexpr UINT kFiguresPeriodMs = 250;
constexpr UINT kGraphPeriodMs = 500;
constexpr uint32_t kFilterCapacity = 8192;
// Brings filter values to the graph's vertical range of -10000 to 10000: 0.1 is drawn at 5000, and
// 0.2 reaches the top.
constexpr double kFilterScale = 50000.0;

constexpr uint32_t kExpertTitle = 824;
constexpr uint32_t kStandardTitle = 828;
constexpr uint32_t kStandardHover = 878;

// A gauge as the views set it up: dial image, range, and where its value
// text and needle go.
struct TGaugeSetup {
  UINT nImage;
  double dMaximum;
  // Chooses between the two placements of the value text, which differ slightly with the dial
  // image.
  bool bLargeDial;
};

// The gauge must already be attached to its control, so the views call this after
// CDialog::OnInitDialog. A null font leaves the control's font alone.
void SetUpGauge(CSpeedMeterCtrl& gauge, const TGaugeSetup& setup, CFont* pFont) {
  gauge.SetImage(setup.nImage, "PNG");
  gauge.SetRange(0, setup.dMaximum);
  gauge.SetAnimation(kGaugeAnimationStepMs, 250);
  if (setup.bLargeDial)
    gauge.SetTextRectFractions(0.384341, 0.7544448, 0.62, 0.86, false);
  else
    gauge.SetTextRectFractions(0.386667, 0.76, 0.613333, 0.853333, false);
  gauge.SetNeedleLength(0.6, 0);
  if (pFont) gauge.SetFont(pFont);
}

// Only the flagged parts are touched, so an unflagged gauge keeps its needle and text. The
// animation is set before the value so that the move to the new value uses the new duration.
void ApplyGauge(CSpeedMeterCtrl& gauge, const TGaugeChange& change) {
  // A view that could not be created leaves its gauges without windows.
  if (!::IsWindow(gauge.m_hWnd)) return;
  if (change.bAnimation) gauge.SetAnimation(kGaugeAnimationStepMs, change.nAnimationDurationMs);
  if (change.bValue) {
    gauge.SetValue(change.fValue);
    gauge.SetText(change.strText);
  }
}

}  // namespace

BEGIN_MESSAGE_MAP(CDashboardCompact, CDialog)
  ON_WM_CLOSE()
END_MESSAGE_MAP()

CDashboardCompact::CDashboardCompact() : CDialog(kCompactTemplate, nullptr) {}

void CDashboardCompact::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kGauge1, m_audioDelay);
}

BOOL CDashboardCompact::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the gauge to its control; the set-up below
  // depends on it.
  CDialog::OnInitDialog();
  TranslateWindow(this, false);
  SetUpGauge(m_audioDelay, {1071, 300, true}, nullptr);
  // As a child the view lends its caption to the dashboard, where ShowView copies it into the
  // frame's title.
  SetWindowText(LoadResourceString(kStandardTitle));
  // The hover delay follows the user's double-click time but is at least 100 ms: 500 stays 500, 50
  // becomes 100.
  const UINT nDelay = ::GetDoubleClickTime();
  m_hoverText.CreateHover(&m_audioDelay, int(nDelay < 100 ? 100 : nDelay), LoadResourceString(kStandardHover));
  return TRUE;
}

BEGIN_MESSAGE_MAP(CDashboardExpert, CDialog)
  ON_WM_CLOSE()
END_MESSAGE_MAP()

CDashboardExpert::CDashboardExpert(IDashboardSource*& pSource) : CDialog(kExpertTemplate, nullptr), m_pSource(pSource) {}

void CDashboardExpert::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kGauge1, m_shortTermDelay);
  DDX_Control(pDX, kGauge2, m_longTermDelay);
  DDX_Control(pDX, kGauge3, m_speakerBuffer);
  DDX_Control(pDX, kGauge4, m_receiveRate);
  DDX_Control(pDX, kGauge5, m_lossRate);
  DDX_Control(pDX, kGraphId, m_echoFilter);
}

BOOL CDashboardExpert::OnInitDialog() {
  CDialog::OnInitDialog();
  TranslateWindow(this, false);
  LOGFONTA logFont = {};
  // A negative height asks for a character height of 10 units rather than a cell height. The font
  // is a member because the gauges go on using it after this method returns.
  logFont.lfHeight = -10;
  lstrcpyA(logFont.lfFaceName, "Arial");
  m_font.CreateFontIndirect(&logFont);
  SetUpGauge(m_speakerBuffer, {1071, 300, true}, nullptr);
  SetUpGauge(m_shortTermDelay, {1072, 30, false}, &m_font);
  SetUpGauge(m_longTermDelay, {1072, 50, false}, &m_font);
  SetUpGauge(m_lossRate, {1072, 5, false}, &m_font);
  SetUpGauge(m_receiveRate, {1073, 100, false}, &m_font);
  // A starting range only; each curve that arrives resets the horizontal axis to its own number of
  // points.
  m_echoFilter.SetXRange(0, 1000);
  m_echoFilter.SetYRange(-10000, 10000);
  m_echoFilter.SetYTickStep(1000);
  m_echoFilter.SetXTickStep(100);
  m_echoFilter.SetPointSize(0);
  m_echoFilter.SetJoinPoints(true);
  // Without a source the title shows version 0 and 0. It is composed once per window creation, not
  // on later ticks.
  int nMajor = 0, nMinor = 0;
  if (m_pSource) m_pSource->GetVoiceEngineVersion(nMajor, nMinor);
  SetWindowText(FormatResourceString(kExpertTitle, nMajor, nMinor));
  return TRUE;
}

BEGIN_MESSAGE_MAP(CDashboard, CDialog)
  ON_WM_CLOSE()
  ON_WM_CONTEXTMENU()
  ON_COMMAND(kToExpert, OnSwitchView)
  ON_COMMAND(kToStandard, OnSwitchView)
  ON_WM_TIMER()
END_MESSAGE_MAP()

CDashboard::CDashboard(CWnd* pParent, const TDashboardServices& services)
    : CDialog(kTemplate, pParent), m_pParent(pParent), m_services(services), m_expert(m_pSource) {}

void CDashboard::Open() {
  // A call while the window exists changes nothing. After a close the same object can create its
  // window again, and m_bCompact still holds the view last chosen.
  if (::IsWindow(m_hWnd)) return;
  if (Create(kTemplate, m_pParent)) ShowWindow(SW_SHOW);
}

BOOL CDashboard::OnInitDialog() {
  CDialog::OnInitDialog();
  TranslateWindow(this, false);
  // Both views must exist before ShowView, which measures one and hides the other. The position
  // comes after it, so that centring works with the final size.
  m_compact.Create(kCompactTemplate, this);
  m_expert.Create(kExpertTemplate, this);
  ShowView();
  // Centring is the fallback when there is no restore service or it reports failure.
  if (!m_services.fnRestorePosition || !m_services.fnRestorePosition(this, "Dashboard")) CenterWindow(m_pParent);
  SetTimer(kFiguresTimer, kFiguresPeriodMs);
  SetTimer(kGraphTimer, kGraphPeriodMs);
  return TRUE;
}

void CDashboard::ShowView() {
  CDialog& shown = m_bCompact ? static_cast<CDialog&>(m_compact) : static_cast<CDialog&>(m_expert);
  CDialog& hidden = m_bCompact ? static_cast<CDialog&>(m_expert) : static_cast<CDialog&>(m_compact);
  hidden.ShowWindow(SW_HIDE);
  CRect rcView, rcWindow, rcClient;
  shown.GetClientRect(&rcView);
  GetWindowRect(&rcWindow);
  GetClientRect(&rcClient);
  // The difference between window and client size is the frame, which is added to the view's size.
  // With a 216 by 139 window around a 200 by 100 client area, a 300 by 200 view needs 316 by 239.
  // The top left corner stays put.
  SetWindowPos(nullptr, 0, 0, rcView.Width() + rcWindow.Width() - rcClient.Width(),
               rcView.Height() + rcWindow.Height() - rcClient.Height(), SWP_NOMOVE | SWP_NOZORDER);
  shown.ShowWindow(SW_SHOW);
  CString strTitle;
  shown.GetWindowText(strTitle);
  SetWindowText(strTitle);
}

// Removes the command for the view already showing, so the menu offers only the other one.
void CDashboard::TrimMenu(HMENU hMenu) const { ::DeleteMenu(hMenu, m_bCompact ? kToStandard : kToExpert, MF_BYCOMMAND); }

void CDashboard::OnContextMenu(CWnd*, CPoint point) {
  CPagePopupMenu menu(kDashboardPopup);
  if (!menu) return;
  TrimMenu(menu.Get());
  menu.Track(m_hWnd, point);
}

void CDashboard::OnSwitchView() {
  // Both switch commands arrive here, and a plain toggle is enough because the menu offers just
  // the one that leads away from the current view.
  m_bCompact = !m_bCompact;
  ShowView();
}

void CDashboard::OnClose() {
  // The position has to be saved while the window still exists. A modeless dialog is then ended
  // with DestroyWindow, not EndDialog.
  if (m_services.fnSavePosition) m_services.fnSavePosition(this, "Dashboard");
  DestroyWindow();
}

void CDashboard::ApplyTick(const TDashboardTick& tick) {
  // An unchanged tick leaves the controls and the tick count as they were.
  if (!tick.bChanged) return;
  ApplyGauge(m_compact.m_audioDelay, tick.audioDelay);
  ApplyGauge(m_expert.m_shortTermDelay, tick.shortTermDelay);
  ApplyGauge(m_expert.m_longTermDelay, tick.longTermDelay);
  ApplyGauge(m_expert.m_speakerBuffer, tick.speakerBuffer);
  ApplyGauge(m_expert.m_receiveRate, tick.receiveRate);
  ApplyGauge(m_expert.m_lossRate, tick.lossRate);
  m_expert.SetDlgItemText(kLostPacketsId, tick.strLostPackets);
  m_expert.SetDlgItemText(kSilencePeriodsId, tick.strSilencePeriods);
  m_expert.SetDlgItemText(kDeviceFrequencyId, tick.strDeviceFrequency);
  // The count goes back into ComputeDashboardTick on the next figures timer, carrying its state
  // from tick to tick.
  m_nTickCount = tick.nNextTickCount;
}

void CDashboard::OnTimer(UINT_PTR nIdEvent) {
  // No source and no connected call both give -1, so testing nCall also guards the uses of
  // m_pSource below.
  const int32_t nCall = m_pSource ? m_pSource->GetConnectedCallId() : -1;
  if (nIdEvent == kFiguresTimer) {
    TDashboardFigures figures;
    const bool bFigures = nCall != -1 && m_pSource->GetCallStatistics(nCall, figures);
    // The two arguments keep apart having no call and having a call whose statistics could not be
    // read, which passes true with a null pointer.
    ApplyTick(ComputeDashboardTick(nCall != -1, bFigures ? &figures : nullptr, m_nTickCount));
  } else if (nIdEvent == kGraphTimer && ::IsWindow(m_expert.m_echoFilter.m_hWnd)) {
    if (nCall == -1) {
      m_expert.m_echoFilter.ClearPoints();
    } else {
      std::vector<float> values(kFilterCapacity);
      const uint32_t nCount = m_pSource->GetEchoFilter(nCall, values.data(), kFilterCapacity);
      // An empty answer keeps the previous curve on screen instead of blanking it.
      if (nCount > 0) {
        m_expert.m_echoFilter.ClearPoints();
        m_expert.m_echoFilter.SetXRange(0, nCount);
        // The second bound keeps the reads inside the buffer should the source report more values
        // than the capacity it was given.
        for (uint32_t i = 0; i < nCount && i < kFilterCapacity; ++i)
          m_expert.m_echoFilter.AddPoint(i, values[i] * kFilterScale, false);
        // One repaint after the last point, without erasing the background first.
        m_expert.m_echoFilter.Invalidate(FALSE);
      }
    }
  }
  CDialog::OnTimer(nIdEvent);
}
