// The connection machine against a scripted server: the logon road and its
// notifications, the choice of method and server, reconnects with their
// back-off, the heartbeat, log-off, registration, and the events the
// machine does not expect.
#include <gtest/gtest.h>

#include "kernel/kernel_random.h"
#include "kernel/kernel_strings.h"
#include "kernel/testing/kernel_harness.h"
#include "records/file_system.h"

namespace {

using Zel::Kernel::Testing::CKernelHarness;
using Zel::Kernel::Testing::TSentMessage;

// Observers get the connection state in wParam, one message for each change, so this list is the
// path of states in the order the window saw it.
std::vector<int32_t> ObserverStates(CKernelHarness& h, TWindowHandle hWindow) {
  std::vector<int32_t> states;
  for (const auto& message : h.m_windows.To(hWindow)) states.push_back(int32_t(message.wParam));
  return states;
}

TEST(KernelConnection, UdpLogonTellsTheWindowsInOrder) {
  CKernelHarness h;
  ASSERT_TRUE(h.Init());
  // The handle is just a key in the fake windows' map and stands for no real window. It is entered
  // in the map as existing before the kernel is told of the observer.
  const TWindowHandle hObserver = reinterpret_cast<TWindowHandle>(0x2000);
  h.m_windows.m_windows[hObserver] = true;
  h.m_pKernel->RegisterObserver(true, hObserver, 0x9000);
  h.m_host.m_switches["udp"] = "";
  CString strPassword = "secret";
  h.m_pKernel->Logon("alice", strPassword);
  // The lookup is waited for, not expected as soon as Logon returns. From here the test plays the
  // resolver and the transport itself, by calling OnAddressResolved and OnNatResult.
  ASSERT_TRUE(h.WaitFor([&] { return !h.Resolver().m_lookups.empty(); }));
  const auto& lookup = h.Resolver().m_lookups.back();
  // The server of the pair is drawn at random, so either label is right.
  EXPECT_TRUE(lookup.strLabel == "connectionserver1" || lookup.strLabel == "connectionserver2");
  EXPECT_EQ(0x10000001u, lookup.nFlags);
  EXPECT_EQ(11113, lookup.nPort);
  EXPECT_FALSE(lookup.bFinal);
  EXPECT_EQ("alice", h.m_host.m_strReportUser.Std());
  EXPECT_EQ(1u, h.Settings().m_loads.size());

  TServerAddress address;
  address.nAddress = 0x0100007F;
  address.nPort = 11113;
  h.m_pKernel->OnAddressResolved("connectionserver1", 0, address);
  EXPECT_EQ(11113, h.Transport().m_server.nPort);
  // The connect message waits for the result of the address test. Pump then carries the scripted
  // server's answers back, which takes the kernel through the connect reply and the logon reply.
  h.m_pKernel->OnNatResult(0);
  h.Pump();
  ASSERT_TRUE(h.m_pKernel->IsLoggedOn());

  // The two windows are told different things. The main window gets four notifications, the
  // observer three states, because eNotifyBeforeLoggingOn announces a step and not a change of
  // state.
  EXPECT_EQ((std::vector<int32_t>{eNotifyConnecting, eNotifyBeforeLoggingOn, eNotifyLoggingOn, eNotifyLoggedOn}),
            h.m_windows.Codes());
  EXPECT_EQ((std::vector<int32_t>{eStateConnecting, eStateLoggingOn, eStateLoggedOn}), ObserverStates(h, hObserver));
  ASSERT_EQ(MT_LOGON_REPLY, h.m_windows.To(h.m_windows.m_hMain).back().nMessageType);

  const TSentMessage* pConnect = h.Transport().LastOfType(MT_CONNECT);
  const TSentMessage* pLogon = h.Transport().LastOfType(MT_LOGON);
  ASSERT_TRUE(pConnect && pLogon);
  // The connect message goes out unencrypted because it carries the key that the exchange needs.
  // The logon follows it encrypted, with the next sequence number and the session id, so the
  // password is not sent before there is a key.
  EXPECT_FALSE(pConnect->bEncrypt);
  EXPECT_EQ(0u, pConnect->pMessage->m_ieHeaderV2.nSequenceNumber);
  EXPECT_EQ(84u, pConnect->pMessage->m_ieCryptoKeyV1.nLength);
  EXPECT_TRUE(pLogon->bEncrypt);
  EXPECT_EQ(1u, pLogon->pMessage->m_ieHeaderV2.nSequenceNumber);
  EXPECT_EQ(0x1234u, pLogon->pMessage->m_ieHeaderV2.nSessionId);
  const CVoipSignalingMessageV2& logon = *pLogon->pMessage;
  EXPECT_EQ("secret", logon.m_iePasswordV1.strText.Std());
  EXPECT_EQ(uint32_t(eStatusOnline), logon.m_ieUserstatusV2.nStatus);
  EXPECT_EQ(100, logon.m_ieProductInfoV1.nProduct);
  EXPECT_EQ(580, logon.m_ieProductInfoV1.nProduct2);
  EXPECT_EQ(156, logon.m_ieWxxInfoV1.nValue2);
  EXPECT_EQ(4u, logon.m_ieLogonMediaInfoV1.anCodecs[0]);
  EXPECT_EQ(9u, logon.m_ieLogonMediaInfoV1.anCodecs[1]);  // the default speed's order
  EXPECT_TRUE(logon.IsPresent(CVoipSignalingMessageV2::eUniqueIdV1));
  EXPECT_EQ(0u, logon.m_ieUniqueIdV1.strText.Find("PK:00010203"));
  EXPECT_EQ(1u, logon.m_ieProcessVersionV1.nFormat);
  EXPECT_TRUE(logon.IsPresent(CVoipSignalingMessageV2::eMacAddressV1));
  EXPECT_EQ("alice", h.m_pKernel->GetUserName().Std());
  // The key exchange installed the server's key on the link.
  EXPECT_EQ(&h.Keys(), h.Transport().m_pServerKey);
  EXPECT_EQ(76u, h.Keys().m_imported.size());
}

TEST(KernelConnection, LogonSwitchesChooseStatusAndCodecs) {
  CKernelHarness h;
  ASSERT_TRUE(h.Init());
  // The switches and the speed end up in the logon message itself, so they have to be set before
  // LogOn.
  h.m_host.m_switches["status"] = "AWAY";
  h.m_host.m_switches["logonsilent"] = "";
  h.m_pKernel->SetConnectionSpeed(1);
  ASSERT_TRUE(h.LogOn());
  const CVoipSignalingMessageV2& logon = *h.Transport().LastOfType(MT_LOGON)->pMessage;
  EXPECT_EQ(uint32_t(eStatusAway), logon.m_ieUserstatusV2.nStatus);
  EXPECT_TRUE(logon.m_ieUserstatusV2.bSilent);
  // At speed 1 codec 10 comes second and 9 fourth. With the default speed, as the UDP test shows,
  // the list begins 4, 9.
  EXPECT_EQ((std::vector<uint32_t>{4, 10, 3, 9}),
            std::vector<uint32_t>(logon.m_ieLogonMediaInfoV1.anCodecs, logon.m_ieLogonMediaInfoV1.anCodecs + 4));
}

// The own picture lives in the user's folder, under "My Display Pictures",
// where the picture dialog stores it; the logon announces its byte sum.
TEST(KernelConnection, LogonAnnouncesTheSumOfTheOwnPictureInTheUsersFolder) {
  CKernelHarness h;
  ASSERT_TRUE(h.Init());
  // The setting holds the name without its extension; the file looked for is me.png.
  h.Settings().m_strMyPicture = "me";
  const CString strPath = Zel::Calls::JoinPath(Zel::Calls::JoinPath(Zel::Calls::JoinPath("data", "alice"), "My Display Pictures"), "me.png");
  ASSERT_TRUE(h.m_files.EnsureFolder(Zel::Calls::JoinPath(Zel::Calls::JoinPath("data", "alice"), "My Display Pictures")));
  // The length is given so that the string holds exactly these three bytes. The last has its high
  // bit set on purpose: summed as unsigned bytes they make 1 + 2 + 255 = 258, while a signed char
  // would turn 255 into -1 and give 2.
  ASSERT_TRUE(h.m_files.WriteWholeFile(strPath, std::string("\x01\x02\xff", 3)));
  ASSERT_TRUE(h.LogOn());
  const CVoipSignalingMessageV2& logon = *h.Transport().LastOfType(MT_LOGON)->pMessage;
  ASSERT_TRUE(logon.IsPresent(CVoipSignalingMessageV2::eDisplayPictureChecksumV1));
  EXPECT_EQ(258u, logon.m_ieDisplayPictureChecksumV1.nValue);
  CString strFound;
  ASSERT_TRUE(h.m_pKernel->GetOwnDisplayPicturePath("me", strFound));
  EXPECT_EQ(strPath.Std(), strFound.Std());
}

// Each row forces a method in its own way: the https switch and the Ctrl key lead to TCP on port
// 443, the udp switch to UDP on 11113. The method also decides the lookup's flags, its bFinal and
// the family of server names.
TEST(KernelConnection, MethodAndServerChoice) {
  const struct {
    const char* pszSwitch;
    const char* pszValue;
    bool bControl;
    bool bTcp;
  } aCases[] = {{"https", "", false, true}, {nullptr, nullptr, true, true}, {"udp", "", false, false}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszSwitch ? c.pszSwitch : "ctrl");
    CKernelHarness h;
    ASSERT_TRUE(h.Init());
    if (c.pszSwitch) h.m_host.m_switches[c.pszSwitch] = c.pszValue;
    h.m_host.m_bControl = c.bControl;
    CString strPassword = "pw";
    h.m_pKernel->Logon("bob", strPassword);
    ASSERT_TRUE(h.WaitFor([&] { return !h.Resolver().m_lookups.empty(); }));
    const auto& lookup = h.Resolver().m_lookups.back();
    EXPECT_EQ(c.bTcp ? IKernelTransport::eTcp : IKernelTransport::eUdp, h.Transport().m_nMethod);
    EXPECT_EQ(c.bTcp ? 443 : 11113, lookup.nPort);
    EXPECT_EQ(c.bTcp ? 0x10000000u : 0x10000001u, lookup.nFlags);
    EXPECT_EQ(c.bTcp, lookup.bFinal);
    // The last character is the digit of the server drawn at random, so it is cut off before
    // comparing: "connectiontcp1" and "connectiontcp2" both become "connectiontcp".
    EXPECT_EQ(c.bTcp ? "connectiontcp" : "connectionserver", lookup.strLabel.Left(lookup.strLabel.GetLength() - 1).Std());
  }

