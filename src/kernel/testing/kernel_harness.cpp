/*
 * Wires a kernel to in-memory fakes and closes the loop between its transport and a scripted
 * server. The constructor fills the services, lets the test adjust them, makes the kernel and then
 * installs Respond as the transport's responder. Replies are only queued there, so a test sees
 * their effect after Pump, which Advance, LogOn and Deliver call themselves. Faked time in m_ticks
 * drives the kernel, while WaitFor measures real time.
 */
#include "kernel/testing/kernel_harness.h"

#include "os/os.h"

namespace Zel::Kernel::Testing {

namespace {

constexpr uint32_t kDeadlineMs = 60000;

// The result refers to both arguments, by pointer and through the lambda's capture, so they must
// outlive every copy of it. The factory and the kernel get one each and so share the same files
// and clock.
Zel::Calls::TUserFileServices FilesOf(Zel::Calls::CMemoryFileSystem& files, Zel::Calls::CFixedZoneClock& clock) {
  Zel::Calls::TUserFileServices services;
  services.pFiles = &files;
  services.pClock = &clock;
  services.fnDataFolder = [&files](CString& strFolder) {
    strFolder = "data";
    return files.EnsureFolder(strFolder);
  };
  return services;
}

}  // namespace

CVoipSignalingMessageV2 TScriptedServer::Message(int32_t nType, int32_t nResult) const {
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = nType;
  message.m_ieHeaderV2.nSessionId = nSessionId;
  // A negative result means a message without a result element; 0 is still sent as a result.
  if (nResult >= 0) {
    message.m_ieResultV1.nCode = uint32_t(nResult);
    message.SetPresent(CVoipSignalingMessageV2::eResultV1);
  }
  return message;
}

void TScriptedServer::Respond(CFakeTransport& transport, const CVoipSignalingMessageV2& sent) {
  switch (sent.m_ieHeaderV2.nMessageType) {
    case MT_CONNECT: {
      // The counter is tested before it is lowered: with 2, the first two connects are answered
      // with 16 and the third with 1.
      CVoipSignalingMessageV2 reply = Message(MT_CONNECT, nConnectResults16 > 0 ? 16 : 1);
      if (nConnectResults16 > 0) --nConnectResults16;
      reply.m_ieCryptoKeyV1.nLength = 76;
      reply.SetPresent(CVoipSignalingMessageV2::eCryptoKeyV1);
      reply.m_ieProcessVersionV1 = {1, 1, 0, 1};
      reply.SetPresent(CVoipSignalingMessageV2::eProcessVersionV1);
      transport.Queue(reply);
      break;
    }
    case MT_LOGON:
    case MT_REGISTER: {
      const bool bLogon = sent.m_ieHeaderV2.nMessageType == MT_LOGON;
      CVoipSignalingMessageV2 reply = Message(bLogon ? MT_LOGON_REPLY : MT_REGISTER_REPLY, int32_t(nLogonResult));
      if (nLogonResult == 1) {
        reply.m_ieUserInfoV2.nKind = 1;
        reply.m_ieUserInfoV2.strUserName = sent.m_ieHeaderV2.strUserName;
        reply.m_ieUserInfoV2.strDisplayName = "Display " + sent.m_ieHeaderV2.strUserName;
        reply.SetPresent(CVoipSignalingMessageV2::eUserInfoV2);
        reply.SetPresent(CVoipSignalingMessageV2::eWxxInfoV1);
        reply.m_ieHeartbeatIntervalV1 = {nIntervalUnit, nIntervalValue};
        // The interval's fields are filled either way; the flag decides just whether the element
        // is marked present.
        reply.SetPresent(CVoipSignalingMessageV2::eHeartbeatIntervalV1, bHeartbeatInterval);
      }
      transport.Queue(reply);
      break;
    }
    case MT_HEARTBEAT:
      // Counted before the answer is decided, so a test can still count heartbeats while the
      // server stays silent.
      ++nHeartbeats;
      if (bAnswerHeartbeats) {
        CVoipSignalingMessageV2 reply = Message(MT_HEARTBEAT_REPLY);
        transport.Queue(reply);
      }
      break;
    case MT_LOGOFF:
      if (bAnswerLogoff) {
        CVoipSignalingMessageV2 reply = Message(MT_LOGOFF_REPLY);
        transport.Queue(reply);
      }
      break;
    default:
      break;
  }
}

bool CInstantWebServer::Fetch(const CString& strUrl, int32_t& nStatus, std::string& strBody) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_urls.push_back(strUrl.Std());
  nStatus = m_nStatus;
  strBody = m_strBody;
  return m_bReply;
}

