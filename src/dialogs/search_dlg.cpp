/*
 * Runs a directory search from a modeless window: OnSearch reads the fields, locks them and sends
 * the request through the kernel interface, and OnReply handles the answers until one ends the
 * search. m_bSearching and m_nRequestId tie answers to the running search; once the flag is
 * cleared, a later answer counts as a stray. Found users go into the embedded results window,
 * whose row count also decides between found and not found. Closing only hides the window, and
 * Show resets it before the next use.
 */
#include "dialogs/search_dlg.h"

#include "dialogs/dialogsres.h"
#include "shell/html_text.h"
#include "kernel/contact_message.h"
#include "kernel/language_codes.h"
#include "shell/resourcestrings.h"
#include "shell/translationset.h"

namespace {

// Entry i gets item data i + 1, which AgeBandLimits turns back into limits: "33-39" is i = 3, so
// band 4, 33 to 39.
constexpr const char* kAgeBands[] = {"20-23", "24-27", "28-32", "33-39", "40-49", "50+"};

int32_t SelectedData(HWND hDialog, int nID) {
  HWND hCombo = ::GetDlgItem(hDialog, nID);
  const LRESULT nIndex = ::SendMessageA(hCombo, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL returns -1 when nothing is selected; that reads as 0, the value for no
  // restriction.
  if (nIndex < 0) return 0;
  return int32_t(::SendMessageA(hCombo, CB_GETITEMDATA, WPARAM(nIndex), 0));
}

void AddItem(HWND hDialog, int nID, const CString& strText, int32_t nData) {
  HWND hCombo = ::GetDlgItem(hDialog, nID);
  // A sorted combo may put the item anywhere, so the data goes to the index CB_ADDSTRING returns;
  // its errors are negative.
  const LRESULT nIndex = ::SendMessageA(hCombo, CB_ADDSTRING, 0, LPARAM(LPCTSTR(strText)));
  if (nIndex >= 0) ::SendMessageA(hCombo, CB_SETITEMDATA, WPARAM(nIndex), LPARAM(nData));
}

// The combo's first item made again with a new text and its item data.
void ReplaceFirstItem(HWND hDialog, int nID, const CString& strText) {
  HWND hCombo = ::GetDlgItem(hDialog, nID);
  if (::SendMessageA(hCombo, CB_GETCOUNT, 0, 0) <= 0) return;
  // Deleting the item loses its data, so it is read first. CB_INSERTSTRING, unlike CB_ADDSTRING,
  // keeps index 0 even in a sorted combo.
  const LRESULT nData = ::SendMessageA(hCombo, CB_GETITEMDATA, 0, 0);
  ::SendMessageA(hCombo, CB_DELETESTRING, 0, 0);
  ::SendMessageA(hCombo, CB_INSERTSTRING, 0, LPARAM(LPCTSTR(strText)));
  ::SendMessageA(hCombo, CB_SETITEMDATA, 0, nData);
}

void AddGenderItems(HWND hDialog) {
  AddItem(hDialog, IDC_SEARCH_GENDER, LoadResourceString(IDS_GENDER_ANY), 0);
  AddItem(hDialog, IDC_SEARCH_GENDER, LoadResourceString(IDS_GENDER_FEMALE), 2);
  AddItem(hDialog, IDC_SEARCH_GENDER, LoadResourceString(IDS_GENDER_MALE), 1);
}

}  // namespace

BEGIN_MESSAGE_MAP(CSearchDlg, CDialog)
  ON_WM_CLOSE()
  ON_BN_CLICKED(IDC_SEARCH_START, OnSearch)
  ON_BN_CLICKED(IDC_SEARCH_STOP, OnStop)
  ON_CBN_SELCHANGE(IDC_SEARCH_COUNTRY, OnCriteriaChange)
  ON_CBN_SELCHANGE(IDC_SEARCH_LANGUAGE, OnCriteriaChange)
  ON_EN_CHANGE(IDC_SEARCH_TEXT, OnCriteriaChange)
  ON_EN_CHANGE(IDC_SEARCH_STATE, OnCriteriaChange)
  ON_EN_CHANGE(IDC_SEARCH_CITY, OnCriteriaChange)
  ON_MESSAGE(CSearchDlg::kReply, OnReply)
END_MESSAGE_MAP()

CSearchDlg::CSearchDlg(TSearchServices services)
    : CDialog(IDD_SEARCH, nullptr),
      m_services(std::move(services)),
      m_pResults(std::make_unique<CSearchResultsDlg>(m_services.results)) {}

CSearchDlg::~CSearchDlg() {
  if (m_hWnd) DestroyWindow();
}

void CSearchDlg::Show(const CString& strText) {
  // Create runs OnInitDialog, which already resets; the Reset below is for a window kept from an
  // earlier use.
  if (!m_hWnd && !Create(IDD_SEARCH, nullptr)) return;
  Reset();
  if (!strText.IsEmpty()) {
    SetDlgItemText(IDC_SEARCH_TEXT, strText);
    ::SendDlgItemMessageA(m_hWnd, IDC_SEARCH_TEXT, EM_SETSEL, 0, -1);
    ApplyCriteriaRule();
  }
  ShowWindow(SW_SHOW);
}

void CSearchDlg::CloseIfVisible() {
  if (m_hWnd && IsWindowVisible()) CloseSearch();
}

// The order matters: Reset clears the results list and reads the country combo through
// ApplyCriteriaRule, so the results window, the subclassing and the filled combos must come first.
BOOL CSearchDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CRect rcPlaceholder;
  ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_SEARCH_PLACEHOLDER), &rcPlaceholder);
  ScreenToClient(&rcPlaceholder);
  m_pResults->CreateResults(this, IDC_SEARCH_RESULTS, rcPlaceholder);
  m_pResults->ShowWindow(SW_SHOW);
  m_explanation.SubclassDlgItem(IDC_SEARCH_EXPLANATION, this);
  m_country.SubclassDlgItem(IDC_SEARCH_COUNTRY, this);
  FillCombos();
  TranslateWindow(this, false);
  Reset();
  return TRUE;
}