  // A fixed server and port: resolved at once, whatever the method.
  CKernelHarness h;
  ASSERT_TRUE(h.Init());
  h.m_host.m_switches["server"] = "x.example";
  h.m_host.m_switches["port"] = "5000";
  // https would choose port 443; the port switch wins over it. The name goes to the plain resolver
  // and no lookup by label is made.
  h.m_host.m_switches["https"] = "";
  ASSERT_TRUE(h.StartLogon());
  EXPECT_EQ("x.example", h.Resolver().m_resolved.back().Std());
  EXPECT_EQ(5000, h.Transport().m_server.nPort);
  EXPECT_TRUE(h.Resolver().m_lookups.empty());
}

TEST(KernelConnection, FailedConnectsAlternateMethodAndServer) {
  // With no wait after a failed address lookup, the back-off is the only delay the loop has to
  // step over.
  CKernelHarness h([](TKernelServices& services) { services.timings.nAddressFailWaitMs = 0; });
  ASSERT_TRUE(h.Init());
  CString strPassword = "pw";
  h.m_pKernel->Logon("carol", strPassword);
  ASSERT_TRUE(h.WaitFor([&] { return h.Resolver().m_lookups.size() == 1; }));
  std::vector<CString> labels{h.Resolver().m_lookups[0].strLabel};
  std::vector<int32_t> methods{h.Transport().m_nMethod};
  for (int i = 1; i <= 4; ++i) {
    // The address lookup fails: NULL with the reason, then the back-off.
    h.m_pKernel->OnAddressResolved("", 1, TServerAddress());
    // The attempt is counted when the reconnect timer is started, not when the new connect begins,
    // so the counter is already up before time advances.
    EXPECT_EQ(i, h.m_pKernel->GetReconnectAttempts());
    EXPECT_TRUE(h.m_pKernel->IsConnecting());
    // The first four delays are 2500 ms plus a draw below 7500, so at most 9999 ms, and 10000 is
    // enough to fire the timer whatever was drawn.
    h.Advance(10000);  // the longest of the first four delays
    ASSERT_TRUE(h.WaitFor([&] { return h.Resolver().m_lookups.size() == size_t(i + 1); }));
    labels.push_back(h.Resolver().m_lookups.back().strLabel);
    methods.push_back(h.Transport().m_nMethod);
  }
  // The method changes after every second connect while the server changes with each one, so both
  // servers of a pair are tried over one method before the other method gets its turn.
  EXPECT_EQ((std::vector<int32_t>{0, 0, 1, 1, 0}), methods);  // UDP, then UDP, TCP, TCP, UDP
  for (size_t i = 1; i < labels.size(); ++i)
    EXPECT_NE(labels[i - 1].Right(1), labels[i].Right(1)) << "each connect takes the other server";
  const auto codes = h.m_windows.Codes();
  EXPECT_EQ(4, std::count(codes.begin(), codes.end(), int32_t(eNotifyDisconnected)));
  EXPECT_EQ(0, std::count(codes.begin(), codes.end(), int32_t(eNotifyReconnectDelay)));  // the first four are quiet
}

