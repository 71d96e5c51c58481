// The click-to-call object: its request, the server's progress through the
// states with the window codes, the ways it ends, and its texts.
#include <gtest/gtest.h>

#include "calls/click2call.h"
#include "calls/tests/call_fixture.h"

namespace Zel::Calls::Testing {
namespace {

// Drives one click-to-call object against the calls' fake kernel, whose clock moves only when a
// test advances it. A test calls Start, feeds the server's messages 312 to 317 through Receive,
// lets time pass with Advance, and then reads the object's state, the window codes and the
// messages sent. Receive builds each message with just the optional elements the test asks for, so
// an absent cause differs from a cause of 0. Charges have to be set on the harness before message
// 312 is fed, because they travel with that message. The tests share no state, as each builds its
// own harness, and the table tests build one per case.
class CClick2CallHarness {
 public:
  CClick2CallHarness() : m_pObject(new CClick2Call("me", kWindow, kClick2CallMessage, &kernel)) {}
  ~CClick2CallHarness() {
    // An object that holds an id is known to the kernel and is let go through it; one without an
    // id, as after a failed start, is still owned here and deleted directly.
    if (m_pObject->GetId() >= 0)
      kernel.Release(m_pObject->GetId());
    else
      delete m_pObject;
  }
  bool Start() { return m_pObject->Start("+31201111111", "+31202222222", 528, true, &m_nId, true); }
  // -1 leaves the element out of the message, while 0 is a real value and marks it present:
  // Receive(305, 19, 0) carries location 0, Receive(305) neither cause nor location.
  void Receive(int32_t nType, int32_t nEndCause = -1, int32_t nEndLocation = -1) {
    CVoipSignalingMessageV2 message = MakeMessage(nType);
    if (nEndCause >= 0) {
      message.m_ieEndCauseV1 = {uint32_t(nEndCause), "server text"};
      message.SetPresent(CVoipSignalingMessageV2::eEndCauseV1);
    }
    if (nEndLocation >= 0) {
      message.m_ieEndLocationV1.nValue = uint32_t(nEndLocation);
      message.SetPresent(CVoipSignalingMessageV2::eEndLocationV1);
    }
    // Only the first leg is filled, with the fee before the price; the second keeps its defaults,
    // which is why the expected texts call the B-side free.
    if (nType == 312 && m_bCharges) {
      message.m_ieClickToCallChargeInfoV1.aLegs[0] = {m_nFee, m_nPrice, 0};
      message.SetPresent(CVoipSignalingMessageV2::eClickToCallChargeInfoV1);
    }
    m_pObject->OnMessage(message);
  }
  // Message types 312 to 317 in order are the full progress, so six messages bring the object to
  // eConnected. The result of Start is not checked here.
  void ReachConnected() {
    Start();
    for (int32_t nType = 312; nType <= 317; ++nType) Receive(nType);
  }
  // Joins the codes sent with the click-to-call window message in the order they were sent, so one
  // string comparison covers both their values and their sequence.
  std::string Codes() const {
    std::string strCodes;
    for (int32_t nCode : kernel.m_platform.Codes(kClick2CallMessage))
      strCodes += (strCodes.empty() ? "" : " ") + std::to_string(nCode);
    return strCodes;
  }

