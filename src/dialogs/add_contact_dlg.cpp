/*
 * Runs the window that adds a contact: it hosts two child pages and a result list, and sends their
 * requests to the kernel. The pages call AddPhoneContact and SearchUser, which pass this window's
 * handle and a message id, and the answers come back through the message map to OnAddReply and
 * OnSearchReply. Both kinds of request share m_nRequestId, while m_bSearching tells whether a
 * search is running. m_nPage and m_bResultsShown decide what Layout shows, so they must be set
 * before it runs. The window is created on the first Open, and closing hides it so that it can be
 * used again.
 */
#include "dialogs/add_contact_dlg.h"

#include "dialogs/dialog_items.h"
#include "dialogs/dialogsres.h"
#include "shell/html_text.h"
#include "dialogs/window_place.h"
#include "kernel/contact_message.h"
#include "records/phone_number.h"
#include "shell/resourcestrings.h"
#include "shell/translationset.h"

namespace {

// Space kept below the lowest part of the window, and between the busy indicator and the bottom of
// the page.
constexpr int kMargin = 8;
// Where the dialog's place is kept (position only).
constexpr char kPlaceName[] = "AddContact";

}  // namespace

BEGIN_MESSAGE_MAP(CAddContactV4Dlg, CDialog)
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_WM_TIMER()
  ON_BN_CLICKED(IDC_ADD_PHONE_RADIO, OnPhoneRadio)
  ON_BN_CLICKED(IDC_ADD_USER_RADIO, OnUserRadio)
  ON_MESSAGE(CAddContactV4Dlg::kSearchReply, OnSearchReply)
  ON_MESSAGE(CAddContactV4Dlg::kAddReply, OnAddReply)
END_MESSAGE_MAP()

CAddContactV4Dlg::CAddContactV4Dlg(TAddContactServices services)
    : CDialog(IDD_ADD_CONTACT, nullptr),
      m_services(std::move(services)),
      m_phonePage(*this),
      m_userPage(*this),
      m_pResults(std::make_unique<CSearchResultsDlg>(m_services.results)) {}

// The window goes while the members still exist, because OnDestroy uses the services and the
// request state. Left to the base destructor, those members would already be gone.
CAddContactV4Dlg::~CAddContactV4Dlg() {
  if (m_hWnd) DestroyWindow();
}

BOOL CAddContactV4Dlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_phonePage.CreatePage(this);
  m_userPage.CreatePage(this);
  m_phonePage.ShowWindow(SW_HIDE);
  m_userPage.ShowWindow(SW_HIDE);
  // The results take the rectangle of a placeholder item, so the dialog template decides their
  // size.
  m_pResults->CreateResults(this, IDC_ADD_RESULTS, ItemRect(m_hWnd, IDC_ADD_RESULTS_PLACE));
  m_pResults->ShowWindow(SW_HIDE);
  SetBusy(false);
  EnableRadios(true);
  if (!RestoreWindowPlace(*this, kPlaceName, false)) CenterWindow();
  TranslateWindow(this, false);
  // Must follow TranslateWindow, as the label it leaves on the radio button serves as the format.
  FormatUserRadio();
  return TRUE;
}

// Puts the product name into the radio label, with the label itself as format: "Add a %s user" and
// the name "Foo" give "Add a Foo user". Writing the result back removes the %s, so a label without
// one is replaced by the English default before formatting.
void CAddContactV4Dlg::FormatUserRadio() {
  CString strFormat;
  GetDlgItemText(IDC_ADD_USER_RADIO, strFormat);
  if (strFormat.Find("%s") < 0) strFormat = "Add a %s user";
  CString strText;
  strText.Format(strFormat, m_services.fnProductName ? (LPCTSTR)m_services.fnProductName() : "");
  SetDlgItemText(IDC_ADD_USER_RADIO, strText);
}

void CAddContactV4Dlg::Retranslate() {
  if (!m_hWnd) return;
  TranslateWindow(this, false);
  FormatUserRadio();
  TranslateWindow(&m_phonePage, false);
  TranslateWindow(&m_userPage, false);
  m_phonePage.StyleMarkers();
}

