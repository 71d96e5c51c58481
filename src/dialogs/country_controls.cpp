/*
 * Fills a combo box or list box with countries and paints their rows. Fill adds a row's text, then
 * hangs a heap-allocated TCountryItem on it as item data; drawing, searching and reading the
 * selection all go through that pointer. One implementation serves both controls, with bCombo
 * choosing between the CB_ and LB_ messages. The records and their flag bitmaps live until
 * WM_DESTROY, when OnDestroy frees them while the window can still be asked for its items.
 */
#include "dialogs/country_controls.h"

#include "dialogs/country_codes.h"
#include "records/country_table.h"
#include "ui/gdiimagegrid.h"

namespace {

constexpr int kMargin = 3;
constexpr int kCallingCodeGap = 5;
constexpr COLORREF kCallingCodeColour = RGB(192, 192, 192);

// Picks the message number for the kind of control, since combo and list boxes use different
// numbers for the same operation: Msg(true, CB_ADDSTRING, LB_ADDSTRING) gives CB_ADDSTRING.
UINT Msg(bool bCombo, UINT nCombo, UINT nList) { return bCombo ? nCombo : nList; }

}  // namespace

bool CCountryCtrl::Fill(CWnd& list, bool bCombo, const CGdiImage& image, int nCellWidth, int nCellHeight,
                        bool bFlagRight, bool bShowCallingCode, LPCTSTR pszFirstItem) {
  // These checks come before any member is changed, so a call that fails here leaves the control
  // unfilled and Fill can be tried again with another image.
  if (m_bFilled || !image.IsLoaded()) return false;
  CGdiImageGrid grid;
  if (!grid.Load(image, SIZE{nCellWidth, nCellHeight})) return false;
  m_bFlagRight = bFlagRight;
  m_nCellWidth = nCellWidth;
  m_nCellHeight = nCellHeight;
  m_bShowCallingCode = bShowCallingCode;

  const UINT nAdd = Msg(bCombo, CB_ADDSTRING, LB_ADDSTRING);
  const UINT nSetData = Msg(bCombo, CB_SETITEMDATA, LB_SETITEMDATA);
  if (pszFirstItem) {
    // The leading item keeps nCode 0 and no flag, so CodeOf gives the same answer for it as for no
    // selection.
    auto* pItem = new TCountryItem;
    pItem->strName = pszFirstItem;
    const int nIndex = int(list.SendMessage(nAdd, 0, LPARAM(pszFirstItem)));
    // The index comes from the control because a sorted one chooses the position itself. Error
    // results are negative; the record then has no row to own it and is deleted at once.
    if (nIndex >= 0) {
      list.SendMessage(nSetData, WPARAM(nIndex), LPARAM(pItem));
    } else {
      delete pItem;
    }
  }
  // ISO 3166-1 numeric codes have at most three digits, so this range covers them all; numbers
  // without a table entry are skipped.
  for (int32_t nCode = 0; nCode <= 999; ++nCode) {
    if (!IsValidCountryCode(nCode)) continue;
    const CString strName = CountryNameFromCode(nCode, "Unknown");
    const int nIndex = int(list.SendMessage(nAdd, 0, LPARAM(LPCTSTR(strName))));
    if (nIndex < 0) continue;
    TFlagCell cell{};
    if (!FlagCellOfCountry(nCode, cell)) continue;
    CGdiImage flag;
    if (!grid.GetCell(cell.nColumn, cell.nRow, flag)) continue;
    CString strInternational, strTrunk, strCalling;
    GetCountryDialingInfo(nCode, strInternational, strTrunk, strCalling);
    auto* pItem = new TCountryItem;
    // The record takes over the bitmap, and FreeItems deletes it together with the record.
    pItem->hFlag = flag.GetHBitmap();
    pItem->strName = strName;
    pItem->nCode = nCode;
    pItem->strCallingCode = strCalling;
    list.SendMessage(nSetData, WPARAM(nIndex), LPARAM(pItem));
  }
  m_bFilled = true;
  return true;
}

void CCountryCtrl::FreeItems(CWnd& list, bool bCombo) {
  const int nCount = int(list.SendMessage(Msg(bCombo, CB_GETCOUNT, LB_GETCOUNT)));
  for (int i = 0; i < nCount; ++i) {
    const LRESULT nData = list.SendMessage(Msg(bCombo, CB_GETITEMDATA, LB_GETITEMDATA), WPARAM(i));
    // 0 means a row without a record, and -1 is the control's error result; neither may be used as
    // a pointer.
    if (nData == 0 || nData == LRESULT(-1)) continue;
    auto* pItem = reinterpret_cast<TCountryItem*>(nData);
    if (pItem->hFlag) ::DeleteObject(pItem->hFlag);
    delete pItem;
    // Clearing the item data keeps a later draw or lookup from following the pointer just deleted,
    // and makes a second pass harmless.
    list.SendMessage(Msg(bCombo, CB_SETITEMDATA, LB_SETITEMDATA), WPARAM(i), 0);
  }
}

