// vCard cards: what the writer puts in a card, what reads back from it, and
// the property forms of other programs that the reader takes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "contacts/contact_file_codec.h"

namespace {

constexpr int32_t kGerman = 'd' * 256 + 'e';
constexpr int32_t kNetherlands = 528;

// Feeds the card's lines to a reader; the contact and group it filled.
struct TReadCard {
  CContact contact;
  CContactGroup group;
};

TReadCard ReadCard(const std::string& text) {
  CContactFileCodec codec;
  TReadCard read;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) codec.ReadVCardLine(CString(line), read.contact, read.group);
  }
  return read;
}

std::string Write(const CContact& contact) {
  CContactFileCodec codec;
  CString text;
  codec.WriteVCard(text, contact);
  return text.Std();
}

CContact FullPhoneContact() {
  CContact contact;
  contact.m_eKind = eContactPhone;
  contact.m_strUserName = "+31201234567";
  contact.m_strDisplayName = "Aunt Jo";
  contact.m_strMiddleName = "van";
  contact.m_strLastName = "Dijk";
  contact.m_nSex = 2;
  contact.m_nLanguage = kGerman;
  contact.m_nCountry = kNetherlands;
  contact.m_strProvince = "Noord-Holland";
  contact.m_strCity = "Amsterdam";
  contact.m_strAddress = "Damrak 1";
  contact.m_strEmail = "jo@example.org";
  contact.m_strUrl = "http://example.org/jo";
  contact.m_strCompany = "Jo BV";
  contact.m_nBirthYear = 1975;
  contact.m_nBirthMonth = 3;
  contact.m_nBirthDay = 2;
  const uint32_t anTypes[kContactNumbers] = {eNumberUntyped, eNumberMobile, eNumberVoip, eNumberFax, eNumberOffice};
  const char* apszNumbers[kContactNumbers] = {"+31201234567", "+31612345678", "jo.voip", "+31207654321", "+3130"};
  for (int i = 0; i < kContactNumbers; ++i) {
    contact.m_anNumberTypes[i] = anTypes[i];
    contact.m_astrNumbers[i] = apszNumbers[i];
  }
  return contact;
}

TEST(VCard, PhoneContactCardLines) {
  CContact contact = FullPhoneContact();
  contact.m_astrForwardNumbers[0] = "+311";
  contact.m_abForwardFlags[0] = 1;
  contact.m_astrForwardNumbers[1] = "+312";  // not active: not written
  EXPECT_EQ(
      "BEGIN:VCARD\r\nVERSION:3.0\r\n"
      "N:+31201234567\r\nFN:Aunt Jo\r\nMN:van\r\nLN:Dijk\r\n"
      "X-VOIP-USERNAME:+31201234567\r\nX-VOIP-PSTNNUMBER:+31201234567\r\nX-VOIP-DISPLAYNAME:Aunt Jo\r\n"
      "X-VOIP-SEX:Female\r\nX-VOIP-LANGUAGE:German\r\nX-VOIP-COUNTRY:Netherlands\r\n"
      "X-VOIP-PROVINCE:Noord-Holland\r\nX-VOIP-CITY:Amsterdam\r\nBDAY:19750302\r\n"
      "EMAIL:jo@example.org\r\nURL:http://example.org/jo\r\nCOMPANY:Jo BV\r\n"
      "ADR:;;Damrak 1;Amsterdam;Noord-Holland;;Netherlands\r\n"
      "TEL;CELL:+31612345678\r\nX-VOIP-TEL;VOIP:jo.voip\r\nTEL;FAX:+31207654321\r\nTEL;WORK:+3130\r\n"
      "X-VOIP-FOWARD:+311\r\n"
      "END:VCARD\r\n\r\n",
      Write(contact));
}

TEST(VCard, UserContactCarriesItsNameOnlyTwice) {
  CContact contact;
  contact.m_eKind = eContactUser;
  contact.m_strUserName = "jdoe";
  contact.m_strDisplayName = "Johnny";
  contact.m_strCity = "Utrecht";
  EXPECT_EQ(
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:jdoe\r\nFN:Johnny\r\nX-VOIP-USERNAME:jdoe\r\nX-VOIP-SEX:Unknown\r\n"
      "X-VOIP-CITY:Utrecht\r\nBDAY:19000101\r\nADR:;;;Utrecht;;;Unknown\r\nEND:VCARD\r\n\r\n",
      Write(contact));
}

