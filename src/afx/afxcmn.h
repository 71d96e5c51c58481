// The common controls: CImageList, CListCtrl (with CHeaderCtrl), CTabCtrl,
// CStatusBarCtrl, CAnimateCtrl, CToolTipCtrl, CSliderCtrl, CDateTimeCtrl
// and CProgressCtrl. The window classes come from comctl32; the wrappers send
// their messages.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "afx/afxmodule.h"
#include "afx/afxwnd.h"

class CImageList {
 public:
  CImageList() = default;
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;
  virtual ~CImageList() { DeleteImageList(); }

  operator HIMAGELIST() const { return m_hImageList; }  // NOLINT: as callers expect
  HIMAGELIST GetSafeHandle() const { return m_hImageList; }
  static CImageList* FromHandle(HIMAGELIST hImageList);

  BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
    return Attach(ImageList_Create(cx, cy, nFlags, nInitial, nGrow));
  }
  // From a bitmap resource of AfxGetResourceHandle(), crMask its key colour.
  BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask);
  BOOL Attach(HIMAGELIST hImageList);
  HIMAGELIST Detach();
  BOOL DeleteImageList();

  int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
  // Adds the bitmap's images (copies them); -1 on failure.
  int Add(CBitmap* pbmImage, CBitmap* pbmMask) {
    return ImageList_Add(m_hImageList, *pbmImage, pbmMask ? HBITMAP(*pbmMask) : nullptr);
  }
  int Add(CBitmap* pbmImage, COLORREF crMask) { return ImageList_AddMasked(m_hImageList, *pbmImage, crMask); }
  int Add(HICON hIcon) { return ImageList_AddIcon(m_hImageList, hIcon); }
  BOOL Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask) {
    return ImageList_Replace(m_hImageList, nImage, *pbmImage, pbmMask ? HBITMAP(*pbmMask) : nullptr);
  }
  BOOL Remove(int nImage) { return ImageList_Remove(m_hImageList, nImage); }
  BOOL Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle) {
    return ImageList_Draw(m_hImageList, nImage, pDC->m_hDC, pt.x, pt.y, nStyle);
  }
  HICON ExtractIcon(int nImage) { return ImageList_ExtractIcon(nullptr, m_hImageList, nImage); }
  COLORREF SetBkColor(COLORREF cr) { return ImageList_SetBkColor(m_hImageList, cr); }
  BOOL GetImageInfo(int nImage, IMAGEINFO* pImageInfo) const {
    return ImageList_GetImageInfo(m_hImageList, nImage, pImageInfo);
  }

  HIMAGELIST m_hImageList = nullptr;
};

void AfxAttachTemp(CImageList* pImageList, HIMAGELIST hImageList);
void AfxDetachTemp(CImageList* pImageList);

class CHeaderCtrl : public CWnd {
 public:
  int GetItemCount() const { return Header_GetItemCount(m_hWnd); }
  BOOL GetItem(int nPos, HDITEM* pHeaderItem) const { return Header_GetItem(m_hWnd, nPos, pHeaderItem); }
  BOOL SetItem(int nPos, HDITEM* pHeaderItem) { return Header_SetItem(m_hWnd, nPos, pHeaderItem); }
  BOOL GetItemRect(int nIndex, LPRECT pRect) const { return Header_GetItemRect(m_hWnd, nIndex, pRect); }
};

