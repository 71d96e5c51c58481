/*
 * Checks small functions that turn codes and raw text into wording for notices, the SMS API and
 * the log. Most cases are tables of input and expected text, including codes outside the known
 * range.
 */
#include "mainwnd/notice_texts.h"

#include <gtest/gtest.h>

#include "mainwnd/tests/fake_texts.h"

namespace {

// Only the four characters of the tag, in either case, become a line break. A slash, space or
// attribute inside the tag leaves it as it was, and so does a tag cut off at the end of the text.
TEST(NoticeTexts, QueuedMessagesBreakLinesOnlyAtPlainBrTags) {
  const struct {
    const char* pszIn;
    const char* pszOut;
  } aCases[] = {{"a<BR>b<br>c<Br>d<bR>e", "a\r\nb\r\nc\r\nd\r\ne"},
                {"a<br/>b<br >c<BR class=x>", "a<br/>b<br >c<BR class=x>"},
                {"<b>bold</b><br>", "<b>bold</b>\r\n"},
                {"<br", "<br"},
                {"", ""}};
  for (const auto& c : aCases) EXPECT_STREQ(c.pszOut, QueuedMessageText(c.pszIn)) << c.pszIn;
}

TEST(NoticeTexts, SmsStatesAnswerTheApiExceptTheSecond) {
  EXPECT_STREQ("REQUESTING", SmsApiResponse(1));
  EXPECT_EQ(nullptr, SmsApiResponse(2));
  EXPECT_STREQ("FAILED", SmsApiResponse(3));
  EXPECT_STREQ("DELIVERED", SmsApiResponse(4));
  EXPECT_STREQ("SCHEDULED", SmsApiResponse(5));
  EXPECT_EQ(nullptr, SmsApiResponse(0));
  EXPECT_EQ(nullptr, SmsApiResponse(6));
}

TEST(NoticeTexts, AddContactAnswersByResult) {
  // Only the two texts with placeholders are filled in; the other ids are expected back as the
  // number in brackets, which shows which id was chosen.
  CFakeTexts texts;
  texts.m_texts[570] = "User %s was successfully added to your contactlist.";
  texts.m_texts[559] = "Unable to add contact due to an unknown reason [code:%d]";
  const struct {
    bool bTimedOut;
    uint32_t nResult;
    const char* pszName;
    const char* pszText;
  } aCases[] = {{true, 1, "bob", "[574]"},
                {false, 1, "bob", "User bob was successfully added to your contactlist."},
                {false, 1, "", "User  was successfully added to your contactlist."},
                {false, 2, "", "[572]"},
                {false, 3, "", "[573]"},
                {false, 4, "", "[557]"},
                {false, 7, "", "[558]"},
                {false, 8, "", "[571]"},
                {false, 5, "", "Unable to add contact due to an unknown reason [code:5]"},
                {false, 0, "", "Unable to add contact due to an unknown reason [code:0]"}};
  for (const auto& c : aCases)
    EXPECT_STREQ(c.pszText, AddContactResultText(texts, c.bTimedOut, c.nResult, c.pszName)) << c.nResult;
}

TEST(NoticeTexts, PowerEventsAreLoggedByName) {
  EXPECT_STREQ("POWEREVENT PBT_APMQUERYSUSPEND 0()", PowerEventLogLine(0, 0));
  // Bit 1 of the data adds the failure flag to a resume; the unknown event 12 with data 2 shows
  // nothing in its brackets.
  EXPECT_STREQ("POWEREVENT PBT_APMRESUMESUSPEND 7(+PBTF_APMRESUMEFROMFAILURE )", PowerEventLogLine(7, 1));
  EXPECT_STREQ("POWEREVENT PBT_APMOEMEVENT 11()", PowerEventLogLine(11, 0));
  EXPECT_STREQ("POWEREVENT PBT_APMRESUMEAUTOMATIC 18()", PowerEventLogLine(18, 0));
  EXPECT_STREQ("POWEREVENT PBT_UNKNOWN 12()", PowerEventLogLine(12, 2));
}

}  // namespace
