/*
 * Checks the rules behind the history list by passing plain fact structs and numbers to free
 * functions and comparing what they return. No window or store takes part and no state is shared,
 * so the tests can run in any order. Call, SMS and phone-to-phone rows combine their facts with
 * the link parts from Texts(), while a queued message needs only its own facts. The remaining
 * tests cover call-back targets, row menus, and the scroll, wheel and sort arithmetic of the list.
 */
#include <gtest/gtest.h>

#include "pages/history_list_rules.h"
#include "pages/history_rows.h"

namespace {

// The user name holds a space, "&", "=" and ">", each of which would break the link's query or end
// its tag early if it were copied in unescaped.
THistoryRowTexts Texts() {
  THistoryRowTexts texts;
  texts.strErrorPageUrl = "http://www.example.test/errors/default.php";
  texts.strUserName = "al ice&x=1>";
  texts.nLanguageId = 7;
  return texts;
}

// A display name wins over the stored name, and a number follows either in brackets. A lone number
// stands by itself, and only when all three are empty does the line read "private number".
TEST(HistoryRows, CallNameLine) {
  struct {
    const char* pszNumber;
    const char* pszName;
    const char* pszDisplay;
    const char* pszExpected;  // null: the line is left alone
  } const cases[] = {
      {"", "", "", "private number"},
      {"+4930", "bob", "Bob Smith", "Bob Smith (+4930)"},
      {"+4930", "bob", "", "bob (+4930)"},
      {"", "bob", "Bob Smith", "Bob Smith"},
      {"", "bob", "", "bob"},
      {"+4930", "", "", "+4930"},
  };
  for (const auto& c : cases) {
    THistoryCallFacts facts;
    facts.strNumber = c.pszNumber;
    facts.strName = c.pszName;
    facts.strDisplayName = c.pszDisplay;
    const THistoryRow row = MakeCallRow(facts, Texts());
    EXPECT_TRUE(row.bNameSet);
    EXPECT_EQ(CString(c.pszExpected), row.strName) << c.pszNumber << "/" << c.pszName;
  }
}

// Icons mostly pair up by direction: cause 24 gives 8 for direction 1 and 9 for direction 2.
// Causes 7, 19 and 20 give 3 even for direction 1. A recording overrides both direction and cause,
// with 21 while new and 22 after; direction 0 with cause 1 has no icon and gives -1.
TEST(HistoryRows, CallIcons) {
  struct {
    int32_t nDirection;
    int32_t nCause;
    bool bRecording;
    bool bNew;
    int nIcon;
  } const cases[] = {
      {1, 1, false, false, 0},  {2, 1, false, false, 1},  {0, 1, false, false, -1}, {1, 3, false, false, 2},
      {0, 3, false, false, 2},  {2, 3, false, false, 3},  {1, 7, false, false, 3},  {1, 19, false, false, 3},
      {1, 20, false, false, 3}, {1, 2, false, false, 4},  {2, 2, false, false, 5},  {1, 0, false, false, 6},
      {2, 4, false, false, 7},  {2, 25, false, false, 7}, {1, -1, false, false, 6}, {1, 24, false, false, 8},
      {2, 24, false, false, 9}, {2, 3, true, true, 21},   {1, 24, true, false, 22},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.nIcon, GetCallIcon(c.nDirection, c.nCause, c.bRecording, c.bNew))
        << "direction " << c.nDirection << " cause " << c.nCause;
}

TEST(HistoryRows, PlainCausesHaveNoLinkOthersAnEscapedOne) {
  THistoryCallFacts facts;
  facts.strNumber = "+4930";
  facts.strDateText = "Today, 13-12-2026 10:00:00";
  facts.strDurationText = "00:01:05";
  facts.nStartTime = 1234;
  facts.strEndCauseText = "Normal";
  // Cause 3 counts as plain, so the end text stands alone although Texts() supplies an error page
  // address.
  facts.nEndCause = 3;
  THistoryRow row = MakeCallRow(facts, Texts());
  EXPECT_EQ(CString("Normal"), row.strDescription);
  EXPECT_EQ(CString("Today, 13-12-2026 10:00:00, 00:01:05"), row.strTimeText);
  EXPECT_EQ(1234, row.nTime);
  facts.nEndCause = 16;
  facts.nCallType = 2;
  facts.nEndLocation = 1;
  // Markup in the end text must not become a tag, or the peer's wording could add a link of its
  // own. Its angle brackets turn into the characters 8B and 9B, leaving the appended link as the
  // only real one.
  facts.strEndCauseText = "Rejected <a href=x>by</a> peer";
  row = MakeCallRow(facts, Texts());
  // The literals are split after \x8B and \x9B because a hex escape takes in every hex digit that
  // follows, and "a" and "b" are such digits. In the user name the space becomes %20, "&" %26, "="
  // %3D and ">" %3E.
  EXPECT_EQ(CString("Rejected \x8B" "a href=x\x9B" "by\x8B/a\x9B peer (<a href=http://www.example.test/errors/"
                    "default.php?username=al%20ice%26x%3D1%3E&language=7&calltype=2&cause=16&endlocation=1>more "
                    "info</a>)"),
            row.strDescription);
}

// Every case has cause 9, yet only direction 2 with state 3 gets a link. State 7 shows the same
// icon 19 without one, so the icon alone does not tell whether a link is there.
TEST(HistoryRows, SmsRows) {
  struct {
    uint32_t nDirection;
    uint32_t nState;
    int nIcon;
    bool bLink;
  } const cases[] = {{1, 0, 15, false}, {2, 3, 19, true}, {2, 4, 18, false},
                     {2, 7, 19, false}, {2, 5, 16, false}, {2, 6, 16, false}};
  for (const auto& c : cases) {
    THistorySmsFacts facts;
    facts.strOtherPartyText = "Bob (+4930)";
    facts.nDirection = c.nDirection;
    facts.nState = c.nState;
    facts.strStatusText = "Status";
    facts.nEndCause = 9;
    const THistoryRow row = MakeSmsRow(facts, Texts());
    EXPECT_EQ(c.nIcon, row.nIcon) << c.nState;
    EXPECT_EQ(CString("Bob (+4930)"), row.strName);
    // For direction 1 the row leaves bDescriptionSet false, so a caller must check the flag before
    // using the description.
    EXPECT_EQ(c.nDirection == 2, row.bDescriptionSet);
    // The closing ">" in the searched text pins endlocation=2 as the last value of the link.
    EXPECT_EQ(c.bLink, row.strDescription.Find("calltype=10&cause=9&endlocation=2>") >= 0) << c.nState;
  }
}

TEST(HistoryRows, Click2CallRows) {
  THistoryClick2CallFacts facts;
  facts.strANumber = "+111";
  facts.strBNumber = "+222";
  facts.strDateText = "Yesterday";
  facts.strDurationText = "00:00:09";
  facts.strEndText = "Ended";
  facts.nEndCause = 1;
  THistoryRow row = MakeClick2CallRow(facts, Texts());
  EXPECT_EQ(CString("Phone-to-phone (+111 to +222)"), row.strName);
  EXPECT_EQ(CString("Yesterday, duration 00:00:09"), row.strTimeText);
  EXPECT_EQ(CString("Ended"), row.strDescription);
  EXPECT_EQ(14, row.nIcon);
  // The facts still hold the duration "00:00:09", but cause 22 overrides it with "unknown". It
  // also counts as plain and adds no link.
  facts.nEndCause = 22;
  row = MakeClick2CallRow(facts, Texts());
  EXPECT_EQ(CString("Yesterday, duration unknown"), row.strTimeText);
  EXPECT_EQ(CString("Ended"), row.strDescription);
  // With an empty duration and an ordinary failure cause the time text is the date alone, without
  // a dangling comma, and the link carries calltype=11.
  facts.nEndCause = 30;
  facts.strDurationText = "";
  row = MakeClick2CallRow(facts, Texts());
  EXPECT_EQ(CString("Yesterday"), row.strTimeText);
  EXPECT_GE(row.strDescription.Find("calltype=11&cause=30"), 0);
}

TEST(HistoryRows, QueuedMessageIconFollowsTheReadFlag) {
  THistoryQueuedMessageFacts facts;
  facts.strSender = "bob";
  facts.strText = "see <b>this</b>";
  EXPECT_EQ(10, MakeQueuedMessageRow(facts).nIcon);
  facts.bRead = true;
  const THistoryRow row = MakeQueuedMessageRow(facts);
  EXPECT_EQ(11, row.nIcon);
  // No "<" of the message survives in the description, so a sender's text cannot form a tag in the
  // list.
  EXPECT_EQ(-1, row.strDescription.Find('<'));
}

// Type 2 prefers the number and falls back to the name when there is none. Types 3, 4, 7 and 12
// call the name even though a number is present, and bContact then decides between eCallContact
// and eCallUser.
TEST(HistoryRows, CallBackTargets) {
  struct {
    const char* pszNumber;
    const char* pszName;
    int32_t nCallType;
    bool bContact;
    THistoryCallAction::EKind eKind;
    const char* pszTarget;
  } const cases[] = {
      {"+4930", "bob", 2, true, THistoryCallAction::eCallNumber, "+4930"},
      {"", "bob", 2, true, THistoryCallAction::eCallContact, "bob"},
      {"+4930", "bob", 3, false, THistoryCallAction::eCallUser, "bob"},
      {"+4930", "bob", 4, true, THistoryCallAction::eCallContact, "bob"},
      {"+4930", "bob", 7, false, THistoryCallAction::eCallUser, "bob"},
      {"+4930", "bob", 12, false, THistoryCallAction::eCallUser, "bob"},
  };
  for (const auto& c : cases) {
    const THistoryCallAction action = DecideCallBack(c.pszNumber, c.pszName, c.nCallType, c.bContact);
    EXPECT_EQ(c.eKind, action.eKind) << c.nCallType;
    EXPECT_EQ(CString(c.pszTarget), action.strTarget);
  }
  const THistoryCallAction click = DecideClick2CallBack("+111", "+222");
  EXPECT_EQ(THistoryCallAction::eClick2Call, click.eKind);
  EXPECT_EQ(CString("+111"), click.strFirstLeg);
  // A phone-to-phone call needs its second number; without it there is nothing to call back.
  EXPECT_EQ(THistoryCallAction::eNothing, DecideClick2CallBack("+111", "").eKind);
  // An SMS entry calls its stored number, whatever its shown text says.
  const THistoryCallAction sms = DecideSmsCallBack("+4917012");
  EXPECT_EQ(CString("+4917012"), sms.strTarget);
}

// With several rows selected the kind is ignored: there is no default command, and playback is not
// offered even with bRecording set. For one call a recording adds playback after the call command.
// An unknown kind such as 9 shows no menu, just like an empty selection.
TEST(HistoryRows, RowMenus) {
  const unsigned V = kCmdHistoryView, C = kCmdHistoryCall, P = kCmdHistoryPlayback, D = kCmdHistoryDelete,
                 X = kCmdHistoryClear, A = kCmdHistoryAddContact;
  struct {
    int nSelected;
    int nKind;
    bool bRecording;
    bool bShow;
    unsigned nDefault;
    std::vector<unsigned> items;
  } const cases[] = {
      {0, 0, false, false, 0, {}},
      {2, 0, true, true, 0, {V, 0, D, X, 0}},
      {1, eHistoryEntryCall, false, true, C, {C, 0, D, X, 0, A}},
      {1, eHistoryEntryCall, true, true, C, {C, P, 0, D, X, 0, A}},
      {1, eHistoryEntryMessage, false, true, V, {V, 0, D, X}},
      {1, eHistoryEntrySms, false, true, V, {V, C, 0, D, X, 0, A}},
      {1, eHistoryEntryClick2Call, false, true, C, {C, 0, D, X, 0, A}},
      {1, 9, false, false, 0, {}},
  };
  for (const auto& c : cases) {
    const THistoryMenu menu = BuildHistoryMenu(c.nSelected, c.nKind, c.bRecording);
    EXPECT_EQ(c.bShow, menu.bShow) << c.nSelected << "/" << c.nKind;
    EXPECT_EQ(c.nDefault, menu.nDefault) << c.nSelected << "/" << c.nKind;
    EXPECT_EQ(c.items, menu.items) << c.nSelected << "/" << c.nKind;
  }
}

TEST(HistoryList, ScrollAndWheel) {
  // Ten rows of 50 pixels make 500, so the last position is 499. Five rows make 250, which fits in
  // the 300 pixel window and leaves a maximum of 0.
  EXPECT_EQ(499, HistoryScrollMaximum(10, 300));
  EXPECT_EQ(0, HistoryScrollMaximum(5, 300));
  struct {
    int nCode, nPos, nExpected;
  } const cases[] = {{0, 10, 0}, {0, 0, -1}, {1, 0, 18}, {1, 199, -1}, {2, 150, 50}, {3, 100, 199}, {3, 199, -1},
                     {6, 5, 0},  {7, 5, 199}, {5, 0, 77},  {8, 5, -1}};
  // The codes are the Windows SB_ values, with maximum 199, page 100 and thumb position 77.
  // Targets are clamped: a line up from 10 would reach -8 and gives 0, and a page down from 100
  // would reach 200 and gives 199. A result of -1 means there is nothing to scroll, as at either
  // end or for SB_ENDSCROLL.
  for (const auto& c : cases)
    EXPECT_EQ(c.nExpected, HistoryScrollTarget(c.nCode, c.nPos, 199, 100, 77)) << c.nCode << " at " << c.nPos;
  // A wheel delta of 120 is one notch, so it yields the three lines set per notch. A setting of -1
  // is the system's value for page scrolling, and -240 is two notches the other way, hence -2
  // pages.
  const TWheelScroll lines = HistoryWheelScroll(120, 3);
  EXPECT_FALSE(lines.bPages);
  EXPECT_EQ(3, lines.nCount);  // three lines of 18 pixels: 54
  const TWheelScroll pages = HistoryWheelScroll(-240, -1);
  EXPECT_TRUE(pages.bPages);
  EXPECT_EQ(-2, pages.nCount);
}

TEST(HistoryList, SortIsStable) {
  const std::vector<THistorySortKey> rows = {{5, "b"}, {9, "A"}, {5, "c"}, {1, "a"}};
  // The result lists indexes into rows, not the rows themselves. Time 9 at index 1 comes first,
  // and the two rows with time 5 keep their order 0, 2.
  EXPECT_EQ((std::vector<size_t>{1, 0, 2, 3}), SortHistoryRows(rows, false, 2));  // newest first, ties kept
  // Column 1 is no sort key, so the rows keep the order they came in.
  EXPECT_EQ((std::vector<size_t>{0, 1, 2, 3}), SortHistoryRows(rows, false, 1));
  // Column 3 sorts by the text, here ascending: "A", "a", "b", "c" are the indexes 1, 3, 0, 2.
  EXPECT_EQ((std::vector<size_t>{1, 3, 0, 2}), SortHistoryRows(rows, true, 3));
}

}  // namespace
