/*
 * Runs the bandwidth test inside a dialog page and turns its signals into bars, labels and marks.
 * A signal enters through PostSignal, travels as a heap copy to the page's window, and OnSignal
 * hands it to CBandwidthTestResults, whose change bits tell ShowChanges what to update.
 * SetParameters has to come before the window is created, because OnInitDialog initialises the
 * test with the window's handle; without it the page appears but starts nothing. The host dialog
 * gets no signals itself: it polls the page by timer to switch its buttons and to close.
 */
#include "options/bandwidth_page.h"

#include "afx/afxtime.h"
#include "options/wizard_band.h"
#include "ui/gdiimage.h"
#include "ui/memdc.h"
#include "options/optionsres.h"
#include "shell/resourcestrings.h"
#include "shell/translationset.h"

namespace {

// The signal as it travels to the page's window.
struct TSignalMessage {
  int nSignal;
  TBandwidthSignalData data;
};

// Both timers belong to the host dialog: the first runs while a test does, the second only when
// closing has had to wait.
constexpr UINT_PTR kStateTimer = 1;
constexpr UINT_PTR kCloseTimer = 2;
constexpr UINT kTimerMs = 250;

// The rating's five marks stand this far apart.
constexpr int kMarkCount = 5;
constexpr int kMarkSpacing = 23;

}  // namespace

BEGIN_MESSAGE_MAP(CBandwidthTestDlg, CChildDialog)
  ON_WM_DESTROY()
  ON_WM_PAINT()
  ON_WM_SETCURSOR()
  ON_WM_LBUTTONUP()
  ON_MESSAGE(WM_APP, OnSignal)
END_MESSAGE_MAP()

CBandwidthTestDlg::CBandwidthTestDlg() : CChildDialog(IDD_BANDWIDTH_PAGE) {}

CBandwidthTestDlg::~CBandwidthTestDlg() = default;

void CBandwidthTestDlg::SetParameters(CSyncObject* pLock, IBandwidthSockets* pSockets, IBandwidthResolver* pResolver,
                                      std::unique_ptr<IWanTest> pWanTest, IBandwidthStatsSender* pSender,
                                      uint32_t nMode, CZelBase* pLog, const char* pszServer, uint16_t nPort) {
  m_pLock = pLock;
  m_pSockets = pSockets;
  m_pLog = pLog;
  m_strServer = pszServer;
  m_nPort = nPort;
  m_pTest = std::make_unique<CBandwidthTest>(pResolver, std::move(pWanTest));
  m_pResults = std::make_unique<CBandwidthTestResults>(pSender, nMode);
}

BOOL CBandwidthTestDlg::OnInitDialog() {
  CChildDialog::OnInitDialog();
  TranslateWindow(this, false);
  m_link.SetLogFont(GetFont());
  m_uploadBar.SubclassDlgItem(IDC_BANDWIDTH_UPLOAD_BAR, this);
  m_downloadBar.SubclassDlgItem(IDC_BANDWIDTH_DOWNLOAD_BAR, this);
  m_voiceBar.SubclassDlgItem(IDC_BANDWIDTH_VOICE_BAR, this);
  for (CProgressCtrl* pBar : {&m_uploadBar, &m_downloadBar, &m_voiceBar}) pBar->SetRange32(0, 100);
  // The window handle goes along as a plain number, which PostSignal turns back into a handle. The
  // bars are attached before this, so a signal finds them ready.
  if (m_pTest) m_pTest->Init(m_pLock, m_pSockets, m_pLog, &CBandwidthTestDlg::PostSignal, uintptr_t(m_hWnd));
  ResetDisplay();
  return TRUE;
}

void CBandwidthTestDlg::OnDestroy() {
  CChildDialog::OnDestroy();
  if (m_pTest) m_pTest->Shutdown();
}

