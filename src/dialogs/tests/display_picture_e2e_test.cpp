// Display pictures between two clients through the loopback operator: a
// picture just under the size limit arrives and is announced; one at the
// limit is refused and leaves no file; both sides' objects free themselves
// when their sessions are gone.
#include <gtest/gtest.h>

// winsock2.h goes before anything that brings windows.h.
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "dialogs/display_picture_exchange.h"
#include "p2p/tests/operator_fixture.h"
#include "p2p/tests/session_kernel.h"
#include "records/file_system.h"

namespace {

using p2ptest::CSessionClient;
using p2ptest::TNotification;
using p2ptest::WaitUntil;

std::string FullPath(const std::string& relative) {
  char szFull[MAX_PATH];
  GetFullPathNameA(relative.c_str(), MAX_PATH, szFull, nullptr);
  return szFull;
}

class DisplayPictureTest : public p2ptest::OperatorTest {
 protected:
  void SetUp() override {
    OperatorTest::SetUp();
    if (HasFatalFailure()) return;
    CreateDirectoryA(FullPath("testdata/dialogs/pictures").c_str(), nullptr);
    DeleteFileA(m_strAlicePicture.c_str());
    for (CSessionClient* pClient : {&alice, &bob}) {
      std::string strWhy;
      ASSERT_TRUE(pClient->Start(Server(), strWhy)) << pClient->userName << ": " << strWhy;
      int32_t nKind = 0;
      ASSERT_TRUE(pClient->WaitForNatResult(nKind)) << pClient->userName << ": no NAT result";
    }
    m_alice.pHost = &alice;
    m_alice.fnThroughServerAllowed = [] { return true; };
    m_alice.fnContactPicturePath = [this](const CString& strUser, CString& strPath) {
      if (strUser != "bob") return false;
      strPath = m_strAlicePicture.c_str();
      return true;
    };
    m_alice.fnIsUserContact = [](const CString& strUser) { return strUser == "bob"; };
    m_alice.fnPictureArrived = [this](const CString& strUser) {
      m_arrived.push_back(strUser.Std());
    };
    m_bob.pHost = &bob;
    m_bob.fnThroughServerAllowed = [] { return true; };
    m_bob.fnOwnPicturePath = [this](CString& strPath) {
      strPath = m_strBobPicture.c_str();
      return true;
    };
  }

  // Bob answers the picture sessions that reach him, as his main window does.
  void ServeBob(size_t& nIndex) {
    const std::vector<TNotification> all = bob.sink.Notifications();
    for (; nIndex < all.size(); ++nIndex) {
      if (all[nIndex].nCode != CP2PSession::eNotifyOffered || all[nIndex].nSessionType != CP2PSession::eTypePictures)
        continue;
      EXPECT_NE(CDisplayPictureUpload::Accept(m_bob, all[nIndex].nSessionId), nullptr);
      ++m_nServed;
    }
  }

  // Fetches Bob's picture of the size; true when the sessions of both
  // sides are gone (and with them the exchange's objects).
  bool Fetch(uint32_t nBytes) {
    std::string picture(nBytes, '\0');
    for (uint32_t i = 0; i < nBytes; ++i) picture[i] = char(i * 7 + 3);
    EXPECT_TRUE(Zel::Calls::SystemFileSystem().WriteWholeFile(m_strBobPicture.c_str(), picture));
    m_strExpected = picture;
    size_t nIndex = bob.sink.Notifications().size();
    const int nServed = m_nServed;
    if (!CDisplayPictureDownload::Start(m_alice, "bob")) return false;
    return WaitUntil([&] {
      ServeBob(nIndex);
      return m_nServed > nServed && alice.harness.itf.GetChannelCount() == 0 &&
             bob.harness.itf.GetChannelCount() == 0;
    });
  }

  CSessionClient alice{"alice"};
  CSessionClient bob{"bob"};
  TDisplayPictureServices m_alice, m_bob;
  std::vector<std::string> m_arrived;
  int m_nServed = 0;
  std::string m_strExpected;
  const std::string m_strAlicePicture = FullPath("testdata/dialogs/pictures/bob.png");
  const std::string m_strBobPicture = FullPath("testdata/dialogs/pictures/bob-own.png");
};

TEST_F(DisplayPictureTest, APictureUnderTheLimitArrivesOneAtTheLimitIsRefused) {
  ASSERT_TRUE(Fetch(CDisplayPictureDownload::kMaxPictureBytes - 1)) << LogTail();
  std::string received;
  EXPECT_TRUE(Zel::Calls::SystemFileSystem().ReadWholeFile(m_strAlicePicture.c_str(), received));
  EXPECT_TRUE(received == m_strExpected) << received.size();
  EXPECT_EQ(m_arrived, std::vector<std::string>{"bob"});

  DeleteFileA(m_strAlicePicture.c_str());
  m_arrived.clear();
  ASSERT_TRUE(Fetch(CDisplayPictureDownload::kMaxPictureBytes)) << LogTail();
  EXPECT_EQ(GetFileAttributesA(m_strAlicePicture.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(m_arrived.empty());
}

}  // namespace
