// What the pages, the history list, the call group and the kernel ask a
// call: its state, parties, times and texts. A call with a kernel answers
// under the kernel lock; a history copy answers from its fields.
#include "afx/afxmt.h"
#include "calls/call.h"
#include "calls/call_group.h"
#include "calls/call_strings.h"
#include "calls/call_text_format.h"

namespace {

// The texts of an end cause by who ended the call: this client (location
// 4), the other side (2 or 5) or no one in particular.
struct TCauseTexts {
  int32_t nCause;
  uint32_t nLocal;
  uint32_t nOtherSide;
  uint32_t nNeutral;
};

// Equal ids across a row give the same text whoever ended the call; cause 21 differs, with 518
// when ended here, 517 by the other side and 519 otherwise. Causes 2, 3 and 24 are absent because
// GetEndCauseText looks them up in kDirectionTexts first.
const TCauseTexts kCauseTexts[] = {
    {1, 506, 507, 508},   {4, 513, 514, 515},   {5, 415, 415, 415},   {6, 413, 413, 413},   {7, 412, 412, 412},
    {8, 516, 516, 516},   {9, 414, 414, 414},   {10, 515, 515, 515},  {11, 494, 494, 494},  {12, 515, 515, 515},
    {13, 515, 515, 515},  {14, 515, 515, 515},  {15, 515, 515, 515},  {16, 516, 516, 516},  {17, 516, 516, 516},
    {18, 516, 516, 516},  {19, 412, 412, 412},  {20, 412, 412, 412},  {21, 518, 517, 519},  {22, 521, 520, 522},
    {23, 524, 523, 525},  {25, 529, 528, 530},  {26, 532, 531, 533},  {27, 537, 538, 536},  {28, 542, 542, 542},
    {29, 543, 543, 543},  {30, 565, 565, 565},  {31, 589, 590, 591},  {34, 334, 334, 334},  {38, 651, 651, 651},
    {47, 934, 934, 934},
};

// Causes whose text depends on the direction: inbound, then outbound.
struct TDirectionTexts {
  int32_t nCause;
  uint32_t nInbound;
  uint32_t nOutbound;
};

const TDirectionTexts kDirectionTexts[] = {{2, 509, 510}, {3, 512, 511}, {24, 527, 526}};

}  // namespace

// ---- Plain queries -----------------------------------------------------------------

int32_t CCall::GetCallId() {
  CLock lock(*this);
  return m_nId;
}

int32_t CCall::GetCallType() {
  CLock lock(*this);
  return m_nType;
}

int32_t CCall::GetDirection() {
  CLock lock(*this);
  return CallDirection(m_nType);
}

int32_t CCall::GetState() {
  CLock lock(*this);
  return m_nState;
}

bool CCall::IsOutbound() {
  CLock lock(*this);
  return m_nType == eOutboundPstn || m_nType == eOutboundP2P;
}

// Only the plain connected state counts: a held call answers false here but true in IsEstablished.
// Without a kernel the result is false whatever m_nState holds.
bool CCall::IsConnected() {
  CLock lock(*this);
  return m_pKernel && m_nState == eCallConnected;
}

bool CCall::IsRinging() {
  CLock lock(*this);
  return m_pKernel && (m_nState == eCallLocalRinging || m_nState == eCallRemoteRinging);
}

bool CCall::IsRinging(int32_t& nDirection) {
  CLock lock(*this);
  // The nested call takes the lock again, so the kernel lock must let the same thread enter twice.
  if (!IsRinging()) return false;
  nDirection = CallDirection(m_nType);
  return true;
}

// A hold by the other side alone does not count: eCallRemoteHeld answers false.
bool CCall::IsOnHold() {
  CLock lock(*this);
  return m_nState == eCallLocalHeld || m_nState == eCallLocalAndRemoteHeld;
}

bool CCall::IsEstablished() {
  CLock lock(*this);
  return m_nState == eCallLocalHeld || m_nState == eCallConnected || m_nState == eCallRemoteHeld ||
         m_nState == eCallLocalAndRemoteHeld;
}

// Compares by numeric order, so the state enum must keep the live states between these two bounds;
// a state added outside them would not count as active.
bool CCall::IsActive() {
  CLock lock(*this);
  return m_nState >= eCallLocalStarting && m_nState <= eCallLocalAndRemoteHeld;
}

