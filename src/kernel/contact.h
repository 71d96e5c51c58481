// CContact: the one record in which the program holds a contact: a user of
// the service, a telephone number kept as a contact, or a contact that the
// mail-program module supplies. The contact store keeps heap contacts; the
// kernel fills them from the server's messages; the windows, the contact
// files and the desktop API read and write copies.
//
// A plain value: the fields are public, in the order of the record. Copies
// never carry the incoming number (Assign leaves it empty), and copying or
// comparing rewrites a language of -1 or 65535 to 0 in the contacts it
// reads, so a contact shared between threads must not be copied or compared
// without the kernel lock.
#pragma once

#include <cstdint>

#include "afx/afxcoll.h"
#include "afx/afxstr.h"

enum EContactKind : int32_t {
  eContactNone = 0,    // in a store lookup: a user, else a telephone number
  eContactUser = 1,    // a user of the service
  eContactPhone = 2,   // a telephone number held as a contact
  eContactModule = 3,  // a contact of the mail-program module
};

enum EUserStatus : int32_t {
  eStatusUnknown = 0,
  eStatusUnspecified = 1,
  eStatusOffline = 2,
  eStatusOnline = 3,
  eStatusAway = 4,
  eStatusNA = 5,
  eStatusBusy = 6,
  eStatusAppearOffline = 7,
  eStatusOnlineSip = 8,
  eStatusWaitingForApproval = 100,  // the contact has not yet approved the user
  eStatusShouldBeApproved = 101,    // the contact asks the user for approval
};

// The types of a contact's numbers; 0 is an untyped number.
enum ENumberType : uint32_t {
  eNumberUntyped = 0,
  eNumberHome = 1,
  eNumberOffice = 2,
  eNumberMobile = 3,
  eNumberVoip = 4,
  eNumberFax = 5,
};

constexpr int kContactNumbers = 5;
constexpr int kForwardNumbers = 3;

// The profile record of the profile editor, from which the user's own
// contact is filled.
struct TProfileRecord {
  CString strFirstName;
  CString strMiddleName;
  CString strLastName;
  CString strCompany;
  int32_t nSex = 0;
  CString strEmail;
  CString strUrl;
  int32_t nCountry = 0;  // ISO 3166 numeric
  CString strProvince;
  CString strCity;
  CString strAddress;
  CString strZipCode;
  int32_t nLanguage = 0;  // packed two-letter code
  CString astrNumbers[kContactNumbers];
  uint32_t anNumberTypes[kContactNumbers] = {};
  bool bBirthDateValid = false;
  uint16_t nBirthYear = 0;
  uint16_t nBirthMonth = 0;
  uint16_t nBirthDay = 0;
};

// The forwarding record a contact takes its forward values from.
struct TForwardRecord {
  int32_t nValue = 0;
  uint8_t abFlags[kForwardNumbers] = {};
  CString astrNumbers[kForwardNumbers];
};

// The typed number set that travels in PhoneNrInfoV1.
struct TPhoneNumberSet {
  uint32_t anTypes[kContactNumbers] = {};
  CString astrNumbers[kContactNumbers];
};

// True for Online, Away, NA, Busy and OnlineSip.
bool IsOnlineStatus(int32_t nStatus);

class CContact {
 public:
  CContact();
  CContact(const CContact& other);
  CContact& operator=(const CContact& other);
  ~CContact() = default;

  // Clear, then every field of the source but the incoming number and its
  // flag (the number stays empty, the flag keeps this contact's value).
  void Assign(const CContact& source);
  void Clear();
  // Field by field in the record's order; see contact.cpp for what is left out.
  bool operator==(const CContact& other) const;
  bool operator!=(const CContact& other) const { return !(*this == other); }

