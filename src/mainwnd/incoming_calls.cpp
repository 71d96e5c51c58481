/*
 * Picks a cause for an offered call, starts the call object with it, and then names the caller
 * where an owner of the number is known. Refused and busy calls go through StartInboundCall too,
 * carrying their cause.
 */
#include "mainwnd/incoming_calls.h"

void CIncomingCalls::OnIncomingCall(const CVoipSignalingMessageV2& offer) {
  const auto& source = offer.m_ieSourceV3;
  const bool bP2P = source.nType == 1 || source.nType == 3;
  int32_t nCause = 0;
  bool bRefuse = false;
  std::vector<int32_t> active;
  // Tested before the busy case, so a barred caller gets cause 24 even during a call and adds no
  // missed call.
  if (m_host.CallsOnlyFromContacts() && !m_host.IsContact(source.strUserName)) {
    nCause = kCauseRejected;
    bRefuse = true;
  } else if (!m_host.AllowMultipleCalls() && m_host.GetActiveCalls(&active) > 0) {
    for (int32_t nId : active) {
      CString strLine;
      strLine.Format("BUSY with callid %u", unsigned(nId));
      m_host.LogLine(strLine);
    }
    const CString strSection = UserSection("CallHistory", m_account.strUserName);
    // A missing value counts as 0, so the first missed call stores and shows 1.
    const int32_t nMissed = m_profile.GetInt(strSection, "Missed Calls", 0) + 1;
    m_profile.SetInt(strSection, "Missed Calls", nMissed);
    m_connection.ShowMissedCalls(nMissed);
    nCause = kCauseBusy;
  }
  int32_t nCallId = -1;
  if (!m_host.StartInboundCall(offer, bP2P, nCause, bRefuse, int32_t(source.nType), nCallId)) return;
  // Only a shown number that is not a user's call is looked up.
  if (bP2P || source.bPrivate) return;
  CString strOwner;
  if (m_host.FindNumberOwner(source.strUserName, m_account.ownProfile.m_nCountry, strOwner))
    m_host.SetCallOtherPartyName(nCallId, strOwner);
}
