/*
 * Collects the values for a logon or a sign-up on three dialog pages and tells the host when its
 * OK button may be used. An edit in a field raises a change notification, the handler copies the
 * typed text into the page's members, and UpdateOkButton judges those members and informs the
 * host. The sign-up page also reads the refusal data its host keeps, so a refused value blocks OK
 * until it changes. The AutoLogon box goes a separate way: a click stores the choice at once,
 * without waiting for OK.
 */
#include "account/logon_pages.h"

#include <ctime>

#include "account/account_store.h"
#include "afx/afxdd.h"
#include "shell/translationset.h"

namespace {

// Existing account.
constexpr int kHistoryCombo = 1095;
// The logon dialog looks up the same id, 1027, to focus this field, so the two constants must stay
// equal.
constexpr int kExistingPassword = 1027;
constexpr int kAutoLogonBox = 1048;
// New account.
constexpr int kUserNameEdit = 1019;
constexpr int kEmailEdit = 1022;
constexpr int kPasswordEdit = 1074;
constexpr int kRetypedEdit = 1021;
constexpr int kPhone1Edit = 1023;
constexpr int kPhone2Edit = 1024;
constexpr int kCityEdit = 1104;
constexpr int kFirstNameEdit = 1029;
constexpr int kMiddleNameEdit = 1584;
constexpr int kLastNameEdit = 1100;
constexpr int kGenderCombo = 1242;
constexpr int kDayCombo = 1587;
constexpr int kMonthCombo = 1590;
constexpr int kYearCombo = 1589;
constexpr int kCaptchaPicture = 1698;
constexpr int kCaptchaEdit = 1701;
// Suggestions.
constexpr int kFirstSuggestion = 1097;
// The radio ids run without a gap: 1097 plus kOwnEntry, 5, is 1102.
constexpr int kOwnSuggestion = 1102;

constexpr UINT kMaleText = 200;
constexpr UINT kFemaleText = 201;
constexpr UINT kEmailHint = 855;
constexpr UINT kCaptchaWrongText = 876;

constexpr COLORREF kFieldInvalid = RGB(255, 230, 230);
constexpr COLORREF kFieldValid = RGB(175, 255, 175);
constexpr int kFieldMaxLength = 39;
constexpr int kMinLength = 4;
constexpr int kCaptchaLength = 6;
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

bool LengthValid(const CString& text) { return text.GetLength() >= kMinLength && text.GetLength() <= kFieldMaxLength; }

}  // namespace

// ---- Common ---------------------------------------------------------------

BOOL CLogonPageBase::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
    // The click is posted, so the button acts on it after this call has returned, and the key
    // still goes on to the base class.
    if (HWND hButton = m_host.OkButton()) {
      ::PostMessageA(hButton, WM_LBUTTONDOWN, 0, 0);
      ::PostMessageA(hButton, WM_LBUTTONUP, 0, 0);
    }
  }
  return CChildDialog::PreTranslateMessage(pMsg);
}

void CLogonPageBase::LoadAutoLogon() {
  CheckDlgButton(kAutoLogonBox, IsAutoLogonChosen(*m_services.pApp) ? BST_CHECKED : BST_UNCHECKED);
}

void CLogonPageBase::OnAutoLogonClicked() {
  SetAutoLogonChosen(*m_services.pApp, IsDlgButtonChecked(kAutoLogonBox) == BST_CHECKED);
}

// ---- Existing account -----------------------------------------------------

BEGIN_MESSAGE_MAP(CLogonDlgV2Existing, CLogonPageBase)
  ON_CBN_EDITCHANGE(kHistoryCombo, OnFieldChange)
  ON_CBN_SELCHANGE(kHistoryCombo, OnUserNameChosen)
  ON_EN_CHANGE(kExistingPassword, OnFieldChange)
  ON_BN_CLICKED(kAutoLogonBox, OnAutoLogonClicked)
END_MESSAGE_MAP()

BOOL CLogonDlgV2Existing::OnInitDialog() {
  CLogonPageBase::OnInitDialog();
  TranslateWindow(this, false);
  m_userNames.SubclassDlgItem(kHistoryCombo, this);
  m_userNames.LoadHistory("Usernames", "Name");
  // Only the user's click writes the value: a missing one means off.
  LoadAutoLogon();
  // Shows a user name or password put into the members before the window existed.
  ShowFields();
  return TRUE;
}