TEST(VCard, PhoneContactReadsBack) {
  const CContact written = FullPhoneContact();
  const TReadCard read = ReadCard(Write(written));
  // The display name went out as FN (there is no first name) and returns
  // as the first name; X-VOIP-DISPLAYNAME brings it back as well.
  CContact expected = written;
  expected.m_strFirstName = "Aunt Jo";
  EXPECT_TRUE(expected == read.contact);
  EXPECT_EQ(eNumberUntyped, read.contact.m_anNumberTypes[0]);
  EXPECT_EQ(eNumberVoip, read.contact.m_anNumberTypes[2]);
  EXPECT_EQ(eNumberFax, read.contact.m_anNumberTypes[3]);
}

TEST(VCard, TypedFirstNumberAndGapsCloseUp) {
  // A typed first number: the PSTN line fills slot 1 untyped, the TEL line
  // with the same number gives it its type. The empty slot in the middle
  // closes up.
  CContact written;
  written.m_eKind = eContactPhone;
  written.m_strUserName = "bob";
  written.m_anNumberTypes[0] = eNumberHome;
  written.m_astrNumbers[0] = "+4930";
  written.m_anNumberTypes[2] = eNumberMobile;
  written.m_astrNumbers[2] = "+49170";
  const CContact read = ReadCard(Write(written)).contact;
  EXPECT_EQ(eContactPhone, read.m_eKind);
  EXPECT_EQ(eNumberHome, read.m_anNumberTypes[0]);
  EXPECT_EQ("+4930", read.m_astrNumbers[0]);
  EXPECT_EQ(eNumberMobile, read.m_anNumberTypes[1]);
  EXPECT_EQ("+49170", read.m_astrNumbers[1]);
  EXPECT_TRUE(read.m_astrNumbers[2].IsEmpty());
}

TEST(VCard, KindAndNamesOnTheWayBack) {
  // A user's display name goes only into FN and returns as the first name.
  CContact written;
  written.m_eKind = eContactUser;
  written.m_strUserName = "ann";
  written.m_strDisplayName = "Ann";
  const CContact read = ReadCard(Write(written)).contact;
  EXPECT_EQ(eContactUser, read.m_eKind);
  EXPECT_EQ("ann", read.m_strUserName);
  EXPECT_EQ("Ann", read.m_strFirstName);
  EXPECT_TRUE(read.m_strDisplayName.IsEmpty());

  // A contact without kind returns as a user: its user name is written as
  // X-VOIP-USERNAME.
  written.m_eKind = eContactNone;
  EXPECT_EQ(eContactUser, ReadCard(Write(written)).contact.m_eKind);

  // Without a user-name or PSTN line the kind stays 0 and N gives the name,
  // semicolons and all.
  const CContact other = ReadCard("BEGIN:VCARD\nN:Doe;John;;;\nFN:John Doe\nEND:VCARD\n").contact;
  EXPECT_EQ(eContactNone, other.m_eKind);
  EXPECT_EQ("Doe;John;;;", other.m_strUserName);
  EXPECT_EQ("John Doe", other.m_strFirstName);
}

