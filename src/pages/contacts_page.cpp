#include "pages/contacts_page.h"

#include "afx/afxdd.h"
#include "pages/contact_rows.h"
#include "skin/skin_format.h"

namespace {

constexpr UINT kTemplate = 164;
constexpr UINT kListId = 1407;

}  // namespace

BEGIN_MESSAGE_MAP(CChildDlgContacts, CPageBase)
  ON_WM_SHOWWINDOW()
  ON_WM_DESTROY()
  ON_NOTIFY(0, kListId, OnListItemChanged)
END_MESSAGE_MAP()

CChildDlgContacts::CChildDlgContacts(const TPageServices& page, const TContactsPageServices& services)
    : CPageBase(kTemplate, page), m_contacts(services), m_pList(std::make_unique<CContactListCtrl>()) {}

CChildDlgContacts::~CChildDlgContacts() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

bool CChildDlgContacts::LoadSkin(CSkinDocument& document) {
  return LoadSkinImages(GetSkinImages(), document, this, "skin/view/view", "contacts");
}

void CChildDlgContacts::DoDataExchange(CDataExchange* pDX) {
  CPageBase::DoDataExchange(pDX);
  DDX_Control(pDX, kListId, *m_pList);
}

BOOL CChildDlgContacts::OnInitDialog() {
  CPageBase::OnInitDialog();
  // Names typed into the list's edit windows are no shortcuts.
  if (m_contacts.fnExcludeFromShortcuts)
    for (CWnd* pChild = m_pList->GetWindow(GW_CHILD); pChild; pChild = pChild->GetWindow(GW_HWNDNEXT))
      m_contacts.fnExcludeFromShortcuts(pChild->m_hWnd);
  AttachSkinWindow(eSkinContactList, "contactlist", m_pList.get());
  EnableToolTipTable();
  AddToolTip(kListId, CString());
  return TRUE;
}

void CChildDlgContacts::OnShowWindow(BOOL bShow, UINT nStatus) {
  CPageBase::OnShowWindow(bShow, nStatus);
  if (bShow && m_services.fnCanPageTakeFocus && m_services.fnCanPageTakeFocus()) m_pList->SetFocus();
}

void CChildDlgContacts::OnDestroy() {
  RemoveAll();
  CPageBase::OnDestroy();
}

void CChildDlgContacts::UpdateContact(const CString* pOldName, const CString& strUserName, int32_t nKind,
                                      bool* pAdded) {
  if (pAdded) *pAdded = false;
  CContact contact;
  if (!m_contacts.fnGetContact || !m_contacts.fnGetContact(strUserName, nKind, contact)) return;
  CContactListModel& model = m_pList->Model();
  const CString strSpeedDial = m_contacts.fnSpeedDialOf ? m_contacts.fnSpeedDialOf(strUserName) : CString();
  CContactListModel::TItem* pItem = ApplyContactRow(model, contact, pOldName, strSpeedDial, pAdded);
  if (pItem && model.GetSelectedCount() == 1 && model.IsItemSelected(pItem) && m_contacts.fnSetDialText)
    m_contacts.fnSetDialText(ContactDialText(contact));
  RefreshList();
}

void CChildDlgContacts::RefreshContact(const CString& strUserName, int32_t nKind) {
  CContactListModel::TItem* pItem = nullptr;
  if (!m_pList->Model().FindContactItem(strUserName, nKind, pItem)) return;
  UpdateContact(nullptr, strUserName, nKind);
  RefreshList();
}

void CChildDlgContacts::RemoveContact(const CString& strUserName, int32_t nKind) {
  m_pList->Model().RemoveContactItem(strUserName, nKind);
}

void CChildDlgContacts::UpdateGroup(int32_t nGroupId, bool* pAdded) {
  if (pAdded) *pAdded = false;
  int32_t nParentId = 0;
  CString strName;
  if (!m_contacts.fnGetGroup || !m_contacts.fnGetGroup(nGroupId, nParentId, strName)) return;
  const CString strOpen = m_contacts.fnOpenGroups ? m_contacts.fnOpenGroups() : CString();
  ApplyGroupRow(m_pList->Model(), nParentId, nGroupId, strName, strOpen, pAdded);
  RefreshList();
}

void CChildDlgContacts::RemoveGroup(int32_t nGroupId) { m_pList->Model().RemoveGroupItem(nGroupId); }

void CChildDlgContacts::RemoveAll() { m_pList->Model().RemoveAllItems(); }

void CChildDlgContacts::RefreshList() { m_pList->Model().SortItems(m_contacts.fnSortMethod ? m_contacts.fnSortMethod() : 1); }

void CChildDlgContacts::OnListItemChanged(NMHDR* pHeader, LRESULT* pResult) {
  if (pResult) *pResult = 0;
  const auto* pChange = reinterpret_cast<const TContactListChange*>(pHeader);
  CContactListModel& model = m_pList->Model();
  auto* pItem = const_cast<CContactListModel::TItem*>(pChange->pItem);
  if (pChange->bIsGroup && pChange->bWasOpen != pChange->bIsOpen && m_contacts.fnSetOpenGroups)
    m_contacts.fnSetOpenGroups(model.GetOpenGroupsText());
  if (pChange->bWasSelected != pChange->bIsSelected) {
    if (!pChange->bIsGroup) {
      CContact contact;
      if (!m_contacts.fnGetContact ||
          !m_contacts.fnGetContact(model.GetItemUserName(pItem), model.GetItemContactType(pItem), contact))
        return;
      if (m_contacts.fnSetDialText) m_contacts.fnSetDialText(ContactDialText(contact));
    } else if (m_contacts.fnClearDialText) {
      m_contacts.fnClearDialText();
    }
  }
  if (!pChange->bIsGroup && pChange->bIsOpen && !pChange->bWasOpen && model.GetItemContactType(pItem) == eContactUser &&
      m_contacts.fnRequestDisplayPicture)
    m_contacts.fnRequestDisplayPicture(model.GetItemUserName(pItem));
}