// nDirection is written only when the result is true; otherwise the caller's value stays.
bool CCall::IsSettingUp(int32_t& nDirection) {
  CLock lock(*this);
  switch (m_nState) {
    case eCallLocalStarting:
    case eCallRemoteStarting:
    case eCallLocalAccepted:
    case eCallRemoteAccepted:
    case eCallLocalRinging:
    case eCallRemoteRinging:
      nDirection = CallDirection(m_nType);
      return true;
    default:
      return false;
  }
}

bool CCall::IsHistoryReported() {
  CLock lock(*this);
  return m_bHistoryReported;
}

CString CCall::GetNumber() {
  CLock lock(*this);
  return m_strNumber;
}

CString CCall::GetOtherPartyName() {
  CLock lock(*this);
  return m_bNameHidden ? CString() : m_strOtherPartyName;
}

// The name is stored even while m_bNameHidden is set; the getters apply that flag when they read.
void CCall::SetOtherPartyName(const CString& strName) {
  CLock lock(*this);
  m_strOtherPartyName = strName;
}

// With a hidden name strName keeps whatever the caller had in it, unlike GetOtherPartyName, which
// returns an empty text. The result is true in either case, and pDestinationText may be null.
bool CCall::GetNumberAndName(CString& strNumber, CString& strName, CString* pDestinationText) {
  CLock lock(*this);
  strNumber = m_strNumber;
  if (!m_bNameHidden) strName = m_strOtherPartyName;
  if (pDestinationText) *pDestinationText = m_strDestinationText;
  return true;
}

// Falls back from the name to the number to the id, so the result is never empty: call 7 with
// neither shows as "Callid 7".
CString CCall::GetDisplayName() {
  CLock lock(*this);
  if (!m_strOtherPartyName.IsEmpty() && !m_bNameHidden) return m_strOtherPartyName;
  if (!m_strNumber.IsEmpty()) return m_strNumber;
  CString strText;
  strText.Format("Callid %d", m_nId);
  return strText;
}

int32_t CCall::GetEndCause() {
  CLock lock(*this);
  return m_nEndCause;
}

int32_t CCall::GetEndLocation() {
  CLock lock(*this);
  return m_nEndLocation;
}

int64_t CCall::GetStartTime() {
  CLock lock(*this);
  return m_nStartTime;
}

int32_t CCall::GetOtherPartyType() {
  CLock lock(*this);
  return m_nOtherPartyType;
}

uint32_t CCall::GetChosenCodec() {
  CLock lock(*this);
  return m_nChosenCodec;
}

bool CCall::UsesP2PProxy() {
  CLock lock(*this);
  return m_bUseP2PProxy;
}

bool CCall::OverrulesForwarding() {
  CLock lock(*this);
  return m_bOverruleForwarding;
}

// ---- Texts -------------------------------------------------------------------------

CString CCall::GetEndCauseText() {
  CLock lock(*this);
  ICallTexts& texts = *m_pServices->pTexts;
  const bool bLocal = m_nEndLocation == eEndLocationLocal;
  const bool bOtherSide = m_nEndLocation == eEndLocationServer || m_nEndLocation == eEndLocationPeer;
  // This table comes first and returns at once, so for its causes the end location plays no part:
  // cause 2 gives 509 inbound and 510 outbound.
  for (const TDirectionTexts& entry : kDirectionTexts)
    if (entry.nCause == m_nEndCause)
      return texts.LoadString(CallDirection(m_nType) == 1 ? entry.nInbound : entry.nOutbound);
  if (m_nEndCause == eCauseP2PImpossible) {
    // Here only the peer's location counts as the other side.
    if (m_nEndLocation == eEndLocationLocal) return texts.LoadString(610);
    if (m_nEndLocation == eEndLocationPeer) return texts.LoadString(606);
    return texts.LoadString(611);
  }
  for (const TCauseTexts& entry : kCauseTexts)
    if (entry.nCause == m_nEndCause)
      return texts.LoadString(bLocal ? entry.nLocal : bOtherSide ? entry.nOtherSide : entry.nNeutral);
  // Causes that none of the lookups above know are told apart by location alone.
  if (bLocal) return texts.LoadString(416);
  if (bOtherSide) {
    // The SIP code appears for inbound P2P calls alone, and only when it is not -1. The loaded
    // text serves as the format string and must take one integer.
    if (m_nType == eInboundP2P && m_nSipEndCause != -1) {
      CString strText;
      strText.Format(texts.LoadString(kStrSipError).GetString(), m_nSipEndCause);
      return strText;
    }
    return texts.LoadString(504);
  }
  return texts.LoadString(505);
}

