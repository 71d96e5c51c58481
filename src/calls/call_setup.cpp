// How a call starts, what it offers and accepts as media, how received call
// messages become events, and how its encoded frames leave on its channel.
// The call never encodes a message itself: it fills its fields and calls
// the kernel's senders.
#include "afx/afxmt.h"
#include "calls/call.h"
#include "calls/call_strings.h"

namespace {

// Codec 7 needs a processor faster than this.
constexpr int32_t kFastProcessorMHz = 700;

// Tells whether this side would pick the codec from a peer's list: 1 to 6, 9 and 10 on any
// machine, 7 only with bFast set. Every other number, such as 0 or 8, is refused.
bool IsChoosable(uint32_t nCodec, bool bFast) {
  switch (nCodec) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 9:
    case 10:
      return true;
    case 7:
      return bFast;
    default:
      return false;
  }
}

}  // namespace

// ---- Start operations ------------------------------------------------------------

bool CCall::FailStart(int32_t nCause, const char* pszText) {
  // The cause stays in the call with this side as the place where it ended. The fixed false lets a
  // start refuse in one return statement; no event is raised here, so the start's caller learns of
  // the failure from that result.
  SetEndCause(nCause, eEndLocationLocal, pszText);
  return false;
}

// The engine every start creates; false (cause 21) when it cannot be made.
bool CCall::PrepareStart() {
  if (InitVoiceEngine()) return true;
  return FailStart(eCauseSoundDevice, "Unable to init");
}

// The session key object of an outbound call: the server's session key for
// a call through a gateway, the exported public key for a call to a user.
bool CCall::PrepareOutboundKey(bool bPstn) {
  m_pSessionKey = m_pServices->pPlatform->CreateSessionKey();
  // The null test comes first, so a factory that made no object ends in the same cause as a
  // container that cannot be acquired.
  if (!m_pSessionKey || !m_pSessionKey->AcquireContext(kCallKeyContainer, kCallKeyProviderType))
    return FailStart(eCauseCrypto, "Failed to start encryption");
  if (bPstn) {
    uint8_t abKey[100] = {};
    // The length is 0 when the server gave no key. It is passed on as it is, and the import's
    // result decides whether the start goes on.
    const uint32_t nLength = m_pKernel->GetServerKey(abKey, sizeof abKey);
    if (!m_pSessionKey->ImportSessionKey(abKey, nLength)) return FailStart(eCauseCrypto, "Failed to set the session key");
    return true;
  }
  uint32_t nLength = 0;
  if (!m_pSessionKey->GetPublicKeyBlob(m_abKeyBlob, sizeof m_abKeyBlob, nLength))
    return FailStart(eCauseCrypto, "Failed to get public encryption key");
  // Stored only after a successful export, so the length never describes a blob that was not
  // written.
  m_nKeyBlobLength = nLength;
  return true;
}

// Fills the call's fields, prepares engine and key, and then leaves the rest to the state machine
// through evtLocalStart. Each refusal returns before nCallId is written, so the caller may use the
// id only after a true result.
bool CCall::StartOutboundPstn(const CString& strNumber, int32_t nStartValue, bool bPstnStartFlag,
                              const CString& strCallerId, int32_t& nCallId, CCallConference* pConference,
                              int32_t nWanSpecifier, bool bDestinationIsContact) {
  CLock lock(*this);
  if (!m_pKernel) return FailStart(eCauseSystemError, "No kernel object available");
  m_nType = eOutboundPstn;
  m_nOtherPartyType = 2;
  m_strNumber = strNumber;
  m_nStartValue = nStartValue;
  m_bPstnStartFlag = bPstnStartFlag;
  m_strCallerId = strCallerId;
  m_pConferenceToJoin = pConference;
  m_nWanSpecifier = nWanSpecifier;
  m_bDestinationIsContact = bDestinationIsContact;
  // The order decides which cause is kept: when the engine cannot be made the key step is skipped,
  // and the call ends with the sound device cause even if encryption would have failed too.
  if (!PrepareStart() || !PrepareOutboundKey(true)) return false;
  if (!m_pKernel->IsLoggedOn()) return FailStart(eCauseLoggedOff, "");
  PostEvent(evtLocalStart);
  nCallId = m_nId;
  // The id is read back after the event was posted; -1 means that the call has no channel id, and
  // the start counts as failed.
  return m_nId != -1;
}

