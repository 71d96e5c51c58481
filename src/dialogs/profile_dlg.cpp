/*
 * Fills a window with one contact's profile and stacks the rows that have something to show.
 * ShowContact works in two passes: it first sets the texts and notes which rows are present, then
 * PlaceRow moves each present row to a running cursor and hides the others, and the window is
 * sized to where the cursor ends. CreateProfile has to make the window before that. The buttons
 * work on the stored copy of the contact or on a row's text, and reach the program through
 * optional service functions.
 */
#include "dialogs/profile_dlg.h"

#include "dialogs/dialog_items.h"
#include "dialogs/dialogsres.h"
#include "dialogs/profile_rules.h"
#include "kernel/language_codes.h"
#include "shell/resourcestrings.h"
#include "shell/translationset.h"

namespace {

// Has to agree with the range of clickable numbers in the message map, which ends at
// IDC_PROFILE_NUMBER1 + 4.
constexpr int kNumberRows = 5;

// Changes the vertical place only; left edge and size stay. SetWindowPos takes a child's place in
// the parent's client coordinates, so ItemRect has to supply those.
void MoveTop(HWND hDialog, int nID, int nTop) {
  const CRect rc = ItemRect(hDialog, nID);
  ::SetWindowPos(::GetDlgItem(hDialog, nID), nullptr, rc.left, nTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

}  // namespace

BEGIN_MESSAGE_MAP(CProfileDlg, CDialog)
  ON_WM_CLOSE()
  ON_BN_CLICKED(IDC_PROFILE_ADD, OnAdd)
  ON_BN_CLICKED(IDC_PROFILE_VOIP, OnVoipIn)
  ON_CONTROL_RANGE(BN_CLICKED, IDC_PROFILE_NUMBER1, IDC_PROFILE_NUMBER1 + 4, OnNumber)
END_MESSAGE_MAP()

CProfileDlg::CProfileDlg(TProfileServices services) : CDialog(IDD_PROFILE, nullptr), m_services(std::move(services)) {}

BOOL CProfileDlg::CreateProfile(CWnd* pParent) { return Create(IDD_PROFILE, pParent); }

BOOL CProfileDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  TranslateWindow(this, false);
  m_picture.SubclassDlgItem(IDC_PROFILE_PICTURE, this);
  m_homepage.SubclassDlgItem(IDC_PROFILE_HOMEPAGE, this);
  CenterWindow();
  return TRUE;
}

// An nLabel of 0 means a row without a label, such as a separator. An absent row leaves the cursor
// alone, so the next one closes the gap. The cursor is taken from the value's rectangle after the
// move: placed at 100 with a height of 14, it leaves the cursor at 114 + kGap.
void CProfileDlg::PlaceRow(int nLabel, int nValue, bool bPresent, int& nCursor) {
  if (nLabel) ShowItem(m_hWnd, nLabel, bPresent);
  ShowItem(m_hWnd, nValue, bPresent);
  if (!bPresent) return;
  if (nLabel) MoveTop(m_hWnd, nLabel, nCursor);
  MoveTop(m_hWnd, nValue, nCursor);
  nCursor = ItemRect(m_hWnd, nValue).bottom + kGap;
}

void CProfileDlg::ShowContact(CWnd*, const CContact* pContact, bool bOfferAdd) {
  // Repeated on each showing, since the language may have changed after OnInitDialog.
  TranslateWindow(this, false);
  // A null contact shows the stored one again.
  if (pContact) {
    m_contact.Assign(*pContact);
    // Copies of a contact leave the incoming number out; here it is the
    // VoIP-in row, so it comes along.
    m_contact.m_strIncomingNumber = pContact->m_strIncomingNumber;
  }
  const CContact& c = m_contact;

  CGdiImage picture;
  if (m_services.fnLoadPicture && m_services.fnLoadPicture(c.m_strUserName, picture)) m_picture.SetImage(picture);
  m_picture.ShowWindow(SW_SHOW);

  // Heading and title.
  const bool bEcho = IsEchoTestUser(c.m_strUserName);
  CString strName, strUser, strTitle;
  if (bEcho) {
    strName = LoadResourceString(IDS_PROFILE_TEST_CALL);
    strUser = c.m_strUserName;
    strTitle = FormatResourceString(IDS_PROFILE_FOR, (LPCTSTR)c.m_strUserName);
  } else {
    CString strFull = FormatContactName(c, "FML");
    if (strFull.IsEmpty()) strFull = c.m_strDisplayName;
    // Case is ignored, so a full name "Bob" for the user "bob" counts as the same. The user name
    // then serves as the heading and strUser stays empty, so it is not shown twice.
    if (!strFull.IsEmpty() && strFull.CompareNoCase(c.m_strUserName) != 0) {
      strName = strFull;
      strUser = c.m_strUserName;
      strTitle = FormatResourceString(IDS_PROFILE_FOR_NAMED, (LPCTSTR)strFull, (LPCTSTR)c.m_strUserName);
    } else {
      strName = c.m_strUserName;
      strTitle = FormatResourceString(IDS_PROFILE_FOR, (LPCTSTR)c.m_strUserName);
    }
  }
  SetDlgItemText(IDC_PROFILE_NAME, " " + strName);
  SetWindowText(strTitle);

  // Status.
  const TProfileStatus status = ProfileStatusOf(bEcho, int32_t(c.m_eKind), int32_t(c.m_eStatus));
  CString strStatus;
  if (status.bTestCall) {
    strStatus = "(Test call)";
  } else if (status.bVoipOutContact) {
    // Replaces the user name chosen above and leaves the status text empty, which is why the user
    // name control is set only after this block.
    strUser = LoadResourceString(IDS_PROFILE_VOIPOUT);
  } else {
    strStatus = "(" + LoadResourceString(UINT(status.nStringId)) + ")";
  }
  SetDlgItemText(IDC_PROFILE_USERNAME, strUser);
  SetDlgItemText(IDC_PROFILE_STATUS, strStatus);
  m_nStatusIcon = status.nIcon;

  // Rows.
  const TCalendarDate birth{c.m_nBirthYear, c.m_nBirthMonth, c.m_nBirthDay};
  const bool bBirth = !bEcho && IsBirthDateShown(birth);
  if (bBirth) {
    tm date{};
    // The tm structure counts years from 1900 and months from 0, so 17 May 1980 becomes 80, 4 and
    // 17. The "%x" format follows the C locale's date style.
    date.tm_year = birth.nYear - 1900;
    date.tm_mon = birth.nMonth - 1;
    date.tm_mday = birth.nDay;
    char szDate[64] = "";
    std::strftime(szDate, sizeof(szDate), "%x", &date);
    SetRow(IDC_PROFILE_BIRTH, szDate);
    const tm today = m_services.fnToday ? m_services.fnToday() : tm{};
    CString strAge;
    // The opposite conversion: a tm_year of 124 and tm_mon of 0 become 2024 and 1.
    strAge.Format("%d", AgeInYears(birth, {today.tm_year + 1900, today.tm_mon + 1, today.tm_mday}));
    SetRow(IDC_PROFILE_AGE, strAge);
  }
  // Any value of m_nSex other than 1 and 2 leaves the row out.
  const bool bGender = !bEcho && (c.m_nSex == 1 || c.m_nSex == 2);
  if (bGender) SetRow(IDC_PROFILE_GENDER, LoadResourceString(c.m_nSex == 1 ? IDS_GENDER_MALE : IDS_GENDER_FEMALE));
  const bool bCompany = !bEcho && !c.m_strCompany.IsEmpty();
  // The text may be set for a row that stays hidden; only the flag given to PlaceRow decides what
  // is seen.
  SetRow(IDC_PROFILE_COMPANY, c.m_strCompany);
  const bool bLanguage = !bEcho && IsValidLanguageCode(c.m_nLanguage);
  if (bLanguage) SetRow(IDC_PROFILE_LANGUAGE, LanguageNameFromCode(c.m_nLanguage, "Unknown"));
  // An empty location doubles as the sign that the row is absent.
  const CString strLocation = bEcho ? CString() : ProfileLocation(c.m_strCity, c.m_strProvince, c.m_nCountry);
  SetRow(IDC_PROFILE_LOCATION, strLocation);
  const bool bVoip = !bEcho && !c.m_strIncomingNumber.IsEmpty();
  // The plus sign goes only into the shown text; the stored number is unchanged.
  if (bVoip) SetRow(IDC_PROFILE_VOIP, "+" + c.m_strIncomingNumber);
  bool abNumber[kNumberRows] = {};
  bool bAnyNumber = false;
  for (int i = 0; i < kNumberRows; ++i) {
    // Numbers also stay hidden while IsApprovalPendingStatus holds for the contact's status.
    abNumber[i] = !bEcho && !c.m_astrNumbers[i].IsEmpty() && !IsApprovalPendingStatus(int32_t(c.m_eStatus));
    if (!abNumber[i]) continue;
    bAnyNumber = true;
    SetDlgItemText(IDC_PROFILE_NUMBER_LABEL1 + i, NumberTypeName(c.m_anNumberTypes[i]) + ":");
    SetRow(IDC_PROFILE_NUMBER1 + i, c.m_astrNumbers[i]);
  }
  const CString strHomepage = bEcho ? (m_services.fnWwwUrl ? m_services.fnWwwUrl() : CString()) : c.m_strUrl;
  const bool bHomepage = !strHomepage.IsEmpty();
  SetRow(IDC_PROFILE_HOMEPAGE, strHomepage);
  m_homepage.SetUrl(strHomepage);

  // Layout: each present row at the cursor, absent rows hidden.
  const bool bFirstBlock = bBirth || bGender || bCompany;
  ShowItem(m_hWnd, IDC_PROFILE_SEPARATOR1, bFirstBlock);
  // The first separator is never moved, so it is the fixed point the cursor starts from. It is
  // measured even when hidden; without a first block the next row starts directly at its bottom,
  // with no gap added.
  const CRect rcSeparator = ItemRect(m_hWnd, IDC_PROFILE_SEPARATOR1);
  int nCursor = bFirstBlock ? rcSeparator.bottom + kGap : rcSeparator.bottom;
  PlaceRow(IDC_PROFILE_BIRTH_LABEL, IDC_PROFILE_BIRTH, bBirth, nCursor);
  PlaceRow(IDC_PROFILE_AGE_LABEL, IDC_PROFILE_AGE, bBirth, nCursor);
  PlaceRow(IDC_PROFILE_GENDER_LABEL, IDC_PROFILE_GENDER, bGender, nCursor);
  PlaceRow(IDC_PROFILE_COMPANY_LABEL, IDC_PROFILE_COMPANY, bCompany, nCursor);
  // A separator belongs to the block below it and shows only if that block has at least one row.
  PlaceRow(0, IDC_PROFILE_SEPARATOR2, bLanguage || !strLocation.IsEmpty(), nCursor);
  PlaceRow(IDC_PROFILE_LANGUAGE_LABEL, IDC_PROFILE_LANGUAGE, bLanguage, nCursor);
  PlaceRow(IDC_PROFILE_LOCATION_LABEL, IDC_PROFILE_LOCATION, !strLocation.IsEmpty(), nCursor);
  PlaceRow(0, IDC_PROFILE_SEPARATOR3, bAnyNumber || bVoip || bHomepage, nCursor);
  PlaceRow(IDC_PROFILE_VOIP_LABEL, IDC_PROFILE_VOIP, bVoip, nCursor);
  for (int i = 0; i < kNumberRows; ++i)
    PlaceRow(IDC_PROFILE_NUMBER_LABEL1 + i, IDC_PROFILE_NUMBER1 + i, abNumber[i], nCursor);
  PlaceRow(IDC_PROFILE_HOMEPAGE_LABEL, IDC_PROFILE_HOMEPAGE, bHomepage, nCursor);
  // Sets the button apart from the rows above it; the 10 added after it is the margin at the
  // bottom of the window.
  if (bOfferAdd) nCursor += 10;
  PlaceRow(0, IDC_PROFILE_ADD, bOfferAdd, nCursor);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PROFILE_ADD), bOfferAdd);
  nCursor += 10;
  CRect rcWindow;
  GetWindowRect(&rcWindow);
  // The cursor is in client coordinates while SetWindowPos takes the outer height, so the small
  // caption and both horizontal frame edges are added. A cursor of 300, a caption of 20 and a
  // frame of 3 give 326.
  SetWindowPos(nullptr, 0, 0, rcWindow.Width(),
               nCursor + ::GetSystemMetrics(SM_CYSMCAPTION) + ::GetSystemMetrics(SM_CYFIXEDFRAME) * 2,
               SWP_NOMOVE | SWP_NOZORDER);
  Invalidate();
  ShowWindow(SW_SHOW);
  if (m_services.fnRequestDisplayPicture) m_services.fnRequestDisplayPicture(c.m_strUserName);
}

// Hides the window instead of destroying it, so the next ShowContact finds its controls in place.
void CProfileDlg::OnClose() { ShowWindow(SW_HIDE); }

void CProfileDlg::OnAdd() {
  // For a contact of another kind the click does nothing and the window stays open.
  if (m_contact.m_eKind != EContactKind(1)) return;
  if (m_services.fnAddUserContact) m_services.fnAddUserContact(m_contact);
  EndDialog(IDOK);
}

// One handler serves all the number rows: the ID tells which was clicked, and the call goes to the
// text that ShowContact put there.
void CProfileDlg::OnNumber(UINT nID) {
  CString strNumber;
  GetDlgItemText(int(nID), strNumber);
  if (m_services.fnStartCall) m_services.fnStartCall(strNumber);
}

// Uses the stored number and not the row's text, which has the plus sign in front.
void CProfileDlg::OnVoipIn() {
  if (m_services.fnStartCall) m_services.fnStartCall(m_contact.m_strIncomingNumber);
}