class CListCtrl : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  int GetItemCount() const { return ListView_GetItemCount(m_hWnd); }
  int InsertColumn(int nCol, LPCTSTR pszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1,
                   int nSubItem = -1);
  BOOL DeleteColumn(int nCol) { return ListView_DeleteColumn(m_hWnd, nCol); }
  int InsertItem(int nItem, LPCTSTR pszItem);
  int InsertItem(int nItem, LPCTSTR pszItem, int nImage);
  int InsertItem(const LVITEM* pItem) { return int(SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(pItem))); }
  BOOL DeleteItem(int nItem) { return ListView_DeleteItem(m_hWnd, nItem); }
  BOOL DeleteAllItems() { return ListView_DeleteAllItems(m_hWnd); }
  BOOL GetItem(LVITEM* pItem) const { return BOOL(SendMessage(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(pItem))); }
  BOOL SetItem(const LVITEM* pItem) { return BOOL(SendMessage(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(pItem))); }
  BOOL SetItemText(int nItem, int nSubItem, LPCTSTR pszText);
  CString GetItemText(int nItem, int nSubItem) const;
  DWORD_PTR GetItemData(int nItem) const;
  BOOL SetItemData(int nItem, DWORD_PTR dwData);
  UINT GetItemState(int nItem, UINT nMask) const { return ListView_GetItemState(m_hWnd, nItem, nMask); }
  BOOL SetItemState(int nItem, UINT nState, UINT nMask);
  BOOL GetItemRect(int nItem, LPRECT pRect, UINT nCode) const;
  BOOL GetSubItemRect(int nItem, int nSubItem, int nArea, RECT& rect) const;
  int GetNextItem(int nItem, int nFlags) const { return ListView_GetNextItem(m_hWnd, nItem, nFlags); }
  int GetTopIndex() const { return ListView_GetTopIndex(m_hWnd); }
  int GetCountPerPage() const { return ListView_GetCountPerPage(m_hWnd); }
  CHeaderCtrl* GetHeaderCtrl() const;
  CImageList* SetImageList(CImageList* pImageList, int nImageListType);
  CImageList* GetImageList(int nImageListType) const;
  DWORD SetExtendedStyle(DWORD dwNewStyle) { return ListView_SetExtendedListViewStyle(m_hWnd, dwNewStyle); }
  DWORD GetExtendedStyle() const { return ListView_GetExtendedListViewStyle(m_hWnd); }
  // Sorts by the comparison; its first two arguments are the items' data.
  BOOL SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData) {
    return BOOL(SendMessage(LVM_SORTITEMS, WPARAM(dwData), reinterpret_cast<LPARAM>(pfnCompare)));
  }
  int HitTest(CPoint pt, UINT* pFlags = nullptr) const;
  BOOL EnsureVisible(int nItem, BOOL bPartialOK) { return ListView_EnsureVisible(m_hWnd, nItem, bPartialOK); }
  int SetColumnWidth(int nCol, int cx) { return ListView_SetColumnWidth(m_hWnd, nCol, cx); }
  int GetColumnWidth(int nCol) const { return ListView_GetColumnWidth(m_hWnd, nCol); }
  COLORREF SetBkColor(COLORREF cr) { return ListView_SetBkColor(m_hWnd, cr); }

  // For LVS_OWNERDRAWFIXED lists.
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CTabCtrl : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  LONG InsertItem(int nItem, LPCTSTR pszItem);
  int GetItemCount() const { return TabCtrl_GetItemCount(m_hWnd); }
  int GetCurSel() const { return TabCtrl_GetCurSel(m_hWnd); }
  int SetCurSel(int nItem) { return TabCtrl_SetCurSel(m_hWnd, nItem); }
  BOOL GetItemRect(int nItem, LPRECT pRect) const { return TabCtrl_GetItemRect(m_hWnd, nItem, pRect); }
  void AdjustRect(BOOL bLarger, LPRECT pRect) { TabCtrl_AdjustRect(m_hWnd, bLarger, pRect); }
  BOOL DeleteAllItems() { return TabCtrl_DeleteAllItems(m_hWnd); }
};

class CStatusBarCtrl : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  BOOL SetParts(int nParts, int* pWidths) {
    return BOOL(SendMessage(SB_SETPARTS, WPARAM(nParts), reinterpret_cast<LPARAM>(pWidths)));
  }
  int GetParts(int nParts, int* pParts) const {
    return int(SendMessage(SB_GETPARTS, WPARAM(nParts), reinterpret_cast<LPARAM>(pParts)));
  }
  BOOL SetText(LPCTSTR pszText, int nPane, int nType) {
    return BOOL(SendMessage(SB_SETTEXTA, WPARAM(nPane | nType), reinterpret_cast<LPARAM>(pszText)));
  }
  CString GetText(int nPane, int* pType = nullptr) const;
  BOOL GetRect(int nPane, LPRECT pRect) const {
    return BOOL(SendMessage(SB_GETRECT, WPARAM(nPane), reinterpret_cast<LPARAM>(pRect)));
  }
  void SetMinHeight(int nMin) { SendMessage(SB_SETMINHEIGHT, WPARAM(nMin)); }
};

