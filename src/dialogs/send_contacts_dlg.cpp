// winsock2.h goes before anything that brings windows.h.
#include <winsock2.h>

#include "dialogs/send_contacts_dlg.h"

#include "dialogs/dialogsres.h"
#include "dialogs/window_place.h"
#include "p2p/p2p_session.h"
#include "shell/resourcestrings.h"
#include "shell/translationset.h"

namespace {

// Where the dialog's place is kept (position only).
constexpr char kPlaceName[] = "SendContacts";

}  // namespace

namespace {

// Codes 2 and 6 finish a recipient's session; 3 to 5, handled by range in OnSessionNotice, report
// it as up.
constexpr uint32_t kCodeEnded = 2;
constexpr uint32_t kCodeFailed = 6;
constexpr int32_t kBusyCause = 2;
constexpr int32_t kBusySide = 5;

}  // namespace

BEGIN_MESSAGE_MAP(CSendContactsDlg, CDialog)
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_WM_TIMER()
  ON_BN_CLICKED(IDC_SEND_ADD, OnAdd)
  ON_BN_CLICKED(IDC_SEND_REMOVE, OnRemove)
  ON_BN_CLICKED(IDC_SEND_SEND, OnSend)
  ON_LBN_DBLCLK(IDC_SEND_ALL, OnAllDoubleClick)
  ON_LBN_DBLCLK(IDC_SEND_CHOSEN, OnChosenDoubleClick)
  ON_EN_CHANGE(IDC_SEND_RECIPIENTS, UpdateSend)
  ON_MESSAGE(CSendContactsDlg::kSessionNotice, OnNotice)
END_MESSAGE_MAP()

CSendContactsDlg::CSendContactsDlg(TSendContactsServices services)
    : CDialog(IDD_SEND_CONTACTS, nullptr), m_services(services), m_sender(*this) {}

// The window must go while the object is still a CSendContactsDlg. In the base destructor the
// virtual message map would no longer lead to OnDestroy here, and the strings behind the rows
// would not be freed.
CSendContactsDlg::~CSendContactsDlg() {
  if (m_hWnd) DestroyWindow();
}

// Creates the window on first use and reuses it afterwards. Calling this on an open dialog
// replaces the typed recipients and empties the chosen list. The text is set before FillLists,
// which selects it so that typing overwrites it.
void CSendContactsDlg::ShowForUser(const CString& strUserName) {
  if (!m_hWnd && !Create(IDD_SEND_CONTACTS, nullptr)) return;
  SetDlgItemText(IDC_SEND_RECIPIENTS, strUserName);
  FillLists();
  ShowWindow(SW_SHOW);
}

BOOL CSendContactsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!RestoreWindowPlace(*this, kPlaceName, false)) CenterWindow();
  TranslateWindow(this, false);
  FillLists();
  return TRUE;
}

// Each row's item data is a CString allocated in FillLists and owned by the row. The list box
// knows nothing of that, so the strings are deleted before the reset discards the pointers.
void CSendContactsDlg::FreeRows(int nList) {
  HWND hList = ::GetDlgItem(m_hWnd, nList);
  const int nCount = int(::SendMessageA(hList, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < nCount; ++i) delete reinterpret_cast<CString*>(::SendMessageA(hList, LB_GETITEMDATA, i, 0));
  ::SendMessageA(hList, LB_RESETCONTENT, 0, 0);
}

// Returns the dialog to its starting state: contacts on one side, nothing chosen, Send disabled.
// Both lists are freed first, since rows may have moved to either of them since the last fill.
void CSendContactsDlg::FillLists() {
  FreeRows(IDC_ALL);
  FreeRows(IDC_CHOSEN);
  GetDlgItem(IDC_SEND_RECIPIENTS)->SetFocus();
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SEND_SEND), FALSE);
  HWND hAll = ::GetDlgItem(m_hWnd, IDC_ALL);
  for (const CContact& contact : m_services.pKernel->Contacts()) {
    const LRESULT nIndex = ::SendMessageA(hAll, LB_ADDSTRING, 0, LPARAM(LPCTSTR(SendContactsRowText(contact))));
    // Uses the index LB_ADDSTRING returned, because a sorted list box may insert the row anywhere.
    // A negative result means no row was added, so no string is allocated for it.
    if (nIndex >= 0) ::SendMessageA(hAll, LB_SETITEMDATA, WPARAM(nIndex), LPARAM(new CString(contact.m_strUserName)));
  }
  ::SendDlgItemMessageA(m_hWnd, IDC_SEND_RECIPIENTS, EM_SETSEL, 0, -1);
}

