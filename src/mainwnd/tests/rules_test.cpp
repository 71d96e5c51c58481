// The main window's decisions as tables: idle status, the call-waiting
// rhythm, keep-awake, the weekly report, dial keys, the hand-over of a
// second start, the following of audio devices, page walks and the call
// entries of menus.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "mainwnd/call_menu_items.h"
#include "mainwnd/device_follow.h"
#include "mainwnd/dial_keys.h"
#include "mainwnd/page_order.h"
#include "mainwnd/popup_motion.h"
#include "mainwnd/protocol_handover.h"
#include "mainwnd/timer_rules.h"

namespace {

// The product fits 32 bits up to 71582 minutes and wraps around above that.
constexpr uint32_t Minutes(uint32_t n) { return n * 60000u; }

// An expected 0 means "no change". Six idle minutes against an Away limit of 5 turn status 3 into
// 4, but give 0 when the status is 4 already. Once the user is active again, both 4 and 5 go back
// to 3.
TEST(TimerRulesTest, IdleTimeMovesTheStatusBetweenOnlineAwayAndNotAvailable) {
  const struct {
    uint32_t nIdleMs;
    int32_t nStatus, nAway, nNA, nExpected;
  } aCases[] = {
      {Minutes(6), 3, 5, 20, 4},      {Minutes(6), 4, 5, 20, 0},  {Minutes(21), 4, 5, 20, 5},
      {Minutes(21), 5, 5, 20, 0},     {1000, 5, 5, 20, 3},        {1000, 4, 5, 20, 3},
      {Minutes(5), 3, 5, 20, 0},      // strictly more than the limit
      {1, 3, 5, 0, 5},                // no NA minutes: any idle time
      {Minutes(12), 3, 15, 10, 5},    // NA first: Away skipped
      {1000, 6, 5, 20, 0},            // Busy stays
  };
  for (const auto& c : aCases) {
    // Names the table row in a failure message, since the line number is the same for each row.
    SCOPED_TRACE(testing::Message() << c.nIdleMs << " ms, status " << c.nStatus);
    EXPECT_EQ(IdleStatusChange(c.nIdleMs, c.nStatus, c.nAway, c.nNA), c.nExpected);
  }
}

// Plays the timer by hand: nNow advances by the period in force and a beep is noted at each
// firing. The expected times mean gaps of 5, 7.5, 7.5, 10 and 10 seconds.
TEST(TimerRulesTest, CallWaitingBeepsComeAtZeroFiveTwelveAndAHalfTwentyThenEveryTenSeconds) {
  // The first beep sounds at once and arms the timer at 5 s.
  uint32_t nBeeps = 1, nPeriod = kCallWaitingFirstMs, nNow = 0;
  std::vector<uint32_t> beeps{0};
  while (beeps.size() < 6) {
    nNow += nPeriod;
    ++nBeeps;
    // A result of 0 means the timer keeps its period. The count is raised before the question, so
    // the answer given at one beep sets the gap to the next.
    if (uint32_t nRearm = CallWaitingRearmMs(nBeeps)) nPeriod = nRearm;
    beeps.push_back(nNow);
  }
  EXPECT_EQ(beeps, (std::vector<uint32_t>{0, 5000, 12500, 20000, 30000, 40000}));
}

// bSleepAllowed carries the state from one step to the next. The last two calls are otherwise
// alike, yet just the first of them releases the machine, so the release is not repeated while no
// call is on.
TEST(TimerRulesTest, KeepAwakeHoldsTheMachineDuringCallsAndReleasesItOnce) {
  bool bSleepAllowed = true;
  TKeepAwake step = KeepAwakeStep(true, 21000, bSleepAllowed);
  EXPECT_TRUE(step.bInjectShift && step.bHoldAwake && !step.bReleaseAwake);
  // Still in a call, but idle for just one second: no key is injected and the hold is neither
  // renewed nor given up.
  step = KeepAwakeStep(true, 1000, bSleepAllowed);
  EXPECT_TRUE(!step.bInjectShift && !step.bHoldAwake && !step.bReleaseAwake);
  step = KeepAwakeStep(false, 50000, bSleepAllowed);
  EXPECT_TRUE(!step.bInjectShift && step.bReleaseAwake && bSleepAllowed);
  step = KeepAwakeStep(false, 50000, bSleepAllowed);
  EXPECT_FALSE(step.bReleaseAwake);
}

// Times are in seconds, so seven days are 604800: one second less is not due, exactly that is.
// Being logged off blocks the report however long the wait.
TEST(TimerRulesTest, TheWeeklyReportWaitsForSevenWholeDaysWhileLoggedOn) {
  const int64_t nDay = 86400;
  EXPECT_FALSE(IsWeeklyReportDue(true, 0, 7 * nDay - 1));
  EXPECT_TRUE(IsWeeklyReportDue(true, 0, 7 * nDay));
  EXPECT_FALSE(IsWeeklyReportDue(false, 0, 30 * nDay));
}

// With Shift, '3' becomes '#' and 0x68 becomes '*', while '5' stays as it is. Backspace has the
// tone '-' but no character, so the two fields must be checked separately.
TEST(DialKeysTest, KeyboardAndApiKeysMapToTonesAndCharacters) {
  const struct {
    uint32_t nKey;
    bool bShift;
    EDialKeyAction eAction;
    char cChar, cTone;
  } aKeyboard[] = {
      {'5', false, eDialKeyCharacter, '5', '5'},  {0x63, false, eDialKeyCharacter, '3', '3'},
      {'3', true, eDialKeyCharacter, '#', '#'},   {0x68, true, eDialKeyCharacter, '*', '*'},
      {0x6A, false, eDialKeyCharacter, '*', '*'}, {0x08, false, eDialKeyBackspace, 0, '-'},
      {0x0D, false, eDialKeyOffHook, 0, 0},       {0x1B, false, eDialKeyOnHook, 0, 0},
      {'A', false, eDialKeyNone, 0, 0},           {'5', true, eDialKeyCharacter, '5', '5'},
  };
  for (const auto& c : aKeyboard) {
    SCOPED_TRACE(testing::Message() << "key " << c.nKey << " shift " << c.bShift);
    const TDialKey key = KeyboardDialKey(c.nKey, c.bShift);
    EXPECT_EQ(key.eAction, c.eAction);
    EXPECT_EQ(key.cChar, c.cChar);
    EXPECT_EQ(key.cTone, c.cTone);
  }
  // These keys carry no Shift state, and '*' comes as itself. 'q' is a character without a tone;
  // '.' and 8 both mean backspace, but just 8 has the tone '-'.
  const struct {
    uint32_t nKey;
    EDialKeyAction eAction;
    char cChar, cTone;
  } aApi[] = {
      {'7', eDialKeyCharacter, '7', '7'}, {'*', eDialKeyCharacter, '*', '*'}, {'q', eDialKeyCharacter, 'q', 0},
      {'.', eDialKeyBackspace, 0, 0},     {8, eDialKeyBackspace, 0, '-'},     {13, eDialKeyOffHook, 0, 0},
      {'#', eDialKeyNone, 0, 0},
  };
  for (const auto& c : aApi) {
    SCOPED_TRACE(testing::Message() << "api key " << c.nKey);
    const TDialKey key = ApiDialKey(c.nKey);
    EXPECT_EQ(key.eAction, c.eAction);
    EXPECT_EQ(key.cChar, c.cChar);
    EXPECT_EQ(key.cTone, c.cTone);
  }
}

// Holds the stored values in a map and counts or lists what the hand-over does with them. Each
// case builds its own, so nothing is carried over between cases.
class CFakeHandover : public IProtocolHandover {
 public:
  // operator[] adds an empty entry for an unknown name, so a value never set reads as an empty
  // text, just like a cleared one.
  CString ReadValue(const char* pszName) override { return values[pszName].c_str(); }
  void ClearValue(const char* pszName) override { values[pszName] = ""; }
  void SetDialText(const CString& strText) override { strDial = strText; }
  CString GetDialText() override { return strDial; }
  void UpdateControls() override {}
  void ShowMainWindow() override { ++nShown; }
  void StartCall(const CString& strNumber) override { calls.push_back(strNumber.GetString()); }
  void SendSms(const CString& strNumber, const CString& strText) override {
    sms.push_back(std::string(strNumber.GetString()) + ":" + strText.GetString());
  }