// Clears the overrule-forwarding flag before the common start. Code that needs the flag to survive
// has to call StartOutboundP2PLocked itself, with the lock held.
bool CCall::StartOutboundP2P(const CString& strUserName, int32_t nStartValue, bool bUseP2PProxy, int32_t& nCallId,
                             const CString& strCallerId, CCallConference* pConference, int32_t nOtherPartyType,
                             bool bDestinationIsContact) {
  CLock lock(*this);
  m_bOverruleForwarding = false;
  return StartOutboundP2PLocked(strUserName, nStartValue, bUseP2PProxy, nCallId, strCallerId, pConference,
                                nOtherPartyType, bDestinationIsContact);
}

bool CCall::StartOutboundP2PCall(int32_t nLanguage, const CString& strUserName, int32_t nStartValue,
                                 bool bUseP2PProxy, int32_t& nCallId, const CString& strCallerId,
                                 CCallConference* pConference, int32_t nOtherPartyType, bool bDestinationIsContact) {
  CLock lock(*this);
  m_nLanguage = nLanguage;
  // Goes through StartOutboundP2P, so the overrule-forwarding flag is cleared here as well. That
  // function takes the lock a second time, which works because the kernel lock is recursive.
  return StartOutboundP2P(strUserName, nStartValue, bUseP2PProxy, nCallId, strCallerId, pConference,
                          nOtherPartyType, bDestinationIsContact);
}

// The start of an outbound P2P call, overrule-forwarding as it stands (a
// forwarding call keeps it, so that its callee does not forward it again).
bool CCall::StartOutboundP2PLocked(const CString& strUserName, int32_t nStartValue, bool bUseP2PProxy,
                                   int32_t& nCallId, const CString& strCallerId, CCallConference* pConference,
                                   int32_t nOtherPartyType, bool bDestinationIsContact) {
  // No lock is taken here; the caller must already hold it, as StartOutboundP2P does.
  if (!m_pKernel) return FailStart(eCauseSystemError, "No kernel object available");
  m_nType = eOutboundP2P;
  m_strOtherPartyName = strUserName;
  m_nStartValue = nStartValue;
  m_bUseP2PProxy = bUseP2PProxy;
  m_strCallerId = strCallerId;
  m_pConferenceToJoin = pConference;
  m_nOtherPartyType = nOtherPartyType;
  m_bDestinationIsContact = bDestinationIsContact;
  if (!PrepareStart()) return false;
  // A SIP party has no key material.
  if (nOtherPartyType != 3 && !PrepareOutboundKey(false)) return false;
  if (!m_pKernel->IsLoggedOn()) return FailStart(eCauseLoggedOff, "");
  PostEvent(evtLocalStart);
  nCallId = m_nId;
  return m_nId != -1;
}

// Shared by the inbound starts and the answer. A missing element or a format other than 1 leaves
// the stored version and its flag untouched; the fourth number is set to -1 because only three are
// read from the element.
void CCall::TakePeerVersion(const CVoipSignalingMessageV2& message) {
  if (!message.IsPresent(CVoipSignalingMessageV2::eProcessVersionV1)) return;
  const auto& version = message.m_ieProcessVersionV1;
  if (version.nFormat != 1) return;
  m_bPeerVersionPresent = true;
  m_anPeerVersion[0] = int32_t(version.nMajor);
  m_anPeerVersion[1] = int32_t(version.nMinor);
  m_anPeerVersion[2] = int32_t(version.nThird);
  m_anPeerVersion[3] = -1;
}