void CSearchDlg::Retranslate() {
  if (!m_hWnd) return;
  m_country.SetFirstItemText(LoadResourceString(IDS_ALL_COUNTRIES));
  ReplaceFirstItem(m_hWnd, IDC_SEARCH_LANGUAGE, LoadResourceString(IDS_ALL_LANGUAGES));
  ReplaceFirstItem(m_hWnd, IDC_SEARCH_AGE, LoadResourceString(IDS_ALL_AGES));
  ::SendDlgItemMessageA(m_hWnd, IDC_SEARCH_GENDER, CB_RESETCONTENT, 0, 0);
  // The three gender texts all come from the string table, so this list is rebuilt whole, while
  // the other combos get only a new first item.
  AddGenderItems(m_hWnd);
  for (int nID : {IDC_SEARCH_COUNTRY, IDC_SEARCH_LANGUAGE, IDC_SEARCH_GENDER, IDC_SEARCH_AGE})
    ::SendDlgItemMessageA(m_hWnd, nID, CB_SETCURSEL, 0, 0);
  TranslateWindow(this, false);
  // CB_SETCURSEL sends no CBN_SELCHANGE, so the rule is applied by hand.
  ApplyCriteriaRule();
}

void CSearchDlg::FillCombos() {
  if (m_flags.IsLoaded() || m_flags.LoadFromResource(IDB_COUNTRY_FLAGS, "PNG"))
    m_country.Init(m_flags, 16, 11, true, false, LoadResourceString(IDS_ALL_COUNTRIES));
  AddItem(m_hWnd, IDC_SEARCH_LANGUAGE, LoadResourceString(IDS_ALL_LANGUAGES), 0);
  for (int32_t nCode = 0; nCode <= 65534; ++nCode) {
    // The item data is the language code itself, which FillSearchInfo passes on as the criterion.
    if (IsValidLanguageCode(nCode)) AddItem(m_hWnd, IDC_SEARCH_LANGUAGE, LanguageNameFromCode(nCode, "Unknown"), nCode);
  }
  AddGenderItems(m_hWnd);
  AddItem(m_hWnd, IDC_SEARCH_AGE, LoadResourceString(IDS_ALL_AGES), 0);
  for (int i = 0; i < int(std::size(kAgeBands)); ++i) AddItem(m_hWnd, IDC_SEARCH_AGE, kAgeBands[i], i + 1);
}

