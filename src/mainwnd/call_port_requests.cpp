#include "mainwnd/call_port_requests.h"

namespace {

constexpr int32_t kEndCauseNormal = 1;
const char kEndedByUser[] = "Call ended by user";

}  // namespace

int32_t CCallPortRequests::StartCall(ECallDestination eKind, const CString& strDestination) {
  // Not quiet: a dialog's request is the user's, so a refusal is shown as a
  // message box. Whether the destination is a contact is looked up by the
  // call start itself.
  int32_t nCallId = -1;
  if (!m_calls.StartCall(int32_t(eKind), strDestination, false, false, &nCallId, false, false, nullptr)) return -1;
  return nCallId;
}

// The contacts page chooses the destination, as for a contact called from
// its own list.
void CCallPortRequests::CallContact(const CContact& contact) { m_window.CallContact(contact); }

bool CCallPortRequests::StartClickToCall(const CString& strDestination, const CString& strFirstLeg) {
  int32_t nCallId = -1;
  const bool bCarriedOut = m_calls.StartCall(CCallControl::eNumber, strDestination, false, false, &nCallId, false, true,
                                             strFirstLeg.IsEmpty() ? nullptr : &strFirstLeg);
  return bCarriedOut && nCallId != -1;
}

void CCallPortRequests::AnswerCall(int32_t nCallId) {
  if (nCallId != -1) m_calls.AnswerIncomingCall(nCallId);
}

void CCallPortRequests::HangUpCall(int32_t nCallId) {
  if (nCallId != -1 && m_kernel.IsCallActive(nCallId)) m_kernel.HangupCall(nCallId, kEndedByUser, kEndCauseNormal);
}

void CCallPortRequests::HangUpAllCalls() {
  for (int32_t nId : m_window.GetCallRowIds()) HangUpCall(nId);
}

void CCallPortRequests::PlayDtmfKey(char chKey) {
  const bool bKey = (chKey >= '0' && chKey <= '9') || chKey == '*' || chKey == '#';
  if (bKey) m_tones.PlayKeyTone(chKey);
}
