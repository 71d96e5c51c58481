#include "kernel/contact.h"

#include "records/phone_number.h"
#include "kernel/language_codes.h"

namespace {

// A language of -1 (or its 16-bit form 65535) means none.
bool IsNoLanguage(int32_t nLanguage) { return nLanguage == -1 || nLanguage == 65535; }

// The number without its leading "+" characters, then without its leading
// "0" characters.
CString StripPlusAndZeros(CString strNumber) {
  strNumber.TrimLeft('+');
  strNumber.TrimLeft('0');
  return strNumber;
}

template <class TTest>
int FindNumber(const uint32_t* anTypes, const CString* astrNumbers, TTest test) {
  for (int i = 0; i < kContactNumbers; ++i)
    if (!astrNumbers[i].IsEmpty() && test(anTypes[i])) return i;
  return -1;
}

}  // namespace

bool IsOnlineStatus(int32_t nStatus) {
  switch (nStatus) {
    case eStatusOnline:
    case eStatusAway:
    case eStatusNA:
    case eStatusBusy:
    case eStatusOnlineSip:
      return true;
    default:
      return false;
  }
}

CContact::CContact()
    : m_nGroupId(1),
      m_eKind(eContactNone),
      m_nSex(0),
      m_anNumberTypes{eNumberHome, eNumberOffice, eNumberMobile, eNumberVoip, eNumberFax},
      m_abVerified{},
      m_eStatus(eStatusUnspecified),
      m_nBirthYear(1900),
      m_nBirthMonth(1),
      m_nBirthDay(1),
      m_bIncomingNumberFlag(0),
      m_nCountry(0),
      m_nLanguage(0),
      m_nForwardValue(0),
      m_abForwardFlags{},
      m_bForwardingActive(0),
      m_anSecondNumberTypes{eNumberHome, eNumberOffice, eNumberMobile, eNumberVoip, eNumberFax},
      m_nLastSeen(0),
      m_nDisplayPictureSum(0),
      m_bPictureChecksumPresent(0),
      m_nPictureChecksum(0) {}

CContact::CContact(const CContact& other) : CContact() { Assign(other); }

CContact& CContact::operator=(const CContact& other) {
  if (this != &other) Assign(other);
  return *this;
}

void CContact::NormaliseLanguage() const {
  if (IsNoLanguage(m_nLanguage)) m_nLanguage = 0;
}

void CContact::Clear() {
  m_nGroupId = 1;
  m_eKind = eContactNone;
  m_strUserName.Empty();
  m_strDisplayName.Empty();
  m_nSex = 0;
  for (CString* pText : {&m_strEmail, &m_strUrl, &m_strProvince, &m_strCity, &m_strAddress, &m_strFirstName,
                         &m_strMiddleName, &m_strLastName, &m_strCompany, &m_strZipCode, &m_strAreaCode})
    pText->Empty();
  for (int i = 0; i < kContactNumbers; ++i) {
    m_anNumberTypes[i] = eNumberUntyped;
    m_astrNumbers[i].Empty();
    m_abVerified[i] = 0;
    m_anSecondNumberTypes[i] = eNumberUntyped;
    m_astrSecondNumbers[i].Empty();
  }
  m_eStatus = eStatusUnknown;
  m_strIncomingNumber.Empty();
  m_nCountry = 0;
  m_nLanguage = 0;
  m_nForwardValue = 0;
  for (int i = 0; i < kForwardNumbers; ++i) {
    m_abForwardFlags[i] = 0;
    m_astrForwardNumbers[i].Empty();
  }
  m_strApprovalText.Empty();
  m_bForwardingActive = 0;
  m_astrNumberList.RemoveAll();
  m_anNumberListTypes.RemoveAll();
  m_nLastSeen = 0;
  m_nDisplayPictureSum = 0;
}

