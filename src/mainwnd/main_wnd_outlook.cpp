/*
 * Feeds the contacts that a loaded module reports into the window's contact list and the kernel's
 * store. An event enters at OutlookModuleCallback, crosses to the window as a message, and
 * OnOutlookContactEvent passes it to the rules. The rules hold the decisions and act only through
 * the host overrides here, which reach the list, the store, the user's settings and the loader.
 * The menu handlers and the logon's steps use the same rules object, while the stop and exit steps
 * go straight to its loader.
 */
#include "mainwnd/main_wnd_outlook.h"

#include "base/usersettings.h"
#include "kernel/contact_store.h"
#include "kernel/kernel.h"
#include "mainwnd/exit_steps.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/main_wnd_calls.h"
#include "mainwnd/ports/main_window_messages.h"
#include "mainwnd/ports/taken_payload.h"
#include "mainwndres.h"
#include "pages/contacts_page.h"
#include "shell/resourcestrings.h"
#include "version.h"

namespace {

constexpr const char* kModuleFile = "mapiitf.dll";
// The kind that marks a list row as the module's. Adding, finding and removing must all use it,
// since a row is looked up by name and kind together.
constexpr int32_t kModuleContact = 3;
constexpr int32_t kUnloadWaitMs = 250;

class CResourceTexts final : public ITexts {
 public:
  CString Load(uint32_t nId) override { return LoadResourceString(nId); }
};

}  // namespace

void __cdecl OutlookModuleCallback(TModuleEvent event) {
  if (!::IsWindow(event.hWnd)) return;
  // A message carries just one pointer, so the callback's separate fields are packed into one heap
  // object.
  std::unique_ptr<TOutlookContactEvent> pEvent = BuildOutlookContactEvent(
      event.nEvent, event.pszText, event.ppszTexts, event.pnValues, event.nCount, event.nValue);
  // Ownership moves with the message: once it is accepted, release keeps the event from being
  // deleted here and the receiver owns it. If sending fails, pEvent still owns the event and frees
  // it on return.
  if (::SendNotifyMessageA(event.hWnd, MainWindowMessages::kOutlookContactEvent, 0,
                           reinterpret_cast<LPARAM>(pEvent.get())))
    pEvent.release();
}

// The rules keep to m_pTexts, so it must stay declared before m_rules in the class: members are
// built in declaration order, whatever the order of this list.
CMainWndOutlook::CMainWndOutlook(CPhonaroDlg& window)
    : m_window(window), m_pTexts(std::make_unique<CResourceTexts>()), m_rules(*this, *m_pTexts) {}

CMainWndOutlook::~CMainWndOutlook() = default;

bool CMainWndOutlook::LoadModule(int32_t& nError) { return m_loader.Load(nError, kModuleFile); }
bool CMainWndOutlook::StartModule(int32_t& nError) {
  return m_loader.Start(m_window.GetSafeHwnd(), OutlookModuleCallback, nError);
}
void CMainWndOutlook::StopModule() { m_loader.Stop(); }
void CMainWndOutlook::UnloadModule() { m_loader.Unload(nullptr, false, kUnloadWaitMs); }
// The leading :: is needed, as without it the member would call itself without end.
CString CMainWndOutlook::ModuleErrorName(int32_t nError) { return ::ModuleErrorName(nError); }

// The setting is the logged-on user's, read and stored afresh each time as
// the window's other readers of the user's settings do.
bool CMainWndOutlook::GetShowSetting() {
  CUserSettings settings(nullptr);
  // Settings that fail to load count as switched off.
  return settings.Load(m_window.KernelUserName()) && settings.GetShowYourOutlookContacts();
}
void CMainWndOutlook::SetShowSetting(bool bOn) {
  CUserSettings settings(nullptr);
  // Save runs only after both the load and the change succeed, so settings that could not be read
  // are not written back.
  if (settings.Load(m_window.KernelUserName()) && settings.SetShowYourOutlookContacts(bOn)) settings.Save();
}

