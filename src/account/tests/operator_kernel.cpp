/*
 * Runs a real kernel against an operator process and counts its logon notices through a
 * message-only window. The window is made first, because the kernel is given its handle; Start
 * then launches the operator, whose address and ports go into the kernel's command line and client
 * URL. LogOn waits for the kernel's state and for the notice, which arrives only while this thread
 * dispatches messages. On the way out the kernel is shut down and destroyed before its window.
 */
#include "operator_kernel.h"

#include <cstdio>

#include "base/zelbase.h"
#include "kernel/testing/fake_services.h"
#include "testkit/message_wait.h"

namespace accounttest {

COperatorKernel::COperatorKernel() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "AccountKernelWindow";
  // A second instance in the same process finds the class already registered; this call then fails
  // and the window is made from the first registration.
  RegisterClassA(&wc);
  m_hWindow = CreateWindowA("AccountKernelWindow", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  // Messages sent during CreateWindowA arrive before this pointer is set, so WindowProc passes
  // them on while it is null.
  SetWindowLongPtrA(m_hWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

COperatorKernel::~COperatorKernel() {
  // Null if Start was not called or failed before it made the kernel.
  if (m_pKernel) {
    TCodeText reason;
    reason.strText = "test over";
    m_pKernel->Shutdown(reason);
  }
  m_pKernel.reset();
  DestroyWindow(m_hWindow);
}

bool COperatorKernel::Start(std::string& strError) {
  SetLogConsoleOutput(false);
  loopoperator::TOperatorOptions options;
  if (!m_operator.Start(options, strError)) return false;
  const std::string strLine = "account_window_test -server:" + m_operator.ServerAddress() +
                              " -port:" + std::to_string(m_operator.UdpPort()) + " -udp";
  m_pServices = std::make_unique<CSystemKernelServices>(strLine.c_str());
  m_pServices->Host().SetClientUrl(
      ("http://" + m_operator.ServerAddress() + ":" + std::to_string(m_operator.HttpPort())).c_str());
  TKernelServices services = m_pServices->Services();
  for (auto& tier : services.timings.aBackoff) tier = {300, 300, 1};
  m_pKernel = std::make_unique<CKernel>(&m_lock, services);
  int32_t nKind = 0, nCode = 0;
  const TMainWindowMessages messages{kKernelMessage, WM_APP + 6, WM_APP + 7, WM_APP + 18, WM_APP + 12};
  // After a failed Init the kernel stays in m_pKernel, so the destructor still shuts it down.
  if (!m_pKernel->Init(nullptr, m_hWindow, messages, nKind, nCode)) {
    strError = "kernel init " + std::to_string(nKind) + "," + std::to_string(nCode);
    return false;
  }
  return true;
}

bool COperatorKernel::LogOn(const char* pszUser, const char* pszPassword) {
  // Notices of earlier logons do not count: a repeated call waits for a new one.
  const int nBefore = m_nLoggedOnNotices;
  CString strPassword = pszPassword;
  m_pKernel->Logon(pszUser, strPassword);
  return PumpUntil([&] { return m_pKernel->IsLoggedOn() && m_nLoggedOnNotices > nBefore; });
}

bool COperatorKernel::PumpUntil(const std::function<bool()>& fnCondition) {
  return testkit::PumpMessagesUntil(fnCondition, 60000);
}

std::vector<std::string> COperatorKernel::LogLines(const std::string& strText) {
  std::vector<std::string> lines;
  for (const std::string& strLine : m_operator.Log())
    if (strLine.find(strText) != std::string::npos) lines.push_back(strLine);
  return lines;
}

void COperatorKernel::PrintLog() {
  for (const std::string& strLine : m_operator.Log()) std::printf("operator: %s\n", strLine.c_str());
}

LRESULT CALLBACK COperatorKernel::WindowProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  auto* pSelf = reinterpret_cast<COperatorKernel*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
  if (pSelf == nullptr || nMsg != kKernelMessage) return DefWindowProcA(hWnd, nMsg, wParam, lParam);
  Zel::Kernel::Testing::TWindowMessage message{hWnd, nMsg, wParam, lParam, std::string()};
  Zel::Kernel::Testing::TakeKernelPayload(message);
  if (int32_t(wParam) == eNotifyLoggedOn) ++pSelf->m_nLoggedOnNotices;
  return 0;
}

}  // namespace accounttest
