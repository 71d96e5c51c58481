// What the active calls page reads of the kernel's calls, call groups and
// click-to-calls, and the few commands it gives them; the main window binds
// it to the kernel. Ids are the kernel's object ids (0 to 63).
#pragma once

#include <cstdint>

#include "afx/afxstr.h"

class IActiveCallsKernel {
 public:
  virtual ~IActiveCallsKernel() = default;

  // 3 for a click-to-call; the other kinds are drawn alike.
  virtual int32_t GetObjectKind(int32_t nId) = 0;
  virtual bool GetCallGroupId(int32_t nId, int32_t& nGroupId) = 0;
  virtual bool GetClick2CallNumbers(int32_t nId, CString& strA, CString& strB) = 0;
  virtual bool GetPeerUserName(int32_t nId, CString& strName) = 0;
  virtual bool GetCallNumberAndName(int32_t nId, CString& strNumber, CString& strName) = 0;
  virtual CString GetStateText(int32_t nId) = 0;
  virtual CString GetDurationText(int32_t nId) = 0;
  virtual CString GetChargeText(int32_t nId) = 0;
  // The short form: a time of day.
  virtual CString GetTimeText(int32_t nId) = 0;
  // The comparison with the usual price; empty when there is none.
  virtual CString GetComparisonText(int32_t nId) = 0;
  virtual CString GetCallDisplayName(int32_t nId) = 0;
  // 1 an inbound, 2 an outbound telephone call.
  virtual int32_t GetCallType(int32_t nId) = 0;

  virtual bool IsCallActive(int32_t nId) = 0;
  virtual bool IsCallOnHold(int32_t nId) = 0;
  // nDirection: 1 inbound, 2 outbound.
  virtual bool IsCallRinging(int32_t nId, int32_t& nDirection) = 0;
  virtual bool IsCallSettingUp(int32_t nId) = 0;
  virtual bool IsCallEstablished(int32_t nId) = 0;
  virtual bool IsCallInConference(int32_t nId) = 0;
  virtual int32_t GetConnectedCallId() = 0;
  // Four levels in dB; the second is the microphone's, the fourth the
  // speaker's.
  virtual bool GetCallLevels(int32_t nId, float afLevels[4]) = 0;

  virtual void HoldCall(int32_t nId, bool bHold) = 0;
  virtual void HangupCall(int32_t nId, const CString& strReason, int32_t nEndCause, int32_t nCleanupDelayMs) = 0;
  virtual void AddToConference(int32_t nId) = 0;
  virtual void RemoveFromConference(int32_t nId) = 0;
  virtual void SetCallOtherPartyName(int32_t nId, const CString& strName) = 0;
};
