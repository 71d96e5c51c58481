// The TCP engine against loopback servers of the test's own and against
// itself: framings, limits, keep-alive, listening, both connect paths,
// closing and the record pools.
#include "net/zel_async_socket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "event_recorder.h"
#include "nettest/nettest.h"

namespace {

using namespace Zel::Net;

std::string Pattern(size_t n, int nSeed) {
  std::string str(n, '\0');
  for (size_t i = 0; i < n; ++i) str[i] = char((i * 7 + size_t(nSeed) * 13) & 0xFF);
  return str;
}

class TcpEngineTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_server.Start(nettest::CTestServer::eEcho)); }

  bool Start(CZelAsyncSocket& engine, uint32_t nKeepAliveMs = 10000, bool bNotify = false) {
    int32_t nError = -1, nSysError = -1;
    if (!engine.Init(&m_recorder, nKeepAliveMs, 2, -1, bNotify, false, &nError, &nSysError)) return false;
    m_pEngine = &engine;
    return true;
  }

  TConnectionHandle Open(uint16_t nPort, int32_t nFraming, int32_t* pnError = nullptr) {
    TConnectionHandle h = 0;
    int32_t nError = -1, nSysError = -1;
    const bool bOk = m_pEngine->Connect("127.0.0.1", nPort, nullptr, 0, nFraming, &h, nullptr, &nError,
                                        &nSysError, &CEventRecorder::OnLong, &m_recorder);
    if (pnError != nullptr) *pnError = bOk ? 0 : nError;
    return bOk ? h : 0;
  }

  bool Send(TConnectionHandle h, const std::string& str) {
    int32_t nError = -1, nSysError = -1;
    return m_pEngine->Send(h, str.data(), uint32_t(str.size()), nullptr, &nError, &nSysError);
  }

  bool WaitForBytes(TConnectionHandle h, size_t nBytes) {
    return m_recorder.WaitFor([&](const std::vector<TRecordedEvent>& events) {
      size_t n = 0;
      for (const TRecordedEvent& event : events) {
        if (event.nEvent == eData && event.hConnection == h) n += event.strData.size();
      }
      return n >= nBytes;
    });
  }

  nettest::CTestServer m_server;
  CEventRecorder m_recorder;
  CZelAsyncSocket* m_pEngine = nullptr;
};

// Every framing carries messages to the echo server and back, whether the
// echo comes in one piece or one byte at a time.
TEST_F(TcpEngineTest, FramingsThroughAnEchoServer) {
  nettest::CTestServer trickle;
  ASSERT_TRUE(trickle.Start(nettest::CTestServer::eTrickle));
  CZelAsyncSocket engine;
  ASSERT_TRUE(Start(engine));
  const std::vector<std::string> messages = {"x", "", Pattern(4096, 1), Pattern(4097, 2), "last"};
  for (uint16_t nPort : {m_server.Port(), trickle.Port()}) {
    for (int32_t nFraming : {eFramingTyped, eFramingLength, eFramingInclusive}) {
      SCOPED_TRACE(testing::Message() << "framing " << nFraming << (nPort == trickle.Port() ? " trickled" : ""));
      const TConnectionHandle h = Open(nPort, nFraming);
      ASSERT_NE(0u, h);
      ASSERT_TRUE(m_recorder.WaitForEvent(eConnected, h));
      std::vector<std::string> expected;
      for (const std::string& str : messages) {
        if (nFraming == eFramingLength && str.empty()) continue;
        // A byte a send is slow under Wine: the short messages split enough.
        if (nPort == trickle.Port() && str.size() >= 4096) continue;
        ASSERT_TRUE(Send(h, str));
        expected.push_back(str);
      }
      ASSERT_TRUE(m_recorder.WaitFor([&](const std::vector<TRecordedEvent>& events) {
        return CEventRecorder::Count(events, eData, h) >= expected.size();
      }));
      std::vector<std::string> received;
      for (const TRecordedEvent& event : m_recorder.Events(eData, h)) received.push_back(event.strData);
      EXPECT_EQ(expected, received);
      ASSERT_TRUE(m_pEngine->EndConnection(h, nullptr, nullptr));
      ASSERT_TRUE(m_recorder.WaitForEvent(eClosed, h));
    }
  }
  // Framing 3 hands over whatever each read brought.
  const TConnectionHandle h = Open(m_server.Port(), eFramingRaw);
  ASSERT_TRUE(m_recorder.WaitForEvent(eConnected, h));
  ASSERT_TRUE(Send(h, "raw bytes"));
  ASSERT_TRUE(WaitForBytes(h, 9));
  EXPECT_EQ("raw bytes", m_recorder.Received(h));
}

