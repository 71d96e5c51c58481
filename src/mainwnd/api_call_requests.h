// The desktop API's requests about calls, carried out on the main window's
// thread when their message arrives: hold, resume or answer, end, the
// partner's name, the call's type, the new audio devices, the list of
// calls and a call's status, each answered through the API's notices.
#pragma once

#include <cstdint>

#include "afx/afxmt.h"
#include "afx/afxstr.h"

// What the requests ask of the kernel; each takes the kernel lock itself.
class IApiCallKernel {
 public:
  virtual ~IApiCallKernel() = default;
  virtual void HoldCall(int32_t nId, bool bHold) = 0;
  virtual bool IsCallRinging(int32_t nId, int32_t& nDirection) = 0;
  virtual void AnswerCall(int32_t nId) = 0;
  virtual void HangupCall(int32_t nId, const CString& strReason) = 0;
  virtual CString GetCallDisplayName(int32_t nId) = 0;
  virtual int32_t GetCallType(int32_t nId) = 0;
  virtual bool IsCallActive(int32_t nId) = 0;
  // The end cause of a call that still exists; -1 when it has none.
  virtual int32_t GetCallEndCause(int32_t nId) = 0;
  virtual bool IsCallSettingUp(int32_t nId, int32_t& nDirection) = 0;
  virtual bool IsCallOnHold(int32_t nId) = 0;
  virtual void ChangeAudioDevices(const CString& strInput, const CString& strOutput) = 0;
};

// The window's side: the rows of the active-calls page and the API.
class IApiCallWindow {
 public:
  virtual ~IApiCallWindow() = default;
  virtual int32_t GetCallRowCount() = 0;
  virtual int32_t GetCallRowId(int32_t nRow) = 0;
  // Sent only while the API's server runs.
  virtual void NotifyApiCallProperty(int32_t nCallId, int32_t nProperty, const CString& strValue) = 0;
  virtual void LogLine(const CString& strLine) = 0;
};

class CApiCallRequests {
 public:
  // The devices the API set, read under the kernel lock.
  CApiCallRequests(CSyncObject* pKernelLock, const CString& strInputDevice, const CString& strOutputDevice,
                   IApiCallKernel& kernel, IApiCallWindow& window)
      : m_pLock(pKernelLock), m_strInputDevice(strInputDevice), m_strOutputDevice(strOutputDevice), m_kernel(kernel),
        m_window(window) {}

  // The message's wParam (call id) and lParam (request 1 to 9).
  void OnVoipApiRequest(uintptr_t nCallId, intptr_t nRequest);

  // "RINGING", "INPROGRESS", "FINISHED", "FAILED", "ROUTING", "ONHOLD",
  // "UNKNOWN"; empty for a call that has no row.
  CString CallStatusWord(int32_t nId);
  // The ids of the rows, "1, 4, 7".
  CString ListCalls();

 private:
  CSyncObject* m_pLock;
  const CString& m_strInputDevice;
  const CString& m_strOutputDevice;
  IApiCallKernel& m_kernel;
  IApiCallWindow& m_window;
};

// "INCOMING_PSTN", "OUTGOING_PSTN", "INCOMING_P2P", "OUTGOING_P2P" for call
// types 1 to 4; empty for any other.
const char* ApiCallTypeWord(int32_t nType);
