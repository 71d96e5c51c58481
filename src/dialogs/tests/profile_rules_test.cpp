/*
 * Checks the decisions behind the profile window as plain functions of their input: status text
 * and icon, age, birth date and location. The cases lean towards the edges, such as codes just
 * outside a known range, the day before a birthday and location parts that are empty. The last
 * test covers the escaping of text for HTML, where characters with a meaning in markup are
 * replaced and the rest passes through.
 */
#include "dialogs/profile_rules.h"

#include <gtest/gtest.h>

#include "shell/html_text.h"

// The test-call user and contacts of a kind other than 1 get no text or icon, whatever their
// status. Statuses 2 and 7 look the same, 3 and 8 share an icon but not a text, and an unlisted
// status such as 9 or 102 falls back to text 335 with icon 7.
TEST(ProfileRules, StatusLineAndIcon) {
  struct TCase {
    bool bEcho;
    int32_t nKind;
    int32_t nStatus;
    int nStringId;
    int nIcon;
    bool bTestCall;
    bool bVoipOut;
  };
  const TCase cases[] = {
      {true, 1, 3, 0, 0, true, false},   {false, 1, 2, 401, 1, false, false}, {false, 1, 7, 401, 1, false, false},
      {false, 1, 3, 402, 2, false, false}, {false, 1, 8, 534, 2, false, false}, {false, 1, 4, 403, 4, false, false},
      {false, 1, 5, 404, 5, false, false}, {false, 1, 6, 405, 6, false, false}, {false, 1, 100, 461, 7, false, false},
      {false, 1, 101, 461, 7, false, false}, {false, 1, 0, 335, 7, false, false}, {false, 1, 1, 335, 7, false, false},
      {false, 1, 9, 335, 7, false, false}, {false, 1, 99, 335, 7, false, false}, {false, 1, 102, 335, 7, false, false},
      {false, 2, 3, 0, 0, false, true},  {false, 0, 3, 0, 0, false, true},
  };
  for (const TCase& c : cases) {
    const TProfileStatus s = ProfileStatusOf(c.bEcho, c.nKind, c.nStatus);
    EXPECT_EQ(s.nStringId, c.nStringId) << c.nKind << "/" << c.nStatus;
    EXPECT_EQ(s.nIcon, c.nIcon) << c.nKind << "/" << c.nStatus;
    EXPECT_EQ(s.bTestCall, c.bTestCall);
    EXPECT_EQ(s.bVoipOutContact, c.bVoipOut);
  }
  EXPECT_TRUE(IsEchoTestUser("ECHO123"));
  // The whole name is compared, so a longer name with the same start does not match.
  EXPECT_FALSE(IsEchoTestUser("echo1234"));
}

// A birth date of 29 February has its birthday on 1 March in a common year: on 28 February 2009
// the age is still 29 - 1 = 28.
TEST(ProfileRules, AgeAndBirthDate) {
  struct TCase {
    TCalendarDate birth;
    TCalendarDate today;
    int nAge;
  };
  const TCase cases[] = {
      {{1980, 6, 15}, {2008, 6, 15}, 28},  // the birthday itself
      {{1980, 6, 15}, {2008, 6, 14}, 27},  // later in the current month
      {{1980, 6, 15}, {2008, 5, 30}, 27},  // in a later month
      {{1980, 6, 15}, {2008, 7, 1}, 28},
      {{1980, 2, 29}, {2009, 2, 28}, 28},
      {{1980, 2, 29}, {2009, 3, 1}, 29},
  };
  for (const TCase& c : cases) EXPECT_EQ(AgeInYears(c.birth, c.today), c.nAge) << c.today.nMonth << "-" << c.today.nDay;
  EXPECT_FALSE(IsBirthDateShown({1900, 1, 1}));
  EXPECT_TRUE(IsBirthDateShown({1900, 1, 2}));
}

// Empty parts are left out together with their comma. Country codes 0 and 65535 add nothing, while
// another code without a name reads "Unknown".
TEST(ProfileRules, Location) {
  EXPECT_EQ(ProfileLocation("Delft", "Zuid-Holland", 528), "Delft, Zuid-Holland, Netherlands");
  EXPECT_EQ(ProfileLocation("", "", 528), "Netherlands");
  EXPECT_EQ(ProfileLocation("Delft", "", 0), "Delft");
  EXPECT_EQ(ProfileLocation("", "Texas", 65535), "Texas");
  EXPECT_EQ(ProfileLocation("", "", 0), "");
  EXPECT_EQ(ProfileLocation("", "", 999), "Unknown");
}

TEST(HtmlText, OtherUsersTextsAreEscaped) {
  EXPECT_EQ(EscapeHtmlText("<a href=\"http://x\">Bob & 'co'</a>"),
            "&lt;a href=&quot;http://x&quot;&gt;Bob &amp; 'co'&lt;/a&gt;");
  // Text that is already escaped is escaped once more, so callers must do it exactly once.
  EXPECT_EQ(EscapeHtmlText("&amp;"), "&amp;amp;");
  EXPECT_EQ(EscapeHtmlText("plain \xe9t\xe9"), "plain \xe9t\xe9");
}
