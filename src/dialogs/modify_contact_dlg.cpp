/*
 * Keeps one window for editing a contact and reuses it for the next, hidden in between.
 * ShowContact creates it on first use, copies the contact twice (one copy to edit, one to compare
 * with), fills the controls and lays them out for the contact's kind. While the user types, the
 * change handlers recompute whether OK is allowed. OnOK reads the controls back, checks the
 * numbers, changes the edited copy and hands it to the services. The layout works from control
 * places recorded once in OnInitDialog.
 */
#include "dialogs/modify_contact_dlg.h"

#include <algorithm>

#include "afx/afxwinapp.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialogsres.h"
#include "shell/resourcestrings.h"
#include "shell/translationset.h"

namespace {

// The profile section, below the proposal key, of the contacts not to be
// asked about again.
constexpr char kAutoModifySection[] = "AutoModifyContactSettings";

}  // namespace

// The names, the company and the numbers are watched because the OK rules depend on them; the
// e-mail and address boxes do not count there. The range handler needs the five number boxes to
// have consecutive IDs.
BEGIN_MESSAGE_MAP(CModifyContactDlg, CDialog)
  ON_EN_CHANGE(IDC_MODIFY_FIRST, OnFieldChange)
  ON_EN_CHANGE(IDC_MODIFY_MIDDLE, OnFieldChange)
  ON_EN_CHANGE(IDC_MODIFY_LAST, OnFieldChange)
  ON_EN_CHANGE(IDC_MODIFY_COMPANY, OnFieldChange)
  ON_CONTROL_RANGE(EN_CHANGE, IDC_MODIFY_NUMBER1, IDC_MODIFY_NUMBER1 + 4, OnNumberChange)
END_MESSAGE_MAP()

CModifyContactDlg::CModifyContactDlg(TModifyContactServices services)
    : CDialog(IDD_MODIFY_CONTACT, nullptr), m_services(std::move(services)) {}

// Destroyed here while the subclassed controls held as members still exist; the base destructor
// runs only after they are gone.
CModifyContactDlg::~CModifyContactDlg() {
  if (m_hWnd) DestroyWindow();
}

// One-time set-up at creation. The places are recorded at the end, before any layout has moved a
// control, so they are the template's own.
BOOL CModifyContactDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  TranslateWindow(this, false);
  m_balloon.Create(this);
  m_balloon.SetShowAlways(true);
  m_banner.SubclassDlgItem(IDC_MODIFY_BANNER, this);
  m_country.SubclassDlgItem(IDC_MODIFY_COUNTRY, this);
  if (m_flags.LoadFromResource(IDB_COUNTRY_FLAGS, "PNG")) m_country.Init(m_flags, 16, 11, true, false, "");
  // The bold font is the dialog's own font with a changed weight, so the markers keep its face and
  // size. It is a member because a control uses the font it is given without owning it.
  LOGFONT font = {};
  ::GetObjectA(HFONT(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)), sizeof(font), &font);
  font.lfWeight = FW_BOLD;
  m_boldFont.CreateFontIndirect(&font);
  for (int i = 0; i < 4; ++i) {
    m_markers[i].SubclassDlgItem(IDC_MODIFY_MARK_FIRST + i, this);
    m_markers[i].SetTextColor(RGB(255, 0, 0));
    m_markers[i].SetFont(&m_boldFont, TRUE);
  }
  for (int nRow = 0; nRow < kContactNumbers; ++nRow) {
    // WriteFields and ReadFields use the combo index as the number type, so the order of
    // kNumberTypeItems defines the stored values.
    for (const char* pszType : kNumberTypeItems)
      ::SendDlgItemMessageA(m_hWnd, IDC_MODIFY_TYPE1 + nRow, CB_ADDSTRING, 0, LPARAM(pszType));
    ::SendDlgItemMessageA(m_hWnd, IDC_MODIFY_NUMBER1 + nRow, EM_LIMITTEXT, 39, 0);
  }
  // EM_LIMITTEXT restrains typing only: a longer text that WriteFields sets is not cut.
  const std::pair<int, int> limits[] = {{IDC_MODIFY_FIRST, 39},   {IDC_MODIFY_MIDDLE, 19}, {IDC_MODIFY_LAST, 39},
                                        {IDC_MODIFY_COMPANY, 39}, {IDC_MODIFY_EMAIL, 79},  {IDC_MODIFY_ADDRESS, 39},
                                        {IDC_MODIFY_ZIP, 14},     {IDC_MODIFY_CITY, 39},   {IDC_MODIFY_STATE, 39}};
  for (const auto& limit : limits) ::SendDlgItemMessageA(m_hWnd, limit.first, EM_LIMITTEXT, WPARAM(limit.second), 0);

  // The template's places, to which every layout returns.
  GetWindowRect(&m_rcFull);
  // Visibility is read from the style bit because IsWindowVisible would also depend on the dialog
  // itself being shown.
  for (HWND hChild = ::GetWindow(m_hWnd, GW_CHILD); hChild; hChild = ::GetWindow(hChild, GW_HWNDNEXT)) {
    TPlace place{hChild, CRect(), (::GetWindowLongA(hChild, GWL_STYLE) & WS_VISIBLE) != 0};
    ::GetWindowRect(hChild, &place.rc);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&place.rc), 2);
    m_places.push_back(place);
  }
  CenterWindow();
  GetWindowRect(&m_rcFull);
  return TRUE;
}

