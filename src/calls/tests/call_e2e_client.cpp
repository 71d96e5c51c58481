/*
 * Builds a kernel on the system's services, with the calls' factory wrapped around the system's
 * own, and drives it from a test thread. Connect has to precede MakeKernel, which reads the
 * services it creates; Init and Logon then need the kernel. Kernel messages arrive at a window
 * procedure that stores offers and SMS replies for the tests, while conditions are polled between
 * messages under the kernel lock. Close undoes this, kernel first and window last.
 */
#include "calls/tests/call_e2e_client.h"

#include <gtest/gtest.h>

#include "kernel/testing/fake_services.h"
#include "testkit/message_wait.h"

namespace Zel::Calls::Testing {

bool PumpUntil(const std::function<bool()>& fnCondition) {
  return testkit::PumpMessagesUntil(fnCondition, kDeadlineMs);
}

void StartOperator(loopoperator::COperatorProcess& op, const loopoperator::TOperatorOptions& options) {
  SetLogConsoleOutput(false);
  std::string strError;
  ASSERT_TRUE(op.Start(options, strError)) << strError;
}

CCallClient::CCallClient(std::string strUser) : m_strUser(std::move(strUser)) {
  neighbours.m_platform.m_fnSessionKeys = [] { return std::make_unique<CSystemCallSessionKey>(); };
}

CCallClient::~CCallClient() { Close(); }

void CCallClient::Connect(const loopoperator::COperatorProcess& op, bool bClientUrl) {
  const std::string strLine =
      "calls_e2e_test -server:" + op.ServerAddress() + " -port:" + std::to_string(op.UdpPort()) + " -udp";
  m_pServices = std::make_unique<CSystemKernelServices>(strLine.c_str());
  if (bClientUrl)
    m_pServices->Host().SetClientUrl(("http://" + op.ServerAddress() + ":" + std::to_string(op.HttpPort())).c_str());
  m_pServices->Host().SetAccountPassword("secret");
}

void CCallClient::MakeKernel(const TCallKernelSetup& setup) {
  m_callServices = neighbours.Services();
  if (setup.pPlatform) m_callServices.pPlatform = setup.pPlatform;
  TKernelServices services = m_pServices->Services();
  if (setup.pTicks) services.pTicks = setup.pTicks;
  m_pFactory = std::make_unique<CCallKernelFactory>(
      *services.pFactory, m_callServices,
      [this](CKernel& kernel) -> ICallChannels& {
        // The client owns the channels and the factory gets only a reference, so they have to
        // outlive the kernel; Close resets the kernel while they still exist.
        m_pChannels = std::make_unique<CSystemCallChannels>(*CSystemCallChannels::InterfaceOf(kernel));
        return *m_pChannels;
      },
      setup.fnSounds);
  // Replaced only now, because the calls' factory was built on the factory this pointer named
  // before.
  services.pFactory = m_pFactory.get();
  m_pKernel = std::make_unique<CKernel>(&m_lock, services);
}

void CCallClient::Init() {
  int32_t nKind = 0, nCode = 0;
  const TMainWindowMessages messages{kKernelMessage, kCallMessage, WM_APP + 7, kClick2CallMessage, WM_APP + 12};
  ASSERT_TRUE(m_pKernel->Init(nullptr, Window(), messages, nKind, nCode))
      << nKind << "," << nCode;
}

void CCallClient::Logon() {
  CString strPassword = "secret";
  m_pKernel->Logon(m_strUser.c_str(), strPassword);
}

void CCallClient::LogOn(const loopoperator::COperatorProcess& op) {
  Connect(op);
  MakeKernel();
  ASSERT_NO_FATAL_FAILURE(Init());
  Logon();
  ASSERT_TRUE(WaitFor([&] { return m_pKernel->IsLoggedOn(); }));
}

void CCallClient::Shutdown() {
  if (!m_pKernel || m_bShutDown) return;
  m_bShutDown = true;
  {
    CSingleLock lock(&m_lock, TRUE);
    // Ids without a call or click-to-call are passed over by Release, so the whole range 0 to 63
    // can be tried.
    for (int32_t nId = 0; nId < 64; ++nId) Release(nId);
  }
  TCodeText reason;
  reason.strText = "test over";
  m_pKernel->Shutdown(reason);
}

// May run twice, as from a fixture's TearDown and then the destructor: the second pass finds no
// kernel and no window.
void CCallClient::Close() {
  Shutdown();
  m_pKernel.reset();
  if (m_hWnd) DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
}

void CCallClient::Release(int32_t nId) {
  int32_t nGroup = -1;
  if (m_pKernel->FindCall(nId) || m_pKernel->FindClick2Call(nId)) m_pKernel->ReleaseCall(nId, nGroup);
}

HWND CCallClient::Window() {
  if (m_hWnd != nullptr) return m_hWnd;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "CallClientMainWindow";
  // The result is not checked: for a second client in the process the class already exists, and
  // CreateWindowA uses it.
  RegisterClassA(&wc);
  m_hWnd = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  // Messages sent during CreateWindowA come before this pointer is set, so Proc gives them to
  // DefWindowProcA.
  SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return m_hWnd;
}

bool CCallClient::OnWindowMessage(HWND, UINT, WPARAM, LPARAM) { return false; }

LRESULT CALLBACK CCallClient::Proc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  auto* pSelf = reinterpret_cast<CCallClient*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
  if (pSelf == nullptr) return DefWindowProcA(hWnd, nMsg, wParam, lParam);
  if (pSelf->OnWindowMessage(hWnd, nMsg, wParam, lParam)) return 0;
  if (nMsg != kKernelMessage) return DefWindowProcA(hWnd, nMsg, wParam, lParam);
  if (wParam == eNotifyIncomingRequest && lParam != 0) {
    // The message's pointer arrives in lParam and is owned by the list from here on.
    pSelf->m_offers.emplace_back(reinterpret_cast<CVoipSignalingMessageV2*>(lParam));
    return 0;
  }
  if (wParam == eNotifySmsReply && lParam != 0) {
    pSelf->m_smsReplies.emplace_back(reinterpret_cast<CVoipSignalingMessageV2*>(lParam));
    return 0;
  }
  Zel::Kernel::Testing::TWindowMessage message{hWnd, nMsg, wParam, lParam, std::string()};
  Zel::Kernel::Testing::TakeKernelPayload(message);
  return 0;
}

