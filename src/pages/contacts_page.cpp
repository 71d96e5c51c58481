/*
 * Carries out what the contact list asks for and feeds it rows, while the contacts, groups and
 * most-used entries themselves stay in stores reached through the callbacks of m_contacts. Reports
 * from outside enter through the Update and Remove methods, which read the store's current copy
 * and apply it to the list's model. User actions arrive as commands, notifications or WM_APP
 * messages; a handler finds the row or key, usually fetches a fresh contact, and passes the
 * request to a callback. Contact and group edits only send the request, and the row changes when
 * the store's report comes back. Speed-dial and most-used changes are applied to the rows at once.
 * A callback may be unset, so handlers test one before calling it.
 */
#include "pages/contacts_page.h"

#include "afx/afxdd.h"
#include "base/identity.h"
#include "pages/contact_rows.h"
#include "pages/speed_dial_dlg.h"
#include "shell/resourcestrings.h"
#include "skin/skin_format.h"

namespace {

constexpr UINT kTemplate = 164;
constexpr UINT kListId = 1407;
constexpr UINT kPageIcons = 203;  // the page's 16 x 16 icons
constexpr UINT kCallContactCommand = 32780;
constexpr UINT kChatCommand = 32953;
constexpr UINT kAddContactCommand = 32777;
constexpr UINT kAddContactToGroupCommand = 33151;
constexpr UINT kDeleteContactsCommand = 32778;
constexpr UINT kRenameContactCommand = 33121;
constexpr UINT kRenameGroupCommand = 33152;
constexpr UINT kDeleteGroupCommand = 33146;
constexpr UINT kCreateGroupCommand = 33147;
constexpr UINT kCreateSubgroupCommand = 33145;
constexpr UINT kRemoveFromMostUsedCommand = 33174;
constexpr UINT kClearMostUsedCommand = 33168;
constexpr UINT kNewGroupName = 672;
// The number entries of a contact's menu use the ten consecutive ids from here to
// kLastNumberCommand. OnCallNumber subtracts this first id to get an index, so 32795 gives 2; the
// ids must stay contiguous.
constexpr UINT kFirstNumberCommand = 32793;
constexpr UINT kLastNumberCommand = 32802;
constexpr UINT kIncomingNumberCommand = 32939;
constexpr UINT kComputerCommand = 32956;
constexpr UINT kSetSpeedDialCommand = 32962;
constexpr UINT kAskDeleteContact = 175;
constexpr UINT kAskDeleteContacts = 176;
constexpr UINT kAskDeleteGroup = 673;
// Group ids run from 0 to 63 because a contact's memberships are one 64-bit mask with a bit for
// each id. Code that shifts by a group id checks it against this bound first, since a shift by 64
// or more is undefined.
constexpr int32_t kGroupIds = 64;
// The list's action messages.
constexpr UINT kSmsIconClicked = WM_APP + 0;
constexpr UINT kChatIconClicked = WM_APP + 1;
constexpr UINT kNumberClicked = WM_APP + 2;
constexpr UINT kPhoneToPhoneClicked = WM_APP + 3;
constexpr UINT kContactRenamed = WM_APP + 4;
constexpr UINT kContactsDropped = WM_APP + 5;
// The value WM_APP + 6 is skipped here because kAddGroupReply uses it. The values must stay
// distinct, as they all arrive at this one window.
constexpr UINT kGroupRenamed = WM_APP + 7;
constexpr UINT kGroupDropped = WM_APP + 8;
// The kernel's answer to the add-group request: wParam the request id in
// the high 16 bits and 0 (answered, lParam a heap copy of the answer, the
// page's to free) or 1 (no answer in time, lParam none) in the low ones.
constexpr UINT kAddGroupReply = WM_APP + 6;
constexpr UINT kVisitWebpageCommand = 32827;
constexpr UINT kViewProfileCommand = 32922;
constexpr UINT kMessageHistoryCommand = 33115;
constexpr UINT kSendContactsCommand = 32935;
constexpr UINT kModifyContactCommand = 32779;
constexpr UINT kSendSmsCommand = 33110;
constexpr UINT kSendCardCommand = 33183;
constexpr uint32_t kCannotBeDialled = 560;
// A contact with this status is called with call type 3 instead of 1, both in CallContact and in
// OnCallComputer.
constexpr int32_t kOnlineSip = 8;

}  // namespace

