/*
 * Turns a contact into the texts of the edit form and back, and judges those texts, without
 * touching a window or keeping state between calls. ModifyContactFieldsFrom fills the fields,
 * ModifyContactOkState and FirstInvalidEditableNumber check them, and ApplyModifyContactFields
 * writes them into the contact. The contact's kind decides which of its two sets of numbers is
 * edited. ModifyProposalReport then compares the contact before and after.
 */
#include "dialogs/modify_contact_rules.h"

#include "records/phone_number.h"

namespace {

// Takes a copy, so the caller's text keeps its blanks. Only spaces are removed.
CString Trimmed(CString strText) {
  strText.Trim(' ');
  return strText;
}

}  // namespace

void FillSuppliedNumbers(const CContact& contact, TModifyContactFields& fields) {
  for (int i = 0; i < kContactNumbers; ++i) {
    fields.astrSupplied[i] = contact.m_eKind == eContactUser ? contact.m_astrNumbers[i] : CString();
  }
}

// The two conditions are kept apart so the caller can tell why OK is off. A phone contact named
// "Ann" whose numbers are all blanks gets bOkEnabled false and bNameMissing false. For a user of
// the service the number test is left out.
TModifyContactOkState ModifyContactOkState(const TModifyContactFields& fields) {
  bool bNoNumber = false;
  if (fields.nKind != eContactUser) {
    bNoNumber = true;
    for (const CString& strNumber : fields.astrEditable) {
      if (!Trimmed(strNumber).IsEmpty()) bNoNumber = false;
    }
  }
  TModifyContactOkState state;
  state.bNameMissing = fields.strFirstName.IsEmpty() && fields.strMiddleName.IsEmpty() &&
                       fields.strLastName.IsEmpty() && fields.strCompany.IsEmpty();
  state.bOkEnabled = !bNoNumber && !state.bNameMissing;
  return state;
}

// The index counts from 0, so OnOK can add it to the first number box's ID. Only the first bad
// number is reported; a later one comes up on the next OK.
int FirstInvalidEditableNumber(const TModifyContactFields& fields, int32_t nOwnCountry) {
  for (int i = 0; i < kContactNumbers; ++i) {
    if (!IsValidPhoneNumber(Trimmed(fields.astrEditable[i]), nOwnCountry, true)) return i;
  }
  return -1;
}

CString ModifyContactTitle(const CContact& contact) {
  CString strTitle = FormatContactName(contact, "FMLC");
  if (strTitle.IsEmpty()) strTitle = contact.m_strDisplayName;
  // If the title equals the user name, both returns give the same text, so the user name really
  // fills in only for a contact with neither a formatted nor a display name.
  if (!strTitle.IsEmpty() && strTitle != contact.m_strUserName) return strTitle;
  return contact.m_strUserName;
}

TModifyContactFields ModifyContactFieldsFrom(const CContact& contact) {
  TModifyContactFields fields;
  fields.nKind = contact.m_eKind;
  FillSuppliedNumbers(contact, fields);
  const bool bUser = contact.m_eKind == eContactUser;
  for (int i = 0; i < kContactNumbers; ++i) {
    fields.astrEditable[i] = bUser ? contact.m_astrSecondNumbers[i] : contact.m_astrNumbers[i];
    fields.anTypes[i] = bUser ? contact.m_anSecondNumberTypes[i] : contact.m_anNumberTypes[i];
  }
  // A contact known only by the user name "bob42" gets "bob42" as its first name, so the form
  // opens with a name and the name test passes.
  const bool bNoFirstName = contact.m_strFirstName.IsEmpty() && contact.m_strMiddleName.IsEmpty() &&
                            contact.m_strCompany.IsEmpty();
  fields.strFirstName = bNoFirstName ? ModifyContactTitle(contact) : contact.m_strFirstName;
  fields.strMiddleName = contact.m_strMiddleName;
  fields.strLastName = contact.m_strLastName;
  // For a user of the service these stay empty: their block is hidden and ApplyModifyContactFields
  // does not write them back.
  if (!bUser) {
    fields.strCompany = contact.m_strCompany;
    fields.strEmail = contact.m_strEmail;
    fields.strAddress = contact.m_strAddress;
    fields.strZipCode = contact.m_strZipCode;
    fields.strCity = contact.m_strCity;
    fields.strState = contact.m_strProvince;
    fields.nCountry = contact.m_nCountry;
  }
  return fields;
}

