/*
 * Implements the two forms inside the add-contact dialog. On the phone page, each edit reads the
 * whole form again to decide whether Add is enabled and how many number rows show; a sent contact
 * swaps Add for Clear Fields. The user page hands its text to the dialog and swaps Search for Stop
 * until the dialog answers with kSearchFinished. The input lives in the controls themselves, so
 * CreatePage must come before any reading or filling.
 */
#include "dialogs/add_contact_pages.h"

#include "dialogs/add_contact_dlg.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialogsres.h"
#include "shell/translationset.h"

namespace {

// The five markers (bold red) and then the two notes' markers and texts.
constexpr int kMarkerIds[] = {IDC_PHONE_MARK_FIRST,      IDC_PHONE_MARK_MIDDLE,       IDC_PHONE_MARK_LAST,
                              IDC_PHONE_MARK_COMPANY,    IDC_PHONE_MARK_NUMBER,       IDC_PHONE_NOTE_NAME_MARK,
                              IDC_PHONE_NOTE_NUMBER_MARK, IDC_PHONE_NOTE_NAME,        IDC_PHONE_NOTE_NUMBER};
// Entries 0 to 6 of the list are red and bold, 7 and 8 grey, so its order matters. m_markers has 9
// places for these 9 ids; a longer list needs a larger array.
constexpr int kRedMarkers = 7;

// Gives the lower edge of the frame in the page's client coordinates, as the dialog's Layout
// expects. With the page's client area starting at screen height 300 and the frame ending at 520,
// the result is 220.
int FrameBottomOf(HWND hPage, int nFrame) {
  RECT rc;
  ::GetWindowRect(::GetDlgItem(hPage, nFrame), &rc);
  ::MapWindowPoints(nullptr, hPage, reinterpret_cast<POINT*>(&rc), 2);
  return rc.bottom;
}

// True when the focus is in the list or in one of its parts.
bool FocusInCombo(HWND hCombo) {
  HWND hFocus = ::GetFocus();
  // Without this check, no focus at all could match a part of the list that has no window.
  if (!hFocus || !hCombo) return false;
  if (hFocus == hCombo) return true;
  COMBOBOXINFO info = {};
  // GetComboBoxInfo fails unless the size is filled in.
  info.cbSize = sizeof(info);
  if (!::GetComboBoxInfo(hCombo, &info)) return false;
  return hFocus == info.hwndItem || hFocus == info.hwndList;
}

}  // namespace

// The index is the row, the same as in the form's astrNumbers, and the dialog uses the list to
// check the fields. The type lists have no such table: they are reached as IDC_PHONE_TYPE1 plus
// the row, so their ids must be consecutive.
const int CAddContactPagePSTN::kNumberIds[kContactNumbers] = {IDC_PHONE_NUMBER1, IDC_PHONE_NUMBER2, IDC_PHONE_NUMBER3,
                                                              IDC_PHONE_NUMBER4, IDC_PHONE_NUMBER5};

BEGIN_MESSAGE_MAP(CAddContactPagePSTN, CDialog)
  ON_WM_DESTROY()
  ON_BN_CLICKED(IDC_PHONE_ADD, AddContact)
  ON_BN_CLICKED(IDC_PHONE_CLEAR, ClearFields)
  ON_EN_CHANGE(IDC_PHONE_FIRST, OnFieldChange)
  ON_EN_CHANGE(IDC_PHONE_MIDDLE, OnFieldChange)
  ON_EN_CHANGE(IDC_PHONE_LAST, OnFieldChange)
  ON_EN_CHANGE(IDC_PHONE_COMPANY, OnFieldChange)
  ON_EN_CHANGE(IDC_PHONE_NUMBER1, OnFieldChange)
  ON_EN_CHANGE(IDC_PHONE_NUMBER2, OnFieldChange)
  ON_EN_CHANGE(IDC_PHONE_NUMBER3, OnFieldChange)
  ON_EN_CHANGE(IDC_PHONE_NUMBER4, OnFieldChange)
  ON_EN_CHANGE(IDC_PHONE_NUMBER5, OnFieldChange)
END_MESSAGE_MAP()

BOOL CAddContactPagePSTN::CreatePage(CWnd* pParent) { return Create(IDD_ADD_PHONE_PAGE, pParent); }

