// Calls through the kernel, with stand-in calls on the channels: lookups,
// the refusal rule, releasing a call of a group, counts, timers of gone
// objects, routing of call messages, and the call signalling's elements.
#include <gtest/gtest.h>

#include "kernel/testing/kernel_harness.h"

namespace {

using Zel::Kernel::Testing::CKernelHarness;
using TValues = Zel::Ng::Signalling::TSignalingValues;

// A call that mostly writes down what the kernel asks of it. Its answers about state are worked
// out from m_fields, so a test puts the call in another state by writing a field, and no method of
// the stub changes nState.
class CStubCall final : public IKernelCall {
 public:
  // One number serves as the call's slot and as its call id on the wire.
  // MessagesAndTimersReachTheirCall relies on this when it addresses the call in slot 7 by call id
  // 7.
  CStubCall(int32_t nId, int32_t nType, int32_t nState, int32_t nDirection) {
    m_fields.nId = nId;
    m_fields.nType = nType;
    m_fields.nState = nState;
    m_fields.nDirection = nDirection;
    m_fields.nCallId = uint32_t(nId);
    m_fields.bCallIdOwner = true;
  }
  TKernelCallFields& Fields() override { return m_fields; }
  // Hanging up leaves the call in its slot with its state unchanged, so a test can read the cause
  // and delay straight afterwards. Both start at -1, which tells a call that was not hung up from
  // one ended with cause 0.
  void Hangup(int32_t nCause, const CString&, int32_t nDelay) override {
    m_nHangupCause = nCause;
    m_nHangupDelay = nDelay;
  }
  void PostEvent(int32_t nEvent) override { m_events.push_back(nEvent); }
  void OnTimer(uint32_t nTimer) override { m_timers.push_back(nTimer); }
  void OnSignalingMessage(const CVoipSignalingMessageV2& message, bool) override {
    m_messages.push_back(message.m_ieHeaderV2.nMessageType);
  }
  // Adds up the lengths and drops the bytes, so a test can tell how much media arrived but not
  // what it held.
  void OnRemoteData(const uint8_t*, uint32_t nLength, uint16_t) override { m_nMediaBytes += nLength; }
  void OnMediaControl(const uint8_t*, uint32_t) override {}
  void OnPeerConnectResult(int32_t, const Zel::Ng::Signalling::TP2PAddressInfo*) override {}
  void Hold(bool bHold, int32_t) override { m_bHeld = bHold; }
  // The direction is written even when the answer is false. The two ringing states count as
  // setting up; eCallLocalStarting does not.
  bool IsSettingUp(int32_t& nDirection) override {
    nDirection = m_fields.nDirection;
    return m_fields.nState == eCallLocalRinging || m_fields.nState == eCallRemoteRinging;
  }
  bool IsConnected() override { return m_fields.nState == eCallConnected; }
  bool IsOnHold() override { return m_bHeld; }
  // A call in eCallLocalHeld is not established by this answer, although LookupsAndCounts expects
  // the kernel to count such a call as established. That count therefore cannot rest on this
  // method alone.
  bool IsEstablished() override { return IsConnected(); }
  bool IsInConference() override { return false; }
  CString GetDisplayName() override { return "Stub " + m_fields.strOtherPartyName; }
  bool GetNumberAndName(CString& strNumber, CString& strName, CString*) override {
    strNumber = m_fields.strNumber;
    strName = m_fields.strOtherPartyName;
    return true;
  }
  void SetOtherPartyName(const CString& strName) override { m_fields.strOtherPartyName = strName; }
  bool GetMediaStatistics(TCallStatisticsRecord&) override { return true; }
  void SetWaveTrace(bool) override {}
  void CopyCallRecord(IHistoryCall&) override {}
  CString GetStateText() override { return "state"; }
  CString GetDurationText() override { return "00:00:01"; }
  CString GetDateText(int32_t) override { return "date"; }
  CString GetChargeText() override { return "charge"; }
  CString GetRateText() override { return "rate"; }
  void ChangeAudioDevices(const CString&, const CString&) override {}
  bool InsertTone(int32_t) override { return true; }
  bool GetLevels(float[4]) override { return true; }
  bool GetEchoData(float*, uint32_t, uint32_t& nCount) override {
    nCount = 0;
    return true;
  }
  // The two values differ so that a swap would show: CallSignallingCarriesWhatTheCallsNeed expects
  // 11 as the frames received and 55 as the frames lost in the release message.
  bool RefreshEndStatistics(uint32_t& nFirst, uint32_t& nFifth) override {
    nFirst = 11;
    nFifth = 55;
    return m_bEngine;
  }

