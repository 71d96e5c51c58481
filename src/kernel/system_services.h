// The kernel's neighbours over the real services of the Windows build: the
// P2P interface, the DNS resolver, CryptoAPI's session keys, the per-user
// settings in the registry, the windows of the system, WinINet for the web
// configuration, and a small shell: the command line, the machine's
// addresses, the product's identity and the stored account password.
//
// The main window (and the tests) make one CSystemKernelServices, which
// lives longer than the kernel, and hand its Services() to the kernel.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "afx/afxmt.h"
#include "base/zelbase.h"
#include "records/history_records.h"
#include "kernel/kernel_services.h"

// The shell's part: switches of a command line, matched without regard to
// case after "-", "/" or "+", with a value after ":" or "=".
class CKernelSessionHost;

class CSystemKernelHost final : public IKernelHost {
 public:
  // The process's own command line, unless another is given.
  explicit CSystemKernelHost(const char* pszCommandLine = nullptr);

  // Tests point the web configuration at their own server.
  void SetClientUrl(const CString& strUrl) { m_identity.strClientUrl = strUrl; }
  // The main window's stored password, kept protected in memory.
  void SetAccountPassword(const CString& strPassword);
  // The program-wide phone book flag (the user's Advanced\AutoPhonebook):
  // off until the settings switch it on; read on the kernel's and the
  // calls' threads.
  void SetAutoPhonebook(bool bOn) { m_bAutoPhonebook = bOn; }

  void LogLine(const char* pszText) override;
  bool GetSwitch(const char* pszName, CString* pValue) override;
  bool IsControlKeyDown() override;
  bool GetMacAddress(uint8_t abAddress[6]) override;
  bool GetAdapterIpAddress(uint32_t& nAddress) override;
  bool IsAutoPhonebookEnabled() override { return m_bAutoPhonebook; }
  void SendErrorReport(const CString& strTitle, const CString& strText) override;
  bool CreateGuidString(CString& strGuid) override;
  const TKernelIdentity& GetIdentity() override { return m_identity; }
  CString GetAccountPassword() override;
  void SetErrorReportUserName(const CString& strUserName) override;
  void GetUsageCounters(uint32_t anCounters[12]) override;
  std::string ProtectSecret(const CString& strSecret) override;
  CString UnprotectSecret(const std::string& strProtected) override;

  // The user name error reports carry.
  CString GetErrorReportUserName();

 private:
  struct TSwitch {
    CString strName;  // lower case
    CString strValue;
  };

  std::vector<TSwitch> m_switches;
  TKernelIdentity m_identity;
  CZelBase m_log{"KERNEL"};
  CMutex m_reportUserLock;
  CString m_strReportUser;
  CCriticalSection m_passwordLock;
  std::string m_accountPassword;  // protected
  std::atomic<bool> m_bAutoPhonebook{false};
};

class CSystemKernelWindows final : public IKernelWindows {
 public:
  bool IsWindow(TWindowHandle hWnd) override { return ::IsWindow(HWND(hWnd)) != FALSE; }
  bool IsWindowVisible(TWindowHandle hWnd) override { return ::IsWindowVisible(HWND(hWnd)) != FALSE; }
  bool IsWindowOfThisProcess(TWindowHandle hWnd) override;
  bool SendNotify(TWindowHandle hWnd, uint32_t nMessage, uintptr_t wParam, intptr_t lParam) override {
    return SendNotifyMessageA(HWND(hWnd), nMessage, WPARAM(wParam), LPARAM(lParam)) != FALSE;
  }
  intptr_t Send(TWindowHandle hWnd, uint32_t nMessage, uintptr_t wParam, intptr_t lParam) override {
    return intptr_t(SendMessageA(HWND(hWnd), nMessage, WPARAM(wParam), LPARAM(lParam)));
  }
};

// One GET through WinINet with the agent name "config request".
class CSystemWebFetcher final : public IWebConfigFetcher {
 public:
  bool Fetch(const CString& strUrl, int32_t& nStatus, std::string& strBody) override;
};

class CSystemKernelFactory final : public IKernelFactory {
 public:
  CSystemKernelFactory(const Zel::Calls::TUserFileServices& files, IKernelHost& host);
  ~CSystemKernelFactory();
  std::unique_ptr<IKernelTransport> CreateTransport() override;
  std::unique_ptr<IKernelResolver> CreateResolver() override;
  std::unique_ptr<IKernelSessionKeys> CreateSessionKeys() override;
  std::unique_ptr<IKernelSettings> CreateSettings(CSyncObject* pKernelLock) override;
  // The calls subsystem and the voice engine's sounds come with their own
  // builds; until then the kernel has none of them.
  std::unique_ptr<IKernelCallGroupTable> CreateCallGroupTable() override { return nullptr; }
  std::unique_ptr<IKernelConference> CreateConference(CKernel*) override { return nullptr; }
  std::unique_ptr<IKernelSound> LoadSound(uint32_t) override { return nullptr; }
  IP2PSessionObject* CreateSession(CKernel* pKernel, TWindowHandle hWnd, uint32_t nMessage) override;
  // The P2P sessions' host on the kernel, made at the first use; none when
  // the kernel's transport is not the system's.
  CKernelSessionHost* SessionHost(CKernel& kernel);
  IHistoryObjectFactory& HistoryObjects() override { return m_history; }
  uint64_t RandomSeed() override;

 private:
  CHistoryRecordFactory m_history;
  IKernelHost& m_host;
  std::unique_ptr<CKernelSessionHost> m_pSessions;
};

// Everything the kernel is given, for the life of the program.
class CSystemKernelServices {
 public:
  explicit CSystemKernelServices(const char* pszCommandLine = nullptr);
  CSystemKernelHost& Host() { return m_host; }
  TKernelServices Services();
  CKernelSessionHost* SessionHost(CKernel& kernel) { return m_factory.SessionHost(kernel); }

 private:
  Zel::Calls::TUserFileServices m_files;
  CSystemKernelHost m_host;
  CSystemKernelWindows m_windows;
  CSystemWebFetcher m_web;
  CSystemKernelFactory m_factory;
};

// The user's data folder: the application-data folder followed by the
// product name, created when missing.
bool GetKernelDataFolder(CString& strFolder);