// Several ids share a handler: both add-contact commands end in OnAddContact and both create-group
// commands in OnCreateGroup, which work out the group from the selection rather than from the
// command. The list's WM_APP messages carry pointers to keys and strings that the handlers here
// only read and never free.
BEGIN_MESSAGE_MAP(CChildDlgContacts, CPageBase)
  ON_WM_SHOWWINDOW()
  ON_WM_DESTROY()
  ON_WM_CONTEXTMENU()
  ON_NOTIFY(0, kListId, OnListItemChanged)
  ON_NOTIFY(NM_DBLCLK, kListId, OnListDblClk)
  ON_COMMAND(kCallContactCommand, OnCallSelected)
  ON_COMMAND(kChatCommand, OnChat)
  ON_MESSAGE(kSmsIconClicked, OnSmsIconClicked)
  ON_MESSAGE(kChatIconClicked, OnChatIconClicked)
  ON_MESSAGE(kNumberClicked, OnNumberClicked)
  ON_MESSAGE(kPhoneToPhoneClicked, OnPhoneToPhoneClicked)
  ON_COMMAND(kAddContactCommand, OnAddContact)
  ON_COMMAND(kAddContactToGroupCommand, OnAddContact)
  ON_COMMAND(kDeleteContactsCommand, OnDeleteContacts)
  ON_COMMAND(kDeleteGroupCommand, OnDeleteGroup)
  ON_COMMAND(kRenameContactCommand, OnRenameContact)
  ON_COMMAND(kRenameGroupCommand, OnRenameGroup)
  ON_COMMAND_RANGE(kFirstNumberCommand, kLastNumberCommand, OnCallNumber)
  ON_COMMAND(kIncomingNumberCommand, OnCallIncomingNumber)
  ON_COMMAND(kComputerCommand, OnCallComputer)
  ON_COMMAND(kSetSpeedDialCommand, OnSetSpeedDial)
  ON_COMMAND(kCreateGroupCommand, OnCreateGroup)
  ON_COMMAND(kCreateSubgroupCommand, OnCreateGroup)
  ON_COMMAND(kRemoveFromMostUsedCommand, OnRemoveFromMostUsed)
  ON_COMMAND(kClearMostUsedCommand, OnClearMostUsed)
  ON_MESSAGE(kContactRenamed, OnContactRenamed)
  ON_MESSAGE(kContactsDropped, OnContactDropped)
  ON_MESSAGE(kGroupRenamed, OnGroupRenamed)
  ON_MESSAGE(kGroupDropped, OnGroupDropped)
  ON_MESSAGE(kAddGroupReply, OnAddGroupReply)
  ON_MESSAGE(kChargeInfoReply, OnChargeInfoReply)
  ON_COMMAND(kVisitWebpageCommand, OnVisitWebpage)
  ON_COMMAND(kViewProfileCommand, OnViewProfile)
  ON_COMMAND(kMessageHistoryCommand, OnMessageHistory)
  ON_COMMAND(kSendContactsCommand, OnSendContacts)
  ON_COMMAND(kModifyContactCommand, OnModifyContact)
  ON_COMMAND(kSendSmsCommand, OnSendSms)
  ON_COMMAND(kSendCardCommand, OnSendCard)
END_MESSAGE_MAP()

CChildDlgContacts::CChildDlgContacts(const TPageServices& page, const TContactsPageServices& services)
    : CPageBase(kTemplate, page), m_contacts(services), m_pList(std::make_unique<CContactListCtrl>()) {}

// The window is destroyed here, while m_pList and this class's message map still exist, so that
// OnDestroy runs and can empty the list. Left to a base destructor, WM_DESTROY would no longer
// reach this class.
CChildDlgContacts::~CChildDlgContacts() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

bool CChildDlgContacts::LoadSkin(CSkinDocument& document) {
  return LoadSkinImages(GetSkinImages(), document, this, "skin/view/view", "contacts");
}

// Ties the dialog's list control to the object the constructor made. The list has no window until
// this exchange has run.
void CChildDlgContacts::DoDataExchange(CDataExchange* pDX) {
  CPageBase::DoDataExchange(pDX);
  DDX_Control(pDX, kListId, *m_pList);
}

// The base call comes first because its data exchange attaches the list; everything after it needs
// the list's window, from walking its child windows to setting the image list.
BOOL CChildDlgContacts::OnInitDialog() {
  CPageBase::OnInitDialog();
  // Names typed into the list's edit windows are no shortcuts.
  if (m_contacts.fnExcludeFromShortcuts)
    for (CWnd* pChild = m_pList->GetWindow(GW_CHILD); pChild; pChild = pChild->GetWindow(GW_HWNDNEXT))
      m_contacts.fnExcludeFromShortcuts(pChild->m_hWnd);
  AttachSkinWindow(eSkinContactList, "contactlist", m_pList.get());
  // The message numbers are passed by position, so their order must match the parameters of
  // SetNotifyTarget. A swapped pair would still compile, as they are all UINT, and would send one
  // action to another's handler.
  m_pList->SetNotifyTarget(m_hWnd, kSmsIconClicked, kChatIconClicked, kNumberClicked, kPhoneToPhoneClicked,
                           kContactRenamed, kContactsDropped, kGroupRenamed, kGroupDropped);
  m_pList->SetPictureLoader(m_contacts.fnLoadDisplayPicture);
  // The page's icons (magenta is transparent): the list draws the speed
  // dial's lightning, the mobile telephone and the chat bubble from them.
  CImageList icons;
  if (icons.Create(kPageIcons, 16, 16, RGB(255, 0, 255))) m_pList->SetImageList(&icons);
  EnableToolTipTable();
  AddToolTip(kListId, CString());
  return TRUE;
}

