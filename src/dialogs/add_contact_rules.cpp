/*
 * Turns the add-contact form into decisions and data without touching a window, and keeps no state
 * between calls. The row count is the shared rule: the dialog can ask it how many number rows to
 * show, and the contact is built from those same rows, so a number left behind an empty row does
 * not reach the contact.
 */
#include "dialogs/add_contact_rules.h"

CString CleanPrefillNumber(const CString& strNumber) {
  CString strClean;
  for (int i = 0; i < strNumber.GetLength(); ++i) {
    const char c = strNumber[i];
    if ((c >= '0' && c <= '9') || c == '+') strClean += c;
  }
  return strClean;
}

bool MayAddPhoneContact(const TPhoneContactForm& form) {
  const bool bName = !form.strFirstName.IsEmpty() || !form.strMiddleName.IsEmpty() ||
                     !form.strLastName.IsEmpty() || !form.strCompany.IsEmpty();
  // The first row must be filled; a number in a later row does not stand in for it.
  return bName && !form.astrNumbers[0].IsEmpty();
}

int VisibleNumberRows(const TPhoneContactForm& form) {
  int nRows = 1;
  while (nRows < kContactNumbers && !form.astrNumbers[nRows - 1].IsEmpty()) ++nRows;
  return nRows;
}

CContact MakePhoneContact(const TPhoneContactForm& form) {
  CContact contact;
  contact.Clear();
  contact.m_strFirstName = form.strFirstName;
  contact.m_strMiddleName = form.strMiddleName;
  contact.m_strLastName = form.strLastName;
  // Named before the company is set, so the company never makes the name.
  contact.m_strUserName = contact.GetFullName();
  contact.m_strDisplayName = FormatContactName(contact, "FML");
  contact.m_strCompany = form.strCompany;
  contact.m_strAddress = form.strAddress;
  contact.m_strZipCode = form.strZipCode;
  contact.m_strCity = form.strCity;
  contact.m_strProvince = form.strState;
  contact.m_nCountry = form.nCountry;
  contact.m_strEmail = form.strEmail;
  contact.m_eKind = eContactPhone;
  const int nRows = VisibleNumberRows(form);
  for (int i = 0; i < nRows; ++i) {
    // Just the last counted row can be empty; its slot stays as Clear left it.
    if (form.astrNumbers[i].IsEmpty()) continue;
    // The first row's default item index 2 is stored as type 3.
    contact.m_anNumberTypes[i] = uint32_t(form.anTypeIndex[i] + 1);
    contact.m_astrNumbers[i] = form.astrNumbers[i];
  }
  contact.m_nGroupId = form.nGroupId;
  return contact;
}

void FillUserSearchInfo(const CString& strText, Zel::Ng::Signalling::TSignalingValues::IESearchInfoV2& info) {
  TSearchCriteria criteria;
  criteria.strText = strText;
  FillSearchInfo(criteria, info);
}

TAddContactAnswerText AddContactAnswerText(bool bTimedOut, uint32_t nResult) {
  // The string-table ids of the answers; 557 and 558 are shared texts.
  constexpr uint32_t kAdded = 570, kInvalidName = 571, kAlreadyContact = 572, kNotFound = 573, kUnableToAdd = 574,
                     kServerError = 557, kNotLoggedOn = 558, kUnknownReason = 559;
  TAddContactAnswerText answer;
  // A time-out wins over the result, which is not looked at then.
  if (bTimedOut) {
    answer.nString = kUnableToAdd;
    return answer;
  }
  switch (nResult) {
    case 1:
      answer.nString = kAdded;
      answer.bWithUserName = true;
      answer.bAdded = true;
      break;
    case 2:
      answer.nString = kAlreadyContact;
      break;
    case 3:
      answer.nString = kNotFound;
      break;
    case 4:
      answer.nString = kServerError;
      break;
    case 7:
      answer.nString = kNotLoggedOn;
      break;
    case 8:
      answer.nString = kInvalidName;
      break;
    default:
      // Results such as 0, 5 or 6 end here, and the code itself is shown.
      answer.nString = kUnknownReason;
      answer.bWithCode = true;
      break;
  }
  return answer;
}
