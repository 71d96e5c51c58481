// The rows of the contact list without its window: contacts, groups and the
// most-used group with its entries, kept as a tree (groups own their rows)
// and a flat list (every contact row and the most-used rows). The list shows
// the tree while no filter text is set and the matching contacts of the flat
// list while one is. Every question about rows and their places on the
// screen goes through one depth-first walk (ForEachItem) that computes row
// rectangles from the row heights and the scroll position; positions are
// never stored.
//
// The window (CContactListCtrl) draws the rows, handles input and is told
// through IContactListView when it should repaint, update its scroll bar or
// tell its parent about a change. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "afx/afxstr.h"

struct TContactListItem;

// A rectangle in the list's client coordinates (the window's RECT without
// the window headers).
struct TListRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  TListRect() = default;
  TListRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Row types.
constexpr int32_t kContactListContact = 0;
constexpr int32_t kContactListGroup = 1;
constexpr int32_t kContactListMostUsedEntry = 2;
constexpr int32_t kContactListMostUsedGroup = 3;
constexpr int kContactListNumbers = 10;

// The data of one contact, group or destination, shared by every row
// that shows it; deleted when its last row leaves it.
struct TContactListItemData {
  CString strUserName;      // contact: its key with the type; group: its name
  CString astrNameLines[4];  // first, middle, last name, company
  int32_t nGroupId = -1;
  int32_t nParentGroupId = -1;
  CString strDestination;
  int32_t nDestinationType = 0;
  int64_t nLastCall = 0;
  uint32_t nCallCount = 0;
  int64_t nLastMessage = 0;
  uint32_t nMessageCount = 0;
  int32_t nContactType = 0;
  CString strDisplayName;
  CString strSpeedDial;
  bool bHasMobile = false;
  bool bHasPhone = false;
  bool bOnline = false;
  int32_t nStatus = 1;
  bool bMobileMark = false;
  int32_t anNumberTypes[kContactListNumbers] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  CString astrNumbers[kContactListNumbers];
  std::vector<TContactListItem*> rows;  // not owned

  void AddItem(TContactListItem* pItem);
  // Clears the row's data pointer; deletes this record when it was its
  // last row.
  void RemoveItem(TContactListItem* pItem);
  bool HasNameLines() const;
};

struct TContactListItem {
  TContactListItem(int32_t nItemType, TContactListItemData* pItemData);
  ~TContactListItem();  // deletes the children first, then leaves the data
  TContactListItem(const TContactListItem&) = delete;
  TContactListItem& operator=(const TContactListItem&) = delete;

  bool IsGroup() const { return nType == kContactListGroup || nType == kContactListMostUsedGroup; }
  int GetHeight() const;
  // Sets the visible flag for the filter text (lower case); true when it
  // changed.
  bool ApplyFilter(const CString& strLowerText);

  int32_t nType;
  bool bEditing = false;
  TListRect rcHeader, rcName, rcMessageIcon, rcChatIcon;
  bool bSelected = false;
  bool bFocus = false;
  bool bHot = false;
  bool bDropMark = false;
  bool bVisible = true;
  bool bSavedVisible = true;
  TListRect arcNumberText[kContactListNumbers];
  TListRect arcNumberIcon[kContactListNumbers];
  std::vector<TContactListItem*> children;  // owned
  bool bOpen = false;
  TContactListItemData* pData;
};

// What the model asks of the window that shows it. Every call may come
// before the window exists; the window then does nothing.
class IContactListView {
 public:
  // Repaint the whole list, or one row's rectangle.
  virtual void RepaintList() = 0;
  virtual void RepaintItem(const TContactListItem* pItem) = 0;
  // The total height of the rows changed: the scroll bar's range follows.
  virtual void UpdateScrollRange() = 0;
  // The search box or the filter strip appeared or went: place the child
  // windows anew.
  virtual void UpdateLayout() = 0;
  // One change of a row's open or selected state, for the parent window.
  virtual void NotifyParent(const TContactListItem* pItem, bool bIsGroup, bool bWasOpen, bool bIsOpen, bool bWasSelected,
                            bool bIsSelected) = 0;
  // Ends an in-place rename without taking its text.
  virtual void EndEdit() = 0;
  // Scrolls until the row is in view.
  virtual void EnsureVisible(const TContactListItem* pItem) = 0;
  // Empties the search box's text (the filter itself is the model's).
  virtual void ClearSearchBox() = 0;
  // A row is about to be deleted: the window forgets every pointer to it.
  virtual void ForgetItem(const TContactListItem* pItem) = 0;

 protected:
  ~IContactListView() = default;
};

class CContactListModel {
 public:
  typedef TContactListItem TItem;
  typedef TContactListItemData TItemData;
  static constexpr int kLineHeight = 18;
  static constexpr int kSearchBoxHeight = 25;
  static constexpr int kFilterStripHeight = 20;

  // Where the walk stands: the row, its parent in the walked level (null
  // at the top), its rectangle and its depth (0 at the top).
  struct TWalkState {
    TItem* pItem = nullptr;
    TItem* pParent = nullptr;
    TListRect rect;
    int nDepth = -1;
  };
  typedef std::function<bool(const TWalkState&)> TVisitor;