TEST(KernelConnection, BackoffGrowsAndIsReportedFromTheFifthAttempt) {
  CKernelHarness h;
  ASSERT_TRUE(h.Init());
  std::vector<intptr_t> delays;
  // Starting the reconnect timer is what counts an attempt and draws its delay, so no connection
  // has to fail here. Thirteen starts with the first four unreported leave nine delays: indexes 0
  // to 3 are attempts 5 to 8, and index 8 is attempt 13.
  for (int i = 1; i <= 13; ++i) {
    // Without this the reports of earlier rounds would be collected again in every later one.
    h.m_windows.Clear();
    h.m_pKernel->StartTimer(tmrReconnect);
    for (const auto& message : h.m_windows.To(h.m_windows.m_hMain))
      if (message.wParam == eNotifyReconnectDelay) delays.push_back(message.lParam);
  }
  ASSERT_EQ(9u, delays.size());
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_GE(delays[i], 30000);
    EXPECT_LE(delays[i], 59999);
  }
  EXPECT_GE(delays[8], 600000);
  // The last tier is drawn in whole seconds: 600000 plus at most 1199 steps of 1000 makes 1799000.
  EXPECT_LE(delays[8], 1799000);
  EXPECT_EQ(0, delays[8] % 1000);
  // Stopping the timer also sets the count of attempts back to zero, so the next failure starts at
  // the shortest delays again.
  h.m_pKernel->StopTimer(tmrReconnect);
  EXPECT_EQ(0, h.m_pKernel->GetReconnectAttempts());
}

// The delay of every attempt from the first to the fourteenth, so each
// tier at both of its ends, read off the timer queue: with the kernel's
// generator seeded as the harness seeds it, the draws are known. The first
// draw picks the server of a pair; each attempt then draws once.
TEST(KernelConnection, BackoffDelaysAtTheEdgesOfEachTier) {
  CKernelHarness h;
  ASSERT_TRUE(h.Init());
  // A second generator with the same seed gives the same draws as the kernel's as long as both are
  // asked equally often. One more or one fewer draw in the kernel before or between attempts would
  // shift all expected delays after it.
  CKernelRandom twin(h.m_factory.RandomSeed());
  twin.Below(2);
  const struct {
    // A delay is the minimum plus a draw below nSteps times the step. In the third tier the
    // largest is 120000 + 179 * 1000 = 299000 ms.
    uint32_t nMinimumMs, nSteps, nStepMs;
  } aTiers[] = {{2500, 7500, 1}, {30000, 30000, 1}, {120000, 180, 1000}, {600000, 1200, 1000}};
  CTimerQueue& timers = h.m_pKernel->GetTimerQueue();
  for (uint32_t nAttempt = 1; nAttempt <= 14; ++nAttempt) {
    SCOPED_TRACE(testing::Message() << "attempt " << nAttempt);
    // Attempts 1 to 4, 5 to 8 and 9 to 12 use the first three tiers; from 13 on the last one
    // applies.
    const size_t nTier = nAttempt <= 4 ? 0 : nAttempt <= 8 ? 1 : nAttempt <= 12 ? 2 : 3;
    const uint32_t nExpected = aTiers[nTier].nMinimumMs + twin.Below(aTiers[nTier].nSteps) * aTiers[nTier].nStepMs;
    h.m_windows.Clear();
    h.m_pKernel->StartTimer(tmrReconnect);
    EXPECT_EQ(int32_t(nAttempt), h.m_pKernel->GetReconnectAttempts());
    // Reported from the fifth attempt on.
    std::vector<intptr_t> reported;
    for (const auto& message : h.m_windows.To(h.m_windows.m_hMain))
      if (message.wParam == eNotifyReconnectDelay) reported.push_back(message.lParam);
    EXPECT_EQ(nAttempt >= 5 ? std::vector<intptr_t>{intptr_t(nExpected)} : std::vector<intptr_t>{}, reported);

    uint32_t anKey[4];
    // Moves the clock alone, and the test takes the expired timer off the queue itself. No
    // reconnect runs in between, so the next StartTimer is simply the next attempt. One
    // millisecond short of the delay nothing may have expired yet.
    h.m_ticks.Advance(nExpected - 1);
    EXPECT_FALSE(timers.GetExpiredTimer(anKey[0], anKey[1], anKey[2], anKey[3]));
    h.m_ticks.Advance(1);
    ASSERT_TRUE(timers.GetExpiredTimer(anKey[0], anKey[1], anKey[2], anKey[3]));
    EXPECT_EQ(uint32_t(tmrReconnect), anKey[0]);
  }
  h.m_pKernel->StopTimer(tmrReconnect);
  EXPECT_EQ(0, h.m_pKernel->GetReconnectAttempts());
}

