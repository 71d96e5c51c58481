// A real kernel logged on to the loopback operator, for the account's
// journeys: the operator runs as its own process, the kernel over the real
// transport, and a hidden window takes the kernel's notifications.
#pragma once

// winsock2.h goes before anything that brings windows.h.
#include <winsock2.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "afx/afxmt.h"
#include "kernel/kernel.h"
#include "kernel/system_services.h"
#include "operator/client/operator_process.h"

namespace accounttest {

class COperatorKernel {
 public:
  static constexpr UINT kKernelMessage = WM_APP + 5;

  COperatorKernel();
  ~COperatorKernel();

  // Starts the operator and makes the kernel; the error says why not.
  bool Start(std::string& strError);
  // Logged on as the user, and the kernel's window has heard of it.
  bool LogOn(const char* pszUser = "demo", const char* pszPassword = "secret");
  // Sends the operator a command; true on "ok".
  bool Command(const std::string& strLine) { return m_operator.Ok(strLine); }
  bool WaitForLog(const std::string& strText) { return m_operator.WaitForLog({strText}); }
  // The log lines that hold the text.
  std::vector<std::string> LogLines(const std::string& strText);
  // Dispatches this thread's messages until the condition holds or a
  // minute has passed.
  static bool PumpUntil(const std::function<bool()>& fnCondition);
  // What the operator logged, for a failed test.
  void PrintLog();

  CKernel& Kernel() { return *m_pKernel; }
  CMutex& Lock() { return m_lock; }

 private:
  static LRESULT CALLBACK WindowProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

  loopoperator::COperatorProcess m_operator;
  HWND m_hWindow = nullptr;
  int m_nLoggedOnNotices = 0;
  CMutex m_lock;
  std::unique_ptr<CSystemKernelServices> m_pServices;
  std::unique_ptr<CKernel> m_pKernel;
};

}  // namespace accounttest
