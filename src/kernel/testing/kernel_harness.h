// A kernel among stand-ins, driven by hand: a scripted server answers what
// the kernel sends, time moves when the test moves it, and the timers run
// when the test runs them. The web configuration's download is the one
// thing on a thread of its own; WaitFor polls for its effects.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "afx/afxmt.h"
#include "records/testing/fixed_zone_clock.h"
#include "records/testing/memory_file_system.h"
#include "kernel/kernel.h"
#include "kernel/testing/fake_services.h"

namespace Zel::Kernel::Testing {

// The operator's side as far as the kernel's session goes.
struct TScriptedServer {
  uint32_t nSessionId = 0x1234;
  int nConnectResults16 = 0;       // connect replies with result 16 before a result 1
  uint32_t nLogonResult = 1;
  bool bHeartbeatInterval = true;  // the logon reply carries an interval
  uint32_t nIntervalUnit = 3;
  uint32_t nIntervalValue = 30;
  bool bAnswerHeartbeats = true;
  bool bAnswerLogoff = true;
  int nHeartbeats = 0;

  void Respond(CFakeTransport& transport, const CVoipSignalingMessageV2& sent);
  // A message of the server to this session, with its session id.
  CVoipSignalingMessageV2 Message(int32_t nType, int32_t nResult = -1) const;
};

// The web server: answers at once, with a status and a body.
class CInstantWebServer final : public IWebConfigFetcher {
 public:
  bool Fetch(const CString& strUrl, int32_t& nStatus, std::string& strBody) override;
  std::mutex m_mutex;
  bool m_bReply = true;
  int32_t m_nStatus = 200;
  std::string m_strBody;
  std::vector<std::string> m_urls;
};

class CKernelHarness {
 public:
  // The timings and services can be changed before the kernel is made.
  explicit CKernelHarness(const std::function<void(TKernelServices&)>& fnAdjust = nullptr);
  ~CKernelHarness();

  CFakeTransport& Transport() { return *m_factory.m_pTransport; }
  CFakeResolver& Resolver() { return *m_factory.m_pResolver; }
  CFakeKeys& Keys() { return *m_factory.m_pKeys; }
  CFakeSettings& Settings() { return *m_factory.m_pSettings; }

  bool Init();
  // Polls the condition under the kernel lock until it holds or a minute
  // has passed.
  bool WaitFor(const std::function<bool()>& fnCondition);
  // Delivers what the server queued.
  void Pump() { Transport().Pump(); }
  // Moves time on and runs every timer that fell due, delivering answers.
  void Advance(uint32_t nMs);
  // Logs on as the user and waits until the server's address is set.
  bool StartLogon(const char* pszUser = "alice", const char* pszPassword = "secret");
  // The whole road to LOGGED_ON: logon, address, NAT result, connect, logon.
  bool LogOn(const char* pszUser = "alice", const char* pszPassword = "secret");
  // Queues a server message of this session and delivers it.
  void Deliver(CVoipSignalingMessageV2& message, int32_t nChannel = -1, bool bDirect = false);

  CMutex m_lock;
  CManualTicks m_ticks;
  Zel::Calls::CMemoryFileSystem m_files;
  Zel::Calls::CFixedZoneClock m_clock{1276603200};
  CFakeWindows m_windows;
  CFakeHost m_host;
  CInstantWebServer m_web;
  CFakeFactory m_factory;
  TScriptedServer m_server;
  std::unique_ptr<CKernel> m_pKernel;
  int32_t m_nInitKind = 0;
  int32_t m_nInitCode = 0;
};

}  // namespace Zel::Kernel::Testing
