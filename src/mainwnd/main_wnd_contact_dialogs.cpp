// winsock2.h goes before anything that brings windows.h.
#include <winsock2.h>

#include "mainwnd/main_wnd_contact_dialogs.h"

#include "base/usersettings.h"
#include "dialogs/add_contact_rules.h"
#include "dialogs/chat_history_frame.h"
#include "dialogs/contact_dialogs.h"
#include "dialogs/dialogsres.h"
#include "dialogs/send_contacts_dlg.h"
#include "dialogs/window_place.h"
#include "kernel/contact_store.h"
#include "kernel/kernel.h"
#include "kernel/kernel_session_host.h"
#include "kernel/system_services.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/main_wnd_calls.h"
#include "mainwnd/main_wnd_import.h"
#include "mainwnd/ports/main_window_messages.h"
#include "mainwnd/ports/taken_payload.h"
#include "p2p/p2p_session.h"
#include "pages/history_page.h"
#include "pages/main_window_pages.h"
#include "shell/resourcestrings.h"
#include "shell/translationset.h"

// The send-contacts dialog's sessions and contacts, on the kernel: its
// sessions report to the dialog itself.
class CMainWndContactDialogs::CSendContactsKernel final : public ISendContactsKernel {
 public:
  // Both pointers are borrowed and may be null. Each method tests the one it uses, so a missing
  // kernel or session host gives false, an empty list or no action.
  CSendContactsKernel(CKernel* pKernel, CKernelSessionHost* pSessions) : m_pKernel(pKernel), m_pSessions(pSessions) {}

  bool IsLoggedOn() override { return m_pKernel && m_pKernel->IsLoggedOn(); }
  bool StartContactsSession(HWND hWnd, UINT nMessage, const CString& strRecipient, int32_t& nId) override {
    return m_pSessions && m_pSessions->StartOutbound(CP2PSession::eTypeContacts, strRecipient, hWnd, nMessage, nId);
  }
  bool SendSessionMessage(int32_t nId, CVoipSignalingMessageV2& message) override {
    return m_pKernel && m_pKernel->SendSessionMessage(nId, message);
  }
  void CloseSession(int32_t nId, int32_t nReason) override {
    if (m_pKernel) m_pKernel->CloseSession(nId, nReason);
  }
  // Returns false, with nCause and nSide left as the caller set them, when there is no session
  // host or the id no longer names a session.
  bool GetSessionEndInfo(int32_t nId, int32_t& nCause, int32_t& nSide) override {
    if (!m_pSessions) return false;
    // The lock is held until return, because the session pointer found below belongs to the host
    // and is read while other users of the lock are kept out.
    CP2PLockScope lock(m_pSessions->SessionLock());
    CP2PSession* pSession = m_pSessions->FindSession(nId);
    if (!pSession) return false;
    pSession->GetEndInfo(nCause, nSide);
    return true;
  }
  // Hands the dialog its own copies, so it can keep the list without holding on to the store.
  // Without a kernel the list is empty.
  std::vector<CContact> Contacts() override {
    std::vector<CContact> contacts;
    if (!m_pKernel) return contacts;
    CContactStore& store = m_pKernel->GetContactStore();
    CContact contact;
    // The one contact object is refilled at each step and copied into the vector. An empty store
    // fails at GetFirst, so the body never runs.
    for (bool bMore = store.GetFirst(contact); bMore; bMore = store.GetNext(contact)) contacts.push_back(contact);
    return contacts;
  }
  bool GetContact(const CString& strUserName, CContact& contact) override {
    // Kind 0: a user of the service first, then a telephone-number contact.
    int32_t nKind = 0;
    return m_pKernel && m_pKernel->GetContactStore().FindContact(strUserName, nKind, contact);
  }

 private:
  CKernel* m_pKernel;
  CKernelSessionHost* m_pSessions;
};

// The kernel and session pointers are read from the window once, here, and the adapter keeps those
// values. The window must therefore have them before this object is made.
CMainWndContactDialogs::CMainWndContactDialogs(CPhonaroDlg& window)
    : m_window(window),
      m_pSendKernel(std::make_unique<CSendContactsKernel>(window.GetKernel(), window.Services().pSessions)) {}

