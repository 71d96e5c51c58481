// The main window's side of the desktop control API. The server calls the
// host interface on its own threads: what reads shared state does so under
// the kernel lock, what concerns a call is posted to the main window, and
// what touches a window goes through the window side, which carries it out
// on the user-interface thread. The values the API leaves for later (the
// phone-to-phone numbers, the SMS text and sender) are kept here under the
// kernel lock, so the user-interface thread reads them safely.
#pragma once

#include <cstdint>
#include <vector>

#include "afx/afxmt.h"
#include "afx/afxstr.h"
#include "desktopapi/api_host.h"
#include "kernel/contact_store.h"
#include "mainwnd/account_state.h"

// The main window as the API's requests reach it. Every operation may be
// called on the server's thread; the implementation runs those that touch
// a window on the user-interface thread.
class IApiWindow {
 public:
  virtual ~IApiWindow() = default;
  // Posts the main window's API request message (call id, request).
  virtual void PostCallRequest(uint32_t nCallId, int32_t nRequest) = 0;
  // Posts a key as the API's key press.
  virtual void PostKeyPress(uint32_t nKey) = 0;
  // Arms the main window's one-shot 100 ms timer.
  virtual void ArmTimer(uint32_t nTimer) = 0;
  virtual void HideToTray() = 0;
  virtual void SetDialText(const CString& strText) = 0;
  virtual CString GetDialText() = 0;
  virtual int32_t GetCurrentPage() = 0;
  // The menu commands Logon (32790) and Logoff (32789).
  virtual void RunMenuCommand(uint32_t nCommand) = 0;
  // A quiet call start (failures in the error popup, no questions); the
  // new call's id, -1 when none started.
  virtual bool StartQuietCall(int32_t nKind, const CString& strText, int32_t& nCallId, bool bSkipSetupCheck,
                              bool bPhoneToPhone) = 0;
  virtual void SendSms(const CString& strDestination, const CString& strSender, const CString& strText) = 0;
  virtual void LogLine(const CString& strLine) = 0;
  virtual bool HasSwitch(const char* pszSwitch) = 0;
};

// The kernel's entry points the API's requests use; each takes the kernel
// lock itself.
class IApiKernel {
 public:
  virtual ~IApiKernel() = default;
  virtual bool IsLoggedOn() = 0;
  virtual void SetUserStatus(int32_t nStatus) = 0;
  virtual bool IsCallEstablished(int32_t nId) = 0;
  // The logged-on user's choice of SMS sender; SetSmsOriginator tells
  // whether it changed, SaveSettings writes the user's settings.
  virtual CString GetSmsOriginator() = 0;
  virtual bool SetSmsOriginator(const CString& strNumber) = 0;
  virtual void SaveSettings() = 0;
  // The finished calls of the history, oldest first.
  virtual bool GetCallHistory(std::vector<TApiHistoryEntry>& entries) = 0;
};

// The main window's idle watch, armed when the user goes online.
constexpr uint32_t kApiIdleWatchTimer = 6;
constexpr uint32_t kCommandLogon = 32790;
constexpr uint32_t kCommandLogoff = 32789;

class CDesktopApiBridge final : public IDesktopApiHost {
 public:
  // The four device names are the main window's, read and written under
  // the kernel lock: the speaker-phone's output and input, the output and
  // the input.
  struct TDeviceNames {
    CString* pOutputSP;
    CString* pInputSP;
    CString* pOutput;
    CString* pInput;
  };

  CDesktopApiBridge(CSyncObject* pKernelLock, TAccountState& account, CContactStore& contacts,
                    const TDeviceNames& devices, IApiWindow& window, IApiKernel& kernel)
      : m_pLock(pKernelLock), m_account(account), m_contacts(contacts), m_devices(devices), m_window(window),
        m_kernel(kernel) {}

  // IDesktopApiHost (the server's threads).
  void ApiLog(const CString& strText) override;
  bool ApiGetContacts(int32_t nMode, std::vector<CContact>& contacts, const CString& strName) override;
  bool ApiGetCallHistory(std::vector<TApiHistoryEntry>& entries) override;
  bool ApiAudioDevice(int32_t nType, CString& strName) override;
  bool ApiStartCall(int32_t nMode, const CString& strTarget, uint32_t& nCallId, bool bDirect,
                    const CString& strContactName, int32_t nContactKind) override;
  bool ApiPostRequest(uint32_t nCallId, int32_t nRequest) override;
  bool ApiUiAction(int32_t nAction, const CString& strArgument, CString& strOut) override;

  // What the API left for the main window's timers, taken under the lock.
  CString GetDirectCallNumber();
  CString GetDirectCallerId();

 private:
  bool SendDtmf(const CString& strArgument);
  bool SetOwnStatus(const CString& strWord, CString& strOut);
  CString ListSmsSenders();
  CString ChooseSmsSender(const CString& strNumber);
  void SendSms(const CString& strDestination);
  CString* DeviceName(int32_t nType);

  CSyncObject* m_pLock;
  TAccountState& m_account;
  CContactStore& m_contacts;
  TDeviceNames m_devices;
  IApiWindow& m_window;
  IApiKernel& m_kernel;
  CString m_strDirectCallNumber;
  CString m_strDirectCallerId;
  CString m_strSmsText;
  CString m_strSmsOriginator;
};
