// The own XML contact list (.pnc) and the messenger list (.ctt): entries as
// written, and the line readers' answers.
#include <gtest/gtest.h>

#include "contacts/contact_file_codec.h"

namespace {

// Fills the parallel type and number arrays from slot 0 in the order given, so a type and its
// number share an index. The index isn't checked against the array size; the tests here pass at
// most five numbers.
CContact PhoneContact(const char* pszName, std::initializer_list<std::pair<uint32_t, const char*>> numbers) {
  CContact contact;
  contact.m_eKind = eContactPhone;
  contact.m_strUserName = pszName;
  int i = 0;
  for (const auto& number : numbers) {
    contact.m_anNumberTypes[i] = number.first;
    contact.m_astrNumbers[i++] = number.second;
  }
  return contact;
}

TEST(ListFiles, PncEntries) {
  CContactFileCodec codec;
  CString entry;
  codec.WritePncEntry(entry, PhoneContact("Jo", {{eNumberHome, "+1"}, {eNumberFax, "+2"}, {eNumberVoip, "v"},
                                                 {eNumberUntyped, "+3"}}));
  EXPECT_EQ(
      "      <contact type=\"2\">Jo\r\n"
      "        <phone type=\"1\">+1</phone>\r\n"
      "        <phone type=\"4\">+2</phone>\r\n"
      "        <phone type=\"5\">v</phone>\r\n"
      "        <phone type=\"6\">+3</phone>\r\n"
      "      </contact>\r\n",
      entry.Std());

  // Numbers after the first empty slot are not written.
  CContact gap = PhoneContact("Gap", {{eNumberHome, "+1"}, {eNumberHome, ""}, {eNumberMobile, "+9"}});
  // The gap sits in slot 1, so the number in slot 2 is lost even though its own slot is filled.
  codec.WritePncEntry(entry, gap);
  EXPECT_EQ(-1, entry.Find("+9"));

  // A phone contact without a first number is a user-type entry; a contact
  // without user name is no entry.
  codec.WritePncEntry(entry, PhoneContact("NoNumber", {}));
  // The kind is still eContactPhone here, so type 1 comes from the empty first number and not from
  // m_eKind.
  EXPECT_EQ("      <contact type=\"1\">NoNumber\r\n      </contact>\r\n", entry.Std());
  codec.WritePncEntry(entry, CContact());
  // entry still held NoNumber's text before this call, so an empty result also shows that the
  // writer replaces the string and doesn't append to it.
  EXPECT_TRUE(entry.IsEmpty());
}

TEST(ListFiles, PncRoundTripKeepsTypes) {
  const CContact written = PhoneContact(
      "Jo", {{eNumberHome, "+1"}, {eNumberOffice, "+2"}, {eNumberMobile, "+3"}, {eNumberFax, "+4"}, {eNumberVoip, "v"}});
  CContactFileCodec codec;
  CString entry;
  codec.WritePncEntry(entry, written);
  CContact read;
  int nLast = -1;
  int nStart = 0;
  // Feeds the reader one line at a time without its line end. The first line is 26 characters, so
  // nEnd is 26 and the next search starts at 28, past both \r and \n. nLast keeps only the answer
  // to the closing line.
  for (int nEnd; (nEnd = entry.Find("\r\n", nStart)) >= 0; nStart = nEnd + 2)
    nLast = codec.ReadPncLine(entry.Mid(nStart, nEnd - nStart), read);
  EXPECT_EQ(ePncPhoneComplete, nLast);
  EXPECT_TRUE(written == read);
}

// The rows form one sequence on a single codec and contact, so their order matters: the same
// closing tag is unknown before a contact has been read and completes the user entry after ann.
TEST(ListFiles, PncLineAnswers) {
  const struct {
    const char* pszLine;
    int32_t nResult;
  } aSequence[] = {
      {"      </contact>", ePncUnknown},  // no contact read yet
      {"<?xml version=\"1.0\"?>", ePncPart},
      {"  <service name=\"Voip Service\">", ePncPart},
      {"      <contact type=\"1\">ann", ePncPart},
      {"      </contact>", ePncUserComplete},
      {"      <contact type=\"1\">", ePncUnknown},   // empty user name
      {"      <contact type=\"2\">Jo", ePncPart},
      {"        <phone type=\"3\">", ePncUnknown},   // empty number
      {"        <phone type=\"3\">+3</phone>", ePncPart},
      {"\t<contact type=\"1\">x", ePncPart},          // other indentation: kept in the value
      {"something else", ePncUnknown},
  };
  CContactFileCodec codec;
  CContact contact;
  for (const auto& step : aSequence) {
    SCOPED_TRACE(step.pszLine);
    EXPECT_EQ(step.nResult, codec.ReadPncLine(step.pszLine, contact));
  }
  // The unknown line that came last left the name from the row before it untouched.
  EXPECT_EQ("\t<contact type=\"1\">x", contact.m_strUserName.Std());
}

TEST(ListFiles, PncSixthPhoneIsDropped) {
  CContactFileCodec codec;
  CContact contact;
  codec.ReadPncLine("      <contact type=\"2\">Jo", contact);
  // Builds +0 to +5. The sixth line gets the same answer as the five that are stored, so a caller
  // can't tell from the result that a number was dropped.
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(ePncPart, codec.ReadPncLine(CString("        <phone type=\"3\">+") + char('0' + i) + "</phone>", contact));
  // Slot 4 still holds the fifth number, so +5 did not overwrite it.
  EXPECT_EQ("+4", contact.m_astrNumbers[4].Std());
  EXPECT_EQ(ePncPhoneComplete, codec.ReadPncLine("      </contact>", contact));
}

TEST(ListFiles, CttEntriesAndLines) {
  CContactFileCodec codec;
  CString entry;
  codec.WriteCttEntry(entry, PhoneContact("Jo", {{eNumberMobile, "+316"}}));
  EXPECT_EQ("      <contact type=\"4\">tel:+316</contact>\r\n", entry.Std());
  CContact user;
  user.m_eKind = eContactUser;
  user.m_strUserName = "ann";
  codec.WriteCttEntry(entry, user);
  // A user name alone gives no entry in this list; the e-mail address is what gets written.
  EXPECT_TRUE(entry.IsEmpty());
  user.m_strEmail = "ann@example.org";
  codec.WriteCttEntry(entry, user);
  EXPECT_EQ("      <contact type=\"1\">ann@example.org</contact>\r\n", entry.Std());

  const struct {
    const char* pszLine;
    int32_t nResult;
    const char* pszValue;  // the e-mail address or the number read
  } aCases[] = {
      {"      <contact type=\"1\">ann@example.org</contact>", eCttEmail, "ann@example.org"},
      {"\t<contact type=\"1\">ann@example.org</contact>", eCttEmail, "\t<contact type=\"1\">ann@example.org"},
      {"      <contact type=\"4\">tel:+316</contact>", eCttPhone, "+316"},
      {"      <contact type=\"1\"></contact>", eCttUnknown, ""},
      {"      <contact type=\"2\">x</contact>", eCttOther, ""},
      {"<messenger>", eCttFrame, ""},
      {"    </contactlist>", eCttFrame, ""},
      {"<voip>", eCttUnknown, ""},
  };
  // Each row gets a new contact, so a value can't carry over from the row before, while the codec
  // is shared.
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszLine);
    CContact contact;
    EXPECT_EQ(c.nResult, codec.ReadCttLine(c.pszLine, contact));
    // Rows other than the phone one check the e-mail field, so an empty expected value also proves
    // that the line stored no address.
    const CString value = c.nResult == eCttPhone ? contact.m_astrNumbers[0] : contact.m_strEmail;
    EXPECT_EQ(std::string(c.pszValue), value.Std());
  }
}

}  // namespace
