/*
 * Holds the rows of a contact list as a tree that owns them, plus a flat, non-owning list of
 * contacts and most-used rows that SetFilterText switches to while a search text is set. Rows
 * point to shared records that live as long as a row uses them, so a most-used entry can show the
 * same data as its contact. Positions, hit tests and most searches run through one walk,
 * ForEachItem, which hands each visited row's client rectangle to a visitor. Adding, removing and
 * filtering rows ends by asking the view for a new scroll range and a repaint.
 */
#include "pages/contact_list_model.h"

#include <algorithm>

#include "kernel/contact.h"
#include "records/phone_number.h"

namespace {

typedef CContactListModel::TItem TItem;
typedef CContactListModel::TItemData TItemData;

constexpr LPCTSTR kEchoUserName = "echo123";

// Works on its own copy of the text, so the caller's string keeps its case.
CString Lower(CString strText) {
  strText.MakeLower();
  return strText;
}

// These rows open to show details of their own, while groups open to show children; ExpandItem and
// Collapse treat the two kinds differently.
bool IsDetailRow(const TItem* pItem) {
  return pItem->nType == kContactListContact || pItem->nType == kContactListMostUsedEntry;
}

}  // namespace

// Rows and their shared data.

void TContactListItemData::AddItem(TContactListItem* pItem) {
  // The row must not belong to another record at this point: nothing here takes it out of an old
  // one, so a row that changes records goes through RemoveItem of the old record first.
  rows.push_back(pItem);
  pItem->pData = this;
}

void TContactListItemData::RemoveItem(TContactListItem* pItem) {
  rows.erase(std::remove(rows.begin(), rows.end(), pItem), rows.end());
  pItem->pData = nullptr;
  // The record counts its users by this list and frees itself with the last one. A caller must not
  // touch the record after RemoveItem unless it knows that another row still holds it.
  if (rows.empty()) delete this;
}

bool TContactListItemData::HasNameLines() const {
  for (const CString& strLine : astrNameLines)
    if (!strLine.IsEmpty()) return true;
  return false;
}

TContactListItem::TContactListItem(int32_t nItemType, TContactListItemData* pItemData)
    : nType(nItemType), pData(nullptr) {
  // AddItem sets pData and enters the row in the record's list, so the two sides agree from the
  // start. A row built without a record keeps a null pData, which the model's methods check for.
  if (pItemData) pItemData->AddItem(this);
}

TContactListItem::~TContactListItem() {
  // A row owns its children, so deleting a group deletes the whole subtree. It does not take
  // itself out of its parent's list; RemoveItem of the model does that before the delete.
  for (TContactListItem* pChild : children) delete pChild;
  children.clear();
  if (pData) pData->RemoveItem(this);
}

int TContactListItem::GetHeight() const {
  const int nLine = CContactListModel::kLineHeight;
  // A group without children takes two lines, whether it is open or closed. The test stands before
  // the bVisible check, so an ordinary group keeps its height even when a filter has marked it
  // hidden.
  if (nType == kContactListGroup) return children.empty() ? 2 * nLine : nLine;
  if (!bVisible) return 0;
  if (nType == kContactListMostUsedGroup) return children.empty() ? 2 * nLine : nLine;
  if (!bOpen) return nLine;
  int nNumbers = 0;
  if (pData)
    for (const CString& strNumber : pData->astrNumbers)
      if (!strNumber.IsEmpty()) ++nNumbers;
  // Only non-empty numbers count. Six or fewer give 78 + 2 = 80, seven or eight give 100, more
  // give 120; an open most-used entry adds 40, so with seven numbers it is 140 high.
  int nHeight = nNumbers <= 6 ? 78 : nNumbers <= 8 ? 98 : 118;
  if (nType == kContactListMostUsedEntry) nHeight += 40;
  return nHeight + 2;
}

// Expects text that is already in lower case, as SetFilterText stores it. The result tells whether
// the row's visibility changed, so that a caller can skip the new scroll range when it did not.
bool TContactListItem::ApplyFilter(const CString& strLowerText) {
  bool bNewVisible = bVisible;
  switch (nType) {
    case kContactListContact:
      bNewVisible = strLowerText.IsEmpty();
      if (!bNewVisible && pData) {
        // A hit anywhere in the display name, the user name or one of the numbers is enough: "bo"
        // finds both "Bob" and "jumbo". The numbers are searched only when both names fail.
        bNewVisible = Lower(pData->strDisplayName).Find(strLowerText) >= 0 ||
                      Lower(pData->strUserName).Find(strLowerText) >= 0;
        for (int i = 0; !bNewVisible && i < kContactListNumbers; ++i)
          bNewVisible = Lower(pData->astrNumbers[i]).Find(strLowerText) >= 0;
      }
      break;
    case kContactListGroup:
      bNewVisible = strLowerText.IsEmpty();
      break;
    default:
      // Most-used rows never take part in a search. An empty filter brings back the state that
      // ShowMostUsedGroup saved, so a group switched off before the search stays off after it.
      bNewVisible = strLowerText.IsEmpty() ? bSavedVisible : false;
      break;
  }
  const bool bChanged = bNewVisible != bVisible;
  bVisible = bNewVisible;
  return bChanged;
}

// The model.

CContactListModel::CContactListModel(IContactListView* pView)
    : m_pView(pView), m_fnCompareNames([](const CString& a, const CString& b) { return a.CompareNoCase(b); }) {}

CContactListModel::~CContactListModel() {
  // The view pointer is cleared first, so nothing that runs during teardown can call the view.
  // Deleting the top rows frees the whole tree; m_flat owns nothing and needs no delete of its
  // own.
  m_pView = nullptr;
  for (TItem* pItem : m_top) delete pItem;
}

void CContactListModel::Repaint() {
  if (m_pView) m_pView->RepaintList();
}

void CContactListModel::RowsChanged() {
  if (m_pView) m_pView->UpdateScrollRange();
}

void CContactListModel::RepaintRows(const TItemData* pData) {
  if (!m_pView || !pData) return;
  // Goes through the rows of the record, so a contact and the most-used entry that shares its data
  // are both redrawn.
  for (const TItem* pRow : pData->rows) m_pView->RepaintItem(pRow);
}

// The client area less the search box, the filter strip and the scroll bar. The scroll position
// plays no part here; ForEachItem applies it to the rows.
TListRect CContactListModel::GetListRect() const {
  TListRect rect = m_rcClient;
  if (m_bSearchBoxShown) rect.top += kSearchBoxHeight;
  if (!m_strFilter.IsEmpty()) rect.top += kFilterStripHeight;
  rect.right -= m_nScrollBarWidth;
  return rect;
}