// The list takes the focus only when the page is being shown and the main window's callback
// agrees; with no callback set the focus stays where it is.
void CChildDlgContacts::OnShowWindow(BOOL bShow, UINT nStatus) {
  CPageBase::OnShowWindow(bShow, nStatus);
  if (bShow && m_services.fnCanPageTakeFocus && m_services.fnCanPageTakeFocus()) m_pList->SetFocus();
}

// WM_DESTROY reaches a parent before its child windows are destroyed, so the rows are removed
// while the list control still exists.
void CChildDlgContacts::OnDestroy() {
  RemoveAll();
  CPageBase::OnDestroy();
}

// Reads the contact from the store and applies it to its row, adding the row if needed. pOldName
// names the row's former key after a rename and is null otherwise. pAdded is cleared first, so a
// caller sees false when the store has no such contact and the method returns early.
void CChildDlgContacts::UpdateContact(const CString* pOldName, const CString& strUserName, int32_t nKind,
                                      bool* pAdded) {
  if (pAdded) *pAdded = false;
  CContact contact;
  if (!m_contacts.fnGetContact || !m_contacts.fnGetContact(strUserName, nKind, contact)) return;
  CContactListModel& model = m_pList->Model();
  // The slot comes from the callback if one is set, else from the speed-dial list, else it is
  // empty. The list is asked with the kind as well as the name, while the callback gets the name
  // alone.
  const CString strSpeedDial = m_contacts.fnSpeedDialOf ? m_contacts.fnSpeedDialOf(strUserName)
                               : m_contacts.pSpeedDial ? m_contacts.pSpeedDial->GetSlotOfContact(strUserName, contact.m_eKind)
                                                       : CString();
  CContactListModel::TItem* pItem = ApplyContactRow(model, contact, pOldName, strSpeedDial, pAdded);
  // When the updated row is the only selected one, the dial box is filled again, since the
  // contact's destination may have changed with the update. With several rows selected it is left
  // alone.
  if (pItem && model.GetSelectedCount() == 1 && model.IsItemSelected(pItem) && m_contacts.fnSetDialText)
    m_contacts.fnSetDialText(ContactDialText(contact));
  RefreshList();
}

// Updates only a contact that already has a row. The lookup guards UpdateContact, which could
// otherwise add a row for a contact the list does not show.
void CChildDlgContacts::RefreshContact(const CString& strUserName, int32_t nKind) {
  CContactListModel::TItem* pItem = nullptr;
  if (!m_pList->Model().FindContactItem(strUserName, nKind, pItem)) return;
  UpdateContact(nullptr, strUserName, nKind);
  RefreshList();
}

void CChildDlgContacts::RemoveContact(const CString& strUserName, int32_t nKind) {
  m_pList->Model().RemoveContactItem(strUserName, nKind);
}

// Reads the group's parent and name and applies them to its row. The saved open-group text goes
// along, so that a group being added can be shown open or closed as the user left it.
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

// Adds or updates a most-used row, provided the most-used store has an entry for the destination,
// country and type. The country falls back to 0 when no callback supplies one.
void CChildDlgContacts::UpdateMostUsed(const CString& strDestination, int32_t nType, bool* pAdded) {
  if (pAdded) *pAdded = false;
  const int32_t nCountry = m_contacts.fnOwnCountry ? m_contacts.fnOwnCountry() : 0;
  TMostUsedEntry entry;
  if (!m_contacts.fnLookupMostUsed || !m_contacts.fnLookupMostUsed(strDestination, nCountry, nType, entry)) return;
  // The destination is a contact's key itself, or one of its numbers.
  TMostUsedOwner owner;
  CContact contact;
  // The destination is tried as a contact's own key before it is looked up as a number, so a
  // direct match wins. If neither finds a contact the owner keeps bFound false, and the row stands
  // for the bare destination.
  if (m_contacts.fnGetContact && m_contacts.fnGetContact(strDestination, nType, contact)) {
    owner.bFound = true;
    owner.strUserName = strDestination;
    owner.nKind = nType;
  } else if (m_contacts.fnFindContactByNumber) {
    owner.bFound = m_contacts.fnFindContactByNumber(strDestination, nCountry, owner.strUserName, owner.nKind);
  }
  if (!ApplyMostUsedRow(m_pList->Model(), strDestination, nType, entry, nCountry, owner, pAdded)) return;
  RefreshList();
}

// The group is created before its visibility is set, so a caller may use this method at any time
// without checking whether the group exists.
void CChildDlgContacts::ShowMostUsed(bool bShow, int nMaximum) {
  CContactListModel& model = m_pList->Model();
  model.CreateMostUsedGroup();
  model.ShowMostUsedGroup(bShow, nMaximum);
}