void CLogonDlgV2Existing::DoDataExchange(CDataExchange* pDX) {
  CLogonPageBase::DoDataExchange(pDX);
  DDX_Text(pDX, kHistoryCombo, m_strUserName);
  DDX_Text(pDX, kExistingPassword, m_strPassword);
}

void CLogonDlgV2Existing::ShowFields() {
  if (m_hWnd == nullptr) return;
  UpdateData(FALSE);
  if (!m_strPassword.IsEmpty()) SendDlgItemMessage(kExistingPassword, EM_SETSEL, 0, -1);
}

void CLogonDlgV2Existing::UpdateOkButton() {
  // Judges the members, not the fields, so a caller must bring the members up to date first.
  m_host.SetOkAllowed(!m_strUserName.IsEmpty() && !m_strPassword.IsEmpty());
}

void CLogonDlgV2Existing::OnFieldChange() {
  UpdateData(TRUE);
  UpdateOkButton();
}

void CLogonDlgV2Existing::OnUserNameChosen() {
  // During CBN_SELCHANGE the combo's edit part still holds the old text, and UpdateData would read
  // that. The name therefore comes from the chosen list entry, and the password is read from its
  // own field.
  const int nChosen = m_userNames.GetCurSel();
  if (nChosen >= 0) m_userNames.GetLBText(nChosen, m_strUserName);
  CString strPassword;
  GetDlgItemText(kExistingPassword, strPassword);
  m_strPassword = strPassword;
  UpdateOkButton();
}

// ---- New account ----------------------------------------------------------

BEGIN_MESSAGE_MAP(CLogonDlgV2New, CLogonPageBase)
  ON_EN_CHANGE(kUserNameEdit, OnLengthFieldChange)
  ON_EN_CHANGE(kPasswordEdit, OnLengthFieldChange)
  ON_EN_CHANGE(kRetypedEdit, OnLengthFieldChange)
  ON_EN_CHANGE(kEmailEdit, OnEmailChange)
  ON_EN_CHANGE(kCaptchaEdit, OnCaptchaChange)
  ON_BN_CLICKED(kAutoLogonBox, OnAutoLogonClicked)
END_MESSAGE_MAP()

BOOL CLogonDlgV2New::OnInitDialog() {
  CLogonPageBase::OnInitDialog();
  TranslateWindow(this, false);
  m_captcha.SubclassDlgItem(kCaptchaPicture, this);
  // The order fixes the indexes the handlers use: 0 captcha, 1 user name, 2 password, 3 retyped
  // password, 4 e-mail.
  const int anColoured[5] = {kCaptchaEdit, kUserNameEdit, kPasswordEdit, kRetypedEdit, kEmailEdit};
  for (int i = 0; i < 5; ++i) {
    m_colourEdits[i].SubclassDlgItem(UINT(anColoured[i]), this);
    m_colourEdits[i].SetBackColor(kFieldInvalid);
  }
  for (UINT nText : {kFemaleText, kMaleText})
    SendDlgItemMessage(kGenderCombo, CB_ADDSTRING, 0, LPARAM(m_services.fnText(nText).GetString()));
  const CString strHint = m_services.fnText(kEmailHint);
  std::wstring hint(strHint.GetString(), strHint.GetString() + strHint.GetLength());
  SendDlgItemMessage(kEmailEdit, EM_SETCUEBANNER, 0, LPARAM(hint.c_str()));
  for (int nId : {kUserNameEdit, kFirstNameEdit, kLastNameEdit, kPasswordEdit, kPhone1Edit, kPhone2Edit, kCityEdit})
    SendDlgItemMessage(nId, EM_LIMITTEXT, kFieldMaxLength, 0);
  SendDlgItemMessage(kMiddleNameEdit, EM_LIMITTEXT, 19, 0);
  SendDlgItemMessage(kEmailEdit, EM_LIMITTEXT, 79, 0);
  // Days, months and the years up to fourteen years ago; no choice made.
  for (int nDay = 1; nDay <= 31; ++nDay) {
    CString strDay;
    strDay.Format("%d", nDay);
    SendDlgItemMessage(kDayCombo, CB_ADDSTRING, 0, LPARAM(strDay.GetString()));
  }
  // The day, month and year lists must keep this insertion order, because GetBirthDate computes
  // the date from the indexes.
  for (const char* pszMonth : kMonths) SendDlgItemMessage(kMonthCombo, CB_ADDSTRING, 0, LPARAM(pszMonth));
  const time_t now = time(nullptr);
  // tm_year counts from 1900: in 2030 it is 130, and 130 + 1900 - 14 gives 2016 as the last year
  // offered.
  const int nLastYear = localtime(&now)->tm_year + 1900 - 14;
  for (int nYear = 1900; nYear <= nLastYear; ++nYear) {
    CString strYear;
    strYear.Format("%d", nYear);
    SendDlgItemMessage(kYearCombo, CB_ADDSTRING, 0, LPARAM(strYear.GetString()));
  }
  LoadAutoLogon();
  return TRUE;
}