CKernelHarness::CKernelHarness(const std::function<void(TKernelServices&)>& fnAdjust)
    : m_factory(FilesOf(m_files, m_clock)) {
  TKernelServices services;
  services.pFactory = &m_factory;
  services.pWindows = &m_windows;
  services.pHost = &m_host;
  services.pWebFetcher = &m_web;
  services.files = FilesOf(m_files, m_clock);
  services.pTicks = &m_ticks;
  services.timings.bRunTimerThread = false;
  // Runs after the defaults are set, so the test's changes win, and before the kernel receives the
  // services.
  if (fnAdjust) fnAdjust(services);
  m_pKernel = std::make_unique<CKernel>(&m_lock, services);
  Transport().m_responder = [this](CFakeTransport& transport, const CVoipSignalingMessageV2& sent) {
    m_server.Respond(transport, sent);
  };
}

// The kernel holds pointers to the lock and the fakes, so it is destroyed while they still exist,
// whatever the member order.
CKernelHarness::~CKernelHarness() { m_pKernel.reset(); }

bool CKernelHarness::Init() {
  TMainWindowMessages messages;
  messages.nKernel = CFakeWindows::kKernelMessage;
  messages.nCall = 0x8006;
  messages.nSession = 0x8007;
  messages.nClick2Call = 0x8012;
  messages.nWebConfigChanged = CFakeWindows::kWebConfigMessage;
  return m_pKernel->Init(nullptr, m_windows.m_hMain, messages, m_nInitKind, m_nInitCode);
}

bool CKernelHarness::WaitFor(const std::function<bool()>& fnCondition) {
  const uint32_t nStart = Zel::Os::TickCountMs();
  for (;;) {
    {
      CSingleLock lock(&m_lock, TRUE);
      if (fnCondition()) return true;
    }
    // The condition is tested before the deadline, so it is tried at least once. The lock is free
    // during the sleep, which lets another thread bring the condition about.
    if (Zel::Os::TickCountMs() - nStart > kDeadlineMs) return false;
    Zel::Os::SleepMs(2);
  }
}

void CKernelHarness::Advance(uint32_t nMs) {
  m_ticks.Advance(nMs);
  while (m_pKernel->OnTimer()) Pump();
  // Delivers what is still queued when no timer was due and the loop body never ran.
  Pump();
}

bool CKernelHarness::StartLogon(const char* pszUser, const char* pszPassword) {
  // Read before Logon, so that a second logon waits for a new call: with 1 call so far, the wait
  // ends at 2.
  const int nCalls = Transport().m_nServerAddressCalls;
  CString strPassword = pszPassword;
  m_pKernel->Logon(pszUser, strPassword);
  return WaitFor([&] { return Transport().m_nServerAddressCalls > nCalls; });
}

bool CKernelHarness::LogOn(const char* pszUser, const char* pszPassword) {
  m_host.m_switches["server"] = "127.0.0.1";
  if (!StartLogon(pszUser, pszPassword)) return false;
  m_pKernel->OnNatResult(0);
  Pump();
  return m_pKernel->IsLoggedOn();
}

void CKernelHarness::Deliver(CVoipSignalingMessageV2& message, int32_t nChannel, bool bDirect) {
  Transport().Queue(message, nChannel, bDirect);
  Pump();
}

}  // namespace Zel::Kernel::Testing