void CContact::Assign(const CContact& source) {
  if (&source == this) {
    // Clearing first would lose everything; a self-copy only drops the
    // incoming number, as every copy does.
    m_strIncomingNumber.Empty();
    NormaliseLanguage();
    return;
  }
  Clear();
  source.NormaliseLanguage();
  m_nGroupId = source.m_nGroupId;
  m_eKind = source.m_eKind;
  m_strUserName = source.m_strUserName;
  m_strDisplayName = source.m_strDisplayName;
  m_nSex = source.m_nSex;
  m_strEmail = source.m_strEmail;
  m_strUrl = source.m_strUrl;
  m_strProvince = source.m_strProvince;
  m_strCity = source.m_strCity;
  m_strAddress = source.m_strAddress;
  m_strFirstName = source.m_strFirstName;
  m_strMiddleName = source.m_strMiddleName;
  m_strLastName = source.m_strLastName;
  m_strCompany = source.m_strCompany;
  m_strZipCode = source.m_strZipCode;
  m_strAreaCode = source.m_strAreaCode;
  for (int i = 0; i < kContactNumbers; ++i) {
    m_anNumberTypes[i] = source.m_anNumberTypes[i];
    m_astrNumbers[i] = source.m_astrNumbers[i];
    m_abVerified[i] = source.m_abVerified[i];
    m_anSecondNumberTypes[i] = source.m_anSecondNumberTypes[i];
    m_astrSecondNumbers[i] = source.m_astrSecondNumbers[i];
  }
  m_eStatus = source.m_eStatus;
  m_nBirthYear = source.m_nBirthYear;
  m_nBirthMonth = source.m_nBirthMonth;
  m_nBirthDay = source.m_nBirthDay;
  m_nCountry = source.m_nCountry;
  m_nLanguage = source.m_nLanguage;
  m_nForwardValue = source.m_nForwardValue;
  for (int i = 0; i < kForwardNumbers; ++i) {
    m_abForwardFlags[i] = source.m_abForwardFlags[i];
    m_astrForwardNumbers[i] = source.m_astrForwardNumbers[i];
  }
  m_strApprovalText = source.m_strApprovalText;
  m_bForwardingActive = source.m_bForwardingActive;
  m_astrNumberList.Copy(source.m_astrNumberList);
  m_anNumberListTypes.Copy(source.m_anNumberListTypes);
  m_nLastSeen = source.m_nLastSeen;
  m_nDisplayPictureSum = source.m_nDisplayPictureSum;
  m_bPictureChecksumPresent = source.m_bPictureChecksumPresent;
  m_nPictureChecksum = source.m_nPictureChecksum;
}

// Not compared: the incoming number, the number list and its types, the
// display-picture sum and the picture checksum with its flag.
bool CContact::operator==(const CContact& other) const {
  NormaliseLanguage();
  other.NormaliseLanguage();
  if (m_nGroupId != other.m_nGroupId || m_eKind != other.m_eKind || m_strUserName != other.m_strUserName ||
      m_strDisplayName != other.m_strDisplayName || m_nSex != other.m_nSex)
    return false;
  const CString* const apTexts[] = {&m_strEmail,    &m_strUrl,      &m_strProvince, &m_strCity,
                                    &m_strAddress,  &m_strFirstName, &m_strMiddleName, &m_strLastName,
                                    &m_strCompany,  &m_strZipCode,  &m_strAreaCode};
  const CString* const apOtherTexts[] = {&other.m_strEmail,      &other.m_strUrl,       &other.m_strProvince,
                                         &other.m_strCity,       &other.m_strAddress,   &other.m_strFirstName,
                                         &other.m_strMiddleName, &other.m_strLastName,  &other.m_strCompany,
                                         &other.m_strZipCode,    &other.m_strAreaCode};
  for (size_t i = 0; i < sizeof apTexts / sizeof apTexts[0]; ++i)
    if (*apTexts[i] != *apOtherTexts[i]) return false;
  if (m_nLanguage != other.m_nLanguage || m_nCountry != other.m_nCountry) return false;
  for (int i = 0; i < kContactNumbers; ++i)
    if (m_anNumberTypes[i] != other.m_anNumberTypes[i]) return false;
  for (int i = 0; i < kContactNumbers; ++i)
    if (m_astrNumbers[i] != other.m_astrNumbers[i]) return false;
  if (m_eStatus != other.m_eStatus || m_nBirthYear != other.m_nBirthYear || m_nBirthMonth != other.m_nBirthMonth ||
      m_nBirthDay != other.m_nBirthDay || m_bIncomingNumberFlag != other.m_bIncomingNumberFlag ||
      m_nForwardValue != other.m_nForwardValue)
    return false;
  for (int i = 0; i < kForwardNumbers; ++i)
    if (m_abForwardFlags[i] != other.m_abForwardFlags[i]) return false;
  for (int i = 0; i < kForwardNumbers; ++i)
    if (m_astrForwardNumbers[i] != other.m_astrForwardNumbers[i]) return false;
  if (m_strApprovalText != other.m_strApprovalText || m_bForwardingActive != other.m_bForwardingActive ||
      m_nLastSeen != other.m_nLastSeen)
    return false;
  for (int i = 0; i < kContactNumbers; ++i)
    if (m_abVerified[i] != other.m_abVerified[i]) return false;
  for (int i = 0; i < kContactNumbers; ++i)
    if (m_anSecondNumberTypes[i] != other.m_anSecondNumberTypes[i]) return false;
  for (int i = 0; i < kContactNumbers; ++i)
    if (m_astrSecondNumbers[i] != other.m_astrSecondNumbers[i]) return false;
  return true;
}