  explicit CContactListModel(IContactListView* pView = nullptr);
  ~CContactListModel();
  CContactListModel(const CContactListModel&) = delete;
  CContactListModel& operator=(const CContactListModel&) = delete;

  void SetView(IContactListView* pView) { m_pView = pView; }
  // How names compare for sorting (case-insensitive; the window passes the
  // user locale's collation).
  void SetNameCompare(std::function<int(const CString&, const CString&)> fnCompare) {
    m_fnCompareNames = std::move(fnCompare);
  }
  void SetMostUsedCaption(const CString& strCaption) { m_strMostUsedCaption = strCaption; }

  // Geometry the window hands in: its client rectangle, the scroll bar's
  // width while it is shown (0 when hidden) and the scroll position.
  void SetClientRect(const TListRect& rect) { m_rcClient = rect; }
  void SetScrollBarWidth(int nWidth) { m_nScrollBarWidth = nWidth; }
  void SetScrollPos(int nPos) { m_nScrollPos = nPos; }
  int GetScrollPos() const { return m_nScrollPos; }
  // The client rectangle below the search box and the filter strip, left of
  // the scroll bar.
  TListRect GetListRect() const;
  // The sum of the row heights of a walk of open groups.
  int GetTotalHeight();
  // The scroll range's maximum for the list height: total - 1 when the rows
  // do not fit, else 0.
  int GetScrollMaximum();

  // Adding, changing and removing rows.
  TItem* AddContactItem(CString strUserName, int32_t nContactType, CString strDisplayName, CString strLine1,
                        CString strLine2, CString strLine3, CString strLine4);
  TItem* AddGroupItem(int32_t nParentGroupId, int32_t nGroupId, const CString& strName, bool bOpen);
  bool SetItemGroup(TItem* pItem, int32_t nGroupId);
  void RemoveItem(TItem* pItem);
  void RemoveContactItem(const CString& strUserName, int32_t nContactType);
  void RemoveGroupItem(int32_t nGroupId);
  void RemoveAllItems();

  // Per-row data; nothing for a null row or one without data.
  bool SetItemUserName(TItem* pItem, const CString& strText);
  bool SetItemNameLine(TItem* pItem, int nLine, const CString& strText);  // lines 1 to 4
  void SetItemDisplayName(TItem* pItem, const CString& strText);
  CString GetItemDisplayName(const TItem* pItem) const;
  void SetItemContactType(TItem* pItem, int32_t nType);
  void SetItemSpeedDial(TItem* pItem, const CString& strText);
  void SetItemHasMobile(TItem* pItem, bool bValue);
  void SetItemHasPhone(TItem* pItem, bool bValue);
  void SetItemOnline(TItem* pItem, bool bValue);
  void SetItemMobileMark(TItem* pItem, bool bValue);
  void SetItemStatus(TItem* pItem, int32_t nStatus);
  void SetItemNumber(TItem* pItem, int nIndex, const CString& strNumber, int32_t nType);

  // Queries.
  int32_t GetItemType(const TItem* pItem) const { return pItem ? pItem->nType : -1; }
  int32_t GetItemContactType(const TItem* pItem) const;
  CString GetItemUserName(const TItem* pItem) const;
  CString GetItemDestination(const TItem* pItem) const;
  int32_t GetItemDestinationType(const TItem* pItem) const;
  CString GetItemNameLine(const TItem* pItem, int nLine) const;  // line 1 falls back to the user name
  CString GetItemNumber(const TItem* pItem, int nIndex) const;   // -1: the first non-empty one
  CString GetItemNumberAt(const TItem* pItem, int nIndex) const;
  bool HasAnyNumber(const TItem* pItem) const;
  int32_t GetItemGroupId(const TItem* pItem) const;
  bool IsItemSelected(const TItem* pItem) const { return pItem && pItem->bSelected; }
  bool IsItemOpen(const TItem* pItem) const;
  bool FindContactItem(const CString& strUserName, int32_t nContactType, TItem*& pItem) const;
  bool FindGroupItem(int32_t nGroupId, TItem*& pItem);
  TItem* FindItemByText(const CString& strText);
  // Type-ahead: the first row of a walk of open groups after the start row
  // whose display name begins with the text (letter case aside), trying the
  // rows before the start row afterwards; never the start row itself.
  // Without a start row the walk begins at the first row.
  TItem* FindItemByPrefix(const CString& strText, const TItem* pStart);
  bool ContainsItem(const TItem* pItem);
  TItem* HitTest(int x, int y);
  TItem* GetParentItem(const TItem* pItem);
  TItem* GetSelectedItem();
  int GetSelectedCount();
  TItem* GetFirstSelectedItem();
  TItem* GetNextSelectedItem(const TItem* pItem);
  TItem* GetFocusItem();
  TItem* GetEditingItem();
  TItem* GetNextItem(const TItem* pItem, bool bSkipChildren);
  TItem* GetPrevItem(const TItem* pItem, bool bSkipChildren);
  int CountGroupContacts(const TItem* pGroup, int* pTotal, int* pOnline) const;
  CString GetOpenGroupsText();
  bool IsItemHot(const TItem* pItem);
  // True when the group row holds the row somewhere below it: dropping the
  // group onto that row would put the group inside itself.
  static bool IsInside(const TItem* pItem, const TItem* pGroup);
  // The rectangle of the row in a walk of open groups; empty when hidden.
  TListRect GetItemRect(const TItem* pItem);