  TKernelCallFields m_fields;
  int32_t m_nHangupCause = -1;
  int32_t m_nHangupDelay = -1;
  bool m_bHeld = false;
  bool m_bEngine = true;
  uint32_t m_nMediaBytes = 0;
  std::vector<int32_t> m_events;
  std::vector<uint32_t> m_timers;
  std::vector<int32_t> m_messages;
};

// A group reduced to its id and its list of call ids. The other answers are fixed, and IsActive is
// true so that a lookup by group id can be told from one that found nothing.
class CStubGroup final : public IKernelCallGroup {
 public:
  explicit CStubGroup(int32_t nId, std::vector<int32_t> calls) : m_nId(nId), m_calls(std::move(calls)) {}
  int32_t GetId() override { return m_nId; }
  CString GetStateText() override { return "group"; }
  CString GetDurationText() override { return ""; }
  CString GetDateText(int32_t) override { return ""; }
  int64_t GetStartTime() override { return 0; }
  CString GetChargeText() override { return ""; }
  bool IsActive() override { return true; }
  void Hangup(int32_t, const CString&) override {}
  void Hold(bool, int32_t) override {}
  bool InsertTone(int32_t) override { return false; }
  CString GetDisplayName() override { return "group"; }
  bool GetNumberAndName(CString&, CString&) override { return false; }
  bool IsOnHold() override { return false; }
  bool IsRinging(int32_t&) override { return false; }
  bool IsSettingUp(int32_t&) override { return false; }
  bool IsEstablished() override { return false; }
  bool GetLevels(float[4]) override { return false; }
  void SetWaveTrace(bool) override {}
  bool GetPeerUserName(CString&) override { return false; }
  // Returns true once the list is empty, which tells the caller that the group has no more use.
  // From {4, 5}, removing 4 leaves {5} and gives false, then removing 5 gives true. An id that is
  // not in the list changes nothing.
  bool RemoveCall(int32_t nCallId) override {
    m_calls.erase(std::remove(m_calls.begin(), m_calls.end(), nCallId), m_calls.end());
    return m_calls.empty();
  }
  int32_t m_nId;
  std::vector<int32_t> m_calls;
};

class CStubGroupTable final : public IKernelCallGroupTable {
 public:
  // The table keeps ownership. The pointer returned here, like a pGroup set from it, dangles once
  // Remove has erased the group.
  IKernelCallGroup* Find(int32_t nId) override {
    auto it = m_groups.find(nId);
    return it == m_groups.end() ? nullptr : it->second.get();
  }
  void Remove(int32_t nId) override { m_groups.erase(nId); }
  std::map<int32_t, std::unique_ptr<CStubGroup>> m_groups;
};

// Tests that place stub calls on the channels of a logged-on kernel. The fixture owns the calls,
// so a test that makes the kernel release and delete a call must not use it; the group test below
// builds its own harness for that reason.
class KernelCalls : public testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so the tests can take a logged-on
  // kernel for granted.
  void SetUp() override {
    ASSERT_TRUE(h.Init());
    ASSERT_TRUE(h.LogOn());
  }
  // Puts a new call in slot nId, which is not range-checked here. A call that already sat there is
  // replaced but stays alive in m_owned until the test ends, so pointers to it remain valid.
  CStubCall* Place(int32_t nId, int32_t nType, int32_t nState, int32_t nDirection) {
    auto* pCall = new CStubCall(nId, nType, nState, nDirection);
    h.Transport().m_apObjects[nId] = pCall;
    m_owned.emplace_back(pCall);
    return pCall;
  }
  // The slots hold plain pointers to calls that m_owned is about to free. Emptying them first
  // keeps the harness from meeting freed calls while it is destroyed.
  void TearDown() override {
    for (auto& pObject : h.Transport().m_apObjects) pObject = nullptr;
  }