void CLogonDlgV2New::DoDataExchange(CDataExchange* pDX) {
  CLogonPageBase::DoDataExchange(pDX);
  DDX_Text(pDX, kUserNameEdit, m_strUserName);
  DDX_Text(pDX, kEmailEdit, m_strEmail);
  DDX_Text(pDX, kPasswordEdit, m_strPassword);
  DDX_Text(pDX, kRetypedEdit, m_strRetyped);
  DDX_Text(pDX, kPhone1Edit, m_strPhone1);
  DDX_Text(pDX, kPhone2Edit, m_strPhone2);
  DDX_Text(pDX, kCityEdit, m_strCity);
  DDX_Text(pDX, kFirstNameEdit, m_strFirstName);
  DDX_Text(pDX, kMiddleNameEdit, m_strMiddleName);
  DDX_Text(pDX, kLastNameEdit, m_strLastName);
  DDX_Text(pDX, kCaptchaEdit, m_strCaptcha);
}

void CLogonDlgV2New::GetBirthDate(int& nYear, int& nMonth, int& nDay) const {
  const int nDayIndex = int(::SendDlgItemMessageA(m_hWnd, kDayCombo, CB_GETCURSEL, 0, 0));
  const int nMonthIndex = int(::SendDlgItemMessageA(m_hWnd, kMonthCombo, CB_GETCURSEL, 0, 0));
  const int nYearIndex = int(::SendDlgItemMessageA(m_hWnd, kYearCombo, CB_GETCURSEL, 0, 0));
  // CB_GETCURSEL gives -1 without a choice. One missing part makes the whole date -1, so no partly
  // filled date is returned.
  if (nDayIndex < 0 || nMonthIndex < 0 || nYearIndex < 0) {
    nYear = nMonth = nDay = -1;
    return;
  }
  // Day index 0, month index 1 and year index 85 give 1 February 1985.
  nYear = 1900 + nYearIndex;
  nMonth = nMonthIndex + 1;
  nDay = nDayIndex + 1;
}

int CLogonDlgV2New::GetGender() const {
  const int nIndex = int(::SendDlgItemMessageA(m_hWnd, kGenderCombo, CB_GETCURSEL, 0, 0));
  if (nIndex < 0) return 0;
  char sz[64] = "";
  ::SendDlgItemMessageA(m_hWnd, kGenderCombo, CB_GETLBTEXT, WPARAM(nIndex), LPARAM(sz));
  // Compared by text rather than index, so the order of the two entries in the list does not
  // matter.
  return GenderFromText(sz, m_services.fnText(kMaleText), m_services.fnText(kFemaleText));
}

void CLogonDlgV2New::UpdateOkButton() {
  // These five fields must hold text; first, middle and last name, phones, city, birth date and
  // gender do not affect the button. A red field does not block it either.
  bool bAllowed = !m_strUserName.IsEmpty() && !m_strPassword.IsEmpty() && !m_strRetyped.IsEmpty() &&
                  !m_strEmail.IsEmpty() && !m_strCaptcha.IsEmpty();
  // The first refused field must have changed before the form goes again.
  if (m_rejected.bUserName)
    bAllowed = bAllowed && m_strUserName != m_rejected.strUserName;
  else if (m_rejected.bPassword)
    bAllowed = bAllowed && m_strPassword != m_rejected.strPassword;
  else if (m_rejected.bEmail)
    bAllowed = bAllowed && m_strEmail != m_rejected.strEmail;
  // With both name and e-mail refused, a new name alone is enough, because the chain looks at the
  // first flag set.
  m_host.SetOkAllowed(bAllowed);
}

void CLogonDlgV2New::Colour(CColorEdit& edit, bool bValid) { edit.SetBackColor(bValid ? kFieldValid : kFieldInvalid); }

