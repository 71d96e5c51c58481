// The import wizard's choice lists as the check boxes change them, and the
// text rules of its invitations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contacts/import_selection.h"

namespace {

// Checks and clears import items as the wizard's boxes do and compares the choice lists
// afterwards; the last two tests cover the text helpers. The import source passed along decides
// how an item is sorted: messenger items by the import table, Skype items by the lines seen
// earlier, and the pickers each into a list of their own. Table and seen lines must therefore be
// filled before a box is checked.
std::vector<std::string> Texts(const CStringArray& array) {
  std::vector<std::string> texts;
  for (int i = 0; i < array.GetSize(); ++i) texts.push_back(array[i].Std());
  return texts;
}

using TTexts = std::vector<std::string>;

TEST(ImportSelection, MessengerItemsGoToTheListTheTableSays) {
  CImportTable table;
  CContact user;
  user.Clear();
  user.m_strUserName = "ann";
  user.m_strEmail = "ann@example.org";
  table.Add(user);
  CContact phone;
  phone.Clear();
  phone.m_eKind = eContactPhone;
  phone.m_strUserName = "Bob";
  phone.m_astrNumbers[0] = "+3120";
  table.Add(phone);

  TImportSelection selection;
  selection.OnChecked(eImportMessenger, "Ann <ann@example.org>", table);
  selection.OnChecked(eImportMessenger, "Bob<+3120>", table);
  selection.OnChecked(eImportMessenger, "Cy <cy@example.org>", table);
  // Ann is a user in the table and goes in with her bare address. Bob is a phone contact there and
  // keeps his whole text, and Cy, who is not in the table, is left to be invited.
  EXPECT_EQ(TTexts{"ann@example.org"}, Texts(selection.usersToAdd));
  EXPECT_EQ(TTexts{"Bob<+3120>"}, Texts(selection.phoneEntries));
  EXPECT_EQ(TTexts{"cy@example.org"}, Texts(selection.invitations));

  // Clearing a box takes the entry out again, and only that one.
  selection.OnUnchecked(eImportMessenger, "Cy <cy@example.org>");
  // No table is passed when a box is cleared: the item's text has to be enough to find the entry
  // again.
  selection.OnUnchecked(eImportMessenger, "Bob<+3120>");
  EXPECT_TRUE(selection.invitations.IsEmpty());
  EXPECT_TRUE(selection.phoneEntries.IsEmpty());
  EXPECT_EQ(TTexts{"ann@example.org"}, Texts(selection.usersToAdd));
}

TEST(ImportSelection, PickersAndSkypeLines) {
  CImportTable table;
  TImportSelection selection;
  // An SMS recipient checked, cleared and checked again is there once.
  selection.OnChecked(eImportSmsPicker, "Ann <+316>", table);
  selection.OnUnchecked(eImportSmsPicker, "Ann <+316>");
  selection.OnChecked(eImportSmsPicker, "Ann <+316>", table);
  EXPECT_EQ(TTexts{"Ann <+316>"}, Texts(selection.smsPicks));
  selection.OnChecked(eImportPhonebook, "Bob <+3120>", table);
  // The phonebook picker keeps the bare number, while the SMS picker above keeps the name with it.
  EXPECT_EQ(TTexts{"+3120"}, Texts(selection.phonebookPicks));

  // The seen lines still carry the status mark that the item's text lacks. SKYPEOUT sends Home to
  // the users to add, and ONLINE sends Alice to the invitations.
  selection.seenSkypeLines.Add("Alice <alice><#ONLINE#>");
  selection.seenSkypeLines.Add("Home <+3130><#SKYPEOUT#>");
  selection.OnChecked(eImportSkype, "Alice <alice>", table);
  selection.OnChecked(eImportSkype, "Home <+3130>", table);
  EXPECT_EQ(TTexts{"Alice <alice>"}, Texts(selection.invitations));
  EXPECT_EQ(TTexts{"Home <+3130>"}, Texts(selection.usersToAdd));
  selection.OnUnchecked(eImportSkype, "Home <+3130>");
  EXPECT_TRUE(selection.usersToAdd.IsEmpty());
}

TEST(ImportSelection, FoldCharacter) {
  const struct {
    char chIn;
    char chOut;
  } aCases[] = {{'a', 'a'}, {'Z', 'Z'}, {'7', '7'}, {'\n', '\n'}, {'?', '?'}, {'\\', '\\'},
                {'@', ' '}, {'-', ' '}, {'_', ' '}, {'#', ' '}, {'<', ' '}, {'"', ' '},
                {'\xE9', 'e'}, {'\xC5', 'A'}, {'\xE7', 'c'}, {'\xA2', 'c'}, {'\xFF', 'y'},
                {'\xA5', 'y'}, {'\xA3', 'P'}, {'\x83', 'F'}, {'\xF6', 'o'}, {'\xE3', ' '}};
  // Cast to unsigned char so that a failure prints '\xE9' as 233, not as a negative number where
  // char is signed.
  for (const auto& c : aCases) EXPECT_EQ(c.chOut, FoldCharacter(c.chIn)) << int(static_cast<unsigned char>(c.chIn));
  CString text = "Ren\xE9 <r@x>";
  FoldText(text);
  // One character replaces one, so the length stays the same: '<', '@' and '>' each turn into a
  // blank, which gives two blanks after "Rene" and one at the end.
  EXPECT_EQ("Rene  r x ", text.Std());
}

TEST(ImportSelection, InvitationTexts) {
  const TInvitationFields fields{"http://www.example.org", "Phonaro", "ann", "Ann Lee"};
  // [label] stands here twice, as each occurrence has to be filled and not just the first.
  EXPECT_EQ("Go to http://www.example.org, call ann on Phonaro (Phonaro). Ann Lee.",
            FillInvitationFields("Go to [website], call [username] on [label] ([label]). [displayname].", fields).Std());
  // Both the host's first part and the path change from "client" to "download".
  EXPECT_EQ("http://download.example.org/download", DownloadAddress("http://client.example.org/client").Std());
  CString name, number;
  // The blank before '<' and the brackets are dropped, but the blank inside the name stays.
  SplitSkypeOutLine("Home phone <+3130>", name, number);
  EXPECT_EQ("Home phone", name.Std());
  EXPECT_EQ("+3130", number.Std());
}

}  // namespace