int CContactListModel::GetTotalHeight() {
  int nTotal = 0;
  ForEachItem(
      [&](const TWalkState& state) {
        nTotal += state.rect.Height();
        return false;
      },
      true);
  return nTotal;
}

int CContactListModel::GetScrollMaximum() {
  const int nTotal = GetTotalHeight();
  // The scroll range includes both ends, hence the total less one. With a list 300 high, a total
  // of 301 still gives 0, while 302 gives 301.
  return GetListRect().Height() < nTotal - 1 ? nTotal - 1 : 0;
}

// The walk.

bool CContactListModel::ForEachItem(const TVisitor& visitor, bool bOnlyOpen, bool bWholeTree) {
  // Visits rows from top to bottom until the visitor returns true, and returns whether one did.
  // The visitor must not add or remove rows, because the level vectors are being iterated.
  TWalkState state;
  const TListRect list = GetListRect();
  const int nTop = m_rcClient.top + (m_bSearchBoxShown ? kSearchBoxHeight : 0) +
                   (m_strFilter.IsEmpty() ? 0 : kFilterStripHeight) - m_nScrollPos;
  // The walk starts with an empty rectangle at the first row's top, moved up by the scroll
  // position. With the list top at 30 and a scroll position of 50 the first row starts at -20.
  state.rect = TListRect(list.left, nTop, list.right, nTop);
  const bool bFlat = m_bFlatView && !bWholeTree;
  // The flat list is one level: the most-used entries in it are not
  // reached a second time through their group.
  return WalkLevel(bFlat ? m_flat : m_top, nullptr, 0, false, !bFlat, visitor, bOnlyOpen, state);
}

bool CContactListModel::WalkLevel(const std::vector<TItem*>& level, TItem* pParent, int nDepth, bool bInsideClosed,
                                  bool bDescend, const TVisitor& visitor, bool bOnlyOpen, TWalkState& state) {
  for (TItem* pItem : level) {
    state.pItem = pItem;
    state.pParent = pParent;
    state.nDepth = nDepth;
    // Each row begins where the one before it ended, so the single state carries the position
    // through all levels. A row whose height is 0 leaves the position unchanged.
    state.rect.top = state.rect.bottom;
    // Rows below a closed group are visited when bOnlyOpen is false, but they get an empty
    // rectangle and do not push later rows down.
    if (!bInsideClosed) state.rect.bottom += pItem->GetHeight();
    if (visitor(state)) return true;
    // bOpen is read after the visitor has run, so a group that the visitor just opened is walked
    // as an open one.
    if (bDescend && pItem->IsGroup() && (pItem->bOpen || !bOnlyOpen) &&
        WalkLevel(pItem->children, pItem, nDepth + 1, bInsideClosed || !pItem->bOpen, true, visitor, bOnlyOpen,
                  state))
      return true;
  }
  return false;
}

// Order.

int CContactListModel::CompareItems(const TItem* a, const TItem* b) const {
  // The most-used group comes before all other rows and ordinary groups come before contacts,
  // whatever the sort method.
  if (a->nType == kContactListMostUsedGroup) return -1;
  if (b->nType == kContactListMostUsedGroup) return 1;
  if (a->nType == kContactListGroup && b->nType == kContactListGroup) {
    if (!a->pData || !b->pData) return 0;
    return m_fnCompareNames(a->pData->strDisplayName, b->pData->strDisplayName);
  }
  if (a->nType == kContactListGroup) return -1;
  if (b->nType == kContactListGroup) return 1;
  // Two most-used entries compare by use count, highest first, and equal counts fall through to
  // the rules below. In the flat list, where entries and contacts stand side by side, the entries
  // come first.
  const bool bBothEntries = a->nType == kContactListMostUsedEntry && b->nType == kContactListMostUsedEntry;
  if (bBothEntries && a->pData && b->pData) {
    const uint32_t nA = GetItemUseCount(a), nB = GetItemUseCount(b);
    if (nA != nB) return nA > nB ? -1 : 1;
  } else if (!bBothEntries) {
    if (a->nType == kContactListMostUsedEntry) return -1;
    if (b->nType == kContactListMostUsedEntry) return 1;
  }
  if (!a->pData || !b->pData) return 0;
  // Method 1 puts phone contacts first and online rows before offline ones within each half; names
  // decide the rest. An offline phone contact therefore stands before an online contact of another
  // type.
  if (m_nSortMethod == 1) {
    const bool bPhoneA = a->pData->nContactType == eContactPhone, bPhoneB = b->pData->nContactType == eContactPhone;
    if (bPhoneA != bPhoneB) return bPhoneA ? -1 : 1;
    const bool bOnlineA = IsOnlineStatus(a->pData->nStatus), bOnlineB = IsOnlineStatus(b->pData->nStatus);
    if (bOnlineA != bOnlineB) return bOnlineA ? -1 : 1;
  }
  return m_fnCompareNames(a->pData->strDisplayName, b->pData->strDisplayName);
}

void CContactListModel::StableInsertionSort(std::vector<TItem*>& rows,
                                            const std::function<int(TItem*, TItem*)>& compare) {
  // Rows move only past rows that compare strictly greater, so equal rows keep their order. The
  // index stays in bounds even when compare is not consistent, which matters because CompareItems
  // answers 0 for rows without a record.
  for (size_t i = 1; i < rows.size(); ++i) {
    TItem* pItem = rows[i];
    size_t j = i;
    while (j > 0 && compare(pItem, rows[j - 1]) < 0) {
      rows[j] = rows[j - 1];
      --j;
    }
    rows[j] = pItem;
  }
}

void CContactListModel::SortLevel(std::vector<TItem*>& level) {
  StableInsertionSort(level, [this](TItem* a, TItem* b) { return CompareItems(a, b); });
  for (TItem* pItem : level)
    if (pItem->IsGroup()) SortLevel(pItem->children);
  // A row whose name is being edited may have moved in the sort, so the view scrolls it back into
  // sight. This comes after the whole level is in its final order.
  if (m_pView)
    for (TItem* pItem : level)
      if (pItem->bEditing) m_pView->EnsureVisible(pItem);
}

void CContactListModel::SortItems(int nMethod) {
  m_nSortMethod = nMethod;
  // Only the list on show is sorted. The other one is put in order when SetFlatView switches to
  // it, with the method remembered here.
  SortLevel(m_bFlatView ? m_flat : m_top);
  RowsChanged();
  Repaint();
}

// Adding and removing.

