// Two clients hold P2P sessions through the loopback operator, which
// relays their call messages, session data and file-transfer messages:
// a session that reaches its peer directly and chats over the channel, one
// whose probes lead nowhere and goes on through the server, refusals and
// ends from either side; files of 0, 8,192 and 8,193 bytes and more arrive
// whole, and refusals, cancels, oversized offers and overlong data end a
// transfer without leaving a file behind.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "p2p/tests/operator_fixture.h"
#include "p2p/tests/session_kernel.h"

namespace {

using p2ptest::CSessionClient;
using p2ptest::TNotification;
using p2ptest::WaitUntil;

class SessionTest : public p2ptest::OperatorTest {
 protected:
  void SetUp() override {
    OperatorTest::SetUp();
    if (HasFatalFailure()) return;
    for (CSessionClient* pClient : {&alice, &bob}) {
      std::string strWhy;
      ASSERT_TRUE(pClient->Start(Server(), strWhy)) << pClient->userName << ": " << strWhy;
      int32_t nKind = 0;
      ASSERT_TRUE(pClient->WaitForNatResult(nKind)) << pClient->userName << ": no NAT result";
    }
  }

  // Alice asks Bob for a session of the type; Bob accepts at once. Both
  // ids, once both sides are established.
  void Establish(uint32_t nType, int32_t& nAlice, int32_t& nBob) {
    size_t nFrom = bob.sink.Notifications().size();
    nAlice = alice.OpenSession(nType, "bob");
    ASSERT_GE(nAlice, 0);
    TNotification offered;
    ASSERT_TRUE(bob.sink.WaitFor(CP2PSession::eNotifyOffered, nFrom, &offered)) << LogTail();
    EXPECT_EQ(MT_CALL_SETUP, offered.nMessageType);
    EXPECT_EQ(nType, offered.nSessionType);
    nBob = offered.nSessionId;
    bob.Locked([&] {
      if (bob.Session(nBob)) bob.Session(nBob)->Accept(bob.deletionDelayMs);
    });
    ASSERT_TRUE(WaitUntil([&] {
      int32_t nState = 0;
      bool bAlice = false, bBob = false;
      alice.Locked([&] { bAlice = alice.Session(nAlice) != nullptr && alice.Session(nAlice)->IsEstablished(&nState); });
      bob.Locked([&] { bBob = bob.Session(nBob) != nullptr && bob.Session(nBob)->IsEstablished(&nState); });
      return bAlice && bBob;
    })) << LogTail();
  }

  // The chat text arrives in notification 101 on the other side.
  void ExpectChat(CSessionClient& from, int32_t nFrom, CSessionClient& to, int32_t nTo, const std::string& strText) {
    size_t nIndex = to.sink.Notifications().size();
    ASSERT_TRUE(from.SendChat(nFrom, strText));
    TNotification chat;
    ASSERT_TRUE(to.sink.WaitFor(CP2PSession::eNotifyChat, nIndex, &chat, nTo)) << LogTail();
    EXPECT_EQ(MT_SESSION_DATA, chat.nMessageType);
    EXPECT_STREQ(strText.c_str(), chat.message.m_ieGenericTextV1.strText);
  }

  size_t RelayedSessionData() { return CountLog("relay type=310 "); }

  // Waits for the session's end (from notification nIndex on) and reads
  // its cause and side.
  void WaitForEnd(CSessionClient& client, int32_t nId, size_t& nIndex, int32_t& nCause, int32_t& nSide) {
    ASSERT_TRUE(client.sink.WaitFor(CP2PSession::eNotifyEnded, nIndex, nullptr, nId)) << LogTail();
    client.Locked([&] {
      if (client.Session(nId)) client.Session(nId)->GetEndInfo(nCause, nSide);
    });
  }

