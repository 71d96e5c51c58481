/*
 * Shows the contact list in a window of its own and turns mouse and keyboard input into changes of
 * m_model, which holds the rows, the selection, the filter and the scroll position. The model in
 * turn drives this window through the view methods, such as RepaintList and UpdateScrollRange.
 * Painting stores in each drawn row the rectangles of its header, icons and numbers, and the hit
 * tests read them back, so a click is judged by what was last painted. Clicks on icons and
 * numbers, drops and renames go to the window given to SetNotifyTarget as synchronous messages,
 * while row changes reach the parent as WM_NOTIFY.
 */
#include "pages/contact_list_ctrl.h"

#include <algorithm>
#include <ctime>
#include <string>

#include "kernel/contact.h"
#include "pages/active_call_list_ctrl.h"
#include "pages/history_list_ctrl.h"
#include "pages/row_list_ctrl.h"
#include "pages/history_list_rules.h"
#include "shell/resourcestrings.h"
#include "skin/skin_document.h"
#include "ui/controlbase.h"
#include "ui/memdc.h"

namespace {

constexpr LPCTSTR kClassName = "ContactListCtrl";
constexpr UINT_PTR kTypeAheadTimer = 1;
// Taken from the model, so that painted header lines and the model's row rectangles keep the same
// height.
constexpr int kLine = CContactListModel::kLineHeight;
constexpr int kIconSize = 16;
constexpr COLORREF kDropColor = RGB(255, 128, 64);
constexpr COLORREF kMostUsedCaptionColor = RGB(0, 128, 0);
constexpr COLORREF kNumberColor = RGB(0, 0, 255);
constexpr COLORREF kUseLineColor = RGB(128, 128, 128);

// A string-table text, or the program's English text where the table has
// none.
CString Text(UINT nId, LPCTSTR pszDefault) {
  CString strText = LoadResourceString(nId);
  return strText.IsEmpty() ? CString(pszDefault) : strText;
}

CRect ToRect(const TListRect& rect) { return CRect(rect.left, rect.top, rect.right, rect.bottom); }
TListRect ToListRect(const CRect& rect) { return TListRect(rect.left, rect.top, rect.right, rect.bottom); }

// These rows open to a block of details below their own header; groups open to child rows instead.
bool IsDetailRow(const CContactListModel::TItem* pItem) {
  return pItem->nType == kContactListContact || pItem->nType == kContactListMostUsedEntry;
}

// Gives local time, or an empty text when the time cannot be converted. Where local time is UTC, 0
// becomes "Thursday, 01-01-1970 00:00:00".
CString FormatUseTime(int64_t nTime) {
  const time_t tTime = time_t(nTime);
  char szText[64] = "";
  if (const tm* pTime = localtime(&tTime)) strftime(szText, sizeof(szText), "%A, %d-%m-%Y %H:%M:%S", pTime);
  return szText;
}

}  // namespace

BEGIN_MESSAGE_MAP(CContactListCtrl, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_WM_VSCROLL()
  ON_WM_MOUSEWHEEL()
  ON_WM_KEYDOWN()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_RBUTTONDOWN()
  ON_WM_SETCURSOR()
  ON_WM_MOUSEMOVE()
  ON_WM_TIMER()
  ON_MESSAGE(WM_SETTINGCHANGE, OnSettingChange)
  ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
  ON_EN_CHANGE(CContactListCtrl::kSearchBoxId, OnSearchTextChange)
END_MESSAGE_MAP()

CContactListCtrl::CContactListCtrl() : m_model(this) {
  // The class has to be registered before Create can name it.
  RegisterControlClass(kClassName);
  // The three fonts are variants of the font Windows uses for icon titles, so the list follows the
  // user's setting at the time it is made.
  LOGFONT logFont = {};
  SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof(logFont), &logFont, 0);
  m_normalFont.CreateFontIndirect(&logFont);
  LOGFONT bold = logFont;
  bold.lfWeight = 800;
  m_boldFont.CreateFontIndirect(&bold);
  LOGFONT underline = logFont;
  underline.lfWeight = 400;
  underline.lfUnderline = TRUE;
  m_underlineFont.CreateFontIndirect(&underline);
  // CompareStringA answers 1, 2 or 3 for less, equal or greater; taking away CSTR_EQUAL, which is
  // 2, gives the -1, 0 or 1 a comparison is expected to return.
  m_model.SetNameCompare([](const CString& a, const CString& b) {
    return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a, -1, b, -1) - CSTR_EQUAL;
  });
  m_model.SetMostUsedCaption(Text(754, "Most used contacts"));
  m_crText = GetSysColor(COLOR_WINDOWTEXT);
  m_crBackground = GetSysColor(COLOR_WINDOW);
  m_crSelectedText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  m_crSelectedBackground = GetSysColor(COLOR_HIGHLIGHT);
  m_nWheelLines = ReadWheelScrollLines();
  m_pictures.Load();
}

// The rows go while the view is still attached, and the model is then cut off from it before the
// window is destroyed. DestroyWindow is called here because the message handlers it sets off use
// members that must still exist.
CContactListCtrl::~CContactListCtrl() {
  m_model.RemoveAllItems();
  m_model.SetView(nullptr);
  if (m_hWnd) DestroyWindow();
  DeleteSkinImages(m_skinImages);
}

BOOL CContactListCtrl::Create(const RECT& rect, CWnd* pParent, UINT nId, DWORD dwStyle) {
  if (!CWnd::Create(kClassName, "", dwStyle | WS_CHILD, rect, pParent, nId)) return FALSE;
  CreateChildControls();
  return TRUE;
}

// The way in for a window that exists already and is subclassed, where Create of this class is not
// called.
void CContactListCtrl::PreSubclassWindow() { CreateChildControls(); }

void CContactListCtrl::CreateChildControls() {
  // Create and PreSubclassWindow can both lead here for the same window; the flag keeps the second
  // call from making the children again.
  if (m_bChildrenMade) return;
  m_bChildrenMade = true;
  m_scrollBar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT | SBS_RIGHTALIGN, CRect(10, 10, 50, 200), this, kScrollBarId);
  m_searchBox.Create(WS_CHILD | WS_BORDER | ES_AUTOHSCROLL | (m_model.IsSearchBoxShown() ? WS_VISIBLE : 0),
                     CRect(0, 0, 10, 10), this, kSearchBoxId);
  m_searchBox.SetFont(&m_normalFont);
  // Made without WS_VISIBLE: the editor stays hidden until BeginEdit lays it over a group's
  // caption. EndEdit takes its visibility as the sign that a rename is under way.
  m_groupEditor.CreateEx(WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY, "EDIT", "",
                         WS_CHILD | ES_AUTOHSCROLL | ES_NOHIDESEL, 0, 0, 10000, 50, m_hWnd,
                         reinterpret_cast<HMENU>(UINT_PTR(kGroupEditorId)));
  m_groupEditor.LimitText(80);
  m_groupEditor.SetFont(&m_normalFont);
  // The cue banner is a wide text.
  const CString strCue = Text(792, "Find a contact by name or number...");
  // One wide character per byte is the most the conversion can need, plus one for the terminator:
  // the 35 characters of the English text take a buffer of 36. The FALSE below makes the cue
  // disappear as soon as the box has the focus.
  std::wstring strWide(size_t(strCue.GetLength()) + 1, L'\0');
  MultiByteToWideChar(CP_ACP, 0, strCue, -1, &strWide[0], int(strWide.size()));
  m_searchBox.SendMessage(EM_SETCUEBANNER, FALSE, reinterpret_cast<LPARAM>(strWide.c_str()));
  UpdateLayout();
  UpdateScrollRange();
  ModifyStyle(0, WS_CHILD | WS_TABSTOP);
}