TItem* CContactListModel::AddContactItem(CString strUserName, int32_t nContactType, CString strDisplayName,
                                         CString strLine1, CString strLine2, CString strLine3, CString strLine4) {
  // The contact starts at the top level and at the end of both lists. It reaches its group through
  // SetItemGroup, or when AddGroupItem later adopts it, and its sorted place through SortItems.
  TItemData* pData = new TItemData;
  pData->strUserName = strUserName;
  pData->strDestination = strUserName;
  pData->nContactType = nContactType;
  pData->nDestinationType = nContactType;
  pData->strDisplayName = strDisplayName;
  if (strUserName.CompareNoCase(kEchoUserName) == 0) {
    pData->astrNameLines[0] = strUserName;
  } else {
    pData->astrNameLines[0] = strLine1;
    pData->astrNameLines[1] = strLine2;
    pData->astrNameLines[2] = strLine3;
  }
  pData->astrNameLines[3] = strLine4;
  TItem* pItem = new TItem(kContactListContact, pData);
  m_top.push_back(pItem);
  m_flat.push_back(pItem);
  // A contact that arrives during a search is hidden at once if it does not match, so the results
  // stay correct without a new filter run.
  pItem->ApplyFilter(m_strFilter);
  RowsChanged();
  Repaint();
  return pItem;
}

TItem* CContactListModel::AddGroupItem(int32_t nParentGroupId, int32_t nGroupId, const CString& strName, bool bOpen) {
  TItem* pExisting = nullptr;
  // Group ids are unique in the tree: a second add with the same id changes nothing and returns
  // null.
  if (FindGroupItem(nGroupId, pExisting)) return nullptr;
  TItemData* pData = new TItemData;
  pData->strUserName = strName;
  pData->strDisplayName = strName;
  pData->nGroupId = nGroupId;
  pData->nParentGroupId = nParentGroupId;
  TItem* pGroup = new TItem(kContactListGroup, pData);
  pGroup->bOpen = bOpen;
  // The new group adopts the contacts filed under it and the groups that
  // name it as their parent (ordinary groups only: the most-used group
  // names group 0 as its parent but always stays at the top).
  std::vector<TItem*> kept;
  for (TItem* pItem : m_top) {
    const bool bAdopt = pItem->pData &&
                        ((pItem->nType == kContactListContact && pItem->pData->nGroupId == nGroupId) ||
                         (pItem->nType == kContactListGroup && pItem->pData->nParentGroupId == nGroupId));
    (bAdopt ? pGroup->children : kept).push_back(pItem);
  }
  m_top = std::move(kept);
  // The group goes to the top level even if its parent is already there. If group 7 with parent 3
  // is added before group 3, then 3 adopts it; in the other order, SetItemGroup has to move 7
  // below 3. Ordinary groups never enter m_flat.
  m_top.push_back(pGroup);
  RowsChanged();
  Repaint();
  return pGroup;
}

// Looks through all levels below the group. The group does not count as inside itself, so
// SetItemGroup tests that case separately.
bool CContactListModel::IsInside(const TItem* pItem, const TItem* pGroup) {
  if (!pGroup) return false;
  for (const TItem* pChild : pGroup->children)
    if (pChild == pItem || IsInside(pItem, pChild)) return true;
  return false;
}

// Returns whether the row moved in the tree, not whether anything was stored. It neither sorts nor
// refreshes the view, so the caller follows a move with SortItems or a refresh of its own.
bool CContactListModel::SetItemGroup(TItem* pItem, int32_t nGroupId) {
  if (!pItem || !pItem->pData) return false;
  if (pItem->nType == kContactListContact) {
    if (pItem->pData->nGroupId == nGroupId) return false;
    // The id is kept even when no such group exists yet. A top-level contact given group 5 before
    // group 5 is added stays where it is and returns false, and AddGroupItem adopts it later by
    // this id.
    pItem->pData->nGroupId = nGroupId;
  }
  TItem* pSource = FindTreeParent(pItem);
  TItem* pTarget = nullptr;
  // The target stays null for -1 and for an unknown id, because FindGroupItem writes its result
  // only on success. Null stands for the top level.
  if (nGroupId != -1) FindGroupItem(nGroupId, pTarget);
  if (pTarget == pSource) return false;
  // The group tree has no cycles: a group never goes into itself or into
  // a group below it.
  if (pTarget && (pTarget == pItem || IsInside(pTarget, pItem))) return false;
  // The two parents differ at this point, so the vectors are different ones and the erase cannot
  // disturb the insert.
  std::vector<TItem*>& source = pSource ? pSource->children : m_top;
  source.erase(std::remove(source.begin(), source.end(), pItem), source.end());
  std::vector<TItem*>& target = pTarget ? pTarget->children : m_top;
  target.insert(target.begin(), pItem);
  return true;
}

// Clears the pointers to the row and to the rows below it that do not own them: the flat list, the
// most-used group and whatever the view keeps. It has to run while the rows are still alive.
void CContactListModel::ForgetSubtree(TItem* pItem) {
  for (TItem* pChild : pItem->children) ForgetSubtree(pChild);
  m_flat.erase(std::remove(m_flat.begin(), m_flat.end(), pItem), m_flat.end());
  if (pItem == m_pMostUsedGroup) m_pMostUsedGroup = nullptr;
  if (m_pView) m_pView->ForgetItem(pItem);
}

// Removing a group also deletes the contacts and groups below it, so rows that should survive must
// be moved out with SetItemGroup first. The row must belong to this model.
void CContactListModel::RemoveItem(TItem* pItem) {
  if (!pItem) return;
  TItem* pParent = FindTreeParent(pItem);
  std::vector<TItem*>& siblings = pParent ? pParent->children : m_top;
  // The row leaves its parent's list before the delete; otherwise that list would keep a dangling
  // pointer and delete the row a second time.
  siblings.erase(std::remove(siblings.begin(), siblings.end(), pItem), siblings.end());
  ForgetSubtree(pItem);
  delete pItem;
  RowsChanged();
  Repaint();
}

void CContactListModel::RemoveContactItem(const CString& strUserName, int32_t nContactType) {
  TItem* pItem = nullptr;
  if (FindContactItem(strUserName, nContactType, pItem)) RemoveItem(pItem);
}

void CContactListModel::RemoveGroupItem(int32_t nGroupId) {
  TItem* pItem = nullptr;
  if (FindGroupItem(nGroupId, pItem)) RemoveItem(pItem);
}

