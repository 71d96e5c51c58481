/*
 * Joins the chat window's controls to its CChatSessions. User input goes from the message handlers
 * to m_sessions, which calls back through the view methods to add lines, set the lamp and status,
 * and run the typing timer. Kernel messages switch the controls on and off as the log-on state or
 * a partner's presence changes. Creation has a fixed order: the status bar in OnCreate, then the
 * other controls in OnInitDialog, and the sessions after them. A window closed through OnClose
 * deletes itself, while one destroyed in any other way is left to its owner.
 */
#include "dialogs/chat_dlg.h"

#include <ctime>

#include "dialogs/dialogsres.h"
#include "kernel/kernel_records.h"
#include "shell/resourcestrings.h"
#include "shell/translationset.h"

namespace {

// The wparam of a kKernelEvent message that carries a TPresenceChange; OnKernelEvent ignores other
// values.
constexpr int32_t kPresenceChanged = 7;
constexpr UINT kStatusBarId = 0xE801;
constexpr COLORREF kLampDown = RGB(255, 0, 0);
constexpr COLORREF kLampUp = RGB(0, 255, 0);

// Presence 3 to 6 (online, away, not available, busy) lets the chat go on.
bool IsChattingPresence(int32_t nStatus) { return nStatus >= 3 && nStatus <= 6; }

TChatIdentity IdentityOf(const TChatWindowServices& services, bool bSupport) {
  return TChatIdentity{services.strOwnUserName, services.strOwnDisplayName, services.strSupportLabel, bSupport};
}

}  // namespace

BEGIN_MESSAGE_MAP(CChatDlg, CDialog)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_GETMINMAXINFO()
  ON_WM_CLOSE()
  ON_WM_TIMER()
  ON_BN_CLICKED(IDC_CHAT_SEND, OnSend)
  ON_BN_CLICKED(IDC_CHAT_CALL, OnCall)
  ON_EN_CHANGE(IDC_CHAT_INPUT, OnInputChange)
  ON_MESSAGE(CChatDlg::kKernelState, OnKernelState)
  ON_MESSAGE(CChatDlg::kKernelEvent, OnKernelEvent)
END_MESSAGE_MAP()

CChatDlg::CChatDlg(const TChatWindowServices& services, const CString& strUserName, bool bSupport)
    : CDialog(IDD_CHAT, nullptr),
      m_services(services),
      m_sessions(*services.pLink, *this, services.pHistory, *services.pClock, IdentityOf(services, bSupport)) {
  // The partner is known by name and has no session yet, hence the -1. The link and the clock are
  // dereferenced in the initializers above, so both must be set in the services.
  m_sessions.AddPartner(strUserName, -1);
}

CChatDlg::CChatDlg(const TChatWindowServices& services, int32_t nSessionId, bool bSupport)
    : CDialog(IDD_CHAT, nullptr),
      m_services(services),
      m_sessions(*services.pLink, *this, services.pHistory, *services.pClock, IdentityOf(services, bSupport)) {
  // The reverse case: the session id is known and the name is still empty.
  m_sessions.AddPartner("", nSessionId);
}

CChatDlg::~CChatDlg() = default;

BOOL CChatDlg::CreateChat() { return Create(IDD_CHAT, CWnd::GetDesktopWindow()); }

int CChatDlg::OnCreate(LPCREATESTRUCT pCreate) {
  if (CDialog::OnCreate(pCreate) == -1) return -1;
  CRect rcClient;
  GetClientRect(&rcClient);
  // WM_CREATE comes before WM_INITDIALOG, so the bar exists when OnInitDialog measures it.
  // Returning -1 makes the creation of the whole window fail.
  if (!m_statusBar.Create(WS_CHILD | WS_VISIBLE | CCS_BOTTOM, rcClient, this, kStatusBarId)) return -1;
  return 0;
}