bool CMainWndOutlook::AddListRow(const CString& strName) {
  if (!m_window.Pages()) return false;
  return m_window.Pages()->Contacts().GetList().Model().AddContactItem(strName, kModuleContact, strName, CString(),
                                                                       CString(), CString(), CString()) != nullptr;
}
bool CMainWndOutlook::HasListRow(const CString& strName) {
  CContactListModel::TItem* pItem = nullptr;
  return m_window.Pages() &&
         m_window.Pages()->Contacts().GetList().Model().FindContactItem(strName, kModuleContact, pItem);
}
void CMainWndOutlook::SetListRowNumber(const CString& strName, int nSlot, const CString& strNumber, uint32_t nType) {
  CContactListModel::TItem* pItem = nullptr;
  if (!m_window.Pages()) return;
  CContactListModel& model = m_window.Pages()->Contacts().GetList().Model();
  if (model.FindContactItem(strName, kModuleContact, pItem)) model.SetItemNumber(pItem, nSlot, strNumber, int32_t(nType));
}
void CMainWndOutlook::RemoveListRow(const CString& strName) {
  if (m_window.Pages()) m_window.Pages()->Contacts().GetList().Model().RemoveContactItem(strName, kModuleContact);
}
void CMainWndOutlook::RefreshList() {
  if (m_window.Pages()) m_window.Pages()->Contacts().RefreshList();
}
void CMainWndOutlook::AddStoreContact(const CString& strName, const CStringArray& numbers,
                                      const std::vector<uint32_t>& types) {
  CKernel* pKernel = m_window.GetKernel();
  if (!pKernel) return;
  CDWordArray typeArray;
  // Copied in order, so a type keeps its index.
  for (uint32_t nType : types) typeArray.Add(nType);
  pKernel->GetContactStore().AddModuleContact(strName, numbers, typeArray);
}
void CMainWndOutlook::RemoveStoreContact(const CString& strName) {
  if (CKernel* pKernel = m_window.GetKernel()) pKernel->GetContactStore().RemoveModuleContact(strName);
}
void CMainWndOutlook::ShowContactCounts() {
  CKernel* pKernel = m_window.GetKernel();
  if (!pKernel) return;
  CContactStore& store = pKernel->GetContactStore();
  m_window.SetPagesContactCount(store.GetCount(), store.GetOnlineCount());
}
// The message box runs its own message loop, so further module events can be handled before this
// returns.
void CMainWndOutlook::ShowError(const CString& strText, const CString& strCaption) {
  ::MessageBoxA(m_window.GetSafeHwnd(), strText, strCaption, MB_OK | MB_ICONERROR);
}
CString CMainWndOutlook::ProductName() { return PHONARO_PRODUCT_NAME; }

// ---- The window's handlers ---------------------------------------------------

CMainWndOutlook& CPhonaroDlg::Outlook() {
  // Made on first use, and merely updating the menu item is enough. The exit steps therefore test
  // m_pOutlook itself, as calling Outlook() would create the object during exit.
  if (!m_pOutlook) m_pOutlook = std::make_unique<CMainWndOutlook>(*this);
  return *m_pOutlook;
}

void CPhonaroDlg::OnToggleOutlookContacts() { Outlook().Rules().Toggle(); }

void CPhonaroDlg::OnUpdateToggleOutlookContacts(CCmdUI* pCmdUI) {
  bool bEnabled = false, bChecked = false;
  Outlook().Rules().GetItemState(m_pKernel && m_pKernel->IsLoggedOn(), bEnabled, bChecked);
  pCmdUI->Enable(bEnabled);
  pCmdUI->SetCheck(bChecked ? 1 : 0);
}

LRESULT CPhonaroDlg::OnOutlookContactEvent(WPARAM, LPARAM lParam) {
  TTakenPayload<TOutlookContactEvent> event(lParam);
  if (event) Outlook().Rules().OnEvent(*event);
  return 0;
}

// ---- The logon's and the exit's steps ------------------------------------------

void CMainWndCallParts::StopContactsModule() { m_window.Outlook().Loader().Stop(); }
bool CMainWndCallParts::StartContactsModule(CString& strErrorName, uint32_t& nError) {
  return m_window.Outlook().Rules().StartModule(strErrorName, nError);
}
bool CMainWndCallParts::IsContactsModuleWanted() { return m_window.Outlook().Rules().IsWanted(); }
void CMainWndCallParts::SwitchOffContactsModule() {
  CUserSettings settings(nullptr);
  if (settings.Load(m_window.KernelUserName()) && settings.SetShowYourOutlookContacts(false)) settings.Save();
}

// The exit stops and unloads a module that was ever loaded; forced, a
// module that says it runs on is stopped first.
void CMainExitSteps::StopModule() {
  if (m_window.m_pOutlook) m_window.m_pOutlook->Loader().Stop();
}
// With no Outlook object there is nothing to unload, which counts as success.
bool CMainExitSteps::UnloadModule(bool bForce) {
  return !m_window.m_pOutlook || m_window.m_pOutlook->Loader().Unload(nullptr, bForce, kUnloadWaitMs);
}