BOOL CAddContactPagePSTN::OnInitDialog() {
  CDialog::OnInitDialog();
  TranslateWindow(this, false);
  m_balloon.Create(this);
  m_balloon.SetShowAlways(true);
  m_instruction.SubclassDlgItem(IDC_PHONE_INSTRUCTION, this);
  m_country.SubclassDlgItem(IDC_PHONE_COUNTRY, this);
  // The list is set up only if the flag image loads, and only after SubclassDlgItem has attached
  // the control.
  if (m_flags.LoadFromResource(IDB_COUNTRY_FLAGS, "PNG")) m_country.Init(m_flags, 16, 11, true, false, "");
  for (int i = 0; i < int(std::size(kMarkerIds)); ++i) m_markers[i].SubclassDlgItem(kMarkerIds[i], this);
  StyleMarkers();
  for (int nRow = 0; nRow < kContactNumbers; ++nRow) {
    // No empty item here: the item index is one less than the type.
    for (size_t nType = 1; nType < std::size(kNumberTypeItems); ++nType)
      ::SendDlgItemMessageA(m_hWnd, IDC_PHONE_TYPE1 + nRow, CB_ADDSTRING, 0, LPARAM(kNumberTypeItems[nType]));
    ::SendDlgItemMessageA(m_hWnd, kNumberIds[nRow], EM_LIMITTEXT, 39, 0);
  }
  // These limits bind what the user types or pastes; text set by the program, such as a prefilled
  // name, can be longer.
  const std::pair<int, int> limits[] = {{IDC_PHONE_FIRST, 39},   {IDC_PHONE_MIDDLE, 19}, {IDC_PHONE_LAST, 39},
                                        {IDC_PHONE_COMPANY, 39}, {IDC_PHONE_EMAIL, 79},  {IDC_PHONE_ADDRESS, 39},
                                        {IDC_PHONE_ZIP, 14},     {IDC_PHONE_CITY, 39},   {IDC_PHONE_STATE, 39}};
  for (const auto& limit : limits) ::SendDlgItemMessageA(m_hWnd, limit.first, EM_LIMITTEXT, WPARAM(limit.second), 0);
  return TRUE;
}

void CAddContactPagePSTN::StyleMarkers() {
  // The bold font is derived once from the page's own font. Later calls, as after a change of
  // language, use it again and only reapply colours and fonts.
  if (!m_boldFont.GetSafeHandle()) {
    LOGFONT font = {};
    ::GetObjectA(HFONT(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)), sizeof(font), &font);
    font.lfWeight = FW_BOLD;
    m_boldFont.CreateFontIndirect(&font);
  }
  for (int i = 0; i < int(std::size(kMarkerIds)); ++i) {
    const bool bRed = i < kRedMarkers;
    m_markers[i].SetTextColor(bRed ? RGB(255, 0, 0) : RGB(128, 128, 128));
    if (bRed) m_markers[i].SetFont(&m_boldFont, TRUE);
  }
}

void CAddContactPagePSTN::OnDestroy() {
  m_balloon.Hide();
  CDialog::OnDestroy();
}

int CAddContactPagePSTN::FrameBottom() const { return FrameBottomOf(m_hWnd, IDC_PHONE_FRAME); }

// Collects the form from the controls as they stand, unchecked. The group has no control here: it
// is the one given to Prefill.
TPhoneContactForm CAddContactPagePSTN::ReadForm() const {
  TPhoneContactForm form;
  form.strFirstName = ItemText(m_hWnd, IDC_PHONE_FIRST);
  form.strMiddleName = ItemText(m_hWnd, IDC_PHONE_MIDDLE);
  form.strLastName = ItemText(m_hWnd, IDC_PHONE_LAST);
  form.strCompany = ItemText(m_hWnd, IDC_PHONE_COMPANY);
  form.strEmail = ItemText(m_hWnd, IDC_PHONE_EMAIL);
  form.strAddress = ItemText(m_hWnd, IDC_PHONE_ADDRESS);
  form.strZipCode = ItemText(m_hWnd, IDC_PHONE_ZIP);
  form.strCity = ItemText(m_hWnd, IDC_PHONE_CITY);
  form.strState = ItemText(m_hWnd, IDC_PHONE_STATE);
  form.nCountry = m_country.GetSelectedCountry();
  for (int i = 0; i < kContactNumbers; ++i) {
    form.astrNumbers[i] = ItemText(m_hWnd, kNumberIds[i]);
    const LRESULT nType = ::SendDlgItemMessageA(m_hWnd, IDC_PHONE_TYPE1 + i, CB_GETCURSEL, 0, 0);
    // With nothing selected the list answers -1, which is taken as the first type.
    form.anTypeIndex[i] = nType < 0 ? 0 : int(nType);
  }
  form.nGroupId = m_nGroupId;
  return form;
}

