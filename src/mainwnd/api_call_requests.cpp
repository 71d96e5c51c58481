/*
 * Carries out the desktop API's numbered requests about calls. OnVoipApiRequest switches on the
 * request number and either orders the kernel to act or queries kernel and window and passes the
 * answer to NotifyApiCallProperty under the same number, which lets the receiver pair the two. A
 * call's status combines the window's rows with several kernel queries. An unknown request number
 * is ignored.
 */
#include "mainwnd/api_call_requests.h"

namespace {

enum : intptr_t {
  kRequestHold = 1,
  kRequestResume = 2,
  kRequestHangUp = 3,
  kRequestPartnerHandle = 4,
  kRequestPartnerName = 5,
  kRequestCallType = 6,
  kRequestApplyDevices = 7,
  kRequestListCalls = 8,
  kRequestCallStatus = 9,
};

constexpr int32_t kDirectionInbound = 1;

// End causes of a call that ended as it should, not failed.
bool IsFinishedCause(int32_t nCause) {
  switch (nCause) {
    case 1:
    case 7:
    case 19:
    case 20:
    case 22:
    case 23:
    case 31:
      return true;
    default:
      return false;
  }
}

}  // namespace

const char* ApiCallTypeWord(int32_t nType) {
  switch (nType) {
    case 1:
      return "INCOMING_PSTN";
    case 2:
      return "OUTGOING_PSTN";
    case 3:
      return "INCOMING_P2P";
    case 4:
      return "OUTGOING_P2P";
    default:
      return "";
  }
}

CString CApiCallRequests::ListCalls() {
  CString strList;
  const int32_t nRows = m_window.GetCallRowCount();
  for (int32_t i = 0; i < nRows; ++i) {
    if (i) strList += ", ";
    strList.AppendFormat("%d", int(m_window.GetCallRowId(i)));
  }
  return strList;
}

// The first test that holds wins, so their order is the rule: a ringing call is "RINGING" even if
// it also counts as active, and an end cause outranks set-up and hold. The row check comes first,
// which keeps the empty text for calls without a row apart from "UNKNOWN". Each query takes the
// kernel lock by itself, so a call can change state between two of them.
CString CApiCallRequests::CallStatusWord(int32_t nId) {
  bool bRow = false;
  for (int32_t i = 0, nRows = m_window.GetCallRowCount(); i < nRows && !bRow; ++i) bRow = m_window.GetCallRowId(i) == nId;
  if (!bRow) return CString();
  int32_t nDirection = 0;
  if (m_kernel.IsCallRinging(nId, nDirection)) return "RINGING";
  if (m_kernel.IsCallActive(nId)) return "INPROGRESS";
  const int32_t nCause = m_kernel.GetCallEndCause(nId);
  if (nCause != -1) return IsFinishedCause(nCause) ? "FINISHED" : "FAILED";
  if (m_kernel.IsCallSettingUp(nId, nDirection)) return "ROUTING";
  if (m_kernel.IsCallOnHold(nId)) return "ONHOLD";
  return "UNKNOWN";
}

void CApiCallRequests::OnVoipApiRequest(uintptr_t nCallId, intptr_t nRequest) {
  const int32_t nId = int32_t(nCallId);
  switch (nRequest) {
    case kRequestHold:
      m_kernel.HoldCall(nId, true);
      break;
    case kRequestResume: {
      int32_t nDirection = 0;
      // Resuming a call that rings inbound means answering it; an outbound ringing call takes the
      // hold release like the others.
      if (m_kernel.IsCallRinging(nId, nDirection) && nDirection == kDirectionInbound)
        m_kernel.AnswerCall(nId);
      else
        m_kernel.HoldCall(nId, false);
      break;
    }
    case kRequestHangUp:
      m_kernel.HangupCall(nId, "End call by voipapi");
      break;
    case kRequestPartnerHandle:
    case kRequestPartnerName:
      m_window.NotifyApiCallProperty(nId, int32_t(nRequest), m_kernel.GetCallDisplayName(nId));
      break;
    case kRequestCallType:
      m_window.NotifyApiCallProperty(nId, int32_t(nRequest), ApiCallTypeWord(m_kernel.GetCallType(nId)));
      break;
    case kRequestApplyDevices: {
      CString strInput, strOutput;
      {
        // The members are references to strings owned elsewhere, so they are copied under the
        // lock. It is released before the kernel is called, which takes the lock itself.
        CSingleLock lock(m_pLock, TRUE);
        strInput = m_strInputDevice;
        strOutput = m_strOutputDevice;
      }
      CString strLine;
      strLine.Format("VoipApi: Input=%s Output=%s", strInput.GetString(), strOutput.GetString());
      m_window.LogLine(strLine);
      m_kernel.ChangeAudioDevices(strInput, strOutput);
      break;
    }
    case kRequestListCalls:
      // The list belongs to no single call, so it goes out under id 0 whatever id came in.
      m_window.NotifyApiCallProperty(0, int32_t(nRequest), ListCalls());
      break;
    case kRequestCallStatus:
      m_window.NotifyApiCallProperty(nId, int32_t(nRequest), CallStatusWord(nId));
      break;
    default:
      break;
  }
}
