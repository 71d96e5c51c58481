// The shared-memory channel between this process and kernel_ipc_peer: who
// is side A and B, the pool size a later side adopts, messages in order
// through the queue, a third open refused, a killed peer seen as a
// disconnect, and a new peer taking the freed side.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "kernel/inter_process_com.h"
#include "testkit/testkit.h"

namespace {

constexpr int kDeadlineMs = 60000;

// What the channel reported, in order.
class CRecorder {
 public:
  static void OnEvent(void* pUser, int32_t nEvent, const uint8_t* pData, uint32_t nLength) {
    auto* pSelf = static_cast<CRecorder*>(pUser);
    std::lock_guard<std::mutex> lock(pSelf->m_mutex);
    pSelf->m_events.push_back(nEvent == CInterProcessCom::eMessage
                                  ? std::string(reinterpret_cast<const char*>(pData), nLength)
                                  : nEvent == CInterProcessCom::eConnected ? "<connected>" : "<disconnected>");
    pSelf->m_changed.notify_all();
  }
  // The next event, or "<none>" at the deadline.
  std::string Next() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_changed.wait_for(lock, std::chrono::milliseconds(kDeadlineMs), [this] { return !m_events.empty(); }))
      return "<none>";
    std::string strEvent = m_events.front();
    m_events.pop_front();
    return strEvent;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<std::string> m_events;
};

class CPeerProcess {
 public:
  bool Start(const std::string& strChannel, uint32_t nPoolSize) {
    std::string strCommand = "\"" + testkit::ModuleDirectory() + "kernel_ipc_peer.exe\" \"" + strChannel + "\" " +
                             std::to_string(nPoolSize);
    STARTUPINFOA si = {sizeof si};
    return CreateProcessA(nullptr, &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &m_info) != 0;
  }
  void Kill() { TerminateProcess(m_info.hProcess, 9); }
  bool WaitForExit(DWORD& dwCode) {
    if (WaitForSingleObject(m_info.hProcess, kDeadlineMs) != WAIT_OBJECT_0) return false;
    return GetExitCodeProcess(m_info.hProcess, &dwCode) != 0;
  }
  ~CPeerProcess() {
    if (m_info.hProcess) {
      TerminateProcess(m_info.hProcess, 9);
      CloseHandle(m_info.hProcess);
      CloseHandle(m_info.hThread);
    }
  }

 private:
  PROCESS_INFORMATION m_info = {};
};

void Send(CInterProcessCom& channel, const std::string& strMessage) {
  ASSERT_TRUE(channel.Send(reinterpret_cast<const uint8_t*>(strMessage.data()), uint32_t(strMessage.size())));
}

TEST(InterProcessCom, TwoProcessesTalk) {
  const std::string strChannel = "phonaro-ipc-test-" + std::to_string(GetCurrentProcessId());
  CRecorder recorder;
  CInterProcessCom channel;
  uint32_t nPoolSize = 64;
  ASSERT_TRUE(channel.Open(strChannel.c_str(), nPoolSize, CRecorder::OnEvent, &recorder));
  EXPECT_EQ('A', channel.GetSide());
  EXPECT_FALSE(channel.Send(reinterpret_cast<const uint8_t*>("x"), 1));  // nobody there yet

  {
    CPeerProcess peer;
    ASSERT_TRUE(peer.Start(strChannel, 128));
    ASSERT_EQ("<connected>", recorder.Next());
    Send(channel, "size?");
    EXPECT_EQ("size=64", recorder.Next());  // the peer took the pool this side made

    // Sent faster than the peer reads: the later ones wait in the queue.
    for (int i = 0; i < 8; ++i) Send(channel, "m" + std::to_string(i));
    for (int i = 0; i < 8; ++i) EXPECT_EQ("echo:m" + std::to_string(i), recorder.Next());

    const std::string strTooLong(65, 'x');
    EXPECT_FALSE(channel.Send(reinterpret_cast<const uint8_t*>(strTooLong.data()), uint32_t(strTooLong.size())));

    // Both sides are taken: a third open fails (from another thread, since
    // the opening thread owns side A).
    bool bThirdOpened = true;
    std::thread([&] {
      CInterProcessCom third;
      uint32_t nSize = 64;
      bThirdOpened = third.Open(strChannel.c_str(), nSize, nullptr, nullptr);
    }).join();
    EXPECT_FALSE(bThirdOpened);

    peer.Kill();
    EXPECT_EQ("<disconnected>", recorder.Next());
    EXPECT_EQ(1, channel.GetState());
  }

  CPeerProcess next;
  ASSERT_TRUE(next.Start(strChannel, 64));
  ASSERT_EQ("<connected>", recorder.Next());
  Send(channel, "again");
  EXPECT_EQ("echo:again", recorder.Next());
  Send(channel, "quit");
  EXPECT_EQ("<disconnected>", recorder.Next());
  DWORD dwCode = 99;
  ASSERT_TRUE(next.WaitForExit(dwCode));
  EXPECT_EQ(0u, dwCode);
  channel.Close();
  EXPECT_EQ(0, channel.GetSide());
}

}  // namespace