void CBandwidthTestDlg::OnStart() {
  if (!m_pTest) return;
  m_bWorking = true;
  // The results go back to eRunning before the test starts, so its first signals count for the new
  // run and IsSucceeded and IsFailed no longer report the last one.
  m_pResults->Start(CTime::GetCurrentTime(), GetTickCount());
  ResetDisplay();
  for (CProgressCtrl* pBar : {&m_uploadBar, &m_downloadBar, &m_voiceBar}) pBar->EnableWindow(TRUE);
  m_pTest->OnStart(m_strServer, m_nPort);
}

void CBandwidthTestDlg::OnAbort() {
  if (!m_pTest) return;
  m_bWorking = true;
  m_pTest->OnStop();
}

// Only the numbers are forgotten; IsSucceeded and IsFailed keep reporting the last run until the
// next OnStart.
void CBandwidthTestDlg::OnBack() {
  if (m_pResults) m_pResults->ForgetResults();
  ResetDisplay();
}

// m_bWorking covers the time from OnStart until OnSignal has handled the run's result; IsIdle
// covers a test that has reported its result but is still winding down.
bool CBandwidthTestDlg::IsBusy() { return m_bWorking || (m_pTest && !m_pTest->IsIdle()); }

void CBandwidthTestDlg::PostSignal(uintptr_t nWindow, int nSignal, TBandwidthSignalData data) {
  auto* pMessage = new TSignalMessage{nSignal, data};
  // SendNotifyMessage returns at once for a window of another thread, so the test's thread does
  // not wait for the page and the message cannot live on its stack. Only a failed send leaves the
  // message with this function to free.
  if (!::SendNotifyMessageA(reinterpret_cast<HWND>(nWindow), WM_APP, 0, reinterpret_cast<LPARAM>(pMessage)))
    delete pMessage;
}

LRESULT CBandwidthTestDlg::OnSignal(WPARAM, LPARAM lParam) {
  // Ownership is taken before the checks, so a signal that is ignored is freed too.
  std::unique_ptr<TSignalMessage> pMessage(reinterpret_cast<TSignalMessage*>(lParam));
  if (!pMessage || !m_pResults || pMessage->nSignal > evtBandwidthWanServer) return 0;
  const uint32_t nChange = m_pResults->OnSignal(pMessage->nSignal, pMessage->data, GetTickCount());
  ShowChanges(nChange);
  if (nChange & CBandwidthTestResults::eChangeEnded) {
    for (CProgressCtrl* pBar : {&m_uploadBar, &m_downloadBar, &m_voiceBar}) pBar->EnableWindow(FALSE);
    // Cleared before the message box, which runs its own message loop: a timer that fires while
    // the box is open already sees that the run is over.
    m_bWorking = false;
    if (nChange & CBandwidthTestResults::eChangeShowError)
      ::MessageBoxA(m_hWnd, LoadResourceString(IDS_BANDWIDTH_FAILED), "Error", MB_ICONSTOP);
  }
  return 0;
}

void CBandwidthTestDlg::ResetDisplay() {
  // Without a window there are no controls to reset, so OnBack may come before the page is
  // created.
  if (!m_hWnd) return;
  m_uploadBar.SetPos(0);
  m_downloadBar.SetPos(0);
  m_voiceBar.SetPos(0);
  SetLabel(IDC_BANDWIDTH_UPLOAD_KBPS, "0 kbps");
  SetLabel(IDC_BANDWIDTH_DOWNLOAD_KBPS, "0 kbps");
  SetLabel(IDC_BANDWIDTH_VOICE_PERCENT, "0 %");
  SetLabel(IDC_BANDWIDTH_DELAY, "--");
  SetLabel(IDC_BANDWIDTH_LOST, "--");
  ShowRating(-1);
}