  // Members are destroyed in reverse order, so the calls in m_owned go before the harness does.
  // TearDown has to empty the slots because of this order.
  CKernelHarness h;
  std::vector<std::unique_ptr<CStubCall>> m_owned;
};

TEST_F(KernelCalls, LookupsAndCounts) {
  Place(3, eOutboundPstn, eCallConnected, 2)->m_bHeld = false;
  // An ending call keeps its slot: it is still found by id and still gives its end cause, but it
  // no longer counts as active.
  Place(9, eInboundP2P, eCallLocalEnding, 1)->m_fields.nEndCause = 2;
  Place(12, eInboundPstn, eCallLocalHeld, 1)->m_bHeld = true;
  EXPECT_EQ(nullptr, h.m_pKernel->FindCall(64));
  EXPECT_EQ(nullptr, h.m_pKernel->FindCall(-1));
  EXPECT_NE(nullptr, h.m_pKernel->FindCall(3));
  // The lookup goes by the kind of object, not just by whether the slot is filled: slot 3 holds a
  // call, so asking for a click2call there gives null.
  EXPECT_EQ(nullptr, h.m_pKernel->FindClick2Call(3));
  EXPECT_EQ(eObjectCall, h.m_pKernel->GetObjectKind(9));
  std::vector<int32_t> ids;
  EXPECT_EQ(2, h.m_pKernel->GetActiveCalls(&ids));  // not the one that is ending
  EXPECT_EQ((std::vector<int32_t>{3, 12}), ids);
  // Calls 3 and 12 are the two counted. Call 9 is both user to user and ending, so this line does
  // not show which of the two leaves it out.
  EXPECT_EQ(2, h.m_pKernel->GetServerCallCount());
  EXPECT_EQ(2, h.m_pKernel->GetEstablishedCallCount());
  EXPECT_EQ(12, h.m_pKernel->GetFirstHeldCallId());
  EXPECT_EQ(3, h.m_pKernel->GetConnectedCallId());
  // An end cause is that of a call that exists; none is -1, never a cause.
  EXPECT_EQ(2, h.m_pKernel->GetCallEndCause(9));
  EXPECT_EQ(0, h.m_pKernel->GetCallEndCause(3));
  EXPECT_EQ(-1, h.m_pKernel->GetCallEndCause(20));
  // With all slots empty each query gives its own value for "none": 0 for the first held call, but
  // -1 for the connected call and for the search by name. A caller cannot use one check for all
  // three.
  for (auto& pObject : h.Transport().m_apObjects) pObject = nullptr;
  EXPECT_EQ(0, h.m_pKernel->GetFirstHeldCallId());
  EXPECT_EQ(-1, h.m_pKernel->GetConnectedCallId());
  EXPECT_EQ(-1, h.m_pKernel->FindCallByOtherPartyName("x"));
}

TEST_F(KernelCalls, RefusingARingingCall) {
  // HangupCall is given eEndCauseUserEnded in all rows, and the expected column is what the kernel
  // makes of it. An incoming ringing call is refused as busy while another call is connected,
  // otherwise as rejected if the caller's build is 238. Build 237, an unknown build and an
  // outgoing call keep the cause given.
  const struct {
    const char* pszName;
    bool bOtherConnected;
    int nBuild;  // of the caller's version, 0: unknown
    int32_t nDirection;
    int32_t nExpected;
  } aCases[] = {
      {"busy elsewhere", true, 238, 1, eEndCauseBusy},
      {"new caller", false, 238, 1, eEndCauseRejected},
      {"old caller", false, 237, 1, eEndCauseUserEnded},
      {"unknown caller", false, 0, 1, eEndCauseUserEnded},
      {"outbound", true, 238, 2, eEndCauseUserEnded},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszName);
    // The row before may have left a connected call in slot 2. Without this the "new caller" row
    // would still find it and get the busy cause.
    for (auto& pObject : h.Transport().m_apObjects) pObject = nullptr;
    CStubCall* pRinging = Place(1, eInboundP2P, eCallLocalRinging, c.nDirection);
    if (c.nBuild) {
      pRinging->m_fields.bVersionKnown = true;
      pRinging->m_fields.otherVersion = CVersionNumber(2, 7, c.nBuild, -1);
    }
    if (c.bOtherConnected) Place(2, eOutboundPstn, eCallConnected, 2);
    h.m_pKernel->HangupCall(1, "", eEndCauseUserEnded, 500);
    EXPECT_EQ(c.nExpected, pRinging->m_nHangupCause);
    EXPECT_EQ(500, pRinging->m_nHangupDelay);
  }
}

