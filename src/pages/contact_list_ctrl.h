// CContactListCtrl: the owner-drawn contact list of the contacts page and of
// the skin's contact-list elements, over the rows of CContactListModel.
// The window draws groups, contacts and most-used entries (an open contact
// with its numbers), keeps the rectangles of the clickable parts of each
// row while painting, and turns clicks, keys, the wheel and the search box
// into selection, opening, filtering and the action messages of its
// notify target. UI thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "afx/afxcmn.h"
#include "afx/afxctrls.h"
#include "afx/afxwnd.h"
#include "pages/contact_list_model.h"
#include "pages/contact_list_pictures.h"
#include "skin/skin_image.h"
#include "ui/gdiimage.h"

class CSkinDocument;

// What the action messages carry for a row: the contact's key.
struct TContactListKey {
  CString strUserName;
  int32_t nContactType;
};

// The record of a row's open or selected change (WM_NOTIFY code 0).
struct TContactListChange {
  NMHDR hdr;
  const TContactListItem* pItem;
  bool bIsGroup;
  bool bWasOpen;
  bool bIsOpen;
  bool bWasSelected;
  bool bIsSelected;
};

class CContactListCtrl : public CWnd, public IContactListView {
 public:
  typedef CContactListModel::TItem TItem;
  static constexpr UINT kScrollBarId = 1000;
  static constexpr UINT kSearchBoxId = 1001;
  static constexpr UINT kGroupEditorId = 1448;

  // The slots of the notify target's action messages.
  enum ESlot {
    eSlotMessageIcon = 0,
    eSlotChatIcon,
    eSlotNumberText,
    eSlotNumberIcon,
    eSlotContactRenamed,
    eSlotGroupRenamed,
    eSlotContactDropped,
    eSlotGroupDropped,
    eSlotCount
  };

  CContactListCtrl();
  ~CContactListCtrl() override;

  BOOL Create(const RECT& rect, CWnd* pParent, UINT nId, DWORD dwStyle = WS_CHILD | WS_VISIBLE);
  void SetNotifyTarget(HWND hWnd, UINT m1, UINT m2, UINT m3, UINT m4, UINT m5, UINT m6, UINT m7, UINT m8);
  void SetImageList(CImageList* pList);
  // Loads a user's display picture, shown in the user's open row; false
  // when the user has none.
  void SetPictureLoader(std::function<bool(const CString& strUserName, CGdiImage& picture)> fnLoad) {
    m_fnLoadPicture = std::move(fnLoad);
  }
  void LoadSkin(CSkinDocument& document);
  void ShowSearchBox(bool bShow);

  CContactListModel& Model() { return m_model; }

  // The clickable parts of the row under a client point.
  bool HitSmsIcon(int x, int y);
  bool HitChatIcon(int x, int y);
  bool HitItemHeader(int x, int y);
  bool HitNumber(int x, int y, CString* pNumber);
  bool HitPhoneToPhoneNumber(int x, int y, CString* pNumber);
  void EnsureVisible(const TContactListItem* pItem) override;

  BOOL PreTranslateMessage(MSG* pMsg) override;

  // IContactListView
  void RepaintList() override;
  void RepaintItem(const TContactListItem* pItem) override;
  void UpdateScrollRange() override;
  void UpdateLayout() override;
  void NotifyParent(const TContactListItem* pItem, bool bIsGroup, bool bWasOpen, bool bIsOpen, bool bWasSelected,
                    bool bIsSelected) override;
  void EndEdit() override { EndEdit(false); }
  // In-place rename of the selected group (F2); EndEdit with commit sends
  // the new name to the notify target.
  void BeginEdit();
  void EndEdit(bool bCommit);
  void ClearSearchBox() override;
  void ForgetItem(const TContactListItem* pItem) override;
  bool IsDragging() const { return m_bDragging; }

 protected:
  void PreSubclassWindow() override;
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnSize(UINT nType, int cx, int cy);
  void OnVScroll(UINT nCode, UINT nPos, CWnd* pBar);
  BOOL OnMouseWheel(UINT nFlags, short nDelta, CPoint point);
  void OnKeyDown(UINT nChar, UINT nRepeat, UINT nFlags);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  void OnRButtonDown(UINT nFlags, CPoint point);
  void OnMouseMove(UINT nFlags, CPoint point);
  LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
  void OnTimer(UINT_PTR nId);
  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT nMessage);
  void OnSearchTextChange();
  LRESULT OnSettingChange(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void CreateChildControls();
  void PaintItem(CDC& dc, int nIndex, TItem* pItem, int& y, int nIndent, const CRect& rcList);
  void PaintGroup(CDC& dc, TItem* pItem, const CRect& rcRow, int nIndent);
  void PaintDetails(CDC& dc, TItem* pItem, const CRect& rcRow);
  void PaintContactIcon(CDC& dc, const TItem* pItem, int x, int y);
  void SendAction(ESlot eSlot, WPARAM wParam, const TItem* pItem);
  void SelectAlone(TItem* pItem, bool bOpenDetails);
  void TypeAhead(char ch);
  void MoveSelection(bool bDown);
  void ScrollTo(int nPos);
  // The drop group and the drop marks for the mouse at the point during a
  // drag.
  void UpdateHover(CPoint point);
  void Drop(CPoint point);
  // The zone of the row under the point: 0 none, 1 message icon, 2 chat
  // icon, 3 number text, 4 number icon; the number for 3 and 4.
  int HitZone(CPoint point, CString* pNumber);

  CContactListModel m_model;
  CScrollBar m_scrollBar;
  CEdit m_searchBox;
  CEdit m_groupEditor;
  CImageList m_pageIcons;
  CContactListPictures m_pictures;
  std::function<bool(const CString& strUserName, CGdiImage& picture)> m_fnLoadPicture;
  CSkinImageArray m_skinImages;
  HWND m_hNotify = nullptr;
  UINT m_anMessages[eSlotCount] = {};
  CFont m_normalFont, m_boldFont, m_underlineFont;
  COLORREF m_crText = 0, m_crBackground = 0, m_crSelectedText = 0, m_crSelectedBackground = 0;
  int m_nScrollMax = -1;  // none set yet: the first update shows or hides the bar
  int m_nWheelLines = 3;
  CPoint m_ptDown;
  bool m_bChildrenMade = false;
  bool m_bDragging = false;
  bool m_bTrackingLeave = false;
  TItem* m_pDragSourceGroup = nullptr;
  TItem* m_pDropGroup = nullptr;
  bool m_bDropAllowed = false;
  CString m_strTyped;  // the type-ahead text, emptied after the keyboard delay
};

// The skin's maker of the pages' list windows: a contact list for element
// type 6, an active call list for type 7, a history list for type 8; null
// for other types.
CWnd* MakePageListWindow(int nType);
