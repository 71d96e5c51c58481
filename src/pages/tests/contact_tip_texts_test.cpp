// The contacts page's tooltip texts, with the string table stood in for by
// the texts themselves.
#include <gtest/gtest.h>

#include <map>

#include "kernel/contact.h"
#include "pages/contact_tip_texts.h"

namespace {

TContactTipTools Tools() {
  // Static, so that the lambda below can use the table without capturing it and still finds it
  // alive after Tools() has returned.
  static const std::map<uint32_t, const char*> kTexts = {
      {237, "Send an SMS message to %s"}, {620, "Chat with %s"}, {639, "Call %s on this number"},
      {642, "Call %s on this number via Phone-to-phone"}, {646, "Name"}, {273, "Displayname"},
      {272, "Username"}, {647, "Status"}, {277, "Address"}, {276, "City"}, {275, "State/Province"},
      {274, "Country"}, {575, "with call forwarding"}, {401, "Offline"}, {402, "Online"},
      {534, "Online with SIP"}};
  TContactTipTools tools;
  // An id that is not in the table gives an empty text, so a tip that asks for an unexpected id
  // fails its comparison.
  tools.fnLoadString = [](uint32_t nId) {
    auto it = kTexts.find(nId);
    return it == kTexts.end() ? CString() : CString(it->second);
  };
  tools.fnCountryName = [](int32_t nCountry) { return nCountry == 31 ? CString("Netherlands") : CString(); };
  return tools;
}

CContact User(const char* pszName) {
  CContact contact;
  contact.m_eKind = eContactUser;
  contact.m_strUserName = pszName;
  return contact;
}

// Ann's first and last name win over her display name "Annie", and her user name gets a line of
// its own. Bob's user name is the only name he has, so it fills the Name line. The
// telephone-number contact shows neither its user name nor a status.
TEST(ContactTipTexts, DetailsByKindNameAndStatus) {
  CContact ann = User("ann");
  ann.m_strFirstName = "Ann";
  ann.m_strLastName = "Lee";
  ann.m_strDisplayName = "Annie";
  ann.m_eStatus = EUserStatus(8);
  ann.m_bForwardingActive = 1;
  ann.m_strCity = "Delft";
  ann.m_nCountry = 31;
  CContact phone;
  phone.m_eKind = eContactPhone;
  phone.m_strUserName = "+31201234567";
  phone.m_strFirstName = "Piet";
  phone.m_strAddress = "Dam 1";
  CContact bare = User("bob");
  CContact echo = User("Echo123");
  echo.m_strCity = "Nowhere";
  struct TCase {
    const CContact* pContact;
    bool bContactRow;
    const char* pszText;
  } const cases[] = {
      {&ann, true,
       "Displayname: Ann Lee\nUsername: ann\nStatus: Online with SIP with call forwarding\nCity: Delft\n"
       "Country: Netherlands"},
      {&phone, true, "Name: Piet\nAddress: Dam 1"},
      {&bare, true, "Name: bob\nStatus: Offline"},
      // The echo test contact's own row names it alone; as a most-used
      // entry it is an ordinary user.
      {&echo, true, "Name: Echo123"},
      {&echo, false, "Name: Echo123\nStatus: Offline\nCity: Nowhere"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pszText);
    // A price is passed in each case and expected in none: the details tip leaves it out.
    EXPECT_EQ(CString(c.pszText), ContactTipText(*c.pContact, eTipDetails, c.bContactRow, "1.00", Tools()));
  }
}

TEST(ContactTipTexts, IconsAndNumbersWithThePriceOnceKnown) {
  CContact ann = User("ann");
  ann.m_strFirstName = "Ann";
  const TContactTipTools tools = Tools();
  // The two icon tips ignore the price as well; "x" would show up in the text if they did not.
  EXPECT_EQ(CString("Send an SMS message to Ann"), ContactTipText(ann, eTipMessageIcon, true, "x", tools));
  EXPECT_EQ(CString("Chat with Ann"), ContactTipText(ann, eTipChatIcon, true, "x", tools));
  // With an empty price the tip ends after its first line, without a trailing line break; a known
  // price follows on a second line.
  EXPECT_EQ(CString("Call Ann on this number"), ContactTipText(ann, eTipNumber, true, "", tools));
  EXPECT_EQ(CString("Call Ann on this number\n0.02 / minute"),
            ContactTipText(ann, eTipNumber, true, "0.02 / minute", tools));
  // Bob has no first, last or display name, so the user name takes the place of "Ann".
  EXPECT_EQ(CString("Call bob on this number via Phone-to-phone\nFree"),
            ContactTipText(User("bob"), eTipPhoneToPhone, true, "Free", tools));
  EXPECT_EQ(CString("Number: +4420"), DestinationTipText("+4420", ""));
  EXPECT_EQ(CString("Number: +4420\n0.05"), DestinationTipText("+4420", "0.05"));
}

}  // namespace
