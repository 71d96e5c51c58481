// The P2P machine: each path of its tables as a table of steps, then the
// key exchange, the relay fallback, the route a switch-off of encryption
// must come on, and forwarding.
#include "calls/call_group.h"
#include "calls/tests/call_fixture.h"

namespace Zel::Calls::Testing {
namespace {

using S = TStep;

// A row holds a name, the steps, the state changes expected in order, the messages sent, then the
// end cause and end location. Some rows add how the channel start ends, whether the answer carries
// a key, and the party type in the answer. Cause 0 and location 0 stand in rows whose call is
// still alive after the last step, such as the one that is retried through the relay.
TEST(P2PCallTest, EveryPathOfTheMachine) {
  // The number is the type of party called: 1 for a user, 3 for a SIP party.
  const S kOut{S::eStartOutboundP2P, 1};
  // Reply code 1 accepts the call. The forwarding tests below send 31 instead.
  const S kAccept{S::eMessage, MT_CALL_REPLY, 1};
  const S kRinging{S::eMessage, MT_CALL_RINGING};
  const S kConnect{S::eMessage, MT_CALL_CONNECT};
  // A call hung up here after it rang or connected stays in LocalEnding until this message
  // arrives. Only then does it become Final and send the 20 that closes the row.
  const S kEndOk{S::eMessage, MT_CALL_RELEASE_COMPLETE};
  // Outbound, this step changes no state: RemoteAccepted is left by ringing or connect. Inbound,
  // it moves LocalAccepted to LocalRinging and sends 303.
  const S kTest{S::eTestMessage};
  // In the list of sent messages 301 starts a call and 305 ends it, the r and c values behind it
  // belonging to that 305. 306 appears only where the release step has its flag set to true, so
  // the caller who gives up with false gets none. Holding and resuming here send 307 and 308,
  // while the peer's own hold and resume make this side send nothing. 20 comes last, once the call
  // is Final.
  const std::vector<TPathCase> cases = {
      {"outbound, answered with a key, rings, connected, hung up here",
       {kOut, kAccept, kTest, kRinging, kConnect, {S::eHangup, 1}, kEndOk},
       "Null>LocalStarting LocalStarting>RemoteAccepted RemoteAccepted>RemoteRinging RemoteRinging>Connected "
       "Connected>LocalEnding LocalEnding>Final",
       "301 305 r1 c1 20", 1, 4},
      {"outbound, no packet from the peer within 2 s: again through the relay",
       {kOut, kAccept, {S::eAdvance, 2000}},
       "Null>LocalStarting LocalStarting>RemoteAccepted RemoteAccepted>Null Null>LocalStarting",
       "301 305 r0 c32 301", 0, 0},
      {"outbound, the answer has no key", {kOut, kAccept},
       "Null>LocalStarting LocalStarting>Final", "301 305 r1 c0 20", 26, 4, ICallChannels::eStartOk, false},
      {"outbound to a SIP party: no key needed from the server",
       {{S::eStartOutboundP2P, 3}, kAccept}, "Null>LocalStarting LocalStarting>RemoteAccepted", "301", 0, 0,
       ICallChannels::eStartOk, false, 3},
      {"a SIP party's answer on the peer route still needs a key",
       {{S::eStartOutboundP2P, 1}, {S::eMessage, MT_CALL_REPLY, 1, false, true}},
       "Null>LocalStarting LocalStarting>Final", "301 305 r1 c0 20", 26, 4, ICallChannels::eStartOk, false, 3},
      {"outbound, hung up after the call start: the callee is told", {kOut, {S::eHangup, 1}},
       "Null>LocalStarting LocalStarting>Final", "301 305 r0 c1 20", 1, 4},
      {"outbound, hung up while the public address is pending: nothing to tell",
       {kOut, {S::eHangup, 1}}, "Null>LocalStarting LocalStarting>Final", "20", 1, 4,
       ICallChannels::eStartWaitForResult},
      {"outbound, the public address arrives, then the answer",
       {kOut, {S::ePublicAddress, 0}, kAccept}, "Null>LocalStarting LocalStarting>RemoteAccepted", "301", 0, 0,
       ICallChannels::eStartWaitForResult},
      {"outbound, no public address", {kOut, {S::ePublicAddress, 10}},
       "Null>LocalStarting LocalStarting>Final", "20", 4, 4, ICallChannels::eStartWaitForResult},
      {"outbound, no free call id", {kOut}, "", "", 25, 4, ICallChannels::eStartNoFreeCallId},
      {"outbound, the callee refuses while ringing",
       {kOut, kAccept, kRinging, {S::eMessage, MT_CALL_RELEASE, 1, true}},
       "Null>LocalStarting LocalStarting>RemoteAccepted RemoteAccepted>RemoteRinging RemoteRinging>Final",
       "301 306 20", 24, 5},
      {"outbound, the callee answers without ringing first",
       {kOut, kAccept, kTest, kConnect},
       "Null>LocalStarting LocalStarting>RemoteAccepted RemoteAccepted>Connected", "301", 0, 0},
      {"connected, held here and there, resumed both, ended by the peer",
       {kOut, kAccept, kTest, kRinging, kConnect, {S::eHold}, {S::eMessage, MT_CALL_HOLD}, {S::eResume},
        {S::eMessage, MT_CALL_RESUME}, {S::eMessage, MT_CALL_RELEASE, 1, true}},
       "Null>LocalStarting LocalStarting>RemoteAccepted RemoteAccepted>RemoteRinging RemoteRinging>Connected "
       "Connected>LocalHeld LocalHeld>LocalAndRemoteHeld LocalAndRemoteHeld>RemoteHeld RemoteHeld>Connected "
       "Connected>Final",
       "301 307 308 306 20", 1, 5},
      {"held here, hung up while held",
       {kOut, kAccept, kTest, kConnect, {S::eHold}, {S::eHangup, 1}, kEndOk},
       "Null>LocalStarting LocalStarting>RemoteAccepted RemoteAccepted>Connected Connected>LocalHeld "
       "LocalHeld>LocalEnding LocalEnding>Final",
       "301 307 305 r1 c1 20", 1, 4},
      {"held on both sides, ended by the peer",
       {kOut, kAccept, kTest, kConnect, {S::eHold}, {S::eMessage, MT_CALL_HOLD}, {S::eMessage, MT_CALL_RELEASE, 16, true}},
       "Null>LocalStarting LocalStarting>RemoteAccepted RemoteAccepted>Connected Connected>LocalHeld "
       "LocalHeld>LocalAndRemoteHeld LocalAndRemoteHeld>Final",
       "301 307 306 20", 16, 5},
      {"held by the peer, whose media returns without a resume",
       {kOut, kAccept, kTest, kConnect, {S::eMessage, MT_CALL_HOLD}, {S::eRemoteFrame}},
       "Null>LocalStarting LocalStarting>RemoteAccepted RemoteAccepted>Connected Connected>RemoteHeld "
       "RemoteHeld>Connected",
       "301", 0, 0},
      {"inbound: the test message rings it, answered, ended by the peer",
       {{S::eStartInboundP2P}, kTest, {S::eAnswer}, {S::eMessage, MT_CALL_RELEASE, 1, true}},
       "Null>LocalAccepted LocalAccepted>LocalRinging LocalRinging>Connected Connected>Final", "302 303 304 306 20",
       1, 5},
      {"inbound, the caller gives up while it rings",
       {{S::eStartInboundP2P}, kTest, {S::eMessage, MT_CALL_RELEASE, 1, false}},
       "Null>LocalAccepted LocalAccepted>LocalRinging LocalRinging>Final", "302 303 20", 3, 5},
      {"inbound, refused here while ringing",
       {{S::eStartInboundP2P}, kTest, {S::eHangup, 24}, kEndOk},
       "Null>LocalAccepted LocalAccepted>LocalRinging LocalRinging>LocalEnding LocalEnding>Final",
       "302 303 305 r1 c24 20", 24, 4},
  };
  // The recorded cause depends on the state in which a release arrives, not just on the cause it
  // carries. A release with cause 1 is kept as 1 in a connected call, becomes 24 while an outbound
  // call rings and 3 while an inbound call rings. Location 4 is this side and 5 is the peer. A
  // change to this mapping also changes the texts shown to the user.
  ExpectPaths(cases);
}

// The call is run in two parts so that the offer can be checked on its own before the answer acts
// on keys, channel and engine.
TEST(P2PCallTest, KeyExchangeAndMediaPath) {
  CCallHarness harness;
  harness.Run({{S::eStartOutboundP2P, 1}});
  // The outbound call offers its public key and the P2P codec list.
  ASSERT_EQ(1u, harness.kernel.m_sent.size());
  // The reference points into the container that later messages are added to, so it is used only
  // before the next steps run.
  const TMediaInfo& offer = harness.kernel.m_sent[0].media;
  EXPECT_EQ(5u, offer.nCodecCount);
  EXPECT_EQ(7u, offer.anCodecs[0]);
  // Media goes to the peer here, so the gateway flag must stay off. A call converted by forwarding
  // offers gateway media instead.
  EXPECT_TRUE(offer.bShortForm && offer.bCodecForm && offer.bRtp && !offer.bGatewayRtp);
  harness.Run({{S::eMessage, MT_CALL_REPLY, 1}, {S::eTestMessage}, {S::eMessage, MT_CALL_RINGING},
               {S::eMessage, MT_CALL_CONNECT}});
  // The peer's wrapped key is imported; the channel is connected with it;
  // the engine starts with the answer's first codec on the connect.
  const auto& keys = harness.kernel.m_platform.m_keys.journal;
  // The outbound side acquires its own key first and then imports the peer's. It never creates
  // one: "create" is the entry of the inbound side, tested further down.
  EXPECT_EQ((std::vector<std::string>{"acquire P2P Phonaro 1", "import 8"}), keys);
  // Exactly one connect is expected, and without the word "proxy" that the relay route adds.
  EXPECT_EQ((std::vector<std::string>{"connect 0 mode 1 key"}), harness.kernel.m_channels.m_journal);
  // The engine starts with 2 although the offer began with 7, so starting from the offer's first
  // codec would fail here. The speaker is muted and released again before the start.
  EXPECT_EQ("init mute speaker 1 mute speaker 0 start 2", harness.EngineJournal());
  EXPECT_EQ((std::vector<std::string>{"CODEC:Unknown"}), harness.kernel.m_platform.LogLinesWith("CODEC:"));
}

// The first start goes directly to the peer. When 2000 ms pass after the answer, the call ends
// that attempt and starts again with the proxy flag set.
TEST(P2PCallTest, TheRelayFallbackHappensOnce) {
  CCallHarness harness;
  harness.Run({{S::eStartOutboundP2P, 1}, {S::eMessage, MT_CALL_REPLY, 1}, {S::eAdvance, 2000}});
  // The three messages are the direct start, the end message that gives the callee the reason, and
  // the second start. They are the 301, 305 and 301 of the path table.
  ASSERT_EQ(3u, harness.kernel.m_sent.size());
  EXPECT_FALSE(harness.kernel.m_sent[0].bUseProxy);
  EXPECT_EQ("P2P communication is not possible", harness.kernel.m_sent[1].strText);
  EXPECT_TRUE(harness.kernel.m_sent[2].bUseProxy);
  // The offer goes again as it was.
  EXPECT_EQ(harness.kernel.m_sent[0].media.nChannelByte, harness.kernel.m_sent[2].media.nChannelByte);
  // Through the relay the answer arms no connection timer: nothing more
  // happens when no packet comes.
  CVoipSignalingMessageV2 answer = harness.Answer(1);
  answer.m_ieUseP2PProxyV1 = {true, 0x1234};
  // The value of an element and its presence mark are set separately, so a hand-made message needs
  // both.
  answer.SetPresent(CVoipSignalingMessageV2::eUseP2PProxyV1);
  harness.m_pCall->OnSignalingMessage(answer, true);
  // 5000 ms is well past the 2000 ms that triggered the first fallback. A second one would add
  // messages to the three already counted.
  harness.Run({{S::eAdvance, 5000}});
  EXPECT_EQ(3u, harness.kernel.m_sent.size());
  EXPECT_EQ(eCallRemoteAccepted, harness.m_pCall->GetState());
  // Only the last entry is compared, because the direct attempt left its own connect entry when
  // its answer came.
  EXPECT_EQ("connect 0 mode 1 key proxy", harness.kernel.m_channels.m_journal.back());
}

// A peer that answers after the start's 2 s have run out still gets its
// 2 s from the answer, and the relay is tried after them instead of the
// call waiting for its dialling timeout.
TEST(P2PCallTest, ASlowAnswerStillFallsBackToTheRelay) {
  CCallHarness harness;
  // The answer comes at 2500 ms, so its own 2 s run until 4500 ms. The last advance stops at 4400
  // ms, just before that.
  harness.Run({{S::eStartOutboundP2P, 1}, {S::eAdvance, 2500}, {S::eMessage, MT_CALL_REPLY, 1}, {S::eAdvance, 1900}});
  // Still only the first start: the 2 s that ran out before the answer must not cause a fallback
  // by themselves.
  EXPECT_EQ(1u, harness.kernel.m_sent.size());
  EXPECT_EQ(eCallRemoteAccepted, harness.m_pCall->GetState());
  // These 100 ms reach 4500 ms, the exact end of the 2 s counted from the answer.
  harness.Run({{S::eAdvance, 100}});
  ASSERT_EQ(3u, harness.kernel.m_sent.size());
  EXPECT_EQ("P2P communication is not possible", harness.kernel.m_sent[1].strText);
  EXPECT_TRUE(harness.kernel.m_sent[2].bUseProxy);
}

TEST(P2PCallTest, AnOldPeerWithoutKeyIsNamed) {
  CCallHarness harness;
  // This must be set before the steps run, since the harness builds its answer from it.
  harness.m_bAnswerKey = false;
  harness.Run({{S::eStartOutboundP2P, 1}, {S::eMessage, MT_CALL_REPLY, 1}});
  bool bFound = false;
  // Each notification with this code overwrites the flag, so the last one decides the result.
  for (const TNotification& notification : harness.kernel.m_platform.m_notifications)
    if (notification.nCode == eCallCodeOldPeerText)
      bFound = notification.strText ==
               "The other peer is probably using an old version that does not support encrypted P2P messaging.";
  EXPECT_TRUE(bFound);
  // Index 1 is the end message: without a key the call sends 301, 305 and 20, as in the path
  // table.
  EXPECT_EQ("Missing encryption key", harness.kernel.m_sent[1].strText);
}

// An answer that names a SIP party turns encryption off only when it comes by the server route. By
// the peer route the same answer leaves the call encrypted, so a peer cannot make the media go out
// in clear.
TEST(P2PCallTest, EncryptionIsSwitchedOffOnlyByTheServer) {
  for (bool bFromPeer : {false, true}) {
    SCOPED_TRACE(bFromPeer ? "peer route" : "server route");
    CCallHarness harness;
    // The answer has a key on both routes. Without one the peer route would end the call with
    // cause 26 before the channel is connected, and there would be no journal entry to compare.
    harness.m_bAnswerKey = true;
    harness.m_nAnswerPartyType = 3;
    // A user is called; the answer says a SIP party took it.
    harness.Run({{S::eStartOutboundP2P, 1}, {S::eMessage, MT_CALL_REPLY, 1, false, bFromPeer}});
    // The size is asserted first because the next check reads element 0.
    ASSERT_EQ(1u, harness.kernel.m_channels.m_journal.size());
    EXPECT_EQ(bFromPeer ? "connect 0 mode 1 key" : "connect 0 mode 3 clear", harness.kernel.m_channels.m_journal[0]);
    // The switch-off is logged once on the server route and must leave no line on the peer route.
    EXPECT_EQ(bFromPeer ? 0u : 1u, harness.kernel.m_platform.LogLinesWith("encryption switched off").size());
  }
}

TEST(P2PCallTest, InboundCallAnswersWithOneCodecAndAWrappedKey) {
  CCallHarness harness;
  harness.Run({{S::eStartInboundP2P}});
  // Codec 8 is never chosen: the offer's next usable one goes to the channel
  // and into the answer.
  EXPECT_EQ((std::vector<std::string>{"inbound 0 codec 2", "crypto 0 key"}), harness.kernel.m_channels.m_journal);
  ASSERT_EQ(1u, harness.kernel.m_sent.size());
  // The answer settles on a single codec, where an outbound offer lists five.
  EXPECT_EQ(1u, harness.kernel.m_sent[0].media.nCodecCount);
  EXPECT_EQ(2u, harness.kernel.m_sent[0].media.anCodecs[0]);
  // The inbound side creates the key, which is why the outbound journal shows an import at this
  // place.
  EXPECT_EQ((std::vector<std::string>{"acquire P2P Phonaro 1", "create"}), harness.kernel.m_platform.m_keys.journal);
  // The other party's name is known as soon as the start is handled, before the call rings.
  EXPECT_EQ(CString("31201234567"), harness.m_pCall->GetOtherPartyName());
}

TEST(P2PCallTest, ForwardingMakesAGroupThatTheFirstAnswerWins) {
  CCallHarness harness;
  harness.Run({{S::eStartOutboundP2P, 1}});
  CVoipSignalingMessageV2 forward = harness.Answer(31);
  // The middle of the three destinations is empty and gets no call. That leaves two, which with
  // the callee's own client make ids 1, 2 and 3 beside the first call's 0.
  forward.m_ieStartForwardInfoV1 = {true, true, {"+3111", "", "+3122"}};
  forward.SetPresent(CVoipSignalingMessageV2::eStartForwardInfoV1);
  harness.m_pCall->OnSignalingMessage(forward, true);

  // The first call is converted into a PSTN call that offers gateway media;
  // the callee's client and two destinations get calls of their own, each
  // marked so that they are not forwarded again.
  CCallGroup* pGroup = harness.m_pCall->GetCallGroup();
  ASSERT_NE(nullptr, pGroup);
  EXPECT_EQ(65, pGroup->GetId());
  EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3}), pGroup->GetCallIds());
  EXPECT_EQ(eOutboundPstn, harness.m_pCall->GetCallType());
  EXPECT_EQ("301 309 301 301 301", harness.Sent());
  // Indexes 2 to 4 are the three new starts. Index 0 is the first call's own start, sent before
  // any forwarding was known, and index 1 is the 309.
  for (size_t i = 2; i < 5; ++i) EXPECT_TRUE(harness.kernel.m_sent[i].bOverruleForwarding) << i;
  EXPECT_EQ(CString("friend"), pGroup->GetName());

  // The converted call's answer now runs through the PSTN machine; when
  // one forwarding call connects, the others are ended with cause 31.
  harness.m_pCall->OnSignalingMessage(harness.Answer(1), true);
  // Being accepted does not win the group: call 0 gets this far and call 2 can still go on to
  // connect.
  EXPECT_EQ(eCallRemoteAccepted, harness.m_pCall->GetState());
  CCall* pSecond = harness.kernel.FindCall(2);
  ASSERT_NE(nullptr, pSecond);
  pSecond->OnSignalingMessage(harness.Answer(1), true);
  pSecond->OnTestMessage();
  pSecond->OnSignalingMessage(MakeMessage(MT_CALL_RINGING), true);
  // The connect is the step that decides. Until it arrives the other members stay in the group's
  // race.
  pSecond->OnSignalingMessage(MakeMessage(MT_CALL_CONNECT), true);
  EXPECT_EQ(eCallConnected, pSecond->GetState());
  // The list includes 0, so the converted first call is ended like the forwarding calls that lost.
  for (int32_t nId : {0, 1, 3}) {
    SCOPED_TRACE(nId);
    CCall* pOther = harness.kernel.FindCall(nId);
    ASSERT_NE(nullptr, pOther);
    EXPECT_EQ(eCauseAnsweredElsewhere, pOther->GetEndCause());
  }
}

TEST(P2PCallTest, ForwardingWithoutConversionEndsTheCall) {
  CCallHarness harness;
  // The reply has code 31 but no forwarding element, so there is nothing to convert the call with.
  harness.Run({{S::eStartOutboundP2P, 1}, {S::eMessage, MT_CALL_REPLY, 31}});
  EXPECT_EQ(eCallFinal, harness.m_pCall->GetState());
  // The call ends with cause 25 at the peer's location, 5, and no group is left behind.
  EXPECT_EQ(25, harness.m_pCall->GetEndCause());
  EXPECT_EQ(5, harness.m_pCall->GetEndLocation());
  EXPECT_EQ(nullptr, harness.m_pCall->GetCallGroup());
}

}  // namespace
}  // namespace Zel::Calls::Testing