TEST(KernelCallGroups, ReleasingTheLastCallOfAGroupDeletesTheGroup) {
  CStubGroupTable* pTable = nullptr;
  // The callback swaps the table in while the harness sets up its services. The plain pointer is
  // taken before the move, since the unique_ptr is empty afterwards; the table itself stays where
  // it is, so pTable remains good.
  CKernelHarness h([&pTable](TKernelServices& services) {
    auto pGroups = std::make_unique<CStubGroupTable>();
    pTable = pGroups.get();
    static_cast<Zel::Kernel::Testing::CFakeFactory*>(services.pFactory)->m_pCallGroups = std::move(pGroups);
  });
  ASSERT_TRUE(h.Init());
  pTable->m_groups[65] = std::make_unique<CStubGroup>(65, std::vector<int32_t>{4, 5});
  // The kernel deletes released calls.
  auto* pFirst = new CStubCall(4, eOutboundPstn, eCallFinal, 2);
  auto* pSecond = new CStubCall(5, eOutboundPstn, eCallFinal, 2);
  pFirst->m_fields.pGroup = pSecond->m_fields.pGroup = pTable->m_groups[65].get();
  h.Transport().m_apObjects[4] = pFirst;
  h.Transport().m_apObjects[5] = pSecond;
  // Starts at a value that neither release should leave, so both results are seen to be written.
  // The first release leaves call 5 in the group and gives -1; the second empties it and gives the
  // id of the deleted group, 65.
  int32_t nGroup = 0;
  EXPECT_TRUE(h.m_pKernel->IsCallActive(65));  // a group id names the group
  h.m_pKernel->ReleaseCall(4, nGroup);
  EXPECT_EQ(-1, nGroup);
  h.m_pKernel->ReleaseCall(5, nGroup);
  EXPECT_EQ(65, nGroup);
  EXPECT_EQ(nullptr, h.m_pKernel->FindCallGroup(65));
  EXPECT_EQ((std::vector<int32_t>{4, 5}), h.Transport().m_released);
}

TEST_F(KernelCalls, MessagesAndTimersReachTheirCall) {
  CStubCall* pCall = Place(7, eOutboundPstn, eCallRemoteRinging, 2);
  // A server message for the call: its own id with the owner flag clear.
  CVoipSignalingMessageV2 ringing = h.m_server.Message(MT_CALL_RINGING);
  ringing.m_ieCallIdV1 = {false, 7};
  ringing.SetPresent(CVoipSignalingMessageV2::eCallIdV1);
  h.Deliver(ringing);
  EXPECT_EQ((std::vector<int32_t>{MT_CALL_RINGING}), pCall->m_messages);
  ringing.m_ieCallIdV1 = {false, 8};  // nobody's
  h.Deliver(ringing);
  EXPECT_EQ(1u, h.m_host.LogLinesWith("Previous message discarded for non-existent callid 8").size());

  // Two timers that differ only in their object: 7 is a call and 20 is an empty slot. The call is
  // told the third number of the key, 3, while the orphan is logged with its whole key and is not
  // left set.
  h.m_pKernel->GetTimerQueue().SetTimer(tmrCall, 7, 3, 0, 100, false);
  h.m_pKernel->GetTimerQueue().SetTimer(tmrCall, 20, 3, 0, 100, false);
  h.Advance(100);
  EXPECT_EQ((std::vector<uint32_t>{3}), pCall->m_timers);
  EXPECT_EQ(1u, h.m_host.LogLinesWith("A timer (11, 20, 3, 0) for a nonexisting call has fired... that is weird.").size());
  EXPECT_FALSE(h.m_pKernel->GetTimerQueue().IsTimerSet(tmrCall, 20, 3, 0));

  const uint8_t abMedia[5] = {1, 2, 3, 4, 5};
  // The first data from the peer does two things: its 5 bytes reach the call in slot 7, and the
  // call is marked as having reached its peer, which is logged once.
  h.m_pKernel->OnMessageReceived(0x40, 7, abMedia, 5, true, 9);
  EXPECT_EQ(5u, pCall->m_nMediaBytes);
  EXPECT_TRUE(pCall->m_fields.bPeerReached);
  EXPECT_EQ(1u, h.m_host.LogLinesWith("P2P communication established").size());

  h.m_pKernel->AnswerCall(7);  // outbound: nothing
  EXPECT_TRUE(pCall->m_events.empty());
  // No delay is passed in, so the 2000 found on the call is the kernel's own choice.
  h.m_pKernel->EndAllCalls(eEndCauseLoggedOff, false);
  EXPECT_EQ(eEndCauseLoggedOff, pCall->m_nHangupCause);
  EXPECT_EQ(2000, pCall->m_nHangupDelay);
}

