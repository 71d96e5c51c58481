// The call object around its machines: the notifications to the main
// window, the hand-over to the history, the clean-up and credit timers, the
// start failures, and the media: engine, frames, sounds, devices and the
// calibration profile.
#include "calls/call_group.h"
#include "calls/tests/call_fixture.h"

namespace Zel::Calls::Testing {
namespace {

using S = TStep;

// Result 1 in a call reply is the acceptance. Other tests send the same message with 3, which ends
// the call as person unknown, or with 31, which converts it to a forwarded call.
const S kOut{S::eStartOutboundPstn};
const S kAccept{S::eMessage, MT_CALL_REPLY, 1};
const S kRinging{S::eMessage, MT_CALL_RINGING};
const S kConnect{S::eMessage, MT_CALL_CONNECT};
const S kEndOk{S::eMessage, MT_CALL_RELEASE_COMPLETE};

// One run covers start, acceptance, ringing, connection, hang-up and clean-up, so a code that is
// lost, doubled or moved changes the one expected string.
TEST(CallObjectTest, AWholeCallTellsTheWindowEachStepInOrder) {
  CCallHarness harness;
  // The hang-up leaves the call in LocalEnding; the server's confirmation brings Final. That is
  // why kEndOk stands before the 8 s that let the clean-up run.
  harness.Run({kOut, kAccept, kRinging, kConnect, {S::eHangup, 1}, kEndOk, {S::eAdvance, 8000}});
  // 8 follows every state change; 0 announces, 4 the call start, 24 the
  // server's acceptance, 12 remote ringing, 7 connected, 2 the history,
  // 9 Final, 6 the clean-up after 8 s.
  EXPECT_EQ("8 0 4 8 24 12 8 7 8 8 2 9 8 8 6", harness.CallCodes());
  // Null is also the state of a call that was never started, so this check means something only
  // together with the codes above.
  EXPECT_EQ(eCallNull, harness.m_pCall->GetState());
  EXPECT_EQ(1, harness.kernel.m_platform.m_usage[eUsageConnectedPstn]);
}

// The expected lists are compared whole, so a frame or tick that got logged as an event would fail
// the test as surely as a missing event.
TEST(CallObjectTest, EventsOfTheMachinesAreLoggedButFramesAndTicksAreNot) {
  CCallHarness harness;
  // The release-complete comes with no hang-up before it, so the state machine has no use for it
  // in Connected. This gives the log one event that is not handled.
  harness.Run({kOut, kAccept, kConnect, {S::eRemoteFrame}, {S::eLocalFrame}, {S::eAdvance, 1000},
               {S::eMessage, MT_CALL_RELEASE_COMPLETE}});
  // The first line shows CALL[-1] because the start event is logged before the call has an id;
  // from the acceptance on, the id is 0.
  const std::vector<std::string> events = harness.kernel.m_platform.LogLinesWith("PSTN: event=");
  EXPECT_EQ((std::vector<std::string>{"CALL[-1] PSTN: event=evtLocalStart state=Null",
                                      "CALL[0] PSTN: event=evtAccept state=LocalStarting",
                                      "CALL[0] PSTN: event=evtRemoteConnect state=RemoteAccepted",
                                      "CALL[0] PSTN: event=evtEndOk state=Connected"}),
            events);
  EXPECT_EQ((std::vector<std::string>{"Previous event evtEndOk not handled in state Connected"}),
            harness.kernel.m_platform.LogLinesWith("not handled"));
}

// A log-off ends every call and a new call holds the others, those already
// ended included; the microphone's last frames come while the end is being
// confirmed; a lost server link reaches ended calls. Such late events are
// logged as dropped; anything else a state does not handle is still logged
// as not handled.
TEST(CallObjectTest, RequestsAfterTheEndAreLoggedAsDropped) {
  CCallHarness harness;
  // The local frame stands between hang-up and confirmation so that it meets LocalEnding; after
  // kEndOk it would meet Final instead.
  harness.Run({kOut, kAccept, kConnect, {S::eHangup, 1}, {S::eLocalFrame}, kEndOk});
  ASSERT_EQ(eCallFinal, harness.m_pCall->GetState());
  // Four of these five requests count as late and are dropped. kConnect is a message from the
  // server, not such a request, so it must still show up as not handled.
  harness.Run({{S::eHold}, {S::eAnswer}, {S::eHangup, 1}, kConnect, {S::eServerTimeout}});
  EXPECT_EQ(eCallFinal, harness.m_pCall->GetState());
  harness.Run({{S::eAdvance, 8000}});
  ASSERT_EQ(eCallNull, harness.m_pCall->GetState());
  // The same time-out is sent a second time because the clean-up has now moved the call from Final
  // to Null, and the drop must work there too.
  harness.Run({{S::eServerTimeout}});
  EXPECT_EQ((std::vector<std::string>{"Call ended: evtLocalData dropped in state LocalEnding",
                                      "Call ended: evtLocalHold dropped in state Final",
                                      "Call ended: evtLocalConnect dropped in state Final",
                                      "Call ended: evtLocalEnd dropped in state Final",
                                      "Call ended: evtServerTimeout dropped in state Final",
                                      "Call ended: evtServerTimeout dropped in state Null"}),
            harness.kernel.m_platform.LogLinesWith("Call ended:"));
  EXPECT_EQ((std::vector<std::string>{"Previous event evtRemoteConnect not handled in state Final"}),
            harness.kernel.m_platform.LogLinesWith("not handled"));
}

// Code 13 goes out when an event arrives in RemoteRinging, even if the state then does nothing
// with it. A window may therefore be told that ringing is over while the call stays in that state.
TEST(CallObjectTest, RemoteRingingSendsCode13BeforeAnUnhandledEvent) {
  CCallHarness harness;
  harness.Run({kOut, kAccept, kRinging});
  const size_t nBefore = harness.kernel.m_platform.m_notifications.size();
  harness.Run({kEndOk});
  // Exactly one more notification: code 13 alone, with no code 8 after it, since the state did not
  // change.
  ASSERT_EQ(nBefore + 1, harness.kernel.m_platform.m_notifications.size());
  EXPECT_EQ(eCallCodeRemoteRingingEnded, harness.kernel.m_platform.m_notifications.back().nCode);
  EXPECT_EQ(1u, harness.kernel.m_platform.LogLinesWith("not handled in state RemoteRinging").size());
}

// Three ways a call can end with regard to the history: without an id, with an id, and as an
// attempt that must leave no entry.
TEST(CallObjectTest, HistoryHandOver) {
  {
    SCOPED_TRACE("a call whose start fails before it has an id hands over a copy");
    CCallHarness harness;
    // With the channels full the call gets no id, so it keeps -1 and the window cannot be given an
    // id to find it by.
    harness.kernel.m_channels.m_bFull = true;
    harness.Run({kOut});
    EXPECT_EQ(-1, harness.m_pCall->GetCallId());
    EXPECT_EQ("5 3 9 8", harness.CallCodes());
    // The second notification, right after code 5, is the hand-over. It carries a copy of the
    // call, with the dialled number as its text.
    const TNotification& copy = harness.kernel.m_platform.m_notifications[1];
    EXPECT_TRUE(copy.bCallCopy);
    EXPECT_EQ("31201234567", copy.strText);
  }
  {
    SCOPED_TRACE("a call with an id reports itself once");
    CCallHarness harness;
    harness.Run({kOut, {S::eMessage, MT_CALL_REPLY, 3}});
    EXPECT_TRUE(harness.m_pCall->IsHistoryReported());
    const std::vector<int32_t> codes = harness.kernel.m_platform.Codes(kCallMessage);
    // The codes are counted, not just searched, because a second report would put the same call in
    // the history twice.
    EXPECT_EQ(1, std::count(codes.begin(), codes.end(), eCallCodeToHistory));
  }
  {
    SCOPED_TRACE("a hidden or no-history call reports nothing");
    CCallHarness harness;
    // An incoming attempt that ends with eCauseP2PImpossible closes without a history code.
    harness.Run({{S::eStartInboundP2P}, {S::eMessage, MT_CALL_RELEASE, eCauseP2PImpossible, false}});
    const std::vector<int32_t> codes = harness.kernel.m_platform.Codes(kCallMessage);
    EXPECT_EQ(0, std::count(codes.begin(), codes.end(), eCallCodeToHistory));
  }
}

// Calls that belong together through forwarding share one history entry. While none has connected,
// a member that ends stays silent as long as another is still open, and the last one reports for
// the group.
TEST(CallObjectTest, OfAGroupNeverConnectedTheLastMemberToEndReports) {
  CCallHarness harness;
  harness.Run({{S::eStartOutboundP2P, 1}});
  CVoipSignalingMessageV2 forward = harness.Answer(31);
  // One forward number is filled in and two are left empty. Handling this reply creates a second
  // call, found under id 1 beside the caller's id 0.
  forward.m_ieStartForwardInfoV1 = {true, false, {"+3111", "", ""}};
  forward.SetPresent(CVoipSignalingMessageV2::eStartForwardInfoV1);
  harness.m_pCall->OnSignalingMessage(forward, true);
  CCall* pSecond = harness.kernel.FindCall(1);
  ASSERT_NE(nullptr, pSecond);
  // Counts history reports for one call: for this code the notification's value is the call's id.
  auto reportsOf = [&harness](int32_t nId) {
    int nReports = 0;
    for (const TNotification& notification : harness.kernel.m_platform.m_notifications)
      nReports += notification.nCode == eCallCodeToHistory && notification.nValue == nId;
    return nReports;
  };
  // The forwarding call ends first while the converted one still waits.
  pSecond->Hangup(1, "", 8000);
  // This member reaches Final from the hang-up alone, whereas the first call below still needs the
  // server's confirmation.
  EXPECT_EQ(eCallFinal, pSecond->GetState());
  EXPECT_EQ(0, reportsOf(1));
  harness.m_pCall->Hangup(1, "", 8000);
  harness.Run({kEndOk});
  // The report comes under id 0, the member that ended last, not under id 1, which ended first.
  EXPECT_EQ(1, reportsOf(0));
  // The group's record is the group's: its name, no number, type 4.
  CCall copy(harness.kernel.Services());
  copy.CopyCallRecord(*harness.m_pCall);
  EXPECT_EQ(CString("friend"), copy.GetDisplayName());
  EXPECT_EQ(eOutboundP2P, copy.GetCallType());
}

// The delay given to Hangup decides when a Final call returns to Null, and a stopped engine starts
// that delay afresh.
TEST(CallObjectTest, CleanUpDelays) {
  struct TCase {
    const char* pszName;
    int32_t nDelayMs;
    bool bEngineStoppedEvent;
  } const cases[] = {{"a hang-up as the kernel ends all calls", 2000, false},
                     {"a hang-up of the window", 8000, false},
                     {"the engine's stop re-arms the clean-up", 8000, true}};
  // With 2000 ms the call is still Final at 1000 + 980 = 1980 ms and Null at 2000. With 8000 ms
  // and the engine event at 4000, it is still Final at 7980 and at 11980, and Null at 12000, which
  // is 8000 ms after the event.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    CCallHarness harness;
    harness.Run({kOut, kAccept, kConnect});
    harness.m_pCall->Hangup(1, "", c.nDelayMs);
    harness.Run({kEndOk, {S::eAdvance, c.nDelayMs / 2}});
    if (c.bEngineStoppedEvent) {
      CSingleLock lock(harness.kernel.GetLock(), TRUE);
      harness.m_pCall->PostEvent(CCall::evtVoiceEngineStopped);
    }
    harness.Run({{S::eAdvance, c.nDelayMs - c.nDelayMs / 2 - 20}});
    EXPECT_EQ(eCallFinal, harness.m_pCall->GetState());
    // The re-armed clean-up counts its delay again from the event.
    if (c.bEngineStoppedEvent) {
      harness.Run({{S::eAdvance, c.nDelayMs / 2}});
      EXPECT_EQ(eCallFinal, harness.m_pCall->GetState());
    }
    harness.Run({{S::eAdvance, 20}});
    EXPECT_EQ(eCallNull, harness.m_pCall->GetState());
  }
}

// The cases sit on both limits. 1 x 30 s leaves less than a minute, so no warning. 2 x 60 = 120 s
// warns at 60, so one minute still counts. 241 x 60 = 14460 s would warn at 14400, exactly four
// hours, and does not; 14459 s warns at 14399.
TEST(CallObjectTest, CreditWarning) {
  // Fee 0, price 10, credit -X: X whole charge units remain, each of the
  // unit's seconds. The warning sounds a minute before they run out, only
  // when that is between one minute and four hours ahead.
  struct TCase {
    int64_t nUnits;
    uint32_t nUnitSeconds;
    int64_t nWarnAfterSeconds;  // -1: no warning
  } const cases[] = {{1, 30, -1}, {2, 60, 60}, {241, 60, -1}, {14459, 1, 14399}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.nUnits * c.nUnitSeconds);
    CCallHarness harness;
    harness.m_nCredit = -c.nUnits;
    harness.Run({kOut});
    CVoipSignalingMessageV2 answer = harness.Answer(1);
    answer.m_ieChargeInfoV2.llConnectionFee = 0;
    answer.m_ieChargeInfoV2.llPricePerMinute = 10;
    answer.m_ieChargeInfoV2.nValue = c.nUnitSeconds;
    answer.SetPresent(CVoipSignalingMessageV2::eChargeInfoV2);
    harness.m_pCall->OnSignalingMessage(answer, true);
    harness.Run({kConnect});
    auto warnings = [&harness] {
      return std::count(harness.kernel.m_platform.m_sounds.begin(), harness.kernel.m_platform.m_sounds.end(),
                        std::string("play 874"));
    };
    // Five hours is longer than the 14460 s of the longest credit without a warning, so a warning
    // that came late would be caught as well.
    if (c.nWarnAfterSeconds < 0) {
      harness.Run({{S::eAdvance, 5 * 60 * 60 * 1000}});
      EXPECT_EQ(0, warnings());
      continue;
    }
    // Silent 40 ms before the due time and sounded 20 ms after it: for a warning at 60 s, nothing
    // by 59960 ms and one by 60020 ms. The count of 1 also rules out a repeat.
    harness.Run({{S::eAdvance, int32_t(c.nWarnAfterSeconds * 1000 - 40)}});
    EXPECT_EQ(0, warnings());
    harness.Run({{S::eAdvance, 60}});
    EXPECT_EQ(1, warnings());
  }
}