class CAnimateCtrl : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // An AVI resource of AfxGetResourceHandle().
  BOOL Open(UINT nID) {
    return BOOL(SendMessage(ACM_OPENA, reinterpret_cast<WPARAM>(AfxGetResourceHandle()),
                            reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(nID))));
  }
  BOOL Open(LPCTSTR pszFileName) { return BOOL(SendMessage(ACM_OPENA, 0, reinterpret_cast<LPARAM>(pszFileName))); }
  // Frames nFrom to nTo (-1: the last), nRep times (-1: without end).
  BOOL Play(UINT nFrom, UINT nTo, UINT nRep) { return BOOL(SendMessage(ACM_PLAY, nRep, MAKELONG(nFrom, nTo))); }
  BOOL Stop() { return BOOL(SendMessage(ACM_STOP)); }
  BOOL Close() { return BOOL(SendMessage(ACM_OPENA)); }
  BOOL IsPlaying() const { return BOOL(SendMessage(ACM_ISPLAYING)); }
};

class CToolTipCtrl : public CWnd {
 public:
  // A tooltip window owned by the parent (a popup, topmost).
  virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
  // A tool of the window: with an id, the given rectangle of its client
  // area; with id 0, the whole window.
  BOOL AddTool(CWnd* pWnd, LPCTSTR pszText = LPSTR_TEXTCALLBACKA, LPCRECT pRectTool = nullptr, UINT_PTR nIDTool = 0);
  void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
  void UpdateTipText(LPCTSTR pszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
  void SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT pRect);
  int GetToolCount() const { return int(SendMessage(TTM_GETTOOLCOUNT)); }
  void Activate(BOOL bActivate) { SendMessage(TTM_ACTIVATE, bActivate); }
  int SetMaxTipWidth(int nWidth) { return int(SendMessage(TTM_SETMAXTIPWIDTH, 0, nWidth)); }
  void SetDelayTime(UINT nDelay) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, LPARAM(nDelay)); }
  // Passes a mouse message of a tool's window on to the tooltip.
  void RelayEvent(LPMSG pMsg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(pMsg)); }
  void Pop() { SendMessage(TTM_POP); }
  CString GetText(CWnd* pWnd, UINT_PTR nIDTool = 0) const;

 private:
  void FillInToolInfo(TOOLINFOA& ti, CWnd* pWnd, UINT_PTR nIDTool) const;
};

class CSliderCtrl : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetPos() const { return int(SendMessage(TBM_GETPOS)); }
  void SetPos(int nPos) { SendMessage(TBM_SETPOS, TRUE, nPos); }
  void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE) {
    SendMessage(TBM_SETRANGEMIN, FALSE, nMin);
    SendMessage(TBM_SETRANGEMAX, bRedraw, nMax);
  }
  int GetRangeMin() const { return int(SendMessage(TBM_GETRANGEMIN)); }
  int GetRangeMax() const { return int(SendMessage(TBM_GETRANGEMAX)); }
  void SetTicFreq(int nFreq) { SendMessage(TBM_SETTICFREQ, WPARAM(nFreq)); }
  int SetPageSize(int nSize) { return int(SendMessage(TBM_SETPAGESIZE, 0, nSize)); }
};

class CDateTimeCtrl : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // GDT_VALID with the time, GDT_NONE when a control with a check box is unchecked.
  DWORD GetTime(LPSYSTEMTIME pTime) const { return DWORD(DateTime_GetSystemtime(m_hWnd, pTime)); }
  BOOL SetTime(const SYSTEMTIME* pTime) {
    return BOOL(SendMessage(DTM_SETSYSTEMTIME, pTime ? GDT_VALID : GDT_NONE, reinterpret_cast<LPARAM>(pTime)));
  }
  BOOL SetFormat(LPCTSTR pszFormat) { return BOOL(SendMessage(DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>(pszFormat))); }
};

class CProgressCtrl : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  void SetRange32(int nLower, int nUpper) { SendMessage(PBM_SETRANGE32, WPARAM(nLower), nUpper); }
  int SetPos(int nPos) { return int(SendMessage(PBM_SETPOS, WPARAM(nPos))); }
  int GetPos() const { return int(SendMessage(PBM_GETPOS)); }
  int StepIt() { return int(SendMessage(PBM_STEPIT)); }
  int SetStep(int nStep) { return int(SendMessage(PBM_SETSTEP, WPARAM(nStep))); }
};