CString CCall::GetConnectionInfoText() {
  CLock lock(*this);
  ICallTexts& texts = *m_pServices->pTexts;
  switch (m_nState) {
    case eCallFinal:
      return texts.LoadString(kStrCallEnded) + " (" + GetEndCauseText() + ")";
    case eCallLocalStarting:
    case eCallRemoteStarting:
    case eCallLocalAccepted:
      return texts.LoadString(kStrConnecting);
    case eCallRemoteAccepted:
      return texts.LoadString(kStrDialing);
    case eCallLocalRinging:
      return texts.LoadString(kStrIncomingCall);
    case eCallRemoteRinging:
      return texts.LoadString(kStrRinging);
    case eCallConnected:
      return texts.LoadString(kStrConnected);
    case eCallLocalHeld:
      return texts.LoadString(kStrOnHold);
    case eCallRemoteHeld:
      return texts.LoadString(kStrRemoteHeld);
    case eCallLocalAndRemoteHeld:
      return texts.LoadString(kStrBothHeld);
    case eCallLocalEnding:
      return texts.LoadString(kStrDisconnecting);
    default:
      return CString();
  }
}

bool CCall::GetDurationText(CString& strText) {
  CLock lock(*this);
  // A nonzero stored duration is used as it is. Otherwise an established call, held or not, counts
  // from its connect tick: 65400 ms after connecting gives 65 and the text 00:01:05.
  uint32_t nSeconds = m_nDuration;
  if (nSeconds == 0) {
    if (IsEstablished()) {
      nSeconds = (Now() - m_nConnectTick) / 1000;
    } else if (m_nConnectTick != 0 && m_nEndTick != 0) {
      m_nDuration = (m_nEndTick - m_nConnectTick) / 1000;
      return false;
    }
  }
  // In the first second the division gives 0, so there is no text yet and strText stays untouched.
  if (nSeconds == 0) return false;
  strText = Zel::Calls::FormatCallDuration(nSeconds);
  return true;
}

void CCall::GetDateText(CString& strText, bool bTimeOnly) {
  CLock lock(*this);
  strText = Zel::Calls::FormatCallDate(*m_pServices->pTexts, *m_pServices->files.pClock, m_nStartTime, bTimeOnly);
}

bool CCall::GetChargeText(CString& strText) {
  CLock lock(*this);
  ICallTexts& texts = *m_pServices->pTexts;
  // With charge info present, only these states have a charge text; in others, such as a held
  // call, the result is false even for P2P.
  const bool bChargedState = m_nState == eCallFinal || m_nState == eCallLocalEnding ||
                             m_nState == eCallRemoteAccepted || m_nState == eCallRemoteRinging ||
                             m_nState == eCallConnected;
  if (m_bChargeInfoPresent && bChargedState) {
    // Overruled forwarding drops the amounts. That, like a fee and price of 0, leaves the text
    // empty, which the next line turns into the free text.
    strText = m_bOverruleForwarding ? CString() : Zel::Calls::FormatFeeAndPrice(texts, m_nConnectionFee, m_nPrice, false);
    if (strText.IsEmpty()) strText = texts.LoadString(kStrFree);
  } else if (!m_bChargeInfoPresent && IsP2PCallType(m_nType)) {
    // A P2P call without charge info counts as free in any state.
    strText = texts.LoadString(kStrFree);
  } else {
    return false;
  }
  // Appended without a separator, so any space must come with the loaded text.
  if (m_bFairUseExceeded) strText += texts.LoadString(kStrFairUseExceeded);
  return true;
}

bool CCall::GetAlternativeChargeText(CString& strText) {
  CLock lock(*this);
  if (!m_bAlternativeChargePresent) return false;
  ICallTexts& texts = *m_pServices->pTexts;
  // llAmount1 is taken as the fee and llAmount2 as the price per minute; when both are 0 the
  // result is false and strText stays as it was.
  const CString strCharge =
      Zel::Calls::FormatFeeAndPrice(texts, m_alternativeCharge.llAmount1, m_alternativeCharge.llAmount2, true);
  if (strCharge.IsEmpty()) return false;
  // The loaded format must take two strings, the charge's own text first and the amounts second.
  strText.Format(texts.LoadString(kStrWouldHaveCharged).GetString(), m_alternativeCharge.strText.GetString(),
                 strCharge.GetString());
  return true;
}
