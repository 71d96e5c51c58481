// A client for the session tests: the kernel harness (transport, key
// exchange with the loopback operator) with the kernel's part toward P2P
// sessions and file transfers played on top of it: routing decoded
// messages, control datagrams, probe events and transport closes to the
// sessions on their channels, creating a session for an incoming request,
// the kernel's timers of kinds 10 and 17, and a window that collects the
// sessions' notifications.
#pragma once

#include <winsock2.h>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/timerqueue.h"
#include "p2p/file_transfer.h"
#include "p2p/p2p_session.h"
#include "p2p/p2p_session_host.h"
#include "p2p/tests/kernel_harness.h"

namespace p2ptest {

// One notification a session posted.
struct TNotification {
  uint32_t nCode = 0;
  int32_t nSessionId = -1;
  uint32_t nSessionType = 0;
  int32_t nMessageType = 0;  // 0: no message
  CVoipSignalingMessageV2 message;
};

// A window of its own thread that collects the posted notifications.
class CNotificationSink {
 public:
  static constexpr UINT kMessage = WM_APP + 7;

  CNotificationSink();
  ~CNotificationSink();
  HWND Window() const { return m_hWnd; }
  std::vector<TNotification> Notifications();
  // Waits for a notification of the code (and session, when given) from
  // index nFrom on; nFrom moves past it.
  bool WaitFor(uint32_t nCode, size_t& nFrom, TNotification* pFound = nullptr, int32_t nSessionId = -2,
               uint32_t nDeadlineMs = testkit::kDeadlineMs);

 private:
  static LRESULT CALLBACK WindowProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam);
  void Run();

  std::thread m_thread;
  HWND m_hWnd = nullptr;
  HANDLE m_hReady = nullptr;
  std::mutex m_mutex;
  std::vector<TNotification> m_notifications;
};

class CSessionClient : public IP2PSessionHost {
 public:
  explicit CSessionClient(const std::string& strUserName);
  ~CSessionClient();

  // Initialises the interface, connects to the operator and exchanges the
  // server key; false and why when not.
  bool Start(const sockaddr_in& server, std::string& strWhy);
  // Waits until NAT detection reported a result (its kind).
  bool WaitForNatResult(int32_t& nKind, uint32_t nDeadlineMs = testkit::kDeadlineMs);

  // An outbound session; its id, or -1.
  int32_t OpenSession(uint32_t nSessionType, const std::string& strPeer);
  CP2PSession* Session(int32_t nId) { return FindSession(nId); }
  int32_t SessionState(int32_t nId);
  bool WaitForState(int32_t nId, int32_t nState, uint32_t nDeadlineMs = testkit::kDeadlineMs);
  // Runs the function under the kernel lock.
  void Locked(const std::function<void()>& fn);
  // An MT_SESSION_DATA with the text on the session.
  bool SendChat(int32_t nId, const std::string& strText);

  // Offers arriving on sessions go to this function (under the lock).
  std::function<void(int32_t nSessionId, const CVoipSignalingMessageV2& start)> fnFileOffer;

  CKernelHarness harness;
  CNotificationSink sink;
  std::string userName;
  std::string displayName;
  // Ended sessions linger this long, so that tests can read how they ended.
  uint32_t deletionDelayMs = 3000;
  bool bVersionKnown = true;
  int versionMajor = 4, versionMinor = 2, versionBuild = 500;
  uint32_t adapterAddress = 0;  // network order; 0: 127.0.0.1
  // A minimum peer version set on incoming display-picture sessions.
  bool bPictureVersionCheck = true;
  std::vector<std::string> LogLines();
  // Sessions created for incoming requests, in order.
  std::vector<int32_t> IncomingSessions();

  // IP2PSessionHost.
  IP2PLock* SessionLock() override { return &harness.lock; }
  CP2PInterface& P2P() override { return harness.itf; }
  CString LoggedOnUserName() override { return userName.c_str(); }
  CString OwnDisplayName() override { return displayName.c_str(); }
  uint32_t ServerSessionId() override { return 4711; }
  CString ContactDisplayName(const CString& strUserName) override { return strUserName; }
  CString CallDisplayName(int32_t nId) override;
  CP2PSession* FindSession(int32_t nId) override;
  void ReleaseCallId(int32_t nId) override;
  void SetSessionTimer(int32_t nId, uint32_t nTimer, uint32_t nDelayMs) override;
  void KillSessionTimer(int32_t nId, uint32_t nTimer) override;
  void SetTransferTimer(CFileTransfer* pTransfer, uint32_t nDelayMs) override;
  void KillTransferTimer(CFileTransfer* pTransfer) override;
  void LogLine(const char* pszText) override;
  bool GetAdapterIpAddress(uint32_t& nAddress) override;
  bool GetProductVersion(int& nMajor, int& nMinor, int& nBuild) override;

 private:
  enum ETimerKind : uint32_t { eTimerSession = 10, eTimerTransfer = 17 };

  void OnReceive(uint8_t nKind, int nChannel, const uint8_t* pData, int nLength, bool bFromPeer);
  void OnMessage(int nChannel, const CVoipSignalingMessageV2& message);
  static void OnTimer(void* pUser);

  CTimerQueue m_timers;
  std::mutex m_mutex;
  std::vector<std::string> m_log;
  std::vector<int32_t> m_incoming;
  std::set<CFileTransfer*> m_transfersWithTimers;
};

}  // namespace p2ptest