// Moves the selected rows with their strings: the pointer is handed to the new row and not copied,
// so each string keeps a single owner. LB_DELETESTRING removes only the old row, not the string.
void CSendContactsDlg::MoveRows(int nFrom, int nTo) {
  HWND hFrom = ::GetDlgItem(m_hWnd, nFrom);
  HWND hTo = ::GetDlgItem(m_hWnd, nTo);
  // LB_GETSELCOUNT gives -1 on an error, so only a positive count may size the vector.
  const int nSelected = int(::SendMessageA(hFrom, LB_GETSELCOUNT, 0, 0));
  if (nSelected > 0) {
    std::vector<int> rows(static_cast<size_t>(nSelected));
    ::SendMessageA(hFrom, LB_GETSELITEMS, WPARAM(nSelected), LPARAM(rows.data()));
    // Goes from the last selected row to the first, because deleting a row shifts those below it.
    // With rows 1 and 3 selected, removing 3 leaves 1 in place; removing 1 first would turn the
    // old row 3 into row 2.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
      const int nLength = int(::SendMessageA(hFrom, LB_GETTEXTLEN, WPARAM(*it), 0));
      // LB_GETTEXTLEN does not count the terminating null that LB_GETTEXT writes, hence the extra
      // char.
      std::vector<char> text(static_cast<size_t>(nLength) + 1);
      ::SendMessageA(hFrom, LB_GETTEXT, WPARAM(*it), LPARAM(text.data()));
      const LRESULT nData = ::SendMessageA(hFrom, LB_GETITEMDATA, WPARAM(*it), 0);
      const LRESULT nIndex = ::SendMessageA(hTo, LB_ADDSTRING, 0, LPARAM(text.data()));
      ::SendMessageA(hTo, LB_SETITEMDATA, WPARAM(nIndex), nData);
      ::SendMessageA(hFrom, LB_DELETESTRING, WPARAM(*it), 0);
    }
  }
  UpdateSend();
}

// Runs after rows move and on each change of the recipients field, the two things the button's
// state depends on.
void CSendContactsDlg::UpdateSend() {
  CString strRecipients;
  GetDlgItemText(IDC_SEND_RECIPIENTS, strRecipients);
  const bool bChosen = ::SendDlgItemMessageA(m_hWnd, IDC_CHOSEN, LB_GETCOUNT, 0, 0) > 0;
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SEND_SEND), bChosen && !strRecipients.IsEmpty());
}