// Messages to the server are numbered from 0 with each connect message:
// the session before a reconnect and the one after it both count 0, 1, 2 ...
TEST(KernelConnection, SequenceNumbersStartAgainAfterAReconnect) {
  CKernelHarness h;
  ASSERT_TRUE(h.Init());
  ASSERT_TRUE(h.LogOn());
  h.Advance(30000);
  h.Advance(30000);
  // After two answered heartbeats the third goes unanswered. It is sent by the next 30 seconds,
  // and 60 seconds later the kernel gives up the link.
  h.m_server.bAnswerHeartbeats = false;
  h.Advance(30000);
  h.Advance(60000);
  ASSERT_EQ(eStateNull, h.m_pKernel->GetState());
  h.m_server.bAnswerHeartbeats = true;
  // Covers the first tier's longest delay, 9999 ms, so the reconnect timer has fired by now.
  h.Advance(10000);
  ASSERT_TRUE(h.WaitFor([&] { return h.Transport().m_nServerAddressCalls == 2; }));
  h.m_pKernel->OnNatResult(0);
  h.Pump();
  ASSERT_TRUE(h.m_pKernel->IsLoggedOn());
  h.Advance(30000);

  std::vector<std::vector<uint32_t>> sessions;
  for (const TSentMessage& sent : h.Transport().m_sent) {
    // Leaves out messages sent on a call's channel, since those carry the call's own sequence
    // numbers.
    if (sent.nChannel != -1) continue;
    // A connect message opens a new list. The numbers inside a list must then equal their index,
    // so a gap, a repeat or a count carried over from the old session would all show.
    if (sent.Type() == MT_CONNECT) sessions.emplace_back();
    ASSERT_FALSE(sessions.empty()) << "a message before the first connect";
    sessions.back().push_back(sent.pMessage->m_ieHeaderV2.nSequenceNumber);
  }
  ASSERT_EQ(2u, sessions.size());
  for (const std::vector<uint32_t>& numbers : sessions) {
    ASSERT_GE(numbers.size(), 3u);  // connect, logon, a heartbeat at least
    for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(uint32_t(i), numbers[i]);
  }
}

TEST(KernelConnection, RefusedLogonEndsWithoutReconnect) {
  CKernelHarness h;
  ASSERT_TRUE(h.Init());
  // The server answers the connect but refuses the logon. Trying again would get the same answer,
  // so this ends at null with no reconnect timer, unlike a link that fails.
  h.m_server.nLogonResult = 2;
  EXPECT_FALSE(h.LogOn());
  EXPECT_EQ(eStateNull, h.m_pKernel->GetState());
  const auto codes = h.m_windows.Codes();
  EXPECT_EQ(eNotifyLogonFailed, codes.back());
  EXPECT_FALSE(h.m_pKernel->IsConnecting());  // no reconnect timer
}

TEST(KernelConnection, ConnectResult16RetriesSixTimes) {
  CKernelHarness h;
  ASSERT_TRUE(h.Init());
  // Seven such replies are one more than the kernel will retry: the first connect and six retries
  // make seven connect messages, and the reply to the last counts as a failure.
  h.m_server.nConnectResults16 = 7;
  h.m_host.m_switches["server"] = "127.0.0.1";
  ASSERT_TRUE(h.StartLogon());
  h.m_pKernel->OnNatResult(0);
  // Each retry downloads the configuration again before it connects.
  for (int nConnects = 1; nConnects <= 7; ++nConnects) {
    h.Pump();
    ASSERT_TRUE(h.WaitFor([&] { return int(h.Transport().SentOfType(MT_CONNECT).size()) >= nConnects; }));
    // After each of the first six replies the kernel starts over and sets the server address anew,
    // so the address test has to be reported again. No further address is awaited after the
    // seventh.
    if (nConnects < 7) {
      ASSERT_TRUE(h.WaitFor([&] { return h.Transport().m_nServerAddressCalls > nConnects; }));
      h.m_pKernel->OnNatResult(0);
    }
  }
  h.Pump();
  EXPECT_EQ(7u, h.Transport().SentOfType(MT_CONNECT).size());
  EXPECT_EQ(eStateNull, h.m_pKernel->GetState());
  // The six retries did not count as reconnect attempts; had they done so, this would be 7.
  EXPECT_EQ(1, h.m_pKernel->GetReconnectAttempts());  // the seventh is a connect failure
}

TEST(KernelConnection, HeartbeatsAndTheServerGoingAway) {
  CKernelHarness h;
  ASSERT_TRUE(h.Init());
  ASSERT_TRUE(h.LogOn());
  EXPECT_EQ(30000, h.m_pKernel->GetHeartbeatInterval());
  // Logging on also starts one determination of the best interval, beginning at the interval in
  // use.
  EXPECT_TRUE(h.Transport().m_determinations.size() == 1 && h.Transport().m_determinations[0] == 30000);
  h.Advance(30000);
  ASSERT_EQ(1, h.m_server.nHeartbeats);
  // An ordinary heartbeat carries no interval. The element is sent when the kernel has to tell the
  // server of an interval it chose itself, as the table test further down shows.
  EXPECT_FALSE(h.Transport().LastOfType(MT_HEARTBEAT)->pMessage->IsPresent(CVoipSignalingMessageV2::eHeartbeatIntervalV1));
  h.Advance(30000);
  EXPECT_EQ(2, h.m_server.nHeartbeats);

  // The server stops answering: no second heartbeat while one is
  // unanswered, and a minute after it was sent the link is given up.
  h.m_server.bAnswerHeartbeats = false;
  h.Advance(30000);
  EXPECT_EQ(3, h.m_server.nHeartbeats);
  // Stops one millisecond before the next heartbeat would be due. The step after it reaches that
  // moment, and the count must stay at 3 because the last one is still unanswered.
  h.Advance(29999);
  EXPECT_EQ(3, h.m_server.nHeartbeats);
  EXPECT_TRUE(h.m_pKernel->IsLoggedOn());
  h.Advance(1);
  EXPECT_EQ(3, h.m_server.nHeartbeats);
  EXPECT_TRUE(h.m_pKernel->IsLoggedOn());
  // Now 60 seconds have passed since the unanswered heartbeat, and the session is dropped with a
  // reconnect on its way.
  h.Advance(30000);
  EXPECT_EQ(eStateNull, h.m_pKernel->GetState());
  EXPECT_EQ(1u, h.m_host.LogLinesWith("SERVER_TIMEOUT: ETimer::tmrHeartbeatResponseTimeout").size());
  EXPECT_TRUE(h.m_pKernel->IsConnecting());
  EXPECT_EQ(1, h.m_pKernel->GetReconnectAttempts());

  // The reconnect logs on again with the stored password.
  h.m_server.bAnswerHeartbeats = true;
  h.Advance(10000);
  ASSERT_TRUE(h.WaitFor([&] { return h.Transport().m_nServerAddressCalls == 2; }));
  h.m_pKernel->OnNatResult(0);
  h.Pump();
  EXPECT_TRUE(h.m_pKernel->IsLoggedOn());
  EXPECT_EQ("stored-secret", h.Transport().LastOfType(MT_LOGON)->pMessage->m_iePasswordV1.strText.Std());
}