// Setting a field's text can raise the same change notice as typing. m_bFilling holds these back,
// so the button and rows are not worked out from a half-filled form; the caller must run
// UpdateAddButton afterwards. The country in the form is not written, so callers select it
// themselves.
void CAddContactPagePSTN::WriteForm(const TPhoneContactForm& form) {
  m_bFilling = true;
  SetDlgItemText(IDC_PHONE_FIRST, form.strFirstName);
  SetDlgItemText(IDC_PHONE_MIDDLE, form.strMiddleName);
  SetDlgItemText(IDC_PHONE_LAST, form.strLastName);
  SetDlgItemText(IDC_PHONE_COMPANY, form.strCompany);
  SetDlgItemText(IDC_PHONE_EMAIL, form.strEmail);
  SetDlgItemText(IDC_PHONE_ADDRESS, form.strAddress);
  SetDlgItemText(IDC_PHONE_ZIP, form.strZipCode);
  SetDlgItemText(IDC_PHONE_CITY, form.strCity);
  SetDlgItemText(IDC_PHONE_STATE, form.strState);
  for (int i = 0; i < kContactNumbers; ++i) {
    SetDlgItemText(kNumberIds[i], form.astrNumbers[i]);
    ::SendDlgItemMessageA(m_hWnd, IDC_PHONE_TYPE1 + i, CB_SETCURSEL, WPARAM(form.anTypeIndex[i]), 0);
  }
  m_bFilling = false;
}

void CAddContactPagePSTN::Prefill(const CString& strNumber, const CString& strName, uint64_t nGroupId,
                                  int32_t nCountry) {
  TPhoneContactForm form;
  // The whole name goes into the first-name field; it is not split.
  form.strFirstName = strName;
  form.astrNumbers[0] = CleanPrefillNumber(strNumber);
  m_nGroupId = nGroupId;
  m_country.SelectCountry(nCountry);
  WriteForm(form);
  // Clear Fields must be hidden before UpdateAddButton, which leaves Add alone as long as it sees
  // that button.
  ShowItem(m_hWnd, IDC_PHONE_CLEAR, false);
  EnableItem(m_hWnd, IDC_PHONE_CLEAR, false);
  ShowItem(m_hWnd, IDC_PHONE_ADD, true);
  UpdateAddButton();
}

// The first row is never touched, so it stays visible. With nRows 3 the rows at index 1 and 2 show
// and those at 3 and 4 are hidden; 0 and 1 have the same effect.
void CAddContactPagePSTN::ShowRows(int nRows) {
  for (int i = 1; i < kContactNumbers; ++i) {
    ShowItem(m_hWnd, IDC_PHONE_TYPE1 + i, i < nRows);
    ShowItem(m_hWnd, kNumberIds[i], i < nRows);
  }
}

void CAddContactPagePSTN::UpdateAddButton() {
  const TPhoneContactForm form = ReadForm();
  // After a send the button waits for Clear Fields.
  if (!::IsWindowVisible(::GetDlgItem(m_hWnd, IDC_PHONE_CLEAR))) EnableItem(m_hWnd, IDC_PHONE_ADD, MayAddPhoneContact(form));
  // The rows follow the input even while the Add button is left alone.
  ShowRows(VisibleNumberRows(form));
}

void CAddContactPagePSTN::OnFieldChange() {
  if (!m_bFilling) UpdateAddButton();
}

void CAddContactPagePSTN::AddContact() {
  m_balloon.Hide();
  // The method can be called without a click, so the state of the button is checked here too.
  if (!::IsWindowEnabled(::GetDlgItem(m_hWnd, IDC_PHONE_ADD))) return;
  // When the dialog refuses, for a bad number or a missing logon, the input and the Add button
  // stay for another try.
  if (!m_dialog.AddPhoneContact(MakePhoneContact(ReadForm()))) return;
  EnableItem(m_hWnd, IDC_PHONE_ADD, false);
  ShowItem(m_hWnd, IDC_PHONE_ADD, false);
  ShowItem(m_hWnd, IDC_PHONE_CLEAR, true);
  EnableItem(m_hWnd, IDC_PHONE_CLEAR, true);
}

// Writes an empty form. The country list and the group keep their values, as WriteForm touches
// neither, so the next contact starts with the same ones.
void CAddContactPagePSTN::ClearFields() {
  TPhoneContactForm form;
  form.nCountry = m_country.GetSelectedCountry();
  WriteForm(form);
  ShowItem(m_hWnd, IDC_PHONE_CLEAR, false);
  // Hiding alone is not enough: OnEnter tests only whether this button is enabled.
  EnableItem(m_hWnd, IDC_PHONE_CLEAR, false);
  ShowItem(m_hWnd, IDC_PHONE_ADD, true);
  UpdateAddButton();
}