void ApplyModifyContactFields(const TModifyContactFields& fields, CContact& contact) {
  const bool bUser = contact.m_eKind == eContactUser;
  for (int i = 0; i < kContactNumbers; ++i) {
    // The references pick the set of numbers for the kind, the same choice as in
    // ModifyContactFieldsFrom, so what was read from one set returns to it.
    CString& strNumber = bUser ? contact.m_astrSecondNumbers[i] : contact.m_astrNumbers[i];
    uint32_t& nType = bUser ? contact.m_anSecondNumberTypes[i] : contact.m_anNumberTypes[i];
    strNumber = Trimmed(fields.astrEditable[i]);
    nType = fields.anTypes[i];
  }
  // Going on would overwrite the user's company, e-mail and address with the fields left empty for
  // that kind.
  if (bUser) return;
  contact.m_strFirstName = fields.strFirstName;
  contact.m_strMiddleName = fields.strMiddleName;
  contact.m_strLastName = fields.strLastName;
  // Named before the company is set, so the company never makes the name.
  contact.m_strUserName = contact.GetFullName();
  contact.m_strCompany = fields.strCompany;
  contact.m_strEmail = fields.strEmail;
  contact.m_strAddress = fields.strAddress;
  contact.m_strZipCode = fields.strZipCode;
  contact.m_strCity = fields.strCity;
  contact.m_strProvince = fields.strState;
  contact.m_nCountry = fields.nCountry;
}

// With a width of 200 and characters of 8, a title of 19 needs 48 + 152 = 200 and fits; one of 20
// is cut to 25 - 6 = 19 characters and "...". A banner under seven characters wide leaves only the
// dots for a title that does not fit. Raising nCharWidth to 1 avoids a division by zero.
CString FitBannerTitle(const CString& strTitle, int nWidth, int nCharWidth) {
  if (nCharWidth < 1) nCharWidth = 1;
  const int nLength = strTitle.GetLength();
  if (nWidth >= 6 * nCharWidth + nLength * nCharWidth) return strTitle;
  const int nKeep = nWidth / nCharWidth - 6;
  CString strCut;
  strCut.Format("%s...", (LPCTSTR)strTitle.Left(nKeep > 0 ? nKeep : 0));
  return strCut;
}

namespace {

int CountNumbers(const CContact& contact) {
  int nCount = 0;
  for (int i = 0; i < kContactNumbers; ++i)
    nCount += int(!contact.m_astrNumbers[i].IsEmpty()) + int(!contact.m_astrSecondNumbers[i].IsEmpty());
  return nCount;
}

// The e-mail is left out because it has a flag of its own. The user name of a phone contact is
// rebuilt on OK, so a difference there alone counts as a change.
bool NameOrAddressChanged(const CContact& a, const CContact& b) {
  return a.m_strFirstName != b.m_strFirstName || a.m_strMiddleName != b.m_strMiddleName ||
         a.m_strLastName != b.m_strLastName || a.m_strUserName != b.m_strUserName || a.m_strCompany != b.m_strCompany ||
         a.m_strAddress != b.m_strAddress || a.m_strZipCode != b.m_strZipCode || a.m_strCity != b.m_strCity ||
         a.m_strProvince != b.m_strProvince || a.m_nCountry != b.m_nCountry;
}

}  // namespace

// A ticked box, a new e-mail and one more number give 1 + 2 + 4 = 7. Replacing one number by
// another leaves the count equal and does not set the 4. A cancelled proposal returns before the
// comparisons, so its flags are only 0 or 1.
TModifyProposalReport ModifyProposalReport(bool bAccepted, bool bDontAsk, const CContact& before,
                                           const CContact& after) {
  TModifyProposalReport report;
  report.nKind = bAccepted ? 2 : 1;
  report.nFlags = bDontAsk ? 1u : 0u;
  if (!bAccepted) return report;
  if (before.m_strEmail != after.m_strEmail) report.nFlags |= 2;
  if (CountNumbers(after) > CountNumbers(before)) report.nFlags |= 4;
  if (NameOrAddressChanged(before, after)) report.nFlags |= 8;
  return report;
}