  std::map<std::string, std::string> values;
  // Starts non-empty so that a hand-over that empties the dial box can be told from one that
  // leaves it alone.
  CString strDial = "old text";
  int nShown = 0;
  std::vector<std::string> calls, sms;
};

TEST(HandoverTest, TheNumberLosesItsCalltoPrefixAndIsDialledOnce) {
  const struct {
    const char* pszStored;
    const char* pszDialled;
  } aCases[] = {{"callto://+4420794600", "+4420794600"}, {"callto:\\\\+4420794600", "+4420794600"},
                {"callto:anna", "anna"},                  {"CALLTO://anna", "CALLTO://anna"},
                {"0049301234", "0049301234"}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszStored);
    CFakeHandover host;
    host.values["TempNumber"] = c.pszStored;
    CarryOutHandover(host);
    EXPECT_EQ(host.calls, std::vector<std::string>{c.pszDialled});
    // The stored number must be emptied once taken, or the next hand-over would dial it again.
    EXPECT_EQ(host.values["TempNumber"], "");
    EXPECT_EQ(host.nShown, 1);
  }
}

TEST(HandoverTest, AnSmsNeedsNumberAndTextAndLeavesTheNumberToCallAlone) {
  CFakeHandover host;
  host.values["TempSmsNumber"] = "+31611";
  host.values["TempSmsMessage"] = "hello";
  CarryOutHandover(host);
  EXPECT_EQ(host.sms, std::vector<std::string>{"+31611:hello"});
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(host.strDial, "");  // the empty number empties the dial box
  EXPECT_EQ(host.values["TempSmsNumber"], "");

  // A number without a text is left in place and the window is not shown, so nothing is lost if
  // the text arrives later.
  CFakeHandover noText;
  noText.values["TempSmsNumber"] = "+31611";
  CarryOutHandover(noText);
  EXPECT_TRUE(noText.sms.empty());
  EXPECT_EQ(noText.values["TempSmsNumber"], "+31611");
  EXPECT_EQ(noText.nShown, 0);
}