TEST(VCard, OtherProgramsForms) {
  const TReadCard read = ReadCard(
      "BEGIN:VCARD\r\n"
      "N;CHARSET=UTF-8;ENCODING=8BIT:M\xC3\xBCller\r\n"
      "X-SKYPE-USERNAME:mueller.k\r\n"
      "X-SKYPE-DISPLAYNAME:Karl\r\n"
      "X-SKYPE-SEX:1\r\n"
      "X-SKYPE-LANGUAGE:de\r\n"
      "X-SKYPE-COUNTRY:NL\r\n"
      "EMAIL;TYPE=internet,pref:k@example.org\r\n"
      "EMAIL:second@example.org\r\n"
      "TEL;TYPE=cell,voice:+49171\r\n"
      "TEL;HOME;VOICE:+4930\r\n"
      "X-VOIP-TEL;TYPE=voip:karl\r\n"
      "BDAY:1975-03-02\r\n"
      "X-SKYPE-MOOD:happy\r\nNOTE:n\r\nTZ:+1\r\n"
      "X-VOIP-FOWARD;STATUS=1:+311\r\nX-VOIP-FOWARD;STATUS=0:+312\r\n"
      "X-VOIP-FOWARD;STATUS=1:+313\r\nX-VOIP-FOWARD;STATUS=1:+314\r\n"
      "X-VOIP-GROUP:7,friends\r\nX-VOIP-GROUPNR:9\r\nX-VOIP-GROUPNAME:Work\r\n"
      "URL:see URL:x\r\n"
      "END:VCARD\r\n");
  const CContact& c = read.contact;
  EXPECT_EQ("mueller.k", c.m_strUserName);  // replaces the N value
  EXPECT_EQ(eContactUser, c.m_eKind);
  EXPECT_EQ("Karl", c.m_strDisplayName);
  EXPECT_EQ(1, c.m_nSex);
  EXPECT_EQ(kGerman, c.m_nLanguage);
  EXPECT_EQ(kNetherlands, c.m_nCountry);
  EXPECT_EQ("k@example.org", c.m_strEmail);
  EXPECT_EQ("+49171", c.m_astrNumbers[0]);
  EXPECT_EQ(eNumberMobile, c.m_anNumberTypes[0]);
  EXPECT_EQ(eNumberHome, c.m_anNumberTypes[1]);
  EXPECT_EQ(eNumberVoip, c.m_anNumberTypes[2]);
  // Only yyyymmdd reads as meant: "1975-03-02" gives month 0 and day 3.
  EXPECT_EQ(1975, c.m_nBirthYear);
  EXPECT_EQ(0, c.m_nBirthMonth);
  EXPECT_EQ(3, c.m_nBirthDay);
  EXPECT_EQ("+311", c.m_astrForwardNumbers[0]);
  EXPECT_EQ(1, c.m_abForwardFlags[0]);
  EXPECT_EQ(0, c.m_abForwardFlags[1]);
  EXPECT_EQ("+313", c.m_astrForwardNumbers[2]);  // the fourth is dropped
  EXPECT_EQ("see x", c.m_strUrl.Std());  // every occurrence of the tag goes
  EXPECT_EQ(7, read.group.m_nType);
  EXPECT_EQ(9, read.group.m_nId);
  EXPECT_EQ("Work", read.group.m_strName);
}

TEST(VCard, AddressParts) {
  const CContact c = ReadCard("ADR:;; Main St 1 ;Springfield;;12345;us\n").contact;
  EXPECT_EQ("Main St 1", c.m_strAddress);
  EXPECT_EQ("Springfield", c.m_strCity);
  EXPECT_TRUE(c.m_strProvince.IsEmpty());
  EXPECT_EQ(840, c.m_nCountry);
  // A home address is taken whole.
  EXPECT_EQ("a;b;c", ReadCard("ADR;TYPE=home:a;b;c\n").contact.m_strAddress.Std());
  // A short value fills what it has.
  EXPECT_EQ("x", ReadCard("ADR:;;x\n").contact.m_strAddress.Std());
}

TEST(VCard, SixthNumberIsDropped) {
  std::string card = "BEGIN:VCARD\n";
  for (int i = 0; i < 6; ++i) card += "TEL;CELL:+" + std::to_string(i) + "\n";
  const CContact c = ReadCard(card + "END:VCARD\n").contact;
  EXPECT_EQ("+4", c.m_astrNumbers[4]);
}

TEST(VCard, LineKinds) {
  CContactFileCodec codec;
  CContact contact;
  CContactGroup group;
  EXPECT_EQ(eVCardBegin, codec.ReadVCardLine("BEGIN:VCARD", contact, group));
  EXPECT_EQ(eVCardBegin, codec.ReadVCardLine("xBEGIN:VCARDy", contact, group));
  EXPECT_EQ(eVCardEnd, codec.ReadVCardLine("END:VCARD", contact, group));
  EXPECT_EQ(eVCardProperty, codec.ReadVCardLine("VERSION:3.0", contact, group));
  EXPECT_EQ(eVCardProperty, codec.ReadVCardLine("garbage", contact, group));
  EXPECT_EQ(eVCardProperty, codec.ReadVCardLine("X-GROUPCOUNT:12", contact, group));
  EXPECT_EQ(12, group.m_nId);
  EXPECT_EQ(-1, group.m_nType);
}

}  // namespace
