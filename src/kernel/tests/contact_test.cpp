// The contact record: its defaults and copy rules, its number, name and
// language operations, and its mapping to the user-information elements.
#include <gtest/gtest.h>

#include "base/tests/device_name_cases.h"
#include "records/user_files.h"
#include "kernel/contact.h"
#include "kernel/contact_message.h"
#include "kernel/language_codes.h"
#include "kernel/user_file_names.h"

namespace {

constexpr int32_t kGermany = 276;

// The user name and display name are fixed and differ from each other, so a result shows which of
// them a formatter fell back to.
CContact PersonWithNames(const char* pszFirst, const char* pszMiddle, const char* pszLast, const char* pszCompany) {
  CContact contact;
  contact.m_strUserName = "jdoe";
  contact.m_strDisplayName = "Johnny";
  contact.m_strFirstName = pszFirst;
  contact.m_strMiddleName = pszMiddle;
  contact.m_strLastName = pszLast;
  contact.m_strCompany = pszCompany;
  return contact;
}

TEST(Contact, DefaultsAndClear) {
  CContact contact;
  EXPECT_EQ(1u, contact.m_nGroupId);
  EXPECT_EQ(eContactNone, contact.m_eKind);
  EXPECT_EQ(eStatusUnspecified, contact.m_eStatus);
  EXPECT_EQ(1900, contact.m_nBirthYear);
  // The slot decides the default type: slot 0 has type 1 and slot 2 has type 3, which is
  // eNumberMobile.
  for (int i = 0; i < kContactNumbers; ++i) {
    EXPECT_EQ(uint32_t(i + 1), contact.m_anNumberTypes[i]);
    EXPECT_EQ(uint32_t(i + 1), contact.m_anSecondNumberTypes[i]);
  }
  contact.m_nBirthYear = 1970;
  contact.m_bIncomingNumberFlag = 1;
  contact.m_strUserName = "x";
  // Clear does not restore the constructor's state: the status becomes unknown instead of
  // unspecified, and the number types become 0 instead of slot plus one.
  contact.Clear();
  EXPECT_EQ(eStatusUnknown, contact.m_eStatus);
  EXPECT_EQ(0u, contact.m_anNumberTypes[2]);
  EXPECT_EQ(0u, contact.m_anSecondNumberTypes[4]);
  EXPECT_EQ(1970, contact.m_nBirthYear);  // Clear leaves the birthday
  EXPECT_EQ(1, contact.m_bIncomingNumberFlag);
  EXPECT_TRUE(contact.m_strUserName.IsEmpty());
}

TEST(Contact, CopyDropsTheIncomingNumberAndNormalisesTheLanguage) {
  CContact source;
  source.m_strUserName = "alice";
  source.m_strIncomingNumber = "+4930123";
  source.m_astrNumberList.Add("123");
  source.m_anNumberListTypes.Add(3);
  // Not a valid language code. Copying replaces it with 0 in the source as well, so a copy can
  // write to the object it reads from and needs the same locking as a write.
  source.m_nLanguage = 65535;
  CContact copy(source);
  EXPECT_TRUE(copy.m_strIncomingNumber.IsEmpty());
  EXPECT_EQ(0, source.m_nLanguage);          // the source was normalised
  EXPECT_EQ(1, copy.m_astrNumberList.GetSize());
  EXPECT_TRUE(copy == source);  // the incoming number is not compared

  CContact other;
  other.m_nLanguage = -1;
  // Comparing normalises too: -1 becomes 0 in the left operand, which then equals a fresh contact.
  EXPECT_TRUE(other == CContact());
  EXPECT_EQ(0, other.m_nLanguage);

  CContact flagged;
  flagged.m_bIncomingNumberFlag = 1;
  flagged = source;
  EXPECT_EQ(1, flagged.m_bIncomingNumberFlag);  // the target keeps its own flag

  copy = copy;  // a self-copy keeps the record
  EXPECT_EQ(CString("alice"), copy.m_strUserName);
  // The second set of numbers takes part in the comparison, up to this slot at least.
  copy.m_astrSecondNumbers[4] = "1";
  EXPECT_TRUE(copy != source);
}

// Upper-case F, M, L and C stand for first, middle, last name and company; empty parts leave no
// extra space. A last name placed first is followed by a comma. The company is put in parentheses
// when the contact has a name, even if the pattern does not ask for that name, as "C" giving
// "(Acme)" shows.
TEST(Contact, NameFormats) {
  const struct {
    const char* apszNames[4];
    const char* pszPattern;
    const char* pszExpected;
  } aCases[] = {
      {{"", "", "", ""}, "FMLC", "jdoe"},  // the user name, not the display name
      {{"", "", "", "Acme"}, "C", "Acme"},
      {{"John", "", "", "Acme"}, "C", "(Acme)"},
      {{"John", "Q", "Public", "Acme"}, "FMLC", "John Q Public (Acme)"},
      {{"John", "Q", "Public", ""}, "LFM", "Public, John Q"},
      {{"John", "", "Public", ""}, "fl?L", "Public"},  // lower case and other characters are ignored
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszPattern);
    const CContact contact = PersonWithNames(c.apszNames[0], c.apszNames[1], c.apszNames[2], c.apszNames[3]);
    EXPECT_EQ(CString(c.pszExpected), FormatContactName(contact, c.pszPattern));
  }
  EXPECT_EQ(CString("jdoe"), PersonWithNames("", "", "", "").GetFullName());
  // GetFullName joins the same fields with plain spaces and puts no parentheses around the
  // company.
  EXPECT_EQ(CString("John Public Acme"), PersonWithNames("John", "", "Public", "Acme").GetFullName());
}