// Sorting is what brings changed rows into their places, which is why the update methods end here.
// Method 1 is used when no callback gives another.
void CChildDlgContacts::RefreshList() { m_pList->Model().SortItems(m_contacts.fnSortMethod ? m_contacts.fnSortMethod() : 1); }

// One notification can report several changes to a row, so opening and selection are compared
// separately, each old state against its new one. Group rows save the open-group text and clear
// the dial box; contact rows fill it.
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
      // A row whose contact the store no longer has ends the handling here, so the dial box keeps
      // its text and no picture is requested.
      if (!m_contacts.fnGetContact ||
          !m_contacts.fnGetContact(model.GetItemUserName(pItem), model.GetItemContactType(pItem), contact))
        return;
      if (m_contacts.fnSetDialText) m_contacts.fnSetDialText(ContactDialText(contact));
    } else if (m_contacts.fnClearDialText) {
      m_contacts.fnClearDialText();
    }
  }
  // A display picture is requested only at the moment a user contact's row opens, not on later
  // notifications while it stays open.
  if (!pChange->bIsGroup && pChange->bIsOpen && !pChange->bWasOpen && model.GetItemContactType(pItem) == eContactUser &&
      m_contacts.fnRequestDisplayPicture)
    m_contacts.fnRequestDisplayPicture(model.GetItemUserName(pItem));
}

void CChildDlgContacts::StartCall(int nType, const CString& strDestination, bool bPhoneToPhone) {
  if (m_contacts.fnStartCall) m_contacts.fnStartCall(nType, strDestination, bPhoneToPhone);
}

// Chooses call type and destination from the contact's kind. Phone and module contacts are dialled
// as numbers, type 2. GetDefaultDestination reports through bIsUserName whether it returned a user
// name or a number, and for user contacts that decides between types 1 or 3 and type 2.
void CChildDlgContacts::CallContact(const CContact& contact, bool bPhoneToPhone) {
  bool bIsUserName = false;
  switch (contact.m_eKind) {
    case eContactPhone:
    case eContactModule:
      StartCall(2, contact.GetDefaultDestination(bIsUserName), bPhoneToPhone);
      break;
    case eContactUser: {
      // A phone-to-phone call needs a real number, so the contact's first number is used and the
      // user name is never tried. Without a number nothing is started.
      if (bPhoneToPhone) {
        const CString strNumber = contact.GetFirstNumber();
        if (!strNumber.IsEmpty()) StartCall(2, strNumber, true);
        break;
      }
      CString strDestination = contact.GetDefaultDestination(bIsUserName);
      // The echo test contact is called under a fixed name. bIsUserName is set as well, because
      // otherwise a number found as default destination would make the name below be dialled as a
      // number.
      if (IsEchoTestContact(contact.m_strUserName)) {
        strDestination = "ECHO123";
        bIsUserName = true;
      }
      if (bIsUserName && !strDestination.IsEmpty())
        StartCall(contact.m_eStatus == kOnlineSip ? 3 : 1, strDestination, false);
      else if (!strDestination.IsEmpty())
        StartCall(2, strDestination, false);
      else if (m_contacts.fnShowMessage)
        m_contacts.fnShowMessage(FormatResourceString(kCannotBeDialled, contact.m_strUserName.GetString()));
      break;
    }
    default:
      break;
  }
}

// Fetches the store's copy of the selected contact or most-used entry. *pType is written before
// any check, so it is valid even when the result is false; OnCallSelected relies on that for
// most-used rows that belong to no contact.
bool CChildDlgContacts::SelectedContact(CContact& contact, int32_t* pType) {
  CContactListModel& model = m_pList->Model();
  CContactListModel::TItem* pItem = model.GetSelectedItem();
  const int32_t nType = model.GetItemType(pItem);
  if (pType) *pType = nType;
  if (nType != kContactListContact && nType != kContactListMostUsedEntry) return false;
  return m_contacts.fnGetContact &&
         m_contacts.fnGetContact(model.GetItemUserName(pItem), model.GetItemContactType(pItem), contact);
}

// Acts on the selected row by its contact kind. User rows go through CallContact with a fresh
// copy, phone and module rows dial the number the row itself holds, and a most-used row without a
// contact starts a user call if its destination type is 1.
void CChildDlgContacts::OnListDblClk(NMHDR*, LRESULT* pResult) {
  if (pResult) *pResult = 0;
  CContactListModel& model = m_pList->Model();
  CContactListModel::TItem* pItem = model.GetSelectedItem();
  if (!pItem) return;
  switch (model.GetItemContactType(pItem)) {
    case eContactUser: {
      CContact contact;
      if (m_contacts.fnGetContact &&
          m_contacts.fnGetContact(model.GetItemUserName(pItem), eContactUser, contact))
        CallContact(contact, false);
      break;
    }
    case eContactPhone:
    case eContactModule:
      StartCall(2, model.GetItemNumber(pItem, -1), false);
      break;
    case eContactNone:
      if (model.GetItemType(pItem) == kContactListMostUsedEntry && model.GetItemDestinationType(pItem) == 1)
        StartCall(1, model.GetItemDestination(pItem), false);
      break;
    default:
      break;
  }
}