TEST(KernelConnection, HeartbeatIntervalFromTheReplyAndTheConfiguration) {
  // As the rows show, the unit is a code: 3 with 30 makes 30000 ms and 4 with 2 makes 120000 ms. A
  // unit of 0 or 1 is not used, and the value beside it is ignored in favour of 20000 ms.
  const struct {
    const char* pszName;
    bool bElement;
    uint32_t nUnit;
    uint32_t nValue;
    const char* pszConfig;
    bool bTcp;
    // In milliseconds. The configuration's value is taken as it stands and only above 900: 900
    // leaves the reply's 30000 in force, 901 replaces it. Over TCP the configured value is not
    // applied.
    int32_t nInterval;
    // The server is told when the interval did not come from its own reply. Whole seconds are
    // sent, so the fallback of 20000 ms is told as 20, and 901 ms is cut down to 0.
    int32_t nToldSeconds;  // -1: no heartbeat with an interval
    // No search for a better interval is made when the configuration fixes one, nor over TCP.
    bool bDetermination;
  } aCases[] = {
      // A reply without the element fails its decoding (the element is
      // mandatory); an unspecified unit stands for it.
      {"unspecified", true, 0, 30, "", false, 20000, 20, true},
      {"nanoseconds", true, 1, 5, "", false, 20000, 20, true},
      {"minutes", true, 4, 2, "", false, 120000, -1, true},
      {"config 900", true, 3, 30, "HEARTBEATINTERVAL=900\n", false, 30000, -1, true},
      {"config 901", true, 3, 30, "HEARTBEATINTERVAL=901\n", false, 901, 0, false},
      {"tcp", true, 3, 30, "HEARTBEATINTERVAL=901\n", true, 30000, -1, false},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszName);
    CKernelHarness h;
    ASSERT_TRUE(h.Init());
    h.m_server.bHeartbeatInterval = c.bElement;
    h.m_server.nIntervalUnit = c.nUnit;
    h.m_server.nIntervalValue = c.nValue;
    // The configuration is downloaded on the way to the logon, so its body has to be in place
    // before LogOn.
    h.m_web.m_strBody = c.pszConfig;
    if (c.bTcp) h.m_host.m_switches["https"] = "";
    ASSERT_TRUE(h.LogOn());
    EXPECT_EQ(c.nInterval, h.m_pKernel->GetHeartbeatInterval());
    const TSentMessage* pTold = h.Transport().LastOfType(MT_HEARTBEAT);
    if (c.nToldSeconds < 0) {
      EXPECT_EQ(nullptr, pTold);
    } else {
      ASSERT_NE(nullptr, pTold);
      EXPECT_EQ(3u, pTold->pMessage->m_ieHeartbeatIntervalV1.nUnit);
      EXPECT_EQ(uint32_t(c.nToldSeconds), pTold->pMessage->m_ieHeartbeatIntervalV1.nValue);
    }
    EXPECT_EQ(c.bDetermination, !h.Transport().m_determinations.empty());
  }
}

TEST(KernelConnection, HeartbeatDeterminationAndServerIntervals) {
  CKernelHarness h;
  ASSERT_TRUE(h.Init());
  ASSERT_TRUE(h.LogOn());
  h.m_pKernel->OnHeartbeatDetermination(6, 20000);  // below the interval: nothing
  EXPECT_EQ(30000, h.m_pKernel->GetHeartbeatInterval());
  h.m_pKernel->OnHeartbeatDetermination(6, 45000);
  EXPECT_EQ(45000, h.m_pKernel->GetHeartbeatInterval());
  // A result with code 7 is taken although 40000 is below the 45000 in force, where code 6 with a
  // lower value changed nothing. The interval is also reported to the server, in milliseconds
  // under unit 2.
  h.m_pKernel->OnHeartbeatDetermination(7, 40000);
  EXPECT_EQ(40000, h.m_pKernel->GetHeartbeatInterval());
  const TSentMessage* pReport = h.Transport().LastOfType(MT_STATISTICS);
  ASSERT_NE(nullptr, pReport);
  EXPECT_EQ(2u, pReport->pMessage->m_ieHeartbeatIntervalV1.nUnit);
  EXPECT_EQ(40000u, pReport->pMessage->m_ieHeartbeatIntervalV1.nValue);

  CVoipSignalingMessageV2 reply = h.m_server.Message(MT_HEARTBEAT_REPLY);
  // In a heartbeat reply an unspecified unit leads to 15000 ms, not to the 20000 that a logon
  // reply falls back to.
  reply.m_ieHeartbeatIntervalV1 = {0, 99};
  reply.SetPresent(CVoipSignalingMessageV2::eHeartbeatIntervalV1);
  h.Deliver(reply);
  EXPECT_EQ(15000, h.m_pKernel->GetHeartbeatInterval());
  reply.m_ieHeartbeatIntervalV1 = {2, 20000};
  h.Deliver(reply);
  EXPECT_EQ(20000, h.m_pKernel->GetHeartbeatInterval());
}

TEST(KernelConnection, HeartbeatResultsRelogonOrDropTheSession) {
  CKernelHarness h;
  ASSERT_TRUE(h.Init());
  ASSERT_TRUE(h.LogOn());
  // Result 16: the server lost the session; a quiet logon as the same user.
  CVoipSignalingMessageV2 reply = h.m_server.Message(MT_HEARTBEAT_REPLY, 16);
  h.Deliver(reply);
  const TSentMessage* pLogoff = h.Transport().LastOfType(MT_LOGOFF);
  ASSERT_NE(nullptr, pLogoff);
  EXPECT_EQ(uint32_t(eLogoffSameUser), pLogoff->pMessage->m_ieReasonV1.nReason);
  // The log-off and the new logon follow from the one reply, with no reconnect delay to step over.
  // The second server address marks the new connect.
  ASSERT_TRUE(h.WaitFor([&] { return h.Transport().m_nServerAddressCalls == 2; }));
  h.m_pKernel->OnNatResult(0);
  h.Pump();
  ASSERT_TRUE(h.m_pKernel->IsLoggedOn());
  const CVoipSignalingMessageV2& logon = *h.Transport().LastOfType(MT_LOGON)->pMessage;
  EXPECT_TRUE(logon.m_ieUserstatusV2.bSilent);
  EXPECT_EQ("stored-secret", logon.m_iePasswordV1.strText.Std());
  EXPECT_EQ("alice", logon.m_ieHeaderV2.strUserName.Std());

  // Result 7 from any message: the server no longer knows the user.
  CVoipSignalingMessageV2 notLoggedOn = h.m_server.Message(MT_HEARTBEAT_REPLY, 7);
  h.Deliver(notLoggedOn);
  EXPECT_EQ(eStateNull, h.m_pKernel->GetState());
  EXPECT_TRUE(h.m_pKernel->IsConnecting());
}

