// The PSTN machine: each path of its tables, driven by the messages the
// server sends and the clock, checked by the state changes the call logs,
// the messages it sends and how it ended.
#include "calls/tests/call_fixture.h"

namespace Zel::Calls::Testing {
namespace {

using S = TStep;

// Rows have the same layout as in the P2P table but keep the defaults for the channel start. Ends
// that come from the far side carry location 2, the server, where a P2P call has 5.
TEST(PstnCallTest, EveryPathOfTheMachine) {
  const S kOut{S::eStartOutboundPstn};
  // Code 1 accepts. Other codes end the call at once and are translated, not copied: 3 becomes
  // cause 29, 7 becomes 28, and 2 gives cause 0.
  const S kAccept{S::eMessage, MT_CALL_REPLY, 1};
  const S kRinging{S::eMessage, MT_CALL_RINGING};
  const S kConnect{S::eMessage, MT_CALL_CONNECT};
  // A hang-up here waits for this confirmation in LocalEnding. If it never comes, 30000 ms in that
  // state also end the call, as the row with 120 s of ringing shows.
  const S kEndOk{S::eMessage, MT_CALL_RELEASE_COMPLETE};
  // The time limit depends on the state: 30000 ms for the server's answer, 40000 ms from the
  // answer to ringing, 120000 ms of ringing. The cause sent and the cause recorded can differ:
  // hanging up with 1 while an outbound call rings sends c1 but records 3. While an inbound call
  // rings, the same hang-up is turned into 24 in both places. Hold and resume send nothing here,
  // unlike the 307 and 308 of a P2P call.
  const std::vector<TPathCase> cases = {
      {"outbound, connected, hung up here",
       {kOut, kAccept, kRinging, kConnect, {S::eHangup, 1}, kEndOk},
       "Null>LocalStarting LocalStarting>RemoteAccepted RemoteAccepted>RemoteRinging RemoteRinging>Connected "
       "Connected>LocalEnding LocalEnding>Final",
       "301 305 r1 c1 20", 1, 4},
      {"outbound, the person does not exist", {kOut, {S::eMessage, MT_CALL_REPLY, 3}},
       "Null>LocalStarting LocalStarting>Final", "301 20", 29, 2},
      {"outbound, the person is not logged on", {kOut, {S::eMessage, MT_CALL_REPLY, 7}},
       "Null>LocalStarting LocalStarting>Final", "301 20", 28, 2},
      {"outbound, refused without an end cause", {kOut, {S::eMessage, MT_CALL_REPLY, 2}},
       "Null>LocalStarting LocalStarting>Final", "301 20", 0, 2},
      {"outbound, hung up before the answer", {kOut, {S::eHangup, 1}, kEndOk},
       "Null>LocalStarting LocalStarting>LocalEnding LocalEnding>Final", "301 305 r1 c1 20", 1, 4},
      {"outbound, no answer from the server", {kOut, {S::eAdvance, 30000}},
       "Null>LocalStarting LocalStarting>Final", "301 20", 4, 4},
      {"outbound, the gateway never rings", {kOut, kAccept, {S::eAdvance, 40000}},
       "Null>LocalStarting LocalStarting>RemoteAccepted RemoteAccepted>Final", "301 20", 4, 2},
      {"outbound, ringing ended by the server asking for a confirmation",
       {kOut, kAccept, kRinging, {S::eMessage, MT_CALL_RELEASE, -1, true}},
       "Null>LocalStarting LocalStarting>RemoteAccepted RemoteAccepted>RemoteRinging RemoteRinging>Final",
       "301 306 20", 24, 2},
      {"outbound, no answer for 120 s, no confirmation for 30 s",
       {kOut, kAccept, kRinging, {S::eAdvance, 120000}, {S::eAdvance, 30000}},
       "Null>LocalStarting LocalStarting>RemoteAccepted RemoteAccepted>RemoteRinging RemoteRinging>LocalEnding "
       "LocalEnding>Final",
       "301 305 r1 c3 20", 3, 4},
      {"outbound, hung up while ringing: recorded as not answered",
       {kOut, kAccept, kRinging, {S::eHangup, 1}, kEndOk},
       "Null>LocalStarting LocalStarting>RemoteAccepted RemoteAccepted>RemoteRinging RemoteRinging>LocalEnding "
       "LocalEnding>Final",
       "301 305 r1 c1 20", 3, 4},
      {"outbound, connected, ended by the server",
       {kOut, kAccept, kRinging, kConnect, {S::eMessage, MT_CALL_RELEASE, 1, true}},
       "Null>LocalStarting LocalStarting>RemoteAccepted RemoteAccepted>RemoteRinging RemoteRinging>Connected "
       "Connected>Final",
       "301 306 20", 1, 2},
      {"outbound, connected, the kernel logged off",
       {kOut, kAccept, kConnect, {S::eLogOff}, {S::eAdvance, 500}},
       "Null>LocalStarting LocalStarting>RemoteAccepted RemoteAccepted>Connected Connected>Final", "301 20", 22, 4},
      {"outbound, held, resumed, hung up",
       {kOut, kAccept, kConnect, {S::eHold}, {S::eResume}, {S::eHangup, 1}, kEndOk},
       "Null>LocalStarting LocalStarting>RemoteAccepted RemoteAccepted>Connected Connected>LocalHeld "
       "LocalHeld>Connected Connected>LocalEnding LocalEnding>Final",
       "301 305 r1 c1 20", 1, 4},
      {"outbound, held, ended by the server",
       {kOut, kAccept, kConnect, {S::eHold}, {S::eMessage, MT_CALL_RELEASE, 1, false}},
       "Null>LocalStarting LocalStarting>RemoteAccepted RemoteAccepted>Connected Connected>LocalHeld "
       "LocalHeld>Final",
       "301 20", 1, 2},
      {"inbound, rings at the first frame, answered, ended by the server",
       {{S::eStartInboundPstn, 5000}, {S::eRemoteFrame}, {S::eAnswer}, {S::eMessage, MT_CALL_RELEASE, 1, true}},
       "Null>LocalAccepted LocalAccepted>LocalRinging LocalRinging>Connected Connected>Final", "302 303 304 306 20", 1,
       2},
      {"inbound without a media port waits for the session info",
       {{S::eStartInboundPstn, 0}, {S::eMessage, MT_CALL_SESSION_INFO}, {S::eMessage, MT_CALL_RELEASE, -1, false}},
       "Null>RemoteStarting RemoteStarting>LocalAccepted LocalAccepted>Final", "302 20", 1, 2},
      {"inbound, refused by the user while ringing",
       {{S::eStartInboundPstn, 5000}, {S::eRemoteFrame}, {S::eHangup, 1}, kEndOk},
       "Null>LocalAccepted LocalAccepted>LocalRinging LocalRinging>LocalEnding LocalEnding>Final",
       "302 303 305 r1 c24 20", 24, 4},
      {"inbound, the caller gives up while it rings",
       {{S::eStartInboundPstn, 5000}, {S::eRemoteFrame}, {S::eMessage, MT_CALL_RELEASE, 1, false}},
       "Null>LocalAccepted LocalAccepted>LocalRinging LocalRinging>Final", "302 303 20", 3, 2},
  };
  // A release with cause -1 brings no cause of its own, so the state supplies it: 24 while an
  // outbound call rings, 1 in LocalAccepted.
  ExpectPaths(cases);
}

// A lost server link in every state of the machine: the call ends at once
// with cause 4 at the server and sends no end message; LocalEnding keeps the cause of
// its own end, and LocalAccepted, which waits for the gateway's media, does
// not take the event.
TEST(PstnCallTest, AServerTimeOutInEveryState) {
  const S kOut{S::eStartOutboundPstn};
  const S kAccept{S::eMessage, MT_CALL_REPLY, 1};
  const S kRinging{S::eMessage, MT_CALL_RINGING};
  const S kConnect{S::eMessage, MT_CALL_CONNECT};
  // 5000 is a media port, which takes the call straight to LocalAccepted. With 0 it stays in
  // RemoteStarting until the session info comes, and the second row below uses that to reach the
  // state.
  const S kInbound{S::eStartInboundPstn, 5000};
  // The state before the event is part of each row, so that a row whose steps no longer reach its
  // state fails instead of testing another one.
  const struct {
    std::vector<TStep> steps;
    int32_t nStateBefore;
    int32_t nStateAfter;
    int32_t nEndCause;
    int32_t nEndLocation;
  } aCases[] = {
      {{kOut}, eCallLocalStarting, eCallFinal, 4, 2},
      {{{S::eStartInboundPstn, 0}}, eCallRemoteStarting, eCallFinal, 4, 2},
      {{kOut, kAccept, kConnect, {S::eHangup, 1}}, eCallLocalEnding, eCallFinal, 1, 4},
      {{kOut, kAccept, kConnect, {S::eHold}}, eCallLocalHeld, eCallFinal, 4, 2},
      {{kInbound}, eCallLocalAccepted, eCallLocalAccepted, 0, 0},
      {{kOut, kAccept}, eCallRemoteAccepted, eCallFinal, 4, 2},
      {{kInbound, {S::eRemoteFrame}}, eCallLocalRinging, eCallFinal, 4, 2},
      {{kOut, kAccept, kRinging}, eCallRemoteRinging, eCallFinal, 4, 2},
      {{kOut, kAccept, kConnect}, eCallConnected, eCallFinal, 4, 2},
      {{kOut, {S::eMessage, MT_CALL_REPLY, 3}}, eCallFinal, eCallFinal, 29, 2},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(CallStateName(c.nStateBefore));
    // Each row gets a fresh harness, so no timer or sent message of one row reaches the next.
    CCallHarness fixture;
    fixture.Run(c.steps);
    ASSERT_NE(nullptr, fixture.m_pCall);
    // This stops the row before the event is fed in when the steps led to a different state.
    ASSERT_EQ(c.nStateBefore, fixture.m_pCall->GetState());
    // The messages sent so far are copied before the event, so the comparison at the end shows
    // just what the event added.
    const std::string strSent = fixture.Sent();
    fixture.Run({{S::eServerTimeout}});
    EXPECT_EQ(c.nStateAfter, fixture.m_pCall->GetState());
    EXPECT_EQ(c.nEndCause, fixture.m_pCall->GetEndCause());
    EXPECT_EQ(c.nEndLocation, fixture.m_pCall->GetEndLocation());
    // No end message; a call that ends sends its statistics (20) only.
    const bool bEnded = c.nStateBefore != eCallFinal && c.nStateAfter == eCallFinal;
    // For a call that was only started, "301" becomes "301 20". In LocalAccepted the list stays as
    // it was.
    EXPECT_EQ(bEnded ? strSent + " 20" : strSent, fixture.Sent());
  }
}

}  // namespace
}  // namespace Zel::Calls::Testing