// Each case breaks one thing a start depends on. The start must return false, keep its cause for
// the caller and leave the server untouched.
TEST(CallObjectTest, StartFailures) {
  struct TCase {
    const char* pszName;
    bool bP2P;
    void (*pfnArrange)(CFakeKernel&);
    int32_t nCause;
    const char* pszText;
  } const cases[] = {
      {"engine", false, [](CFakeKernel& k) { k.m_platform.m_engines.bFailInit = true; }, 21, "Unable to init"},
      {"key container", false, [](CFakeKernel& k) { k.m_platform.m_keys.bFailAcquire = true; }, 26,
       "Failed to start encryption"},
      {"server key", false, [](CFakeKernel& k) { k.m_platform.m_keys.bFailImport = true; }, 26,
       "Failed to set the session key"},
      {"logged off", false, [](CFakeKernel& k) { k.m_bLoggedOn = false; }, 22, ""},
      {"public key", true, [](CFakeKernel& k) { k.m_platform.m_keys.bFailPublicKey = true; }, 26,
       "Failed to get public encryption key"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    CCallHarness harness;
    c.pfnArrange(harness.kernel);
    CCall* pCall = harness.NewCall();
    // 77 is a marker: a failed start must not write to the caller's id.
    int32_t nId = 77;
    const bool bStarted = c.bP2P ? pCall->StartOutboundP2P("friend", 0, false, nId, "", nullptr, 1, false)
                                 : pCall->StartOutboundPstn("123", 0, false, "", nId, nullptr, -1, false);
    EXPECT_FALSE(bStarted);
    EXPECT_EQ(77, nId);
    EXPECT_EQ(c.nCause, pCall->GetEndCause());
    EXPECT_EQ(4, pCall->GetEndLocation());
    // Nothing was sent, so the failure came before the call start went out and the server has no
    // call to end.
    EXPECT_EQ("", harness.Sent());
  }
  // A call without a kernel host has nothing to start on; it must fail with cause 25 rather than
  // use the null pointer.
  CCall orphan(nullptr, "", kWindow, kCallMessage, nullptr, false, "", "", true, 0, 0);
  int32_t nId = -1;
  EXPECT_FALSE(orphan.StartOutboundPstn("123", 0, false, "", nId, nullptr, -1, false));
  EXPECT_EQ(25, orphan.GetEndCause());
}

// Unlike a failed outbound start, a failed inbound one has a caller waiting, so the offer is
// answered with a cause even though the start returns false.
TEST(CallObjectTest, InboundStartFailuresAnswerTheOffer) {
  CCallHarness harness;
  CCall* pCall = harness.NewCall();
  CVoipSignalingMessageV2 offer = harness.Offer(5000);
  // The offer keeps its other elements but loses the media information, without which the call
  // cannot be set up.
  offer.SetPresent(CVoipSignalingMessageV2::eMediaInfoV2, false);
  int32_t nId = -1;
  EXPECT_FALSE(pCall->StartInboundP2P(offer, nId, 0, false, false));
  EXPECT_EQ("302 c25", harness.Sent());
  // Code 3 alone: the window was never sent the announcement, code 0.
  EXPECT_EQ("3", harness.CallCodes());

  CCall* pSarOnly = harness.NewCall();
  offer = harness.Offer(5000);
  offer.SetPresent(CVoipSignalingMessageV2::eSAREnabledV1, false);
  // The last argument makes the client accept SAR offers only. The list below holds a single
  // report, so the first failure, for missing media, filed none.
  EXPECT_FALSE(pSarOnly->StartInboundP2P(offer, nId, 0, false, true));
  EXPECT_EQ((std::vector<std::string>{"Non sar request to a sar-only client|Inbound\r\nOther party: "}),
            harness.kernel.m_platform.m_reports);
}

// A plain number gets a leading plus, one that already has it stays as it is, a restricted number
// is hidden even though the offer contains it, and an empty one becomes a fixed text.
TEST(CallObjectTest, InboundPstnNumbers) {
  struct TCase {
    bool bRestricted;
    const char* pszSource;
    const char* pszNumber;
  } const cases[] = {{false, "31201234567", "+31201234567"},
                     {false, "+4930123", "+4930123"},
                     {true, "31201234567", "private number"},
                     {false, "", "No number"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pszSource);
    CCallHarness harness;
    CVoipSignalingMessageV2 offer = harness.Offer(5000);
    offer.m_ieSourceV3 = {2, c.bRestricted, c.pszSource, false, 0};
    CCall* pCall = harness.NewCall();
    int32_t nId = -1;
    EXPECT_TRUE(pCall->StartInboundPstn(offer, nId, 0));
    // Outbound calls in these tests are numbered from 0; this incoming call gets 7, the id its
    // media channel is bound under in the media test below.
    EXPECT_EQ(7, nId);
    EXPECT_EQ(CString(c.pszNumber), pCall->GetNumber());
  }
}

TEST(CallObjectTest, RefusedInboundCallsAreAnnouncedAndAnswered) {
  CCallHarness harness;
  CCall* pCall = harness.NewCall();
  int32_t nId = -1;
  // The last argument, 2, is a reason to refuse and returns as cause c2 in the answer. The start
  // still returns true: a refused call is a complete call that is already Final, not a failed
  // start.
  EXPECT_TRUE(pCall->StartInboundPstn(harness.Offer(5000), nId, 2));
  EXPECT_EQ(eCallFinal, pCall->GetState());
  EXPECT_EQ("302 c2 20", harness.Sent());
  const std::vector<int32_t> codes = harness.kernel.m_platform.Codes(kCallMessage);
  EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), eCallCodeAnnounced));
}