TEST(Contact, NamesFromAMultiLineText) {
  CContact contact;
  // A phone contact has a field for each of the four lines. For a user the company is not touched,
  // so the fourth line joins the third in the last name, giving "C D".
  SetContactNamesFromText("A\r\nB\r\nC\r\nD", contact, eContactPhone);
  EXPECT_EQ(CString("A"), contact.m_strFirstName);
  EXPECT_EQ(CString("B"), contact.m_strMiddleName);
  EXPECT_EQ(CString("C"), contact.m_strLastName);
  EXPECT_EQ(CString("D"), contact.m_strCompany);
  CContact user;
  user.m_strCompany = "kept";
  SetContactNamesFromText("A\r\nB\r\nC\r\nD", user, eContactUser);
  EXPECT_EQ(CString("C D"), user.m_strLastName);
  EXPECT_EQ(CString("kept"), user.m_strCompany);
  CContact untouched;
  // Without a line break the text is not split, and the contact stays as it was.
  SetContactNamesFromText("no separator", untouched, eContactUser);
  EXPECT_TRUE(untouched.m_strFirstName.IsEmpty());
}

TEST(Contact, VerifiedNumbers) {
  CContact contact;
  contact.m_astrNumbers[0] = "0049301234";
  contact.m_abVerified[0] = 1;
  contact.m_astrNumbers[1] = "49305555";
  contact.m_abVerified[1] = 1;
  contact.m_astrNumbers[2] = "0172999";
  // Differences in leading plus signs and zeros do not matter here: "+00049301234" and the stored
  // "0049301234" both come down to 49301234.
  EXPECT_TRUE(contact.MatchesVerifiedNumber("+00049301234"));
  EXPECT_TRUE(contact.MatchesVerifiedNumber("+0049305555"));
  EXPECT_FALSE(contact.MatchesVerifiedNumber("172999"));  // not verified
  EXPECT_TRUE(contact.IsVerifiedNumber("0049301234"));
  // IsVerifiedNumber is stricter and wants the number as it is stored, so another spelling of the
  // same number fails.
  EXPECT_FALSE(contact.IsVerifiedNumber("+49301234"));
  uint32_t nType = 0;
  // FindNumberIndex also finds numbers that are not verified. The type comes from the slot's
  // default, here mobile for slot 2. A mere ending such as "999" is no match.
  EXPECT_EQ(2, contact.FindNumberIndex("+172999", &nType));
  EXPECT_EQ(uint32_t(eNumberMobile), nType);
  EXPECT_EQ(-1, contact.FindNumberIndex("999", nullptr));
  // The country is needed to read national numbers: "030 5555" becomes 49305555, the verified
  // number in slot 1. "0172 999" is stored as well, but it is not verified and so is not the
  // contact's own.
  contact.m_nCountry = kGermany;
  EXPECT_TRUE(contact.IsOwnNumber("030 5555"));
  EXPECT_FALSE(contact.IsOwnNumber("0172 999"));
}