void CSearchDlg::Reset() {
  for (int nID : {IDC_SEARCH_TEXT, IDC_SEARCH_STATE, IDC_SEARCH_CITY}) SetDlgItemText(nID, "");
  for (int nID : {IDC_SEARCH_COUNTRY, IDC_SEARCH_LANGUAGE, IDC_SEARCH_GENDER, IDC_SEARCH_AGE})
    ::SendDlgItemMessageA(m_hWnd, nID, CB_SETCURSEL, 0, 0);
  m_pResults->ClearResults();
  m_pResults->ShowWindow(SW_HIDE);
  SetBusy(false);
  // Cleared before EnableFields, whose ApplyCriteriaRule keeps gender and age disabled while it is
  // set.
  m_bSearching = false;
  EnableFields(true);
  ApplyCriteriaRule();
}

TSearchCriteria CSearchDlg::ReadCriteria() const {
  TSearchCriteria criteria;
  GetDlgItemText(IDC_SEARCH_TEXT, criteria.strText);
  GetDlgItemText(IDC_SEARCH_STATE, criteria.strState);
  GetDlgItemText(IDC_SEARCH_CITY, criteria.strCity);
  criteria.nCountry = m_country.GetSelectedCountry();
  criteria.nLanguage = SelectedData(m_hWnd, IDC_SEARCH_LANGUAGE);
  criteria.nGender = SelectedData(m_hWnd, IDC_SEARCH_GENDER);
  criteria.nAgeBand = SelectedData(m_hWnd, IDC_SEARCH_AGE);
  return criteria;
}

// Gender and age go back to their first item when no broad criterion is left, so ReadCriteria
// picks up no value from a combo the user can't change. With only a city and age band 2 set,
// clearing the city returns the band to 0.
void CSearchDlg::ApplyCriteriaRule() {
  const bool bNarrow = MayNarrowByGenderAndAge(ReadCriteria());
  for (int nID : {IDC_SEARCH_GENDER, IDC_SEARCH_AGE}) {
    if (!bNarrow) ::SendDlgItemMessageA(m_hWnd, nID, CB_SETCURSEL, 0, 0);
    ::EnableWindow(::GetDlgItem(m_hWnd, nID), bNarrow && !m_bSearching);
  }
}

void CSearchDlg::OnCriteriaChange() { ApplyCriteriaRule(); }

void CSearchDlg::EnableFields(bool bOn) {
  ::ShowWindow(::GetDlgItem(m_hWnd, IDC_SEARCH_STOP), bOn ? SW_HIDE : SW_SHOW);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SEARCH_STOP), !bOn);
  ::ShowWindow(::GetDlgItem(m_hWnd, IDC_SEARCH_START), bOn ? SW_SHOW : SW_HIDE);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SEARCH_START), bOn);
  for (int nID : {IDC_SEARCH_TEXT, IDC_SEARCH_COUNTRY, IDC_SEARCH_STATE, IDC_SEARCH_CITY, IDC_SEARCH_LANGUAGE,
                  IDC_SEARCH_GENDER, IDC_SEARCH_AGE})
    ::EnableWindow(::GetDlgItem(m_hWnd, nID), bOn);
  if (bOn) {
    // The loop above also enabled gender and age; the rule disables them again when no text,
    // country or language is set.
    ApplyCriteriaRule();
    ::SendDlgItemMessageA(m_hWnd, IDC_SEARCH_TEXT, EM_SETSEL, 0, -1);
  }
}

void CSearchDlg::SetBusy(bool bBusy) {
  for (int nID : {IDC_SEARCH_BUSY, IDC_SEARCH_SEARCHING})
    ::ShowWindow(::GetDlgItem(m_hWnd, nID), bBusy ? SW_SHOW : SW_HIDE);
}

void CSearchDlg::Message(UINT nString, UINT nIcon) {
  if (m_services.fnMessageBox) m_services.fnMessageBox(LoadResourceString(nString), nIcon);
}

// Cancels the request while m_bSearching still tells that one is running, then clears the flag so
// that EnableFields can open gender and age.
void CSearchDlg::EndSearch() {
  SetBusy(false);
  if (m_bSearching) m_services.pKernel->CancelRequest(m_nRequestId);
  m_bSearching = false;
  EnableFields(true);
}