// Result 3 alone must lead to both the end cause and a notification with the name that was called,
// so that the window can say who was unknown.
TEST(CallObjectTest, PersonUnknownNamesTheCalleeToTheWindow) {
  CCallHarness harness;
  harness.Run({{S::eStartOutboundP2P, 1}, {S::eMessage, MT_CALL_REPLY, 3}});
  EXPECT_EQ(eCausePersonUnknown, harness.m_pCall->GetEndCause());
  bool bFound = false;
  for (const TNotification& notification : harness.kernel.m_platform.m_notifications)
    bFound |= notification.nCode == eCallCodePersonUnknown && notification.strText == "friend";
  EXPECT_TRUE(bFound);
}

// ---- Media -------------------------------------------------------------------------

TEST(CallMediaTest, InboundPstnRingsToTheCallerAndAnswers) {
  CCallHarness harness;
  harness.Run({{S::eStartInboundPstn, 5000}, {S::eRemoteFrame}, {S::eAnswer}});
  // Speaker and microphone are muted while sound 180 repeats. The answer opens both and then stops
  // the inserted sound.
  EXPECT_EQ(
      "init mute speaker 1 start 2 mute mic 1 insert 180 repeat mute speaker 0 mute mic 0 stop insertion",
      harness.EngineJournal());
  EXPECT_EQ((std::vector<std::string>{"bind 7 port 5000 key"}), harness.kernel.m_channels.m_journal);
}