// Copies the user names out of the rows, so the sender does not depend on the lists and they can
// be refilled while contacts are still going out. The dialog is not hidden here but when a session
// comes up.
void CSendContactsDlg::OnSend() {
  if (!m_services.pKernel->IsLoggedOn()) {
    if (m_services.fnMessageBox) m_services.fnMessageBox(LoadResourceString(IDS_NOT_LOGGED_ON), 0);
    return;
  }
  CString strRecipients;
  GetDlgItemText(IDC_SEND_RECIPIENTS, strRecipients);
  std::vector<CString> contacts;
  HWND hChosen = ::GetDlgItem(m_hWnd, IDC_CHOSEN);
  const int nCount = int(::SendMessageA(hChosen, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < nCount; ++i)
    contacts.push_back(*reinterpret_cast<const CString*>(::SendMessageA(hChosen, LB_GETITEMDATA, i, 0)));
  m_sender.Send(SplitRecipients(strRecipients), contacts);
}

void CSendContactsDlg::Box(UINT nString, const CString& strRecipient, UINT nIcon) {
  if (m_services.fnMessageBox) m_services.fnMessageBox(FormatResourceString(nString, (LPCTSTR)strRecipient), nIcon);
}

void CSendContactsDlg::OnSessionNotice(uint32_t nCode, int32_t nSessionId, const CVoipSignalingMessageV2* pMessage) {
  // Looked up and its name copied before OnSessionEnded, which resets the id and so makes the
  // recipient unfindable by session.
  const CSendContactsSender::TRecipient* pRecipient = m_sender.FindBySession(nSessionId);
  const CString strRecipient = pRecipient ? pRecipient->strUserName : CString();
  if (nCode == kCodeEnded) {
    int32_t nCause = 0, nSide = 0;
    // The busy box needs both the cause and the side to match; a session that ended in another way
    // is closed off silently.
    if (m_services.pKernel->GetSessionEndInfo(nSessionId, nCause, nSide) && nCause == kBusyCause &&
        nSide == kBusySide)
      Box(IDS_SEND_BUSY, strRecipient, MB_ICONEXCLAMATION);
    m_sender.OnSessionEnded(nSessionId);
  } else if (nCode == kCodeFailed) {
    if (pMessage && pMessage->IsPresent(CVoipSignalingMessageV2::eResultV1)) {
      // Results 3 and 7 name the recipient and so need a known session; 13 shows a general text
      // and does not. Other results show no box.
      const uint32_t nResult = pMessage->m_ieResultV1.nCode;
      if (nResult == 3 && pRecipient) Box(IDS_SEND_NO_USER, strRecipient, MB_ICONERROR);
      if (nResult == 7 && pRecipient) Box(IDS_SEND_NOT_LOGGED_ON, strRecipient, MB_ICONERROR);
      if (nResult == 13 && m_services.fnMessageBox) m_services.fnMessageBox(LoadResourceString(IDS_SEND_OLD_CLIENT), 0);
    }
    m_sender.OnSessionEnded(nSessionId);
  } else if (nCode >= 3 && nCode <= 5) {
    // Up by any route: the contacts go out once, paced by the timer.
    if (m_sender.OnSessionUp(nSessionId)) ShowWindow(SW_HIDE);
  }
}

// Takes ownership of the record in lParam and of the message inside it. Both are deleted on
// return, so OnSessionNotice gets a plain pointer that it must not keep. A null record is ignored.
LRESULT CSendContactsDlg::OnNotice(WPARAM wParam, LPARAM lParam) {
  std::unique_ptr<TSessionNotify> pNotify(reinterpret_cast<TSessionNotify*>(lParam));
  std::unique_ptr<CVoipSignalingMessageV2> pMessage(pNotify ? pNotify->pMessage : nullptr);
  if (pNotify) OnSessionNotice(uint32_t(wParam), pNotify->nSessionId, pMessage.get());
  return 0;
}

void CSendContactsDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kPaceTimer) m_sender.OnPaceTimer();
}

// WM_DESTROY reaches a parent before its children are destroyed, so the list boxes can still be
// read here and their strings freed. The place is saved now too, while the window still has one.
void CSendContactsDlg::OnDestroy() {
  FreeRows(IDC_ALL);
  FreeRows(IDC_CHOSEN);
  SaveWindowPlace(*this, kPlaceName, false);
  CDialog::OnDestroy();
}

bool CSendContactsDlg::StartSession(const CString& strRecipient, int32_t& nId) {
  return m_services.pKernel->StartContactsSession(m_hWnd, kSessionNotice, strRecipient, nId);
}

bool CSendContactsDlg::SendSessionMessage(int32_t nId, CVoipSignalingMessageV2& message) {
  return m_services.pKernel->SendSessionMessage(nId, message);
}

void CSendContactsDlg::CloseSession(int32_t nId, int32_t nReason) { m_services.pKernel->CloseSession(nId, nReason); }

bool CSendContactsDlg::GetContact(const CString& strUserName, CContact& contact) {
  return m_services.pKernel->GetContact(strUserName, contact);
}

// A Windows timer repeats until killed, and setting the same id again restarts it; OnTimer passes
// its ticks to the sender.
void CSendContactsDlg::SetPaceTimer(uint32_t nDelayMs) { SetTimer(kPaceTimer, nDelayMs, nullptr); }

void CSendContactsDlg::KillPaceTimer() { KillTimer(kPaceTimer); }
