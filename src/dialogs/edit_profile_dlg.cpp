/*
 * Keeps m_data and the controls in step by a round trip: ReadControls copies the controls into
 * m_data, and WriteControls works out the caller ID view and writes back whatever depends on other
 * fields. A change to a number or a type runs both, guarded by m_bFilling, so marks, buttons and
 * radios follow the typing. OK and Verify read first and then check the numbers; OK leaves the
 * result in m_data for the opener, while Verify may send the profile at once. A newly chosen
 * display picture takes its own path and applies immediately.
 */
#include "dialogs/edit_profile_dlg.h"

#include <ctime>

#include "dialogs/dialog_items.h"
#include "dialogs/dialogsres.h"
#include "dialogs/display_picture_folder.h"
#include "kernel/language_codes.h"
#include "records/phone_number.h"
#include "shell/resourcestrings.h"
#include "shell/translationset.h"

namespace {

// The lowest year offered, and the year of the 1 January 1900 date that stands for no birth date.
constexpr int kFirstYear = 1900;

void SetText(HWND hDialog, int nID, const CString& strText) {
  // Only a change is written, so the edits' change notices do not loop.
  if (ItemText(hDialog, nID) != strText) ::SetDlgItemTextA(hDialog, nID, strText);
}

// No selection gives 0, the same as an item whose data is 0. ReadControls therefore tests the date
// boxes with ComboIndex before it uses their data.
int32_t ComboData(HWND hDialog, int nID) {
  const int nIndex = ComboIndex(hDialog, nID);
  return nIndex < 0 ? 0 : int32_t(::SendDlgItemMessageA(hDialog, nID, CB_GETITEMDATA, WPARAM(nIndex), 0));
}

// Searches by item data, not position, so the order of the list does not matter. A value no item
// has, such as -1 for an unset date, clears the selection.
void SelectData(HWND hDialog, int nID, int32_t nData) {
  const int nCount = int(::SendDlgItemMessageA(hDialog, nID, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < nCount; ++i) {
    if (int32_t(::SendDlgItemMessageA(hDialog, nID, CB_GETITEMDATA, WPARAM(i), 0)) == nData) {
      ::SendDlgItemMessageA(hDialog, nID, CB_SETCURSEL, WPARAM(i), 0);
      return;
    }
  }
  ::SendDlgItemMessageA(hDialog, nID, CB_SETCURSEL, WPARAM(-1), 0);
}

void AddItem(HWND hDialog, int nID, const CString& strText, int32_t nData) {
  const LRESULT nIndex = ::SendDlgItemMessageA(hDialog, nID, CB_ADDSTRING, 0, LPARAM(LPCTSTR(strText)));
  // CB_ADDSTRING returns the row where the string landed, which in a sorted list need not be the
  // last. Errors are negative, and then there is no item to give data to.
  if (nIndex >= 0) ::SendDlgItemMessageA(hDialog, nID, CB_SETITEMDATA, WPARAM(nIndex), LPARAM(nData));
}

int CurrentYear() {
  const time_t now = time(nullptr);
  const tm* pNow = localtime(&now);
  return pNow ? pNow->tm_year + 1900 : 2026;
}

}  // namespace

BEGIN_MESSAGE_MAP(CEditProfileDlg, CDialog)
  ON_CONTROL_RANGE(CBN_SELCHANGE, IDC_EDIT_TYPE1, IDC_EDIT_TYPE1 + 4, OnTypeChange)
  ON_CONTROL_RANGE(EN_CHANGE, IDC_EDIT_NUMBER1, IDC_EDIT_NUMBER1 + 4, OnNumberChange)
  ON_CONTROL_RANGE(BN_CLICKED, IDC_EDIT_VERIFY1, IDC_EDIT_VERIFY1 + 4, OnVerify)
  ON_EN_KILLFOCUS(IDC_EDIT_EMAIL, OnEmailKillFocus)
  ON_BN_CLICKED(IDC_EDIT_CHANGE_PICTURE, OnChangePicture)
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFFFFFF, OnToolTipNeedText)
END_MESSAGE_MAP()