TEST(KernelConnection, LoggedOnElsewhereEndsWithoutReconnect) {
  CKernelHarness h;
  ASSERT_TRUE(h.Init());
  ASSERT_TRUE(h.LogOn());
  CVoipSignalingMessageV2 elsewhere = h.m_server.Message(MT_LOGGED_ON_ELSEWHERE);
  // The session id is checked before the message is acted on, so a late message for an older
  // session cannot end the present one.
  elsewhere.m_ieHeaderV2.nSessionId = 0x9999;  // another session's: dropped
  h.Deliver(elsewhere);
  EXPECT_TRUE(h.m_pKernel->IsLoggedOn());
  elsewhere.m_ieHeaderV2.nSessionId = h.m_server.nSessionId;
  h.Deliver(elsewhere);
  EXPECT_EQ(eStateNull, h.m_pKernel->GetState());
  EXPECT_EQ(eNotifyLoggedOnElsewhere, h.m_windows.Codes().back());
  EXPECT_FALSE(h.m_pKernel->IsConnecting());
  // An hour is longer than the longest back-off of 1799 seconds, so a reconnect that was still
  // pending would have sent a second connect message by now.
  h.Advance(3600000);
  EXPECT_EQ(1u, h.Transport().SentOfType(MT_CONNECT).size());
}

TEST(KernelConnection, LogoffWaitsForTheLastCallAndForgetsTheUser) {
  CKernelHarness h;
  ASSERT_TRUE(h.Init());
  ASSERT_TRUE(h.LogOn());
  // An object whose kind, 99, is none that the kernel need know. A filled slot is enough to hold
  // up the log-off, whatever sits in it.
  struct CBusyChannel : CSignalingObject {
    CBusyChannel() : CSignalingObject(99) {}
  } busy;
  h.Transport().m_apObjects[5] = &busy;
  TCodeText reason;
  reason.nCode = 1;
  reason.strText = "user";
  h.m_pKernel->Logoff(reason);
  EXPECT_EQ(eStateLoggingOff, h.m_pKernel->GetState());
  EXPECT_TRUE(h.Transport().SentOfType(MT_LOGOFF).empty());
  // Giving back the last busy channel is what lets the waiting log-off go on. The reason given to
  // Logoff has to survive the wait, and the message sent now still carries its text.
  h.m_pKernel->ReleaseCallId(5);  // the call gave back its channel
  h.Pump();
  ASSERT_EQ(1u, h.Transport().SentOfType(MT_LOGOFF).size());
  EXPECT_EQ("user", h.Transport().LastOfType(MT_LOGOFF)->pMessage->m_ieReasonV1.strText.Std());
  EXPECT_EQ(eStateNull, h.m_pKernel->GetState());
  EXPECT_EQ("", h.m_pKernel->GetUserName().Std());
  EXPECT_FALSE(h.m_pKernel->IsConnecting());
}

TEST(KernelConnection, ALinkThatClosesWhileLoggingOffEndsTheLogoff) {
  CKernelHarness h;
  ASSERT_TRUE(h.Init());
  ASSERT_TRUE(h.LogOn());
  // With no answer coming, the state stays at logging off until something else ends it, here the
  // closing link.
  h.m_server.bAnswerLogoff = false;
  h.m_pKernel->Logoff(TCodeText());
  EXPECT_EQ(eStateLoggingOff, h.m_pKernel->GetState());
  TTransportStatus closed;
  closed.nCode = 8;
  closed.nChannel = IKernelTransport::kServerLink;
  h.m_pKernel->OnTransportStatus(closed);
  EXPECT_EQ(eStateNull, h.m_pKernel->GetState());
  // If closing the link had left the timer set, it would run out in this time and write its line
  // to the log.
  h.Advance(30000);  // the log-off timer is gone with the log-off
  EXPECT_TRUE(h.m_host.LogLinesWith("tmrLogoffTimeout").empty());
}

TEST(KernelConnection, LogonWhileLoggedOnLogsOffFirst) {
  // User names are compared without regard to case, so "ALICE" is the same user as the logged-on
  // "alice" and only the log-off reason differs. The new logon still sends the name as it was
  // typed.
  const struct {
    const char* pszUser;
    int32_t nReason;
  } aCases[] = {{"ALICE", eLogoffSameUser}, {"dave", eLogoffOtherUser}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszUser);
    CKernelHarness h;
    ASSERT_TRUE(h.Init());
    ASSERT_TRUE(h.LogOn());
    // The count is taken before the second logon, so the wait below ends on the new connect and
    // not on the one LogOn made.
    const int nAddressCalls = h.Transport().m_nServerAddressCalls;
    CString strPassword = "pw2";
    h.m_pKernel->Logon(c.pszUser, strPassword);
    h.Pump();
    EXPECT_EQ(uint32_t(c.nReason), h.Transport().LastOfType(MT_LOGOFF)->pMessage->m_ieReasonV1.nReason);
    ASSERT_TRUE(h.WaitFor([&] { return h.Transport().m_nServerAddressCalls > nAddressCalls; }));
    h.m_pKernel->OnNatResult(0);
    h.Pump();
    EXPECT_TRUE(h.m_pKernel->IsLoggedOn());
    EXPECT_EQ(c.pszUser, h.Transport().LastOfType(MT_LOGON)->pMessage->m_ieHeaderV2.strUserName.Std());
  }
}