void CChildDlgContacts::OnCallSelected() {
  int32_t nType = -1;
  CContact contact;
  const bool bContact = SelectedContact(contact, &nType);
  // The row type is tested before bContact, so a most-used entry dials the row's own number even
  // when a contact owns it. The order matters, since SelectedContact also succeeds for such rows.
  if (nType == kContactListMostUsedEntry) {
    StartCall(2, m_pList->Model().GetItemNumber(m_pList->Model().GetSelectedItem(), -1), false);
  } else if (bContact) {
    CallContact(contact, false);
  }
}

void CChildDlgContacts::OnChat() {
  CContactListModel& model = m_pList->Model();
  CContactListModel::TItem* pItem = model.GetSelectedItem();
  const int32_t nType = model.GetItemType(pItem);
  if ((nType == kContactListContact || nType == kContactListMostUsedEntry) && m_contacts.fnOpenChat)
    m_contacts.fnOpenChat(model.GetItemUserName(pItem));
}

LRESULT CChildDlgContacts::OnSmsIconClicked(WPARAM, LPARAM lParam) {
  const auto* pKey = reinterpret_cast<const TContactListKey*>(lParam);
  CContact contact;
  if (!pKey || pKey->strUserName.IsEmpty() || !m_contacts.fnGetContact ||
      !m_contacts.fnGetContact(pKey->strUserName, pKey->nContactType, contact))
    return 0;
  CStringArray mobiles;
  contact.GetMobileNumbers(mobiles);
  // One mobile number is taken without asking, and several are put to the user. With no mobile
  // number, or after a cancelled choice, strNumber stays empty and no SMS page opens.
  CString strNumber;
  if (mobiles.GetSize() == 1) {
    strNumber = mobiles[0];
  } else if (mobiles.GetSize() > 1 && m_contacts.fnSelectNumber) {
    std::vector<CString> numbers;
    for (INT_PTR i = 0; i < mobiles.GetSize(); ++i) numbers.push_back(mobiles[i]);
    strNumber = m_contacts.fnSelectNumber(numbers);
  }
  if (!strNumber.IsEmpty() && m_contacts.fnOpenSmsPage)
    m_contacts.fnOpenSmsPage(strNumber, contact.m_strUserName, contact.m_eKind);
  return 0;
}

LRESULT CChildDlgContacts::OnChatIconClicked(WPARAM, LPARAM lParam) {
  const auto* pKey = reinterpret_cast<const TContactListKey*>(lParam);
  if (pKey && !pKey->strUserName.IsEmpty() && m_contacts.fnOpenChat) m_contacts.fnOpenChat(pKey->strUserName);
  return 0;
}

// wParam points to the clicked number as a CString. It is dialled as it stands, with no contact
// lookup; OnPhoneToPhoneClicked differs only in the last flag.
LRESULT CChildDlgContacts::OnNumberClicked(WPARAM wParam, LPARAM) {
  const auto* pNumber = reinterpret_cast<const CString*>(wParam);
  if (pNumber && !pNumber->IsEmpty()) StartCall(2, *pNumber, false);
  return 0;
}

LRESULT CChildDlgContacts::OnPhoneToPhoneClicked(WPARAM wParam, LPARAM) {
  const auto* pNumber = reinterpret_cast<const CString*>(wParam);
  if (pNumber && !pNumber->IsEmpty()) StartCall(2, *pNumber, true);
  return 0;
}

// Builds the group mask for the dialog. With nothing selected, or a contact with no parent row, it
// stays 1, the bit of group 0. A selected contact stands for the group it lies in, and a selected
// group for itself.
void CChildDlgContacts::OnAddContact() {
  CContactListModel& model = m_pList->Model();
  uint64_t nMask = 1;
  CContactListModel::TItem* pItem = model.GetSelectedItem();
  if (pItem && model.GetItemType(pItem) != kContactListGroup) pItem = model.GetParentItem(pItem);
  if (pItem) {
    // The most-used group is no group of the store: no membership then.
    const int32_t nGroupId = model.GetItemGroupId(pItem);
    // The 1 is widened to 64 bits before the shift, since ids above 31 would not fit an int. Group
    // 5 gives 32, and an id outside 0 to 63 gives an empty mask.
    nMask = nGroupId >= 0 && nGroupId < kGroupIds ? uint64_t(1) << nGroupId : 0;
  }
  if (m_contacts.fnOpenAddContactDialog) m_contacts.fnOpenAddContactDialog(nMask);
}