void CContactListModel::RemoveAllItems() {
  // An edit in progress is ended while the row it belongs to still exists.
  if (m_pView) m_pView->EndEdit();
  std::vector<TItem*> top;
  // The tree is emptied first, so a view that queries the model from ForgetItem finds no rows. All
  // rows are forgotten before the first one is deleted.
  top.swap(m_top);
  for (TItem* pItem : top) ForgetSubtree(pItem);
  for (TItem* pItem : top) delete pItem;
  m_flat.clear();
  m_pMostUsedGroup = nullptr;
  RowsChanged();
  Repaint();
}

// Per-row data.

bool CContactListModel::SetItemUserName(TItem* pItem, const CString& strText) {
  if (!pItem || !pItem->pData) return false;
  pItem->pData->strUserName = strText;
  // The destination follows the user name. FindContactItem searches by user name, so from here on
  // the contact is found only under the new one. Nothing is repainted.
  pItem->pData->strDestination = strText;
  return true;
}

bool CContactListModel::SetItemNameLine(TItem* pItem, int nLine, const CString& strText) {
  if (!pItem || !pItem->pData || nLine < 1 || nLine > 4) return false;
  // Callers count the lines from 1 to 4, while the array starts at 0.
  pItem->pData->astrNameLines[nLine - 1] = strText;
  return true;
}

void CContactListModel::SetItemDisplayName(TItem* pItem, const CString& strText) {
  if (pItem && pItem->pData) pItem->pData->strDisplayName = strText;
}

CString CContactListModel::GetItemDisplayName(const TItem* pItem) const {
  return pItem && pItem->pData ? pItem->pData->strDisplayName : CString();
}

void CContactListModel::SetItemContactType(TItem* pItem, int32_t nType) {
  if (!pItem || !pItem->pData) return;
  pItem->pData->nContactType = nType;
  pItem->pData->nDestinationType = nType;
}

void CContactListModel::SetItemSpeedDial(TItem* pItem, const CString& strText) {
  if (!pItem || !pItem->pData || pItem->pData->strSpeedDial == strText) return;
  pItem->pData->strSpeedDial = strText;
  RepaintRows(pItem->pData);
}

namespace {

// Stores a value of a record and reports whether it changed.
template <typename T>
bool Store(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  return true;
}

}  // namespace

// Store runs last in the chain, so this setter and the four after it repaint only on a real
// change, and then each row that shares the record.
void CContactListModel::SetItemHasMobile(TItem* pItem, bool bValue) {
  if (pItem && pItem->pData && Store(pItem->pData->bHasMobile, bValue)) RepaintRows(pItem->pData);
}

void CContactListModel::SetItemHasPhone(TItem* pItem, bool bValue) {
  if (pItem && pItem->pData && Store(pItem->pData->bHasPhone, bValue)) RepaintRows(pItem->pData);
}

void CContactListModel::SetItemOnline(TItem* pItem, bool bValue) {
  if (pItem && pItem->pData && Store(pItem->pData->bOnline, bValue)) RepaintRows(pItem->pData);
}

void CContactListModel::SetItemMobileMark(TItem* pItem, bool bValue) {
  if (pItem && pItem->pData && Store(pItem->pData->bMobileMark, bValue)) RepaintRows(pItem->pData);
}

// Repaints but does not sort. Sort method 1 depends on the online status, so the row keeps its old
// place until the next SortItems.
void CContactListModel::SetItemStatus(TItem* pItem, int32_t nStatus) {
  if (pItem && pItem->pData && Store(pItem->pData->nStatus, nStatus)) RepaintRows(pItem->pData);
}

void CContactListModel::SetItemNumber(TItem* pItem, int nIndex, const CString& strNumber, int32_t nType) {
  if (!pItem || !pItem->pData || nIndex < 0 || nIndex >= kContactListNumbers) return;
  TItemData& data = *pItem->pData;
  if (data.astrNumbers[nIndex] == strNumber && data.anNumberTypes[nIndex] == nType) return;
  data.astrNumbers[nIndex] = strNumber;
  data.anNumberTypes[nIndex] = nType;
  if (!strNumber.IsEmpty()) {
    // A number of type 3 sets the mobile flag, and types 2, 4 and 5 set the phone flag. Clearing a
    // number does not take the flag back; SetItemHasMobile and SetItemHasPhone do that.
    if (nType == 3) data.bHasMobile = true;
    if (nType == 2 || nType == 4 || nType == 5) data.bHasPhone = true;
  }
  // Numbers are part of the search text, so a new number can bring the row into the results or
  // drop it from them. The scroll range is renewed only in that case.
  if (pItem->ApplyFilter(m_strFilter)) RowsChanged();
  RepaintRows(pItem->pData);
}

// Queries.

int32_t CContactListModel::GetItemContactType(const TItem* pItem) const {
  return pItem && pItem->pData ? pItem->pData->nContactType : 0;
}

CString CContactListModel::GetItemUserName(const TItem* pItem) const {
  return pItem && pItem->pData ? pItem->pData->strUserName : CString();
}

CString CContactListModel::GetItemDestination(const TItem* pItem) const {
  return pItem && pItem->pData ? pItem->pData->strDestination : CString();
}

int32_t CContactListModel::GetItemDestinationType(const TItem* pItem) const {
  return pItem && pItem->pData ? pItem->pData->nDestinationType : 0;
}

CString CContactListModel::GetItemNameLine(const TItem* pItem, int nLine) const {
  if (!pItem || !pItem->pData || nLine < 1 || nLine > 4) return CString();
  if (nLine == 1 && !pItem->pData->HasNameLines()) return pItem->pData->strUserName;
  return pItem->pData->astrNameLines[nLine - 1];
}

CString CContactListModel::GetItemNumber(const TItem* pItem, int nIndex) const {
  if (!pItem || !pItem->pData) return CString();
  // Index -1 asks for the first number that is not empty, so with numbers only in places 2 and 5
  // it gives the one in place 2.
  if (nIndex == -1) {
    for (const CString& strNumber : pItem->pData->astrNumbers)
      if (!strNumber.IsEmpty()) return strNumber;
    return CString();
  }
  return GetItemNumberAt(pItem, nIndex);
}

CString CContactListModel::GetItemNumberAt(const TItem* pItem, int nIndex) const {
  if (!pItem || !pItem->pData || nIndex < 0 || nIndex >= kContactListNumbers) return CString();
  return pItem->pData->astrNumbers[nIndex];
}

bool CContactListModel::HasAnyNumber(const TItem* pItem) const { return !GetItemNumber(pItem, -1).IsEmpty(); }