TEST(KernelConnection, ALogonAskedForWhileLoggingOffFollowsTheLogoff) {
  CKernelHarness h;
  ASSERT_TRUE(h.Init());
  ASSERT_TRUE(h.LogOn());
  // Keeps the kernel in the logging-off state, so the logon asked for below cannot start yet and
  // has to be remembered.
  h.m_server.bAnswerLogoff = false;
  const int nAddressCalls = h.Transport().m_nServerAddressCalls;
  TCodeText reason;
  reason.nCode = 2;
  reason.strText = "Port settings changed in the options screen";
  h.m_pKernel->Logoff(reason);
  CString strPassword = "stored-secret";
  h.m_pKernel->Logon("alice", strPassword);
  h.Pump();
  EXPECT_EQ(eStateLoggingOff, h.m_pKernel->GetState());
  // The last log-off message still has the first reason, 2. The logon request did not send another
  // with the same-user reason, as it does when the kernel is logged on.
  EXPECT_EQ(2u, h.Transport().LastOfType(MT_LOGOFF)->pMessage->m_ieReasonV1.nReason);
  // The reply held back until now is delivered by hand. It ends the log-off, and the remembered
  // logon starts from there.
  CVoipSignalingMessageV2 logoffReply = h.m_server.Message(MT_LOGOFF_REPLY);
  h.Deliver(logoffReply);
  ASSERT_TRUE(h.WaitFor([&] { return h.Transport().m_nServerAddressCalls > nAddressCalls; }));
  h.m_pKernel->OnNatResult(0);
  h.Pump();
  EXPECT_TRUE(h.m_pKernel->IsLoggedOn());
  EXPECT_EQ("alice", h.Transport().LastOfType(MT_LOGON)->pMessage->m_ieHeaderV2.strUserName.Std());
}

TEST(KernelConnection, RegistrationAnswersItsDialogAndReconnectsWithItsOwnPassword) {
  CKernelHarness h;
  ASSERT_TRUE(h.Init());
  const TWindowHandle hDialog = reinterpret_cast<TWindowHandle>(0x3000);
  h.m_windows.m_windows[hDialog] = true;
  h.m_host.m_switches["server"] = "127.0.0.1";
  CString strPassword = "newsecret";
  // The reply goes back to this dialog as the message given here. The kernel must keep its own
  // copy of the password, since the caller's is wiped before the registration is sent.
  h.m_pKernel->Register(hDialog, Zel::Kernel::Testing::CFakeWindows::kAnswerMessage, "erin", strPassword,
                        "erin@example.org", "Erin", "", "Example", "030 1", "", "Berlin", 1980, 2, 3, 2);
  EXPECT_EQ(0, strPassword[0]);  // the caller's copy is wiped
  ASSERT_TRUE(h.WaitFor([&] { return h.Transport().m_nServerAddressCalls == 1; }));
  // The connect message took the credentials; then the link fails before
  // the reply. The reconnect must register again with the password given.
  h.m_pKernel->OnNatResult(0);
  // The link fails after the connect message has gone out but before Pump brings the reply, so
  // that reply finds the kernel in the null state and must not revive the session.
  h.m_pKernel->OnTransportStatus(TTransportStatus{3});
  h.Pump();  // the late connect reply is ignored
  EXPECT_EQ(eStateNull, h.m_pKernel->GetState());
  h.Advance(10000);
  ASSERT_TRUE(h.WaitFor([&] { return h.Transport().m_nServerAddressCalls == 2; }));
  h.m_pKernel->OnNatResult(0);
  h.Pump();
  ASSERT_TRUE(h.m_pKernel->IsLoggedOn());
  // Two connects but a single registration: the first attempt failed before it got that far.
  ASSERT_EQ(1u, h.Transport().SentOfType(MT_REGISTER).size());
  const CVoipSignalingMessageV2& registration = *h.Transport().LastOfType(MT_REGISTER)->pMessage;
  EXPECT_EQ("newsecret", registration.m_iePasswordV1.strText.Std());
  EXPECT_EQ("erin", registration.m_ieUserInfoV2.strUserName.Std());
  EXPECT_EQ(uint32_t(eNumberHome), registration.m_ieUserInfoV2.aNumbers[0].nType);
  EXPECT_TRUE(registration.IsPresent(CVoipSignalingMessageV2::eCompanyV1));
  // A registration carries no user status, where a logon does.
  EXPECT_FALSE(registration.IsPresent(CVoipSignalingMessageV2::eUserstatusV2));
  const auto answers = h.m_windows.To(hDialog);
  ASSERT_EQ(1u, answers.size());
  EXPECT_EQ(MT_REGISTER_REPLY, answers[0].nMessageType);
  EXPECT_EQ(0u, answers[0].wParam);
}

TEST(KernelConnection, UnexpectedEventsAreLoggedAndErrorsClearTheConnection) {
  CKernelHarness h;
  ASSERT_TRUE(h.Init());
  // An event that a state has no use for is logged and otherwise ignored: this one changes
  // nothing, neither here nor after the logon.
  h.m_pKernel->PostEvent(evtHeartbeatTimeout);
  EXPECT_EQ(1u, h.m_host.LogLinesWith("CONNECTION: Event:HEARTBEAT_TIMEOUT not handled in state:NULL").size());
  ASSERT_TRUE(h.LogOn());
  h.m_pKernel->PostEvent(evtHeartbeatTimeout);
  EXPECT_EQ(1u, h.m_host.LogLinesWith("Event:HEARTBEAT_TIMEOUT not handled in state:LOGGED_ON").size());
  // A late failed address test is expected after a logon, not a fault.
  h.m_pKernel->PostEvent(evtNatFail);
  EXPECT_EQ(1u, h.m_host.LogLinesWith("not handled in state:LOGGED_ON").size());  // only the heartbeat's line
  EXPECT_EQ(eStateLoggedOn, h.m_pKernel->GetState());

  // This unexpected event is an error and is treated harder than the heartbeat's: it is logged,
  // the connection is cleared and no reconnect is started.
  h.m_pKernel->PostEvent(evtHttpsFail);
  EXPECT_EQ(1u, h.m_host.LogLinesWith("Event:HTTPS_FAIL not handled in state:LOGGED_ON").size());
  EXPECT_EQ(eStateNull, h.m_pKernel->GetState());
  EXPECT_FALSE(h.m_pKernel->IsConnecting());
  const size_t nLines = h.m_host.m_log.size();
  h.m_pKernel->SetState(eStateNull, nullptr, 0);  // no change, no line
  EXPECT_EQ(nLines, h.m_host.m_log.size());
}