void CAddContactV4Dlg::Open(const CString& strNumber, const CString& strName, uint64_t nGroupId, int32_t nCountry,
                            EAddContactOrigin eOrigin) {
  // Create runs OnInitDialog before it returns, so the pages and the result list exist for
  // everything below.
  if (!m_hWnd && !Create(IDD_ADD_CONTACT, nullptr)) return;
  if (IsWindowVisible()) return;
  // Kept for AddPhoneContact, which checks the typed numbers against this country.
  m_nOwnCountry = nCountry;
  SelectPage(0);
  m_userPage.SetInstruction(LoadResourceString(IDS_ADD_USER_INSTRUCTION));
  UINT nInstruction = IDS_ADD_PLAIN;
  switch (eOrigin) {
    case EAddContactOrigin::kContactImport: nInstruction = IDS_ADD_FROM_IMPORT; break;
    case EAddContactOrigin::kSms: nInstruction = IDS_ADD_FROM_SMS; break;
    case EAddContactOrigin::kCall: nInstruction = IDS_ADD_FROM_CALL; break;
    case EAddContactOrigin::kPlain: break;
  }
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ADD_USER_RADIO), eOrigin == EAddContactOrigin::kPlain);
  m_phonePage.SetInstruction(LoadResourceString(nInstruction));
  // Only the import and SMS origins send the add reply to the window given to SetResultTarget. A
  // call, like a plain opening, reports through fnAddContactResult.
  m_bForwardReply = eOrigin == EAddContactOrigin::kContactImport || eOrigin == EAddContactOrigin::kSms;

  m_pResults->ShowWindow(SW_HIDE);
  m_bResultsShown = false;
  m_phonePage.Prefill(strNumber, strName, nGroupId, nCountry);
  m_userPage.Prefill(strName);
  Layout();
  // Placed only after Layout has set the size, since centring depends on it.
  if (!RestoreWindowPlace(*this, kPlaceName, false)) CenterWindow();
  ShowWindow(SW_SHOW);
  Layout();
}

// Page 0 is the phone form, page 1 the user search. The balloon may point at a number field of the
// phone page, so it is hidden on every switch. Callers that change m_bResultsShown do so first,
// because the Layout at the end reads it.
void CAddContactV4Dlg::SelectPage(int nPage) {
  m_nPage = nPage;
  CheckRadioButton(IDC_ADD_PHONE_RADIO, IDC_ADD_USER_RADIO, nPage == 0 ? IDC_ADD_PHONE_RADIO : IDC_ADD_USER_RADIO);
  m_phonePage.ShowWindow(nPage == 0 ? SW_SHOW : SW_HIDE);
  m_userPage.ShowWindow(nPage == 1 ? SW_SHOW : SW_HIDE);
  if (nPage == 0) {
    ::SetFocus(::GetDlgItem(m_phonePage.m_hWnd, IDC_PHONE_FIRST));
  } else {
    ::SetFocus(::GetDlgItem(m_userPage.m_hWnd, IDC_USER_TEXT));
  }
  m_phonePage.Balloon().Hide();
  Layout();
}