TEST(CallMediaTest, PstnHoldSoundsThenPausesAfterHalfASecond) {
  CCallHarness harness;
  // The first frame falls within the half second of the hold sound and is sent. After 600 ms the
  // pause is on, and the next two frames are held back.
  harness.Run({kOut, kAccept, kConnect, {S::eHold}, {S::eLocalFrame}, {S::eAdvance, 600}, {S::eLocalFrame},
               {S::eLocalFrame}, {S::eResume}});
  EXPECT_EQ(
      "init mute speaker 1 start 2 mute speaker 0 insert 835 silence on silence off insert 834",
      harness.EngineJournal());
  // One frame left while the hold sound played; none after the pause.
  EXPECT_EQ(1u, harness.kernel.m_channels.m_mediaSequences.size());
  // The hold and resume sounds are also played on this side, besides being inserted into the
  // media.
  EXPECT_EQ((std::vector<std::string>{"play 835", "play 834"}), harness.kernel.m_platform.m_sounds);
}

TEST(CallMediaTest, FramesCarryTheirSequenceEvenWhenSendingFails) {
  CCallHarness harness;
  harness.Run({kOut, kAccept, kConnect, {S::eLocalFrame}, {S::eLocalFrame}});
  // The third frame fails to send, yet it has used up sequence 2, so the next one goes out as 3.
  // Reusing the number would make two different frames look the same to the receiver.
  harness.kernel.m_channels.m_bFailSend = true;
  harness.Run({{S::eLocalFrame}, {S::eRemoteFrame}, {S::eRemoteFrame}});
  harness.kernel.m_channels.m_bFailSend = false;
  harness.Run({{S::eLocalFrame}});
  EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 3}), harness.kernel.m_channels.m_mediaSequences);
  EXPECT_EQ((std::vector<std::string>{"Call::P2PSendMessage failed with error no route"}),
            harness.kernel.m_platform.LogLinesWith("P2PSendMessage"));
  // Both remote frames reach the engine during the send failure: receiving does not depend on
  // sending.
  EXPECT_EQ(2, harness.kernel.m_platform.m_engines.nFramesWritten);
}