void CSearchDlg::OnSearch() {
  if (!m_services.pKernel->IsLoggedOn()) {
    Message(IDS_NOT_LOGGED_ON, 0);
    return;
  }
  const TSearchCriteria criteria = ReadCriteria();
  if (!HasAnyCriterion(criteria)) {
    m_pResults->ShowMessage(LoadResourceString(IDS_SEARCH_NO_CRITERIA));
    return;
  }
  Zel::Ng::Signalling::TSignalingValues::IESearchInfoV2 info;
  FillSearchInfo(criteria, info);
  EnableFields(false);
  SetBusy(true);
  m_pResults->ShowList(false);
  // The count must start at 0: OnReply passes it on as nListed, and rows left from an earlier
  // search would turn an empty answer into kFound.
  m_pResults->ClearResults();
  if (!m_services.pKernel->SearchUsers(m_hWnd, kReply, m_nRequestId, info)) {
    // Nothing will answer: the search ends here, and Stop never shows.
    SetBusy(false);
    EnableFields(true);
    if (m_services.fnMessageBox) m_services.fnMessageBox(LoadResourceString(IDS_SEARCH_NOT_STARTED), MB_ICONERROR);
    return;
  }
  // Set only once the request is under way; an answer handled before this line would count as
  // kOtherRequest.
  m_bSearching = true;
}

// Users already listed stay in the list, and answers still on their way are taken as
// kOtherRequest.
void CSearchDlg::OnStop() {
  if (m_bSearching && m_services.pKernel->IsRequestPending(m_nRequestId)) m_services.pKernel->CancelRequest(m_nRequestId);
  m_bSearching = false;
  SetBusy(false);
  EnableFields(true);
}

LRESULT CSearchDlg::OnReply(WPARAM wParam, LPARAM lParam) {
  // The reply is this window's from here on, whatever becomes of it.
  std::unique_ptr<CVoipSignalingMessageV2> pReply(reinterpret_cast<CVoipSignalingMessageV2*>(lParam));
  TSearchReplyFacts facts = ReadSearchReply(wParam, pReply.get(), m_bSearching, m_nRequestId);
  // Taken before AddReplyUsers, so it counts the users of earlier answers only.
  facts.nListed = m_pResults->GetResultCount();
  CString strText;
  GetDlgItemText(IDC_SEARCH_TEXT, strText);
  facts.bTextIsEmail = m_services.fnIsEmailAddress && m_services.fnIsEmailAddress(strText);

  switch (ClassifySearchReply(facts)) {
    case ESearchReply::kOtherRequest:
      // While a newer search runs, its busy bar must survive the answer to an older one.
      if (!m_bSearching) SetBusy(false);
      break;
    case ESearchReply::kUsers:
      m_pResults->ShowList(true);
      // pReply is not null here: ReadSearchReply counts users only from a message it was given.
      m_pResults->AddReplyUsers(*pReply);
      break;
    case ESearchReply::kResultLimit:
      EndSearch();
      Message(IDS_SEARCH_LIMIT, MB_ICONEXCLAMATION);
      break;
    case ESearchReply::kInvite:
      EndSearch();
      m_pResults->ShowWindow(SW_HIDE);
      if (m_services.fnInvite) m_services.fnInvite(strText);
      break;
    case ESearchReply::kNotFound:
      EndSearch();
      // The search text goes into an HTML-like text: escaped.
      m_pResults->ShowMessage(strText.IsEmpty()
                                  ? LoadResourceString(IDS_SEARCH_NOTHING_FOUND)
                                  : FormatResourceString(IDS_SEARCH_NOT_FOUND, (LPCTSTR)EscapeHtmlText(strText)));
      break;
    case ESearchReply::kFound:
      EndSearch();
      m_pResults->ShowList(true);
      break;
    case ESearchReply::kFailed:
      EndSearch();
      m_pResults->ShowWindow(SW_HIDE);
      Message(IDS_SEARCH_FAILED, 0);
      break;
    case ESearchReply::kTimedOut:
      EndSearch();
      Message(IDS_SEARCH_TIMED_OUT, 0);
      break;
  }
  return 0;
}

// Hides the window rather than destroying it, so the filled combos are there for the next Show.
void CSearchDlg::CloseSearch() {
  m_pResults->ClearResults();
  if (m_bSearching && m_services.pKernel->IsRequestPending(m_nRequestId)) m_services.pKernel->CancelRequest(m_nRequestId);
  m_bSearching = false;
  SetBusy(false);
  ShowWindow(SW_HIDE);
}