void CAddContactV4Dlg::Layout() {
  // Without the pages there is nothing to measure.
  if (!m_hWnd || !m_phonePage.m_hWnd) return;
  // The chosen page sits right below the radio frame, the results below
  // the user page, and the window fits around them.
  const int nTop = ItemRect(m_hWnd, IDC_ADD_FRAME).bottom;
  CRect rcPage;
  CDialog& page = m_nPage == 0 ? static_cast<CDialog&>(m_phonePage) : static_cast<CDialog&>(m_userPage);
  page.GetWindowRect(&rcPage);
  // FrameBottom counts from the top of the page and the page sits at nTop, so the sum is in the
  // dialog's client coordinates. With nTop 60 and a frame bottom of 200 the page ends at 260;
  // results 150 high move nBottom to 410, and the client area becomes 418 high with the margin.
  const int nPageBottom = nTop + (m_nPage == 0 ? m_phonePage.FrameBottom() : m_userPage.FrameBottom());
  // Both pages are moved, the hidden one too, so that a switch finds it in place.
  for (CDialog* pPage : {static_cast<CDialog*>(&m_phonePage), static_cast<CDialog*>(&m_userPage)}) {
    pPage->SetWindowPos(nullptr, 0, nTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  int nBottom = nPageBottom;
  const bool bResults = m_nPage == 1 && m_bResultsShown;
  const CRect rcResults = ItemRect(m_hWnd, IDC_ADD_RESULTS_PLACE);
  if (bResults) {
    // Left edge and size come from the placeholder, but the top follows the page.
    m_pResults->SetWindowPos(nullptr, rcResults.left, nPageBottom, rcResults.Width(), rcResults.Height(),
                             SWP_NOZORDER | SWP_NOACTIVATE);
    nBottom += rcResults.Height();
  }
  m_pResults->ShowWindow(bResults ? SW_SHOW : SW_HIDE);
  // The busy indicator and its label sit at the right, below the user page.
  const CRect rcBusy = ItemRect(m_hWnd, IDC_ADD_BUSY);
  const CRect rcLabel = ItemRect(m_hWnd, IDC_ADD_SEARCHING);
  ::SetWindowPos(::GetDlgItem(m_hWnd, IDC_ADD_BUSY), nullptr, rcBusy.left, nPageBottom - rcBusy.Height() - kMargin, 0,
                 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::SetWindowPos(::GetDlgItem(m_hWnd, IDC_ADD_SEARCHING), m_userPage.m_hWnd, rcLabel.left,
                 nPageBottom - rcBusy.Height() - kMargin, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  ::SetWindowPos(::GetDlgItem(m_hWnd, IDC_ADD_BUSY), HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  ::SetWindowPos(::GetDlgItem(m_hWnd, IDC_ADD_SEARCHING), HWND_TOP, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);

  // This is the wanted client area; AdjustWindowRectEx adds the caption and borders, since
  // SetWindowPos takes the outer size.
  CRect rcWindow(0, 0, rcPage.Width(), nBottom + kMargin);
  ::AdjustWindowRectEx(&rcWindow, DWORD(GetStyle()), FALSE, DWORD(GetExStyle()));
  SetWindowPos(nullptr, 0, 0, rcWindow.Width(), rcWindow.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CAddContactV4Dlg::OnPhoneRadio() {
  if (!IsWindowVisible()) return;
  // The results are emptied and their flag cleared before SelectPage, whose Layout would otherwise
  // still reserve room for them.
  m_pResults->ClearResults();
  m_pResults->ShowList(false);
  m_bResultsShown = false;
  SelectPage(0);
}

void CAddContactV4Dlg::OnUserRadio() {
  if (!IsWindowVisible()) return;
  m_pResults->ClearResults();
  m_pResults->ShowList(false);
  m_bResultsShown = false;
  SelectPage(1);
}

// The base handler is not called, as it would end the dialog; Enter goes to the page in front.
void CAddContactV4Dlg::OnOK() {
  if (m_nPage == 0) {
    m_phonePage.OnEnter();
  } else {
    m_userPage.OnEnter();
  }
}

void CAddContactV4Dlg::Message(UINT nString, UINT nIcon) {
  if (m_services.fnMessageBox) m_services.fnMessageBox(LoadResourceString(nString), nIcon);
}

// The radios are locked while a request is on its way, so that the user cannot switch pages under
// it. Each path that ends or refuses a request must unlock them again.
void CAddContactV4Dlg::EnableRadios(bool bOn) {
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ADD_PHONE_RADIO), bOn);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ADD_USER_RADIO), bOn);
}

void CAddContactV4Dlg::SetBusy(bool bBusy) {
  ShowItem(m_hWnd, IDC_ADD_BUSY, bBusy);
  ShowItem(m_hWnd, IDC_ADD_SEARCHING, bBusy);
  ::SendDlgItemMessageA(m_hWnd, IDC_ADD_BUSY, PBM_SETMARQUEE, bBusy, 75);
}

// Returns true only when the kernel took the request, so that a reply will come as kAddReply. The
// page relies on this to swap its Add button for Clear Fields.
bool CAddContactV4Dlg::AddPhoneContact(const CContact& contact) {
  if (!m_services.pKernel->IsLoggedOn()) {
    Message(IDS_NOT_LOGGED_ON, 0);
    return false;
  }
  // The numbers are read from the edit fields, not from the contact. Hidden rows and empty fields
  // are skipped, and the first bad number gets the focus and the balloon, so one error is shown at
  // a time.
  for (int i = 0; i < kContactNumbers; ++i) {
    HWND hEdit = ::GetDlgItem(m_phonePage.m_hWnd, CAddContactPagePSTN::kNumberIds[i]);
    if (!::IsWindowVisible(hEdit)) continue;
    char sz[64] = "";
    ::GetWindowTextA(hEdit, sz, sizeof(sz));
    if (!sz[0] || IsValidPhoneNumber(sz, m_nOwnCountry, true)) continue;
    ::SetFocus(hEdit);
    m_phonePage.Balloon().ShowAtWindow(CWnd::FromHandle(hEdit), 100, "%s",
                                       (LPCTSTR)LoadResourceString(IDS_BAD_PHONE_NUMBER));
    return false;
  }
  EnableRadios(false);
  if (!m_services.pKernel->AddContact(m_hWnd, kAddReply, m_nRequestId, contact)) {
    // Nothing will answer: the dialog stays usable.
    EnableRadios(true);
    return false;
  }
  return true;
}

bool CAddContactV4Dlg::SearchUser(const Zel::Ng::Signalling::TSignalingValues::IESearchInfoV2& info) {
  if (!m_services.pKernel->IsLoggedOn()) {
    Message(IDS_NOT_LOGGED_ON, 0);
    return false;
  }
  // Needed after the search as well: for the invitation and for the "not found" text.
  m_strSearchText = info.strSearchText;
  m_pResults->ShowList(false);
  m_pResults->ClearResults();
  m_bResultsShown = false;
  EnableRadios(false);
  SelectPage(1);
  if (!m_services.pKernel->SearchUsers(m_hWnd, kSearchReply, m_nRequestId, info)) {
    // Nothing will answer: the search ends here.
    EnableRadios(true);
    Message(IDS_SEARCH_NOT_STARTED, MB_ICONERROR);
    return false;
  }
  m_bSearching = true;
  SetBusy(true);
  // Limits the wait for the first reply; OnSearchReply starts it anew after each batch of users.
  SetTimer(kSearchTimer, kSearchWaitMs, nullptr);
  return true;
}

// The id is cleared only after the cancel that needs it, and a request no longer pending is not
// cancelled. SendMessage runs the page's handler before it returns, so the search state is reset
// first and IsSearching is already false there.
void CAddContactV4Dlg::EndSearch(bool bFailed) {
  SetBusy(false);
  KillTimer(kSearchTimer);
  if (m_bSearching && m_services.pKernel->IsRequestPending(m_nRequestId)) m_services.pKernel->CancelRequest(m_nRequestId);
  m_bSearching = false;
  m_nRequestId = 0;
  m_userPage.SendMessage(CAddContactPageP2P::kSearchFinished, bFailed ? 1 : 0, 0);
  EnableRadios(true);
}

void CAddContactV4Dlg::StopSearch() { EndSearch(false); }

void CAddContactV4Dlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kSearchTimer && m_bSearching) EndSearch(true);
}

LRESULT CAddContactV4Dlg::OnSearchReply(WPARAM wParam, LPARAM lParam) {
  // The reply is this window's from here on, whatever becomes of it.
  std::unique_ptr<CVoipSignalingMessageV2> pReply(reinterpret_cast<CVoipSignalingMessageV2*>(lParam));
  TSearchReplyFacts facts = ReadSearchReply(wParam, pReply.get(), m_bSearching, m_nRequestId);
  // Counted before the users of this reply are added.
  facts.nListed = m_pResults->GetResultCount();
  facts.bTextIsEmail = m_services.fnIsEmailAddress && m_services.fnIsEmailAddress(m_strSearchText);

  switch (ClassifySearchReply(facts)) {
    // A reply that belongs to another request is dropped and leaves a running search and its timer
    // alone.
    case ESearchReply::kOtherRequest:
      if (!m_bSearching) SetBusy(false);
      return 0;
    case ESearchReply::kUsers:
      // The limit applies to the gap between replies, not to the whole search: with replies after
      // 5 and 18 seconds, it runs out at 38.
      KillTimer(kSearchTimer);
      m_pResults->AddReplyUsers(*pReply);
      m_pResults->ShowList(true);
      m_bResultsShown = true;
      Layout();
      // More replies may follow; each one gives the next 20 seconds.
      SetTimer(kSearchTimer, kSearchWaitMs, nullptr);
      return 0;
    case ESearchReply::kResultLimit:
      EndSearch(false);
      Message(IDS_SEARCH_LIMIT, MB_ICONEXCLAMATION);
      break;
    case ESearchReply::kInvite:
      // Ended without the failure flag, so the page shows no error before the invitation.
      // EndSearch keeps m_strSearchText, which is the address to invite.
      EndSearch(false);
      m_bResultsShown = false;
      Layout();
      if (m_services.fnInvite) m_services.fnInvite(m_strSearchText);
      break;
    case ESearchReply::kNotFound:
      EndSearch(false);
      // The results area is shown even with no users, because the message appears inside it.
      m_bResultsShown = true;
      Layout();
      // The search text goes into an HTML-like text: escaped.
      m_pResults->ShowMessage(m_strSearchText.IsEmpty()
                                  ? LoadResourceString(IDS_SEARCH_NOTHING_FOUND)
                                  : FormatResourceString(IDS_SEARCH_NOT_FOUND, (LPCTSTR)EscapeHtmlText(m_strSearchText)));
      break;
    case ESearchReply::kFound:
      EndSearch(false);
      m_pResults->ShowList(true);
      m_bResultsShown = true;
      Layout();
      break;
    case ESearchReply::kFailed:
    case ESearchReply::kTimedOut:
      // A refused search ends at once, as a timed-out one does.
      EndSearch(true);
      break;
  }
  return 0;
}

// The dialog closes whatever the outcome. Exactly one branch then takes over the reply in lParam:
// the result target, the main window's callback, or the delete. A forwarded reply whose target
// window has gone is freed, not handed to the main window.
LRESULT CAddContactV4Dlg::OnAddReply(WPARAM wParam, LPARAM lParam) {
  CloseIfOpen();
  if (m_bForwardReply && m_hResultTarget && ::IsWindow(m_hResultTarget)) {
    ::SendMessageA(m_hResultTarget, m_nResultMessage, wParam, lParam);
  } else if (!m_bForwardReply && m_services.fnAddContactResult) {
    m_services.fnAddContactResult(wParam, lParam);
  } else {
    // Nobody takes the reply: it is freed here.
    delete reinterpret_cast<CVoipSignalingMessageV2*>(lParam);
  }
  EnableRadios(true);
  return 0;
}

// The target stays set until replaced, but is used only for the origins that set m_bForwardReply.
void CAddContactV4Dlg::SetResultTarget(HWND hWnd, UINT nMessage) {
  m_hResultTarget = hWnd;
  m_nResultMessage = nMessage;
}

bool CAddContactV4Dlg::CloseIfOpen() {
  if (!m_hWnd) return false;
  // Read before OnClose, which hides the window.
  const bool bVisible = IsWindowVisible();
  OnClose();
  return bVisible;
}

// Resets the dialog without EndSearch, so the user page is not told; its buttons are put right by
// Prefill at the next Open. Only a search is cancelled. An add already sent goes on, and the
// hidden window still receives its reply.
void CAddContactV4Dlg::OnClose() {
  KillTimer(kSearchTimer);
  SelectPage(0);
  m_strSearchText.Empty();
  m_phonePage.Balloon().Hide();
  m_pResults->ShowList(false);
  m_pResults->ClearResults();
  m_bResultsShown = false;
  if (m_bSearching && m_services.pKernel->IsRequestPending(m_nRequestId)) m_services.pKernel->CancelRequest(m_nRequestId);
  m_bSearching = false;
  ShowWindow(SW_HIDE);
  SaveWindowPlace(*this, kPlaceName, false);
  EnableRadios(true);
  SetBusy(false);
  if (m_services.fnCloseProfile) m_services.fnCloseProfile();
}

void CAddContactV4Dlg::OnDestroy() {
  KillTimer(kSearchTimer);
  // A reply must not be sent to a window that no longer exists.
  if (m_bSearching) m_services.pKernel->CancelRequest(m_nRequestId);
  m_bSearching = false;
  // Saved before the base handler, while the window still has its position.
  SaveWindowPlace(*this, kPlaceName, false);
  CDialog::OnDestroy();
}