TEST(Contact, MobileAndDefaultNumbers) {
  CContact contact;
  contact.m_eKind = eContactPhone;
  contact.m_astrSecondNumbers[2] = "0172 1";
  // An unlikely value, so the check below can tell that a failed call leaves the index alone.
  int nIndex = -7;
  CString strNumber;
  EXPECT_FALSE(contact.GetMobileNumber(&strNumber, &nIndex));  // the second set needs no index
  EXPECT_EQ(-7, nIndex);
  // The same contact now gives its number: without an index to fill, the search goes on to the
  // second set.
  EXPECT_TRUE(contact.GetMobileNumber(&strNumber));
  EXPECT_EQ(CString("0172 1"), strNumber);
  // The fax slot is the only one filled in the first set, so GetNonFaxNumber has to pass over it
  // and use the second set. CountNumbers counts both entries, the fax included.
  contact.m_astrNumbers[4] = "fax";
  EXPECT_TRUE(contact.GetNonFaxNumber(&strNumber));  // the second set's mobile number
  EXPECT_EQ(CString("0172 1"), strNumber);
  EXPECT_EQ(2, contact.CountNumbers());

  CContact module;
  module.m_eKind = eContactModule;
  module.m_astrNumberList.Add("111");
  module.m_astrNumberList.Add("222");
  // Numbers and types are parallel lists, so the mobile type at position 1 selects "222".
  module.m_anNumberListTypes.Add(eNumberHome);
  module.m_anNumberListTypes.Add(eNumberMobile);
  EXPECT_TRUE(module.GetMobileNumber(&strNumber, &nIndex));
  EXPECT_EQ(CString("222"), strNumber);
  EXPECT_EQ(1, nIndex);
  CStringArray mobiles;
  module.GetMobileNumbers(mobiles);
  ASSERT_EQ(1, mobiles.GetSize());

  // Being reachable or having forwarding active gives the user name, even when a number is stored.
  // Offline without forwarding, the stored number is used, or an empty text if there is none. A
  // contact still to be approved gives nothing, even with forwarding on.
  const struct {
    EUserStatus eStatus;
    bool bForwarding;
    const char* pszNumber;
    const char* pszExpected;
    bool bUserName;
  } aCases[] = {
      {eStatusOnline, false, "", "bob", true},       {eStatusOffline, false, "", "", false},
      {eStatusOffline, true, "", "bob", true},       {eStatusOffline, false, "0301", "0301", false},
      {eStatusShouldBeApproved, true, "", "", false}, {eStatusOnlineSip, false, "0301", "bob", true},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszExpected);
    CContact user;
    user.m_eKind = eContactUser;
    user.m_strUserName = "bob";
    user.m_eStatus = c.eStatus;
    user.SetForwardingActive(c.bForwarding);
    user.m_astrNumbers[1] = c.pszNumber;
    // Starts as the opposite of the expected value, so the check fails if the call does not write
    // it.
    bool bUserName = !c.bUserName;
    EXPECT_EQ(CString(c.pszExpected), user.GetDefaultDestination(bUserName));
    EXPECT_EQ(c.bUserName, bUserName);
  }
}

TEST(Contact, LanguageCodes) {
  // A code packs two lower-case letters, the first in the high byte: "en" is 101 * 256 + 110 =
  // 25966. "iw" is the older code for Hebrew and is still understood. For a code it does not know,
  // the function returns the caller's fallback text.
  EXPECT_EQ(CString("English"), LanguageNameFromCode('e' * 256 + 'n', "?"));
  EXPECT_EQ(CString("Latvian, Lettish"), LanguageNameFromCode('l' * 256 + 'v', "?"));
  EXPECT_EQ(CString("Hebrew"), LanguageNameFromCode('i' * 256 + 'w', "?"));
  EXPECT_EQ(CString("?"), LanguageNameFromCode(0, "?"));
  EXPECT_FALSE(IsValidLanguageCode(0));
  EXPECT_TRUE(IsValidLanguageCode('z' * 256 + 'u'));

  TProfileRecord profile;
  // 12345 is 48 * 256 + 57, the characters "09" and no language, so the contact gets 0.
  profile.nLanguage = 12345;
  profile.strCity = "Berlin";
  CContact own;
  own.m_strUserName = "me";
  own.SetFromProfile(profile);
  EXPECT_EQ(0, own.m_nLanguage);
  EXPECT_EQ(65535, own.m_nBirthYear);  // no valid birth date
  EXPECT_EQ(eContactUser, own.m_eKind);
  EXPECT_EQ(CString("me"), own.m_strUserName);
}

