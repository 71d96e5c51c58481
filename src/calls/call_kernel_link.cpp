// The call as the kernel sees it: the fields its senders read, the
// kernel's entry points into the call, and the call's answers to the
// kernel's questions in the kernel's forms.
#include <cstring>

#include "afx/afxmt.h"
#include "calls/call.h"
#include "calls/call_group.h"
#include "records/history_records.h"

// GetMediaStatistics copies the engine's record bytewise into the words; a larger record would
// write past their end.
static_assert(sizeof(TCallMediaStatistics) <= sizeof(TCallStatisticsRecord), "the engine's record fits the words");

// Refreshes one member structure and returns a reference to it, so the next call overwrites what
// an earlier caller still refers to. The lock taken here ends on return; a caller that needs a
// consistent set must hold the kernel lock while it reads.
TKernelCallFields& CCall::Fields() {
  CLock lock(*this);
  // The kernel keeps the signalling counter and the peer-reached flag here.
  TKernelCallFields& fields = m_kernelFields;
  // This value flows from the structure into the call, against the direction of the assignments
  // below. Overwriting it here would lose what the kernel recorded.
  m_bPeerPathEstablished = fields.bPeerReached;
  fields.nId = m_nId;
  fields.nType = m_nType;
  fields.nState = m_nState;
  fields.nDirection = CallDirection(m_nType);
  fields.nOtherPartyType = m_nOtherPartyType;
  fields.strOtherPartyName = m_strOtherPartyName;
  fields.nClientIdentifier = m_nClientIdentifier;
  fields.strNumber = m_strNumber;
  fields.nLanguage = uint32_t(m_nLanguage);
  fields.nDestinationKind = uint32_t(m_nOtherPartyType);
  fields.bSourcePrivate = m_bPstnStartFlag;
  fields.nSourceValue = uint32_t(m_nStartValue);
  fields.strCallerId = m_strCallerId;
  fields.bDestinationIsContact = m_bDestinationIsContact;
  fields.bOverruleForwarding = m_bOverruleForwarding;
  fields.bUseProxy = m_bUseP2PProxy;
  fields.nProxyValue = m_nProxyValue;
  // The whole array is copied whatever the key's length; nKeyLength tells how much of it counts.
  std::memcpy(fields.abKey, m_abKeyBlob, sizeof fields.abKey);
  fields.nKeyLength = m_nKeyBlobLength;
  fields.nWan = m_nWanSpecifier;
  fields.strStartText1 = m_strInputDevice;
  fields.strStartText2 = m_strOutputDevice;
  fields.bVersionKnown = m_bPeerVersionPresent;
  fields.otherVersion = CVersionNumber(m_anPeerVersion[0], m_anPeerVersion[1], m_anPeerVersion[2], m_anPeerVersion[3]);
  fields.bCallIdOwner = m_nCallIdOwner != 0;
  fields.nCallId = uint32_t(m_nCallIdValue);
  fields.nPeerValue = uint32_t(m_nPeerMediaWord);
  fields.nChosenCodec = m_nChosenCodec;
  fields.nEndCause = m_nEndCause;
  fields.nEndLocation = m_nEndLocation;
  // These counters are as old as the last update of m_statistics. RefreshEndStatistics brings them
  // up to date when it runs first.
  fields.nEndStatsCounter = m_statistics.nLatePackets;
  fields.anEngineCounters[0] = m_statistics.nPacketsReceived;
  fields.anEngineCounters[1] = m_statistics.nPacketsLost;
  fields.anEngineCounters[2] = m_statistics.nLatePackets;
  fields.nStartTime = m_nStartTime;
  fields.nConnectTime = m_nConnectTime;
  fields.nStartTick = m_nStartTick;
  fields.nRingStartTick = m_nRingStartTick;
  fields.nRingEndTick = m_nRingEndTick;
  fields.nConnectTick = m_nConnectTick;
  fields.nEndTick = m_nEndTick;
  fields.bRecording = m_nVoicemailMode == 1;
  fields.pGroup = m_pGroup;
  return fields;
}

// A control datagram of the peer on the call's channel: its path works.
void CCall::OnMediaControl(const uint8_t*, uint32_t) { OnTestMessage(); }

void CCall::OnPeerConnectResult(int32_t nCode, const TMediaInfo* pRecord) { OnPublicAddressResult(nCode, pRecord); }

bool CCall::GetMediaStatistics(TCallStatisticsRecord& statistics) {
  TCallMediaStatistics record = {};
  if (!GetMediaStatistics(record)) return false;
  // The reset clears leftovers of an earlier query from words the engine's record does not cover.
  // On failure the caller's record stays untouched.
  statistics = TCallStatisticsRecord();
  std::memcpy(statistics.anWords, &record, sizeof record);
  return true;
}

void CCall::CopyCallRecord(IHistoryCall& record) {
  CLock lock(*this);
  // For another call the copy is turned round: the target takes the data from this one. A plain
  // history record gets the same fields as the history file, including the group's name in place
  // of the member's. Other kinds of record are left unchanged.
  if (auto* pCall = dynamic_cast<CCall*>(&record))
    pCall->CopyCallRecord(*this);
  else if (auto* pRecord = dynamic_cast<CCallHistoryRecord*>(&record))
    FillHistoryFields(pRecord->m_fields);
}

CString CCall::GetDurationText() {
  CString strText;
  GetDurationText(strText);
  return strText;
}

CString CCall::GetDateText(int32_t nWhich) {
  CString strText;
  GetDateText(strText, nWhich != 0);
  return strText;
}

CString CCall::GetChargeText() {
  CString strText;
  GetChargeText(strText);
  return strText;
}

CString CCall::GetRateText() {
  CString strText;
  GetAlternativeChargeText(strText);
  return strText;
}

bool CCall::RefreshEndStatistics(uint32_t& nFirst, uint32_t& nFifth) {
  CLock lock(*this);
  if (!m_pEngine) return false;
  // An engine that is not initialized is not asked, and the counters stored before are returned
  // with success. Only a call without an engine fails, leaving both outputs unset.
  if (m_pEngine->IsInitialized()) m_pEngine->GetStatistics(m_statistics);
  nFirst = m_statistics.nPacketsReceived;
  nFifth = m_statistics.nPacketsLost;
  return true;
}