bool CCall::StartInboundPstn(const CVoipSignalingMessageV2& offer, int32_t& nCallId, int32_t nRefusalCause) {
  CLock lock(*this);
  if (!m_pKernel) return FailStart(eCauseSystemError, "No kernel object available");
  m_nType = eInboundPstn;
  m_nOtherPartyType = 2;
  m_nRefusalCause = nRefusalCause;
  TakePeerVersion(offer);
  if (offer.IsPresent(CVoipSignalingMessageV2::eSourceV3)) {
    const auto& source = offer.m_ieSourceV3;
    // Hiding wins over a number that is present all the same. The empty test must come before the
    // look at the first character. A number gets its plus sign only once: "123" becomes "+123",
    // while "+123" stays as it is.
    if (source.bHideName)
      m_strNumber = m_pServices->pTexts->LoadString(kStrPrivateNumber);
    else if (source.strUserName.IsEmpty())
      m_strNumber = m_pServices->pTexts->LoadString(kStrNoNumber);
    else
      m_strNumber = source.strUserName[0] == '+' ? source.strUserName : "+" + source.strUserName;
  }
  m_nCallIdOwner = 0;
  m_nCallIdValue = int32_t(offer.m_ieCallIdV1.nId);
  m_nPeerMediaWord = int32_t(offer.m_ieMediaInfoV2.nNatType);
  if (!PrepareStart()) return false;
  if (!offer.IsPresent(CVoipSignalingMessageV2::eMediaInfoV2))
    return FailStart(eCauseSystemError, "Missing MediaInfo");
  if (!m_pKernel->IsLoggedOn()) return FailStart(eCauseLoggedOff, "");
  m_pSessionKey = m_pServices->pPlatform->CreateSessionKey();
  uint8_t abKey[100] = {};
  const uint32_t nLength = m_pKernel->GetServerKey(abKey, sizeof abKey);
  // The three steps depend on each other from left to right: a null object stops the chain before
  // it is used, and the key is imported only into an acquired container.
  if (!m_pSessionKey || !m_pSessionKey->AcquireContext(kCallKeyContainer, kCallKeyProviderType) ||
      !m_pSessionKey->ImportSessionKey(abKey, nLength))
    return FailStart(eCauseCrypto, "");
  TEventArgs args;
  // The event carries a pointer to the caller's message, not a copy, so a handler must not keep it
  // beyond this start.
  args.pMessage = &offer;
  Dispatch(evtRemoteStart, args);
  nCallId = m_nId;
  return m_nId != -1;
}

// The counterpart of FailStart for an inbound P2P call: besides keeping the cause it answers the
// caller with it and enters the call in the history. The kernel pointer is used without a test, so
// call it only after the start has checked it.
bool CCall::FailInboundP2PStart(int32_t nCause, const char* pszText) {
  SetEndCause(nCause, eEndLocationLocal, pszText);
  // Read back from the call instead of using nCause, so that the reply carries what SetEndCause
  // left there. The sender takes a pointer, hence the local.
  const int32_t nEndCause = m_nEndCause;
  m_pKernel->SendInboundCallReply(*this, nullptr, &nEndCause);
  ReportToHistory();
  return false;
}