  // Declared before m_pObject because members are initialised in this order and the constructor
  // hands the kernel's address to the new object.
  CFakeKernel kernel;
  CClick2Call* m_pObject;
  int32_t m_nId = -1;
  bool m_bCharges = false;
  int64_t m_nFee = 0;
  int64_t m_nPrice = 0;
};

TEST(Click2CallTest, RequestAndAWholeCallWithItsCodes) {
  CClick2CallHarness harness;
  ASSERT_TRUE(harness.Start());
  EXPECT_EQ(0, harness.m_nId);
  ASSERT_EQ(1u, harness.kernel.m_messages.size());
  const CVoipSignalingMessageV2& request = harness.kernel.m_messages[0];
  EXPECT_EQ(MT_CALL_SETUP, request.m_ieHeaderV2.nMessageType);
  EXPECT_TRUE(request.m_ieCallIdV1.bOriginator);
  EXPECT_EQ(0u, request.m_ieCallIdV1.nId);
  EXPECT_EQ(4u, request.m_ieSessionTypeV1.nValue);
  EXPECT_EQ(CString("+31201111111"), request.m_ieSourceV3.strUserName);
  EXPECT_EQ(2u, request.m_ieSourceV3.nType);
  EXPECT_TRUE(request.m_ieSourceV3.bPrivate);
  EXPECT_EQ(528u, request.m_ieSourceV3.nValue);
  EXPECT_EQ(CString("+31202222222"), request.m_ieDestinationV1.strDestination);
  EXPECT_EQ(CString("PK:0a0b0c;"), request.m_ieUniqueIdV1.strText);
  EXPECT_EQ(100, request.m_ieProductInfoV1.nProduct);
  EXPECT_EQ(580, request.m_ieProductInfoV1.nProduct2);
  EXPECT_EQ(2u, request.m_ieClickToCallTypeV1.nValue);
  EXPECT_EQ(4u, request.m_ieProcessVersionV1.nMajor);
  for (auto eElement : {CVoipSignalingMessageV2::eDestinationIsContactV1, CVoipSignalingMessageV2::eMacAddressV1,
                        CVoipSignalingMessageV2::eMediaInfoV2, CVoipSignalingMessageV2::eDateTimeV1})
    EXPECT_TRUE(request.IsPresent(eElement)) << eElement;

  // Message 315 brings code 4 and 317 brings code 5; the other four bring only the 8 of their
  // state change.
  for (int32_t nType = 312; nType <= 317; ++nType) harness.Receive(nType);
  EXPECT_EQ(CClick2Call::eConnected, harness.m_pObject->GetState());
  harness.kernel.Advance(500);
  harness.m_pObject->End("user ended", 1);
  harness.kernel.Advance(8000);
  // Each change sends 8 after its own codes; 0 and 3 the request, 4 the A
  // side's answer (with its number), 5 connected, 8 every 500 ms while
  // connected, then 2, 9 on entering Final and 7 after the clean-up.
  EXPECT_EQ("8 0 3 8 8 8 4 8 8 5 8 8 2 9 8 8 7", harness.Codes());
  EXPECT_EQ("305 r0 c1", harness.kernel.SentSummary().back());
  EXPECT_EQ(CClick2Call::eNull, harness.m_pObject->GetState());
  EXPECT_EQ(1, harness.kernel.m_platform.m_usage[eUsageConnectedClick2Call]);
  const std::vector<std::string> events = harness.kernel.m_platform.LogLinesWith("event=");
  ASSERT_EQ(9u, events.size());
  EXPECT_EQ("CLICK2CALL[-1]: event=unknown state=unknown", events[0]);
  EXPECT_EQ("CLICK2CALL[0]: event=unknown state=unknown", events[1]);
}

TEST(Click2CallTest, SkippedRingingStates) {
  CClick2CallHarness harness;
  harness.Start();
  for (int32_t nType : {312, 314, 315, 317}) harness.Receive(nType);
  EXPECT_EQ(CClick2Call::eConnected, harness.m_pObject->GetState());
  // Start gives "8 0 3", 312 and 314 an 8 each, 315 "4 8" and 317 "5 8". Leaving out 313 and 316
  // therefore costs just their two 8s.
  EXPECT_EQ("8 0 3 8 8 4 8 5 8", harness.Codes());
}

TEST(Click2CallTest, Endings) {
  // Cause and location are what the object reports afterwards, not always what the server sent:
  // location 7 in a 305 before any progress is reported as 2, while the 302 after three messages
  // keeps 7.
  struct TCase {
    const char* pszName;
    int nProgress;  // messages 312... received first
    void (*pfnEnd)(CClick2CallHarness&);
    int32_t nCause;
    int32_t nLocation;
    const char* pszSent;
    bool bServerEndCode;
  } const cases[] = {
      {"no answer to the request", 0, [](CClick2CallHarness& h) { h.kernel.Advance(5000); }, 4, 4, "", false},
      {"aborted before connecting sends the requested cause", 2,
       [](CClick2CallHarness& h) { h.m_pObject->Abort(); }, 0, 4, "305 r0 c0", false},
      {"aborted while connected sends nothing", 6, [](CClick2CallHarness& h) { h.m_pObject->Abort(); }, 22, 4, "",
       false},
      {"the server ends it while connecting", 0, [](CClick2CallHarness& h) { h.Receive(305, 9, 7); }, 9, 2, "", true},
      {"the server ends it later, naming the location", 3, [](CClick2CallHarness& h) { h.Receive(302, 9, 7); }, 9,
       7, "", true},
      {"the server ends it without a cause", 1, [](CClick2CallHarness& h) { h.Receive(305); }, 24, 2, "", true},
      {"the server ends a connected call without a cause", 6, [](CClick2CallHarness& h) { h.Receive(305); }, 0, 0,
       "", false},
      {"the logon is lost while connected", 6,
       [](CClick2CallHarness& h) {
         // Clearing the flag sends the object no message, so the test lets 500 ms pass, the
         // interval of a connected call's repeated 8, before it expects cause 22.
         h.kernel.m_bLoggedOn = false;
         h.kernel.Advance(500);
       },
       22, 4, "", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    CClick2CallHarness harness;
    harness.Start();
    // A progress of 2 feeds 312 and 313; 6 goes up to 317 and so means a connected call.
    for (int i = 0; i < c.nProgress; ++i) harness.Receive(312 + i);
    c.pfnEnd(harness);
    EXPECT_EQ(CClick2Call::eFinal, harness.m_pObject->GetState());
    EXPECT_EQ(c.nCause, harness.m_pObject->GetEndCause());
    EXPECT_EQ(c.nLocation, harness.m_pObject->GetEndLocation());
    std::string strSent;
    // The summary leaves out the setup request that Start sends, so an empty string means that
    // ending the call sent nothing to the server.
    for (const std::string& sent : harness.kernel.SentSummary()) strSent += sent;
    EXPECT_EQ(c.pszSent, strSent);
    const std::vector<int32_t> codes = harness.kernel.m_platform.Codes(kClick2CallMessage);
    // Searched for rather than compared in sequence, since the codes before it differ with the
    // progress of each case.
    EXPECT_EQ(c.bServerEndCode, std::find(codes.begin(), codes.end(), CClick2Call::eCodeServerEnded) != codes.end());
  }
}

TEST(Click2CallTest, UnhandledEventsChangeNothing) {
  CClick2CallHarness harness;
  harness.Start();
  harness.Receive(312);
  // Ten seconds are twice the wait that ends an unanswered request in the Endings test; once 312
  // has arrived, that wait no longer ends the call.
  harness.kernel.Advance(10000);
  // 316 is not accepted straight after 312, although 314 is, as the skipped-states test shows. The
  // event is logged once and the state stays.
  harness.Receive(316);
  EXPECT_EQ(CClick2Call::eASideDialing, harness.m_pObject->GetState());
  EXPECT_EQ(1u, harness.kernel.m_platform.LogLinesWith("Previous event unknown not handled in state unknown").size());
}

TEST(Click2CallTest, TimeLimitWhileConnectedNamesTheServerText) {
  CClick2CallHarness harness;
  harness.ReachConnected();
  harness.Receive(305, 19, 0);
  const std::vector<TNotification>& all = harness.kernel.m_platform.m_notifications;
  ASSERT_GE(all.size(), 2u);
  // The duration is computed on entering Final, after the cause: 17.
  auto it = std::find_if(all.begin(), all.end(), [](const TNotification& n) { return n.nCode == 13; });
  // A fatal check, because the iterator is dereferenced next.
  ASSERT_NE(all.end(), it);
  EXPECT_EQ("server text", it->strText);
  EXPECT_EQ(17, (it + 1)->nCode);
}

TEST(Click2CallTest, StartFailures) {
  {
    SCOPED_TRACE("not logged on");
    CClick2CallHarness harness;
    harness.kernel.m_bLoggedOn = false;
    EXPECT_FALSE(harness.Start());
    EXPECT_EQ(22, harness.m_pObject->GetEndCause());
    // Without a logon the object never leaves eNull, yet it keeps cause 22 so that the reason can
    // be read.
    EXPECT_EQ(CClick2Call::eNull, harness.m_pObject->GetState());
    EXPECT_TRUE(harness.kernel.m_messages.empty());
  }
  {
    SCOPED_TRACE("no free id: nothing is sent and nothing remains");
    CClick2CallHarness harness;
    harness.kernel.m_channels.m_bFull = true;
    EXPECT_FALSE(harness.Start());
    EXPECT_EQ(-1, harness.m_nId);
    EXPECT_TRUE(harness.kernel.m_messages.empty());
    EXPECT_EQ("", harness.Codes());
    // Longer than the five-second wait for an answer, so a timer left behind by the failed start
    // would show as a change of state.
    harness.kernel.Advance(10000);
    EXPECT_EQ(CClick2Call::eNull, harness.m_pObject->GetState());
  }
}

// Amounts are in millionths of a euro: 100000 reads as EUR 0.10 and 20000 as EUR 0.02. A fee
// without a price is a charge per call; with a price it becomes the connection fee beside the rate
// per minute. Zero for both still gives a text, unlike a message without charge information.
TEST(Click2CallTest, ChargeTexts) {
  struct TCase {
    bool bCharges;
    int64_t nFee;
    int64_t nPrice;
    const char* pszText;
  } const cases[] = {
      {false, 0, 0, nullptr},
      {true, 0, 0, "A-side: This call is FREE!, B-side: This call is FREE!"},
      {true, 20000, 100000, "A-side: EUR 0.10 / Minute (connection fee: EUR 0.02), B-side: This call is FREE!"},
      {true, 20000, 0, "A-side: EUR 0.02 per call, B-side: This call is FREE!"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pszText ? c.pszText : "none");
    CClick2CallHarness harness;
    harness.m_bCharges = c.bCharges;
    harness.m_nFee = c.nFee;
    harness.m_nPrice = c.nPrice;
    harness.Start();
    // The marker shows that a call returning false leaves the caller's string as it was, both
    // before 312 and when 312 brings no charges.
    CString strText = "untouched";
    EXPECT_FALSE(harness.m_pObject->GetChargeText(strText));
    harness.Receive(312);
    EXPECT_EQ(c.pszText != nullptr, harness.m_pObject->GetChargeText(strText));
    EXPECT_EQ(CString(c.pszText ? c.pszText : "untouched"), strText);
  }
}

TEST(Click2CallTest, EndCauseAndStateTexts) {
  struct TCase {
    int nCause;
    int nLocation;
    const char* pszText;
  } const cases[] = {{1, 7, "The other party ended the call"}, {1, 6, "You ended the call"},
                     {2, 4, ""},
                     {22, 4, "The call was still in progress when client logged off."},
                     {32, 5, "Sorry, the other party is not able to receive computer-to-computer calls"},
                     {48, 0, "Phone to phone calls are not supported"},
                     {40, 7, "The other party ended the call due to an unknown error"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pszText);
    CClick2CallHarness harness;
    harness.Start();
    // The call has to progress first: a 305 before any progress does not keep the location it
    // names, and the texts for cause 1 depend on it, 7 for the other party and 6 for the user.
    harness.Receive(312);
    harness.Receive(305, c.nCause, c.nLocation);
    EXPECT_EQ(CString(c.pszText), harness.m_pObject->GetEndCauseText());
    // The cause text is put in brackets even when it is empty, so cause 2 gives "Call ended ()".
    EXPECT_EQ(CString("Call ended (") + c.pszText + ")", harness.m_pObject->GetConnectionInfoText());
  }
  CClick2CallHarness harness;
  harness.Start();
  EXPECT_EQ(CString("Connecting..."), harness.m_pObject->GetConnectionInfoText());
  harness.Receive(312);
  harness.Receive(313);
  EXPECT_EQ(CString("A-side ringing... (pick up your phone !)"), harness.m_pObject->GetConnectionInfoText());
}

TEST(Click2CallTest, DurationText) {
  CClick2CallHarness harness;
  harness.Start();
  CString strText;
  EXPECT_FALSE(harness.m_pObject->GetDurationText(strText));
  for (int32_t nType = 312; nType <= 317; ++nType) harness.Receive(nType);
  // 61000 ms are one minute and one second. The clock of the call starts at 317, as no time passes
  // between the messages.
  harness.kernel.Advance(61000);
  EXPECT_TRUE(harness.m_pObject->GetDurationText(strText));
  EXPECT_EQ(CString("00:01:01"), strText);
  harness.m_pObject->End("", 1);
  // Three more seconds after the end must not count: the duration is fixed when the call ends.
  harness.kernel.Advance(3000);
  EXPECT_TRUE(harness.m_pObject->GetDurationText(strText));
  EXPECT_EQ(CString("00:01:01"), strText);
}

TEST(Click2CallTest, AutoAddTimerIsResumedNotRestarted) {
  CClick2CallHarness harness;
  harness.ReachConnected();
  harness.m_pObject->StartAutoAddTimer(30000);
  harness.kernel.Advance(20000);
  // The second start comes 20 seconds into the first. With the 10 seconds that follow, the first
  // period of 30 is complete and the offer appears once; a restarted timer would have 20 seconds
  // left and give none.
  harness.m_pObject->StartAutoAddTimer(30000);
  harness.kernel.Advance(10000);
  const std::vector<int32_t> codes = harness.kernel.m_platform.Codes(kClick2CallMessage);
  EXPECT_EQ(1, std::count(codes.begin(), codes.end(), CClick2Call::eCodeOfferContact));
}

TEST(Click2CallTest, HistoryCopyKeepsTheRecord) {
  CClick2CallHarness harness;
  harness.ReachConnected();
  harness.kernel.Advance(2000);
  harness.m_pObject->End("", 1);
  // The copy is a local object that never starts a call. Being declared after the harness, it is
  // destroyed first, while the kernel's services still exist.
  CClick2Call copy(harness.kernel.Services());
  copy.CopyFrom(*harness.m_pObject);
  CString strA;
  CString strB;
  copy.GetNumbers(strA, strB);
  EXPECT_EQ(CString("+31202222222"), strB);
  EXPECT_EQ(CString("You ended the call"), copy.GetEndCauseText());
  CString strText;
  EXPECT_TRUE(copy.GetDurationText(strText));
  // The two seconds connected before End, read from the copy alone.
  EXPECT_EQ(CString("00:00:02"), strText);
}

}  // namespace
}  // namespace Zel::Calls::Testing
