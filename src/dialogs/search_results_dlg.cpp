/*
 * Shows the users a search found as rows of a list, with buttons to view a profile or add the
 * contact. Each row owns a heap-allocated CContact through its item data: AddResult hands it over,
 * SelectedContact lends it out and ClearResults frees it. ShowList and ShowMessage switch the
 * window between the list and a text. What happens to a chosen contact is left to the callbacks in
 * m_services, which are tested before use.
 */
#include "dialogs/search_results_dlg.h"

#include "dialogs/dialog_items.h"
#include "dialogs/dialogsres.h"
#include "kernel/contact_message.h"
#include "dialogs/profile_rules.h"
#include "kernel/language_codes.h"
#include "records/country_table.h"
#include "shell/resourcestrings.h"
#include "shell/translationset.h"
#include "ui/sortclass.h"

namespace {

struct TColumn {
  UINT nString;
  int nWidth;
};
constexpr TColumn kColumns[] = {{IDS_RESULTS_USERNAME, 150}, {IDS_RESULTS_DISPLAYNAME, 150},
                                {IDS_RESULTS_COUNTRY, 75},   {IDS_RESULTS_CITY, 75},
                                {IDS_RESULTS_LANGUAGE, 75}};

}  // namespace

// The list's header control has id 0 and may send its click in the ANSI or the Unicode form, so
// both lead to OnHeaderClick.
BEGIN_MESSAGE_MAP(CSearchResultsDlg, CDialog)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_RESULTS_LIST, OnItemChanged)
  ON_NOTIFY(NM_DBLCLK, IDC_RESULTS_LIST, OnDoubleClick)
  ON_NOTIFY(HDN_ITEMCLICKA, 0, OnHeaderClick)
  ON_NOTIFY(HDN_ITEMCLICKW, 0, OnHeaderClick)
  ON_BN_CLICKED(IDC_RESULTS_VIEW_PROFILE, ViewProfile)
  ON_BN_CLICKED(IDC_RESULTS_ADD, AddSelected)
END_MESSAGE_MAP()

CSearchResultsDlg::CSearchResultsDlg(TSearchResultsServices services)
    : CDialog(IDD_SEARCH_RESULTS, nullptr), m_services(std::move(services)) {}

CSearchResultsDlg::~CSearchResultsDlg() {
  if (m_list.m_hWnd) ClearResults();
}

BOOL CSearchResultsDlg::CreateResults(CWnd* pParent, UINT nControlId, const RECT& rect) {
  if (!Create(IDD_SEARCH_RESULTS, pParent)) return FALSE;
  ::SetWindowLongPtrA(m_hWnd, GWLP_ID, LONG_PTR(nControlId));
  MoveWindow(&rect);
  return TRUE;
}

BOOL CSearchResultsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  TranslateWindow(this, false);
  m_list.SubclassDlgItem(IDC_RESULTS_LIST, this);
  m_message.SubclassDlgItem(IDC_RESULTS_MESSAGE, this);
  for (int i = 0; i < int(std::size(kColumns)); ++i) {
    m_list.InsertColumn(i, LoadResourceString(kColumns[i].nString), LVCFMT_LEFT, kColumns[i].nWidth);
  }
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  // With no column chosen yet, the state starts as column 0 ascending, so a first click on that
  // header sorts descending.
  if (m_nSortColumn == -1) {
    m_bAscending = true;
    m_nSortColumn = 0;
  }
  return TRUE;
}

void CSearchResultsDlg::ClearResults() {
  // The rows hold the pointers to the contacts, so these are deleted before the rows go.
  for (int i = 0; i < m_list.GetItemCount(); ++i) delete reinterpret_cast<CContact*>(m_list.GetItemData(i));
  m_list.DeleteAllItems();
}

void CSearchResultsDlg::ShowList(bool bShow) {
  if (bShow) {
    ShowWindow(SW_SHOW);
    EnableWindow(TRUE);
  }
  ShowItem(m_hWnd, IDC_RESULTS_LIST, bShow);
  EnableItem(m_hWnd, IDC_RESULTS_LIST, bShow);
  for (int nID : {IDC_RESULTS_COUNTER, IDC_RESULTS_FRAME, IDC_RESULTS_VIEW_PROFILE, IDC_RESULTS_ADD})
    ShowItem(m_hWnd, nID, bShow);
  // The buttons act on the selected row, so showing the list enables them only when there is one.
  const bool bSelected = SelectedContact() != nullptr;
  EnableItem(m_hWnd, IDC_RESULTS_VIEW_PROFILE, bShow && bSelected);
  EnableItem(m_hWnd, IDC_RESULTS_ADD, bShow && bSelected);
  ShowItem(m_hWnd, IDC_RESULTS_MESSAGE, false);
}

// Users come either as a list or as a single element. The else branch does not test for the single
// one, so the caller must pass a reply that carries a user, as OnReply does under kUsers.
void CSearchResultsDlg::AddReplyUsers(const CVoipSignalingMessageV2& reply) {
  if (reply.IsListPresent(CVoipSignalingMessageV2::eUserInfoV2)) {
    for (const auto& element : reply.m_lstUserInfoV2) {
      auto* pContact = new CContact;
      ContactFromMessage(reply, *pContact, &element);
      AddResult(pContact);
    }
  } else {
    auto* pContact = new CContact;
    ContactFromMessage(reply, *pContact);
    AddResult(pContact);
  }
}