BOOL CChatDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  int nRight = -1;
  // A right edge of -1 stretches the single part to the end of the bar.
  m_statusBar.SetParts(1, &nRight);
  // The bar sits below the template's controls: the window grows by its
  // height, and the bar follows the bottom edge.
  CRect rcBar, rcWindow;
  m_statusBar.GetWindowRect(&rcBar);
  GetWindowRect(&rcWindow);
  // A window 400 high with a bar 20 high becomes 420 high. This sends WM_SIZE before the resizer
  // is attached, so m_resizer.OnSize must accept a call in that state.
  SetWindowPos(nullptr, 0, 0, rcWindow.Width(), rcWindow.Height() + rcBar.Height(), SWP_NOMOVE | SWP_NOZORDER);
  // A status bar answers WM_SIZE by moving itself to the bottom of its parent, which has just
  // moved down.
  m_statusBar.SendMessage(WM_SIZE);
  TranslateWindow(this, false);

  m_transcript.SubclassDlgItem(IDC_CHAT_TRANSCRIPT, this);
  m_peerPicture.SubclassDlgItem(IDC_CHAT_PEER_PICTURE, this);
  m_ownPicture.SubclassDlgItem(IDC_CHAT_OWN_PICTURE, this);
  m_lamp.CreateFromDlgItem(WS_CHILD | WS_VISIBLE, this, IDC_CHAT_LAMP);
  m_resizer.Attach(m_hWnd);
  using R = CDialogResizer;
  // A control with nStretch on an axis grows with the window, one with nAtFarEdge keeps its size
  // and moves with the right or bottom edge, and one with nKeepPlace stays where it is.
  const int nStretch = R::eKeepNearEdge | R::eFollowFarEdge;
  const int nAtFarEdge = R::eKeepSize | R::eFollowFarEdge;
  const int nKeepPlace = R::eKeepSize | R::eKeepNearEdge;
  m_resizer.SetAnchorById(IDC_CHAT_TRANSCRIPT, nStretch, nStretch);
  m_resizer.SetAnchorById(IDC_CHAT_INPUT, nStretch, nAtFarEdge);
  m_resizer.SetAnchorById(IDC_CHAT_SEND, nAtFarEdge, nAtFarEdge);
  m_resizer.SetAnchorById(IDC_CHAT_CALL, nAtFarEdge, nAtFarEdge);
  m_resizer.SetAnchorById(IDC_CHAT_PEER_PICTURE, nAtFarEdge, nKeepPlace);
  m_resizer.SetAnchorById(IDC_CHAT_OWN_PICTURE, nAtFarEdge, nAtFarEdge);
  m_resizer.SetAnchor(m_statusBar.m_hWnd, nStretch, nAtFarEdge);

  if (IsSupport()) GetDlgItem(IDC_CHAT_CALL)->ShowWindow(SW_HIDE);
  // OnClose takes the window off the observers again; the two calls must stay paired, as the
  // kernel would otherwise keep a handle to a destroyed window.
  if (m_services.fnObserveKernel) m_services.fnObserveKernel(m_hWnd, true);
  // The sessions may call back into the view, so the controls are attached before this point.
  m_sessions.BringUpSessions();

  CString strTitle;
  GetWindowText(strTitle);
  strTitle += " - ";
  bool bFirst = true;
  for (const auto& pPartner : m_sessions.Partners()) {
    if (!bFirst) strTitle += ", ";
    // Two partners user1 and user2 add " - user1, user2" to the template's title; a support chat
    // shows the support label in place of the names.
    strTitle += IsSupport() ? m_services.strSupportLabel : pPartner->strUserName;
    bFirst = false;
  }
  SetWindowText(strTitle);

  SetSessionLamp(false);
  ::SendDlgItemMessageA(m_hWnd, IDC_CHAT_INPUT, EM_LIMITTEXT, kMaxInput, 0);
  return TRUE;
}

BOOL CChatDlg::PreTranslateMessage(MSG* pMsg) {
  // Shift+Enter in the input is a line break; Enter alone presses Send.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && (GetKeyState(VK_SHIFT) & 0x8000) &&
      pMsg->hwnd == ::GetDlgItem(m_hWnd, IDC_CHAT_INPUT)) {
    const CString strText = InputText() + "\r\n";
    SetDlgItemText(IDC_CHAT_INPUT, strText);
    ::SendMessageA(pMsg->hwnd, EM_SETSEL, strText.GetLength(), strText.GetLength());
    // The key ends here. Passed on, it would reach the dialog's own handling of Enter and press
    // Send.
    return TRUE;
  }
  return CDialog::PreTranslateMessage(pMsg);
}