TEST(CallMediaTest, EngineEventsAsTheEnginePostsThem) {
  CCallHarness harness;
  harness.Run({{S::eStartInboundPstn, 5000}, {S::eRemoteFrame}});
  CFakeEngine* pEngine = harness.kernel.m_platform.m_engines.pLast;
  ASSERT_NE(nullptr, pEngine);
  // A sound that started or played to its end is no event of the call; its
  // release completes it, its removal cancels it; a DTMF key is logged and
  // only "*" is taken while ringing here.
  for (int nEvent : {2, 0, 1, 5}) pEngine->EmitEvent(nEvent, 180);
  pEngine->EmitEvent(ICallEngine::eEventDtmf, '*');
  pEngine->EmitEvent(ICallEngine::eEventDtmf, '5');
  EXPECT_EQ((std::vector<std::string>{"DTMF: *", "DTMF: 5"}), harness.kernel.m_platform.LogLinesWith("DTMF:"));
  // Both keys are logged, but just one leaves an unhandled event behind.
  EXPECT_EQ((std::vector<std::string>{"Previous event evtDtmf not handled in state LocalRinging"}),
            harness.kernel.m_platform.LogLinesWith("not handled"));
  // Four sound events went in and two lines come out: the start and the natural end of the sound
  // leave no line.
  EXPECT_EQ((std::vector<std::string>{"Sound 180 played to its end in state LocalRinging",
                                      "Sound 180 was cancelled in state LocalRinging"}),
            harness.kernel.m_platform.LogLinesWith("Sound 180"));
}

