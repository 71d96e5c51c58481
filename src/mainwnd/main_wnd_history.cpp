// The main window's side of the history page: the window's services the
// page asks for (calling back, adding a contact, the questions, the message
// notice), the user's history loaded into the page at log-on and emptied at
// log-off, and the rows of what the calls' hand-overs and the SMS put into
// the kernel's history store.
#include "calls/call.h"
#include "dialogs/contact_dialogs.h"
#include "kernel/kernel.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/main_wnd_calls.h"
#include "mainwnd/taskbar_wnd.h"
#include "shell/resourcestrings.h"
#include "shell/translationset.h"
#include "version.h"

namespace {

constexpr uint32_t kClearHistoryQuestion = 544;
constexpr uint32_t kClearHistoryCaption = 545;

}  // namespace

// The current translation's language: the banner's address and the calls
// to users carry it, as the history's links do.
uint32_t CMainWndCallParts::GetLanguageId() { return GetTranslationSet().GetLanguageId(); }

CChildDlgHistory* CPhonaroDlg::HistoryPage() {
  CChildDlgHistory* pPage = m_pPages ? m_pPages->History() : nullptr;
  return pPage && pPage->GetSafeHwnd() ? pPage : nullptr;
}

void CPhonaroDlg::BindHistoryPageServices(THistoryPageServices& history) {
  history.fnUserName = [this] { return m_pCallParts ? m_pCallParts->Account().strUserName : CString(); };
  history.fnLanguageId = [] { return int(GetTranslationSet().GetLanguageId()); };
  history.fnFindNameByNumber = [this](const CString& strNumber, CString& strName) {
    if (!m_pKernel || !m_pCallParts) return false;
    int32_t nKind = 0;
    bool bAmbiguous = false;
    return m_pKernel->GetContactStore().FindByNumber(strNumber, m_pCallParts->Account().ownProfile.m_nCountry,
                                                     strName, nKind, bAmbiguous, true) &&
           !bAmbiguous;
  };
  history.fnIsContactName = [this](const CString& strName) {
    int32_t nKind = 0;
    return m_pKernel && m_pKernel->GetContactStore().Exists(strName, nKind);
  };
  history.fnCallContact = [this](const CString& strName) {
    if (m_pCallParts) m_pCallParts->Calls().StartCall(0, strName, true, false, nullptr, false, false, nullptr);
  };
  // A first leg makes a phone-to-phone call from that number.
  history.fnStartCall = [this](int nKind, const CString& strTarget, const CString& strFirstLeg) {
    if (!m_pCallParts) return;
    m_pCallParts->Calls().StartCall(nKind, strTarget, false, false, nullptr, false, !strFirstLeg.IsEmpty(),
                                    strFirstLeg.IsEmpty() ? nullptr : &strFirstLeg);
  };
  history.fnOpenAddContact = [this](const CString& strNumber, const CString& strName) {
    if (m_pCallParts) m_pCallParts->ContactDialogs().OpenAddContactDialog(strNumber, strName, 1, EAddContactOrigin::kPlain);
  };
  history.fnConfirmClearHistory = [this] {
    return ::MessageBoxA(m_hWnd, LoadResourceString(kClearHistoryQuestion), LoadResourceString(kClearHistoryCaption),
                         MB_YESNO | MB_ICONQUESTION) == IDYES;
  };
  history.fnAskYesNo = [this](const CString& strText) {
    return ::MessageBoxA(m_hWnd, strText, PHONARO_PRODUCT_NAME, MB_YESNO | MB_ICONQUESTION) == IDYES;
  };
  // The message, under its sender's name.
  history.fnShowMessage = [](CWnd* pOwner, const CString& strSender, const CString& strText, COLORREF) {
    ::MessageBoxA(pOwner ? pOwner->GetSafeHwnd() : nullptr, strText, strSender, MB_OK | MB_ICONINFORMATION);
  };
  history.fnPopupShowsEntry = [this](uint32_t nEntry) {
    return m_pMessagePopup->GetSafeHwnd() && m_pMessagePopup->IsWindowVisible() &&
           m_nShownMessageId == int32_t(nEntry);
  };
  history.fnHidePopup = [this] { m_pMessagePopup->HidePopup(); };
  history.fnShowNextUnreadMessage = [this] { ShowNextQueuedMessage(); };
  history.fnOpenFile = [this](const CString& strPath) {
    ::ShellExecuteA(m_hWnd, "open", strPath, nullptr, nullptr, SW_SHOWNORMAL);
  };
}

bool CPhonaroDlg::LoadPagesHistory() {
  CChildDlgHistory* pPage = HistoryPage();
  if (!pPage) return false;
  pPage->ClearHistory(false);
  pPage->LoadHistory();
  return true;
}

void CPhonaroDlg::ClearPagesHistory() {
  if (CChildDlgHistory* pPage = HistoryPage()) pPage->ClearHistory(false);
}

void CPhonaroDlg::ShowPagesHistoryAdditions() {
  if (CChildDlgHistory* pPage = HistoryPage()) pPage->ShowStoreAdditions();
}

// An SMS's reply or delivery report changed its state: its row follows.
void CPhonaroDlg::OnPagesHistoryMessage(int32_t nCode, const CVoipSignalingMessageV2* pMessage) {
  CChildDlgHistory* pPage = HistoryPage();
  if (!pPage || !pMessage) return;
  pPage->ShowStoreAdditions();
  using E = CVoipSignalingMessageV2;
  if (nCode == eNotifySmsReply && pMessage->IsPresent(E::eGuidV1))
    pPage->UpdateSmsEntry(pMessage->m_ieGuidV1.strText);
  else if (nCode == eNotifyQueuedMessage && pMessage->IsPresent(E::eQueuedMessageV2))
    pPage->UpdateSmsEntry(pMessage->m_ieQueuedMessageV2.strText);
}