// Takes over pContact: the row owns it from SetItemData on, and it is deleted here if no row could
// be made.
void CSearchResultsDlg::AddResult(CContact* pContact) {
  const int nRow = m_list.InsertItem(m_list.GetItemCount(), pContact->m_strUserName);
  if (nRow < 0) {
    delete pContact;
    return;
  }
  if (!IsEchoTestUser(pContact->m_strUserName)) {
    // The display name stands in only when the three names and the company are all empty; a
    // company alone is enough for the formatted name.
    const bool bNoNames = pContact->m_strFirstName.IsEmpty() && pContact->m_strMiddleName.IsEmpty() &&
                          pContact->m_strLastName.IsEmpty() && pContact->m_strCompany.IsEmpty();
    m_list.SetItemText(nRow, 1, bNoNames ? pContact->m_strDisplayName : FormatContactName(*pContact, "FMLC"));
    m_list.SetItemText(nRow, 2, CountryNameFromCode(pContact->m_nCountry, ""));
    m_list.SetItemText(nRow, 3, pContact->m_strCity);
    m_list.SetItemText(nRow, 4,
                       IsValidLanguageCode(pContact->m_nLanguage) ? LanguageNameFromCode(pContact->m_nLanguage, "Unknown")
                                                                  : CString());
  }
  m_list.SetItemData(nRow, DWORD_PTR(pContact));
  SetDlgItemText(IDC_RESULTS_COUNTER, FormatResourceString(IDS_RESULTS_FOUND, m_list.GetItemCount()));
}

// Hides the list without emptying it, so GetResultCount still counts its rows.
void CSearchResultsDlg::ShowMessage(const CString& strHtml) {
  ShowWindow(SW_SHOW);
  for (int nID : {IDC_RESULTS_LIST, IDC_RESULTS_COUNTER, IDC_RESULTS_FRAME, IDC_RESULTS_VIEW_PROFILE, IDC_RESULTS_ADD})
    ShowItem(m_hWnd, nID, false);
  ShowItem(m_hWnd, IDC_RESULTS_MESSAGE, true);
  m_message.SetWindowText(strHtml);
}

CString CSearchResultsDlg::GetMessageText() const {
  CString strText;
  GetDlgItemText(IDC_RESULTS_MESSAGE, strText);
  return strText;
}

int CSearchResultsDlg::GetResultCount() const { return m_list.GetItemCount(); }

void CSearchResultsDlg::SortColumn(int nColumn) {
  // Another column starts ascending, the same one reverses: from column 0 ascending, a click on 0
  // sorts descending, then a click on 3 sorts column 3 ascending. A negative nColumn sorts again
  // by the current column and direction.
  if (nColumn >= 0) {
    m_bAscending = nColumn != m_nSortColumn ? true : !m_bAscending;
    m_nSortColumn = nColumn;
  }
  if (m_nSortColumn < 0) return;
  CSortClass sort(&m_list, m_nSortColumn);
  sort.Sort(m_bAscending, CSortClass::eText);
}

// The contact still belongs to the row and is gone after ClearResults. Null before the list exists
// or with no row selected.
const CContact* CSearchResultsDlg::SelectedContact() const {
  if (!m_list.m_hWnd) return nullptr;
  const int nRow = m_list.GetNextItem(-1, LVNI_SELECTED);
  return nRow < 0 ? nullptr : reinterpret_cast<const CContact*>(m_list.GetItemData(nRow));
}

void CSearchResultsDlg::OnItemChanged(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  const CContact* pContact = SelectedContact();
  // A profile window already on show follows the selection.
  if (pContact && m_services.fnIsProfileVisible && m_services.fnIsProfileVisible()) ViewProfile();
  EnableItem(m_hWnd, IDC_RESULTS_VIEW_PROFILE, pContact != nullptr);
  EnableItem(m_hWnd, IDC_RESULTS_ADD, pContact != nullptr);
}

void CSearchResultsDlg::OnDoubleClick(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  ViewProfile();
}

void CSearchResultsDlg::OnHeaderClick(NMHDR* pHeader, LRESULT* pResult) {
  *pResult = 0;
  SortColumn(reinterpret_cast<NMHEADERA*>(pHeader)->iItem);
}

// Tries three sources in order: the stored contact, the user's own profile, the search result.
// Only the last passes true, the case of a user who is neither stored nor the own account.
void CSearchResultsDlg::ViewProfile() {
  const CContact* pContact = SelectedContact();
  if (!pContact || !m_services.fnShowProfile) return;
  CContact stored;
  if (m_services.fnFindStoredContact &&
      m_services.fnFindStoredContact(pContact->m_strUserName, int32_t(pContact->m_eKind), stored)) {
    m_services.fnShowProfile(stored, false);
  } else if (m_services.fnOwnUserName && pContact->m_strUserName == m_services.fnOwnUserName() &&
             m_services.fnOwnProfile) {
    m_services.fnShowProfile(m_services.fnOwnProfile(), false);
  } else {
    m_services.fnShowProfile(*pContact, true);
  }
}

void CSearchResultsDlg::AddSelected() {
  const CContact* pContact = SelectedContact();
  // The callback gets a reference to the row's own contact, so it must copy what it keeps past the
  // next ClearResults.
  if (pContact && m_services.fnAddContact) m_services.fnAddContact(*pContact);
}

void CSearchResultsDlg::CallSelected() {
  const CContact* pContact = SelectedContact();
  if (pContact && m_services.fnCallContact) m_services.fnCallContact(*pContact);
}