// A listening socket settles each accepted connection on the framing its
// peer speaks, and ends a connection whose message is longer than 1 MiB.
TEST_F(TcpEngineTest, ListeningWithAutoDetection) {
  // The recorder outlives the engines that report to it.
  CEventRecorder serverEvents;
  CZelAsyncSocket server, client;
  int32_t nError = -1, nSysError = -1;
  ASSERT_TRUE(server.Init(&CEventRecorder::OnLong, &serverEvents, &nError, &nSysError));
  ASSERT_TRUE(Start(client));
  TConnectionHandle hListen = 0;
  uint16_t nPort = 0;
  const uint32_t nLoopback = htonl(INADDR_LOOPBACK);
  ASSERT_TRUE(server.Listen(0, nullptr, 0, &hListen, eFramingAuto, &nLoopback, &nPort, &nError, &nSysError));
  ASSERT_NE(0, nPort);

  const TConnectionHandle hTyped = Open(nPort, eFramingTyped);
  const TConnectionHandle hLength = Open(nPort, eFramingLength);
  ASSERT_TRUE(m_recorder.WaitForEvent(eConnected, hTyped));
  ASSERT_TRUE(m_recorder.WaitForEvent(eConnected, hLength));
  ASSERT_TRUE(Send(hTyped, "typed"));
  ASSERT_TRUE(Send(hLength, "length"));
  const std::string strLargest = Pattern(kMaxFramePayload, 3);
  ASSERT_TRUE(Send(hLength, strLargest));
  ASSERT_TRUE(serverEvents.WaitFor(
      [&](const std::vector<TRecordedEvent>& events) { return CEventRecorder::Count(events, eData) == 3; }));
  for (const TRecordedEvent& event : serverEvents.Events(eData)) {
    EXPECT_EQ(nPort, event.nPort);
    if (event.strData == "typed") {
      EXPECT_EQ(eFramingTyped, server.GetConnectionType(event.hConnection));
    } else if (event.strData == "length") {
      EXPECT_EQ(eFramingLength, server.GetConnectionType(event.hConnection));
    }
  }
  EXPECT_EQ(strLargest, serverEvents.Events(eData).back().strData);
  // The server answered the framing-1 client's ping: that client got a pong,
  // so it counts as alive (nothing else came back).
  EXPECT_TRUE(m_recorder.Events(eData, hTyped).empty());

  // One byte over the limit ends the connection without a message (the
  // engine does not send such a message: a raw connection announces it).
  const TConnectionHandle hRaw = Open(nPort, eFramingRaw);
  ASSERT_TRUE(m_recorder.WaitForEvent(eConnected, hRaw));
  std::string strHeader(4, '\0');
  strHeader[1] = 0x10;
  strHeader[3] = 0x01;  // 1 MiB + 1
  ASSERT_TRUE(Send(hRaw, strHeader + "!"));
  TRecordedEvent closed;
  ASSERT_TRUE(m_recorder.WaitForEvent(eClosed, hRaw, &closed));
  EXPECT_EQ(3u, serverEvents.Events(eData).size());

  ASSERT_TRUE(server.StopListen(hListen, &nError, &nSysError));
  TRecordedEvent stopped;
  ASSERT_TRUE(serverEvents.WaitForEvent(eListenStopped, hListen, &stopped));
  EXPECT_EQ(eNoMoreAcceptsPosted, stopped.nError);
  EXPECT_FALSE(server.StopListen(hListen, &nError, &nSysError));
  EXPECT_EQ(eInvalidHandle, nError);
}