// The phone book reminder (timer 7) runs for a number's call only, and
// only while the user's phone book setting is on; it fires once, after the
// delay the main window gives.
TEST_F(KernelCalls, ThePhoneBookReminderRunsForANumbersCallWhileTheSettingIsOn) {
  const struct {
    const char* pszName;
    int32_t nType;
    bool bSetting;
    bool bReminded;
  } aCases[] = {
      {"outgoing number", eOutboundPstn, true, true},
      {"incoming number", eInboundPstn, true, true},
      {"user to user", eOutboundP2P, true, false},
      {"setting off", eOutboundPstn, false, false},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszName);
    for (auto& pObject : h.Transport().m_apObjects) pObject = nullptr;
    CStubCall* pCall = Place(5, c.nType, eCallConnected, 2);
    h.m_host.m_bAutoPhonebook = c.bSetting;
    h.m_pKernel->StartCallUiTimer(5, 3000);
    // The delay is tried on both sides of its edge: nothing at 2999 ms, the reminder at 3000.
    // Another 6000 ms, twice the delay, would show a second one if the timer repeated. It also
    // means no timer runs on into the next row, which uses slot 5 again.
    h.Advance(2999);
    EXPECT_TRUE(pCall->m_timers.empty());
    h.Advance(1);
    EXPECT_EQ(c.bReminded ? std::vector<uint32_t>{7} : std::vector<uint32_t>{}, pCall->m_timers);
    h.Advance(6000);
    EXPECT_EQ(c.bReminded ? 1u : 0u, pCall->m_timers.size());
  }
}