// Gives -1 for contacts and also for the most-used group, although that group's record holds id 0.
int32_t CContactListModel::GetItemGroupId(const TItem* pItem) const {
  return pItem && pItem->pData && pItem->nType == kContactListGroup ? pItem->pData->nGroupId : -1;
}

bool CContactListModel::IsItemOpen(const TItem* pItem) const {
  // The pointer is looked up in m_flat before bOpen is read, so a row that is no longer listed
  // gives false without being touched. Ordinary groups are not in m_flat and give false as well.
  return pItem && std::find(m_flat.begin(), m_flat.end(), pItem) != m_flat.end() && pItem->bOpen;
}

bool CContactListModel::FindContactItem(const CString& strUserName, int32_t nContactType, TItem*& pItem) const {
  // m_flat holds the contacts of all groups, so the search needs no walk of the tree and works the
  // same in both views. The type must match exactly, the name without case; on failure pItem is
  // left as it was.
  for (TItem* pRow : m_flat) {
    if (pRow->nType == kContactListContact && pRow->pData && pRow->pData->nContactType == nContactType &&
        pRow->pData->strUserName.CompareNoCase(strUserName) == 0) {
      pItem = pRow;
      return true;
    }
  }
  return false;
}

bool CContactListModel::FindGroupItem(int32_t nGroupId, TItem*& pItem) {
  // Searches the whole tree, closed groups included, so groups are found even while the flat list
  // is shown.
  TItem* pFound = FindFirst(
      [&](const TItem* pRow) {
        return pRow->nType == kContactListGroup && pRow->pData && pRow->pData->nGroupId == nGroupId;
      },
      false, true);
  if (!pFound) return false;
  pItem = pFound;
  return true;
}

TItem* CContactListModel::FindFirst(const std::function<bool(const TItem*)>& predicate, bool bOnlyOpen,
                                    bool bWholeTree) {
  TItem* pFound = nullptr;
  ForEachItem(
      [&](const TWalkState& state) {
        if (!predicate(state.pItem)) return false;
        pFound = state.pItem;
        return true;
      },
      bOnlyOpen, bWholeTree);
  return pFound;
}

// Finds the text anywhere in the display name and looks at contacts only, including those in
// closed groups.
TItem* CContactListModel::FindItemByText(const CString& strText) {
  const CString strLower = Lower(strText);
  return FindFirst(
      [&](const TItem* pItem) {
        return pItem->nType == kContactListContact && pItem->pData &&
               Lower(pItem->pData->strDisplayName).Find(strLower) >= 0;
      },
      false);
}

// Searches from the row after pStart and then once more from the top, so repeated calls go round
// the matches. With Ann, Bea and Bob, prefix "b" and start Bob, the second pass finds Bea. The
// start row itself is never returned, even if it is the only match.
TItem* CContactListModel::FindItemByPrefix(const CString& strText, const TItem* pStart) {
  const CString strLower = Lower(strText);
  const auto matches = [&](const TItem* pItem) {
    return pItem != pStart && pItem->pData && Lower(pItem->pData->strDisplayName).Left(strLower.GetLength()) == strLower;
  };
  bool bPassedStart = pStart == nullptr;
  TItem* pFound = FindFirst(
      [&](const TItem* pItem) {
        if (!bPassedStart) {
          bPassedStart = pItem == pStart;
          return false;
        }
        return matches(pItem);
      },
      true);
  // This pass also covers a start row that the first pass never met, for instance one inside a
  // closed group.
  if (!pFound && pStart) pFound = FindFirst(matches, true);
  return pFound;
}

bool CContactListModel::ContainsItem(const TItem* pItem) {
  return pItem && ForEachItem([&](const TWalkState& state) { return state.pItem == pItem; }, false);
}

// Takes client coordinates and skips the rows in closed groups. Rows scrolled out above the list
// keep their rectangles, so a hit alone does not say that the point lies inside GetListRect.
TItem* CContactListModel::HitTest(int x, int y) {
  TItem* pFound = nullptr;
  ForEachItem(
      [&](const TWalkState& state) {
        if (!state.rect.Contains(x, y)) return false;
        pFound = state.pItem;
        return true;
      },
      true);
  return pFound;
}

// A row that the walk does not reach, such as one in a closed group, yields a default-constructed
// rectangle.
TListRect CContactListModel::GetItemRect(const TItem* pItem) {
  TListRect rect;
  ForEachItem(
      [&](const TWalkState& state) {
        if (state.pItem != pItem) return false;
        rect = state.rect;
        return true;
      },
      true);
  return rect;
}

TItem* CContactListModel::GetParentItem(const TItem* pItem) {
  TItem* pParent = nullptr;
  ForEachItem(
      [&](const TWalkState& state) {
        if (state.pItem != pItem) return false;
        pParent = state.pParent;
        return true;
      },
      false);
  return pParent;
}

// Rows in closed groups are passed over here but counted by GetSelectedCount, so the count can be
// 1 while this returns null.
TItem* CContactListModel::GetSelectedItem() {
  return FindFirst([](const TItem* pItem) { return pItem->bSelected; }, true);
}

int CContactListModel::GetSelectedCount() {
  int nCount = 0;
  ForEachItem(
      [&](const TWalkState& state) {
        if (state.pItem->bSelected) ++nCount;
        return false;
      },
      false);
  return nCount;
}

TItem* CContactListModel::GetFirstSelectedItem() { return GetNextSelectedItem(nullptr); }

TItem* CContactListModel::GetNextSelectedItem(const TItem* pItem) {
  // From the start when the row is not in the view.
  const bool bFromStart = !pItem || !ContainsItem(pItem);
  bool bPassed = bFromStart;
  TItem* pFound = nullptr;
  ForEachItem(
      [&](const TWalkState& state) {
        if (!bPassed) {
          bPassed = state.pItem == pItem;
          return false;
        }
        if (!state.pItem->bSelected) return false;
        pFound = state.pItem;
        return true;
      },
      false);
  return pFound;
}

TItem* CContactListModel::GetFocusItem() {
  return FindFirst([](const TItem* pItem) { return pItem->bFocus; }, true);
}

TItem* CContactListModel::GetEditingItem() {
  return FindFirst([](const TItem* pItem) { return pItem->bEditing; }, true);
}

bool CContactListModel::IsItemHot(const TItem* pItem) {
  return pItem && pItem->bHot && ForEachItem([&](const TWalkState& state) { return state.pItem == pItem; }, true);
}