TEST_F(TcpEngineTest, KeepAliveAndWatchdog) {
  nettest::CTestServer sink;
  ASSERT_TRUE(sink.Start(nettest::CTestServer::eSink));
  CZelAsyncSocket engine;
  // Long enough an interval for a ping to come back through the echo
  // server on a saturated machine: at 300 ms a pong late by one interval
  // once ended the live connection there.
  ASSERT_TRUE(Start(engine, 2000));
  // The echo server returns each ping (answered with a pong, which comes
  // back too): the connection stays.
  const TConnectionHandle hAlive = Open(m_server.Port(), eFramingTyped);
  // The sink answers nothing: the watchdog ends the connection.
  const TConnectionHandle hSilent = Open(sink.Port(), eFramingTyped);
  TRecordedEvent closed;
  ASSERT_TRUE(m_recorder.WaitForEvent(eClosed, hSilent, &closed));
  EXPECT_EQ(eEndByWatchdog, closed.nError) << closed.strData;
  // The live connection sees several more ticks.
  EXPECT_FALSE(m_recorder.WaitForEvent(eClosed, hAlive, nullptr, 6000));
  EXPECT_TRUE(m_recorder.Events(eClosed, hAlive).empty());
}

TEST_F(TcpEngineTest, ConnectPaths) {
  for (bool bConnectThread : {false, true}) {
    SCOPED_TRACE(bConnectThread ? "connect thread" : "ConnectEx");
    CEventRecorder recorder;
    CZelAsyncSocket engine;
    engine.ForceConnectThread(bConnectThread);
    int32_t nError = -1, nSysError = -1;
    ASSERT_TRUE(engine.Init(&CEventRecorder::OnLong, &recorder, &nError, &nSysError));
    TConnectionHandle h = 0;
    ASSERT_TRUE(engine.Connect("127.0.0.1", m_server.Port(), nullptr, 0, eFramingLength, &h, nullptr, &nError,
                               &nSysError));
    ASSERT_TRUE(recorder.WaitForEvent(eConnected, h));
    CString strPeer;
    ASSERT_TRUE(engine.GetPeerAddressText(h, strPeer, &nError, &nSysError));
    EXPECT_STREQ("127.0.0.1", strPeer);
    ASSERT_TRUE(engine.Send(h, "ping", 4, nullptr, &nError, &nSysError));
    ASSERT_TRUE(recorder.WaitForEvent(eData, h));
    EXPECT_EQ("ping", recorder.Received(h));
    // A port nobody listens on.
    nettest::CTestServer closed;
    ASSERT_TRUE(closed.Start(nettest::CTestServer::eSink));
    const uint16_t nClosedPort = closed.Port();
    closed.Stop();
    TConnectionHandle hRefused = 0;
    ASSERT_TRUE(engine.Connect("127.0.0.1", nClosedPort, nullptr, 0, eFramingTyped, &hRefused, nullptr, &nError,
                               &nSysError));
    TRecordedEvent error;
    ASSERT_TRUE(recorder.WaitForEvent(eConnectError, hRefused, &error));
    EXPECT_EQ(eConnextExFailed, error.nError) << error.strData;
    EXPECT_EQ(WSAECONNREFUSED, error.nSysError) << error.strData;
    EXPECT_TRUE(recorder.Events(eClosed, hRefused).empty());
    engine.Shutdown();
  }
}

TEST_F(TcpEngineTest, ClosingEndsEachConnectionOnce) {
  CZelAsyncSocket engine;
  ASSERT_TRUE(Start(engine));
  int32_t nError = -1, nSysError = -1;
  // Graceful close of a connected socket.
  const TConnectionHandle hClose = Open(m_server.Port(), eFramingLength);
  ASSERT_TRUE(m_recorder.WaitForEvent(eConnected, hClose));
  ASSERT_TRUE(engine.CloseConnection(hClose, &nError, &nSysError)) << CZelAsyncSocket::GetErrorText(nError, nSysError);
  ASSERT_TRUE(m_recorder.WaitForEvent(eClosed, hClose));
  // Immediate end, twice.
  const TConnectionHandle hEnd = Open(m_server.Port(), eFramingLength);
  ASSERT_TRUE(m_recorder.WaitForEvent(eConnected, hEnd));
  ASSERT_TRUE(engine.EndConnection(hEnd, &nError, &nSysError));
  const bool bSecond = engine.EndConnection(hEnd, &nError, &nSysError);
  EXPECT_FALSE(bSecond);
  EXPECT_TRUE(nError == eShutdownInProgress || nError == eInvalidHandle) << nError;
  ASSERT_TRUE(m_recorder.WaitForEvent(eClosed, hEnd));
  EXPECT_FALSE(engine.Send(hEnd, "x", 1, nullptr, &nError, &nSysError));
  EXPECT_EQ(eInvalidHandle, nError);
  // The owner ends a connection from inside its eConnected: no read is posted.
  m_recorder.onEvent = [](CZelAsyncSocket* pSocket, const TRecordedEvent& event) {
    if (event.nEvent == eConnected) pSocket->EndConnection(event.hConnection, nullptr, nullptr);
  };
  const TConnectionHandle hInside = Open(m_server.Port(), eFramingLength);
  TRecordedEvent closed;
  ASSERT_TRUE(m_recorder.WaitForEvent(eClosed, hInside, &closed));
  EXPECT_EQ("Closed by User application while handlig eConnected", closed.strData);
  EXPECT_EQ(eClosedByLocalParty, closed.nError);
  m_recorder.onEvent = nullptr;
  // The peer closes.
  const TConnectionHandle hPeer = Open(m_server.Port(), eFramingLength);
  ASSERT_TRUE(Send(hPeer, "served"));
  ASSERT_TRUE(WaitForBytes(hPeer, 6));  // the server holds the connection now
  m_server.DropConnections();
  ASSERT_TRUE(m_recorder.WaitForEvent(eClosed, hPeer, &closed));
  EXPECT_EQ(eClosedByLocalOrRemoteParty, closed.nError);
}