// The three stages work on the same settings, so each starts from the names the one before left
// behind.
TEST(DeviceFollowTest, HeldNamesFollowARenamedDeviceOrStay) {
  TMainSettings settings;
  settings.m_strInputDevice = "USB Headset";
  settings.m_strInputDeviceSP = "Microphone";
  settings.m_strOutputDevice = "USB Headset";
  settings.m_strOutputDeviceSP = "Speakers";
  settings.m_strRingDevice = "Speakers";
  // The headset back with a number appended.
  TDeviceFollowResult result =
      FollowAudioDevices(settings, {"Microphone", "2- USB Headset"}, {"Speakers", "2- USB Headset"});
  // The output device was renamed, so its players close; the ring device "Speakers" is still
  // listed, so the ring player stays open.
  EXPECT_TRUE(result.bChanged);
  EXPECT_TRUE(result.bCloseSpeakerPlayers);
  EXPECT_FALSE(result.bCloseRingPlayer);
  EXPECT_EQ(settings.m_strInputDevice, "2- USB Headset");
  EXPECT_EQ(settings.m_strOutputDevice, "2- USB Headset");
  // The headset unplugged: players closed, names kept, nothing to save.
  result = FollowAudioDevices(settings, {"Microphone"}, {"Speakers"});
  EXPECT_FALSE(result.bChanged);
  EXPECT_TRUE(result.bCloseSpeakerPlayers);
  EXPECT_EQ(settings.m_strOutputDevice, "2- USB Headset");
  // Names compare case-sensitively; the ring device is never replaced.
  settings.m_strOutputDevice = "Speakers";
  // "SPEAKERS" is the one output listed, so the held "Speakers" counts as gone: the ring player
  // closes, but the name is kept.
  result = FollowAudioDevices(settings, {"Microphone", "2- USB Headset"}, {"SPEAKERS"});
  EXPECT_TRUE(result.bCloseRingPlayer);
  EXPECT_EQ(settings.m_strRingDevice, "Speakers");
}

// The ids form a ring from 1050 to 1056: 1057 wraps to 1050 and 1049 to 1056. With the flag set,
// 1050 is replaced by 1051.
TEST(PageOrderTest, IdsAreNormalisedAndWalksSkipHiddenTabs) {
  EXPECT_EQ(NormalisePageId(1050, true), 1051);
  EXPECT_EQ(NormalisePageId(1050, false), 1050);
  EXPECT_EQ(NormalisePageId(1057, false), 1050);
  EXPECT_EQ(NormalisePageId(1049, false), 1056);
  auto onlyContactsAndHistory = [](int32_t nId) { return nId == 1051 || nId == 1055; };
  // Forward from 1056 the walk wraps past the hidden 1050 to 1051; backward from 1051 it passes
  // 1050 and 1056 to reach 1055. With every tab hidden it must end where it began instead of going
  // round for ever.
  EXPECT_EQ(NeighbourPage(1056, 1, onlyContactsAndHistory), 1051);
  EXPECT_EQ(NeighbourPage(1051, -1, onlyContactsAndHistory), 1055);
  EXPECT_EQ(NeighbourPage(1053, 1, [](int32_t) { return false; }), 1053);
}