void CAddContactPagePSTN::OnEnter() {
  if (FocusInCombo(m_country.m_hWnd)) return;
  for (int i = 0; i < kContactNumbers; ++i) {
    if (FocusInCombo(::GetDlgItem(m_hWnd, IDC_PHONE_TYPE1 + i))) return;
  }
  // Add comes first; Clear Fields gets the key only when Add is hidden or disabled. With neither
  // available, Enter does nothing.
  if (::IsWindowEnabled(::GetDlgItem(m_hWnd, IDC_PHONE_ADD)) && ::IsWindowVisible(::GetDlgItem(m_hWnd, IDC_PHONE_ADD)))
    AddContact();
  else if (::IsWindowEnabled(::GetDlgItem(m_hWnd, IDC_PHONE_CLEAR)))
    ClearFields();
}

BEGIN_MESSAGE_MAP(CAddContactPageP2P, CDialog)
  ON_EN_CHANGE(IDC_USER_TEXT, OnTextChange)
  ON_BN_CLICKED(IDC_USER_SEARCH, StartSearch)
  ON_BN_CLICKED(IDC_USER_STOP, OnStop)
  ON_MESSAGE(CAddContactPageP2P::kSearchFinished, OnSearchFinished)
END_MESSAGE_MAP()

BOOL CAddContactPageP2P::CreatePage(CWnd* pParent) { return Create(IDD_ADD_USER_PAGE, pParent); }

BOOL CAddContactPageP2P::OnInitDialog() {
  CDialog::OnInitDialog();
  TranslateWindow(this, false);
  m_instruction.SubclassDlgItem(IDC_USER_INSTRUCTION, this);
  return TRUE;
}

int CAddContactPageP2P::FrameBottom() const { return FrameBottomOf(m_hWnd, IDC_USER_FRAME); }

CString CAddContactPageP2P::Text() const { return ItemText(m_hWnd, IDC_USER_TEXT); }

// Shows exactly one of the two buttons. The hidden one is disabled as well, and Search is enabled
// only when there is text.
void CAddContactPageP2P::ShowSearchButton(bool bSearch) {
  ShowItem(m_hWnd, IDC_USER_SEARCH, bSearch);
  EnableItem(m_hWnd, IDC_USER_SEARCH, bSearch && !Text().IsEmpty());
  ShowItem(m_hWnd, IDC_USER_STOP, !bSearch);
  EnableItem(m_hWnd, IDC_USER_STOP, !bSearch);
}

void CAddContactPageP2P::Prefill(const CString& strText) {
  SetDlgItemText(IDC_USER_TEXT, strText);
  // Also brings Search back if the dialog was closed during a search.
  ShowSearchButton(true);
  // Selects the whole text, so that typing replaces it.
  if (!strText.IsEmpty()) ::SendDlgItemMessageA(m_hWnd, IDC_USER_TEXT, EM_SETSEL, 0, -1);
}

void CAddContactPageP2P::OnTextChange() {
  // During a search the Search button is hidden and must stay disabled. Text changed meanwhile is
  // taken into account when ShowSearchButton brings it back.
  if (m_dialog.IsSearching()) return;
  EnableItem(m_hWnd, IDC_USER_SEARCH, !Text().IsEmpty());
}

void CAddContactPageP2P::StartSearch() {
  Zel::Ng::Signalling::TSignalingValues::IESearchInfoV2 info;
  FillUserSearchInfo(Text(), info);
  // Stop Search shows only for a search that started.
  if (m_dialog.SearchUser(info)) ShowSearchButton(false);
}

// Touches no buttons itself: StopSearch ends the search, and the kSearchFinished message it sends
// restores them.
void CAddContactPageP2P::OnStop() { m_dialog.StopSearch(); }

// The dialog sends this for every end that goes through EndSearch. Only a failure or timeout
// carries 1 and gets a message here; for the other ends the dialog shows what is needed.
LRESULT CAddContactPageP2P::OnSearchFinished(WPARAM wParam, LPARAM) {
  if (wParam == 1) m_dialog.Message(IDS_SEARCH_FAILED, 0);
  ShowSearchButton(true);
  return 0;
}

// While a search runs the button is hidden and disabled, so Enter cannot start a second one.
void CAddContactPageP2P::OnEnter() {
  if (::IsWindowEnabled(::GetDlgItem(m_hWnd, IDC_USER_SEARCH)) && ::IsWindowVisible(::GetDlgItem(m_hWnd, IDC_USER_SEARCH)))
    StartSearch();
}