// 200 connections come and go; every record returns and the tables empty.
TEST_F(TcpEngineTest, ManyConnectionsLeaveThePoolsIdle) {
  // The recorder outlives the engines that report to it.
  CEventRecorder serverEvents;
  CZelAsyncSocket server, client;
  int32_t nError = -1, nSysError = -1;
  ASSERT_TRUE(server.Init(&CEventRecorder::OnLong, &serverEvents, &nError, &nSysError));
  serverEvents.onEvent = [](CZelAsyncSocket* pSocket, const TRecordedEvent& event) {
    if (event.nEvent == eData) pSocket->Send(event.hConnection, event.strData.data(), uint32_t(event.strData.size()),
                                            nullptr, nullptr, nullptr);
  };
  ASSERT_TRUE(Start(client));
  TConnectionHandle hListen = 0;
  uint16_t nPort = 0;
  ASSERT_TRUE(server.Listen(0, nullptr, 0, &hListen, eFramingAuto, nullptr, &nPort, &nError, &nSysError));
  constexpr int kConnections = 200;
  std::vector<TConnectionHandle> handles;
  for (int i = 0; i < kConnections; ++i) {
    const TConnectionHandle h = Open(nPort, i % 2 ? eFramingTyped : eFramingLength);
    ASSERT_NE(0u, h);
    handles.push_back(h);
    if (i % 20 == 19) {
      // Exchange a message on every connection of the batch, then end half
      // of them here and let the peer end the others.
      for (size_t k = handles.size() - 20; k < handles.size(); ++k) {
        ASSERT_TRUE(m_recorder.WaitForEvent(eConnected, handles[k]));
        ASSERT_TRUE(Send(handles[k], "hello"));
      }
    }
  }
  for (TConnectionHandle h : handles) {
    ASSERT_TRUE(WaitForBytes(h, 5));
    if (h % 2) {
      EXPECT_TRUE(client.EndConnection(h, &nError, &nSysError));
    } else {
      EXPECT_TRUE(client.CloseConnection(h, &nError, &nSysError)) << CZelAsyncSocket::GetErrorText(nError, nSysError);
    }
  }
  ASSERT_TRUE(m_recorder.WaitFor([&](const std::vector<TRecordedEvent>& events) {
    return CEventRecorder::Count(events, eClosed) == size_t(kConnections);
  }));
  ASSERT_TRUE(serverEvents.WaitFor([&](const std::vector<TRecordedEvent>& events) {
    return CEventRecorder::Count(events, eClosed) == size_t(kConnections);
  }));
  TSocketPoolStats stats;
  client.GetRecordPoolStats(stats);
  EXPECT_EQ(0, stats.nRecordsInUse);
  EXPECT_EQ(0, stats.nConnections);
  EXPECT_EQ(0, stats.nSockets);
  // Handles are not reissued while they stand; all 200 were distinct.
  EXPECT_EQ(size_t(kConnections), std::set<TConnectionHandle>(handles.begin(), handles.end()).size());
  ASSERT_TRUE(server.StopListen(hListen, &nError, &nSysError));
  ASSERT_TRUE(serverEvents.WaitForEvent(eListenStopped, hListen));
  server.GetRecordPoolStats(stats);
  EXPECT_EQ(0, stats.nRecordsInUse);
  EXPECT_EQ(0, stats.nConnections);
  EXPECT_EQ(0, stats.nSockets);
}