// The first selected row decides which deletion runs. True means the key was handled, even if the
// user then answers No.
bool CChildDlgContacts::DeleteSelection() {
  switch (m_pList->Model().GetItemType(m_pList->Model().GetFirstSelectedItem())) {
    case kContactListContact:
      OnDeleteContacts();
      return true;
    case kContactListGroup:
      OnDeleteGroup();
      return true;
    default:
      return false;
  }
}

void CChildDlgContacts::OnDeleteContacts() {
  CContactListModel& model = m_pList->Model();
  const int nSelected = model.GetSelectedCount();
  // Both callbacks are checked before the question, so the user is never asked about a deletion
  // that could not be carried out.
  if (nSelected < 1 || !m_contacts.fnAskYesNo || !m_contacts.fnDeleteContact) return;
  if (!m_contacts.fnAskYesNo(LoadResourceString(nSelected == 1 ? kAskDeleteContact : kAskDeleteContacts))) return;
  // The keys first: the rows stay until the removals are reported.
  std::vector<TContactListKey> keys;
  for (CContactListModel::TItem* pItem = model.GetFirstSelectedItem(); pItem; pItem = model.GetNextSelectedItem(pItem))
    keys.push_back({model.GetItemUserName(pItem), model.GetItemContactType(pItem)});
  for (const TContactListKey& key : keys) m_contacts.fnDeleteContact(key.strUserName, key.nContactType);
}

void CChildDlgContacts::OnDeleteGroup() {
  CContactListModel& model = m_pList->Model();
  CContactListModel::TItem* pItem = model.GetSelectedItem();
  if (model.GetItemType(pItem) != kContactListGroup || !m_contacts.fnAskYesNo || !m_contacts.fnDeleteGroup) return;
  // The id is read before the question is put, so the row is not touched again once the user has
  // answered.
  const int32_t nGroupId = model.GetItemGroupId(pItem);
  if (m_contacts.fnAskYesNo(LoadResourceString(kAskDeleteGroup))) m_contacts.fnDeleteGroup(nGroupId);
}

// Only opens the edit window in the list. The typed text comes back later as kContactRenamed, or
// as kGroupRenamed for a group, and is stored by OnContactRenamed or OnGroupRenamed.
void CChildDlgContacts::OnRenameContact() {
  const int32_t nType = m_pList->Model().GetItemType(m_pList->Model().GetSelectedItem());
  if (nType == kContactListContact || nType == kContactListMostUsedEntry) m_pList->BeginEdit();
}

void CChildDlgContacts::OnRenameGroup() {
  if (m_pList->Model().GetItemType(m_pList->Model().GetSelectedItem()) == kContactListGroup) m_pList->BeginEdit();
}

LRESULT CChildDlgContacts::OnContactDropped(WPARAM wParam, LPARAM lParam) {
  const auto* pKey = reinterpret_cast<const TContactListKey*>(wParam);
  const auto nGroupId = int32_t(lParam);
  CContact contact;
  if (!pKey || nGroupId < 0 || nGroupId >= kGroupIds || !m_contacts.fnGetContact || !m_contacts.fnSetContactGroups ||
      !m_contacts.fnGetContact(pKey->strUserName, pKey->nContactType, contact))
    return 0;
  // The whole mask is replaced, not extended: dropping a contact of groups 1 and 2 (mask 6) on
  // group 3 leaves mask 8, so it belongs to group 3 alone. The range check above keeps the shift
  // valid.
  contact.m_nGroupId = uint64_t(1) << nGroupId;
  m_contacts.fnSetContactGroups(contact);
  return 0;
}

// fnModifyGroup stores parent and name together, so the present parent is read and passed back
// unchanged. An identical name is not sent, but a change of letter case alone is.
LRESULT CChildDlgContacts::OnGroupRenamed(WPARAM wParam, LPARAM lParam) {
  const auto nGroupId = int32_t(wParam);
  const auto* pName = reinterpret_cast<const CString*>(lParam);
  int32_t nParentId = 0;
  CString strName;
  if (pName && m_contacts.fnGetGroup && m_contacts.fnModifyGroup &&
      m_contacts.fnGetGroup(nGroupId, nParentId, strName) && strName != *pName)
    m_contacts.fnModifyGroup(nGroupId, nParentId, *pName);
  return 0;
}

bool CChildDlgContacts::IsGroupWithin(int32_t nGroupId, int32_t nAncestorId) {
  // The walk up ends at the top, at a missing group, or after as many
  // steps as there can be groups should the stored tree hold a loop.
  for (int nStep = 0; nStep <= kGroupIds; ++nStep) {
    // The comparison comes before the test for the top, so a group counts as within itself and an
    // ancestor id of 0 can match.
    if (nGroupId == nAncestorId) return true;
    int32_t nParentId = 0;
    CString strName;
    if (nGroupId <= 0 || !m_contacts.fnGetGroup || !m_contacts.fnGetGroup(nGroupId, nParentId, strName)) return false;
    nGroupId = nParentId;
  }
  // Reached only when the steps run out, which means a loop. Answering true makes OnGroupDropped
  // refuse the move.
  return true;
}