TEST(CallMediaTest, AnEngineThatDoesNotStartEndsTheCallWithCause21) {
  CCallHarness harness;
  // The engine initialises and fails only on starting, so the call start (301) is already out when
  // the acceptance brings the failure. The server must then be told with 305, and the call waits
  // in LocalEnding.
  harness.kernel.m_platform.m_engines.bFailStart = true;
  harness.Run({kOut, kAccept});
  EXPECT_EQ(eCallLocalEnding, harness.m_pCall->GetState());
  EXPECT_EQ(eCauseSoundDevice, harness.m_pCall->GetEndCause());
  EXPECT_EQ("301 305 r1 c21", harness.Sent());
}

TEST(CallMediaTest, DeviceChanges) {
  CCallHarness harness;
  harness.Run({kOut, kAccept, kConnect});
  // Clears the calls made during set-up, so the journal below shows just what the device change
  // did.
  harness.kernel.m_platform.m_engines.journal.clear();
  // The devices in use: nothing happens.
  harness.m_pCall->ChangeAudioDevices("Microphone A", "Speaker B");
  EXPECT_EQ("", harness.EngineJournal());
  harness.m_pCall->ChangeAudioDevices("Microphone B", "Speaker B");
  // Both indexes are passed on, even though only the microphone moved, from 0 to 1; the speaker
  // was at 1 already.
  EXPECT_EQ("devices 1 1", harness.EngineJournal());
  EXPECT_EQ((std::vector<std::string>{"InputDevice   --> old=Microphone A(0) new=Microphone B(1)",
                                      "OutputDevice  --> old=Speaker B(1) new=Speaker B(1)"}),
            harness.kernel.m_platform.LogLinesWith("Device  "));
  // With no inputs left, the wanted microphone cannot be found. A connected call without its
  // device is ended, not left silent.
  harness.kernel.m_platform.m_inputs.clear();
  harness.m_pCall->ChangeAudioDevices("Microphone A", "Speaker B");
  EXPECT_EQ(1u, harness.kernel.m_platform.LogLinesWith("InputDevice   --> not present").size());
  EXPECT_EQ(eCallLocalEnding, harness.m_pCall->GetState());
  EXPECT_EQ(eCauseSoundDevice, harness.m_pCall->GetEndCause());
}