TEST_F(TcpEngineTest, ErrorsOfTheOperations) {
  CZelAsyncSocket engine;
  int32_t nError = -1, nSysError = -1;
  TConnectionHandle h = 0;
  EXPECT_FALSE(engine.Connect("127.0.0.1", 1, nullptr, 0, eFramingTyped, &h, nullptr, &nError, &nSysError));
  EXPECT_EQ(eNotInitialized, nError);
  EXPECT_TRUE(engine.Shutdown());
  ASSERT_TRUE(Start(engine, 10000, true));
  // A second Init fails and changes only the notify-sends flag.
  EXPECT_FALSE(engine.Init(&m_recorder, 10000, 0, -1, true, false, &nError, &nSysError));
  EXPECT_EQ(eInitAlreadyInitialized, nError);
  for (int32_t nFraming : {0, 5}) {
    EXPECT_FALSE(engine.Connect("127.0.0.1", 1, nullptr, 0, nFraming, &h, nullptr, &nError, &nSysError));
    EXPECT_EQ(eUnknownConnectionType, nError);
    EXPECT_EQ(nFraming, nSysError);
  }
  EXPECT_FALSE(engine.Send(0, "x", 1, nullptr, &nError, &nSysError));
  EXPECT_EQ(eInvalidNullHandle, nError);
  EXPECT_FALSE(engine.Send(12345, "x", 1, nullptr, &nError, &nSysError));
  EXPECT_EQ(eInvalidHandle, nError);

  h = Open(m_server.Port(), eFramingLength);
  ASSERT_TRUE(m_recorder.WaitForEvent(eConnected, h));
  // An empty framing-2 message would read as a ping at the peer.
  EXPECT_FALSE(engine.Send(h, "", 0, nullptr, &nError, &nSysError));
  int nReference = 7;
  EXPECT_TRUE(engine.SetReference(h, &nReference, 0, &nError, &nSysError));
  EXPECT_FALSE(engine.SetReference(h, &nReference, 0, &nError, &nSysError));
  EXPECT_EQ(eReferenceAlreadySet, nError);
  EXPECT_TRUE(engine.SetReference(h, nullptr, 0, &nError, &nSysError));
  EXPECT_TRUE(engine.SetReference(h, &nReference, sizeof nReference, &nError, &nSysError));
  char szText[10];
  EXPECT_FALSE(engine.GetPeerAddressText(h, szText, 9, &nError, &nSysError));  // "127.0.0.1" needs 10
  EXPECT_EQ(eBufferTooSmall, nError);
  EXPECT_TRUE(engine.GetPeerAddressText(h, szText, 10, &nError, &nSysError));
  // Without a pointer record the peer's name is its address (asked once).
  CString strName;
  EXPECT_TRUE(engine.GetPeerName(h, strName, &nError, &nSysError));
  EXPECT_STREQ("127.0.0.1", strName);
  EXPECT_TRUE(engine.SetConnectionType(h, eFramingLength, &nError, &nSysError));
  EXPECT_FALSE(engine.SetConnectionType(h, 0, &nError, &nSysError));
  EXPECT_EQ(eUnknownConnectionType, nError);
  // A tagged send is reported when it has gone.
  const uint32_t nTag = 0xC0FFEE;
  ASSERT_TRUE(engine.Send(h, "tagged", 6, &nTag, &nError, &nSysError));
  TRecordedEvent sent;
  ASSERT_TRUE(m_recorder.WaitForEvent(eSendBufferNotification, h, &sent));
  EXPECT_EQ(nTag, sent.nTag);
  EXPECT_EQ(10u, sent.nLength);  // four length bytes and the payload
}

