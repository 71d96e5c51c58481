// The main window's side of the display pictures: a contact's picture is
// fetched when the contact shows somewhere (CDisplayPictures decides), the
// views show it again when it has arrived, and a contact's client asking
// for the user's own picture is answered; the user chooses the own picture.
#include "mainwnd/display_picture_fetch.h"

#include "dialogs/contact_dialogs.h"
#include "kernel/contact_store.h"
#include "kernel/kernel.h"
#include "kernel/kernel_session_host.h"
#include "kernel/web_config.h"
#include "mainwnd/display_pictures.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/main_wnd_calls.h"
#include "mainwnd/main_wnd_chats.h"
#include "mainwnd/ports/main_window_messages.h"
#include "mainwnd/ports/taken_payload.h"
#include "pages/active_calls_page.h"
#include "pages/contacts_page.h"

namespace {

// Pictures asked for by a contact's client are refused so when the web
// configuration switches them off.
constexpr int32_t kPicturesRefused = 24;

}  // namespace

// The window's stores and views as the display-picture rules see them.
class CWindowPictureViews final : public IDisplayPictureViews {
 public:
  explicit CWindowPictureViews(CPhonaroDlg& window) : m_window(window) {}

  bool ArePicturesEnabled() override {
    CKernel* pKernel = m_window.GetKernel();
    return pKernel && pKernel->GetWebConfig().GetDisplayPictures();
  }
  bool GetUserContact(const CString& strUserName, CContact& contact) override {
    CKernel* pKernel = m_window.GetKernel();
    int32_t nKind = eContactUser;
    return pKernel && pKernel->GetContactStore().GetContact(strUserName, nKind, contact) && nKind == eContactUser;
  }
  bool HasListRow(const CString& strUserName) override { return ListRow(strUserName) != nullptr; }
  bool IsListRowVisible(const CString& strUserName) override {
    CContactListModel::TItem* pItem = ListRow(strUserName);
    return pItem && !m_window.Pages()->Contacts().GetList().Model().GetItemRect(pItem).IsEmpty();
  }
  bool HasChat(const CString& strUserName) override {
    return m_window.m_pChats && m_window.m_pChats->Windows().List().FindByUser(strUserName) != nullptr;
  }
  bool HasCall(const CString& strUserName) override { return CallWith(strUserName) >= 0; }
  bool IsProfileShowing(const CString& strUserName) override {
    if (!m_window.m_pCallParts) return false;
    CContactDialogs& dialogs = m_window.m_pCallParts->ContactDialogs();
    return dialogs.IsProfileVisible() &&
           dialogs.ProfileDialog().Shown().m_strUserName.CompareNoCase(strUserName) == 0;
  }
  bool StartFetch(const CString& strUserName) override {
    CKernel* pKernel = m_window.GetKernel();
    IP2PSessionHost* pSessions = m_window.Services().pSessions;
    if (!pKernel || !pSessions) return false;
    CDisplayPictureFetch fetch(*pKernel, *pSessions, m_window.GetSafeHwnd(), MainWindowMessages::kDisplayPictureArrived);
    return fetch.Start(strUserName);
  }
  void RefreshStoredSum(const CString& strUserName) override {
    if (CKernel* pKernel = m_window.GetKernel()) pKernel->GetContactStore().RefreshDisplayPictureSum(strUserName);
  }
  void RefreshListRow(const CString& strUserName) override {
    m_window.Pages()->Contacts().RefreshContact(strUserName, eContactUser);
  }
  // The chat windows draw no picture of the other user.
  void RefreshChat(const CString&) override {}
  void RefreshCall(const CString& strUserName) override {
    const int32_t nId = CallWith(strUserName);
    if (nId >= 0 && m_window.Pages()) m_window.Pages()->ActiveCalls().UpdateCall(nId);
  }
  void RefreshProfile(const CString& strUserName) override {
    CContact contact;
    if (m_window.m_pCallParts && GetUserContact(strUserName, contact))
      m_window.m_pCallParts->ContactDialogs().ProfileDialog().ShowContact(nullptr, &contact, false);
  }

 private:
  CContactListModel::TItem* ListRow(const CString& strUserName) {
    if (!m_window.Pages()) return nullptr;
    CContactListModel::TItem* pItem = nullptr;
    return m_window.Pages()->Contacts().GetList().Model().FindContactItem(strUserName, eContactUser, pItem) ? pItem
                                                                                                          : nullptr;
  }
  int32_t CallWith(const CString& strUserName) {
    CKernel* pKernel = m_window.GetKernel();
    return pKernel ? pKernel->FindCallByOtherPartyName(strUserName) : -1;
  }

  CPhonaroDlg& m_window;
};

void CPhonaroDlg::RequestDisplayPicture(const CString& strUserName) {
  CWindowPictureViews views(*this);
  CDisplayPictures(views).Request(strUserName);
}

LRESULT CPhonaroDlg::OnDisplayPictureArrived(WPARAM wParam, LPARAM lParam) {
  TTakenPayload<CString> name(lParam);
  if (!name) return 0;
  CWindowPictureViews views(*this);
  CDisplayPictures(views).OnArrived(wParam == 1, *name);
  return 0;
}

// One picture dialog at a time: a second command while it is open does
// nothing.
void CPhonaroDlg::OnChangeDisplayPicture() {
  if (m_bChangingDisplayPicture || !m_pCallParts) return;
  m_bChangingDisplayPicture = true;
  m_pCallParts->ContactDialogs().ChangeOwnPicture(this);
  m_bChangingDisplayPicture = false;
}

void CPhonaroDlg::AnswerPictureSession(int32_t nSessionId) {
  if (!m_pKernel || !m_services.pSessions) return;
  CDisplayPictureFetch fetch(*m_pKernel, *m_services.pSessions, m_hWnd, MainWindowMessages::kDisplayPictureArrived);
  fetch.Answer(nSessionId, m_pKernel->GetWebConfig().GetDisplayPictures(), kPicturesRefused);
}