void CContact::SetForwardInfo(const TForwardRecord* pForward) {
  const TForwardRecord empty;
  const TForwardRecord& forward = pForward ? *pForward : empty;
  m_nForwardValue = forward.nValue;
  for (int i = 0; i < kForwardNumbers; ++i) {
    m_abForwardFlags[i] = forward.abFlags[i];
    m_astrForwardNumbers[i] = forward.astrNumbers[i];
  }
}

void CContact::SetPhoneNumberInfo(const TPhoneNumberSet* pNumbers) {
  if (pNumbers == nullptr) return;
  for (int i = 0; i < kContactNumbers; ++i) {
    m_anSecondNumberTypes[i] = pNumbers->anTypes[i];
    m_astrSecondNumbers[i] = pNumbers->astrNumbers[i];
  }
}

void CContact::GetPhoneNumberInfo(TPhoneNumberSet* pNumbers) const {
  if (pNumbers == nullptr) return;
  for (int i = 0; i < kContactNumbers; ++i) {
    pNumbers->anTypes[i] = m_anSecondNumberTypes[i];
    pNumbers->astrNumbers[i] = m_astrSecondNumbers[i];
  }
}

CString CContact::GetFirstNumber(int* pIndex) const {
  const int nIndex = FindNumber(m_anNumberTypes, m_astrNumbers, [](uint32_t) { return true; });
  if (nIndex < 0) return CString();
  if (pIndex) *pIndex = nIndex;
  return m_astrNumbers[nIndex];
}

int CContact::CountNumbers() const {
  int nCount = 0;
  for (int i = 0; i < kContactNumbers; ++i)
    nCount += (m_astrNumbers[i].IsEmpty() ? 0 : 1) + (m_astrSecondNumbers[i].IsEmpty() ? 0 : 1);
  return nCount;
}

namespace {

// The search of GetMobileNumber and GetNonFaxNumber with the type test.
template <class TTest>
bool FindTypedNumber(const CContact& contact, TTest test, CString* pText, int* pIndex) {
  if (contact.m_eKind == eContactModule) {
    const INT_PTR nEntries = contact.m_anNumberListTypes.GetSize();
    for (INT_PTR i = 0; i < nEntries && i < contact.m_astrNumberList.GetSize(); ++i) {
      if (contact.m_astrNumberList[i].IsEmpty() || !test(contact.m_anNumberListTypes[i])) continue;
      if (pText) *pText = contact.m_astrNumberList[i];
      if (pIndex) *pIndex = int(i);
      return true;
    }
    return false;
  }
  int nIndex = FindNumber(contact.m_anNumberTypes, contact.m_astrNumbers, test);
  if (nIndex >= 0) {
    if (pText) *pText = contact.m_astrNumbers[nIndex];
    if (pIndex) *pIndex = nIndex;
    return true;
  }
  // An index would not say which set it counts in: the second set is
  // searched only when no index is asked for.
  if (pIndex) return false;
  nIndex = FindNumber(contact.m_anSecondNumberTypes, contact.m_astrSecondNumbers, test);
  if (nIndex < 0) return false;
  if (pText) *pText = contact.m_astrSecondNumbers[nIndex];
  return true;
}

}  // namespace

bool CContact::GetMobileNumber(CString* pText, int* pIndex) const {
  return FindTypedNumber(*this, [](uint32_t nType) { return nType == eNumberMobile; }, pText, pIndex);
}

bool CContact::GetNonFaxNumber(CString* pText, int* pIndex) const {
  return FindTypedNumber(*this, [](uint32_t nType) { return nType != eNumberFax; }, pText, pIndex);
}

void CContact::GetMobileNumbers(CStringArray& numbers) const {
  if (m_eKind == eContactModule) {
    for (INT_PTR i = 0; i < m_astrNumberList.GetSize() && i < m_anNumberListTypes.GetSize(); ++i)
      if (!m_astrNumberList[i].IsEmpty() && m_anNumberListTypes[i] == eNumberMobile) numbers.Add(m_astrNumberList[i]);
    return;
  }
  for (int i = 0; i < kContactNumbers; ++i)
    if (!m_astrNumbers[i].IsEmpty() && m_anNumberTypes[i] == eNumberMobile) numbers.Add(m_astrNumbers[i]);
  for (int i = 0; i < kContactNumbers; ++i)
    if (!m_astrSecondNumbers[i].IsEmpty() && m_anSecondNumberTypes[i] == eNumberMobile)
      numbers.Add(m_astrSecondNumbers[i]);
}