void CChatDlg::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  m_resizer.OnSize();
}

void CChatDlg::OnGetMinMaxInfo(MINMAXINFO* pInfo) {
  pInfo->ptMinTrackSize.x = kMinWidth;
  pInfo->ptMinTrackSize.y = kMinHeight;
}

void CChatDlg::OnClose() {
  // The callbacks and the session shutdown below may lead back here; the flag lets the closing run
  // once. It also tells PostNcDestroy that this window deletes itself.
  if (m_bClosing) return;
  m_bClosing = true;
  // The list must forget the window before it is destroyed, or it would hold a pointer to a
  // deleted object.
  if (m_services.fnClosed) m_services.fnClosed(this);
  m_sessions.CloseSessions();
  if (m_services.fnObserveKernel) m_services.fnObserveKernel(m_hWnd, false);
  // PostNcDestroy deletes the object during this call, so no member may be touched after it.
  DestroyWindow();
}

void CChatDlg::PostNcDestroy() {
  // Only a window that closed itself is deleted here; the list's destructor
  // deletes the others after destroying their windows.
  if (m_bClosing) delete this;
}

CString CChatDlg::InputText() const {
  CString strText;
  GetDlgItemText(IDC_CHAT_INPUT, strText);
  return strText;
}

void CChatDlg::EnableItem(int nID, bool bOn) { ::EnableWindow(::GetDlgItem(m_hWnd, nID), bOn); }

void CChatDlg::OnSend() {
  const CString strText = InputText();
  // The text was copied above, so the input can be emptied before the sessions take it.
  SetDlgItemText(IDC_CHAT_INPUT, "");
  m_sessions.SendText(strText);
  EnableItem(IDC_CHAT_SEND, false);
  // The Send button may hold the focus when it is disabled, and a disabled window gets no keys, so
  // the focus goes back to the input.
  GetDlgItem(IDC_CHAT_INPUT)->SetFocus();
}

void CChatDlg::OnCall() {
  if (!m_services.fnStartCall) return;
  // Each partner is called separately, by user name.
  for (const auto& pPartner : m_sessions.Partners()) m_services.fnStartCall(pPartner->strUserName);
}

void CChatDlg::OnInputChange() {
  const bool bEmpty = InputText().IsEmpty();
  EnableItem(IDC_CHAT_SEND, !bEmpty);
  // The sessions learn just whether the input is empty. They decide about typing notices and start
  // or stop the timer through SetTypingTimer.
  m_sessions.OnInputChanged(bEmpty);
}

void CChatDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kTypingTimer) m_sessions.OnTypingTimer();
}

LRESULT CChatDlg::OnKernelState(WPARAM wParam, LPARAM) {
  // Any state but logged on counts as off, and the change to off also closes the sessions.
  SetChatEnabled(int32_t(wParam) == kStateLoggedOn);
  return 0;
}

LRESULT CChatDlg::OnKernelEvent(WPARAM wParam, LPARAM lParam) {
  if (int32_t(wParam) != kPresenceChanged || !lParam) return 0;
  // The pointer is read during this call and not kept, so the sender's record has to live until
  // the handler returns.
  const auto* pChange = reinterpret_cast<const TPresenceChange*>(lParam);
  if (!HasUser(pChange->strUserName)) return 0;
  // Presence changes touch the controls alone: m_bEnabled and the sessions stay as they are,
  // unlike in SetChatEnabled.
  if (IsChattingPresence(pChange->nNewStatus)) {
    EnableItem(IDC_CHAT_TRANSCRIPT, true);
    EnableItem(IDC_CHAT_INPUT, true);
  } else {
    EnableItem(IDC_CHAT_TRANSCRIPT, false);
    EnableItem(IDC_CHAT_INPUT, false);
    EnableItem(IDC_CHAT_SEND, false);
  }
  return 0;
}