CEditProfileDlg::CEditProfileDlg(TEditProfileServices services, CWnd* pParent)
    : CDialog(IDD_EDIT_PROFILE, pParent), m_services(std::move(services)) {
  // Each type is an index into kNumberTypeItems; the first row starts as 3, a mobile. An empty row
  // keeps its starting type until its number is edited or OnOK resets it to 0.
  static const uint32_t kDefaultTypes[kContactNumbers] = {3, 1, 2, 4, 5};
  for (int i = 0; i < kContactNumbers; ++i) m_data.profile.anNumberTypes[i] = kDefaultTypes[i];
}

BOOL CEditProfileDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  TranslateWindow(this, false);
  FillCombos();
  const int anSmall[] = {IDC_EDIT_DAY_LABEL, IDC_EDIT_MONTH_LABEL, IDC_EDIT_YEAR_LABEL, IDC_EDIT_EMAIL_NOTE,
                         IDC_EDIT_CALLERID_NOTE};
  for (int i = 0; i < 5; ++i) {
    m_smallTexts[i].SubclassDlgItem(anSmall[i], this);
    m_smallTexts[i].SetTextColor(RGB(128, 128, 128));
    m_smallTexts[i].SetFontHeight(-9);
  }
  m_picture.SubclassDlgItem(IDC_EDIT_PICTURE, this);
  m_voipInInfo.SubclassDlgItem(IDC_EDIT_VOIPIN_INFO, this);
  m_callerIdIcon.SubclassDlgItem(IDC_EDIT_CALLERID_ICON, this);
  m_emailIcon.SubclassDlgItem(IDC_EDIT_EMAIL_ICON, this);
  for (int i = 0; i < kContactNumbers; ++i) m_marks[i].SubclassDlgItem(IDC_EDIT_VERIFIED1 + i, this);
  LoadIcons();
  CreateToolTips();
  m_balloon.Create(this);
  m_balloon.SetShowAlways(true);

  // Without the service custom caller IDs count as allowed. The answer is asked for once and kept
  // for every later WriteControls.
  m_bAllowCustom = !m_services.fnAllowCustomCallerId || m_services.fnAllowCustomCallerId();
  if (!m_bAllowCustom) HideCallerIdColumn();
  if (m_services.fnMarkShown) m_services.fnMarkShown();

  const std::pair<int, int> limits[] = {{IDC_EDIT_FIRST, 39},   {IDC_EDIT_MIDDLE, 19}, {IDC_EDIT_LAST, 39},
                                        {IDC_EDIT_COMPANY, 39}, {IDC_EDIT_ADDRESS, 39}, {IDC_EDIT_ZIP, 14},
                                        {IDC_EDIT_CITY, 39},    {IDC_EDIT_STATE, 39},  {IDC_EDIT_HOMEPAGE, 39},
                                        {IDC_EDIT_EMAIL, 79}};
  // EM_LIMITTEXT bounds only what the user enters. A longer text set by the program is still shown
  // whole and read back whole.
  for (const auto& limit : limits) ::SendDlgItemMessageA(m_hWnd, limit.first, EM_LIMITTEXT, WPARAM(limit.second), 0);
  for (int i = 0; i < kContactNumbers; ++i) ::SendDlgItemMessageA(m_hWnd, IDC_EDIT_NUMBER1 + i, EM_LIMITTEXT, 39, 0);
  ShowItem(m_hWnd, IDC_EDIT_PICTURE_TITLE, true);
  ShowItem(m_hWnd, IDC_EDIT_CHANGE_PICTURE, true);
  SetDlgItemText(IDC_EDIT_NO_CALLERID, LoadResourceString(IDS_NO_CALLERID));

  // Fields the dialog shows but does not edit.
  SetDlgItemText(IDC_EDIT_USERNAME, m_data.strUserName);
  const TProfileRecord& p = m_data.profile;
  const std::pair<int, const CString*> texts[] = {
      {IDC_EDIT_FIRST, &p.strFirstName}, {IDC_EDIT_MIDDLE, &p.strMiddleName}, {IDC_EDIT_LAST, &p.strLastName},
      {IDC_EDIT_COMPANY, &p.strCompany}, {IDC_EDIT_ADDRESS, &p.strAddress},   {IDC_EDIT_ZIP, &p.strZipCode},
      {IDC_EDIT_CITY, &p.strCity},       {IDC_EDIT_STATE, &p.strProvince},    {IDC_EDIT_HOMEPAGE, &p.strUrl},
      {IDC_EDIT_EMAIL, &p.strEmail}};
  m_bFilling = true;
  // WriteControls leaves these plain fields alone, so they are written once here and only read
  // afterwards.
  for (const auto& text : texts) SetDlgItemText(text.first, *text.second);
  m_bFilling = false;
  WriteControls(-1);
  return TRUE;
}

