// The found lines as the import wizard reads them: addresses, the entries
// to search, the phone entries with their table names, the Skype lines,
// and the tell-a-friend request built for an address.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contacts/found_lines.h"
#include "contacts/tell_a_friend.h"

namespace {

// Feeds hand-written lines to the found-line and Skype-line readers and compares the lists they
// fill, then checks the mail request built for one address. Lines and Texts convert between
// literals and CStringArray, so a list is compared as a whole, with its order and its length. Each
// reader test starts with empty lists, and the tests with an import table start with an empty one,
// so repeats and numbered names come from the test's own input alone.
CStringArray Lines(std::initializer_list<const char*> lines) {
  CStringArray array;
  for (const char* pszLine : lines) array.Add(pszLine);
  return array;
}

std::vector<std::string> Texts(const CStringArray& array) {
  std::vector<std::string> texts;
  for (int i = 0; i < array.GetSize(); ++i) texts.push_back(array[i].Std());
  return texts;
}

TEST(FoundLines, Address) {
  // In these cases the address runs from behind the first '<', or from the start if there is none,
  // up to the first '>'. In "a>b<c>" the '>' comes before the '<', so nothing is left; in the last
  // case the second '<' stays part of the address.
  const struct {
    const char* pszLine;
    const char* pszAddress;
  } aCases[] = {{"Ann <ann@example.org>", "ann@example.org"},
                {"no brackets", ""},
                {"a>b<c>", ""},
                {"plain>rest", "plain"},
                {"Cy <cy<#ONLINE#>", "cy<#ONLINE#"}};
  for (const auto& c : aCases) EXPECT_EQ(c.pszAddress, FoundLineAddress(c.pszLine).Std()) << c.pszLine;
}

TEST(FoundLines, AddressLinesAreSearchedOnce) {
  CImportTable table;
  TFoundLists found;
  ReadFoundLines(Lines({"Ann <ann@example.org>", "<#FIRSTNAME#><Bob><#EMAILADDRESS#><bob@example.org>",
                        "Ann <ann@example.org>"}),
                 table, found);
  // Three lines give two entries: the third repeats the first. The tagged line is rewritten as
  // name and address, with a blank in front.
  EXPECT_EQ((std::vector<std::string>{"Ann <ann@example.org>", " Bob<bob@example.org>"}), Texts(found.lines));
  EXPECT_TRUE(found.items.empty());
  EXPECT_EQ(0u, table.GetCount());
}

TEST(FoundLines, PhoneLineGivesOneEntryPerNumber) {
  CImportTable table;
  TFoundLists found;
  ReadFoundLines(Lines({"<#FIRSTNAME#><Ann><#LASTNAME#><Lee><#EMAILADDRESS#><ann@example.org>"
                        "<+3120><#VOIPOUTHOME1#><+316><#VOIPOUTMOBILE1#>",
                        "<#FIRSTNAME#><Cy><+1><#VOIPOUTFAX2#>"}),
                 table, found);
  // The address comes first, then one entry per number. "Ann Lee" names the first number in the
  // table, so the second becomes "Ann Lee1".
  EXPECT_EQ((std::vector<std::string>{"Ann Lee<ann@example.org>", "Ann Lee<+3120>", "Ann Lee1<+316>", "Cy<+1>"}),
            Texts(found.lines));
  // The address entry is missing here: only numbers become phone entries, items and table
  // contacts.
  EXPECT_EQ((std::vector<std::string>{"Ann Lee<+3120>", "Ann Lee1<+316>", "Cy<+1>"}), Texts(found.phoneEntries));
  ASSERT_EQ(3u, found.items.size());
  EXPECT_EQ(eImagePhone, found.items[0].eImage);
  EXPECT_TRUE(found.items[0].bChecked);
  CContact home, mobile, fax;
  // Found although the case differs from the stored "Ann Lee".
  ASSERT_TRUE(table.Find("ann lee", home));
  EXPECT_EQ(eContactPhone, home.m_eKind);
  EXPECT_EQ("+3120", home.m_astrNumbers[0].Std());
  EXPECT_EQ(uint32_t(eNumberHome), home.m_anNumberTypes[0]);
  EXPECT_TRUE(home.m_strEmail.IsEmpty());
  ASSERT_TRUE(table.Find("Ann Lee1", mobile));
  EXPECT_EQ(uint32_t(eNumberMobile), mobile.m_anNumberTypes[0]);
  ASSERT_TRUE(table.Find("Cy", fax));
  // The digit in VOIPOUTFAX2 does not matter for the type: it is a fax number like any other.
  EXPECT_EQ(uint32_t(eNumberFax), fax.m_anNumberTypes[0]);
}

TEST(FoundLines, TableNamesStayUnique) {
  CImportTable table;
  for (int i = 0; i < 11; ++i) {
    CContact contact;
    contact.m_strUserName = i % 2 ? "jo" : "JO";
    // Names that differ only in case count as equal. The first keeps "JO", the next nine get the
    // digits 1 to 9, and the eleventh is refused. Add writes the changed name back into the
    // contact, as i == 3 shows with "jo3".
    EXPECT_EQ(i < 10, table.Add(contact)) << i;
    if (i == 3) {
      EXPECT_EQ("jo3", contact.m_strUserName.Std());
    }
  }
  EXPECT_EQ(10u, table.GetCount());
  CContact first;
  ASSERT_TRUE(table.GetAt(0, first));
  EXPECT_EQ("JO", first.m_strUserName.Std());
  EXPECT_TRUE(table.Remove("Jo5"));
  EXPECT_FALSE(table.Remove("Jo5"));
  table.Clear();
  EXPECT_FALSE(table.GetAt(0, first));
}

TEST(FoundLines, SkypeLines) {
  TSkypeLists found;
  ReadSkypeLines(Lines({"Ann <ann><#ONLINE#>", "Shop <+4930><#SKYPEOUT#>", "Ann <ann><#ONLINE#>", "Odd <odd>",
                        "Bo <bo><#NA#>"}),
                 found);
  EXPECT_EQ((std::vector<std::string>{"Ann <ann>", "Shop <+4930>", "Bo <bo>"}), Texts(found.lines));
  EXPECT_EQ((std::vector<std::string>{"Ann <ann>", "Bo <bo>"}), Texts(found.invitations));
  EXPECT_EQ((std::vector<std::string>{"Shop <+4930>"}), Texts(found.usersToAdd));
  ASSERT_EQ(3u, found.items.size());
  EXPECT_EQ(eImageSkypeOut, found.items[1].eImage);
  // Five lines less the repeated Ann. Odd has no status mark and reaches none of the other lists,
  // yet it is kept as seen.
  EXPECT_EQ(4, found.seen.GetSize());
}

TEST(TellAFriend, RequestFieldsAndEscapedParameters) {
  // The display name is empty, so "from" falls back to the user name.
  TInviter inviter{"jdoe", "", "jdoe@example.org"};
  const auto request = MakeTellAFriendRequest(inviter, "ann@example.org", "Hi Ann,\r\ncall me");
  EXPECT_EQ("jdoe", request.strSender.Std());
  EXPECT_EQ("jdoe@example.org", request.strSecondName.Std());
  EXPECT_EQ("EEmailTellAFriendDefault", request.strTemplate.Std());
  EXPECT_EQ("from=jdoe;to=ann@example.org;body=Hi Ann,<BR>call me", request.strParameters.Std());
  EXPECT_EQ(0, request.nValue);
  EXPECT_EQ(156, request.nProduct);
  // A text that tries to add or end a field stays inside its own.
  inviter.strDisplayName = "J;to=evil@example.org";
  // The percent sign is escaped too, so "50%;x=y" becomes "50%25%3Bx%3Dy" and a typed "%3B" cannot
  // pass for an escaped semicolon.
  EXPECT_EQ("from=J%3Bto%3Devil@example.org;to=a@b.org;body=50%25%3Bx%3Dy",
            TellAFriendParameters(inviter, "a@b.org", "50%;x=y").Std());
}

}  // namespace