// Reads m_top directly and so gives the true parent even while the flat list is shown, which
// moving and removing rows depend on. Null means either a top-level row or one not found;
// SiblingsOf tells these apart.
TItem* CContactListModel::FindTreeParent(const TItem* pItem) const {
  std::function<TItem*(const std::vector<TItem*>&, TItem*)> search = [&](const std::vector<TItem*>& level,
                                                                         TItem* pParent) -> TItem* {
    for (TItem* pRow : level) {
      if (pRow == pItem) return pParent;
      if (TItem* pFound = search(pRow->children, pRow)) return pFound;
    }
    return nullptr;
  };
  return search(m_top, nullptr);
}

std::vector<TItem*>* CContactListModel::SiblingsOf(const TItem* pItem, TItem** ppParent) {
  TItem* pParent = FindTreeParent(pItem);
  if (ppParent) *ppParent = pParent;
  std::vector<TItem*>& level = pParent ? pParent->children : m_top;
  // A null parent also comes back for an unknown row, so the level is checked for the row itself
  // before it is returned.
  if (std::find(level.begin(), level.end(), pItem) == level.end()) return nullptr;
  return &level;
}

TItem* CContactListModel::GetNextItem(const TItem* pItem, bool bSkipChildren) {
  // In the flat list hidden rows are skipped and the end gives null. The tree order wraps instead,
  // so a loop over the tree must remember its first row to know when to stop.
  if (m_bFlatView) {
    auto it = pItem ? std::find(m_flat.begin(), m_flat.end(), pItem) : m_flat.begin();
    if (pItem && it != m_flat.end()) ++it;
    for (; it != m_flat.end(); ++it)
      if ((*it)->bVisible) return *it;
    return nullptr;
  }
  if (!pItem) return m_top.empty() ? nullptr : m_top.front();
  if (pItem->IsGroup() && pItem->bOpen && !pItem->children.empty() && !bSkipChildren) return pItem->children.front();
  TItem* pParent = nullptr;
  std::vector<TItem*>* pSiblings = SiblingsOf(pItem, &pParent);
  if (!pSiblings) return nullptr;
  auto it = std::find(pSiblings->begin(), pSiblings->end(), pItem);
  if (++it != pSiblings->end()) return *it;
  if (!pParent) return m_top.front();  // the order wraps at the bottom
  // After a group's last child the search goes on behind the group; skipping children keeps it
  // from entering the same group again. For an open group G with a and b, followed by c, the row
  // after b is c and the row after c is G.
  return GetNextItem(pParent, true);
}

TItem* CContactListModel::GetPrevItem(const TItem* pItem, bool bSkipChildren) {
  if (m_bFlatView) {
    auto it = pItem ? std::find(m_flat.rbegin(), m_flat.rend(), pItem) : m_flat.rbegin();
    if (pItem && it != m_flat.rend()) ++it;
    for (; it != m_flat.rend(); ++it)
      if ((*it)->bVisible) return *it;
    return nullptr;
  }
  // Null starts at the last top-level row itself, not at the last row inside it.
  if (!pItem) return m_top.empty() ? nullptr : m_top.back();
  TItem* pParent = nullptr;
  std::vector<TItem*>* pSiblings = SiblingsOf(pItem, &pParent);
  if (!pSiblings) return nullptr;
  auto it = std::find(pSiblings->begin(), pSiblings->end(), pItem);
  // Before the first child comes its group; before the first top-level row comes null, so unlike
  // GetNextItem this order does not wrap.
  if (it == pSiblings->begin()) return pParent;
  TItem* pPrev = *(it - 1);
  // The row above is the last one shown inside the preceding group, however deep the open groups
  // nest. With bSkipChildren the group itself is the answer.
  while (pPrev->IsGroup() && pPrev->bOpen && !pPrev->children.empty() && !bSkipChildren)
    pPrev = pPrev->children.back();
  return pPrev;
}

// The return value counts direct children, subgroups included, while the two totals cover contacts
// at all depths. A group with two contacts and a subgroup of three returns 3 and adds 5 to pTotal.
// The totals are added to, so the caller sets them to 0 first.
int CContactListModel::CountGroupContacts(const TItem* pGroup, int* pTotal, int* pOnline) const {
  if (!pGroup) return 0;
  for (const TItem* pChild : pGroup->children) {
    if (pChild->nType == kContactListContact) {
      if (pTotal) ++*pTotal;
      if (pOnline && pChild->pData && IsOnlineStatus(pChild->pData->nStatus)) ++*pOnline;
    }
    CountGroupContacts(pChild, pTotal, pOnline);
  }
  return int(pGroup->children.size());
}

CString CContactListModel::GetOpenGroupsText() {
  CString strText;
  ForEachItem(
      [&](const TWalkState& state) {
        if (state.pItem->IsGroup() && state.pItem->bOpen && state.pItem->pData)
          strText.AppendFormat(";%d", int(state.pItem->pData->nGroupId));
        return false;
      },
      false);
  // Each id stands between two semicolons, as in ";3;17;", so a search for ";7;" cannot hit 17 by
  // mistake. With no open group the text is a single ";".
  return strText + ";";
}

// Selection, focus mark and open state.

void CContactListModel::SelectItem(TItem* pItem, bool bClearOthers, bool bRedraw) {
  // This clears the row's own selection too, so selecting a selected row again sends one notice
  // for the deselection and another for the selection. Without bClearOthers such a call sends
  // nothing.
  if (bClearOthers) ClearSelection();
  if (pItem && !pItem->bSelected && ContainsItem(pItem)) {
    pItem->bSelected = true;
    if (m_pView) m_pView->NotifyParent(pItem, pItem->nType == kContactListGroup, false, false, false, true);
  }
  if (bRedraw) Repaint();
}

void CContactListModel::DeselectItem(TItem* pItem, bool bRedraw) {
  if (pItem && pItem->bSelected) {
    pItem->bSelected = false;
    if (m_pView) m_pView->NotifyParent(pItem, pItem->nType == kContactListGroup, false, false, true, false);
  }
  if (bRedraw) Repaint();
}

void CContactListModel::ClearSelection() {
  bool bChanged = false;
  // Walks the whole tree whatever the view, so marks on rows that are not on show are cleared as
  // well. The focus mark goes together with the selection.
  ForEachItem(
      [&](const TWalkState& state) {
        TItem* pItem = state.pItem;
        bChanged |= pItem->bFocus;
        pItem->bFocus = false;
        if (pItem->bSelected) {
          pItem->bSelected = false;
          bChanged = true;
          if (m_pView) m_pView->NotifyParent(pItem, pItem->nType == kContactListGroup, false, false, true, false);
        }
        return false;
      },
      false, true);
  if (bChanged) Repaint();
}