// Must run before the first WriteControls, which finds gender and language by the item data set
// here. The birth date is selected here as well, because WriteControls does not touch it.
void CEditProfileDlg::FillCombos() {
  // The item data are the codes SexFromGenderText returns, 1 for male and 2 for female, so
  // WriteControls can select what ReadControls stored.
  AddItem(m_hWnd, IDC_EDIT_GENDER, "", 0);
  AddItem(m_hWnd, IDC_EDIT_GENDER, LoadResourceString(IDS_GENDER_FEMALE), 2);
  AddItem(m_hWnd, IDC_EDIT_GENDER, LoadResourceString(IDS_GENDER_MALE), 1);
  m_country.SubclassDlgItem(IDC_EDIT_COUNTRY, this);
  if (m_flags.LoadFromResource(IDB_COUNTRY_FLAGS, "PNG")) m_country.Init(m_flags, 16, 11, true, false, "");
  AddItem(m_hWnd, IDC_EDIT_LANGUAGE, " ", 0);
  for (int32_t nCode = 0; nCode <= 65534; ++nCode) {
    if (IsValidLanguageCode(nCode)) AddItem(m_hWnd, IDC_EDIT_LANGUAGE, LanguageNameFromCode(nCode, "Unknown"), nCode);
  }
  // Number types get no item data: they are selected and read by position. The boxes must keep the
  // order of kNumberTypeItems, or a stored type would show as another one.
  for (int nRow = 0; nRow < kContactNumbers; ++nRow) {
    for (const char* pszType : kNumberTypeItems)
      ::SendDlgItemMessageA(m_hWnd, IDC_EDIT_TYPE1 + nRow, CB_ADDSTRING, 0, LPARAM(pszType));
  }
  CString strItem;
  for (int nDay = 1; nDay <= 31; ++nDay) {
    strItem.Format("%d", nDay);
    AddItem(m_hWnd, IDC_EDIT_DAY, strItem, nDay);
  }
  for (int nMonth = 1; nMonth <= 12; ++nMonth) {
    strItem.Format("%d", nMonth);
    AddItem(m_hWnd, IDC_EDIT_MONTH, strItem, nMonth);
  }
  for (int nYear = CurrentYear(); nYear >= kFirstYear; --nYear) {
    strItem.Format("%d", nYear);
    AddItem(m_hWnd, IDC_EDIT_YEAR, strItem, nYear);
  }
  const TProfileRecord& p = m_data.profile;
  // 1 January 1900 is what ReadControls stores for no date, so it shows as three blank boxes even
  // when the record calls it valid.
  const bool bDate = p.bBirthDateValid && !(p.nBirthYear == kFirstYear && p.nBirthMonth == 1 && p.nBirthDay == 1);
  SelectData(m_hWnd, IDC_EDIT_DAY, bDate ? p.nBirthDay : -1);
  SelectData(m_hWnd, IDC_EDIT_MONTH, bDate ? p.nBirthMonth : -1);
  SelectData(m_hWnd, IDC_EDIT_YEAR, bDate ? p.nBirthYear : -1);
}