  CSessionClient alice{"alice"};
  CSessionClient bob{"bob"};
};

// The probes of both sides meet: the session runs directly between the
// clients and its chat does not pass the server.
TEST_F(SessionTest, ASessionThatReachesItsPeerChatsDirectly) {
  int32_t nAlice = -1, nBob = -1;
  Establish(CP2PSession::eTypeChat, nAlice, nBob);
  ASSERT_TRUE(alice.WaitForState(nAlice, CP2PSession::eConnectedDirect)) << LogTail();
  ASSERT_TRUE(bob.WaitForState(nBob, CP2PSession::eConnectedDirect)) << LogTail();
  size_t nIndex = 0;
  EXPECT_TRUE(alice.sink.WaitFor(CP2PSession::eNotifyConnectedDirect, nIndex, nullptr, nAlice));
  const size_t nRelayedBefore = RelayedSessionData();
  ExpectChat(alice, nAlice, bob, nBob, "hello Bob, directly");
  ExpectChat(bob, nBob, alice, nAlice, "hello Alice");
  EXPECT_EQ(nRelayedBefore, RelayedSessionData()) << "chat went through the server";

  // Keep-alives hold the session beyond its 5 s supervision.
  Sleep(6500);
  EXPECT_EQ(CP2PSession::eConnectedDirect, alice.SessionState(nAlice));
  EXPECT_EQ(CP2PSession::eConnectedDirect, bob.SessionState(nBob));

  // Alice ends it: Bob learns the cause from her, Alice waits in Closing
  // for her channel's transport to close.
  size_t nBobIndex = bob.sink.Notifications().size();
  alice.Locked([&] {
    if (alice.Session(nAlice)) alice.Session(nAlice)->Close(2000);
  });
  int32_t nCause = 0, nSide = 0;
  ASSERT_NO_FATAL_FAILURE(WaitForEnd(bob, nBob, nBobIndex, nCause, nSide));
  EXPECT_EQ(2000, nCause);
  EXPECT_EQ(CP2PSession::eEndRemote, nSide);
  size_t nAliceIndex = 0;
  ASSERT_TRUE(alice.sink.WaitFor(CP2PSession::eNotifyEnded, nAliceIndex, nullptr, nAlice)) << LogTail();
  // Both sessions delete themselves and give their channels back.
  ASSERT_TRUE(alice.sink.WaitFor(CP2PSession::eNotifyReleased, nAliceIndex, nullptr, nAlice));
  ASSERT_TRUE(
      WaitUntil([&] { return alice.harness.itf.GetChannelCount() == 0 && bob.harness.itf.GetChannelCount() == 0; }));
}

// The relay points the records at an address that leads nowhere: Bob's
// probe time-out moves his session to ConnectedProbeFailed, and the chat
// goes through the server both ways.
TEST_F(SessionTest, ASessionWhoseProbesFailGoesOnThroughTheServer) {
  ASSERT_TRUE(m_operator.Ok("relay-blackhole 192.0.2.1"));
  int32_t nAlice = -1, nBob = -1;
  Establish(CP2PSession::eTypeChat2, nAlice, nBob);
  ASSERT_TRUE(bob.WaitForState(nBob, CP2PSession::eConnectedProbeFailed)) << LogTail();
  size_t nIndex = 0;
  EXPECT_TRUE(bob.sink.WaitFor(CP2PSession::eNotifyConnectedProbeFailed, nIndex, nullptr, nBob));
  EXPECT_EQ(CP2PSession::eConnectedViaServer, alice.SessionState(nAlice));
  const size_t nRelayedBefore = RelayedSessionData();
  ExpectChat(alice, nAlice, bob, nBob, "through the server");
  ExpectChat(bob, nBob, alice, nAlice, "and back");
  EXPECT_EQ(nRelayedBefore + 2, RelayedSessionData());

  // Bob ends it from ConnectedProbeFailed: both end at once.
  size_t nAliceIndex = alice.sink.Notifications().size();
  bob.Locked([&] {
    if (bob.Session(nBob)) bob.Session(nBob)->Close(16);
  });
  int32_t nCause = 0, nSide = 0;
  ASSERT_NO_FATAL_FAILURE(WaitForEnd(alice, nAlice, nAliceIndex, nCause, nSide));
  EXPECT_EQ(16, nCause);
}

TEST_F(SessionTest, ARefusedSessionEndsOnBothSides) {
  size_t nFrom = bob.sink.Notifications().size();
  const int32_t nAlice = alice.OpenSession(CP2PSession::eTypeChat, "bob");
  ASSERT_GE(nAlice, 0);
  TNotification offered;
  ASSERT_TRUE(bob.sink.WaitFor(CP2PSession::eNotifyOffered, nFrom, &offered)) << LogTail();
  bob.Locked([&] {
    if (bob.Session(offered.nSessionId)) bob.Session(offered.nSessionId)->Reject(21, bob.deletionDelayMs);
  });
  size_t nIndex = 0;
  int32_t nCause = 0, nSide = 0;
  ASSERT_NO_FATAL_FAILURE(WaitForEnd(alice, nAlice, nIndex, nCause, nSide));
  EXPECT_EQ(21, nCause);
  EXPECT_EQ(CP2PSession::eEndRemote, nSide);
  ASSERT_TRUE(
      WaitUntil([&] { return alice.harness.itf.GetChannelCount() == 0 && bob.harness.itf.GetChannelCount() == 0; }));

  // The log tells the refusal's course by the names of states and events.
  auto logged = [](CSessionClient& client, const std::string& strText) {
    for (const std::string& strLine : client.LogLines())
      if (strLine.find(strText) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(logged(bob, "event=REJECT state=OFFERED"));
  EXPECT_TRUE(logged(alice, "statechange old=REQUESTING new="));
  for (CSessionClient* pClient : {&alice, &bob}) EXPECT_FALSE(logged(*pClient, "=unknown")) << pClient->userName;
}

// A display-picture session needs a peer of version 1.00 build 1 or later.
TEST_F(SessionTest, APeerBelowTheMinimumVersionIsRefused) {
  alice.versionMajor = 1;
  alice.versionMinor = 0;
  alice.versionBuild = 0;
  const int32_t nAlice = alice.OpenSession(CP2PSession::eTypePictures, "bob");
  size_t nIndex = 0;
  int32_t nCause = 0, nSide = 0;
  ASSERT_NO_FATAL_FAILURE(WaitForEnd(alice, nAlice, nIndex, nCause, nSide));
  EXPECT_EQ(45, nCause);
  EXPECT_TRUE(bob.IncomingSessions().empty());
}

// Messages of another user on a session's channel are not the session's.
TEST_F(SessionTest, AMessageFromAnotherUserIsDropped) {
  int32_t nAlice = -1, nBob = -1;
  Establish(CP2PSession::eTypeChat, nAlice, nBob);
  const std::string strDropped = "message of type 310 from mallory dropped";
  bob.Locked([&] {
    CVoipSignalingMessageV2 forged;
    forged.m_ieHeaderV2.nMessageType = MT_SESSION_DATA;
    forged.m_ieHeaderV2.strUserName = "mallory";
    forged.m_ieGenericTextV1.strText = "not from Alice";
    forged.SetPresent(CVoipSignalingMessageV2::eGenericTextV1);
    forged.SetPresent(CVoipSignalingMessageV2::eHeaderV2);
    if (bob.Session(nBob)) bob.Session(nBob)->OnMessage(forged);
  });
  bool bDropped = false;
  for (const std::string& strLine : bob.LogLines())
    bDropped = bDropped || strLine.find(strDropped) != std::string::npos;
  EXPECT_TRUE(bDropped);
  for (const TNotification& notification : bob.sink.Notifications())
    EXPECT_NE(CP2PSession::eNotifyChat, notification.nCode);
}

// --- File transfers ---------------------------------------------------------------

std::string TempFolder() {
  char sz[MAX_PATH];
  GetTempPathA(MAX_PATH, sz);
  return sz;
}

std::string ReadAll(const std::string& strPath) {
  std::ifstream file(strPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& strPath) { return GetFileAttributesA(strPath.c_str()) != INVALID_FILE_ATTRIBUTES; }

// One side of a transfer and what its completion function reported.
struct TTransferSide {
  std::unique_ptr<CFileTransfer> pTransfer;
  std::vector<int32_t> codes;
  std::string strOffered;
  uint32_t nOfferedSize = 0;
  bool Done() const { return !codes.empty() && (codes.back() == 2 || codes.back() == 3); }
};

void OnCompletion(void* pContext, int32_t nCode, const void* pData) {
  auto* pSide = static_cast<TTransferSide*>(pContext);
  pSide->codes.push_back(nCode);
  if (nCode == CFileTransfer::eCodeOffer) {
    const auto* pOffer = static_cast<const TFileOffer*>(pData);
    pSide->strOffered = pOffer->pszFileName;
    pSide->nOfferedSize = pOffer->nFileSize;
  }
}

class FileTransferTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    if (HasFatalFailure()) return;
    DeleteFileA(m_strTarget.c_str());
    Establish(CP2PSession::eTypePictures, m_nAlice, m_nBob);
    ASSERT_TRUE(alice.WaitForState(m_nAlice, CP2PSession::eConnectedDirect)) << LogTail();
    // Bob takes every offer; the test decides what he does with it.
    bob.fnFileOffer = [this](int32_t nSessionId, const CVoipSignalingMessageV2& start) {
      m_receiver.pTransfer = std::make_unique<CFileTransfer>(nullptr, &bob, OnCompletion, &m_receiver);
      m_receiver.pTransfer->SetMaxOfferSize(m_nLimit);
      m_receiver.pTransfer->OnRemoteStart(nSessionId, start);
      if (m_receiver.pTransfer->GetState() != CFileTransfer::eWaitForLclAccept) return;
      if (m_bAccept)
        m_receiver.pTransfer->Accept(m_strTarget.c_str());
      else
        m_receiver.pTransfer->Reject();
    };
  }

  void TearDown() override {
    bob.Locked([&] { m_receiver.pTransfer.reset(); });
    alice.Locked([&] { m_sender.pTransfer.reset(); });
  }

  std::string WriteSource(const std::string& strName, size_t nSize) {
    std::string strBytes(nSize, '\0');
    std::mt19937 rng{uint32_t(nSize)};
    for (char& ch : strBytes) ch = char(rng());
    const std::string strPath = TempFolder() + strName;
    std::ofstream(strPath, std::ios::binary).write(strBytes.data(), std::streamsize(strBytes.size()));
    return strPath;
  }

  void Send(const std::string& strPath, int32_t nAcceptTimeoutMs = 2000) {
    alice.Locked([&] {
      m_sender.pTransfer = std::make_unique<CFileTransfer>(nullptr, &alice, OnCompletion, &m_sender);
      m_sender.pTransfer->Start(m_nAlice, strPath.c_str(), nAcceptTimeoutMs);
    });
  }

  bool BothDone() {
    bool bDone = false;
    alice.Locked([&] { bDone = m_sender.Done(); });
    bob.Locked([&] { bDone = bDone && (m_receiver.pTransfer == nullptr || m_receiver.Done()); });
    return bDone;
  }

  int32_t m_nAlice = -1, m_nBob = -1;
  TTransferSide m_sender, m_receiver;
  bool m_bAccept = true;
  uint32_t m_nLimit = UINT32_MAX;
  std::string m_strTarget = TempFolder() + "phonaro-received.bin";
};

TEST_F(FileTransferTest, FilesArriveWhole) {
  for (size_t nSize : {size_t(0), size_t(8192), size_t(8193), size_t(100000)}) {
    SCOPED_TRACE(nSize);
    DeleteFileA(m_strTarget.c_str());
    const std::string strSource = WriteSource("phonaro-source-" + std::to_string(nSize) + ".bin", nSize);
    Send(strSource);
    ASSERT_TRUE(WaitUntil([&] { return BothDone(); })) << LogTail();
    std::string strTemp;
    bob.Locked([&] {
      EXPECT_EQ(CFileTransfer::eCodeCompleted, m_receiver.codes.back());
      EXPECT_EQ("phonaro-source-" + std::to_string(nSize) + ".bin", m_receiver.strOffered);
      EXPECT_EQ(nSize, m_receiver.nOfferedSize);
      strTemp = m_receiver.pTransfer->GetTemporaryFilePath().GetString();
    });
    alice.Locked([&] { EXPECT_EQ(CFileTransfer::eCodeCompleted, m_sender.codes.back()); });
    // A block is a progress report; the last acknowledgement completes.
    const size_t nBlocks = nSize == 0 ? 1 : (nSize + 8191) / 8192;
    alice.Locked([&] { EXPECT_EQ(nBlocks, m_sender.codes.size()); });
    EXPECT_EQ(ReadAll(strSource), ReadAll(m_strTarget));
    EXPECT_TRUE(strTemp.empty()) << "the temporary file was moved";
    m_sender = TTransferSide();
    bob.Locked([&] { m_receiver = TTransferSide(); });
    DeleteFileA(strSource.c_str());
  }
}

TEST_F(FileTransferTest, ARefusedOfferEndsTheSender) {
  m_bAccept = false;
  Send(WriteSource("phonaro-refused.bin", 100));
  ASSERT_TRUE(WaitUntil([&] { return BothDone(); })) << LogTail();
  alice.Locked([&] { EXPECT_EQ((std::vector<int32_t>{CFileTransfer::eCodeFailed}), m_sender.codes); });
  EXPECT_FALSE(Exists(m_strTarget));
}

TEST_F(FileTransferTest, AnOfferAboveTheLimitIsRefused) {
  m_nLimit = 1000;
  Send(WriteSource("phonaro-large.bin", 1001));
  ASSERT_TRUE(WaitUntil([&] { return BothDone(); })) << LogTail();
  alice.Locked([&] { EXPECT_EQ(CFileTransfer::eCodeFailed, m_sender.codes.back()); });
  bob.Locked([&] { EXPECT_EQ((std::vector<int32_t>{CFileTransfer::eCodeFailed}), m_receiver.codes); });
}

// The receiver cancels after the first block: the sender stops, and no
// file is left, neither the target nor the temporary one.
TEST_F(FileTransferTest, ACancelledReceiveLeavesNoFile) {
  DeleteFileA(m_strTarget.c_str());
  std::string strTemp;
  bob.fnFileOffer = [this, &strTemp](int32_t nSessionId, const CVoipSignalingMessageV2& start) {
    m_receiver.pTransfer = std::make_unique<CFileTransfer>(
        nullptr, &bob,
        [](void* pContext, int32_t nCode, const void* pData) {
          OnCompletion(pContext, nCode, pData);
          auto* pSide = static_cast<TTransferSide*>(pContext);
          if (nCode == CFileTransfer::eCodeBlock) pSide->pTransfer->Cancel();
        },
        &m_receiver);
    m_receiver.pTransfer->OnRemoteStart(nSessionId, start);
    m_receiver.pTransfer->Accept(m_strTarget.c_str());
    strTemp = m_receiver.pTransfer->GetTemporaryFilePath().GetString();
  };
  Send(WriteSource("phonaro-cancelled.bin", 50000));
  ASSERT_TRUE(WaitUntil([&] { return BothDone(); })) << LogTail();
  alice.Locked([&] { EXPECT_EQ(CFileTransfer::eCodeFailed, m_sender.codes.back()); });
  ASSERT_FALSE(strTemp.empty());
  EXPECT_FALSE(Exists(strTemp));
  EXPECT_FALSE(Exists(m_strTarget));
}

// A file that cannot be put where the user asked fails on both sides and
// leaves no temporary file: the sender never hears that it arrived.
TEST_F(FileTransferTest, AFileThatCannotBeMovedIntoPlaceFailsOnBothSides) {
  m_strTarget = TempFolder() + "phonaro-no-such-folder\\received.bin";
  std::string strTemp;
  const auto fnAccept = bob.fnFileOffer;
  bob.fnFileOffer = [&](int32_t nSessionId, const CVoipSignalingMessageV2& start) {
    fnAccept(nSessionId, start);
    strTemp = m_receiver.pTransfer->GetTemporaryFilePath().GetString();
  };
  Send(WriteSource("phonaro-unplaced.bin", 9000));
  ASSERT_TRUE(WaitUntil([&] { return BothDone(); })) << LogTail();
  alice.Locked([&] { EXPECT_EQ(CFileTransfer::eCodeFailed, m_sender.codes.back()); });
  bob.Locked([&] { EXPECT_EQ(CFileTransfer::eCodeFailed, m_receiver.codes.back()); });
  ASSERT_FALSE(strTemp.empty());
  EXPECT_FALSE(Exists(strTemp));
  EXPECT_FALSE(Exists(m_strTarget));
}

// Data beyond the size the offer announced ends the receive.
TEST_F(FileTransferTest, DataBeyondTheAnnouncedSizeCancels) {
  DeleteFileA(m_strTarget.c_str());
  const auto SendFromAlice = [&](int32_t nType, const std::vector<uint8_t>* pData) {
    alice.Locked([&] {
      CVoipSignalingMessageV2 message;
      message.m_ieHeaderV2.nMessageType = nType;
      message.m_ieFileIdV2.bOutbound = true;
      message.m_ieFileIdV2.nTransferId = 777777;
      message.SetPresent(CVoipSignalingMessageV2::eFileIdV2);
      if (nType == MT_FILE_START) {
        message.m_ieFilenameV1.strText = "..\\..\\windows\\system.ini";
        message.SetPresent(CVoipSignalingMessageV2::eFilenameV1);
        message.m_ieFileSizeV1.nValue = 10;
        message.SetPresent(CVoipSignalingMessageV2::eFileSizeV1);
      }
      if (pData != nullptr) {
        message.m_ieBinaryDataV1.abData = *pData;
        message.SetPresent(CVoipSignalingMessageV2::eBinaryDataV1);
      }
      ASSERT_TRUE(alice.Session(m_nAlice) && alice.Session(m_nAlice)->SendMessage(message));
    });
  };
  SendFromAlice(MT_FILE_START, nullptr);
  ASSERT_TRUE(WaitUntil([&] {
    bool bReceiving = false;
    bob.Locked(
        [&] { bReceiving = m_receiver.pTransfer && m_receiver.pTransfer->GetState() == CFileTransfer::eReceiving; });
    return bReceiving;
  })) << LogTail();
  std::string strTemp;
  bob.Locked([&] {
    EXPECT_EQ("system.ini", m_receiver.strOffered) << "only a base name reaches the disk";
    strTemp = m_receiver.pTransfer->GetTemporaryFilePath().GetString();
  });
  const std::vector<uint8_t> overlong(20, 0x55);
  SendFromAlice(MT_FILE_DATA, &overlong);
  ASSERT_TRUE(WaitUntil([&] {
    bool bDone = false;
    bob.Locked([&] { bDone = m_receiver.Done(); });
    return bDone;
  })) << LogTail();
  bob.Locked([&] { EXPECT_EQ(CFileTransfer::eCodeFailed, m_receiver.codes.back()); });
  EXPECT_FALSE(Exists(strTemp));
  EXPECT_FALSE(Exists(m_strTarget));
  // Bob told Alice: her session hands the cancel on as a message no other
  // notification carries.
  size_t nIndex = 0;
  TNotification other;
  bool bCancelled = false;
  while (!bCancelled && alice.sink.WaitFor(CP2PSession::eNotifyOtherMessage, nIndex, &other, m_nAlice))
    bCancelled = other.nMessageType == MT_FILE_CANCEL;
  EXPECT_TRUE(bCancelled);
}

// The sender's offer that nobody answers is cancelled after its time-out.
TEST_F(FileTransferTest, AnUnansweredOfferIsCancelledAfterTheAcceptTimeOut) {
  bob.fnFileOffer = nullptr;
  Send(WriteSource("phonaro-unanswered.bin", 10), 1500);
  ASSERT_TRUE(WaitUntil([&] { return BothDone(); })) << LogTail();
  alice.Locked([&] { EXPECT_EQ((std::vector<int32_t>{CFileTransfer::eCodeFailed}), m_sender.codes); });
}

}  // namespace