// Without a window there is nothing to do, since OnInitDialog translates it on creation.
void CModifyContactDlg::Retranslate() {
  if (m_hWnd) TranslateWindow(this, false);
}

// Gives the top in the template, not the current one, so the answer does not change after Compact
// has moved the control. An ID that was not recorded gives 0.
int CModifyContactDlg::Top(int nID) const {
  for (const TPlace& place : m_places) {
    if (place.hWnd == ::GetDlgItem(m_hWnd, nID)) return place.rc.top;
  }
  return 0;
}

void CModifyContactDlg::ShowContact(const CContact& contact, bool bProposal, const CString& strProposalKey) {
  if (!m_hWnd && !Create(IDD_MODIFY_CONTACT, nullptr)) return;
  // The previous contact may have been of the other kind, and Compact needs to start from the full
  // layout.
  RestoreLayout();
  m_bProposal = bProposal;
  m_strProposalKey = strProposalKey;
  m_contact.Assign(contact);
  // m_shown stays as it is while OnOK changes m_contact, so the report has something to compare
  // with. The old user name is kept apart because applying the fields can rename a phone contact.
  m_shown.Assign(contact);
  m_strOldUserName = contact.m_strUserName;
  const TModifyContactFields fields = ModifyContactFieldsFrom(contact);
  WriteFields(fields);
  if (contact.m_eKind == eContactUser) {
    for (int i = 0; i < kContactNumbers; ++i)
      SetDlgItemText(IDC_MODIFY_SUPPLIED_LABEL1 + i, NumberTypeName(contact.m_anNumberTypes[i]) + ":");
  } else {
    // The focus goes to the first empty one of e-mail and numbers.
    int nFocus = fields.strEmail.IsEmpty() ? IDC_MODIFY_EMAIL : 0;
    // Zero means nothing found yet. With the e-mail and the first number filled and the second
    // empty, nFocus ends as IDC_MODIFY_NUMBER1 + 1; with no empty box it stays 0 and the focus is
    // left alone.
    for (int i = 0; i < kContactNumbers && !nFocus; ++i) {
      if (fields.astrEditable[i].IsEmpty()) nFocus = IDC_MODIFY_NUMBER1 + i;
    }
    if (nFocus) ::SetFocus(::GetDlgItem(m_hWnd, nFocus));
  }
  CRect rcBanner;
  m_banner.GetClientRect(&rcBanner);
  CClientDC dc(this);
  CFont* pOldFont = dc.SelectObject(GetFont());
  // The width of "0" serves as the width of every character, so the fit is an estimate. The old
  // font goes back before the device context is released.
  const int nCharWidth = dc.GetTextExtent("0").cx;
  dc.SelectObject(pOldFont);
  m_banner.SetWindowText(FitBannerTitle(ModifyContactTitle(contact), rcBanner.Width(), nCharWidth));
  // Comes after WriteFields, because UpdateOkState judges what the controls hold.
  LayoutForKind();
  // Cleared for each contact so a tick from an earlier proposal does not carry over. The box is
  // shown or hidden after the layout, since RestoreLayout gives it the template's visibility.
  CheckDlgButton(IDC_MODIFY_DONT_ASK, BST_UNCHECKED);
  ::ShowWindow(::GetDlgItem(m_hWnd, IDC_MODIFY_DONT_ASK), m_bProposal ? SW_SHOWNA : SW_HIDE);
  ShowWindow(SW_SHOW);
}

