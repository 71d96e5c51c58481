// The fixture of the calls' end-to-end tests under Wine: the loopback
// operator, and the kernel made with the calls' factory over the system's
// services, logged on to it over UDP, with a hidden window that stands for
// the main window. The calls' other neighbours (platform, engine, texts,
// files) are the calls' fakes; a test may put the real voice engine in.
#pragma once

#include <gtest/gtest.h>

// winsock2.h goes before anything that brings windows.h.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/zelbase.h"
#include "calls/call.h"
#include "calls/call_kernel_host.h"
#include "calls/system_call_channels.h"
#include "calls/testing/fake_call_services.h"
#include "kernel/kernel.h"
#include "kernel/system_services.h"
#include "kernel/testing/fake_services.h"
#include "operator/client/operator_process.h"

namespace Zel::Calls::Testing {

constexpr UINT kKernelMessage = WM_APP + 5;
constexpr uint32_t kCallMessage = WM_APP + 6;
constexpr uint32_t kClick2CallMessage = WM_APP + 18;
constexpr DWORD kDeadlineMs = 60000;
const TCallWindow kCallWindow = reinterpret_cast<TCallWindow>(0x1234);

class CallsEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    SetLogConsoleOutput(false);
    std::string strError;
    loopoperator::TOperatorOptions options;
    ASSERT_TRUE(m_operator.Start(options, strError)) << strError;
    neighbours.m_platform.m_fnSessionKeys = [] { return std::make_unique<CSystemCallSessionKey>(); };
  }

  void TearDown() override {
    // Every line but the one each received media frame leaves.
    if (HasFailure())
      for (const std::string& strLine : m_operator.Log())
        if (strLine.compare(0, 6, "media ") != 0 || strLine.find(" in ") == std::string::npos)
          std::printf("operator: %s\n", strLine.c_str());
    if (m_pKernel) {
      {
        CSingleLock lock(&m_lock, TRUE);
        for (int32_t nId = 0; nId < 64; ++nId) {
          int32_t nGroup = -1;
          if (m_pKernel->FindCall(nId)) m_pKernel->ReleaseCall(nId, nGroup);
        }
      }
      TCodeText reason;
      reason.strText = "test over";
      m_pKernel->Shutdown(reason);
    }
    m_pKernel.reset();
    if (m_hWnd) DestroyWindow(m_hWnd);
  }

  // The kernel made with the calls' factory over the system's services,
  // logged on to the operator over UDP.
  void LogOn() {
    const std::string strLine = "calls_e2e_test -server:" + m_operator.ServerAddress() +
                                " -port:" + std::to_string(m_operator.UdpPort()) + " -udp";
    m_pServices = std::make_unique<CSystemKernelServices>(strLine.c_str());
    m_pServices->Host().SetClientUrl(
        ("http://" + m_operator.ServerAddress() + ":" + std::to_string(m_operator.HttpPort())).c_str());
    m_pServices->Host().SetAccountPassword("secret");
    TKernelServices services = m_pServices->Services();
    m_pFactory = std::make_unique<CCallKernelFactory>(
        *services.pFactory, neighbours.Services(),
        [this](CKernel& kernel) -> ICallChannels& {
          m_pChannels = std::make_unique<CSystemCallChannels>(*CSystemCallChannels::InterfaceOf(kernel));
          return *m_pChannels;
        },
        nullptr);
    services.pFactory = m_pFactory.get();
    m_pKernel = std::make_unique<CKernel>(&m_lock, services);
    int32_t nKind = 0, nCode = 0;
    ASSERT_TRUE(m_pKernel->Init(nullptr, Window(), kKernelMessage, WM_APP + 6, WM_APP + 7, WM_APP + 18, nKind, nCode))
        << nKind << "," << nCode;
    CString strPassword = "secret";
    m_pKernel->Logon("demo", strPassword);
    ASSERT_TRUE(WaitFor([&] { return m_pKernel->IsLoggedOn(); }));
  }

  // The hidden window that stands for the main window: it keeps the call
  // offers the kernel hands it and frees every other payload. The calls'
  // own codes go to the fake platform.
  HWND Window() {
    if (m_hWnd != nullptr) return m_hWnd;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "CallsMainWindow";
    RegisterClassA(&wc);
    m_hWnd = CreateWindowA("CallsMainWindow", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return m_hWnd;
  }
  static LRESULT CALLBACK Proc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    auto* pSelf = reinterpret_cast<CallsEndToEnd*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    if (pSelf == nullptr || nMsg != kKernelMessage) return DefWindowProcA(hWnd, nMsg, wParam, lParam);
    if (wParam == eNotifyIncomingRequest && lParam != 0) {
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

  // Polls the condition under the kernel lock, pumping this thread's
  // messages, until it holds or a minute has passed.
  bool WaitFor(const std::function<bool()>& fnCondition) {
    const DWORD dwStart = GetTickCount();
    for (;;) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      {
        CSingleLock lock(&m_lock, TRUE);
        if (fnCondition()) return true;
      }
      if (GetTickCount() - dwStart > kDeadlineMs) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
  }

  void Command(const std::string& strLine) { ASSERT_TRUE(m_operator.Ok(strLine)) << strLine; }

  CCall* StartCall(const char* pszNumber, int32_t& nId, const char* pszSpeaker = "", const char* pszMic = "") {
    CSingleLock lock(&m_lock, TRUE);
    auto* pCall = new CCall(nullptr, "creation", kCallWindow, kCallMessage, m_pFactory->Host(), false, pszSpeaker,
                            pszMic, false, 0, 0);
    if (!pCall->StartOutboundPstn(pszNumber, 0, false, "", nId, nullptr, -1, false)) {
      delete pCall;
      return nullptr;
    }
    return pCall;
  }

  // One 20-byte frame of the "microphone", under the lock as the engine's
  // capture thread gives it.
  void SpeakFrame(uint8_t nFill) {
    CSingleLock lock(&m_lock, TRUE);
    uint8_t abFrame[12 + 20];
    for (uint8_t& b : abFrame) b = nFill;
    if (neighbours.m_platform.m_engines.pLast) neighbours.m_platform.m_engines.pLast->EmitFrame(abFrame, int(sizeof abFrame));
  }
  // The microphone gives frames of one value every poll until the engine
  // is given the gateway's echo of them to play.
  bool HearsEcho(uint8_t nFill) {
    return WaitFor([&] {
      const auto& frame = neighbours.m_platform.m_engines.lastFrame;
      if (frame.size() == 20 && frame[0] == nFill && frame[19] == nFill) return true;
      SpeakFrame(nFill);
      return false;
    });
  }

  // The calls' codes to the window, without the state changes (8).
  std::vector<int32_t> Codes() {
    CSingleLock lock(&m_lock, TRUE);
    std::vector<int32_t> codes;
    for (int32_t nCode : neighbours.m_platform.Codes(kCallMessage))
      if (nCode != 8) codes.push_back(nCode);
    return codes;
  }

  loopoperator::COperatorProcess m_operator;
  CFakeKernel neighbours;  // the calls' platform, engine, texts and files
  CMutex m_lock;
  HWND m_hWnd = nullptr;
  std::vector<std::unique_ptr<CVoipSignalingMessageV2>> m_offers;
  std::vector<std::unique_ptr<CVoipSignalingMessageV2>> m_smsReplies;
  std::unique_ptr<CSystemKernelServices> m_pServices;
  std::unique_ptr<CSystemCallChannels> m_pChannels;
  std::unique_ptr<CCallKernelFactory> m_pFactory;
  std::unique_ptr<CKernel> m_pKernel;
};

}  // namespace Zel::Calls::Testing