bool CCallClient::WaitFor(const std::function<bool()>& fnCondition) {
  // The lock is taken anew for each poll and dropped before the next. Conditions may call Speak or
  // Hears, which lock again on the same thread, so the mutex must be re-entrant.
  return PumpUntil([&] {
    CSingleLock lock(&m_lock, TRUE);
    return fnCondition();
  });
}

void CCallClient::Speak(uint8_t nFill) {
  CSingleLock lock(&m_lock, TRUE);
  // Twelve bytes of header room precede the 20 of payload: Speak(3) emits 32 bytes of 3, and
  // Hears(3) expects 20 back.
  uint8_t abFrame[12 + 20];
  for (uint8_t& b : abFrame) b = nFill;
  if (neighbours.m_platform.m_engines.pLast) neighbours.m_platform.m_engines.pLast->EmitFrame(abFrame, int(sizeof abFrame));
}

bool CCallClient::Hears(uint8_t nFill) {
  CSingleLock lock(&m_lock, TRUE);
  const auto& frame = neighbours.m_platform.m_engines.lastFrame;
  // The size is tested first, which keeps both indexes in range before any frame has come.
  return frame.size() == 20 && frame[0] == nFill && frame[19] == nFill;
}

std::vector<int32_t> CCallClient::Codes() {
  CSingleLock lock(&m_lock, TRUE);
  std::vector<int32_t> codes;
  // Order and repeats are kept: 0, 8, 4, 8 gives 0, 4.
  for (int32_t nCode : neighbours.m_platform.Codes(kCallMessage))
    if (nCode != 8) codes.push_back(nCode);
  return codes;
}

}  // namespace Zel::Calls::Testing