void CContactListModel::SetFocusItem(TItem* pItem, bool bRedraw) {
  // One walk sets the mark on the given row and takes it from the others, so at most one row has
  // it; null clears it everywhere. Only rows whose mark changes are redrawn.
  ForEachItem(
      [&](const TWalkState& state) {
        const bool bFocus = state.pItem == pItem;
        if (state.pItem->bFocus != bFocus) {
          state.pItem->bFocus = bFocus;
          if (m_pView) m_pView->RepaintItem(state.pItem);
        }
        return false;
      },
      false, true);
  if (bRedraw) Repaint();
}

void CContactListModel::ExpandItem(TItem* pItem, bool bAllowGroup, bool bAllowContact, bool bRedraw) {
  // A null row is allowed and just closes the open details. If the flags rule out the row's kind,
  // nothing happens at all, not even the closing of another row's details.
  const bool bActs = !pItem || (pItem->IsGroup() && bAllowGroup) || (IsDetailRow(pItem) && bAllowContact);
  if (!bActs) return;
  // At most one row shows its details; groups other than the row keep
  // their state.
  ForEachItem(
      [&](const TWalkState& state) {
        TItem* pRow = state.pItem;
        if (pRow == pItem) {
          if (!pRow->bOpen) {
            pRow->bOpen = true;
            if (m_pView) m_pView->NotifyParent(pRow, pRow->nType == kContactListGroup, false, true, false, false);
          }
        } else if (IsDetailRow(pRow) && pRow->bOpen) {
          pRow->bOpen = false;
          if (m_pView) m_pView->NotifyParent(pRow, false, true, false, false, false);
        }
        return false;
      },
      false);
  if (bRedraw) Repaint();
  RowsChanged();
}

void CContactListModel::CollapseItem(TItem* pItem, bool bRedraw) {
  if (pItem && pItem->bOpen) {
    pItem->bOpen = false;
    if (m_pView) m_pView->NotifyParent(pItem, pItem->nType == kContactListGroup, true, false, false, false);
  }
  if (bRedraw) Repaint();
  RowsChanged();
}

// The flags choose which kinds of rows to close, and each closed row is reported. Closed groups
// are walked too, so open details inside them are closed as well.
void CContactListModel::Collapse(bool bGroups, bool bDetails) {
  bool bChanged = false;
  ForEachItem(
      [&](const TWalkState& state) {
        TItem* pRow = state.pItem;
        if (!pRow->bOpen || !(pRow->IsGroup() ? bGroups : bDetails)) return false;
        pRow->bOpen = false;
        bChanged = true;
        if (m_pView) m_pView->NotifyParent(pRow, pRow->nType == kContactListGroup, true, false, false, false);
        return false;
      },
      false);
  if (!bChanged) return;
  RowsChanged();
  Repaint();
}

// Filter and view.

void CContactListModel::SetFlatView(bool bFlat) {
  if (m_bFlatView == bFlat) return;
  // Entering the flat view drops the selection, while leaving it does not: a contact picked from
  // the search results stays selected in the tree.
  if (bFlat) ClearSelection();
  m_bFlatView = bFlat;
  // SortItems orders only the list on show, so the list that now appears may be out of date and is
  // sorted here.
  SortLevel(m_bFlatView ? m_flat : m_top);
}

void CContactListModel::SetFilterText(const CString& strText) {
  // Stored in lower case because ApplyFilter compares it with lowered names. An empty text
  // switches back to the tree.
  m_strFilter = Lower(strText);
  SetFlatView(!m_strFilter.IsEmpty());
  // Goes through the whole tree rather than the list on show; each row of the flat list also lives
  // in the tree, so all of them are brought up to date, closed groups included.
  ForEachItem(
      [&](const TWalkState& state) {
        state.pItem->ApplyFilter(m_strFilter);
        return false;
      },
      false, true);
  RowsChanged();
  if (m_pView) m_pView->UpdateLayout();
  Repaint();
}

// The most-used group.

TItem* CContactListModel::CreateMostUsedGroup() {
  // The group exists at most once: a repeated call returns the one already there, with its
  // entries.
  for (TItem* pItem : m_flat) {
    if (pItem->nType == kContactListMostUsedGroup) {
      m_pMostUsedGroup = pItem;
      return pItem;
    }
  }
  TItemData* pData = new TItemData;
  pData->strUserName = m_strMostUsedCaption;
  pData->strDisplayName = m_strMostUsedCaption;
  pData->nGroupId = 0;
  pData->nParentGroupId = 0;
  TItem* pGroup = new TItem(kContactListMostUsedGroup, pData);
  pGroup->bOpen = true;
  m_top.push_back(pGroup);
  m_flat.push_back(pGroup);
  m_pMostUsedGroup = pGroup;
  // The new group was appended to both lists; sorting moves it to the front of the one on show.
  SortItems(m_nSortMethod);
  return pGroup;
}

// Needs CreateMostUsedGroup first and returns null without it. The entry starts with a record of
// its own that has no number and no counts; UpdateMostUsedItem fills these in or attaches the
// entry to a contact.
TItem* CContactListModel::AddMostUsedItem(const CString& strDestination, int32_t nDestinationType) {
  if (!m_pMostUsedGroup) return nullptr;
  TItemData* pData = new TItemData;
  pData->strDisplayName = strDestination;
  pData->strDestination = strDestination;
  pData->nDestinationType = nDestinationType;
  TItem* pItem = new TItem(kContactListMostUsedEntry, pData);
  m_pMostUsedGroup->children.insert(m_pMostUsedGroup->children.begin(), pItem);
  m_flat.push_back(pItem);
  RowsChanged();
  Repaint();
  return pItem;
}