// One call gives its entry and a separator. From the three-call case, "end all" comes in as well:
// 3 + 1 + 1 = 5 items. Twelve calls give 12 items, not 14, because the entries stop at ten.
TEST(CallMenuItemsTest, EndCallEntriesThenEndAllAndASeparator) {
  auto calls = [](int n) {
    std::vector<std::pair<int32_t, CString>> list;
    // Ids count up from 100, so the third entry must carry 102.
    for (int i = 0; i < n; ++i) list.emplace_back(100 + i, "party");
    return list;
  };
  EXPECT_TRUE(CallMenuItems(calls(0)).empty());
  std::vector<TCallMenuItem> items = CallMenuItems(calls(1));
  // ASSERT stops the test on a wrong size; the checks below would otherwise index past the end.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].nCommand, 32910u);
  EXPECT_TRUE(items[1].bSeparator);
  items = CallMenuItems(calls(3));
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[2].nCallId, 102);
  EXPECT_EQ(items[3].nCommand, 32920u);
  EXPECT_TRUE(items[4].bSeparator);
  items = CallMenuItems(calls(12));
  ASSERT_EQ(items.size(), 12u);
  // Commands run from 32910 to 32919 for the calls. An eleventh entry would collide with 32920,
  // the "end all" command.
  EXPECT_EQ(items[9].nCommand, 32919u);
  EXPECT_EQ(items[10].nCommand, 32920u);
}

}  // namespace

namespace {

// A freed slot is given out again before a new one is opened: after 0, 1 and 2 are taken, freeing
// 0 makes the next Take return 0, not 3.
TEST(PopupMotionTest, SlotsStackFromTheLowestFreeOne) {
  CPopupSlots slots;
  EXPECT_EQ(slots.Take(), 0);
  EXPECT_EQ(slots.Take(), 1);
  EXPECT_EQ(slots.Take(), 2);
  slots.Free(0);
  EXPECT_EQ(slots.Take(), 0);
  slots.Free(1);
  slots.Free(7);  // not taken: nothing happens
  EXPECT_EQ(slots.Take(), 1);
}

// The popup is right-aligned at 1024 - 200 = 824 and starts with its top at the screen height,
// 768. It ends at 728 - 120 = 608, resting on the work area's bottom edge.
TEST(PopupMotionTest, APopupSlidesFromBelowTheScreenToItsSlotAboveTheTaskbar) {
  const TWindowRect rcWork{0, 0, 1024, 728};  // a taskbar of 40 pixels below
  const TPopupPath first = PopupPath(200, 120, 1024, 768, rcWork, 0);
  EXPECT_EQ(first.rcStart.nLeft, 824);
  EXPECT_EQ(first.rcStart.nTop, 768);
  EXPECT_EQ(first.rcEnd.nTop, 608);
  EXPECT_EQ(first.rcEnd.nBottom, 728);
  // The whole way takes 20 steps: -160 / 20 = -8 pixels each, negative because the popup moves up.
  EXPECT_EQ(first.nStep, (608 - 768) / 20);
  const TPopupPath second = PopupPath(200, 120, 1024, 768, rcWork, 1);
  // Each slot lies one popup height higher, so slot 1 ends at 488. A slot of -1 is placed like
  // slot 0.
  EXPECT_EQ(second.rcEnd.nTop, 608 - 120);
  EXPECT_EQ(PopupPath(200, 120, 1024, 768, rcWork, -1).rcEnd.nTop, 608);
  // 5.5 s, or 60.5 s while hovered, in ticks of 500 ms.
  EXPECT_FALSE(PopupStayIsOver(10, false));
  // The limit itself counts as over: 11 ticks make 5500 ms, and 121 make 60500 ms.
  EXPECT_TRUE(PopupStayIsOver(11, false));
  EXPECT_FALSE(PopupStayIsOver(120, true));
  EXPECT_TRUE(PopupStayIsOver(121, true));
}

// A button is 30 wide, so a single one starts at (200 - 30) / 2 = 85. Three with gaps of 10 make a
// row of 110 and start at (200 - 110) / 2 = 45; the third lies 80 further, at 125.
TEST(PopupMotionTest, ButtonsSitInACentredRowAboveTheBottom) {
  const TWindowRect one = PopupButtonRect(0, 1, 200, 200);
  EXPECT_EQ(one.nLeft, 85);
  EXPECT_EQ(one.nRight - one.nLeft, 30);
  EXPECT_EQ(one.nBottom, 190);
  const TWindowRect last = PopupButtonRect(2, 3, 200, 200);
  EXPECT_EQ(PopupButtonRect(0, 3, 200, 200).nLeft, 45);
  EXPECT_EQ(last.nLeft, 125);
}

}  // namespace