void CModifyContactDlg::WriteFields(const TModifyContactFields& fields) {
  // Setting the text of an edit box sends EN_CHANGE at once. Without this flag OnFieldChange would
  // judge half-filled fields and could raise the balloon in between.
  m_bFilling = true;
  SetDlgItemText(IDC_MODIFY_FIRST, fields.strFirstName);
  SetDlgItemText(IDC_MODIFY_MIDDLE, fields.strMiddleName);
  SetDlgItemText(IDC_MODIFY_LAST, fields.strLastName);
  SetDlgItemText(IDC_MODIFY_COMPANY, fields.strCompany);
  SetDlgItemText(IDC_MODIFY_EMAIL, fields.strEmail);
  SetDlgItemText(IDC_MODIFY_ADDRESS, fields.strAddress);
  SetDlgItemText(IDC_MODIFY_ZIP, fields.strZipCode);
  SetDlgItemText(IDC_MODIFY_CITY, fields.strCity);
  SetDlgItemText(IDC_MODIFY_STATE, fields.strState);
  m_country.SelectCountry(fields.nCountry);
  if (fields.nCountry == 0) m_country.SetCurSel(0);
  for (int i = 0; i < kContactNumbers; ++i) {
    SetDlgItemText(IDC_MODIFY_NUMBER1 + i, fields.astrEditable[i]);
    SetDlgItemText(IDC_MODIFY_SUPPLIED1 + i, fields.astrSupplied[i]);
    // A type beyond the list selects entry 0, and ReadFields then returns 0 for it.
    const uint32_t nType = fields.anTypes[i] < std::size(kNumberTypeItems) ? fields.anTypes[i] : 0;
    ::SendDlgItemMessageA(m_hWnd, IDC_MODIFY_TYPE1 + i, CB_SETCURSEL, WPARAM(nType), 0);
  }
  m_bFilling = false;
}

// The kind comes from m_contact, as no control holds it. Hidden controls are read too;
// ApplyModifyContactFields leaves out what the kind does not use.
TModifyContactFields CModifyContactDlg::ReadFields() const {
  TModifyContactFields fields;
  fields.nKind = m_contact.m_eKind;
  fields.strFirstName = ItemText(m_hWnd, IDC_MODIFY_FIRST);
  fields.strMiddleName = ItemText(m_hWnd, IDC_MODIFY_MIDDLE);
  fields.strLastName = ItemText(m_hWnd, IDC_MODIFY_LAST);
  fields.strCompany = ItemText(m_hWnd, IDC_MODIFY_COMPANY);
  fields.strEmail = ItemText(m_hWnd, IDC_MODIFY_EMAIL);
  fields.strAddress = ItemText(m_hWnd, IDC_MODIFY_ADDRESS);
  fields.strZipCode = ItemText(m_hWnd, IDC_MODIFY_ZIP);
  fields.strCity = ItemText(m_hWnd, IDC_MODIFY_CITY);
  fields.strState = ItemText(m_hWnd, IDC_MODIFY_STATE);
  fields.nCountry = m_country.GetSelectedCountry();
  for (int i = 0; i < kContactNumbers; ++i) {
    fields.astrEditable[i] = ItemText(m_hWnd, IDC_MODIFY_NUMBER1 + i);
    fields.astrSupplied[i] = ItemText(m_hWnd, IDC_MODIFY_SUPPLIED1 + i);
    // A negative index becomes type 0 before the cast, which would turn -1 into 4294967295.
    fields.anTypes[i] = uint32_t(std::max(0, ComboIndex(m_hWnd, IDC_MODIFY_TYPE1 + i)));
  }
  return fields;
}