TEST_F(KernelCalls, CallSignallingCarriesWhatTheCallsNeed) {
  CStubCall* pPstn = Place(2, eOutboundPstn, eCallLocalStarting, 2);
  pPstn->m_fields.strNumber = "+31201234567";
  pPstn->m_fields.strStartText1 = "Mic";
  pPstn->m_fields.strStartText2 = "Speaker";
  pPstn->m_fields.nWan = 3;
  // The gateway number comes from a switch, as text, and has to arrive as the number 17. The WAN
  // number is taken from the call's own field, so bFromOption stays false.
  h.m_host.m_switches["gateway"] = "17";
  h.Transport().m_addressRecord.nNatType = 4;
  Zel::Ng::Signalling::TP2PAddressInfo offer;
  offer.nCodecCount = 2;
  ASSERT_TRUE(h.m_pKernel->SendCallStart(*pPstn, offer));
  const auto& start = *h.Transport().LastOfType(MT_CALL_SETUP)->pMessage;
  EXPECT_EQ(2u, start.m_ieDestinationV1.nType);
  EXPECT_EQ("+31201234567", start.m_ieDestinationV1.strDestination.Std());
  EXPECT_EQ(17u, start.m_ieGatewaySpecifierV1.nValue);
  EXPECT_FALSE(start.m_ieWanSpecifierV2.bFromOption);
  EXPECT_EQ(3u, start.m_ieWanSpecifierV2.nWan);
  EXPECT_EQ(4u, start.m_iePSTNCallStartStatsV1.nCallerNatType);
  EXPECT_EQ("alice", start.m_ieSourceV3.strUserName.Std());
  EXPECT_FALSE(start.m_ieHeaderV2.bPeerToPeer);

  EXPECT_FALSE(h.m_pKernel->SendCallMessage303(*pPstn));  // an outbound call does not ring here

  const CString strText = "bye";
  // The flag asks for a response, and the element is present only when it is true: the second
  // release, sent with false, must lack it. The statistics are fetched from the call while the
  // message is built.
  ASSERT_TRUE(h.m_pKernel->SendCallEnd(*pPstn, true, 16, 4, &strText));
  const auto& end = *h.Transport().LastOfType(MT_CALL_RELEASE)->pMessage;
  EXPECT_TRUE(end.IsPresent(CVoipSignalingMessageV2::eResponseRequiredV1));
  EXPECT_EQ(16u, end.m_ieEndCauseV1.nCause);
  EXPECT_EQ("bye", end.m_ieEndCauseV1.strText.Std());
  EXPECT_EQ(11u, end.m_iePSTNCallEndStatsV1.nFramesReceived);
  EXPECT_EQ(55u, end.m_iePSTNCallEndStatsV1.nFramesLost);
  ASSERT_TRUE(h.m_pKernel->SendCallEnd(*pPstn, false, 1, 4, nullptr));
  EXPECT_FALSE(h.Transport().LastOfType(MT_CALL_RELEASE)->pMessage->IsPresent(CVoipSignalingMessageV2::eResponseRequiredV1));

  // A P2P call's messages carry the peer's identity and the call's own
  // sequence numbers; one to a SIP party goes by way of the server.
  CStubCall* pPeer = Place(6, eInboundP2P, eCallLocalRinging, 1);
  pPeer->m_fields.strOtherPartyName = "heidi";
  pPeer->m_fields.nClientIdentifier = 0x1122334455667788ull;
  pPeer->m_fields.nSequence = 40;
  // The message takes the call's number and the call then moves on: 40 is sent and 41 is left for
  // the next message. The channel is the call's own slot, 6.
  ASSERT_TRUE(h.m_pKernel->SendCallMessage303(*pPeer));
  const auto& sent = *h.Transport().LastOfType(MT_CALL_RINGING);
  EXPECT_TRUE(sent.pMessage->m_ieHeaderV2.bPeerToPeer);
  EXPECT_EQ(40u, sent.pMessage->m_ieHeaderV2.nSequenceNumber);
  EXPECT_EQ(41u, pPeer->m_fields.nSequence);
  EXPECT_EQ(6, sent.nChannel);
  EXPECT_EQ("heidi", sent.pMessage->m_ieUsernameV1.strText.Std());
  EXPECT_EQ(0x1122334455667788ull, sent.pMessage->m_ieClientIdentifierV1.nId);
  EXPECT_TRUE(sent.pMessage->IsPresent(CVoipSignalingMessageV2::eSourceV3));
  // The call type is still user to user; the other party's type alone turns the route to the
  // server.
  pPeer->m_fields.nOtherPartyType = 3;
  ASSERT_TRUE(h.m_pKernel->SendCallMessage304(*pPeer));
  EXPECT_EQ(IKernelTransport::eRouteServer, h.Transport().LastOfType(MT_CALL_CONNECT)->nRoute);

  // A failed send to a peer leaves the server session alone.
  h.Transport().m_bSendOk = false;
  // The order matters here. The failed send to the peer must come first, because the failed status
  // message to the server ends the session and leaves the state at null.
  EXPECT_FALSE(h.m_pKernel->SendCallMessage307(*pPeer));
  EXPECT_TRUE(h.m_pKernel->IsLoggedOn());
  EXPECT_FALSE(h.m_pKernel->SetUserStatus(eStatusBusy));  // a failed send to the server does not
  EXPECT_EQ(eStateNull, h.m_pKernel->GetState());
}

}  // namespace