int CCountryCtrl::FindCode(const CWnd& list, bool bCombo, int32_t nCode) const {
  const int nCount = int(list.SendMessage(Msg(bCombo, CB_GETCOUNT, LB_GETCOUNT)));
  for (int i = 0; i < nCount; ++i) {
    // CodeOf also returns 0 for a row without a record, so the item data is tested as well;
    // otherwise a search for 0 could stop at such a row.
    if (CodeOf(list, bCombo, i) == nCode && list.SendMessage(Msg(bCombo, CB_GETITEMDATA, LB_GETITEMDATA), WPARAM(i)))
      return i;
  }
  return -1;
}

// Returns 0 for a negative index, which is what GetCurSel gives without a selection, and for a row
// without a record.
int32_t CCountryCtrl::CodeOf(const CWnd& list, bool bCombo, int nIndex) const {
  if (nIndex < 0) return 0;
  const LRESULT nData = list.SendMessage(Msg(bCombo, CB_GETITEMDATA, LB_GETITEMDATA), WPARAM(nIndex));
  if (nData == 0 || nData == LRESULT(-1)) return 0;
  return reinterpret_cast<const TCountryItem*>(nData)->nCode;
}

// Paints in a fixed order: background, flag, calling code, name. The name comes last because its
// right edge depends on the measured width of the calling code. With a null pItem just the
// background is painted.
void CCountryCtrl::DrawCountryItem(HWND hList, const TCountryItem* pItem, LPDRAWITEMSTRUCT pDraw) const {
  // Windows sends itemID -1 for an empty control, so there is no row to draw.
  if (int(pDraw->itemID) < 0) return;
  // Only the rows in the visible range are drawn.
  RECT rcClient;
  ::GetClientRect(hList, &rcClient);
  const int nItemHeight = pDraw->rcItem.bottom - pDraw->rcItem.top;
  // The height test keeps the division below from dividing by zero for a row one pixel high. A
  // null hList skips the range check and the row is drawn.
  if (hList && nItemHeight > 1) {
    const int nFirst = ::GetScrollPos(hList, SB_VERT);
    // For a client height of 100, rows of 21 and a first row of 10, this gives 10 + 100 / 20 + 1 =
    // 16, so rows 10 to 16 are drawn.
    const int nLast = nFirst + (rcClient.bottom - rcClient.top) / (nItemHeight - 1) + 1;
    // Only full redraws of list rows are dropped; changes of selection or focus and the combo
    // box's edit part are painted regardless of the scroll position.
    if ((pDraw->itemAction & ODA_DRAWENTIRE) && !(pDraw->itemState & ODS_COMBOBOXEDIT) &&
        (int(pDraw->itemID) < nFirst || int(pDraw->itemID) > nLast))
      return;
  }
  HDC hDC = pDraw->hDC;
  const COLORREF crOldText = ::GetTextColor(hDC);
  const COLORREF crOldBack = ::GetBkColor(hDC);
  RECT rc = pDraw->rcItem;
  if (pDraw->itemState & ODS_SELECTED) {
    ::SetTextColor(hDC, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
    ::SetBkColor(hDC, ::GetSysColor(COLOR_HIGHLIGHT));
    ::FillRect(hDC, &rc, ::GetSysColorBrush(COLOR_HIGHLIGHT));
  } else {
    HBRUSH hBrush = ::CreateSolidBrush(::GetBkColor(hDC));
    ::FillRect(hDC, &rc, hBrush);
    ::DeleteObject(hBrush);
  }
  HGDIOBJ hOldFont = ::SelectObject(hDC, ::GetStockObject(DEFAULT_GUI_FONT));
  if (pItem) {
    rc.left += kMargin;
    rc.right -= kMargin;
    RECT rcFlag = rc;
    RECT rcName = rc;
    RECT rcCalling = rc;
    // For a row from 0 to 200 and a cell width of 20, rc runs from 3 to 197. With the flag on the
    // right, it starts at 177, the name ends at 174 and the calling code at 172. With the flag on
    // the left, it spans 3 to 23, the name starts at 26 and the calling code ends at 192.
    if (m_bFlagRight) {
      rcFlag.left = rc.right - m_nCellWidth;
      rcName.right = rcFlag.left - kMargin;
      rcCalling.right = rcFlag.left - kCallingCodeGap;
    } else {
      rcFlag.right = rc.left + m_nCellWidth;
      rcName.left = rcFlag.right + kMargin;
      rcCalling.right = rc.right - kCallingCodeGap;
    }
    const int nItem = rc.bottom - rc.top;
    // Centres the flag vertically: a row of 20 and a cell of 16 give an offset of 2. A flag taller
    // than the row starts at the row's top.
    rcFlag.top = rc.top + (nItem > m_nCellHeight ? (nItem - m_nCellHeight) / 2 : 0);
    if (pItem->hFlag) {
      ::DrawStateA(hDC, nullptr, nullptr, LPARAM(pItem->hFlag), 0, rcFlag.left, rcFlag.top, m_nCellWidth,
                   m_nCellHeight, DST_BITMAP);
    }
    if (m_bShowCallingCode && !pItem->strCallingCode.IsEmpty()) {
      const CString strCalling = "+" + pItem->strCallingCode;
      // DT_CALCRECT overwrites the rectangle it is given, so the width is measured on a copy and
      // rcCalling stays intact for the real drawing.
      RECT rcText = rcCalling;
      ::DrawTextA(hDC, strCalling, -1, &rcText, DT_CALCRECT | DT_SINGLELINE);
      const int nWidth = rcText.right - rcText.left;
      ::SetTextColor(hDC, kCallingCodeColour);
      ::DrawTextA(hDC, strCalling, -1, &rcCalling, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
      // Ends the name where the calling code begins, so a long name gets an ellipsis instead of
      // running into the number. The parentheses around std::min keep a min macro from windows.h
      // from expanding.
      rcName.right = (std::min)(rcName.right, rcCalling.right - nWidth);
      ::SetTextColor(hDC, (pDraw->itemState & ODS_SELECTED) ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : crOldText);
    }
    ::DrawTextA(hDC, pItem->strName, -1, &rcName, DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
  ::SelectObject(hDC, hOldFont);
  ::SetTextColor(hDC, crOldText);
  ::SetBkColor(hDC, crOldBack);
}

// --- Combo box ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CCountryComboBox, CComboBox)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

void CCountryComboBox::PreSubclassWindow() {
  ModifyStyle(WS_BORDER, WS_VISIBLE | WS_TABSTOP | 0x80);
  ModifyStyleEx(WS_EX_CLIENTEDGE, WS_EX_NOPARENTNOTIFY);
}

void CCountryComboBox::SetFirstItemText(LPCTSTR pszText) {
  if (GetCount() <= 0) return;
  auto* pItem = reinterpret_cast<TCountryItem*>(GetItemData(0));
  // A first item with a country code means the box was filled without a leading text, so it is
  // left alone.
  if (!pItem || pItem->nCode != 0) return;
  // Deleting the selected row loses the selection, so the index is kept and set again below; the
  // row count ends up the same, so it still fits.
  const int nSelected = GetCurSel();
  pItem->strName = pszText;
  // The item is made again with its record, so the box's own text (which
  // keyboard search and accessibility read) changes too.
  DeleteString(0);
  // InsertString does not sort, unlike AddString, so the item stays at index 0.
  InsertString(0, pszText);
  SetItemData(0, reinterpret_cast<DWORD_PTR>(pItem));
  SetCurSel(nSelected);
}

bool CCountryComboBox::Init(const CGdiImage& image, int nCellWidth, int nCellHeight, bool bFlagRight,
                            bool bShowCallingCode, LPCTSTR pszFirstItem) {
  return Fill(*this, true, image, nCellWidth, nCellHeight, bFlagRight, bShowCallingCode, pszFirstItem);
}

int CCountryComboBox::SelectCountry(int32_t nCode) {
  const int nIndex = FindCode(*this, true, nCode);
  if (nIndex >= 0) SetCurSel(nIndex);
  return nIndex;
}

int32_t CCountryComboBox::GetSelectedCountry() const { return CodeOf(*this, true, GetCurSel()); }

void CCountryComboBox::DrawItem(LPDRAWITEMSTRUCT pDraw) {
  const LRESULT nData = int(pDraw->itemID) >= 0 ? SendMessage(CB_GETITEMDATA, pDraw->itemID) : 0;
  // The drop-down list is a window of its own, and its scroll position is the one DrawCountryItem
  // needs. The size field must be set before the call.
  COMBOBOXINFO info = {sizeof(info)};
  HWND hList = GetComboBoxInfo(&info) ? info.hwndList : nullptr;
  DrawCountryItem(hList, nData && nData != LRESULT(-1) ? reinterpret_cast<const TCountryItem*>(nData) : nullptr,
                  pDraw);
}

void CCountryComboBox::OnDestroy() {
  FreeItems(*this, true);
  CComboBox::OnDestroy();
}

// --- List box -----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CCountryListBox, CListBox)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

void CCountryListBox::PreSubclassWindow() {
  ModifyStyle(0, WS_VISIBLE | WS_BORDER | WS_TABSTOP | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_SORT);
  ModifyStyleEx(WS_EX_CLIENTEDGE, WS_EX_NOPARENTNOTIFY);
}

int CCountryListBox::SelectCountry(int32_t nCode) {
  const int nIndex = FindCode(*this, false, nCode);
  if (nIndex >= 0) SetCurSel(nIndex);
  return nIndex;
}

int32_t CCountryListBox::GetSelectedCountry() const { return CodeOf(*this, false, GetCurSel()); }

void CCountryListBox::DrawItem(LPDRAWITEMSTRUCT pDraw) {
  const LRESULT nData = int(pDraw->itemID) >= 0 ? SendMessage(LB_GETITEMDATA, pDraw->itemID) : 0;
  // A list box scrolls itself, so its own window serves for the visible-range check.
  DrawCountryItem(m_hWnd, nData && nData != LRESULT(-1) ? reinterpret_cast<const TCountryItem*>(nData) : nullptr,
                  pDraw);
}

void CCountryListBox::OnDestroy() {
  FreeItems(*this, false);
  CListBox::OnDestroy();
}