bool CCall::StartInboundP2P(const CVoipSignalingMessageV2& offer, int32_t& nCallId, int32_t nRefusalCause,
                            bool bHidden, bool bSarOnly) {
  CLock lock(*this);
  if (!m_pKernel) return FailStart(eCauseSystemError, "No kernel object available");
  if (bSarOnly && !offer.IsPresent(CVoipSignalingMessageV2::eSAREnabledV1)) {
    CString strText;
    strText.Format("Inbound\r\nOther party: %s", m_strOtherPartyName.GetString());
    m_pServices->pPlatform->SendErrorReport("Non sar request to a sar-only client", strText);
    const int32_t nEndCause = m_nEndCause;
    m_pKernel->SendInboundCallReply(*this, nullptr, &nEndCause);
    return false;
  }
  m_nType = eInboundP2P;
  m_nRefusalCause = nRefusalCause;
  m_bHidden = bHidden;
  // An offer without a source counts as type 1, the type for which a session key is created
  // further down.
  m_nOtherPartyType = offer.IsPresent(CVoipSignalingMessageV2::eSourceV3) ? int32_t(offer.m_ieSourceV3.nType) : 1;
  TakePeerVersion(offer);
  if (offer.IsPresent(CVoipSignalingMessageV2::eSourceV3)) {
    m_bNameHidden = offer.m_ieSourceV3.bHideName;
    m_strOtherPartyName = offer.m_ieSourceV3.strUserName;
  }
  // A caller id equal to this program's own text for a restricted presentation, upper or lower
  // case, is not a number, and m_strNumber then keeps its value.
  if (offer.IsPresent(CVoipSignalingMessageV2::eCallerIdV2) &&
      offer.m_ieCallerIdV2.strCallerId.CompareNoCase(m_pServices->pTexts->LoadString(kStrPresentationRestricted)) != 0)
    m_strNumber = offer.m_ieCallerIdV2.strCallerId;
  m_bUseP2PProxy = offer.IsPresent(CVoipSignalingMessageV2::eUseP2PProxyV1);
  if (!offer.IsPresent(CVoipSignalingMessageV2::eMediaInfoV2))
    return FailInboundP2PStart(eCauseSystemError, "Missing MediaInfo");
  // The flag tells whether the identifier means anything; the value on the next line is copied
  // even when the element is absent.
  m_bClientIdentifierPresent = offer.IsPresent(CVoipSignalingMessageV2::eClientIdentifierV1);
  m_nClientIdentifier = offer.m_ieClientIdentifierV1.nId;
  m_nCallIdOwner = 0;
  m_nCallIdValue = int32_t(offer.m_ieCallIdV1.nId);
  m_nPeerMediaWord = int32_t(offer.m_ieMediaInfoV2.nNatType);
  // A user of the service sends its public key; this side answers with an
  // RC4 session key wrapped in it. A SIP party has no key material.
  if (m_nOtherPartyType != 3) {
    m_pSessionKey = m_pServices->pPlatform->CreateSessionKey();
    if (!m_pSessionKey || !m_pSessionKey->AcquireContext(kCallKeyContainer, kCallKeyProviderType))
      return FailInboundP2PStart(eCauseCrypto, "");
    // Other types, and a type 1 caller that sent no key, go on with an acquired key object but
    // without a session key made here, and the blob length is not changed.
    if (m_nOtherPartyType == 1 && offer.IsPresent(CVoipSignalingMessageV2::eCryptoKeyV1)) {
      const auto& key = offer.m_ieCryptoKeyV1;
      uint32_t nLength = 0;
      // The same buffer holds this side's public key in an outbound P2P call and the wrapped
      // session key here, so what the blob means depends on the call's direction.
      if (!m_pSessionKey->CreateSessionKey(key.abKey, key.nLength, m_abKeyBlob, sizeof m_abKeyBlob, nLength))
        return FailInboundP2PStart(eCauseCrypto, "Failed to create public encryption key");
      m_nKeyBlobLength = nLength;
    }
  }
  if (!m_pKernel->IsLoggedOn()) return FailInboundP2PStart(eCauseLoggedOff, "");
  // The engine is made last, unlike in the other starts, so an offer refused for its media, its
  // key or the logon never creates one.
  if (!InitVoiceEngine()) return FailInboundP2PStart(eCauseSoundDevice, "Unable to init");
  TEventArgs args;
  args.pMessage = &offer;
  Dispatch(evtRemoteStart, args);
  nCallId = m_nId;
  return m_nId != -1;
}

// ---- Offers ----------------------------------------------------------------------

bool CCall::IsFastProcessor() { return m_pServices->pPlatform->GetProcessorSpeedMHz() > kFastProcessorMHz; }

// The order of each list is a preference: a receiver that works like ChooseCodec takes the first
// entry it can use. Only the codec list and the four flags are written; the other fields of the
// offer stay as the caller set them.
void CCall::BuildMediaOffer(TMediaInfo& offer) {
  offer.nCodecCount = 0;
  offer.bGatewayRtp = 0;
  offer.bShortForm = 1;
  offer.bCodecForm = 1;
  offer.bRtp = 1;
  static const uint32_t kPstnSlow[] = {2, 10, 1};
  static const uint32_t kPstn[] = {1, 2, 10};
  static const uint32_t kSip[] = {1, 2};
  static const uint32_t kP2PFast[] = {7, 6, 10, 2, 1};
  static const uint32_t kP2P[] = {6, 10, 2, 1};
  auto take = [&offer](const uint32_t* pCodecs, uint32_t nCount) {
    // Copies without a bound of its own. The longest list has 5 entries, which is also as many as
    // ChooseCodec reads, so a longer list needs a look at both places.
    for (uint32_t i = 0; i < nCount; ++i) offer.anCodecs[i] = pCodecs[i];
    offer.nCodecCount = nCount;
  };
  // The call type is tested first, so neither the other party's type nor the processor matters for
  // a PSTN call. With connection speed 1 the same three codecs are offered, but 2 and 10 move
  // ahead of 1.
  if (IsPstnCallType(m_nType)) {
    if (m_pKernel && m_pKernel->GetConnectionSpeed() == 1)
      take(kPstnSlow, 3);
    else
      take(kPstn, 3);
  } else if (m_nOtherPartyType == 3) {
    take(kSip, 2);
  } else if (IsFastProcessor()) {
    // Codec 7 is offered under the same test that ChooseCodec applies, so this side does not
    // propose what it would pass over itself. Exactly 700 MHz is not fast, nor is an unknown
    // speed, which is reported as -1.
    take(kP2PFast, 5);
  } else {
    take(kP2P, 4);
  }
}