// Control sizes are left alone, since Compact changes only places and visibility. The window gets
// its full size back but stays where the user has moved it.
void CModifyContactDlg::RestoreLayout() {
  for (const TPlace& place : m_places) {
    ::SetWindowPos(place.hWnd, nullptr, place.rc.left, place.rc.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(place.hWnd, place.bVisible ? SW_SHOWNA : SW_HIDE);
  }
  SetWindowPos(nullptr, 0, 0, m_rcFull.Width(), m_rcFull.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Only a control's top edge decides. With nTop 100 and nBottom 180, one at 120 is hidden, one at
// 180 moves to 100, one at 90 stays, and the window loses 80 in height. New places are computed
// from the template's, so two calls do not add up: drop one block per RestoreLayout.
void CModifyContactDlg::Compact(int nTop, int nBottom) {
  const int nHeight = nBottom - nTop;
  for (const TPlace& place : m_places) {
    if (place.rc.top >= nTop && place.rc.top < nBottom) {
      ::ShowWindow(place.hWnd, SW_HIDE);
    } else if (place.rc.top >= nBottom) {
      ::SetWindowPos(place.hWnd, nullptr, place.rc.left, place.rc.top - nHeight, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  // Dialog units of the template are pixels here: the places were read
  // from the laid-out window.
  SetWindowPos(nullptr, 0, 0, m_rcFull.Width(), m_rcFull.Height() - nHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The blocks are bounded by the tops of their first controls, so the template must keep the order
// names, supplied numbers, own numbers.
void CModifyContactDlg::LayoutForKind() {
  if (m_contact.m_eKind == eContactUser) {
    Compact(Top(IDC_MODIFY_FIRST), Top(IDC_MODIFY_SUPPLIED_GROUP));
    m_balloon.Hide();
  } else {
    Compact(Top(IDC_MODIFY_SUPPLIED_GROUP), Top(IDC_MODIFY_NUMBERS_GROUP));
    UpdateOkState();
  }
}

void CModifyContactDlg::UpdateOkState() {
  const TModifyContactOkState state = ModifyContactOkState(ReadFields());
  ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), state.bOkEnabled);
  // Markers and balloon speak of the name only: a phone contact with a name but no number gets a
  // disabled OK and no balloon. For a user of the service the name boxes are hidden, so nothing
  // points at them.
  const bool bMarkers = state.bNameMissing && m_contact.m_eKind != eContactUser;
  for (CMyStatic& marker : m_markers) marker.ShowWindow(bMarkers ? SW_SHOW : SW_HIDE);
  if (bMarkers) {
    m_balloon.ShowAtControl(IDC_MODIFY_COMPANY, 0, "%s", (LPCTSTR)LoadResourceString(IDS_MODIFY_NAME_REQUIRED));
  } else {
    m_balloon.Hide();
  }
}

void CModifyContactDlg::OnFieldChange() {
  if (!m_bFilling) UpdateOkState();
}

void CModifyContactDlg::OnNumberChange(UINT) { OnFieldChange(); }

// The numbers are checked before anything is applied, so a refused one leaves m_contact unchanged
// and the window open. The base OnOK is not called because it would end the dialog.
void CModifyContactDlg::OnOK() {
  TModifyContactFields fields = ReadFields();
  const int nInvalid = FirstInvalidEditableNumber(fields, m_services.fnOwnCountry ? m_services.fnOwnCountry() : 0);
  if (nInvalid >= 0) {
    CWnd* pEdit = GetDlgItem(IDC_MODIFY_NUMBER1 + nInvalid);
    pEdit->SetFocus();
    m_balloon.ShowAtWindow(pEdit, 100, "%s", (LPCTSTR)LoadResourceString(IDS_BAD_PHONE_NUMBER));
    return;
  }
  ApplyModifyContactFields(fields, m_contact);
  if (m_services.fnModifyContact) m_services.fnModifyContact(m_strOldUserName, m_contact);
  if (m_bProposal && IsDlgButtonChecked(IDC_MODIFY_DONT_ASK)) {
    // Remembered for the contact: REG_DWORD 1 under the proposal key's
    // AutoModifyContactSettings in the application's profile.
    const CString strSection =
        m_strProposalKey.IsEmpty() ? CString(kAutoModifySection) : m_strProposalKey + "\\" + kAutoModifySection;
    if (CWinApp* pApp = AfxGetApp()) pApp->WriteProfileInt(strSection, m_contact.m_strUserName, 1);
  }
  // Must follow ApplyModifyContactFields, because the report compares m_shown with the changed
  // m_contact.
  ReportProposal(true);
  Close();
}

// The edits live only in the controls until OK, so there is nothing to undo in m_contact.
void CModifyContactDlg::OnCancel() {
  ReportProposal(false);
  Close();
}

// Does nothing for an ordinary edit. Closing on the logged-off message goes straight to Close, so
// that sends no report either.
void CModifyContactDlg::ReportProposal(bool bAccepted) {
  if (!m_bProposal || !m_services.fnReportProposal) return;
  const TModifyProposalReport report =
      ModifyProposalReport(bAccepted, IsDlgButtonChecked(IDC_MODIFY_DONT_ASK) != 0, m_shown, m_contact);
  m_services.fnReportProposal(report.nKind, report.nFlags);
}

void CModifyContactDlg::Close() {
  m_balloon.Hide();
  RestoreLayout();
  ShowWindow(SW_HIDE);
}

// Catches the message when it is posted; returning TRUE stops it from being dispatched, so
// WindowProc does not close a second time. The test for nonzero matters because 0 is WM_NULL,
// which would otherwise close the dialog.
BOOL CModifyContactDlg::PreTranslateMessage(MSG* pMsg) {
  if (m_services.nLoggedOffMessage && pMsg->message == m_services.nLoggedOffMessage) {
    Close();
    return TRUE;
  }
  return CDialog::PreTranslateMessage(pMsg);
}

// Catches the message when it is sent, as sent messages bypass PreTranslateMessage.
LRESULT CModifyContactDlg::WindowProc(UINT nMessage, WPARAM wParam, LPARAM lParam) {
  if (m_services.nLoggedOffMessage && nMessage == m_services.nLoggedOffMessage) {
    Close();
    return 0;
  }
  return CDialog::WindowProc(nMessage, wParam, lParam);
}