// Connects and listens from four threads while Shutdown runs: Shutdown
// returns, and every connection that was started gets its one final event.
TEST_F(TcpEngineTest, ShutdownEndsConnectionsStartedWhileItRuns) {
  for (int nRound = 0; nRound < 40; ++nRound) {
    SCOPED_TRACE(testing::Message() << "round " << nRound);
    CEventRecorder recorder;
    CZelAsyncSocket engine;
    engine.ForceConnectThread(nRound % 2 == 1);
    int32_t nError = -1, nSysError = -1;
    ASSERT_TRUE(engine.Init(&CEventRecorder::OnLong, &recorder, &nError, &nSysError));
    std::mutex mutex;
    std::vector<TConnectionHandle> started;
    std::atomic<int> nStarted{0};
    std::vector<std::thread> threads;
    for (int nThread = 0; nThread < 4; ++nThread) {
      threads.emplace_back([&, nThread] {
        const uint32_t nLoopback = htonl(INADDR_LOOPBACK);
        for (;;) {
          TConnectionHandle h = 0;
          int32_t nThreadError = -1, nThreadSysError = -1;
          uint16_t nBound = 0;
          const bool bOk =
              nThread == 3 ? engine.Listen(0, nullptr, 0, &h, eFramingAuto, &nLoopback, &nBound, &nThreadError,
                                           &nThreadSysError)
                           : engine.Connect("127.0.0.1", m_server.Port(), nullptr, 0, eFramingLength, &h, nullptr,
                                            &nThreadError, &nThreadSysError);
          if (bOk) {
            std::lock_guard<std::mutex> lock(mutex);
            started.push_back(h);
            ++nStarted;
          } else if (nThreadError == eNotInitialized || nThreadError == eShutdownInProgress) {
            return;
          }
        }
      });
    }
    const bool bBusy = nettest::PollUntil([&] { return nStarted >= 20; });
    nettest::ExpectReturns("Shutdown", [&] { engine.Shutdown(); });
    for (std::thread& thread : threads) thread.join();
    ASSERT_TRUE(bBusy);
    for (TConnectionHandle h : started) EXPECT_EQ(1u, recorder.Finals(h)) << "handle " << h;
  }
}

// A peer that announces a long message and sends a little of it: the
// reader holds only what came, and the connection ends once the message
// stalls.
TEST_F(TcpEngineTest, StalledMessagesEndTheirConnection) {
  nettest::CTestServer stalling;
  std::string strGreeting(4, '\0');
  strGreeting[1] = 0x10;  // a framing-2 header of 1 MiB
  strGreeting += Pattern(5000, 4);
  stalling.SetGreeting(strGreeting);
  ASSERT_TRUE(stalling.Start(nettest::CTestServer::eGreetAndHold));
  CZelAsyncSocket engine;
  ASSERT_TRUE(Start(engine, 0));
  engine.SetFrameStallTimeout(300);
  std::vector<TConnectionHandle> handles;
  for (int i = 0; i < 8; ++i) {
    const TConnectionHandle h = Open(stalling.Port(), eFramingLength);
    ASSERT_NE(0u, h);
    handles.push_back(h);
  }
  for (TConnectionHandle h : handles) {
    TRecordedEvent closed;
    ASSERT_TRUE(m_recorder.WaitForEvent(eClosed, h, &closed)) << "handle " << h;
    EXPECT_EQ(eEndByWatchdog, closed.nError) << closed.strData;
    EXPECT_TRUE(m_recorder.Events(eData, h).empty());
  }
  // A message that keeps coming is not cut, however slowly it comes.
  nettest::CTestServer trickle;
  ASSERT_TRUE(trickle.Start(nettest::CTestServer::eTrickle));
  engine.SetFrameStallTimeout(10000);
  const TConnectionHandle h = Open(trickle.Port(), eFramingLength);
  ASSERT_TRUE(m_recorder.WaitForEvent(eConnected, h));
  const std::string strMessage = Pattern(3000, 5);
  ASSERT_TRUE(Send(h, strMessage));
  ASSERT_TRUE(WaitForBytes(h, strMessage.size()));
  EXPECT_EQ(strMessage, m_recorder.Received(h));
}

// A peer that pings without end and never reads: the pongs it is owed pile
// up until the connection is ended, and every record comes back.
TEST_F(TcpEngineTest, APeerThatNeverReadsIsCut) {
  nettest::CTestServer flood;
  ASSERT_TRUE(flood.Start(nettest::CTestServer::ePingFlood));
  CZelAsyncSocket engine;
  ASSERT_TRUE(Start(engine, 0));  // no keep-alive: only the pongs can end it
  const TConnectionHandle h = Open(flood.Port(), eFramingTyped);
  ASSERT_NE(0u, h);
  TRecordedEvent closed;
  ASSERT_TRUE(m_recorder.WaitForEvent(eClosed, h, &closed));
  TSocketPoolStats stats;
  ASSERT_TRUE(nettest::PollUntil([&] {
    engine.GetRecordPoolStats(stats);
    return stats.nRecordsInUse == 0 && stats.nConnections == 0;
  }));
}