// Takes the peer's first choosable codec, or the last one looked at when none is. On a 600 MHz
// machine {8, 7, 6} gives 6, while {8, 7} gives 7 through the fallback. An empty list gives 0, and
// a count above 5 is cut to 5.
uint32_t CCall::ChooseCodec(const TMediaInfo& media) {
  const uint32_t nCount = media.nCodecCount < 5 ? media.nCodecCount : 5;
  if (nCount == 0) return 0;
  const bool bFast = IsFastProcessor();
  for (uint32_t i = 0; i < nCount; ++i)
    if (IsChoosable(media.anCodecs[i], bFast)) return media.anCodecs[i];
  return media.anCodecs[nCount - 1];
}

// ---- Received messages -----------------------------------------------------------

// Reads what an answer (302) brings and picks its event; a refusal's cause
// is written into the copy the event carries.
void CCall::TakeAnswerElements(const CVoipSignalingMessageV2& message, int32_t& nEvent,
                               CVoipSignalingMessageV2& copy) {
  // The elements are read before the result is looked at, so a refusal updates these fields too.
  // One that is absent leaves what an earlier message stored.
  if (message.IsPresent(CVoipSignalingMessageV2::eMediaInfoV2))
    m_nPeerMediaWord = int32_t(message.m_ieMediaInfoV2.nNatType);
  if (message.IsPresent(CVoipSignalingMessageV2::eChargeInfoV2)) {
    m_bChargeInfoPresent = true;
    m_nConnectionFee = message.m_ieChargeInfoV2.llConnectionFee;
    m_nPrice = message.m_ieChargeInfoV2.llPricePerMinute;
    m_nChargeUnit = message.m_ieChargeInfoV2.nValue;
  }
  if (message.IsPresent(CVoipSignalingMessageV2::eAlternativeChargeInfoV2)) {
    m_bAlternativeChargePresent = true;
    m_alternativeCharge = message.m_ieAlternativeChargeInfoV2;
  }
  if (message.IsPresent(CVoipSignalingMessageV2::eFairUsePolicyExceededV1)) m_bFairUseExceeded = true;
  if (message.IsPresent(CVoipSignalingMessageV2::eClientIdentifierV1)) {
    m_nClientIdentifier = message.m_ieClientIdentifierV1.nId;
    m_bClientIdentifierPresent = true;
  }
  TakePeerVersion(message);
  const auto& result = message.m_ieResultV1;
  const bool bSipSource =
      message.IsPresent(CVoipSignalingMessageV2::eSourceV3) && message.m_ieSourceV3.nType == 3;
  if (message.IsPresent(CVoipSignalingMessageV2::eSourceV3)) {
    m_nOtherPartyType = int32_t(message.m_ieSourceV3.nType);
    // Only a type 3 source with result 30 fills this field. A detail of 486 is kept here as 486,
    // and the message still becomes evtRemoteEnd through the default case below.
    if (bSipSource && result.nCode == 30) m_nSipEndCause = int32_t(result.nDetail);
  }
  // This only sends a report; the answer is then handled by its result code like any other.
  if (message.m_ieHeaderV2.bPeerToPeer && !bSipSource &&
      !message.IsPresent(CVoipSignalingMessageV2::eForwardInfoV1) &&
      !message.IsPresent(CVoipSignalingMessageV2::eStartForwardInfoV1) &&
      !message.IsPresent(CVoipSignalingMessageV2::eSAREnabledV1)) {
    CString strText;
    strText.Format("Outbound\r\nOther party: %s", m_strOtherPartyName.GetString());
    m_pServices->pPlatform->SendErrorReport("Non sar request to a sar-only client", strText);
  }
  // Results 1 and 31 return with the copy left empty. Every case that breaks out must fill the
  // copy first, because the caller passes it on whenever the event is evtRemoteEnd.
  switch (result.nCode) {
    case 1:
      nEvent = evtAccept;
      return;
    case 31:
      nEvent = evtForwarded;
      return;
    case 3:
      copy = message;
      // Replaces an end cause the message may have brought; for results 3 and 7 the result code
      // decides.
      copy.m_ieEndCauseV1 = {uint32_t(eCausePersonUnknown), CString()};
      copy.SetPresent(CVoipSignalingMessageV2::eEndCauseV1);
      break;
    case 7:
      copy = message;
      copy.m_ieEndCauseV1 = {uint32_t(eCauseNotLoggedOn), CString()};
      copy.SetPresent(CVoipSignalingMessageV2::eEndCauseV1);
      break;
    default:
      copy = message;
      // A cause sent by the peer is kept. Only without one does the result's text stand in,
      // together with eCauseNone, and then the call stores that text as well.
      if (!message.IsPresent(CVoipSignalingMessageV2::eEndCauseV1)) {
        copy.m_ieEndCauseV1 = {uint32_t(eCauseNone), result.strText};
        copy.SetPresent(CVoipSignalingMessageV2::eEndCauseV1);
        m_strEndCauseText = result.strText;
      }
      break;
  }
  nEvent = evtRemoteEnd;
}