// Defined here rather than in the header because the unique_ptr members need the complete types,
// which the header only declares. Members go in reverse order of declaration, so the send-contacts
// dialog is destroyed before the kernel adapter it points to.
CMainWndContactDialogs::~CMainWndContactDialogs() = default;

// ---- IAccountPort --------------------------------------------------------------------

CString CMainWndContactDialogs::GetUserName() { return m_window.Settings().m_strUserName; }

CString CMainWndContactDialogs::GetOwnDisplayName() {
  // The profile's display name wins. The user name stands in when the call parts do not exist yet
  // or the profile has no name, so the caller needs no fallback of its own.
  if (m_window.m_pCallParts && !m_window.m_pCallParts->Account().ownProfile.m_strDisplayName.IsEmpty())
    return m_window.m_pCallParts->Account().ownProfile.m_strDisplayName;
  return GetUserName();
}

int32_t CMainWndContactDialogs::GetOwnCountry() {
  // 0 means that there are no call parts to take a profile from.
  return m_window.m_pCallParts ? int32_t(m_window.m_pCallParts->Account().ownProfile.m_nCountry) : 0;
}

bool CMainWndContactDialogs::IsLoggedOn() { return m_window.GetKernel() && m_window.GetKernel()->IsLoggedOn(); }

CString CMainWndContactDialogs::GetAccountPassword() { return m_window.GetAccountPassword(); }

void CMainWndContactDialogs::SetAccountPassword(const CString& strPassword) {
  // The window is given a local copy, which keeps the caller's const string out of its reach.
  CString strCopy(strPassword);
  m_window.SetAccountPassword(strCopy);
}

void CMainWndContactDialogs::OpenAddContactDialog(const CString& strNumber, const CString& strName,
                                                  uint64_t nGroupMask) {
  if (m_window.m_pCallParts)
    m_window.m_pCallParts->ContactDialogs().OpenAddContactDialog(strNumber, strName, nGroupMask,
                                                                 EAddContactOrigin::kPlain);
}

// False also covers a window without call parts. The server's answer is not in the return value:
// it arrives later as a message to the main window and ends in OnAddContactResult.
bool CMainWndContactDialogs::AddUserContact(const CContact& contact) {
  return m_window.m_pCallParts &&
         m_window.m_pCallParts->ContactDialogs().AddUserContact(contact, m_window.GetSafeHwnd(),
                                                                MainWindowMessages::kAddContactResult);
}

// ---- Answers and questions ------------------------------------------------------------

void CMainWndContactDialogs::OnAddContactResult(WPARAM wParam, LPARAM lParam) {
  // The low half of wparam is 1 for a request that timed out, 0 for an answer.
  TTakenPayload<CVoipSignalingMessageV2> reply(lParam);
  // A missing reply counts as a timeout, whatever wParam says. With wParam 0 and lParam 0, for
  // example, bTimedOut is true and the next statement passes code 0 instead of reading through the
  // null reply.
  const bool bTimedOut = LOWORD(wParam) == 1 || !reply.Get();
  const TAddContactAnswerText answer =
      AddContactAnswerText(bTimedOut, bTimedOut ? 0 : reply->m_ieResultV1.nCode);
  CString strText;
  if (answer.bWithUserName) {
    strText = FormatResourceString(answer.nString, reply->m_ieUsernameV1.strText.GetString());
  } else if (answer.bWithCode) {
    strText = FormatResourceString(answer.nString, int(reply->m_ieResultV1.nCode));
  } else {
    strText = LoadResourceString(answer.nString);
  }
  // The new contact's name replaces its number in the history's rows.
  if (answer.bAdded && m_window.Pages() && m_window.Pages()->History()) m_window.Pages()->History()->ScheduleRefresh();
  // The text was built above even if it cannot be shown: without call parts the answer passes
  // silently, but the history refresh has already been asked for.
  if (m_window.m_pCallParts)
    m_window.m_pCallParts->MessageBox(strText, CString(),
                                      MB_OK | (answer.bAdded ? MB_ICONINFORMATION : MB_ICONEXCLAMATION));
}

