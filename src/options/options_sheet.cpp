/*
 * Builds a modal sheet from a list of rows and one child dialog per row, and keeps the list
 * selection and the visible dialog in step. OnInitDialog fills the row table first, because the
 * list entries, their icons, the page windows and the OK handling all run over it by index. A
 * click or key in the list comes back as a change notification and leads to SelectPage, the one
 * place that shows and hides pages. OK checks the most-used size before any page is told to
 * finish, and closing by whatever route stores the selected row for the next opening.
 */
#include "options/options_sheet.h"

#include <windowsx.h>

#include "afx/afxwinapp.h"
#include "base/identity.h"
#include "options/optionsres.h"
#include "options/program_icon.h"
#include "shell/resourcestrings.h"
#include "shell/translationset.h"

namespace {

const char kSettingsSection[] = "Settings";
const char kLastPageEntry[] = "LastOptionPage";

}  // namespace

BEGIN_MESSAGE_MAP(COptionsSheetV2, CDialog)
  ON_WM_DESTROY()
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_OPTIONS_PAGE_LIST, OnPageListChanged)
  ON_COMMAND(999, OnSelectStoredRow)
  ON_MESSAGE(WM_APP + 21, OnIgnored)
END_MESSAGE_MAP()

COptionsSheetV2::COptionsSheetV2(CWnd* pParent) : CDialog(IDD_OPTIONS_SHEET, pParent) {}

COptionsSheetV2::~COptionsSheetV2() = default;

BOOL COptionsSheetV2::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(FormatResourceString(IDS_OPTIONS_CAPTION, GetBrandProductName().GetString()));
  SetProgramIcon(*this);

  m_rows = {{IDS_OPTIONS_GENERAL, IDB_OPTIONS_PAGE_GENERAL, IDD_OPTIONS_GENERAL, &m_pageGeneral},
            {IDS_OPTIONS_PRIVACY, IDB_OPTIONS_PAGE_PRIVACY, IDD_OPTIONS_PRIVACY, &m_pagePrivacy},
            {IDS_OPTIONS_NOTIFICATIONS, IDB_OPTIONS_PAGE_NOTIFICATIONS, IDD_OPTIONS_NOTIFICATIONS,
             &m_pageNotifications},
            {IDS_OPTIONS_SOUND_DEVICES, IDB_OPTIONS_PAGE_SOUND_DEVICES, IDD_OPTIONS_SOUND_DEVICES,
             &m_pageSoundDevices},
            {IDS_OPTIONS_HOTKEYS, IDB_OPTIONS_PAGE_HOTKEYS, IDD_OPTIONS_HOTKEYS, &m_pageHotKeys},
            {IDS_OPTIONS_CONNECTION, IDB_OPTIONS_PAGE_CONNECTION, IDD_OPTIONS_CONNECTION, &m_pageConnection},
            {IDS_OPTIONS_ADVANCED, IDB_OPTIONS_PAGE_ADVANCED, IDD_OPTIONS_ADVANCED, &m_pageAdvanced},
            {IDS_OPTIONS_CALL_SETTINGS, IDB_OPTIONS_PAGE_CALL_SETTINGS, IDD_OPTIONS_CALL_SETTINGS,
             &m_pageCallSettings}};
  // The optional row goes last so that the rows before it keep their numbers, which the stored
  // page number and kRowAdvanced rely on. Without it the caller ID page gets no window and OnOK's
  // loop passes it by.
  if (m_bAllowCustomCallerId)
    m_rows.push_back({IDS_OPTIONS_CALLER_ID, IDB_OPTIONS_PAGE_CALLER_ID, IDD_OPTIONS_CALLER_ID, &m_pageCallerId});

  m_pageList.SubclassDlgItem(IDC_OPTIONS_PAGE_LIST, this);
  LoadPageIcons();
  m_pageList.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  CRect rcList;
  m_pageList.GetClientRect(&rcList);
  m_pageList.InsertColumn(0, LoadResourceString(IDS_OPTIONS_COLUMN), LVCFMT_LEFT, rcList.Width());
  // Rows as high as their icons: the list has no scroll bar, and taller
  // rows would push the last pages out of sight.
  m_pageList.SetRowHeight(kRowHeight);
  for (size_t i = 0; i < m_rows.size(); ++i)
    m_pageList.InsertItem(int(i), LoadResourceString(m_rows[i].nName), int(i));

  // The pages fill the space right of the list, as high as the list.
  CRect rcPages;
  m_pageList.GetWindowRect(&rcPages);
  // MoveWindow takes a child's position in the parent's client coordinates, while GetWindowRect
  // gives screen ones. With a list from x 10 to 150 in a client area 600 wide, the pages run from
  // 160 to 590.
  ScreenToClient(&rcPages);
  CRect rcClient;
  GetClientRect(&rcClient);
  rcPages.left = rcPages.right + 10;
  rcPages.right = rcClient.right - 10;
  for (size_t i = 0; i < m_rows.size(); ++i) {
    COptionsPage* pPage = m_rows[i].pPage;
    // Every page gets its window now, shown or not, since OnOK reads the controls of all rows,
    // even of pages the user never opened.
    pPage->Create(m_rows[i].nTemplate, this);
    pPage->ShowWindow(SW_HIDE);
    pPage->MoveWindow(rcPages, TRUE);
    m_pageList.SetItemData(int(i), reinterpret_cast<DWORD_PTR>(pPage));
  }
  SelectPage(0);

  int nStart = m_nStartPage;
  // -1 asks for the page that was open last; any other value is a row chosen by the opener.
  if (nStart == -1) {
    CWinApp* pApp = AfxGetApp();
    nStart = pApp ? int(pApp->GetProfileInt(kSettingsSection, kLastPageEntry, 0)) : 0;
  }
  // The stored row may no longer exist: 8, saved while the caller ID row was present, is past the
  // end when there are only eight rows. A negative one is turned into 0 by SelectPage.
  if (nStart >= GetRowCount()) nStart = 0;
  SelectPage(nStart);

  TranslateWindow(this, false);
  m_infoWnd.Create(this);
  m_infoWnd.SetShowAlways(true);
  return TRUE;
}