// The numbers are stored in the order of ESlot, so the argument order must match that enumeration.
// A 0 turns its slot off: nothing is sent for it, and a click on such an icon or number counts as
// a plain click on the row.
void CContactListCtrl::SetNotifyTarget(HWND hWnd, UINT m1, UINT m2, UINT m3, UINT m4, UINT m5, UINT m6, UINT m7,
                                       UINT m8) {
  m_hNotify = hWnd;
  const UINT anMessages[eSlotCount] = {m1, m2, m3, m4, m5, m6, m7, m8};
  std::copy(anMessages, anMessages + eSlotCount, m_anMessages);
}

// The list keeps a duplicate, so the caller may destroy its own list afterwards. A null or empty
// list leaves the page icons out of the painting.
void CContactListCtrl::SetImageList(CImageList* pList) {
  m_pageIcons.DeleteImageList();
  if (pList && pList->GetSafeHandle()) m_pageIcons.Attach(ImageList_Duplicate(pList->GetSafeHandle()));
}

// The colours go back to the system's first, so that nothing of an earlier skin stays when the new
// one sets no background. The name bkcolor1 is tried only where bkcolor is not found.
void CContactListCtrl::LoadSkin(CSkinDocument& document) {
  m_crText = GetSysColor(COLOR_WINDOWTEXT);
  m_crBackground = GetSysColor(COLOR_WINDOW);
  m_crSelectedText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  m_crSelectedBackground = GetSysColor(COLOR_HIGHLIGHT);
  COLORREF crColor = 0;
  if (document.GetColor("//skin/View/View/list", "contactlist", "bkcolor", crColor) ||
      document.GetColor("//skin/View/View/list", "contactlist", "bkcolor1", crColor))
    m_crBackground = crColor;
  DeleteSkinImages(m_skinImages);
  LoadSkinImages(m_skinImages, document, this, "skin/view/view/list", "contactlist");
  RepaintList();
}

void CContactListCtrl::ShowSearchBox(bool bShow) {
  if (m_model.IsSearchBoxShown() == bShow) return;
  m_model.SetSearchBoxShown(bShow);
  // Hiding the box also ends the filter, since the user would otherwise see a shortened list with
  // no box to clear. The model is told directly because the box may not have a window yet to
  // report its change.
  if (!bShow) {
    ClearSearchBox();
    m_model.SetFilterText(CString());
  }
  if (m_searchBox.m_hWnd) m_searchBox.ShowWindow(bShow ? SW_SHOW : SW_HIDE);
  UpdateScrollRange();
  UpdateLayout();
  RepaintList();
}

// The view the model drives.

void CContactListCtrl::RepaintList() {
  if (m_hWnd) Invalidate(FALSE);
}

// An empty rectangle means there is nothing of the row to repaint.
void CContactListCtrl::RepaintItem(const TContactListItem* pItem) {
  if (!m_hWnd) return;
  const CRect rect = ToRect(m_model.GetItemRect(pItem));
  if (!rect.IsRectEmpty()) InvalidateRect(&rect, FALSE);
}

// The model gets the client size first, because the scroll maximum is computed from it. The range,
// the bar's visibility and the width it takes are touched only when the maximum changes; the page
// size is set on each call, as the list's height can change while the maximum does not.
void CContactListCtrl::UpdateScrollRange() {
  if (!m_hWnd || !m_scrollBar.m_hWnd) return;
  CRect rcClient;
  GetClientRect(&rcClient);
  m_model.SetClientRect(ToListRect(rcClient));
  const int nMax = m_model.GetScrollMaximum();
  if (nMax != m_nScrollMax) {
    // Has to be stored before the ScrollTo below, which limits positions to m_nScrollMax; with the
    // old maximum a position past the new end would be let through.
    m_nScrollMax = nMax;
    m_scrollBar.SetScrollRange(0, std::max(nMax, 0), TRUE);
    m_scrollBar.ShowWindow(nMax > 0 ? SW_SHOW : SW_HIDE);
    m_model.SetScrollBarWidth(nMax > 0 ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    if (m_model.GetScrollPos() > nMax) ScrollTo(nMax);
  }
  SCROLLINFO info = {sizeof(info), SIF_PAGE};
  info.nPage = UINT(m_model.GetListRect().Height());
  ::SetScrollInfo(m_scrollBar.m_hWnd, SB_CTL, &info, TRUE);
}

void CContactListCtrl::UpdateLayout() {
  // WM_SIZE can arrive before the children exist, hence the test for the bar's window.
  if (!m_hWnd || !m_scrollBar.m_hWnd) return;
  CRect rcClient;
  GetClientRect(&rcClient);
  m_model.SetClientRect(ToListRect(rcClient));
  if (m_model.IsSearchBoxShown())
    m_searchBox.MoveWindow(rcClient.left + 4, rcClient.top + 3, rcClient.Width() - 8, 19);
  // The bar starts below the search box and the "Found:" strip, as far as these are shown. In a
  // window lower than the two its height is held at 0 instead of going negative.
  const int nTop = rcClient.top + (m_model.IsSearchBoxShown() ? CContactListModel::kSearchBoxHeight : 0) +
                   (m_model.GetFilterText().IsEmpty() ? 0 : CContactListModel::kFilterStripHeight);
  const int nWidth = GetSystemMetrics(SM_CXVSCROLL);
  m_scrollBar.MoveWindow(rcClient.right - nWidth, nTop, nWidth, std::max(int(rcClient.bottom) - nTop, 0));
}

// The change lives on the stack and is sent, not posted, so the parent must read it, and the row
// it points to, before it returns.
void CContactListCtrl::NotifyParent(const TContactListItem* pItem, bool bIsGroup, bool bWasOpen, bool bIsOpen,
                                    bool bWasSelected, bool bIsSelected) {
  CWnd* pParent = m_hWnd ? GetParent() : nullptr;
  if (!pParent) return;
  TContactListChange change = {};
  change.hdr.hwndFrom = m_hWnd;
  change.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
  change.hdr.code = 0;
  change.pItem = pItem;
  change.bIsGroup = bIsGroup;
  change.bWasOpen = bWasOpen;
  change.bIsOpen = bIsOpen;
  change.bWasSelected = bWasSelected;
  change.bIsSelected = bIsSelected;
  pParent->SendMessage(WM_NOTIFY, change.hdr.idFrom, reinterpret_cast<LPARAM>(&change));
}

void CContactListCtrl::ClearSearchBox() {
  if (m_searchBox.m_hWnd) m_searchBox.SetWindowText("");
}

// These drag fields hold plain row pointers between mouse messages. A row that is going away must
// leave them, or a later comparison could take a new row at the same address for the old one.
void CContactListCtrl::ForgetItem(const TContactListItem* pItem) {
  if (pItem == m_pDragSourceGroup) m_pDragSourceGroup = nullptr;
  if (pItem == m_pDropGroup) m_pDropGroup = nullptr;
}

// Scrolling.


LRESULT CContactListCtrl::OnSettingChange(WPARAM, LPARAM) {
  // The message gets its default handling first; rereading the setting afterwards lets a changed
  // wheel setting take effect without a restart.
  const LRESULT nResult = Default();
  m_nWheelLines = ReadWheelScrollLines();
  return nResult;
}

// Limits the position to 0..m_nScrollMax, a negative maximum counting as 0, and gives the same
// value to the bar and the model. With a maximum of 300, -40 becomes 0 and 450 becomes 300.
void CContactListCtrl::ScrollTo(int nPos) {
  nPos = std::max(0, std::min(nPos, std::max(m_nScrollMax, 0)));
  if (m_scrollBar.m_hWnd) m_scrollBar.SetScrollPos(nPos, TRUE);
  m_model.SetScrollPos(nPos);
  RepaintList();
}

// Serves the bar as well as the paging keys, which OnKeyDown posts as WM_VSCROLL. The thumb
// position is read from the bar itself because the message carries just 16 bits of it. A negative
// target means no scrolling.
void CContactListCtrl::OnVScroll(UINT nCode, UINT, CWnd*) {
  SetFocus();
  SCROLLINFO info = {sizeof(info), SIF_ALL};
  ::GetScrollInfo(m_scrollBar.m_hWnd, SB_CTL, &info);
  const int nPos = m_model.GetScrollPos();
  const int nTarget =
      HistoryScrollTarget(int(nCode), nPos, m_nScrollMax, m_model.GetListRect().Height(), info.nTrackPos);
  if (nTarget >= 0 && nTarget != nPos) ScrollTo(nTarget);
}

BOOL CContactListCtrl::OnMouseWheel(UINT, short nDelta, CPoint) {
  PostWheelScroll(*this, nDelta, m_nWheelLines);
  return BOOL(Default());
}

void CContactListCtrl::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  UpdateLayout();
  UpdateScrollRange();
}