bool CMainWndContactDialogs::ApproveIfAsked(const CContact& contact) {
  if (contact.m_eStatus != eStatusShouldBeApproved) return true;
  // Without call parts the question cannot be put, so the contact counts as not approved and its
  // row stays hidden.
  if (!m_window.m_pCallParts) return false;
  m_window.ShowMainWindow();
  return m_window.m_pCallParts->ContactDialogs().AskApproval(contact) == IDOK;
}

// ---- The contacts page's windows ------------------------------------------------------

void CMainWndContactDialogs::ShowSendContacts(const CString& strUserName) {
  // The dialog is made at the first request and reused afterwards. It holds a plain pointer to
  // m_pSendKernel and a callback on this object, so neither may go before it.
  if (!m_pSendContacts) {
    TSendContactsServices services;
    services.pKernel = m_pSendKernel.get();
    services.fnMessageBox = [this](const CString& strText, UINT nIcon) {
      if (m_window.m_pCallParts) m_window.m_pCallParts->MessageBox(strText, CString(), MB_OK | nIcon);
    };
    m_pSendContacts = std::make_unique<CSendContactsDlg>(services);
  }
  m_pSendContacts->ShowForUser(strUserName);
}

bool CMainWndContactDialogs::MakeHistoryFrame() {
  // The frame object is built only once. Later calls just report whether it has a window, which is
  // also how a failed creation shows itself to them.
  if (m_pHistoryFrame) return m_pHistoryFrame->m_hWnd != nullptr;
  TChatHistoryFrameServices services;
  services.viewer.files.fnDataFolder = GetKernelDataFolder;
  // The stylesheet's revision is kept in the user's own settings, read
  // afresh each time so that no other holder of them is overwritten.
  services.viewer.fnGetStyleSheetRevision = [this] {
    CUserSettings settings(nullptr);
    // Settings that cannot be loaded count as revision 1.
    return settings.Load(GetUserName()) ? settings.GetChatHistoryStyleSheet() : 1;
  };
  services.viewer.fnSetStyleSheetRevision = [this](int nRevision) {
    CUserSettings settings(nullptr);
    // The user's settings are loaded before the one value is changed, so that Save starts from
    // what is stored. If either step fails nothing is saved and the viewer gets false.
    if (!settings.Load(GetUserName()) || !settings.SetChatHistoryStyleSheet(nRevision)) return false;
    settings.Save();
    return true;
  };
  services.viewer.fnLoadStyleSheet = [](CString& strText) {
    // A null name means the program's own executable, which carries the stylesheet as a resource
    // of type XSL.
    HMODULE hModule = ::GetModuleHandleA(nullptr);
    HRSRC hResource = ::FindResourceA(hModule, MAKEINTRESOURCEA(IDR_CHAT_HISTORY_XSL), "XSL");
    HGLOBAL hLoaded = hResource ? ::LoadResource(hModule, hResource) : nullptr;
    const char* pData = hLoaded ? static_cast<const char*>(::LockResource(hLoaded)) : nullptr;
    if (!pData) return false;
    // Resource data has no terminating zero to rely on, so the length comes from SizeofResource.
    // The locked data needs no release; it stays valid while the module is loaded.
    strText = CString(pData, int(::SizeofResource(hModule, hResource)));
    return true;
  };
  // The headings are loaded at each call instead of being captured once, which lets Retranslate
  // write the stylesheet again with new texts.
  services.viewer.fnHeadings = [] {
    TChatHistoryHeadings headings;
    headings.strDate = LoadResourceString(IDS_HISTORY_DATE);
    headings.strTime = LoadResourceString(IDS_HISTORY_TIME);
    headings.strFrom = LoadResourceString(IDS_HISTORY_FROM);
    headings.strTo = LoadResourceString(IDS_HISTORY_TO);
    headings.strMessage = LoadResourceString(IDS_HISTORY_MESSAGE);
    return headings;
  };
  services.fnOwnUserName = [this] { return GetUserName(); };
  // Restoring and saving must use the same name and the same last argument, or the frame would not
  // find the place it saved.
  services.fnRestorePosition = [](CWnd* pWnd) { RestoreWindowPlace(*pWnd, "MessageHistory", true); };
  services.fnSavePosition = [](CWnd* pWnd) { SaveWindowPlace(*pWnd, "MessageHistory", true); };
  // No is the default button, so a stray Enter does not confirm. Without call parts the answer is
  // also no.
  services.fnConfirm = [this](const CString& strQuestion) {
    return m_window.m_pCallParts &&
           m_window.m_pCallParts->MessageBox(strQuestion, CString(), MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) == IDYES;
  };
  m_pHistoryFrame = std::make_unique<CChatHistoryFrame>(services);
  return m_pHistoryFrame->CreateFrame() != FALSE;
}