void CChatDlg::AddToTranscript(const CString& strUserName, const CString& strDisplayName, const CString& strText) {
  const int64_t nNow = m_services.pClock->NowSeconds();
  tm local{};
  m_services.pClock->ToLocalTime(nNow, local);
  CString strShown = strDisplayName.IsEmpty() ? strUserName : strDisplayName;
  if (IsSupport()) strShown = m_services.strSupportLabel;
  // The control holds the running text: it is read whole, extended by AppendChatLine and written
  // back. m_transcriptState carries what must be remembered from one line to the next.
  CString strTranscript = GetTranscript();
  AppendChatLine(strTranscript, m_transcriptState, strUserName, strShown, strText, nNow, local);
  SetDlgItemText(IDC_CHAT_TRANSCRIPT, strTranscript);
  ::SendDlgItemMessageA(m_hWnd, IDC_CHAT_TRANSCRIPT, WM_VSCROLL, SB_BOTTOM, 0);
  // A window already in front needs no notice. FLASHW_TIMERNOFG keeps the others flashing until
  // they come to the foreground.
  if (::GetForegroundWindow() != m_hWnd) {
    FLASHWINFO flash = {sizeof(flash), m_hWnd, FLASHW_ALL | FLASHW_TIMERNOFG, 0xFFFFFFFF, 0};
    ::FlashWindowEx(&flash);
  }
}

CString CChatDlg::GetTranscript() const {
  CString strText;
  GetDlgItemText(IDC_CHAT_TRANSCRIPT, strText);
  return strText;
}

void CChatDlg::SetChatEnabled(bool bOn) {
  // Repeated calls do nothing, so a second log-off neither closes the sessions again nor moves the
  // focus. As the flag starts false, switching off before the first switching on has no effect
  // either.
  if (bOn == m_bEnabled) return;
  m_bEnabled = bOn;
  if (bOn) {
    EnableItem(IDC_CHAT_TRANSCRIPT, true);
    EnableItem(IDC_CHAT_INPUT, true);
    // Send comes back just when text is waiting in the input.
    EnableItem(IDC_CHAT_SEND, !InputText().IsEmpty());
    GetDlgItem(IDC_CHAT_INPUT)->SetFocus();
  } else {
    EnableItem(IDC_CHAT_TRANSCRIPT, false);
    EnableItem(IDC_CHAT_SEND, false);
    EnableItem(IDC_CHAT_INPUT, false);
    m_sessions.CloseSessions();
  }
}

void CChatDlg::SetSessionLamp(bool bUp) {
  // The lamp has no window until OnInitDialog creates it, so a call before that is dropped.
  if (m_lamp.m_hWnd) m_lamp.SetColor(bUp ? kLampUp : kLampDown);
}

void CChatDlg::ShowChatWindow() { ShowWindow(SW_SHOW); }

void CChatDlg::SetStatusText(const CString& strText) { m_statusBar.SetText(strText, 0, 0); }

CString CChatDlg::GetStatusText() const { return m_statusBar.GetText(0); }

void CChatDlg::ShowTyping(const CString& strDisplayName) {
  SetStatusText(FormatResourceString(IDS_CHAT_TYPING, (LPCTSTR)strDisplayName));
}

void CChatDlg::ShowLastReceived(int64_t nSeconds) {
  tm local{};
  m_services.pClock->ToLocalTime(nSeconds, local);
  // The time takes 5 characters and a date with a four-digit year 10, so both fit with their
  // terminator.
  char szTime[16], szDate[16];
  std::strftime(szTime, sizeof(szTime), "%H:%M", &local);
  std::strftime(szDate, sizeof(szDate), "%d-%m-%Y", &local);
  SetStatusText(FormatResourceString(IDS_CHAT_LAST_RECEIVED, szTime, szDate));
}

void CChatDlg::ClearStatus() { SetStatusText(""); }

void CChatDlg::ShowNotDelivered(const CString& strDisplayName, int nTexts) {
  SetStatusText(FormatResourceString(IDS_CHAT_NOT_DELIVERED, nTexts, (LPCTSTR)strDisplayName));
}

void CChatDlg::SetTypingTimer(bool bRun) {
  // Without a window there is nothing to own the timer, so a call before creation is ignored.
  if (!m_hWnd) return;
  if (bRun) {
    // Setting the same id again replaces the running timer, so the 5000 ms start anew. It repeats
    // until it is killed.
    SetTimer(kTypingTimer, kTypingMs, nullptr);
  } else {
    KillTimer(kTypingTimer);
  }
}
