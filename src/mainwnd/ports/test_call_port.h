// The echo test call as its page sees the running program: the logon, the
// calls already under way, the call it starts and ends, and the main
// window's sounds and WAN test. The main window implements it; whatever
// hosts the page (the getting-started wizard) hands it over.
#pragma once

#include <windows.h>

#include <cstdint>

#include "afx/afxstr.h"

class ITestCallHost {
 public:
  // The first call of the active-call list, as far as it keeps a new call
  // from starting.
  enum EOtherCall { eNoOtherCall, eInboundSetup, eOutboundSetup, eOtherSetup, eCallInProgress };

  virtual bool IsLoggedOn() = 0;
  virtual EOtherCall GetOtherCall() = 0;
  // Stops the main window's WAN test, which would disturb the call.
  virtual void StopWanTest() = 0;
  // Starts a call to the user of the service whose notifications go to the
  // window as WM_APP (the code in wparam), counts it as a started
  // computer-to-computer call and returns its id; -1 with the call's
  // end-cause text when it did not start.
  virtual int32_t StartUserCall(const CString& strUser, HWND hNotify, CString& strError) = 0;
  virtual bool IsCallActive(int32_t nCallId) = 0;
  virtual void HangUpCall(int32_t nCallId, const CString& strReason) = 0;
  virtual void ReleaseCall(int32_t nCallId) = 0;
  // Frees the heap payload a call message carries with some codes.
  virtual void FreeCallPayload(int32_t nCode, LPARAM lParam) = 0;
  virtual bool IsInCallGroup(int32_t nCallId) = 0;
  virtual bool IsGroupRingingOutbound(int32_t nCallId) = 0;
  virtual void PlayDialTone() = 0;
  virtual void PlayRingBack(bool bOn) = 0;

 protected:
  ~ITestCallHost() = default;
};