void CMainWndContactDialogs::ShowChatHistory(const CString& strPartner) {
  if (MakeHistoryFrame()) m_pHistoryFrame->ShowForUser(strPartner);
}

// Only looks for the partner's file and never creates the viewer. It uses the same data folder
// function and own user name as the viewer does, so both mean the same file. A name that gives no
// path counts as no history.
bool CMainWndContactDialogs::HasChatHistory(const CString& strPartner) {
  TChatHistoryServices files;
  files.fnDataFolder = GetKernelDataFolder;
  CString strPath;
  return CChatHistory(files).GetFileName(GetUserName(), strPartner, strPath) && files.pFiles->IsFile(strPath);
}

void CMainWndContactDialogs::RetranslateSendContacts() {
  // The dialog object can exist without a window, and only a window has texts to translate.
  if (m_pSendContacts && m_pSendContacts->GetSafeHwnd()) TranslateWindow(m_pSendContacts.get(), false);
}

void CMainWndContactDialogs::Retranslate() {
  // With no frame window there is nothing to update; the viewer reads its headings when it is
  // made.
  if (!m_pHistoryFrame || !m_pHistoryFrame->m_hWnd) return;
  m_pHistoryFrame->RetranslateToolbar();
  m_pHistoryFrame->RedrawWindow();
  // The stylesheet is written before the refresh below, so that a visible history is drawn with
  // the new headings. A hidden frame gets the new stylesheet but no refresh.
  m_pHistoryFrame->WriteStyleSheet(true);
  if (m_pHistoryFrame->IsWindowVisible()) m_pHistoryFrame->Refresh();
}

// ---- The window's handlers ---------------------------------------------------------------

// Tools > Send Contacts: the dialog opens with no user chosen yet.
void CPhonaroDlg::OnSendContacts() {
  if (!(m_pKernel && m_pKernel->IsLoggedOn())) {
    MessageBoxA(m_hWnd, LoadResourceString(IDS_NOT_LOGGED_ON), nullptr, MB_OK);
    return;
  }
  if (m_pContactDialogParts) m_pContactDialogParts->ShowSendContacts(CString());
}

LRESULT CPhonaroDlg::OnAddContactResult(WPARAM wParam, LPARAM lParam) {
  // The import parts only look at the reply, so they must come first: the handler below takes the
  // reply over and frees it. Timeouts and empty messages are not offered to them.
  if (m_pImportParts && LOWORD(wParam) == 0 && lParam)
    m_pImportParts->OfferAddedContact(*reinterpret_cast<const CVoipSignalingMessageV2*>(lParam));
  // The reply has exactly one owner on either path. Without the dialog parts nobody else would
  // free it, so it is deleted here.
  if (m_pContactDialogParts)
    m_pContactDialogParts->OnAddContactResult(wParam, lParam);
  else
    delete reinterpret_cast<CVoipSignalingMessageV2*>(lParam);
  return 0;
}

void CPhonaroDlg::BindContactDialogServices(TContactsPageServices& contacts) {
  // The callbacks below keep this plain pointer, so the parts must exist before the binding and
  // outlive the page's use of them. Without parts the three services are left as they were.
  CMainWndContactDialogs* pParts = m_pContactDialogParts.get();
  if (!pParts) return;
  contacts.fnShowSendContacts = [pParts](const CString& strUserName) { pParts->ShowSendContacts(strUserName); };
  contacts.fnShowMessageHistory = [pParts](const CString& strUserName) { pParts->ShowChatHistory(strUserName); };
  contacts.fnHasChatHistory = [pParts](const CString& strUserName) { return pParts->HasChatHistory(strUserName); };
}