TEST(CallMediaTest, CalibrationProfileIsReadAtStartAndSavedAfterTheEngineStops) {
  const std::string strPath = JoinPath("data", "VoiceEngine.xml").Std();
  struct TCase {
    // The limit lies between these sizes and applies to the file as stored: 30719 bytes with one
    // bare line feed grow to 30720 once it becomes CR LF, and are still read.
    size_t nSize;
    bool bRead;
  } const cases[] = {{30719, true}, {30720, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.nSize);
    CCallHarness harness;
    std::string contents(c.nSize - 1, 'x');
    contents += "\n";
    harness.kernel.m_files.m_files[strPath] = contents;
    harness.Run({kOut});
    EXPECT_EQ(c.bRead ? 0u : 1u, harness.kernel.m_platform.m_reports.size());
    if (!c.bRead) {
      EXPECT_EQ("SupplyConfiguration error|file is too large = 30720", harness.kernel.m_platform.m_reports[0]);
    }
  }
  {
    SCOPED_TRACE("lines end in CR LF for the engine");
    CCallHarness harness;
    // Three line ends in one file: a bare LF gains a CR, a CR LF is not doubled, and the last line
    // gets the ending it lacks.
    harness.kernel.m_files.m_files[strPath] = "<a>\n<b>\r\n<c>";
    harness.kernel.m_platform.m_engines.strConfiguration = "<profile/>";
    harness.Run({kOut});
    ASSERT_NE(nullptr, harness.kernel.m_platform.m_engines.pLast);
    EXPECT_EQ("<a>\r\n<b>\r\n<c>\r\n", harness.kernel.m_platform.m_engines.pLast->m_strProfile);
    harness.Run({kAccept, kConnect});
    // The hang-up stops the engine, and the profile is saved then, without waiting for the
    // server's confirmation.
    harness.Run({{S::eHangup, 1}});
    EXPECT_EQ("<profile/>", harness.kernel.m_files.Contents(strPath));
    // No temporary file may stay beside the saved profile.
    EXPECT_FALSE(harness.kernel.m_files.Has(strPath + ".tmp"));
  }
  {
    SCOPED_TRACE("an empty profile leaves the file alone");
    CCallHarness harness;
    harness.kernel.m_files.m_files[strPath] = "<old/>";
    // The engine's configuration is left unset here, so it has nothing to hand back; writing that
    // out would wipe the profile of earlier calls.
    harness.Run({kOut, kAccept, kConnect, {S::eHangup, 1}});
    EXPECT_EQ("<old/>", harness.kernel.m_files.Contents(strPath));
  }
}

}  // namespace
}  // namespace Zel::Calls::Testing