void CContactListModel::UpdateMostUsedItem(TItem* pItem, const CString& strDestination, int32_t nDestinationType,
                                           int64_t nLastCall, uint32_t nCallCount, int64_t nLastMessage,
                                           uint32_t nMessageCount, const CString& strContactUserName,
                                           int32_t nContactType) {
  if (!pItem) return;
  TItem* pContact = nullptr;
  // A known contact lends the entry its own record, so later changes of name, status or numbers
  // show in both rows. Otherwise the entry gets a fresh record on each call.
  const bool bFound = FindContactItem(strContactUserName, nContactType, pContact) && pContact->pData;
  if (!bFound) {
    // The entry stands for itself: its destination is its only number,
    // shown without a type icon.
    TItemData* pData = new TItemData;
    pData->strDestination = strDestination;
    pData->strDisplayName = strDestination;
    pData->astrNumbers[0] = strDestination;
    pData->anNumberTypes[0] = -1;
    pData->nDestinationType = nDestinationType;
    // The new record is filled before the old one is released, because the release may free the
    // old record and strDestination could refer to text inside it.
    if (pItem->pData) pItem->pData->RemoveItem(pItem);
    pData->AddItem(pItem);
  } else if (pItem->pData != pContact->pData) {
    if (pItem->pData) pItem->pData->RemoveItem(pItem);
    pContact->pData->AddItem(pItem);
    if (!pItem->pData->HasNameLines()) pItem->pData->astrNameLines[0] = pItem->pData->strDestination;
  }
  TItemData& data = *pItem->pData;
  // The counters must be stored before the trim below, which compares use counts. For a known
  // contact they go into the shared record and so also apply to the contact's row.
  data.nLastCall = nLastCall;
  data.nCallCount = nCallCount;
  data.nLastMessage = nLastMessage;
  data.nMessageCount = nMessageCount;
  // The entry follows its group, so one updated while the group is hidden or a search is running
  // does not appear by itself.
  if (m_pMostUsedGroup) pItem->bVisible = m_pMostUsedGroup->bVisible;
  // The trim may delete this very entry if its count is the lowest, so neither pItem nor data may
  // be used after this call, and the caller must look the entry up again.
  TrimMostUsedGroup();
  Repaint();
}

bool CContactListModel::FindMostUsedItem(const CString& strDestination, int32_t nCountry, int32_t nDestinationType,
                                         TItem*& pItem) {
  if (!m_pMostUsedGroup) return false;
  for (TItem* pEntry : m_pMostUsedGroup->children) {
    const TItemData* pData = pEntry->pData;
    if (!pData) continue;
    // The user name and the destination count only with the same destination type, but a
    // destination that is equal as a phone number matches whatever the type.
    bool bMatch = (pData->strUserName.CompareNoCase(strDestination) == 0 &&
                   pData->nDestinationType == nDestinationType) ||
                  (pData->strDestination.CompareNoCase(strDestination) == 0 &&
                   pData->nDestinationType == nDestinationType) ||
                  PhoneNumbersEqual(strDestination, pData->strDestination, nCountry, true, true);
    // For any type but 0 the numbers of the record are tried as well, so a call to a contact's
    // second number finds that contact's entry.
    for (int i = 0; !bMatch && nDestinationType != 0 && i < kContactListNumbers; ++i)
      bMatch = PhoneNumbersEqual(pData->astrNumbers[i], strDestination, nCountry, true, true);
    if (bMatch) {
      pItem = pEntry;
      return true;
    }
  }
  return false;
}

void CContactListModel::RemoveMostUsedItemByKey(const CString& strDestination, int32_t nCountry,
                                                int32_t nDestinationType) {
  TItem* pItem = nullptr;
  if (FindMostUsedItem(strDestination, nCountry, nDestinationType, pItem)) RemoveItem(pItem);
}

// RemoveItem takes the front entry out of the list, which is what ends the loop. Contacts that
// shared a record with an entry keep it, and the group itself stays.
void CContactListModel::RemoveAllMostUsedItems() {
  while (m_pMostUsedGroup && !m_pMostUsedGroup->children.empty()) RemoveItem(m_pMostUsedGroup->children.front());
}

void CContactListModel::TrimMostUsedGroup() {
  if (!m_pMostUsedGroup || int(m_pMostUsedGroup->children.size()) <= m_nMostUsedMaximum) return;
  TItem* pLowest = nullptr;
  // Removes one entry per call, the least used, and among equal counts the first in the list. With
  // a maximum of 3 and counts 9, 4, 7 and 4 the first 4 goes.
  for (TItem* pEntry : m_pMostUsedGroup->children)
    if (!pLowest || GetItemUseCount(pEntry) < GetItemUseCount(pLowest)) pLowest = pEntry;
  RemoveItem(pLowest);
}

void CContactListModel::ShowMostUsedGroup(bool bShow, int nMaximum) {
  // The new maximum is stored even when the visibility stays the same; it takes effect when the
  // next entry update trims the group.
  m_nMostUsedMaximum = nMaximum;
  if (bShow && !m_strFilter.IsEmpty()) {
    if (m_pView) m_pView->ClearSearchBox();
    // A search hides the most-used rows, so it is ended before the group is shown. That also
    // restores bVisible from the saved state, which the comparison below relies on.
    SetFilterText(CString());
  }
  if (!m_pMostUsedGroup || m_pMostUsedGroup->bVisible == bShow) return;
  // bSavedVisible is set along with bVisible because ApplyFilter restores the rows from it when a
  // search ends; without it the group would fall back to its old state.
  m_pMostUsedGroup->bVisible = m_pMostUsedGroup->bSavedVisible = m_pMostUsedGroup->bOpen = bShow;
  for (TItem* pEntry : m_pMostUsedGroup->children) pEntry->bVisible = pEntry->bSavedVisible = bShow;
  RowsChanged();
  if (m_pView) m_pView->UpdateLayout();
  Repaint();
}

// Calls and messages weigh the same. This sum orders the entries in CompareItems and picks the one
// to drop in TrimMostUsedGroup.
uint32_t CContactListModel::GetItemUseCount(const TItem* pItem) const {
  return pItem && pItem->pData ? pItem->pData->nCallCount + pItem->pData->nMessageCount : 0;
}

// Writes to the record without a repaint, so a contact and an entry that share it both have the
// new time.
void CContactListModel::SetItemLastCall(TItem* pItem, int64_t nTime) {
  if (pItem && pItem->pData) pItem->pData->nLastCall = nTime;
}

int64_t CContactListModel::GetItemLastCall(const TItem* pItem) const {
  return pItem && pItem->pData ? pItem->pData->nLastCall : 0;
}

// Changes the use count but not the order; the entry moves to its new place with the next
// SortItems.
void CContactListModel::SetItemCallCount(TItem* pItem, uint32_t nCount) {
  if (pItem && pItem->pData) pItem->pData->nCallCount = nCount;
}

uint32_t CContactListModel::GetItemCallCount(const TItem* pItem) const {
  return pItem && pItem->pData ? pItem->pData->nCallCount : 0;
}

void CContactListModel::SetItemSmsCount(TItem* pItem, uint32_t nCount) {
  if (pItem && pItem->pData) pItem->pData->nMessageCount = nCount;
}

uint32_t CContactListModel::GetItemSmsCount(const TItem* pItem) const {
  return pItem && pItem->pData ? pItem->pData->nMessageCount : 0;
}
