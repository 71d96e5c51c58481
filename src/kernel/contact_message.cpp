/*
 * Carries a contact's fields into a signalling message and back. In each direction the
 * user-information element is handled first and the six name texts after it, through a small table
 * that pairs each element with its contact field. The outward path writes every name and marks it
 * present, while the inward path touches just the names marked present, so an empty name clears
 * the receiver's field and an absent one leaves it alone. The second numbers, the number list and
 * the group id are outside this mapping and keep their values.
 */
#include "kernel/contact_message.h"

namespace {

// The element's sex byte knows 1 and 2; anything else is unspecified.
uint8_t SexOf(int32_t nSex) { return (nSex == 1 || nSex == 2) ? uint8_t(nSex) : 0; }

}  // namespace

// The target may be a reused element: for a module contact neither branch below writes the display
// name, so the element keeps the one it had.
void ContactToUserInfo(const CContact& contact, TUserInfoElement& element) {
  element.nKind = uint32_t(contact.m_eKind);
  element.strUserName = contact.m_strUserName;
  // Only a user shows its display name; a telephone number has none.
  if (contact.m_eKind == eContactUser)
    element.strDisplayName = contact.m_strDisplayName;
  else if (contact.m_eKind == eContactPhone)
    element.strDisplayName.Empty();
  element.nStatus = uint32_t(contact.m_eStatus);
  for (int i = 0; i < kContactNumbers; ++i) {
    element.aNumbers[i].nType = contact.m_anNumberTypes[i];
    element.aNumbers[i].strNumber = contact.m_astrNumbers[i];
  }
  element.birthday.nYear = contact.m_nBirthYear;
  element.birthday.nMonth = contact.m_nBirthMonth;
  element.birthday.nDay = contact.m_nBirthDay;
  element.nGender = SexOf(contact.m_nSex);
  element.nCountry = uint32_t(contact.m_nCountry);
  element.strCity = contact.m_strCity;
  element.strProvince = contact.m_strProvince;
  element.strAddress = contact.m_strAddress;
  // The mask keeps the low 16 bits, so a language of -1 leaves as 65535, the other value that
  // contact copies turn into 0.
  element.nLanguage = uint32_t(contact.m_nLanguage) & 0xFFFF;
  // A contact has no time zone field, so the element gets the fixed value -1 and the inward path
  // does not read it.
  element.nTimeZone = -1;
  element.strEmail = contact.m_strEmail;
  element.strWebPage = contact.m_strUrl;
  element.strIncomingNumber = contact.m_strIncomingNumber;
  element.bFlag2 = contact.m_bIncomingNumberFlag != 0;
}

void ContactToMessage(const CContact& contact, CVoipSignalingMessageV2& message, TUserInfoElement* pElement) {
  ContactToUserInfo(contact, pElement ? *pElement : message.m_ieUserInfoV2);
  const struct {
    CVoipSignalingMessageV2::EIeType eType;
    CString* pText;
    const CString* pValue;
  } aNames[] = {
      {CVoipSignalingMessageV2::eFirstNameV1, &message.m_ieFirstNameV1.strText, &contact.m_strFirstName},
      {CVoipSignalingMessageV2::eMiddleNameV1, &message.m_ieMiddleNameV1.strText, &contact.m_strMiddleName},
      {CVoipSignalingMessageV2::eLastNameV1, &message.m_ieLastNameV1.strText, &contact.m_strLastName},
      {CVoipSignalingMessageV2::eCompanyV1, &message.m_ieCompanyV1.strText, &contact.m_strCompany},
      {CVoipSignalingMessageV2::eZipcodeV1, &message.m_ieZipcodeV1.strText, &contact.m_strZipCode},
      {CVoipSignalingMessageV2::eAreacodeV1, &message.m_ieAreacodeV1.strText, &contact.m_strAreaCode},
  };
  for (const auto& name : aNames) {
    *name.pText = *name.pValue;
    // The flag is set for empty texts too; without it ContactFromMessage would skip the element
    // and an erased name would survive at the receiver.
    message.SetPresent(name.eType);
  }
}

void ContactFromUserInfo(const TUserInfoElement& element, CContact& contact) {
  // The kind must be set before the display name, because the test below reads it from the
  // contact.
  contact.m_eKind = EContactKind(element.nKind);
  contact.m_strUserName = element.strUserName;
  if (contact.m_eKind == eContactUser)
    contact.m_strDisplayName = element.strDisplayName;
  else if (contact.m_eKind == eContactPhone)
    contact.m_strDisplayName.Empty();
  contact.m_eStatus = EUserStatus(element.nStatus);
  // All five slots are overwritten, so an empty number in the element erases the contact's number
  // in that slot.
  for (int i = 0; i < kContactNumbers; ++i) {
    contact.m_anNumberTypes[i] = element.aNumbers[i].nType;
    contact.m_astrNumbers[i] = element.aNumbers[i].strNumber;
  }
  contact.m_nBirthYear = element.birthday.nYear;
  contact.m_nBirthMonth = element.birthday.nMonth;
  contact.m_nBirthDay = element.birthday.nDay;
  // Sex is filtered on this path as well: a received 3 becomes 0.
  contact.m_nSex = SexOf(element.nGender);
  contact.m_nCountry = int32_t(element.nCountry);
  contact.m_strCity = element.strCity;
  contact.m_strProvince = element.strProvince;
  contact.m_strAddress = element.strAddress;
  contact.m_nLanguage = int32_t(element.nLanguage);
  contact.m_strEmail = element.strEmail;
  contact.m_strUrl = element.strWebPage;
  // The incoming number lives just in the contact filled here; a copy made with Assign loses it,
  // so code that needs it must use this object.
  contact.m_strIncomingNumber = element.strIncomingNumber;
  contact.m_bIncomingNumberFlag = element.bFlag2 ? 1 : 0;
}

void ContactFromMessage(const CVoipSignalingMessageV2& message, CContact& contact, const TUserInfoElement* pElement) {
  ContactFromUserInfo(pElement ? *pElement : message.m_ieUserInfoV2, contact);
  const struct {
    CVoipSignalingMessageV2::EIeType eType;
    const CString* pText;
    CString* pField;
  } aNames[] = {
      {CVoipSignalingMessageV2::eFirstNameV1, &message.m_ieFirstNameV1.strText, &contact.m_strFirstName},
      {CVoipSignalingMessageV2::eMiddleNameV1, &message.m_ieMiddleNameV1.strText, &contact.m_strMiddleName},
      {CVoipSignalingMessageV2::eLastNameV1, &message.m_ieLastNameV1.strText, &contact.m_strLastName},
      {CVoipSignalingMessageV2::eCompanyV1, &message.m_ieCompanyV1.strText, &contact.m_strCompany},
      {CVoipSignalingMessageV2::eZipcodeV1, &message.m_ieZipcodeV1.strText, &contact.m_strZipCode},
      {CVoipSignalingMessageV2::eAreacodeV1, &message.m_ieAreacodeV1.strText, &contact.m_strAreaCode},
  };
  for (const auto& name : aNames)
    if (message.IsPresent(name.eType)) *name.pField = *name.pText;
  // Without the element both checksum fields stay as they were, so a contact that is reused still
  // shows the checksum of an earlier message.
  if (message.IsPresent(CVoipSignalingMessageV2::eDisplayPictureChecksumV1)) {
    contact.m_bPictureChecksumPresent = 1;
    contact.m_nPictureChecksum = message.m_ieDisplayPictureChecksumV1.nValue;
  }
}