// Changes the group's parent and keeps its name. If group 7 lies in group 5, dropping 5 on 7 walks
// from 7 up to 5 and is refused, while dropping 7 on 5 walks from 5 to the top without meeting 7
// and is accepted.
LRESULT CChildDlgContacts::OnGroupDropped(WPARAM wParam, LPARAM lParam) {
  const auto nGroupId = int32_t(wParam);
  const auto nTargetId = int32_t(lParam);
  int32_t nParentId = 0;
  CString strName;
  // A group dropped into itself or below itself would leave the tree.
  if (!m_contacts.fnGetGroup || !m_contacts.fnModifyGroup || !m_contacts.fnGetGroup(nGroupId, nParentId, strName) ||
      IsGroupWithin(nTargetId, nGroupId))
    return 0;
  m_contacts.fnModifyGroup(nGroupId, nTargetId, strName);
  return 0;
}

// The new group goes under the nearest group at or above the selected row, or under id 0 if there
// is none. With siblings "New" and then "New (1)" in id order, the name becomes "New (1)" at the
// first and "New (2)" at the second. Names are compared without regard to case.
void CChildDlgContacts::OnCreateGroup() {
  CContactListModel& model = m_pList->Model();
  int32_t nParentId = 0;
  for (CContactListModel::TItem* pItem = model.GetSelectedItem(); pItem; pItem = model.GetParentItem(pItem))
    if (model.GetItemType(pItem) == kContactListGroup) {
      nParentId = model.GetItemGroupId(pItem);
      break;
    }
  // One pass over the ids: each sibling bearing the name so far moves the
  // number on.
  const CString strBase = LoadResourceString(kNewGroupName);
  CString strName = strBase;
  int nCount = 0;
  for (int32_t nId = 0; nId < kGroupIds && m_contacts.fnGetGroup; ++nId) {
    int32_t nGroupParent = 0;
    CString strGroupName;
    if (m_contacts.fnGetGroup(nId, nGroupParent, strGroupName) && nGroupParent == nParentId &&
        strGroupName.CompareNoCase(strName) == 0)
      strName.Format("%s (%d)", strBase.GetString(), ++nCount);
  }
  if (m_contacts.fnAddGroup) m_contacts.fnAddGroup(m_hWnd, kAddGroupReply, nParentId, strName);
}

void CChildDlgContacts::OnRemoveFromMostUsed() {
  CContactListModel& model = m_pList->Model();
  CContactListModel::TItem* pItem = model.GetSelectedItem();
  if (model.GetItemType(pItem) != kContactListMostUsedEntry || !m_contacts.fnRemoveMostUsed) return;
  // The entry is keyed by its contact's user name if it has one, else by the plain destination.
  // The key is copied out before RemoveItem, as pItem must not be used after that.
  CString strDestination = model.GetItemUserName(pItem);
  if (strDestination.IsEmpty()) strDestination = model.GetItemDestination(pItem);
  const int32_t nCountry = m_contacts.fnOwnCountry ? m_contacts.fnOwnCountry() : 0;
  m_contacts.fnRemoveMostUsed(strDestination, nCountry, model.GetItemContactType(pItem));
  model.RemoveItem(pItem);
}

void CChildDlgContacts::OnClearMostUsed() {
  // The rows go only if the callback reports success, so a list that could not be saved stays
  // visible.
  if (m_contacts.fnClearMostUsed && m_contacts.fnClearMostUsed()) m_pList->Model().RemoveAllMostUsedItems();
}

// Turns the edited text into name parts and sends them with the old key, by which the store finds
// the contact. Parsing is done on a copy, so that only the name fields, and for phone contacts the
// company, are carried over, and the original remains for comparison.
LRESULT CChildDlgContacts::OnContactRenamed(WPARAM wParam, LPARAM lParam) {
  const auto* pKey = reinterpret_cast<const TContactListKey*>(wParam);
  const auto* pText = reinterpret_cast<const CString*>(lParam);
  CContact contact;
  if (!pKey || !pText || !m_contacts.fnGetContact || !m_contacts.fnModifyContact ||
      !m_contacts.fnGetContact(pKey->strUserName, pKey->nContactType, contact))
    return 0;
  CContact edited = contact;
  SetContactNamesFromText(*pText, edited, pKey->nContactType);
  const bool bNamesChanged = edited.m_strFirstName != contact.m_strFirstName ||
                             edited.m_strMiddleName != contact.m_strMiddleName ||
                             edited.m_strLastName != contact.m_strLastName;
  contact.m_strFirstName = edited.m_strFirstName;
  contact.m_strMiddleName = edited.m_strMiddleName;
  contact.m_strLastName = edited.m_strLastName;
  if (pKey->nContactType == eContactPhone) {
    // A telephone-number contact is keyed by its full name: it takes the
    // new one, and never an empty one.
    const bool bAnyName = !edited.m_strFirstName.IsEmpty() || !edited.m_strMiddleName.IsEmpty() ||
                          !edited.m_strLastName.IsEmpty() || !edited.m_strCompany.IsEmpty();
    if (!bAnyName || (!bNamesChanged && edited.m_strCompany == contact.m_strCompany)) return 0;
    contact.m_strCompany = edited.m_strCompany;
    // The new key is built only after names and company have been set, because GetFullName reads
    // them from this object.
    contact.m_strUserName = contact.GetFullName();
  } else {
    // This test comes before the company is cleared, so confirming an unchanged name leaves the
    // contact, company included, as it was.
    if (!bNamesChanged) return 0;
    contact.m_strCompany.Empty();
  }
  m_contacts.fnModifyContact(pKey->strUserName, contact);
  return 0;
}

