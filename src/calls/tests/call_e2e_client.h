// One client of the calls' end-to-end tests under Wine: the kernel made
// with the calls' factory over the system's services, logged on to the
// loopback operator over UDP, with a hidden window that stands for its main
// window. The calls' other neighbours (platform, engine, texts, files) are
// the calls' fakes unless the test puts others in.
#pragma once

// winsock2.h goes before anything that brings windows.h.
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ticksource.h"
#include "base/zelbase.h"
#include "calls/call_kernel_host.h"
#include "calls/system_call_channels.h"
#include "calls/testing/fake_call_services.h"
#include "kernel/kernel.h"
#include "kernel/system_services.h"
#include "operator/client/operator_process.h"

namespace Zel::Calls::Testing {

constexpr UINT kKernelMessage = WM_APP + 5;
constexpr UINT kCallMessage = WM_APP + 6;
constexpr UINT kClick2CallMessage = WM_APP + 18;
constexpr DWORD kDeadlineMs = 60000;
const TCallWindow kCallWindow = reinterpret_cast<TCallWindow>(0x1234);

// Pumps this thread's messages until the condition holds or a minute has
// passed.
bool PumpUntil(const std::function<bool()>& fnCondition);

// The calls' log kept off the console, and the loopback operator started
// (a fatal failure when it does not start).
void StartOperator(loopoperator::COperatorProcess& op,
                   const loopoperator::TOperatorOptions& options = loopoperator::TOperatorOptions());

// What a test puts in place of the client's defaults.
struct TCallKernelSetup {
  CCallKernelFactory::TSoundLoader fnSounds;  // no sounds when empty
  ICallPlatform* pPlatform = nullptr;          // the fake platform when null
  ITickSource* pTicks = nullptr;               // the system's tick count when null
};

class CCallClient {
 public:
  explicit CCallClient(std::string strUser = "demo");
  virtual ~CCallClient();
  CCallClient(const CCallClient&) = delete;
  CCallClient& operator=(const CCallClient&) = delete;

  // The system's services, pointed at the operator; the web address too
  // unless bClientUrl is false.
  void Connect(const loopoperator::COperatorProcess& op, bool bClientUrl = true);
  // The kernel made with the calls' factory over the services.
  void MakeKernel(const TCallKernelSetup& setup = TCallKernelSetup());
  // The kernel's Init on the client's window (a fatal failure when refused).
  void Init();
  // Asks for the logon; it is done once the kernel says so.
  void Logon();
  // Connect, MakeKernel, Init and Logon, and waits for the logon.
  void LogOn(const loopoperator::COperatorProcess& op);

  // Releases every call and click-to-call left and shuts the kernel down;
  // once.
  void Shutdown();
  // Shutdown, then the kernel and the window go.
  void Close();
  void Release(int32_t nId);

  // The hidden window that stands for the main window. It keeps the call
  // offers and the SMS replies the kernel hands it and frees every other
  // payload, unless OnWindowMessage takes the message.
  HWND Window();

  // Polls the condition under the kernel lock, pumping this thread's
  // messages, until it holds or a minute has passed.
  bool WaitFor(const std::function<bool()>& fnCondition);

  // One 20-byte frame of the "microphone", under the lock as the engine's
  // capture thread gives it.
  void Speak(uint8_t nFill);
  // Whether the engine was last given a frame of the value to play.
  bool Hears(uint8_t nFill);
  // The calls' codes to the window, without the state changes (8).
  std::vector<int32_t> Codes();

  CFakeKernel neighbours;  // the calls' platform, engine, texts and files
  std::string m_strUser;
  CMutex m_lock;
  HWND m_hWnd = nullptr;
  std::vector<std::unique_ptr<CVoipSignalingMessageV2>> m_offers;
  std::vector<std::unique_ptr<CVoipSignalingMessageV2>> m_smsReplies;
  TCallServices m_callServices;
  std::unique_ptr<CSystemKernelServices> m_pServices;
  std::unique_ptr<CSystemCallChannels> m_pChannels;
  std::unique_ptr<CCallKernelFactory> m_pFactory;
  std::unique_ptr<CKernel> m_pKernel;

 protected:
  // A test's own handling of the window's messages; true when handled.
  virtual bool OnWindowMessage(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

 private:
  static LRESULT CALLBACK Proc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
  bool m_bShutDown = false;
};

}  // namespace Zel::Calls::Testing
