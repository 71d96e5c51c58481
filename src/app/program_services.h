// What the program gives its main window and its kernel besides the
// adapters of the kernel and the calls: the system services the window asks
// for (the exit watchdog, the usage counters, a restart, the end of the
// process, the command line's switches), and the kernel's view of the shell
// with the account password taken from the main window.
#pragma once

// winsock2.h goes before anything that brings windows.h.
#include <winsock2.h>
#include <windows.h>

#include <atomic>

#include "kernel/system_services.h"
#include "mainwnd/main_wnd.h"

class CProgramSystem final : public IMainWindowSystem {
 public:
  explicit CProgramSystem(CSystemKernelHost& host) : m_host(host) {}

  void StartExitWatchdog(uint32_t nMilliseconds) override;
  void CountUsage(const char* pszCounter) override;
  int64_t GetUsagePeriodStart() override;
  void ResetUsage() override;
  bool RestartProgram() override;
  // Logs the code and ends the process at once.
  void EndProcess(int nExitCode) override;
  bool HasSwitch(const char* pszName) override { return m_host.GetSwitch(pszName, nullptr); }
  bool GetSwitchValue(const char* pszName, CString& strValue) override { return m_host.GetSwitch(pszName, &strValue); }

 private:
  CSystemKernelHost& m_host;
};

// The system's shell for the kernel, except that the stored account
// password (for a reconnect) is the main window's and the usage counters
// are the program's statistics. The window is set once it exists; before,
// the kernel gets no password.
class CMainWindowKernelHost final : public IKernelHost {
 public:
  explicit CMainWindowKernelHost(CSystemKernelHost& host) : m_host(host) {}
  void SetWindow(CPhonaroDlg* pWindow) { m_pWindow = pWindow; }

  void LogLine(const char* pszText) override { m_host.LogLine(pszText); }
  bool GetSwitch(const char* pszName, CString* pValue) override { return m_host.GetSwitch(pszName, pValue); }
  bool IsControlKeyDown() override { return m_host.IsControlKeyDown(); }
  bool GetMacAddress(uint8_t abAddress[6]) override { return m_host.GetMacAddress(abAddress); }
  bool GetAdapterIpAddress(uint32_t& nAddress) override { return m_host.GetAdapterIpAddress(nAddress); }
  bool IsAutoPhonebookEnabled() override { return m_host.IsAutoPhonebookEnabled(); }
  void SendErrorReport(const CString& strTitle, const CString& strText) override {
    m_host.SendErrorReport(strTitle, strText);
  }
  bool CreateGuidString(CString& strGuid) override { return m_host.CreateGuidString(strGuid); }
  const TKernelIdentity& GetIdentity() override { return m_host.GetIdentity(); }
  // Called on the kernel's threads: the window reads it under its lock.
  CString GetAccountPassword() override;
  void SetErrorReportUserName(const CString& strUserName) override { m_host.SetErrorReportUserName(strUserName); }
  // The program's usage statistics, for the kernel's weekly report.
  void GetUsageCounters(uint32_t anCounters[12]) override;
  std::string ProtectSecret(const CString& strSecret) override { return m_host.ProtectSecret(strSecret); }
  CString UnprotectSecret(const std::string& strProtected) override { return m_host.UnprotectSecret(strProtected); }

 private:
  CSystemKernelHost& m_host;
  std::atomic<CPhonaroDlg*> m_pWindow{nullptr};
};