// Scrolls by the least amount that shows the row; a row above the list, or taller than it, is put
// at the top. With a list from 40 to 240, a row from 230 to 270 scrolls by 30, and one starting at
// 10 scrolls back by 30. A row of height 0 is not shown and is ignored.
void CContactListCtrl::EnsureVisible(const TContactListItem* pItem) {
  if (!m_hWnd) return;
  const TListRect rcRow = m_model.GetItemRect(pItem);
  const TListRect rcList = m_model.GetListRect();
  if (rcRow.Height() == 0) return;
  if (rcRow.top < rcList.top || rcRow.Height() > rcList.Height())
    ScrollTo(m_model.GetScrollPos() - (rcList.top - rcRow.top));
  else if (rcRow.bottom > rcList.bottom)
    ScrollTo(m_model.GetScrollPos() + rcRow.bottom - rcList.bottom);
  RepaintList();
}

// Painting.

BOOL CContactListCtrl::OnEraseBkgnd(CDC*) { return FALSE; }

// Draws in two buffered parts: the band above the list with the "Found:" caption, then the list.
// OnEraseBkgnd does nothing, so both parts must fill their whole rectangle themselves.
void CContactListCtrl::OnPaint() {
  CPaintDC dcPaint(this);
  CRect rcClient;
  GetClientRect(&rcClient);
  m_model.SetClientRect(ToListRect(rcClient));
  const CRect rcList = ToRect(m_model.GetListRect());
  const CRect rcBand(rcClient.left, rcClient.top, rcClient.right, rcList.top);
  if (!rcBand.IsRectEmpty()) {
    CMemDC dcBand(&dcPaint, &rcBand, true);
    dcBand.FillSolidRect(&rcBand, m_crBackground);
    if (!m_model.GetFilterText().IsEmpty()) {
      CFont* pOld = dcBand.SelectObject(&m_boldFont);
      CRect rcFound(rcClient.left + 2, CContactListModel::kSearchBoxHeight, rcClient.right,
                    CContactListModel::kSearchBoxHeight + CContactListModel::kFilterStripHeight);
      // Without the search box the strip moves up into the place the box would take.
      if (!m_model.IsSearchBoxShown()) rcFound.OffsetRect(0, -CContactListModel::kSearchBoxHeight);
      dcBand.SetBkMode(TRANSPARENT);
      dcBand.DrawText(Text(742, "Found:"), &rcFound, DT_SINGLELINE | DT_VCENTER);
      dcBand.SelectObject(pOld);
    }
  }
  if (rcList.IsRectEmpty()) return;
  CMemDC dc(&dcPaint, &rcList);
  dc.FillSolidRect(&rcList, m_crBackground);
  // Comes after the fill and before the rows, so that the skin's images lie behind the texts.
  PaintSkinImages(m_skinImages, &dc, this);
  CFont* pOldFont = dc.SelectObject(&m_normalFont);
  dc.SetBkMode(TRANSPARENT);
  // The top of the next row in client coordinates. Scrolled by 100 in a list starting at 24 it
  // begins at -76, and the loop ends once it passes the lower edge.
  int y = rcList.top - m_model.GetScrollPos();
  const std::vector<TItem*>& level = m_model.IsFlatView() ? m_model.GetFlatList() : m_model.GetTopLevel();
  for (size_t i = 0; i < level.size() && y < rcList.bottom; ++i) {
    // The flat list holds the most-used entries beside their group: the
    // group is not entered there.
    if (m_model.IsFlatView() && level[i]->IsGroup()) {
      if (level[i]->bVisible) y += level[i]->GetHeight();
      continue;
    }
    PaintItem(dc, int(i), level[i], y, 0, rcList);
  }
  dc.SelectObject(pOldFont);
}