  void SetGroupId(uint64_t nGroupId) { m_nGroupId = nGroupId; }
  // Without a record the forward values are cleared.
  void SetForwardInfo(const TForwardRecord* pForward);
  void SetPhoneNumberInfo(const TPhoneNumberSet* pNumbers);
  void GetPhoneNumberInfo(TPhoneNumberSet* pNumbers) const;
  void SetApprovalText(const CString& strText) { m_strApprovalText = strText; }
  void SetForwardingActive(bool bActive) { m_bForwardingActive = bActive ? 1 : 0; }
  bool IsForwardingActive() const { return m_bForwardingActive != 0; }
  bool IsOnline() const { return IsOnlineStatus(m_eStatus); }

  // Numbers. Empty texts count as no number.
  CString GetFirstNumber(int* pIndex = nullptr) const;
  int CountNumbers() const;
  bool GetMobileNumber(CString* pText = nullptr, int* pIndex = nullptr) const;
  bool GetNonFaxNumber(CString* pText = nullptr, int* pIndex = nullptr) const;
  void GetMobileNumbers(CStringArray& numbers) const;
  bool GetVerifiedNumber(CString& strNumber) const;
  bool GetVerifiedMobileNumber(CString& strNumber) const;
  bool IsVerifiedNumber(const CString& strNumber) const;
  // Compares after removing leading "+" and then leading "0" from both.
  bool MatchesVerifiedNumber(const CString& strNumber) const;
  int FindNumberIndex(const CString& strNumber, uint32_t* pType) const;
  bool IsOwnNumber(const CString& strNumber) const;
  // What a call or a message to the contact dials.
  CString GetDefaultDestination(bool& bIsUserName) const;

  // Names.
  CString GetFullName() const;
  // F first, M middle, L last name, C company; see contact_names.cpp.
  CString FormatName(const CString& strPattern) const;

  void SetFromProfile(const TProfileRecord& profile);

  uint64_t m_nGroupId;
  EContactKind m_eKind;
  CString m_strUserName;
  CString m_strDisplayName;
  int32_t m_nSex;  // 0 unspecified, 1 male, 2 female
  CString m_strEmail;
  CString m_strUrl;
  CString m_strProvince;
  CString m_strCity;
  CString m_strAddress;
  CString m_strFirstName;
  CString m_strMiddleName;
  CString m_strLastName;
  CString m_strCompany;
  CString m_strZipCode;
  CString m_strAreaCode;
  uint32_t m_anNumberTypes[kContactNumbers];
  CString m_astrNumbers[kContactNumbers];
  uint8_t m_abVerified[kContactNumbers];
  EUserStatus m_eStatus;
  uint16_t m_nBirthYear;
  uint16_t m_nBirthMonth;
  uint16_t m_nBirthDay;
  CString m_strIncomingNumber;
  uint8_t m_bIncomingNumberFlag;
  int32_t m_nCountry;
  // Written by copies and comparisons, which normalise -1 and 65535 to 0.
  mutable int32_t m_nLanguage;
  int32_t m_nForwardValue;
  uint8_t m_abForwardFlags[kForwardNumbers];
  CString m_astrForwardNumbers[kForwardNumbers];
  CString m_strApprovalText;
  uint8_t m_bForwardingActive;
  uint32_t m_anSecondNumberTypes[kContactNumbers];
  CString m_astrSecondNumbers[kContactNumbers];
  CStringArray m_astrNumberList;     // kind 3 only
  CDWordArray m_anNumberListTypes;   // the same length as the list
  int64_t m_nLastSeen;               // seconds since 1970, when last seen going offline
  uint32_t m_nDisplayPictureSum;
  uint8_t m_bPictureChecksumPresent;
  uint32_t m_nPictureChecksum;

 private:
  void NormaliseLanguage() const;
};

// FormatName with the pattern passed as a copy.
CString FormatContactName(const CContact& contact, CString strPattern);
// Splits a multi-line name text at its CR-LFs into the name fields.
void SetContactNamesFromText(const CString& strText, CContact& contact, int32_t nKind);
// The string-table text of a number type ("Home", ... , "Phone").
CString NumberTypeName(uint32_t nType);