void CLogonDlgV2New::OnLengthFieldChange() {
  UpdateData(TRUE);
  UpdateOkButton();
  // The retyped password is coloured by its length only; a mismatch shows at OK.
  Colour(m_colourEdits[1], LengthValid(m_strUserName));
  // Three characters stay red, 4 to 39 turn green. All three fields are recoloured whichever one
  // changed.
  Colour(m_colourEdits[2], LengthValid(m_strPassword));
  Colour(m_colourEdits[3], LengthValid(m_strRetyped));
}

void CLogonDlgV2New::OnEmailChange() {
  UpdateData(TRUE);
  UpdateOkButton();
  Colour(m_colourEdits[4], m_services.rules.pfnIsValidEmail(m_strEmail));
}

void CLogonDlgV2New::OnCaptchaChange() {
  UpdateData(TRUE);
  UpdateOkButton();
  // Green means that something was typed, not that the answer is right; that is tested in CanLeave
  // and in the logon dialog's SignUp.
  Colour(m_colourEdits[0], !m_strCaptcha.IsEmpty());
}

bool CLogonDlgV2New::CanLeave() {
  UpdateData(TRUE);
  CString strTyped = m_strCaptcha;
  if (m_captcha.Check(strTyped)) return true;
  m_services.fnMessageBox(m_hWnd, m_services.fnText(kCaptchaWrongText), "", MB_OK);
  m_captcha.Regenerate(kCaptchaLength);
  ::SetFocus(::GetDlgItem(m_hWnd, kCaptchaEdit));
  return false;
}

// ---- Suggestions ----------------------------------------------------------

BEGIN_MESSAGE_MAP(CLogonDlgV2Suggestions, CLogonPageBase)
  ON_CONTROL_RANGE(BN_CLICKED, kFirstSuggestion, kOwnSuggestion, OnRadio)
  ON_EN_CHANGE(kUserNameEdit, OnOwnNameChange)
END_MESSAGE_MAP()

BOOL CLogonDlgV2Suggestions::OnInitDialog() {
  CLogonPageBase::OnInitDialog();
  TranslateWindow(this, false);
  Choose(0);
  return TRUE;
}

void CLogonDlgV2Suggestions::Choose(int nIndex) {
  m_nChosen = nIndex;
  // Index 2 checks the radio button 1099. For a proposal the name is that button's caption; for
  // the own entry it is the text of the edit field.
  CheckRadioButton(kFirstSuggestion, kOwnSuggestion, kFirstSuggestion + nIndex);
  if (nIndex == kOwnEntry)
    GetDlgItemText(kUserNameEdit, m_strChosenName);
  else
    GetDlgItemText(kFirstSuggestion + nIndex, m_strChosenName);
}

void CLogonDlgV2Suggestions::OnRadio(UINT nId) {
  Choose(int(nId) - kFirstSuggestion);
  if (m_nChosen == kOwnEntry) m_strChosenName.Empty();
  UpdateOkButton();
}

void CLogonDlgV2Suggestions::OnOwnNameChange() {
  GetDlgItemText(kUserNameEdit, m_strChosenName);
  // Typing a name of one's own moves the radio choice to that entry. Choose is not needed, since
  // the name was just read.
  if (m_nChosen != kOwnEntry) {
    m_nChosen = kOwnEntry;
    CheckRadioButton(kFirstSuggestion, kOwnSuggestion, kOwnSuggestion);
  }
  UpdateOkButton();
}

void CLogonDlgV2Suggestions::UpdateOkButton() {
  m_host.SetOkAllowed(!(m_nChosen == kOwnEntry && m_strChosenName.IsEmpty()));
}

void CLogonDlgV2Suggestions::FillSuggestions() {
  // Below 100, then two of three digits and two of four.
  const unsigned anBase[5] = {0, 100, 100, 1000, 1000};
  // Base plus a draw below the span: 100 and 900 give 100 to 999, 1000 and 9000 give 1000 to 9999.
  // For the taken name "sky" and a draw of 37, the second proposal is "sky137".
  const unsigned anSpan[5] = {100, 900, 900, 9000, 9000};
  for (int i = 0; i < 5; ++i) {
    CString strName;
    strName.Format("%s%u", m_strTakenName.GetString(), anBase[i] + RandomBelow(m_random, anSpan[i]));
    SetDlgItemText(kFirstSuggestion + i, strName);
  }
  SetDlgItemText(kUserNameEdit, "");
  // Emptying the edit field raises EN_CHANGE, and OnOwnNameChange then selects the own entry.
  // Choosing the first proposal must therefore come after it.
  Choose(0);
  UpdateOkButton();
}