// Moves y past the row and, through the recursion, past the open children, so the caller can go on
// with the next sibling. Rows of height 0 neither draw nor take space. Children are indented by 20
// per level: a contact in a top-level group has its icon at 22 and its text at 48.
void CContactListCtrl::PaintItem(CDC& dc, int nIndex, TItem* pItem, int& y, int nIndent, const CRect& rcList) {
  const int nHeight = pItem->GetHeight();
  if (nHeight == 0) return;
  const CRect rcRow(rcList.left, y, rcList.right, y + nHeight);
  if (pItem->IsGroup()) {
    PaintGroup(dc, pItem, rcRow, nIndent);
    y += nHeight;
    if (pItem->bOpen)
      for (size_t i = 0; i < pItem->children.size(); ++i)
        PaintItem(dc, int(i), pItem->children[i], y, nIndent + 20, rcList);
    return;
  }
  y += nHeight;
  // Rows outside the list are left out only after y has moved on; returning earlier would shift
  // the rows that follow.
  if (rcRow.bottom < rcList.top || rcRow.top >= rcList.bottom || !pItem->pData) return;
  (void)nIndex;  // both row parities take the same text colour unless a skin says otherwise
  const TContactListItemData& data = *pItem->pData;
  COLORREF crText = pItem->bSelected ? m_crSelectedText : m_crText;
  // Set last, so the drop colour wins over the colour of a selected row.
  if (pItem->bDropMark) crText = kDropColor;
  dc.SetTextColor(crText);
  if (pItem->bSelected) dc.FillSolidRect(&rcRow, m_crSelectedBackground);
  if (pItem->bFocus) dc.DrawFocusRect(&rcRow);
  CRect rcHeader(rcRow.left, rcRow.top, rcRow.right, rcRow.top + kLine);
  pItem->rcHeader = ToListRect(rcHeader);
  PaintContactIcon(dc, pItem, rcRow.left + nIndent + 2, rcRow.top);
  // The speed dial, the message icon and the chat icon each cut their width off the right end, and
  // the name gets the rest. In a row 200 wide without indent the text runs from 28 to 198; with a
  // mobile number and online, the envelope takes 180 to 198, the chat icon 163 to 180, and the
  // name ends at 163.
  CRect rcText = rcHeader;
  rcText.DeflateRect(nIndent + 28, 1, 2, 1);
  if (!data.strSpeedDial.IsEmpty()) {
    CRect rcMeasure(0, 0, 0, 0);
    dc.DrawText(data.strSpeedDial, &rcMeasure, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    CRect rcSpeed(rcText.right - rcMeasure.Width(), rcText.top, rcText.right, rcText.bottom);
    dc.DrawText(data.strSpeedDial, &rcSpeed, DT_SINGLELINE | DT_RIGHT | DT_VCENTER | DT_NOPREFIX);
    if (m_pageIcons.GetSafeHandle())
      m_pageIcons.Draw(&dc, 11, CPoint(rcSpeed.left - 16, rcText.top), ILD_TRANSPARENT);
    rcText.right -= rcMeasure.Width() + 16;
  }
  // Emptied at each paint, as is the chat icon's below: a contact that has lost its mobile number
  // or gone offline would otherwise keep an invisible spot that reacts to clicks.
  pItem->rcMessageIcon = TListRect();
  if (data.bHasMobile) {
    CRect rcIcon(rcText.right - 18, rcText.top, rcText.right, rcText.bottom);
    // The page's own icon stands in when the envelope picture cannot be drawn.
    if (!m_pictures.DrawEnvelope(dc, rcIcon.left, rcIcon.top + 2) && m_pageIcons.GetSafeHandle())
      m_pageIcons.Draw(&dc, 14, CPoint(rcIcon.left, rcIcon.top), ILD_TRANSPARENT);
    pItem->rcMessageIcon = ToListRect(rcIcon);
    rcText.right -= 18;
  }
  pItem->rcChatIcon = TListRect();
  if (data.bOnline) {
    const int nWidth = pItem->nType == kContactListMostUsedEntry ? 16 : 17;
    CRect rcIcon(rcText.right - nWidth, rcText.top, rcText.right, rcText.bottom);
    if (m_pageIcons.GetSafeHandle()) m_pageIcons.Draw(&dc, 15, CPoint(rcIcon.left, rcIcon.top), ILD_TRANSPARENT);
    pItem->rcChatIcon = ToListRect(rcIcon);
    rcText.right -= nWidth;
  }
  CFont* pOld = dc.SelectObject(pItem->bOpen ? &m_boldFont : &m_normalFont);
  dc.DrawText(data.strDisplayName, &rcText, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  dc.SelectObject(pOld);
  CRect rcName = rcText;
  rcName.bottom = rcRow.top + (data.nContactType == eContactPhone ? 62 : 44);
  pItem->rcName = ToListRect(rcName);
  if (pItem->bOpen) PaintDetails(dc, pItem, rcRow);
}

// The mobile mark goes to the right of the contact icon, in the room the text's indent of 28
// leaves free.
void CContactListCtrl::PaintContactIcon(CDC& dc, const TItem* pItem, int x, int y) {
  const TContactListItemData& data = *pItem->pData;
  m_pictures.DrawContactIcon(dc, ChooseContactIcon(data, pItem->nType == kContactListMostUsedEntry),
                             CRect(x, y, x + kIconSize, y + kLine));
  if (data.bMobileMark) m_pictures.DrawMobileMark(dc, x + kIconSize + 1, y + (kLine - kIconSize) / 2 + 2);
}

void CContactListCtrl::PaintGroup(CDC& dc, TItem* pItem, const CRect& rcRow, int nIndent) {
  const bool bMostUsed = pItem->nType == kContactListMostUsedGroup;
  COLORREF crText = bMostUsed ? kMostUsedCaptionColor : GetSysColor(COLOR_WINDOWTEXT);
  if (pItem->bSelected) crText = m_crSelectedText;
  // As with contacts, the drop colour takes precedence over the selection, and that over the
  // caption's own colour.
  if (pItem->bDropMark) crText = kDropColor;
  CRect rcLine(rcRow.left, rcRow.top, rcRow.right, rcRow.top + kLine);
  const bool bEmpty = pItem->children.empty();
  // An empty group has a second line with a hint, which is why its arrow and fill are chosen apart
  // from those of a filled one.
  if (bEmpty) {
    CRect rcHint(rcRow.left + nIndent + 22, rcRow.top + kLine, rcRow.right, rcRow.bottom);
    dc.SetTextColor(pItem->bDropMark ? kDropColor : GetSysColor(COLOR_GRAYTEXT));
    dc.DrawText(bMostUsed ? Text(755, "No information available yet") : Text(668, "Drag a contact into this group"),
                &rcHint, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
  // The hint is already drawn at this point, so an empty group fills just its header line; filling
  // the whole row would wipe the hint out.
  const CRect rcFill = bEmpty ? rcLine : rcRow;
  if (pItem->bSelected) dc.FillSolidRect(&rcFill, m_crSelectedBackground);
  if (pItem->bFocus) dc.DrawFocusRect(&rcFill);
  pItem->rcHeader = ToListRect(rcLine);
  // The arrow: down for an open or empty group, right for a closed one;
  // orange while the mouse is over the group.
  const int nArrow = (pItem->bOpen || bEmpty ? CContactListPictures::eArrowDown : CContactListPictures::eArrowRight) +
                     (pItem->bHot ? 1 : 0);
  // The index is right only while the orange picture of an arrow directly follows the plain one in
  // the enumeration.
  m_pictures.DrawGroupArrow(dc, nArrow, rcRow.left + nIndent + 2, rcRow.top + (kLine - kIconSize) / 2);
  CRect rcText = rcLine;
  rcText.DeflateRect(nIndent + 22, 1, 2, 1);
  CString strCaption = pItem->pData ? pItem->pData->strDisplayName : CString();
  // The total stays 0 for the most-used group and for a group without contacts, and then no
  // figures are added. Two online contacts out of five give " ( 2 / 5 )".
  int nTotal = 0, nOnline = 0;
  if (!bMostUsed) m_model.CountGroupContacts(pItem, &nTotal, &nOnline);
  if (nTotal > 0) strCaption.AppendFormat(" ( %d / %d )", nOnline, nTotal);
  dc.SetTextColor(crText);
  CFont* pOld = dc.SelectObject(&m_boldFont);
  dc.DrawText(strCaption, &rcText, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  dc.SelectObject(pOld);
  // BeginEdit places the rename editor on this rectangle.
  pItem->rcName = ToListRect(rcText);
}

// Fills the block under the header of an open row: the picture on the left, the numbers in two
// columns beside it and, for a most-used entry, its use lines at the bottom. Number rectangles are
// stored on the way for HitZone.
void CContactListCtrl::PaintDetails(CDC& dc, TItem* pItem, const CRect& rcRow) {
  const TContactListItemData& data = *pItem->pData;
  CRect rcBlock(rcRow.left, rcRow.top + kLine, rcRow.right, rcRow.bottom);
  rcBlock.DeflateRect(2, 2);
  if (rcBlock.IsRectEmpty()) return;
  // With two or more rows selected the block takes the selection colour, so that open rows look
  // selected as a whole.
  dc.FillSolidRect(&rcBlock, m_model.GetSelectedCount() < 2 ? RGB(255, 255, 255) : m_crSelectedBackground);
  if (data.nContactType == eContactUser && m_fnLoadPicture) {
    // Read at each paint, so a picture fetched meanwhile shows at once.
    CGdiImage picture;
    if (m_fnLoadPicture(m_model.GetItemUserName(pItem), picture) && picture.MakeThumbnail(48, 48))
      picture.DrawAt(&dc, rcBlock.left + 8, rcBlock.top + 4);
  }
  CFont* pOld = dc.SelectObject(&m_underlineFont);
  dc.SetTextColor(kNumberColor);
  const bool bEntry = pItem->nType == kContactListMostUsedEntry;
  // While an approval is outstanding on either side the contact's numbers are not shown; a
  // most-used entry shows them regardless of the status.
  const bool bHideNumbers = !bEntry && (data.nStatus == eStatusWaitingForApproval || data.nStatus == eStatusShouldBeApproved);
  int nDrawn = 0, nOffset = 2;
  for (int i = 0; i < kContactListNumbers; ++i) {
    // Cleared before the number can be skipped, so an empty or hidden number cannot be hit where
    // one was drawn earlier.
    pItem->arcNumberText[i] = pItem->arcNumberIcon[i] = TListRect();
    const CString& strNumber = data.astrNumbers[i];
    if (strNumber.IsEmpty() || bHideNumbers) continue;
    CRect rcMeasure(0, 0, 0, 0);
    dc.DrawText(strNumber, &rcMeasure, DT_CALCRECT | DT_NOPREFIX);
    // The columns start at one and two thirds of the block. A block from 2 to 302 puts the first
    // number at 102, the second at 202, and the third at 102 again, 19 pixels lower. Skipped
    // numbers do not count, so no gap is left for them.
    const int x = rcBlock.left + rcBlock.Width() / 3 * (nDrawn % 2 == 0 ? 1 : 2);
    CRect rcText(x, rcBlock.top + nOffset, x + rcMeasure.Width(), rcBlock.top + nOffset + rcMeasure.Height());
    dc.DrawText(strNumber, &rcText, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    pItem->arcNumberText[i] = ToListRect(rcText);
    // The clickable icon is 16 wide and ends 14 before the text; the number's type mark, if it has
    // one, is drawn in that gap and belongs to neither hit zone.
    pItem->arcNumberIcon[i] = TListRect(rcText.left - 30, rcText.top, rcText.left - 14, rcText.bottom);
    m_pictures.DrawNumberType(dc, 0, rcText.left - 30, rcText.top);
    if (data.anNumberTypes[i] != -1) m_pictures.DrawNumberType(dc, data.anNumberTypes[i], rcText.left - 14, rcText.top);
    ++nDrawn;
    if (nDrawn % 2 == 0) nOffset += 19;
  }
  if (bEntry) {
    dc.SelectObject(&m_normalFont);
    dc.SetTextColor(kUseLineColor);
    // The table's texts serve as format strings, so a translation must keep one %u followed by one
    // %s.
    CString strCalls, strMessages;
    strCalls.Format(Text(753, "Total calls: %u   Last call: %s"), unsigned(data.nCallCount),
                    FormatUseTime(data.nLastCall).GetString());
    strMessages.Format(Text(761, "Total sms: %u   Last sms: %s"), unsigned(data.nMessageCount),
                       FormatUseTime(data.nLastMessage).GetString());
    const UINT nFlags = DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
    if (data.nCallCount > 0 && data.nMessageCount > 0) {
      CRect rcCalls(rcRow.left + 10, rcRow.bottom - 48, rcRow.right - 10, rcRow.bottom - 2);
      CRect rcMessages(rcRow.left + 20, rcRow.bottom - 20, rcRow.right - 20, rcRow.bottom - 4);
      dc.DrawText(strCalls, &rcCalls, nFlags);
      dc.DrawText(strMessages, &rcMessages, nFlags);
    } else if (data.nCallCount > 0 || data.nMessageCount > 0) {
      CRect rcLine(rcRow.left + 10, rcRow.bottom - 18, rcRow.right - 10, rcRow.bottom - 2);
      dc.DrawText(data.nCallCount > 0 ? strCalls : strMessages, &rcLine, nFlags);
    }
  }
  dc.SelectObject(pOld);
}

// Hit tests.

int CContactListCtrl::HitZone(CPoint point, CString* pNumber) {
  // Answers 1 for the message icon, 2 for the chat icon, 3 for a number's text, 4 for a number's
  // icon and 0 for the rest. pNumber may be null and is written for zones 3 and 4 only.
  TItem* pItem = m_model.HitTest(point.x, point.y);
  if (!pItem || !pItem->pData) return 0;
  if (pItem->rcMessageIcon.Contains(point.x, point.y)) return 1;
  if (pItem->rcChatIcon.Contains(point.x, point.y)) return 2;
  // A closed row still holds the number rectangles from when it was last painted open, so they
  // must not be tested.
  if (!pItem->bOpen) return 0;
  for (int nZone = 3; nZone <= 4; ++nZone) {
    for (int i = 0; i < kContactListNumbers; ++i) {
      const TListRect& rect = nZone == 3 ? pItem->arcNumberText[i] : pItem->arcNumberIcon[i];
      if (!rect.Contains(point.x, point.y)) continue;
      if (pNumber) *pNumber = pItem->pData->astrNumbers[i];
      return nZone;
    }
  }
  return 0;
}

bool CContactListCtrl::HitSmsIcon(int x, int y) { return HitZone(CPoint(x, y), nullptr) == 1; }
bool CContactListCtrl::HitChatIcon(int x, int y) { return HitZone(CPoint(x, y), nullptr) == 2; }
bool CContactListCtrl::HitNumber(int x, int y, CString* pNumber) { return HitZone(CPoint(x, y), pNumber) == 3; }
bool CContactListCtrl::HitPhoneToPhoneNumber(int x, int y, CString* pNumber) {
  return HitZone(CPoint(x, y), pNumber) == 4;
}
bool CContactListCtrl::HitItemHeader(int x, int y) {
  TItem* pItem = m_model.HitTest(x, y);
  return pItem && pItem->rcHeader.Contains(x, y);
}

// Mouse.

void CContactListCtrl::SendAction(ESlot eSlot, WPARAM wParam, const TItem* pItem) {
  // Nothing is sent without a target window, for a slot that is turned off, or for a row without
  // data. The key is a local object, so the receiver has to copy what it wants to keep.
  if (!m_hNotify || !m_anMessages[eSlot] || !pItem || !pItem->pData) return;
  TContactListKey key = {pItem->pData->strUserName, pItem->pData->nContactType};
  ::SendMessageA(m_hNotify, m_anMessages[eSlot], wParam, reinterpret_cast<LPARAM>(&key));
}

void CContactListCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
  // A click elsewhere commits a rename. This comes before the hit test, because the receiver of
  // the new name may change the rows.
  EndEdit(true);
  m_ptDown = point;
  TItem* pItem = m_model.HitTest(point.x, point.y);
  const bool bCtrl = (nFlags & MK_CONTROL) != 0, bShift = (nFlags & MK_SHIFT) != 0;
  if (!bCtrl && !bShift && pItem && m_model.GetSelectedCount() > 1 && pItem->IsGroup()) {
    if (pItem->bOpen)
      m_model.CollapseItem(pItem, true);
    else
      m_model.ExpandItem(pItem, true, false, true);
  } else if (!bCtrl && !bShift) {
    // A press on a row that is already selected changes nothing here, so that several selected
    // rows can be dragged together. If no drag follows, OnLButtonUp narrows the selection to that
    // row.
    if (!pItem) {
      m_model.ClearSelection();
      m_model.CollapseAllDetails();
    } else if (!pItem->bSelected) {
      m_model.SetFocusItem(pItem, false);
      m_model.SelectItem(pItem, true, true);
    }
  } else if (bCtrl && !bShift) {
    // Rows added with Ctrl must have the same parent as the first selected one, so a click in
    // another group is refused with a message.
    TItem* pFirst = m_model.GetFirstSelectedItem();
    if (pItem && pFirst && m_model.GetParentItem(pItem) != m_model.GetParentItem(pFirst)) {
      MessageBoxA(m_hWnd, "Sorry, you can only select multiple items in the same group", "", MB_OK);
    } else if (pItem) {
      m_model.SetFocusItem(pItem, false);
      if (pItem->bSelected)
        m_model.DeselectItem(pItem, true);
      else
        m_model.SelectItem(pItem, false, true);
    }
  } else if (pItem) {
    // A range within the row's level: between the focus-marked row and the
    // row; from the level's start without a focus mark; to its end when
    // the focus mark lies in another level.
    TItem* pAnchor = m_model.GetFocusItem();
    // Shift alone replaces the selection by the range; with Ctrl held too, the range is added to
    // it.
    if (!bCtrl) m_model.ClearSelection();
    TItem* pParent = m_model.GetParentItem(pItem);
    const std::vector<TItem*> level =
        pParent ? pParent->children : (m_model.IsFlatView() ? m_model.GetFlatList() : m_model.GetTopLevel());
    const auto indexOf = [&](const TItem* pRow) {
      auto it = std::find(level.begin(), level.end(), pRow);
      return it == level.end() ? -1 : int(it - level.begin());
    };
    // In a level of five rows, a click on row 3 selects 1 to 3 with the focus mark on row 1, 0 to
    // 3 without a focus mark, and 3 to 4 when the mark is in another level.
    const int nRow = indexOf(pItem), nAnchor = indexOf(pAnchor);
    int nFirst = 0, nLast = nRow;
    if (pAnchor && nAnchor < 0) {
      nFirst = nRow;
      nLast = int(level.size()) - 1;
    } else if (pAnchor) {
      nFirst = std::min(nRow, nAnchor);
      nLast = std::max(nRow, nAnchor);
    }
    for (int i = nFirst; i <= nLast; ++i) m_model.SelectItem(level[size_t(i)], false, false);
    m_model.SetFocusItem(pItem, false);
  }
  RepaintList();
  Default();
  SetFocus();
}

void CContactListCtrl::OnLButtonUp(UINT nFlags, CPoint point) {
  // m_bDropAllowed comes from the last mouse move and must be read before UpdateHover, which
  // resets it. With m_bDragging already false, that call finds no drop target and clears the
  // marks.
  if (m_bDragging) {
    m_bDragging = false;
    ReleaseCapture();
    if (m_bDropAllowed && m_model.GetListRect().Contains(point.x, point.y)) Drop(point);
    UpdateHover(point);  // no drag now: the marks go
    Default();
    return;
  }
  TItem* pItem = m_model.HitTest(point.x, point.y);
  // A click counts only when press and release hit the same row, and an icon or number only when
  // both fall in the same zone.
  if (pItem && pItem == m_model.HitTest(m_ptDown.x, m_ptDown.y)) {
    CString strNumber, strPressedNumber;
    const int nZone = HitZone(point, &strNumber);
    const int nPressedZone = HitZone(m_ptDown, &strPressedNumber);
    const ESlot aSlots[] = {eSlotMessageIcon, eSlotChatIcon, eSlotNumberText, eSlotNumberIcon};
    if (nZone != 0 && nZone == nPressedZone && m_hNotify && m_anMessages[aSlots[nZone - 1]]) {
      // Zones 1 to 4 map to the slots 0 to 3 of the array. For the two number zones wParam points
      // to the number's text, which is valid until the message returns.
      SendAction(aSlots[nZone - 1], nZone >= 3 ? reinterpret_cast<WPARAM>(&strNumber) : 0, pItem);
    } else if (!(nFlags & (MK_CONTROL | MK_SHIFT))) {
      // Read before the selection is changed, so that the toggle below goes by the state the row
      // had until then.
      const bool bWasOpen = pItem->bOpen;
      m_model.SelectItem(pItem, true, false);
      m_model.SetFocusItem(pItem, false);
      if (pItem->rcHeader.Contains(point.x, point.y)) {
        if (bWasOpen)
          m_model.CollapseItem(pItem, false);
        else if (IsDetailRow(pItem))
          m_model.ExpandItem(pItem, false, true, false);
        else
          m_model.ExpandItem(pItem, true, false, false);
      }
      // Comes after opening or closing, which changes the row's height.
      EnsureVisible(pItem);
      RepaintList();
    }
  }
  Default();
}

void CContactListCtrl::OnMouseMove(UINT nFlags, CPoint point) {
  // A drag needs a selection and a move of more than 2 pixels in one direction from the press: 2
  // is still a click, 3 starts the drag.
  if ((nFlags & MK_LBUTTON) && !m_bDragging &&
      (std::abs(point.x - m_ptDown.x) > 2 || std::abs(point.y - m_ptDown.y) > 2) && m_model.GetSelectedCount() > 0) {
    m_bDragging = true;
    // Null for a row at the top level. UpdateHover compares it with the target, so a drop into the
    // group the rows come from is not offered.
    m_pDragSourceGroup = m_model.GetParentItem(m_model.HitTest(point.x, point.y));
    // With the capture held, the release is reported here even when the mouse has left the window.
    SetCapture();
  }
  // The mouse leaving the window takes the hot mark off its group.
  if (!m_bTrackingLeave) {
    // Windows reports a leave once per request, so tracking is asked for again on the first move
    // after OnMouseLeave has cleared the flag.
    TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, m_hWnd, 0};
    m_bTrackingLeave = ::TrackMouseEvent(&track) != FALSE;
  }
  UpdateHover(point);
  Default();
}

LRESULT CContactListCtrl::OnMouseLeave(WPARAM, LPARAM) {
  m_bTrackingLeave = false;
  // The leave message carries no position. The cursor's own, now off the list, finds no row there,
  // and the hot mark goes.
  CPoint point;
  ::GetCursorPos(&point);
  ScreenToClient(&point);
  UpdateHover(point);
  return 0;
}

// Works out the drop target under the mouse and then walks the rows, repainting only those whose
// hot or drop mark changes. A drop is allowed exactly when at least one row got a mark.
void CContactListCtrl::UpdateHover(CPoint point) {
  m_pDropGroup = nullptr;
  m_bDropAllowed = false;
  TItem* pUnder = m_model.HitTest(point.x, point.y);
  if (m_bDragging && pUnder) m_pDropGroup = pUnder->IsGroup() ? pUnder : m_model.GetParentItem(pUnder);
  // A group never goes into itself or a group below it, so no row inside
  // a dragged group takes a drop.
  bool bInsideDragged = false;
  for (TItem* pSelected = m_model.GetFirstSelectedItem(); pSelected && m_pDropGroup;
       pSelected = m_model.GetNextSelectedItem(pSelected)) {
    if (pSelected->IsGroup() && (pSelected == m_pDropGroup || CContactListModel::IsInside(m_pDropGroup, pSelected)))
      bInsideDragged = true;
  }
  m_model.ForEachItem(
      [&](const CContactListModel::TWalkState& state) {
        TItem* pRow = state.pItem;
        bool bMark = false;
        // Over empty space the target is the top level and its rows are marked; over an ordinary
        // group it is the group and its direct children. The most-used group yields no marks and
        // so takes no drop. Contacts already at the top level have null as source, equal to the
        // null target over empty space, so nothing is marked.
        if (m_bDragging && !bInsideDragged && m_pDropGroup != m_pDragSourceGroup) {
          if (!m_pDropGroup)
            bMark = state.pParent == nullptr;
          else if (m_pDropGroup->nType == kContactListGroup)
            bMark = pRow == m_pDropGroup || state.pParent == m_pDropGroup;
          // The dragged rows themselves, and the children of a dragged group, are not marked as a
          // target.
          if (pRow->bSelected || (state.pParent && state.pParent->bSelected)) bMark = false;
        }
        if (pRow->IsGroup() && pRow->bHot != (pRow == pUnder)) {
          pRow->bHot = pRow == pUnder;
          RepaintItem(pRow);
        }
        if (bMark != pRow->bDropMark) {
          pRow->bDropMark = bMark;
          RepaintItem(pRow);
        }
        m_bDropAllowed |= bMark;
        return false;
      },
      false);
}

// A drop on a contact counts for its group, and one outside the groups sends the id 0 for the top
// level. The list does not move the rows itself; it tells the target window about each one.
void CContactListCtrl::Drop(CPoint point) {
  TItem* pTarget = m_model.HitTest(point.x, point.y);
  if (pTarget && !pTarget->IsGroup()) pTarget = m_model.GetParentItem(pTarget);
  int32_t nTargetId = pTarget && pTarget->pData ? pTarget->pData->nGroupId : 0;
  // Gathered before the first message goes out, because a receiver that changes the selection
  // would upset the walk from one selected row to the next.
  std::vector<TItem*> selected;
  for (TItem* pRow = m_model.GetFirstSelectedItem(); pRow; pRow = m_model.GetNextSelectedItem(pRow))
    selected.push_back(pRow);
  for (TItem* pRow : selected) {
    if (!pRow->pData) continue;
    // Contacts and ordinary groups have a slot each; most-used rows match neither test and are
    // passed over. The key and the ids are locals, valid until the message returns.
    if (pRow->nType == kContactListContact && m_hNotify && m_anMessages[eSlotContactDropped]) {
      TContactListKey key = {pRow->pData->strUserName, pRow->pData->nContactType};
      ::SendMessageA(m_hNotify, m_anMessages[eSlotContactDropped], reinterpret_cast<WPARAM>(&key),
                     reinterpret_cast<LPARAM>(&nTargetId));
    } else if (pRow->nType == kContactListGroup && m_hNotify && m_anMessages[eSlotGroupDropped]) {
      int32_t nGroupId = pRow->pData->nGroupId;
      ::SendMessageA(m_hNotify, m_anMessages[eSlotGroupDropped], reinterpret_cast<WPARAM>(&nGroupId),
                     reinterpret_cast<LPARAM>(&nTargetId));
    }
  }
}

void CContactListCtrl::OnLButtonDblClk(UINT, CPoint point) {
  const int nZone = HitZone(point, nullptr);
  // With a notify target, a double click on the message or chat icon is not reported, as the first
  // release of the button has already been handled as a click on that icon.
  if (!(m_hNotify && (nZone == 1 || nZone == 2))) {
    CWnd* pParent = GetParent();
    if (pParent) {
      NMHDR hdr = {m_hWnd, UINT_PTR(GetDlgCtrlID()), UINT(NM_DBLCLK)};
      pParent->SendMessage(WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
    }
  }
  Default();
  SetFocus();
}

void CContactListCtrl::OnRButtonDown(UINT, CPoint point) {
  EndEdit(true);
  TItem* pItem = m_model.HitTest(point.x, point.y);
  // A right click on a selected row leaves the selection alone, so a command chosen next can apply
  // to several rows; one on empty space clears it.
  if (!pItem) {
    m_model.ClearSelection();
    m_model.CollapseAllDetails();
  } else if (!pItem->bSelected) {
    SelectAlone(pItem, true);
  }
  Default();
  SetFocus();
}

BOOL CContactListCtrl::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT nMessage) {
  CPoint point;
  GetCursorPos(&point);
  ScreenToClient(&point);
  // Returning TRUE ends the cursor handling, which would otherwise put the default arrow back.
  if (HitZone(point, nullptr) != 0) {
    ::SetCursor(LoadCursor(nullptr, IDC_HAND));
    return TRUE;
  }
  return CWnd::OnSetCursor(pWnd, nHitTest, nMessage);
}

// Keys.

void CContactListCtrl::SelectAlone(TItem* pItem, bool bOpenDetails) {
  m_model.SelectItem(pItem, true, false);
  m_model.SetFocusItem(pItem, false);
  if (bOpenDetails) m_model.ExpandItem(pItem, false, true, true);
  // Last, because opening the details makes the row higher, and the whole of it should be in view.
  EnsureVisible(pItem);
}

// Past either end the focus goes to the search box, if it is shown, with its text selected. Going
// up also clears the selection, whereas going down keeps the last row selected.
void CContactListCtrl::MoveSelection(bool bDown) {
  TItem* pSelected = m_model.GetSelectedItem();
  TItem* pNext = bDown ? m_model.GetNextItem(pSelected, false) : m_model.GetPrevItem(pSelected, false);
  if (pNext) {
    SelectAlone(pNext, true);
    return;
  }
  if (!bDown) m_model.ClearSelection();
  if (m_model.IsSearchBoxShown()) {
    m_searchBox.SetFocus();
    m_searchBox.SetSel(0, -1);
  }
}

void CContactListCtrl::BeginEdit() {
  TItem* pItem = m_model.GetSelectedItem();
  if (!pItem || !pItem->IsGroup() || !pItem->pData || !m_groupEditor.m_hWnd) return;
  // EndEdit finds the row again by this mark through GetEditingItem.
  pItem->bEditing = true;
  EnsureVisible(pItem);
  // The caption's rectangle is stored by PaintGroup, so the row must be painted at its scrolled
  // position before rcName is read; otherwise the editor would open at the old place.
  RedrawWindow();
  const CRect rcName = ToRect(pItem->rcName);
  m_groupEditor.SetWindowText(pItem->pData->strDisplayName);
  m_groupEditor.MoveWindow(rcName.left, rcName.top, rcName.Width(), rcName.Height());
  m_groupEditor.SetSel(0, -1);
  m_groupEditor.ShowWindow(SW_SHOW);
  m_groupEditor.SetFocus();
}

// Does nothing unless the editor is visible, so the mouse handlers can call it on each press. The
// new name is sent to the target window and not written into the row here; the id and the name are
// locals, valid until the message returns.
void CContactListCtrl::EndEdit(bool bCommit) {
  if (!m_groupEditor.m_hWnd || !m_groupEditor.IsWindowVisible()) return;
  m_groupEditor.ShowWindow(SW_HIDE);
  TItem* pItem = m_model.GetEditingItem();
  if (!pItem) return;
  pItem->bEditing = false;
  SetFocus();
  if (bCommit && pItem->nType == kContactListGroup && pItem->pData && m_hNotify && m_anMessages[eSlotGroupRenamed]) {
    CString strName;
    m_groupEditor.GetWindowText(strName);
    int32_t nGroupId = pItem->pData->nGroupId;
    ::SendMessageA(m_hNotify, m_anMessages[eSlotGroupRenamed], reinterpret_cast<WPARAM>(&nGroupId),
                   reinterpret_cast<LPARAM>(&strName));
  }
}

// The paging keys are posted as scroll messages, so OnVScroll does the work for keys and bar
// alike.
void CContactListCtrl::OnKeyDown(UINT nChar, UINT, UINT) {
  switch (nChar) {
    case VK_F2: BeginEdit(); break;
    case VK_PRIOR: PostMessage(WM_VSCROLL, SB_PAGEUP, 0); break;
    case VK_NEXT: PostMessage(WM_VSCROLL, SB_PAGEDOWN, 0); break;
    case VK_END: PostMessage(WM_VSCROLL, SB_BOTTOM, 0); break;
    case VK_HOME: PostMessage(WM_VSCROLL, SB_TOP, 0); break;
    default: Default(); break;
  }
}

void CContactListCtrl::OnSearchTextChange() {
  CString strText;
  m_searchBox.GetWindowText(strText);
  m_model.SetFilterText(strText);
}

// Sees the keys of the list and its children before they are dispatched, which lets the arrow keys
// move through the rows while the search box has the focus.
BOOL CContactListCtrl::PreTranslateMessage(MSG* pMsg) {
  const bool bMine = pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd);
  if (!bMine) return CWnd::PreTranslateMessage(pMsg);
  const bool bSearchBox = pMsg->hwnd == m_searchBox.m_hWnd;
  if (pMsg->hwnd == m_groupEditor.m_hWnd && pMsg->message == WM_KEYDOWN &&
      (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
    // Return commits the new name, Escape discards it.
    EndEdit(pMsg->wParam == VK_RETURN);
    return TRUE;
  }
  // Other keys in the group editor stay with it; without this the arrow keys would move the
  // selection during a rename.
  if (pMsg->hwnd == m_groupEditor.m_hWnd) return CWnd::PreTranslateMessage(pMsg);
  if (pMsg->message == WM_KEYDOWN) {
    switch (pMsg->wParam) {
      case VK_ESCAPE:
        // Escape is used up even when there is no filter, so it does not travel on to the window
        // around the list.
        if (!m_model.GetFilterText().IsEmpty()) {
          ClearSearchBox();
          m_model.SetFilterText(CString());
        }
        return TRUE;
      case VK_UP:
      case VK_DOWN:
        // The focus is moved first, because MoveSelection may hand it back to the search box at
        // the end of the list; the other order would undo that.
        if (bSearchBox) SetFocus();
        MoveSelection(pMsg->wParam == VK_DOWN);
        return TRUE;
      case VK_LEFT:
        // In the search box, left and right are left to move the caret.
        if (!bSearchBox) m_model.CollapseItem(m_model.GetSelectedItem(), true);
        break;
      case VK_RIGHT:
        if (!bSearchBox) m_model.ExpandItem(m_model.GetSelectedItem(), true, true, true);
        break;
      default:
        break;
    }
  } else if (pMsg->message == WM_CHAR && pMsg->hwnd == m_hWnd && !m_model.IsSearchBoxShown()) {
    TypeAhead(char(pMsg->wParam));
    return TRUE;
  } else if (pMsg->message == WM_CHAR && pMsg->hwnd == m_hWnd && m_model.IsSearchBoxShown()) {
    // Typing in the list starts a search.
    m_searchBox.SetFocus();
    // With the old text selected, the typed character replaces it. The character is posted to the
    // box, since this message was meant for the list.
    m_searchBox.SetSel(0, -1);
    m_searchBox.PostMessage(WM_CHAR, pMsg->wParam, pMsg->lParam);
    return TRUE;
  }
  return CWnd::PreTranslateMessage(pMsg);
}

// Collects letters into a prefix and selects a row whose name begins with it. "a" then "n"
// searches for "an", whereas "a" twice stays "a" and moves on from the selected row.
void CContactListCtrl::TypeAhead(char ch) {
  KillTimer(kTypeAheadTimer);
  // The same letter again keeps a one-letter text: it steps through the
  // rows that begin with it.
  if (!(m_strTyped.GetLength() == 1 && m_strTyped[0] == ch)) m_strTyped += ch;
  // Stays at 1 if the setting cannot be read. The values 0 to 3 give a pause of 250 to 1000 ms, so
  // 1 means 500 ms; after a longer pause the prefix starts afresh.
  int nDelay = 1;
  SystemParametersInfoA(SPI_GETKEYBOARDDELAY, 0, &nDelay, 0);
  SetTimer(kTypeAheadTimer, UINT(250 * (std::max(0, std::min(nDelay, 3)) + 1)));
  if (TItem* pFound = m_model.FindItemByPrefix(m_strTyped, m_model.GetSelectedItem())) SelectAlone(pFound, true);
}

void CContactListCtrl::OnTimer(UINT_PTR nId) {
  if (nId == kTypeAheadTimer) {
    // A window timer repeats until it is killed, and this one is meant to fire once.
    KillTimer(kTypeAheadTimer);
    m_strTyped.Empty();
  }
  Default();
}

// The caller takes ownership of the new object; an unknown type gives null, which it has to check.
CWnd* MakePageListWindow(int nType) {
  switch (nType) {
    case 6: return new CContactListCtrl;
    case 7: return new CActiveCallListCtrl;
    case 8: return new CHistoryListCtrl;
    default: return nullptr;
  }
}
