// The getting-started wizard as the main window opens it: the account
// folder implements it and the program hands it to the main window.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"

class IDiagnosticsPort;
class ITestCallHost;

// The main window's record of the kernel's logon events while the wizard
// runs: the wizard starts a logon and then watches the record instead of
// the kernel.
class IWizardLogonWatch {
 public:
  enum : int32_t { eLoggedOn = 1, eLogonUnderWay = 2, eLogonRefused = 17 };

  // The wizard has handed a logon to the kernel.
  virtual void MarkLogonUnderWay() = 0;
  // The last event; for a refusal the message the window would have shown
  // (its text, caption and message-box style).
  virtual int32_t GetLogonEvent(CString& strText, CString& strCaption, uint32_t& nStyle) = 0;

 protected:
  ~IWizardLogonWatch() = default;
};

// What the wizard's pages use of the running program.
struct TGettingStartedHost {
  IDiagnosticsPort* pDiagnostics = nullptr;  // kernel lock, audio devices
  ITestCallHost* pTestCalls = nullptr;       // the echo test call
  IWizardLogonWatch* pLogonWatch = nullptr;
};

class IGettingStartedPort {
 public:
  virtual ~IGettingStartedPort() = default;

  // Runs the wizard modally over the window (an HWND). bFirstRun: at a
  // start without a known account (a task-bar button of its own and the
  // title naming the product); else from the Help menu.
  virtual void RunGettingStarted(void* hParent, bool bFirstRun, const TGettingStartedHost& host) = 0;
};