void CBandwidthTestDlg::ShowChanges(uint32_t nChange) {
  const CBandwidthTestResults& r = *m_pResults;
  CString strText;
  if (nChange & CBandwidthTestResults::eChangeUpload) {
    m_uploadBar.SetPos(r.UploadPercent());
    // The speed stays -1 until the upload has finished, so progress signals move the bar while the
    // label shows 0 kbps.
    strText.Format("%d kbps", r.UploadKbps() < 0 ? 0 : r.UploadKbps());
    SetLabel(IDC_BANDWIDTH_UPLOAD_KBPS, strText);
  }
  if (nChange & CBandwidthTestResults::eChangeDownload) {
    m_downloadBar.SetPos(r.DownloadPercent());
    strText.Format("%d kbps", r.DownloadKbps() < 0 ? 0 : r.DownloadKbps());
    SetLabel(IDC_BANDWIDTH_DOWNLOAD_KBPS, strText);
  }
  if (nChange & CBandwidthTestResults::eChangeVoice) {
    m_voiceBar.SetPos(r.VoicePercent());
    strText.Format("%d %%", r.VoicePercent());
    SetLabel(IDC_BANDWIDTH_VOICE_PERCENT, strText);
  }
  if (nChange & CBandwidthTestResults::eChangeWan) {
    // Delay and loss are set and cleared together, so the delay alone tells whether there is a WAN
    // result.
    if (r.NetworkDelayMs() >= 0) {
      strText.Format("%u", unsigned(r.NetworkDelayMs()));
      SetLabel(IDC_BANDWIDTH_DELAY, strText);
      strText.Format("%u", unsigned(r.LostPackets()));
      SetLabel(IDC_BANDWIDTH_LOST, strText);
    } else {
      SetLabel(IDC_BANDWIDTH_DELAY, "--");
      SetLabel(IDC_BANDWIDTH_LOST, "--");
    }
  }
  if (nChange & CBandwidthTestResults::eChangeRating) ShowRating(r.Rating());
}

void CBandwidthTestDlg::ShowRating(int nRating) {
  if (nRating == m_nShownRating) return;
  m_nShownRating = nRating;
  CRect rcMarks = ItemRect(IDC_BANDWIDTH_RATING);
  // Covers all five marks, 4 * 23 + 23 = 115 pixels from the control's left edge, whatever the
  // control's own width. The drawing is left to OnPaint, which reads m_nShownRating.
  rcMarks.right = rcMarks.left + (kMarkCount - 1) * kMarkSpacing + kMarkSpacing;
  InvalidateRect(&rcMarks);
}

CRect CBandwidthTestDlg::ItemRect(int nId) {
  CRect rect;
  if (CWnd* pItem = GetDlgItem(nId)) {
    pItem->GetWindowRect(&rect);
    ScreenToClient(&rect);
  }
  return rect;
}

// Five marks from the rating control's corner: as many filled as the
// rating, the rest empty, all grey while there is none; below them the
// link to the page that explains the rating.
void CBandwidthTestDlg::OnPaint() {
  CPaintDC dc(this);
  const CRect rcMarks = ItemRect(IDC_BANDWIDTH_RATING);
  for (int i = 0; i < kMarkCount; ++i) {
    const UINT nMark = m_nShownRating < 0     ? IDB_BANDWIDTH_MARK_NONE
                       : i < m_nShownRating ? IDB_BANDWIDTH_MARK_FULL
                                            : IDB_BANDWIDTH_MARK_EMPTY;
    CGdiImage mark;
    if (mark.LoadFromResource(nMark, "PNG")) mark.DrawAt(&dc, rcMarks.left + i * kMarkSpacing, rcMarks.top);
  }
  CRect rcLink = ItemRect(IDC_BANDWIDTH_LINK);
  CFont* pOldFont = dc.SelectObject(GetFont());
  dc.SetBkMode(TRANSPARENT);
  m_link.Draw(&dc, FormatResourceString(IDS_BANDWIDTH_RATING_LINK, m_strRatingUrl.GetString()), &rcLink, 0);
  dc.SelectObject(pOldFont);
}

BOOL CBandwidthTestDlg::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT nMessage) {
  if (m_link.OnSetCursor(this)) {
    ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
    // TRUE ends the handling here, so that the default handling does not put another cursor in
    // place of the hand.
    return TRUE;
  }
  return CChildDialog::OnSetCursor(pWnd, nHitTest, nMessage);
}