// Asks for a slot, through the callback or else the dialog, with the current slot filled in.
// AssignSlot decides whether the choice takes effect, and the rows are changed only if it does.
void CChildDlgContacts::OnSetSpeedDial() {
  CContactListModel& model = m_pList->Model();
  CContactListModel::TItem* pItem = model.GetSelectedItem();
  const int32_t nType = model.GetItemType(pItem);
  if ((nType != kContactListContact && nType != kContactListMostUsedEntry) || !m_contacts.pSpeedDial) return;
  CSpeedDialList& speedDial = *m_contacts.pSpeedDial;
  const CString strUserName = model.GetItemUserName(pItem);
  const int32_t nKind = model.GetItemContactType(pItem);
  const CString strCurrent = speedDial.GetSlotOfContact(strUserName, nKind);
  CContact contact;
  const CString strName = m_contacts.fnGetContact && m_contacts.fnGetContact(strUserName, nKind, contact)
                              ? FormatContactName(contact, "FMLC")
                              : CString();
  CString strSlot = strCurrent;
  if (m_contacts.fnAskSpeedDial) {
    if (!m_contacts.fnAskSpeedDial(strUserName, strName, nKind, strSlot)) return;
  } else {
    CSpeedDialDlg dialog(this);
    dialog.m_strSpeedDialNumber = strCurrent;
    if (dialog.Ask(strUserName, strName, nKind) != IDOK) return;
    strSlot = dialog.m_strSpeedDialNumber;
  }
  // The same slot (letter case aside) or one the list could not keep
  // changes nothing; the chosen slot is taken from the contact that held it,
  // whose row then shows none.
  CSpeedDialList::TFormerHolder former;
  if (!speedDial.AssignSlot(strUserName, nKind, strCurrent, strSlot, &former)) return;
  CContactListModel::TItem* pHolder = nullptr;
  // The former holder is cleared before the selected row gets its slot, so two rows never show the
  // same one. The holder may have no row in the list, hence the lookup.
  if (!former.strName.IsEmpty() && model.FindContactItem(former.strName, former.nKind, pHolder))
    model.SetItemSpeedDial(pHolder, CString());
  model.SetItemSpeedDial(pItem, strSlot);
}

void CChildDlgContacts::OnCallNumber(UINT nId) {
  const int nIndex = int(nId - kFirstNumberCommand);
  // A mail-program contact's menu left its numbers; they need no selection.
  auto moduleNumber = m_moduleNumbers.find(nIndex);
  if (moduleNumber != m_moduleNumbers.end()) {
    StartCall(2, moduleNumber->second, false);
    return;
  }
  CContact contact;
  // Indexes below kContactNumbers select from the first number array and the next kContactNumbers
  // from the second; the bound of twice that count keeps both accesses within range.
  if (nIndex < 0 || nIndex >= 2 * kContactNumbers || !SelectedContact(contact)) return;
  const CString& strNumber = nIndex < kContactNumbers ? contact.m_astrNumbers[nIndex]
                                                      : contact.m_astrSecondNumbers[nIndex - kContactNumbers];
  if (!strNumber.IsEmpty()) StartCall(2, strNumber, false);
}

void CChildDlgContacts::OnCallIncomingNumber() {
  CContact contact;
  // The number is dialled with a plus sign put in front, which is added here and not expected in
  // the stored field.
  if (SelectedContact(contact) && !contact.m_strIncomingNumber.IsEmpty())
    StartCall(2, "+" + contact.m_strIncomingNumber, false);
}

// Calls the contact by user name whatever default destination it has, unlike CallContact, which
// may choose a number.
void CChildDlgContacts::OnCallComputer() {
  CContact contact;
  if (SelectedContact(contact)) StartCall(contact.m_eStatus == kOnlineSip ? 3 : 1, contact.m_strUserName, false);
}