void CCall::OnSignalingMessage(const CVoipSignalingMessageV2& message, bool bFromServer) {
  CLock lock(*this);
  if (!m_pKernel) return;
  int32_t nEvent = -1;
  // Declared out here because the event arguments may point to it until Dispatch returns; inside
  // the case it would be gone by then.
  CVoipSignalingMessageV2 copy;
  const CVoipSignalingMessageV2* pMessage = &message;
  switch (message.m_ieHeaderV2.nMessageType) {
    case MT_CALL_REPLY:
      TakeAnswerElements(message, nEvent, copy);
      if (nEvent == evtRemoteEnd) pMessage = &copy;
      break;
    case MT_CALL_RINGING:
      nEvent = evtRinging;
      break;
    case MT_CALL_CONNECT:
      nEvent = evtRemoteConnect;
      break;
    case MT_CALL_RELEASE:
      nEvent = evtRemoteEnd;
      break;
    case MT_CALL_RELEASE_COMPLETE:
      nEvent = evtEndOk;
      break;
    case MT_CALL_HOLD:
      nEvent = evtRemoteHold;
      break;
    case MT_CALL_RESUME:
      nEvent = evtRemoteResume;
      break;
    case MT_CALL_SESSION_INFO:
      nEvent = evtAdditionalSessionInfo;
      break;
    default:
      // Other message types end here without an event, so the initial -1 never reaches Dispatch.
      return;
  }
  TEventArgs args;
  args.pMessage = pMessage;
  args.bFromServer = bFromServer;
  Dispatch(nEvent, args);
}

// ---- Media frames out ------------------------------------------------------------

bool CCall::P2PSendMessage(uint8_t* pFrame, int32_t nSize) {
  CLock lock(*this);
  // Without a kernel the frame is dropped, the sequence does not advance, and the result is still
  // true.
  if (!m_pKernel) return true;
  CString strError;
  // Only the low 16 bits go out, so the frame after 65535 carries 0 while the counter itself goes
  // on to 65536.
  if (!m_pKernel->Channels().SendMedia(m_nId, uint16_t(m_nMediaSequence & 0xFFFF), pFrame, nSize, strError))
    Log("Call::P2PSendMessage failed with error %s", strError.GetString());
  // Counted for a failed send too, so a lost frame leaves a gap in the numbers instead of its
  // number being used again. The failure shows only in the log, not in the result.
  ++m_nMediaSequence;
  return true;
}