// A call that gives back its channel posts SESSION_ENDED in whatever state
// the connection is: only a log-off waits for it, and no other state logs
// it as a fault or changes for it.
TEST(KernelConnection, AnEndedSessionIsExpectedInEveryState) {
  CKernelHarness h;
  ASSERT_TRUE(h.Init());
  h.m_host.m_switches["server"] = "127.0.0.1";
  ASSERT_TRUE(h.StartLogon());
  ASSERT_EQ(eStateConnecting, h.m_pKernel->GetState());
  // Posted in the middle of connecting, where it must neither stop the connect nor hurry it on.
  h.m_pKernel->PostEvent(evtSessionEnded);
  EXPECT_EQ(eStateConnecting, h.m_pKernel->GetState());
  h.m_pKernel->OnNatResult(0);
  h.Pump();
  ASSERT_TRUE(h.m_pKernel->IsLoggedOn());
  h.m_pKernel->PostEvent(evtSessionEnded);
  EXPECT_EQ(eStateLoggedOn, h.m_pKernel->GetState());
  // Both posts leave the ordinary line for an event, and the check after it makes sure that
  // neither was called unhandled.
  EXPECT_EQ(2u, h.m_host.LogLinesWith("CONNECTION: event:SESSION_ENDED").size());
  EXPECT_TRUE(h.m_host.LogLinesWith("not handled").empty());
}

TEST(KernelConnection, ConnectingEndsWithinItsWatchdog) {
  CKernelHarness h([](TKernelServices& services) { services.timings.nConnectWatchdogMs = 5000; });
  ASSERT_TRUE(h.Init());
  h.m_host.m_switches["server"] = "127.0.0.1";
  // OnNatResult is left out on purpose: the connect then hangs until the watchdog, shortened to 5
  // seconds above, ends it as a failure with a reconnect.
  ASSERT_TRUE(h.StartLogon());
  h.Advance(5000);  // the transport never reports
  EXPECT_EQ(eStateNull, h.m_pKernel->GetState());
  EXPECT_EQ(1u, h.m_host.LogLinesWith("ETimer::tmrConnectTimeout").size());
  EXPECT_TRUE(h.m_pKernel->IsConnecting());
  bool bReason = false;
  // The reason for the disconnect travels in lParam as the id of a text. One matching message
  // among all those sent to the main window is enough.
  for (const auto& message : h.m_windows.To(h.m_windows.m_hMain))
    bReason |= message.wParam == eNotifyDisconnected && message.lParam == Zel::Kernel::eStrCheckConnection;
  EXPECT_TRUE(bReason);
}

TEST(KernelConnection, AMissingPublicKeyFailsTheConnect) {
  CKernelHarness h;
  ASSERT_TRUE(h.Init());
  // The connect message has to carry the public key, so without one it is not sent at all. The
  // kernel handles this like any failed connect: it goes to null and counts a reconnect attempt.
  h.Keys().m_bHasKey = false;
  h.m_host.m_switches["server"] = "127.0.0.1";
  ASSERT_TRUE(h.StartLogon());
  h.m_pKernel->OnNatResult(3);
  EXPECT_TRUE(h.Transport().SentOfType(MT_CONNECT).empty());
  EXPECT_EQ(eStateNull, h.m_pKernel->GetState());
  EXPECT_EQ(1, h.m_pKernel->GetReconnectAttempts());
}

TEST(KernelConnection, InitFailuresAndShutdown) {
  // The faults are, in order, the transport, the resolver and the key. Init reports which one
  // through the kind; a code comes with the last two, while for the transport it stays at -1.
  const struct {
    int nFault;
    int32_t nKind;
    bool bCode;
  } aCases[] = {{1, 1, false}, {2, 2, true}, {3, 3, true}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nFault);
    CKernelHarness h;
    h.Transport().m_bInitOk = c.nFault != 1;
    h.Resolver().m_bInitOk = c.nFault != 2;
    // The key is made to fail twice in a row, so a second try at getting it fails as well.
    h.Keys().m_nAcquireFailures = c.nFault == 3 ? 2 : 0;
    EXPECT_FALSE(h.Init());
    EXPECT_EQ(c.nKind, h.m_nInitKind);
    EXPECT_EQ(c.bCode, h.m_nInitCode != -1);
  }

  CKernelHarness h;
  ASSERT_TRUE(h.Init());
  ASSERT_TRUE(h.LogOn());
  TCodeText reason;
  reason.nCode = 23;
  // The log-off is sent within this call and carries the reason's code, and the transport is shut
  // down after it.
  h.m_pKernel->Shutdown(reason);
  ASSERT_EQ(1u, h.Transport().SentOfType(MT_LOGOFF).size());
  EXPECT_EQ(23u, h.Transport().LastOfType(MT_LOGOFF)->pMessage->m_ieReasonV1.nReason);
  EXPECT_TRUE(h.Transport().m_bShutdown);
  EXPECT_FALSE(h.m_pKernel->IsInitialised());
  // The kernel is no longer initialised by now, so this must not send another log-off.
  h.m_pKernel->Shutdown(reason);  // a second call does nothing
  EXPECT_EQ(1u, h.Transport().SentOfType(MT_LOGOFF).size());
}

TEST(KernelConnection, WebConfigurationChangesReachTheMainWindow) {
  CKernelHarness h;
  ASSERT_TRUE(h.Init());
  ASSERT_TRUE(h.LogOn());
  // The download ends in its own time, so the test waits for it. The address asked for names the
  // user and the program's version, which is why it cannot be built before the logon names a user.
  ASSERT_TRUE(h.WaitFor([&] { return !h.m_web.m_urls.empty(); }));
  EXPECT_EQ("http://client.phonaro.test/config.aspx?PUN=alice&PV=1.0.1.0", h.m_web.m_urls[0]);
  // Counts the configuration messages among everything the main window received, since the logon's
  // own notifications are in the same list.
  auto changes = [&] {
    int n = 0;
    for (const auto& message : h.m_windows.To(h.m_windows.m_hMain))
      n += message.nMessage == Zel::Kernel::Testing::CFakeWindows::kWebConfigMessage;
    return n;
  };
  EXPECT_EQ(1, changes());  // the first download after a connect always reports a change
}

}  // namespace
