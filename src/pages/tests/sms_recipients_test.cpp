/*
 * Checks the text rules of the recipient box from typing to sending, and the texts of the dial
 * pad's keys. The same text is read in two ways: IsRecipientListValid only answers yes or no,
 * while ReadRecipientsForSending splits it into a list of numbers and a list of names that match
 * by position. Most tests are tables, with the input text printed when a row fails.
 */
#include <gtest/gtest.h>

#include "pages/dial_pad_keys.h"
#include "pages/sms_recipients.h"

namespace {

// One bad entry fails the whole list: "0301234567;12" is refused for its "12". A line break
// separates entries just as the separator does.
TEST(SmsRecipients, CheckWhileTyping) {
  struct {
    const char* pszSeparator;
    const char* pszText;
    bool bValid;
  } const cases[] = {
      {",", "0301234567,+4930123456", true},
      {",", "123", false},             // shorter than four after reduction
      {",", "12,1234", false},         // the first is too short
      {",", "abcdef", false},          // reduces to nothing
      {",", "Bob Smith <0301234567>", true},
      {",", "0301234567,", true},      // an empty last entry is allowed
      {",", "0301234567\r\n+4930123", true},
      {";", "0301234567;12", false},
      {";", "1234", true},
      {",", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.bValid, IsRecipientListValid(c.pszText, c.pszSeparator)) << c.pszText;
}

// A number without a name still takes its place in the names, so two bare numbers give "," and
// three entries give ",,". An empty entry in the middle is kept, but a line break at the end adds
// none.
TEST(SmsRecipients, ReadForSending) {
  struct {
    const char* pszSeparator;
    const char* pszText;
    const char* pszNumbers;
    const char* pszNames;
  } const cases[] = {
      {",", "0301234567\r\n+49 30 123\r\n", "0301234567,+4930123", ","},
      {",", "0301234567,,0409876", "0301234567,,0409876", ",,"},
      {";", "0301234567,0409876", "0301234567;0409876", ";"},  // "," always separates at send time
      {";", "Bob Smith <+49 (30) 12>;0409876", "+493012;0409876", "Bob Smith;"},
      {",", "Ann<0301>", "0301", "An"},  // the name ends one character before the "<"
  };
  for (const auto& c : cases) {
    const TSmsRecipients recipients = ReadRecipientsForSending(c.pszText, c.pszSeparator);
    EXPECT_EQ(CString(c.pszNumbers), recipients.strNumbers) << c.pszText;
    EXPECT_EQ(CString(c.pszNames), recipients.strNames) << c.pszText;
  }
}

// The result is the offending character itself, or 0 if there is none. A semicolon passes only
// while it is the separator in use.
TEST(SmsRecipients, InvalidCharacters) {
  EXPECT_EQ(0, FindInvalidRecipientChar("+4930;0301", ";"));
  EXPECT_EQ('*', FindInvalidRecipientChar("+4930*1", ";"));
  EXPECT_EQ(';', FindInvalidRecipientChar("+4930;0301", ","));
}

// A separator goes between the old text and the picked entries unless the old text already ends
// with one, and empty picked entries are dropped. Line breaks in the old text become separators,
// even when nothing was picked.
TEST(SmsRecipients, MergePickedContacts) {
  struct {
    const char* pszCurrent;
    const char* pszPicked;
    const char* pszResult;
  } const cases[] = {
      {"", "Ann <0301>,Bob <0302>", "Ann <0301>,Bob <0302>"},
      {"0309", "Ann <0301>", "0309,Ann <0301>"},
      {"0309,", ",,Ann <0301>,,,Bob <0302>", "0309,Ann <0301>,Bob <0302>"},
      {"0309\r\n0308", "", "0309,0308,"},
      {"", "", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CString(c.pszResult), MergePickedRecipients(c.pszCurrent, c.pszPicked, ",")) << c.pszCurrent;
}

TEST(SmsRecipients, SeveralContactsGetOneMessageEach) {
  for (const char* pszSeparator : {",", ";"}) {
    // Cid has no number and is left out; the second contact has a number but no name, so the names
    // read back as "Ann" and one separator.
    const CString strText = ComposeRecipients({"Ann", "", "Cid"}, {"+4930111", "+4930222", ""}, pszSeparator);
    EXPECT_TRUE(IsRecipientListValid(strText, pszSeparator));
    const TSmsRecipients recipients = ReadRecipientsForSending(strText, pszSeparator);
    EXPECT_EQ(CString("+4930111") + pszSeparator + "+4930222", recipients.strNumbers);
    EXPECT_EQ(CString("Ann") + pszSeparator, recipients.strNames);
  }
  EXPECT_EQ(CString(","), ListSeparatorOrComma(""));
  EXPECT_EQ(CString(";"), ListSeparatorOrComma(";"));
}

// The ids 1003 to 1012 stand for the digits in order; 1002 and 1015 lie just outside the range and
// give an empty text.
TEST(DialPad, KeyTexts) {
  const struct {
    unsigned nId;
    const char* pszText;
  } cases[] = {{1003, "0"}, {1004, "1"}, {1012, "9"}, {1013, "*"}, {1014, "#"}, {1002, ""}, {1015, ""}};
  for (const auto& c : cases) EXPECT_EQ(CString(c.pszText), GetDialPadKeyText(c.nId)) << c.nId;
}

}  // namespace