TEST(Contact, TravelsThroughAMessage) {
  CContact contact;
  contact.m_eKind = eContactUser;
  contact.m_strUserName = "carol";
  contact.m_strDisplayName = "Carol C.";
  contact.m_eStatus = eStatusAway;
  contact.m_astrNumbers[3] = "+31 20 555";
  contact.m_nSex = 7;  // not a value the element knows
  contact.m_nCountry = 528;
  contact.m_nLanguage = 'n' * 256 + 'l';
  contact.m_strFirstName = "Carol";
  contact.m_strCompany = "";
  contact.m_strIncomingNumber = "+3120999";
  contact.m_bIncomingNumberFlag = 1;

  CVoipSignalingMessageV2 message;
  // The contact goes through real encoding and decoding, so the test also covers what the wire
  // format keeps or drops, such as the unknown sex 7 arriving as 0.
  message.m_ieHeaderV2.nMessageType = MT_SET_PROFILE;
  ContactToMessage(contact, message);
  // The test marks these two elements present itself and supplies the picture checksum, which it
  // does not take from the contact.
  message.SetPresent(CVoipSignalingMessageV2::eUserInfoV2);
  message.SetPresent(CVoipSignalingMessageV2::eDisplayPictureChecksumV1);
  message.m_ieDisplayPictureChecksumV1.nValue = 4242;
  ASSERT_TRUE(message.EncodeAt(eContextNone, 0, false));
  CVoipSignalingMessageV2 received;
  ASSERT_TRUE(received.Decode(eContextReceived, message.GetBuffer(), message.GetEncodedLength(), true));
  EXPECT_TRUE(received.IsPresent(CVoipSignalingMessageV2::eCompanyV1));  // empty names are sent too

  CContact read;
  // Filled beforehand to tell an empty value received from a field not touched: the company and
  // URL must end up empty, while the approval text must survive.
  read.m_strCompany = "overwritten";
  read.m_strUrl = "replaced";  // the element carries an empty URL
  read.m_strApprovalText = "kept";  // not part of the element
  ContactFromMessage(received, read);
  EXPECT_EQ(CString("carol"), read.m_strUserName);
  EXPECT_EQ(CString("Carol C."), read.m_strDisplayName);
  EXPECT_EQ(eStatusAway, read.m_eStatus);
  EXPECT_EQ(CString("+31 20 555"), read.m_astrNumbers[3]);
  EXPECT_EQ(0, read.m_nSex);
  EXPECT_EQ(528, read.m_nCountry);
  EXPECT_EQ(contact.m_nLanguage, read.m_nLanguage);
  EXPECT_EQ(CString("Carol"), read.m_strFirstName);
  EXPECT_TRUE(read.m_strCompany.IsEmpty());
  // Unlike the copy constructor, the message carries the incoming number along.
  EXPECT_EQ(CString("+3120999"), read.m_strIncomingNumber);
  EXPECT_TRUE(read.m_strUrl.IsEmpty());
  EXPECT_EQ(CString("kept"), read.m_strApprovalText);
  EXPECT_EQ(1, read.m_bPictureChecksumPresent);
  EXPECT_EQ(4242u, read.m_nPictureChecksum);

  // A telephone-number contact shows no display name on the wire.
  contact.m_eKind = eContactPhone;
  TUserInfoElement element;
  element.strDisplayName = "stale";
  ContactToUserInfo(contact, element);
  EXPECT_TRUE(element.strDisplayName.IsEmpty());
  // Another kind leaves the field as it was, in both directions.
  contact.m_eKind = eContactModule;
  // Set again because the call for the phone contact emptied it.
  element.strDisplayName = "stale";
  ContactToUserInfo(contact, element);
  EXPECT_EQ(CString("stale"), element.strDisplayName);
}

// A user named like a device in any of its forms gets a file name part
// that names no device (and that the file layer accepts as safe).
TEST(Contact, NoUserNameBecomesADeviceName) {
  for (const std::string& name : basetest::ReservedDeviceForms()) {
    const CString strPart = Zel::Kernel::SafeFileNamePart(name.c_str());
    // The three checks tie both layers together: the name has to change, the result has to be
    // accepted, and the file layer has to refuse the unchanged name.
    EXPECT_NE(CString(name.c_str()), strPart) << name;
    EXPECT_TRUE(Zel::Calls::IsSafeFileNamePart(strPart)) << name << " -> " << strPart.GetString();
    EXPECT_FALSE(Zel::Calls::IsSafeFileNamePart(name.c_str())) << name;
  }
}

// An escape is a percent sign and the byte in upper-case hex. A dot is escaped before another dot
// or at the end, so "a...b" keeps its last dot. The percent sign is escaped too, or a user named
// "%2E" would look like an escaped dot. A device name has its first letter escaped, also before an
// extension or a space, as in "CON .x". "console" merely begins like one and stays, and an empty
// name stays empty.
TEST(Contact, UserNamesBecomeOneSafeFileNamePart) {
  const struct {
    const char* pszName;
    const char* pszPart;
  } aCases[] = {
      {"alice", "alice"},        {"Bob.Smith_1", "Bob.Smith_1"}, {"..", "%2E%2E"},
      {"a/b", "a%2Fb"},          {"..\\..\\x", "%2E.%5C%2E.%5Cx"}, {"a...b", "a%2E%2E.b"},   {"c:evil", "c%3Aevil"},
      {"100%", "100%25"},        {"name.", "name%2E"},           {"CON", "%43ON"},
      {"lpt1.txt", "%6Cpt1.txt"}, {"CON .x", "%43ON .x"},         {"COM1 .x", "%43OM1 .x"},    {"CONIN$", "%43ONIN$"},
      {"conout$.txt", "%63onout$.txt"}, {"LPT\xB9", "%4CPT\xB9"},  {"console", "console"},     {"", ""},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszName);
    EXPECT_EQ(CString(c.pszPart), Zel::Kernel::SafeFileNamePart(c.pszName));
  }
}

}  // namespace