void COptionsSheetV2::LoadPageIcons() {
  // The list's own image list gives each row's icon its room; the list
  // draws the icons from the pictures it is handed.
  m_iconList.Create(kIconSize, kIconSize, ILC_COLOR32 | ILC_MASK, 4, 4);
  m_pageList.SetImageList(&m_iconList, LVSIL_SMALL);
  for (size_t i = 0; i < m_rows.size(); ++i) {
    CGdiImage& icon = m_aPageIcons[i];
    if (!icon.LoadFromResource(m_rows[i].nIcon, "PNG")) continue;
    HBITMAP hBitmap = nullptr;
    icon.DrawToBitmap(&hBitmap);
    if (hBitmap) {
      // The image list makes its own copy, so the bitmap is deleted right after.
      m_iconList.Add(CBitmap::FromHandle(hBitmap), RGB(0, 0, 0));
      ::DeleteObject(hBitmap);
    }
  }
  m_pageList.SetImages(m_aPageIcons);
}

void COptionsSheetV2::SelectPage(int nRow) {
  if (nRow < 0 || nRow >= GetRowCount()) nRow = 0;
  for (int i = 0; i < GetRowCount(); ++i)
    if (i != nRow && m_rows[size_t(i)].pPage->m_hWnd) m_rows[size_t(i)].pPage->ShowWindow(SW_HIDE);
  if (m_rows[size_t(nRow)].pPage->m_hWnd) m_rows[size_t(nRow)].pPage->ShowWindow(SW_SHOW);
  // Selecting the row sends a change notification that enters SelectPage again through
  // OnPageListChanged. The nested call finds the row already selected, changes nothing and so ends
  // the recursion.
  m_pageList.SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

int COptionsSheetV2::GetSelectedRow() const {
  return m_pageList.m_hWnd ? m_pageList.GetNextItem(-1, LVNI_SELECTED) : -1;
}

void COptionsSheetV2::OnPageListChanged(NMHDR* pNotify, LRESULT* pResult) {
  const auto* pChange = reinterpret_cast<const NMLISTVIEW*>(pNotify);
  // The list also reports the row that loses the selection; only the one gaining it may switch the
  // page.
  if ((pChange->uChanged & LVIF_STATE) && (pChange->uNewState & LVIS_SELECTED)) SelectPage(pChange->iItem);
  *pResult = 0;
}

void COptionsSheetV2::OnSelectStoredRow() {
  m_pageList.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_pageList.SetFocus();
}

// A size of 0 or 11 brings up the advanced page with a hint and leaves the sheet open, before any
// page has received WM_APP.
void COptionsSheetV2::OnOK() {
  m_pageAdvanced.UpdateData(TRUE);
  const int nSize = m_pageAdvanced.m_nMostUsedSize;
  if (nSize < COptionsPageAdvanced::kMinMostUsed || nSize > COptionsPageAdvanced::kMaxMostUsed) {
    SelectPage(kRowAdvanced);
    if (CWnd* pField = m_pageAdvanced.GetDlgItem(COptionsPageAdvanced::kMostUsedSizeId)) {
      pField->SetFocus();
      m_infoWnd.ShowAtWindow(pField, 100, LoadResourceString(IDS_OPTIONS_VALUE_RANGE),
                             COptionsPageAdvanced::kMinMostUsed, COptionsPageAdvanced::kMaxMostUsed);
    }
    return;
  }
  UpdateData(TRUE);
  for (const TRow& row : m_rows) {
    row.pPage->UpdateData(TRUE);
    // Sent, not posted, so each page has finished its work before EndDialog closes the sheet.
    row.pPage->SendMessage(WM_APP, 0, 0);
  }
  EndDialog(IDOK);
}

BOOL COptionsSheetV2::PreTranslateMessage(MSG* pMsg) {
  // A click on the list that hits no row's icon or label is swallowed, so
  // the selection, and with it the page, never goes empty.
  const UINT n = pMsg->message;
  if (m_pageList.m_hWnd && pMsg->hwnd == m_pageList.m_hWnd &&
      (n == WM_LBUTTONDOWN || n == WM_RBUTTONDOWN || n == WM_LBUTTONDBLCLK || n == WM_RBUTTONDBLCLK)) {
    UINT nFlags = 0;
    const CPoint pt(GET_X_LPARAM(pMsg->lParam), GET_Y_LPARAM(pMsg->lParam));
    const int nItem = m_pageList.HitTest(pt, &nFlags);
    if (nItem < 0 || !(nFlags & (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON))) return TRUE;
  }
  return CDialog::PreTranslateMessage(pMsg);
}

void COptionsSheetV2::OnDestroy() {
  // The child windows still exist during WM_DESTROY, so the list can still be asked for its
  // selection. This runs after Cancel as well as OK.
  if (CWinApp* pApp = AfxGetApp()) pApp->WriteProfileInt(kSettingsSection, kLastPageEntry, GetSelectedRow());
  CDialog::OnDestroy();
}