// Lengths beyond the frame limit, and those whose frame would not fit a
// 32-bit length, are refused; the connection stays usable.
TEST_F(TcpEngineTest, SendRefusesLengthsOverTheFrameLimit) {
  CZelAsyncSocket engine;
  ASSERT_TRUE(Start(engine));
  const std::string strLargest = Pattern(kMaxFramePayload, 6);
  for (int32_t nFraming : {eFramingTyped, eFramingLength, eFramingRaw, eFramingInclusive}) {
    SCOPED_TRACE(nFraming);
    const TConnectionHandle h = Open(m_server.Port(), nFraming);
    ASSERT_TRUE(m_recorder.WaitForEvent(eConnected, h));
    for (uint32_t nLength : {kMaxFramePayload + 1, 0xFFFFFFFAu, 0xFFFFFFFBu, 0xFFFFFFFFu}) {
      int32_t nError = -1, nSysError = -1;
      EXPECT_FALSE(engine.Send(h, strLargest.data(), nLength, nullptr, &nError, &nSysError)) << nLength;
      EXPECT_EQ(eWSASendFailed, nError);
      EXPECT_EQ(WSAEMSGSIZE, nSysError);
    }
    if (nFraming == eFramingRaw) continue;  // the echo would come back in pieces
    ASSERT_TRUE(Send(h, "still open"));
    ASSERT_TRUE(WaitForBytes(h, 10));
    EXPECT_EQ("still open", m_recorder.Received(h));
  }
}

// An engine whose own threads cannot be started reports it and is left
// stopped, ready for another Init.
class CThreadFailingEngine : public CZelAsyncSocket {
 public:
  int m_nFailCall = 0;  // which StartThread call fails (1 the first), 0 none
  int m_nCalls = 0;

 protected:
  HANDLE StartThread(LPTHREAD_START_ROUTINE pfnProc, void* pParam) override {
    if (++m_nCalls == m_nFailCall) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    return CZelAsyncSocket::StartThread(pfnProc, pParam);
  }
};

TEST_F(TcpEngineTest, InitReportsThreadsThatCannotStart) {
  for (bool bConnectThread : {false, true}) {
    // The connect thread starts before the dispatch thread.
    for (int nFail = 1; nFail <= (bConnectThread ? 2 : 1); ++nFail) {
      SCOPED_TRACE(testing::Message() << (bConnectThread ? "connect thread" : "ConnectEx") << ", call " << nFail);
      CEventRecorder recorder;
      CThreadFailingEngine engine;
      engine.ForceConnectThread(bConnectThread);
      engine.m_nFailCall = nFail;
      int32_t nError = -1, nSysError = -1;
      EXPECT_FALSE(engine.Init(&CEventRecorder::OnLong, &recorder, &nError, &nSysError));
      EXPECT_EQ(eWorkerThreadFailed, nError);
      EXPECT_EQ(ERROR_NOT_ENOUGH_MEMORY, nSysError);
      TConnectionHandle h = 0;
      EXPECT_FALSE(engine.Connect("127.0.0.1", m_server.Port(), nullptr, 0, eFramingLength, &h, nullptr, &nError,
                                  &nSysError));
      EXPECT_EQ(eNotInitialized, nError);
      engine.m_nFailCall = 0;
      ASSERT_TRUE(engine.Init(&CEventRecorder::OnLong, &recorder, &nError, &nSysError));
      ASSERT_TRUE(engine.Connect("127.0.0.1", m_server.Port(), nullptr, 0, eFramingLength, &h, nullptr, &nError,
                                 &nSysError));
      ASSERT_TRUE(recorder.WaitForEvent(eConnected, h));
      ASSERT_TRUE(engine.Send(h, "again", 5, nullptr, &nError, &nSysError));
      ASSERT_TRUE(recorder.WaitForEvent(eData, h));
      EXPECT_EQ("again", recorder.Received(h));
    }
  }
}

}  // namespace