bool CContact::GetVerifiedNumber(CString& strNumber) const {
  for (int i = 0; i < kContactNumbers; ++i) {
    if (m_abVerified[i] == 0) continue;
    strNumber = m_astrNumbers[i];
    return true;
  }
  return false;
}

bool CContact::GetVerifiedMobileNumber(CString& strNumber) const {
  for (int i = 0; i < kContactNumbers; ++i) {
    if (m_abVerified[i] == 0 || m_anNumberTypes[i] != eNumberMobile) continue;
    strNumber = m_astrNumbers[i];
    return true;
  }
  return false;
}

bool CContact::IsVerifiedNumber(const CString& strNumber) const {
  for (int i = 0; i < kContactNumbers; ++i)
    if (m_abVerified[i] != 0 && m_astrNumbers[i] == strNumber) return true;
  return false;
}

bool CContact::MatchesVerifiedNumber(const CString& strNumber) const {
  const CString strWanted = StripPlusAndZeros(strNumber);
  for (int i = 0; i < kContactNumbers; ++i)
    if (m_abVerified[i] != 0 && StripPlusAndZeros(m_astrNumbers[i]) == strWanted) return true;
  return false;
}

int CContact::FindNumberIndex(const CString& strNumber, uint32_t* pType) const {
  const CString strWanted = StripPlusAndZeros(strNumber);
  for (int i = 0; i < kContactNumbers; ++i) {
    if (StripPlusAndZeros(m_astrNumbers[i]) != strWanted) continue;
    if (pType) *pType = m_anNumberTypes[i];
    return i;
  }
  return -1;
}

bool CContact::IsOwnNumber(const CString& strNumber) const {
  if (PhoneNumbersEqual(strNumber, m_strIncomingNumber, m_nCountry, true, true)) return true;
  for (int i = 0; i < kContactNumbers; ++i)
    if (m_abVerified[i] != 0 && PhoneNumbersEqual(strNumber, m_astrNumbers[i], m_nCountry, true, true)) return true;
  return false;
}

CString CContact::GetDefaultDestination(bool& bIsUserName) const {
  bIsUserName = false;
  CString strDestination;
  if (m_eKind == eContactUser) {
    const bool bReachable = IsOnlineStatus(m_eStatus);
    const bool bOffline = m_eStatus == eStatusUnknown || m_eStatus == eStatusUnspecified ||
                          m_eStatus == eStatusOffline || m_eStatus == eStatusAppearOffline;
    if (bReachable || (bOffline && IsForwardingActive())) {
      strDestination = m_strUserName;
      bIsUserName = true;
    }
  }
  if (strDestination.IsEmpty()) strDestination = GetFirstNumber();
  for (int i = 0; strDestination.IsEmpty() && i < kContactNumbers; ++i) strDestination = m_astrSecondNumbers[i];
  for (INT_PTR i = 0; strDestination.IsEmpty() && i < m_astrNumberList.GetSize(); ++i)
    strDestination = m_astrNumberList[i];
  return strDestination;
}

void CContact::SetFromProfile(const TProfileRecord& profile) {
  m_eKind = eContactUser;
  m_strFirstName = profile.strFirstName;
  m_strMiddleName = profile.strMiddleName;
  m_strLastName = profile.strLastName;
  m_strCompany = profile.strCompany;
  m_nSex = profile.nSex;
  m_strEmail = profile.strEmail;
  m_strUrl = profile.strUrl;
  m_nCountry = profile.nCountry;
  m_strProvince = profile.strProvince;
  m_strCity = profile.strCity;
  m_strAddress = profile.strAddress;
  m_strZipCode = profile.strZipCode;
  m_nLanguage = IsValidLanguageCode(profile.nLanguage) ? profile.nLanguage : 0;
  for (int i = 0; i < kContactNumbers; ++i) {
    m_astrNumbers[i] = profile.astrNumbers[i];
    m_anNumberTypes[i] = profile.anNumberTypes[i];
  }
  m_nBirthYear = profile.bBirthDateValid ? profile.nBirthYear : 65535;
  m_nBirthMonth = profile.bBirthDateValid ? profile.nBirthMonth : 65535;
  m_nBirthDay = profile.bBirthDateValid ? profile.nBirthDay : 65535;
}