// May run only once for a window, as the numbers are moved relative to where they stand now.
void CEditProfileDlg::HideCallerIdColumn() {
  // Without custom caller IDs the column of marks, buttons and radios goes
  // and the numbers move into its room.
  for (int nID : {IDC_EDIT_CALLERID_NOTE, IDC_EDIT_CALLERID_ICON, IDC_EDIT_NO_CALLERID, IDC_EDIT_CALLERID_VOIPIN,
                  IDC_EDIT_CALLERID_NONE})
    ShowItem(m_hWnd, nID, false);
  for (int i = 0; i < kContactNumbers; ++i) {
    for (int nID : {IDC_EDIT_VERIFIED1 + i, IDC_EDIT_VERIFY1 + i, IDC_EDIT_CALLERID1 + i}) ShowItem(m_hWnd, nID, false);
  }
  std::vector<int> moved = {IDC_EDIT_VOIPIN_LABEL, IDC_EDIT_VOIPIN, IDC_EDIT_VOIPIN_INFO};
  for (int i = 0; i < kContactNumbers; ++i) {
    moved.push_back(IDC_EDIT_TYPE1 + i);
    moved.push_back(IDC_EDIT_NUMBER1 + i);
  }
  // GetWindowRect gives screen coordinates but a child is placed in its parent's client
  // coordinates, so the rectangle is mapped first. A control at client (100, 200) ends up at (130,
  // 160), its size unchanged.
  for (int nID : moved) {
    CRect rc;
    ::GetWindowRect(::GetDlgItem(m_hWnd, nID), &rc);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rc), 2);
    ::SetWindowPos(::GetDlgItem(m_hWnd, nID), nullptr, rc.left + 30, rc.top - 40, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void CEditProfileDlg::ReadControls() {
  TProfileRecord& p = m_data.profile;
  p.strFirstName = ItemText(m_hWnd, IDC_EDIT_FIRST);
  p.strMiddleName = ItemText(m_hWnd, IDC_EDIT_MIDDLE);
  p.strLastName = ItemText(m_hWnd, IDC_EDIT_LAST);
  p.strCompany = ItemText(m_hWnd, IDC_EDIT_COMPANY);
  p.strAddress = ItemText(m_hWnd, IDC_EDIT_ADDRESS);
  p.strZipCode = ItemText(m_hWnd, IDC_EDIT_ZIP);
  p.strCity = ItemText(m_hWnd, IDC_EDIT_CITY);
  p.strProvince = ItemText(m_hWnd, IDC_EDIT_STATE);
  p.strUrl = ItemText(m_hWnd, IDC_EDIT_HOMEPAGE);
  p.strEmail = ItemText(m_hWnd, IDC_EDIT_EMAIL);
  p.nCountry = m_country.GetSelectedCountry();
  p.nLanguage = ComboData(m_hWnd, IDC_EDIT_LANGUAGE);
  p.nSex = SexFromGenderText(ItemText(m_hWnd, IDC_EDIT_GENDER), LoadResourceString(IDS_GENDER_MALE),
                             LoadResourceString(IDS_GENDER_FEMALE));
  // The date counts only when all three boxes have a selection. Day 5 and month 7 without a year
  // are stored as an invalid 1 January 1900.
  const bool bDate = ComboIndex(m_hWnd, IDC_EDIT_DAY) >= 0 && ComboIndex(m_hWnd, IDC_EDIT_MONTH) >= 0 &&
                     ComboIndex(m_hWnd, IDC_EDIT_YEAR) >= 0;
  p.bBirthDateValid = bDate;
  p.nBirthDay = uint16_t(bDate ? ComboData(m_hWnd, IDC_EDIT_DAY) : 1);
  p.nBirthMonth = uint16_t(bDate ? ComboData(m_hWnd, IDC_EDIT_MONTH) : 1);
  p.nBirthYear = uint16_t(bDate ? ComboData(m_hWnd, IDC_EDIT_YEAR) : kFirstYear);
  for (int i = 0; i < kContactNumbers; ++i) {
    p.astrNumbers[i] = ItemText(m_hWnd, IDC_EDIT_NUMBER1 + i);
    const int nType = ComboIndex(m_hWnd, IDC_EDIT_TYPE1 + i);
    // A missing selection becomes type 0 before the cast; -1 as uint32_t would be 4294967295.
    p.anNumberTypes[i] = uint32_t(nType < 0 ? 0 : nType);
  }
  // The radios have no click handler, so a new choice takes effect at the next ReadControls, at
  // the latest in OnOK. Their ids run on from IDC_EDIT_CALLERID1: 0 to 4 are the number rows, 5 is
  // VoIP-in and 6 is none, which also holds when nothing is checked.
  m_nChoice = kCallerIdNone;
  for (int i = 0; i <= kCallerIdNone; ++i) {
    if (IsDlgButtonChecked(IDC_EDIT_CALLERID1 + i)) m_nChoice = i;
  }
  // Comes last because it uses the numbers just read. If the chosen row's number is edited, the
  // caller ID becomes the edited text; when that text is not verified, WriteControls then moves
  // the choice to VoIP-in or none.
  m_data.strCallerId = CallerIdForChoice(m_nChoice, m_data, LoadResourceString(IDS_CALLERID_RESTRICTED));
}

void CEditProfileDlg::WriteControls(int nRow) {
  // Setting an edit's text raises EN_CHANGE before the call returns. Without the flag
  // OnNumberChange would read half-written controls back over m_data. The flag is cleared only at
  // the end, so an early return added in between would leave the change handlers switched off.
  m_bFilling = true;
  TProfileRecord& p = m_data.profile;
  // Only the row just edited loses its type. Other empty rows keep theirs, so a type can be picked
  // before its number is typed.
  if (nRow >= 0 && nRow < kContactNumbers && p.astrNumbers[nRow].IsEmpty()) p.anNumberTypes[nRow] = 0;
  SelectData(m_hWnd, IDC_EDIT_GENDER, p.nSex == 1 || p.nSex == 2 ? p.nSex : 0);
  m_country.SelectCountry(p.nCountry);
  SelectData(m_hWnd, IDC_EDIT_LANGUAGE, p.nLanguage);
  for (int i = 0; i < kContactNumbers; ++i) {
    SetText(m_hWnd, IDC_EDIT_NUMBER1 + i, p.astrNumbers[i]);
    // A type outside the list shows as entry 0, and the next ReadControls stores that 0 in m_data.
    const uint32_t nType = p.anNumberTypes[i] < std::size(kNumberTypeItems) ? p.anNumberTypes[i] : 0;
    ::SendDlgItemMessageA(m_hWnd, IDC_EDIT_TYPE1 + i, CB_SETCURSEL, WPARAM(nType), 0);
  }
  EnableItem(m_hWnd, IDC_EDIT_CALLERID_VOIPIN, !m_data.strVoipIn.IsEmpty());
  SetText(m_hWnd, IDC_EDIT_VOIPIN, m_data.strVoipIn);
  ShowPicture();

  // Fetched anew on each write, so a number verified since the last one can get its mark. Without
  // the service an empty contact stands in.
  const CContact own = m_services.fnOwnProfile ? m_services.fnOwnProfile() : CContact();
  const TCallerIdView view = ComputeCallerIdView(m_data, own, m_bAllowCustom);
  if (m_bAllowCustom) {
    for (int i = 0; i < kContactNumbers; ++i) {
      const TCallerIdRow& row = view.rows[i];
      ShowItem(m_hWnd, IDC_EDIT_VERIFIED1 + i, row.bVerified);
      EnableItem(m_hWnd, IDC_EDIT_CALLERID1 + i, row.bVerified);
      ShowItem(m_hWnd, IDC_EDIT_VERIFY1 + i, row.bOfferVerify);
      EnableItem(m_hWnd, IDC_EDIT_VERIFY1 + i, row.bOfferVerify);
    }
  }
  m_nChoice = view.nChoice;
  CheckRadioButton(IDC_EDIT_CALLERID1, IDC_EDIT_CALLERID_NONE, IDC_EDIT_CALLERID1 + m_nChoice);
  m_bFilling = false;
}

void CEditProfileDlg::ShowPicture() {
  CString strPath;
  CGdiImage picture;
  // The chain stops at the first step that fails, and any failure empties the control, so the
  // picture shown before does not stay under a new name.
  if (m_services.fnOwnPicturePath && m_services.fnOwnPicturePath(m_data.strMyPicture, strPath) &&
      picture.LoadFromFile(strPath, true) && m_picture.SetImage(picture)) {
    m_picture.Invalidate();
  } else {
    m_picture.Clear();
  }
}

void CEditProfileDlg::OnTypeChange(UINT) {
  if (m_bFilling) return;
  ReadControls();
  // Passing -1 keeps the type just picked even if the number is still empty; passing the row would
  // set it back to 0.
  WriteControls(-1);
}

void CEditProfileDlg::OnNumberChange(UINT nID) {
  if (m_bFilling) return;
  ReadControls();
  // The row is passed so that clearing a number clears its type too.
  WriteControls(int(nID - IDC_EDIT_NUMBER1));
}

// Only warns: the text stays and the focus moves on. OnOK is where a bad address keeps the dialog
// open.
void CEditProfileDlg::OnEmailKillFocus() {
  ReadControls();
  if (m_services.fnIsEmailAddress && !m_services.fnIsEmailAddress(m_data.profile.strEmail) &&
      m_services.fnMessageBox)
    m_services.fnMessageBox(LoadResourceString(IDS_BAD_EMAIL), MB_ICONEXCLAMATION);
}

// Checks m_data, not the edit, so ReadControls must have run first. The country selected takes
// part in the check. On failure the focus goes to the bad number and the balloon appears there.
bool CEditProfileDlg::CheckNumber(int nRow) {
  if (IsValidPhoneNumber(m_data.profile.astrNumbers[nRow], m_data.profile.nCountry, true)) return true;
  CWnd* pEdit = GetDlgItem(IDC_EDIT_NUMBER1 + nRow);
  pEdit->SetFocus();
  m_balloon.ShowAtWindow(pEdit, 100, "%s", (LPCTSTR)LoadResourceString(IDS_BAD_PHONE_NUMBER));
  return false;
}

// Stops at the first entry that fails, leaving the dialog open with the focus on it; EndDialog is
// reached only when all checks pass.
void CEditProfileDlg::OnOK() {
  ReadControls();
  for (int i = 0; i < kContactNumbers; ++i) {
    if (!CheckNumber(i)) return;
    // Rows never filled in may still hold their starting type, so it is dropped here. The combo
    // box is reset as well, since the e-mail check below can still keep the dialog open.
    if (m_data.profile.astrNumbers[i].IsEmpty()) {
      m_data.profile.anNumberTypes[i] = 0;
      ::SendDlgItemMessageA(m_hWnd, IDC_EDIT_TYPE1 + i, CB_SETCURSEL, 0, 0);
    }
  }
  // Without the check service the address counts as bad here, whereas OnEmailKillFocus then stays
  // silent.
  if (!m_services.fnIsEmailAddress || !m_services.fnIsEmailAddress(m_data.profile.strEmail)) {
    if (m_services.fnMessageBox) m_services.fnMessageBox(LoadResourceString(IDS_BAD_EMAIL), MB_ICONEXCLAMATION);
    // The whole address gets selected, so typing replaces it.
    CWnd* pEmail = GetDlgItem(IDC_EDIT_EMAIL);
    pEmail->SetFocus();
    ::SendMessageA(pEmail->m_hWnd, EM_SETSEL, 0, -1);
    return;
  }
  EndDialog(IDOK);
}

void CEditProfileDlg::Verify(int nRow) {
  // The row indexes the number arrays below, so one out of range is dropped first.
  if (nRow < 0 || nRow >= kContactNumbers) return;
  ReadControls();
  if (!CheckNumber(nRow)) return;
  const CContact own = m_services.fnOwnProfile ? m_services.fnOwnProfile() : CContact();
  // All rows are compared, not just nRow: an unsaved edit in the last row also leads to an early
  // save when the first is verified.
  if (NumbersDifferFromProfile(m_data.profile, own)) {
    // The numbers go to the server now, so Cancel could no longer undo them.
    ShowItem(m_hWnd, IDCANCEL, false);
    CContact profile;
    profile.SetFromProfile(m_data.profile);
    // The wizard does not start unless the save request was made. True means just that, not that
    // the server has stored the numbers.
    if (!m_services.fnSaveProfileEarly || !m_services.fnSaveProfileEarly(profile)) {
      if (m_services.fnMessageBox) m_services.fnMessageBox(LoadResourceString(IDS_NUMBERS_NOT_SAVED), MB_ICONERROR);
      return;
    }
  }
  const uint32_t nType = m_data.profile.anNumberTypes[nRow];
  if (!m_services.fnRunVerifyWizard) return;
  // A mobile, type 3, runs the wizard in mode 1, any other type in mode 2.
  if (m_services.fnRunVerifyWizard(VerifyWizardMode(nType), m_data.profile.astrNumbers[nRow], nType) == kVerified) {
    // The caller ID setting may have changed while the wizard ran. It is read again before
    // WriteControls, which would otherwise pick the radio by the old value.
    if (m_services.fnCallerIdSetting) m_data.strCallerId = m_services.fnCallerIdSetting();
    WriteControls(-1);
  }
}

void CEditProfileDlg::ChangeDisplayPicture() {
  // strMyPicture is both the preselected name and the result. The choice applies at once, so
  // leaving the profile dialog with Cancel does not undo it.
  if (ChooseOwnDisplayPicture(m_services, m_data.strMyPicture)) ShowPicture();
}

bool ChooseOwnDisplayPicture(const TEditProfileServices& services, CString& strName) {
  // The choice stays in a local until every check has passed, so strName is unchanged whenever the
  // result is false.
  CString strChosen;
  if (!services.fnChooseDisplayPicture || !services.fnChooseDisplayPicture(strName, strChosen)) return false;
  auto fnError = [&services](const CString& strText) {
    if (services.fnMessageBox) services.fnMessageBox(strText, MB_ICONERROR);
  };
  // Asked after the picture dialog has closed, so a logon lost while it was open counts. A missing
  // service counts as not logged on.
  if (!services.fnIsLoggedOn || !services.fnIsLoggedOn()) {
    fnError(LoadResourceString(IDS_PICTURE_NOT_LOGGED_ON));
    return false;
  }
  CString strPath;
  if (!services.fnOwnPicturePath || !services.fnOwnPicturePath(strChosen, strPath)) return false;
  WIN32_FILE_ATTRIBUTE_DATA attributes;
  if (!::GetFileAttributesExA(strPath, GetFileExInfoStandard, &attributes)) {
    fnError(LoadResourceString(IDS_PICTURE_NO_SIZE));
    return false;
  }
  // The size comes in two 32-bit halves, and the high one is widened before the shift so that its
  // bits are not lost. A file of 4294967296 bytes has high 1 and low 0; the low half alone would
  // pass it as empty.
  const uint64_t nBytes = (uint64_t(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
  // 51199 bytes pass and 51200 do not. CDisplayPictureDownload applies the same bound, so contacts
  // would refuse a larger picture.
  if (!IsOwnPictureSizeAccepted(nBytes)) {
    // A refused picture is neither announced nor shown: the own picture
    // stays the one before.
    fnError(FormatResourceString(IDS_PICTURE_TOO_BIG, int(kMaxOwnPictureBytes / 1024)));
    return false;
  }
  strName = strChosen;
  // The setting changes before the announcement, so a contact that reacts at once does not meet
  // the old one.
  if (services.fnSetOwnPicture) services.fnSetOwnPicture(strChosen);
  uint32_t nSum = 0;
  // If the sum cannot be had, only the announcement is skipped. The picture is already the own
  // one, so the result is still true.
  if (services.fnFileByteSum && services.fnFileByteSum(strPath, nSum) && services.fnAnnouncePicture)
    services.fnAnnouncePicture(nSum);
  return true;
}

// Needs the controls subclassed first, as OnInitDialog does.
void CEditProfileDlg::LoadIcons() {
  m_emailIcon.LoadFromResource(IDB_EMAIL_ICON, "PNG");
  m_voipInInfo.LoadFromResource(IDB_VOIPIN_INFO_ICON, "PNG");
  m_voipInInfo.SetHandCursor(true);
  for (CGdiImageCtrl& mark : m_marks) mark.LoadFromResource(IDB_VERIFIED_MARK, "PNG");
  m_callerIdIcon.LoadFromResource(IDB_CALLERID_ICON, "PNG");
  // SWP_FRAMECHANGED makes the window work out its frame again; a border style added without it
  // would not take effect yet.
  m_picture.ModifyStyle(0, WS_BORDER, SWP_FRAMECHANGED);
}

void CEditProfileDlg::CreateToolTips() {
  if (m_infoTip.Create(this, TTS_ALWAYSTIP)) {
    // Setting a maximum width lets a tip have several lines. At 10000 only line breaks in the text
    // split it in practice, while the marks' tips wrap at 250.
    m_infoTip.SetMaxTipWidth(10000);
    m_infoTip.AddTool(&m_voipInInfo);
    m_infoTip.Activate(TRUE);
  }
  if (m_verifiedTip.Create(this, TTS_ALWAYSTIP)) {
    m_verifiedTip.SetMaxTipWidth(250);
    m_verifiedTip.SetDelayTime(10000);
    for (CGdiImageCtrl& mark : m_marks) m_verifiedTip.AddTool(&mark);
    m_verifiedTip.Activate(TRUE);
  }
}

BOOL CEditProfileDlg::OnToolTipNeedText(UINT, NMHDR* pHeader, LRESULT* pResult) {
  auto* pInfo = reinterpret_cast<NMTTDISPINFOA*>(pHeader);
  // idFrom holds a window handle only with TTF_IDISHWND; without the flag it is a plain id and the
  // cast below would be wrong.
  if (!(pInfo->uFlags & TTF_IDISHWND)) return FALSE;
  const int nControl = ::GetDlgCtrlID(reinterpret_cast<HWND>(pHeader->idFrom));
  if (nControl == IDC_EDIT_VOIPIN_INFO) {
    m_strToolTip = LoadResourceString(IDS_VOIPIN_INFO_TIP);
  } else if (nControl >= IDC_EDIT_VERIFIED1 && nControl < IDC_EDIT_VERIFIED1 + kContactNumbers) {
    // The text depends on the row's type as last read into m_data, so a mobile's mark explains
    // itself differently from the others.
    m_strToolTip = LoadResourceString(VerifiedMarkTip(m_data.profile.anNumberTypes[nControl - IDC_EDIT_VERIFIED1]));
  } else {
    return FALSE;
  }
  // The tip receives only a pointer, so the text is kept in a member; a local string would be gone
  // before the tip is drawn.
  pInfo->lpszText = const_cast<LPSTR>(m_strToolTip.GetString());
  if (pResult) *pResult = 0;
  return TRUE;
}

// Mouse messages go to the child under the pointer, so they are relayed to the tips here, before
// they are dispatched.
BOOL CEditProfileDlg::PreTranslateMessage(MSG* pMsg) {
  if (m_voipInInfo.m_hWnd && pMsg->hwnd == m_voipInInfo.m_hWnd) {
    if (pMsg->message == WM_MOUSEMOVE) {
      // Both tips hear the move, so the one whose tool it is shows.
      if (m_infoTip.m_hWnd) m_infoTip.RelayEvent(pMsg);
      if (m_verifiedTip.m_hWnd) m_verifiedTip.RelayEvent(pMsg);
      // The icon's moves end here, while those over the marks are relayed and then go on to the
      // base class.
      return TRUE;
    }
    if (pMsg->message == WM_LBUTTONUP) {
      if (m_services.fnOpenVoipInInfo) m_services.fnOpenVoipInInfo();
      return TRUE;
    }
  }
  if (pMsg->message == WM_MOUSEMOVE) {
    for (const CGdiImageCtrl& mark : m_marks)
      if (mark.m_hWnd && pMsg->hwnd == mark.m_hWnd && m_verifiedTip.m_hWnd) m_verifiedTip.RelayEvent(pMsg);
  }
  return CDialog::PreTranslateMessage(pMsg);
}