  // Selection, focus mark and open state.
  void SelectItem(TItem* pItem, bool bClearOthers, bool bRedraw);
  void DeselectItem(TItem* pItem, bool bRedraw);
  void ClearSelection();
  void SetFocusItem(TItem* pItem, bool bRedraw);
  void ExpandItem(TItem* pItem, bool bAllowGroup, bool bAllowContact, bool bRedraw);
  void CollapseItem(TItem* pItem, bool bRedraw);
  void CollapseAll() { Collapse(true, true); }
  void CollapseAllGroups() { Collapse(true, false); }
  void CollapseAllDetails() { Collapse(false, true); }

  // View.
  void SortItems(int nMethod);
  int GetSortMethod() const { return m_nSortMethod; }
  void SetFilterText(const CString& strText);
  const CString& GetFilterText() const { return m_strFilter; }
  void SetSearchBoxShown(bool bShown) { m_bSearchBoxShown = bShown; }
  bool IsSearchBoxShown() const { return m_bSearchBoxShown; }
  bool IsFlatView() const { return m_bFlatView; }

  // The most-used group and its entries.
  TItem* CreateMostUsedGroup();
  TItem* GetMostUsedGroup() const { return m_pMostUsedGroup; }
  TItem* AddMostUsedItem(const CString& strDestination, int32_t nDestinationType);
  void UpdateMostUsedItem(TItem* pItem, const CString& strDestination, int32_t nDestinationType, int64_t nLastCall,
                          uint32_t nCallCount, int64_t nLastMessage, uint32_t nMessageCount,
                          const CString& strContactUserName, int32_t nContactType);
  bool FindMostUsedItem(const CString& strDestination, int32_t nCountry, int32_t nDestinationType, TItem*& pItem);
  void RemoveMostUsedItemByKey(const CString& strDestination, int32_t nCountry, int32_t nDestinationType);
  void RemoveAllMostUsedItems();
  void TrimMostUsedGroup();
  void ShowMostUsedGroup(bool bShow, int nMaximum);
  int GetMostUsedMaximum() const { return m_nMostUsedMaximum; }
  uint32_t GetItemUseCount(const TItem* pItem) const;
  void SetItemLastCall(TItem* pItem, int64_t nTime);
  int64_t GetItemLastCall(const TItem* pItem) const;
  void SetItemCallCount(TItem* pItem, uint32_t nCount);
  uint32_t GetItemCallCount(const TItem* pItem) const;
  void SetItemSmsCount(TItem* pItem, uint32_t nCount);
  uint32_t GetItemSmsCount(const TItem* pItem) const;

  // The walk over the current view (or the whole tree), with the rows of
  // closed groups skipped (only-open) or given zero height. The visitor
  // returns true to stop; then ForEachItem returns true.
  bool ForEachItem(const TVisitor& visitor, bool bOnlyOpen, bool bWholeTree = false);
  // Negative when a sorts before b.
  int CompareItems(const TItem* a, const TItem* b) const;

  const std::vector<TItem*>& GetTopLevel() const { return m_top; }
  const std::vector<TItem*>& GetFlatList() const { return m_flat; }

 private:
  bool WalkLevel(const std::vector<TItem*>& level, TItem* pParent, int nDepth, bool bInsideClosed,
                 bool bDescend, const TVisitor& visitor, bool bOnlyOpen, TWalkState& state);
  // The first row of the walk that the predicate accepts.
  TItem* FindFirst(const std::function<bool(const TItem*)>& predicate, bool bOnlyOpen, bool bWholeTree = false);
  std::vector<TItem*>* SiblingsOf(const TItem* pItem, TItem** ppParent);
  TItem* FindTreeParent(const TItem* pItem) const;
  void SortLevel(std::vector<TItem*>& level);
  void SetFlatView(bool bFlat);
  void Collapse(bool bGroups, bool bDetails);
  void RepaintRows(const TItemData* pData);
  void RowsChanged();
  void Repaint();
  void ForgetSubtree(TItem* pItem);
  static void StableInsertionSort(std::vector<TItem*>& rows, const std::function<int(TItem*, TItem*)>& compare);

  IContactListView* m_pView;
  std::function<int(const CString&, const CString&)> m_fnCompareNames;
  CString m_strMostUsedCaption = "Most used contacts";
  std::vector<TItem*> m_top;   // owning
  std::vector<TItem*> m_flat;  // not owning
  bool m_bFlatView = false;
  TItem* m_pMostUsedGroup = nullptr;
  int m_nSortMethod = 1;
  CString m_strFilter;
  bool m_bSearchBoxShown = false;
  int m_nMostUsedMaximum = 10;
  TListRect m_rcClient;
  int m_nScrollBarWidth = 0;
  int m_nScrollPos = 0;
};