void CBandwidthTestDlg::OnLButtonUp(UINT, CPoint point) { m_link.OnClick(&point); }

void CBandwidthTestDlg::SetLabel(int nId, const CString& strText) {
  // Only a changed text is set, so the labels do not flicker.
  CString strOld;
  GetDlgItemText(nId, strOld);
  if (strOld != strText) SetDlgItemText(nId, strText);
}

// The stand-alone host.

BEGIN_MESSAGE_MAP(CBandwidthTestParentDlg, CDialog)
  ON_BN_CLICKED(IDC_BANDWIDTH_START, OnStartTest)
  ON_BN_CLICKED(IDC_BANDWIDTH_ABORT, OnAbortTest)
  ON_WM_TIMER()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CBandwidthTestParentDlg::CBandwidthTestParentDlg(CWnd* pParent) : CDialog(IDD_BANDWIDTH_HOST, pParent) {}

BOOL CBandwidthTestParentDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  TranslateWindow(this, false);
  CWnd* pFrame = GetDlgItem(IDC_BANDWIDTH_FRAME);
  m_page.Create(IDD_BANDWIDTH_PAGE, pFrame);
  CRect rcFrame, rcPage;
  pFrame->GetClientRect(&rcFrame);
  m_page.GetWindowRect(&rcPage);
  // The page is a child of the frame, so its position counts from the frame's client corner: a
  // frame 400 pixels wide and a page of 360 give a left edge of 20.
  m_page.SetWindowPos(nullptr, (rcFrame.Width() - rcPage.Width()) / 2, (rcFrame.Height() - rcPage.Height()) / 2, 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER);
  m_page.ShowWindow(SW_SHOW);
  if (!m_strCaption.IsEmpty()) SetWindowText(m_strCaption);
  return TRUE;
}

// The band left of the page with the banner picture, drawn off screen
// first so that it does not flicker.
void CBandwidthTestParentDlg::OnPaint() {
  CPaintDC dc(this);
  CRect rcClient, rcFrame;
  GetClientRect(&rcClient);
  GetDlgItem(IDC_BANDWIDTH_FRAME)->GetWindowRect(&rcFrame);
  ScreenToClient(&rcFrame);
  CMemDC memory(&dc, &rcClient);
  PaintWizardBand(&memory, rcClient, rcFrame, IDB_BANDWIDTH_BANNER);
}

void CBandwidthTestParentDlg::OnStartTest() {
  m_page.OnStart();
  GetDlgItem(IDC_BANDWIDTH_START)->EnableWindow(FALSE);
  GetDlgItem(IDC_BANDWIDTH_ABORT)->EnableWindow(TRUE);
  // Polls for the end of the run. A stop by the user counts as failed in CBandwidthTestResults, so
  // a run that was aborted brings the Start button back as well.
  SetTimer(kStateTimer, kTimerMs, nullptr);
}

void CBandwidthTestParentDlg::OnAbortTest() { m_page.OnAbort(); }

void CBandwidthTestParentDlg::OnTimer(UINT_PTR nTimer) {
  if (nTimer == kStateTimer && (m_page.IsSucceeded() || m_page.IsFailed())) {
    KillTimer(kStateTimer);
    GetDlgItem(IDC_BANDWIDTH_START)->EnableWindow(TRUE);
    GetDlgItem(IDC_BANDWIDTH_ABORT)->EnableWindow(FALSE);
  } else if (nTimer == kCloseTimer && CanClose()) {
    KillTimer(kCloseTimer);
    EndDialog(IDOK);
  }
}

void CBandwidthTestParentDlg::Close() {
  if (CanClose()) {
    EndDialog(IDOK);
    return;
  }
  // A running test is stopped first; the window closes once it has ended.
  m_page.OnAbort();
  // OnTimer tries CanClose again every 250 ms. A second request to close in the meantime sets the
  // same timer anew and does not add another.
  SetTimer(kCloseTimer, kTimerMs, nullptr);
}
