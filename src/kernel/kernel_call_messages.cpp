// The call signalling the kernel builds for calls and click-to-calls: call
// start, reply, ringing, connect, end, end confirmation, hold, resume,
// media update and the call statistics. The call's state machine fills its
// fields and calls these with the kernel lock held.
#include <cstdlib>

#include "kernel/kernel.h"

namespace {

using TValues = Zel::Ng::Signalling::TSignalingValues;

// These two tests do not cover every call type. A type that is none of the four counts as neither,
// so SendCallStep sends nothing for it, while SendCallEnd still sends the release without a peer
// identity or figures.
bool IsP2P(int32_t nType) { return nType == eInboundP2P || nType == eOutboundP2P; }
bool IsPstn(int32_t nType) { return nType == eInboundPstn || nType == eOutboundPstn; }

// The number travels together with the flag that tells which side owns it, so the two must come
// from the same call's fields.
void SetCallId(CVoipSignalingMessageV2& message, const TKernelCallFields& fields) {
  message.m_ieCallIdV1.bOriginator = fields.bCallIdOwner;
  message.m_ieCallIdV1.nId = fields.nCallId;
  message.SetPresent(CVoipSignalingMessageV2::eCallIdV1);
}

// Subtracting as unsigned and reading the result as signed keeps the span right when the tick
// counter wraps: later 5 and earlier 0xFFFFFFFB give 10. A later tick that lies before the earlier
// one gives 0 instead of a huge number, and so does a span of 2^31 ticks or more.
uint32_t TickSpan(uint32_t nLater, uint32_t nEarlier) {
  const int32_t nSpan = int32_t(nLater - nEarlier);
  return nSpan > 0 ? uint32_t(nSpan) : 0;
}

}  // namespace

// Messages about a call leave the route to the transport and hand the call over with the message.
// SendClick2CallEnd and SendCallStatistics do not use this, because they name the server route and
// pass no call.
bool CKernel::SendForCall(IKernelCall& call, CVoipSignalingMessageV2& message) {
  int32_t nRoute = IKernelTransport::eRouteAuto;
  return SendSignalingMessage(message, nRoute, &call, -1);
}

// Used for P2P calls only, so the callers test the type first. SendCallStart does not use it: it
// sets the peer's name itself and sends no client identifier.
void CKernel::AddPeerIdentity(IKernelCall& call, CVoipSignalingMessageV2& message) {
  message.m_ieUsernameV1.strText = call.Fields().strOtherPartyName;
  message.SetPresent(CVoipSignalingMessageV2::eUsernameV1);
  message.m_ieClientIdentifierV1.nId = call.Fields().nClientIdentifier;
  message.SetPresent(CVoipSignalingMessageV2::eClientIdentifierV1);
}

// Callers need not test the type, as a call that is not PSTN is left without the element. When the
// refresh fails the element is left out too, and the message still goes.
void CKernel::AddEndStatistics(IKernelCall& call, CVoipSignalingMessageV2& message) {
  if (!IsPstn(call.Fields().nType)) return;
  uint32_t nFirst = 0;
  uint32_t nFifth = 0;
  if (!call.RefreshEndStatistics(nFirst, nFifth)) return;  // no engine
  message.m_iePSTNCallEndStatsV1 = {nFirst, nFifth, call.Fields().nEndStatsCounter};
  message.SetPresent(CVoipSignalingMessageV2::ePSTNCallEndStatsV1);
}

// Address and port are treated as a pair. If either is already set, both stay as the offer gave
// them, so a given port is never joined with an address found here. When the host has no adapter
// address, the address stays 0 and only the port is filled in.
void CKernel::FillMediaAddress(TP2PAddressInfo& media) {
  if (media.dwPrivateAddress != 0 || media.nPrivatePort != 0) return;
  uint32_t nAddress = 0;
  if (m_pHost->GetAdapterIpAddress(nAddress)) media.dwPrivateAddress = nAddress;
  media.nPrivatePort = m_pTransport->GetLocalPort();
}

bool CKernel::SendCallStart(IKernelCall& call, const TP2PAddressInfo& offer) {
  // The state machine already holds this lock when it calls, so the lock is taken a second time on
  // the same thread. It must therefore be one that its owner can take again, or every send would
  // hang here.
  CSingleLock lock(m_pLock, TRUE);
  const TKernelCallFields& fields = call.Fields();
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_CALL_SETUP;
  // Presence itself is the message here: no value is written for this element, and the flag
  // decides whether it is there at all.
  message.SetPresent(CVoipSignalingMessageV2::eOverruleForwardingV1, fields.bOverruleForwarding);
  SetCallId(message, fields);
  message.m_ieSessionTypeV1.nValue = 1;
  message.SetPresent(CVoipSignalingMessageV2::eSessionTypeV1);
  // A PSTN call names its destination by number with the fixed kind 2, a P2P call by the other
  // party's name with the kind from the fields. With another type the setup still goes out, but
  // without a destination.
  if (fields.nType == eOutboundPstn) {
    message.m_ieDestinationV1 = {2, fields.strNumber};
    message.SetPresent(CVoipSignalingMessageV2::eDestinationV1);
  } else if (fields.nType == eOutboundP2P) {
    message.m_ieDestinationV1 = {fields.nDestinationKind, fields.strOtherPartyName};
    message.SetPresent(CVoipSignalingMessageV2::eDestinationV1);
  }
  // This is a reference into the message, so the encryption mark and the local address set further
  // down reach the sent copy, while the caller's offer stays unchanged.
  TP2PAddressInfo& media = message.m_ieMediaInfoV2;
  media = offer;
  message.SetPresent(CVoipSignalingMessageV2::eMediaInfoV2);
  AddProcessVersion(message);
  AddMacAddress(message);
  AddPublicKey(message);
  message.m_ieLanguageV1.nValue = fields.nLanguage;
  message.SetPresent(CVoipSignalingMessageV2::eLanguageV1);
  message.m_ieSourceV3 = {1, false, m_strUserName, fields.bSourcePrivate, fields.nSourceValue};
  message.SetPresent(CVoipSignalingMessageV2::eSourceV3);
  tm local = {};
  if (m_services.files.pClock->ToLocalTime(m_services.files.pClock->NowSeconds(), local)) {
    // The tm structure counts years from 1900 and months from 0, so tm_year 110 and tm_mon 0 are
    // sent as 2010 and 1.
    message.m_ieDateTimeV1.date = {uint16_t(local.tm_year + 1900), uint16_t(local.tm_mon + 1), uint16_t(local.tm_mday)};
    message.m_ieDateTimeV1.time = {uint16_t(local.tm_hour), uint16_t(local.tm_min), uint16_t(local.tm_sec)};
  }
  message.SetPresent(CVoipSignalingMessageV2::eDateTimeV1);
  if (!fields.strCallerId.IsEmpty()) {
    message.m_ieCallerIdV2 = {false, fields.strCallerId};
    message.SetPresent(CVoipSignalingMessageV2::eCallerIdV2);
  }
  message.SetPresent(CVoipSignalingMessageV2::eDestinationIsContactV1, fields.bDestinationIsContact);
  if (fields.nType == eOutboundPstn) {
    // Our own NAT type goes into the first of the two numbers and 0 into the second, since this
    // side is the caller.
    message.m_iePSTNCallStartStatsV1 = {fields.strStartText1, fields.strStartText2,
                                        m_pTransport->GetAddressRecord().nNatType, 0};
    message.SetPresent(CVoipSignalingMessageV2::ePSTNCallStartStatsV1);
    CString strValue;
    // A switch that is there but empty counts as not given. The text is read as decimal up to the
    // first character that is not a digit: "12x" gives 12, and "x" gives 0 with the element still
    // sent.
    if (m_pHost->GetSwitch("gateway", &strValue) && !strValue.IsEmpty()) {
      message.m_ieGatewaySpecifierV1.nValue = uint32_t(std::strtoul(strValue, nullptr, 10));
      message.SetPresent(CVoipSignalingMessageV2::eGatewaySpecifierV1);
    }
    if (m_pHost->GetSwitch("node", &strValue) && !strValue.IsEmpty()) {
      message.m_ieNodeSpecifierV1.nValue = uint32_t(std::strtoul(strValue, nullptr, 10));
      message.SetPresent(CVoipSignalingMessageV2::eNodeSpecifierV1);
    }
    // The switch wins over the call's own value, and the leading flag tells the two apart. With
    // the switch at 7 and nWan at 3, {true, 7} is sent; without the switch, {false, 3}. An nWan of
    // -1 means there is none, and the element is left out.
    if (m_pHost->GetSwitch("wan", &strValue) && !strValue.IsEmpty()) {
      message.m_ieWanSpecifierV2 = {true, uint32_t(std::strtoul(strValue, nullptr, 10))};
      message.SetPresent(CVoipSignalingMessageV2::eWanSpecifierV2);
    } else if (fields.nWan != -1) {
      message.m_ieWanSpecifierV2 = {false, uint32_t(fields.nWan)};
      message.SetPresent(CVoipSignalingMessageV2::eWanSpecifierV2);
    }
  } else if (fields.nType == eOutboundP2P) {
    if (fields.bUseProxy) {
      message.m_ieUseP2PProxyV1 = {true, fields.nProxyValue};
      message.SetPresent(CVoipSignalingMessageV2::eUseP2PProxyV1);
    }
    message.m_ieUsernameV1.strText = fields.strOtherPartyName;
    message.SetPresent(CVoipSignalingMessageV2::eUsernameV1);
    auto& key = message.m_ieCryptoKeyV1;
    // The length is cut to the size of the message's buffer before the copy, so the loop cannot
    // write past its end. A length of 0 copies nothing, but the element is still marked present.
    key.nLength = fields.nKeyLength <= sizeof key.abKey ? fields.nKeyLength : sizeof key.abKey;
    for (uint32_t i = 0; i < key.nLength; ++i) key.abKey[i] = fields.abKey[i];
    message.SetPresent(CVoipSignalingMessageV2::eCryptoKeyV1);
    // Only a key that really has bytes marks the media as encrypted. Without one, the value that
    // came with the offer stays.
    if (key.nLength != 0) media.bEncrypted = 1;
    // Only the P2P branch completes the address. A PSTN offer goes out just as the caller passed
    // it.
    FillMediaAddress(media);
    message.SetPresent(CVoipSignalingMessageV2::eSAREnabledV1);
  }
  return SendForCall(call, message);
}

// The two pointers are independent. A null pEndCause means the call is accepted, and a null
// pAnswer means that no media information is sent.
bool CKernel::SendInboundCallReply(IKernelCall& call, const TP2PAddressInfo* pAnswer, const int32_t* pEndCause) {
  CSingleLock lock(m_pLock, TRUE);
  const TKernelCallFields& fields = call.Fields();
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_CALL_REPLY;
  if (pEndCause) {
    // A refusal is result 30 together with its cause, and an acceptance is result 1 with no cause
    // element. The result element itself is sent either way.
    message.m_ieResultV1.nCode = 30;
    message.m_ieEndCauseV1.nCause = uint32_t(*pEndCause);
    message.SetPresent(CVoipSignalingMessageV2::eEndCauseV1);
  } else {
    message.m_ieResultV1.nCode = 1;
  }
  message.SetPresent(CVoipSignalingMessageV2::eResultV1);
  SetCallId(message, fields);
  AddProcessVersion(message);
  if (pAnswer) {
    message.m_ieMediaInfoV2 = *pAnswer;
    message.SetPresent(CVoipSignalingMessageV2::eMediaInfoV2);
  }
  if (fields.nType == eInboundPstn) {
    // The two numbers in the opposite order from the call start.
    message.m_iePSTNCallStartStatsV1 = {fields.strStartText1, fields.strStartText2, 0,
                                        m_pTransport->GetAddressRecord().nNatType};
    message.SetPresent(CVoipSignalingMessageV2::ePSTNCallStartStatsV1);
    CString strValue;
    // Of the three switches that the call start reads, only the gateway is repeated in a reply.
    if (m_pHost->GetSwitch("gateway", &strValue) && !strValue.IsEmpty()) {
      message.m_ieGatewaySpecifierV1.nValue = uint32_t(std::strtoul(strValue, nullptr, 10));
      message.SetPresent(CVoipSignalingMessageV2::eGatewaySpecifierV1);
    }
  } else if (fields.nType == eInboundP2P) {
    AddPeerIdentity(call, message);
    if (fields.bUseProxy) {
      message.m_ieUseP2PProxyV1 = {true, fields.nProxyValue};
      message.SetPresent(CVoipSignalingMessageV2::eUseP2PProxyV1);
    }
    // The wrapped session key goes to a caller who is a user of the service.
    if (fields.nOtherPartyType == 1) {
      auto& key = message.m_ieCryptoKeyV1;
      // The same cut as in SendCallStart: the length never exceeds the message's buffer, whatever
      // the fields say.
      key.nLength = fields.nKeyLength <= sizeof key.abKey ? fields.nKeyLength : sizeof key.abKey;
      for (uint32_t i = 0; i < key.nLength; ++i) key.abKey[i] = fields.abKey[i];
      message.SetPresent(CVoipSignalingMessageV2::eCryptoKeyV1);
    }
    // Only an answer made the media element present, so without one there is nothing to complete.
    if (pAnswer) FillMediaAddress(message.m_ieMediaInfoV2);
    message.SetPresent(CVoipSignalingMessageV2::eSAREnabledV1);
  }
  return SendForCall(call, message);
}

bool CKernel::SendCallMessage303(IKernelCall& call) { return SendIncomingCallProgress(call, MT_CALL_RINGING); }

bool CKernel::SendCallMessage304(IKernelCall& call) { return SendIncomingCallProgress(call, MT_CALL_CONNECT); }

// Ringing and answering go only to the caller of an incoming call, a peer
// naming us as well.
bool CKernel::SendIncomingCallProgress(IKernelCall& call, int32_t nMessageType) {
  CSingleLock lock(m_pLock, TRUE);
  const int32_t nType = call.Fields().nType;
  // False here means that nothing was sent. An outgoing call of either kind ends here as well,
  // because ringing and connecting are reported by the called side.
  if (nType != eInboundPstn && nType != eInboundP2P) return false;
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = nMessageType;
  SetCallId(message, call.Fields());
  if (nType == eInboundP2P) AddPeerIdentity(call, message);
  return SendForCall(call, message);
}

// Of the three steps only this one asks for the end figures, and AddEndStatistics still leaves
// them out for a P2P call.
bool CKernel::SendCallMessage306(IKernelCall& call) { return SendCallStep(call, MT_CALL_RELEASE_COMPLETE, true); }

bool CKernel::SendCallMessage307(IKernelCall& call) { return SendCallStep(call, MT_CALL_HOLD, false); }

bool CKernel::SendCallMessage308(IKernelCall& call) { return SendCallStep(call, MT_CALL_RESUME, false); }

// Completing a release, holding and resuming go to the other side of any
// call, a peer naming us as well; the completion reports the call's figures.
bool CKernel::SendCallStep(IKernelCall& call, int32_t nMessageType, bool bWithEndStatistics) {
  CSingleLock lock(m_pLock, TRUE);
  const int32_t nType = call.Fields().nType;
  // The type is checked before anything is built, so a call that is neither P2P nor PSTN returns
  // false with nothing sent.
  if (!IsP2P(nType) && !IsPstn(nType)) return false;
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = nMessageType;
  SetCallId(message, call.Fields());
  if (IsP2P(nType)) AddPeerIdentity(call, message);
  if (bWithEndStatistics) AddEndStatistics(call, message);
  return SendForCall(call, message);
}

// Unlike the hold, resume and completion messages, a release is sent for any call type. The type
// only decides which extras go with it.
bool CKernel::SendCallEnd(IKernelCall& call, bool bResponseRequired, int32_t nEndCause, int32_t nLocation,
                          const CString* pText) {
  CSingleLock lock(m_pLock, TRUE);
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_CALL_RELEASE;
  message.SetPresent(CVoipSignalingMessageV2::eResponseRequiredV1, bResponseRequired);
  // A null text is sent as an empty one, so callers without an explanation can pass nullptr. The
  // cause is sent unsigned, so a cause of -1 would go out as 4294967295.
  message.m_ieEndCauseV1 = {uint32_t(nEndCause), pText ? *pText : CString()};
  message.SetPresent(CVoipSignalingMessageV2::eEndCauseV1);
  message.m_ieEndLocationV1.nValue = uint32_t(nLocation);
  message.SetPresent(CVoipSignalingMessageV2::eEndLocationV1);
  SetCallId(message, call.Fields());
  if (IsP2P(call.Fields().nType)) AddPeerIdentity(call, message);
  AddEndStatistics(call, message);
  return SendForCall(call, message);
}

// Builds the same release as SendCallEnd, but a click-to-call has no call fields, so there is no
// peer identity and there are no end figures.
bool CKernel::SendClick2CallEnd(IKernelClick2Call& click2Call, bool bResponseRequired, int32_t nEndCause,
                                int32_t nLocation, const CString* pText) {
  CSingleLock lock(m_pLock, TRUE);
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_CALL_RELEASE;
  message.SetPresent(CVoipSignalingMessageV2::eResponseRequiredV1, bResponseRequired);
  message.m_ieEndCauseV1 = {uint32_t(nEndCause), pText ? *pText : CString()};
  message.SetPresent(CVoipSignalingMessageV2::eEndCauseV1);
  message.m_ieEndLocationV1.nValue = uint32_t(nLocation);
  message.SetPresent(CVoipSignalingMessageV2::eEndLocationV1);
  // The channel number serves as the call id, and this side is given as its originator.
  message.m_ieCallIdV1.bOriginator = true;
  message.m_ieCallIdV1.nId = uint32_t(click2Call.GetChannel());
  message.SetPresent(CVoipSignalingMessageV2::eCallIdV1);
  // The server is named as the route outright, and no call is passed along.
  int32_t nRoute = IKernelTransport::eRouteServer;
  return SendSignalingMessage(message, nRoute, nullptr, -1);
}

// The offer is sent as it stands: no local address is filled in here, so the caller has to pass
// one that is complete.
bool CKernel::SendCallMedia(IKernelCall& call, const TP2PAddressInfo& offer) {
  CSingleLock lock(m_pLock, TRUE);
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_CALL_MEDIA_UPDATE;
  SetCallId(message, call.Fields());
  message.m_ieMediaInfoV2 = offer;
  message.SetPresent(CVoipSignalingMessageV2::eMediaInfoV2);
  if (!call.Fields().strCallerId.IsEmpty()) {
    message.m_ieCallerIdV2 = {false, call.Fields().strCallerId};
    message.SetPresent(CVoipSignalingMessageV2::eCallerIdV2);
  }
  return SendForCall(call, message);
}

// Turns the call as this side saw it into a record with a calling and a called side. Direction 2
// puts our own name and NAT type on the calling side, and any other direction puts them on the
// called side.
bool CKernel::SendCallStatistics(IKernelCall& call) {
  CSingleLock lock(m_pLock, TRUE);
  const TKernelCallFields& fields = call.Fields();
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_STATISTICS;
  auto& stats = message.m_ieCallStatsV3;
  stats.nCallType = uint32_t(fields.nType);
  const bool bOutbound = fields.nDirection == 2;
  const CString strOther = call.GetDisplayName();
  stats.strCallingParty = bOutbound ? m_strUserName : strOther;
  stats.strCalledParty = bOutbound ? strOther : m_strUserName;
  // One copy of the record serves both the public address and the NAT type below, so the two
  // belong to the same moment.
  const TTransportAddressRecord record = m_pTransport->GetAddressRecord();
  stats.strPublicAddress = record.strText;
  uint8_t abMac[6] = {};
  // Without a hardware address the text is not written. With one it is six pairs of capital hex
  // digits joined by dashes, such as 00-1A-2B-3C-4D-5E.
  if (m_pHost->GetMacAddress(abMac))
    stats.strHardwareAddress.Format("%02X%c%02X%c%02X%c%02X%c%02X%c%02X", abMac[0], '-', abMac[1], '-', abMac[2], '-',
                                    abMac[3], '-', abMac[4], '-', abMac[5]);
  Zel::Calls::ICalendarClock& clock = *m_services.files.pClock;
  // A time of 0 means that the event did not happen. The date and time then keep their initial
  // values, as the connect time does for a call nobody answered.
  auto toDateTime = [&clock](int64_t nSeconds, TValues::TDateTime& dateTime) {
    tm local = {};
    if (nSeconds == 0 || !clock.ToLocalTime(nSeconds, local)) return;
    dateTime.date = {uint16_t(local.tm_year + 1900), uint16_t(local.tm_mon + 1), uint16_t(local.tm_mday)};
    dateTime.time = {uint16_t(local.tm_hour), uint16_t(local.tm_min), uint16_t(local.tm_sec)};
  };
  toDateTime(fields.nStartTime, stats.startTime);
  toDateTime(fields.nConnectTime, stats.connectTime);
  // With a start at tick 1000, ringing from 1800 to 5800, a connect at 5900 and the end at 65900,
  // the three spans are 800, 4000 and 60000 ms.
  stats.nSetupMs = TickSpan(fields.nRingStartTick, fields.nStartTick);
  stats.nRingingMs = TickSpan(fields.nRingEndTick, fields.nRingStartTick);
  // A call that never connected has a connect tick of 0. Without this test the whole tick count at
  // the end of the call would be reported as talk time.
  stats.nTalkMs = fields.nConnectTick != 0 ? TickSpan(fields.nEndTick, fields.nConnectTick) : 0;
  stats.nCodec = fields.nChosenCodec;
  stats.nEndLocation = uint32_t(fields.nEndLocation);
  stats.nEndCause = uint32_t(fields.nEndCause);
  stats.strVersion = m_pHost->GetIdentity().strVersionText;
  stats.strCallText1 = fields.strStartText1;
  stats.strCallText2 = fields.strStartText2;
  // Our own NAT type comes from the transport and the other side's from the call's fields. The
  // direction decides which of them is the caller's, just as it does for the names above.
  stats.nCallerNatType = bOutbound ? record.nNatType : fields.nPeerValue;
  stats.nCalleeNatType = bOutbound ? fields.nPeerValue : record.nNatType;
  // The engine's counters are told apart only by position, so the order in which the array is
  // filled must match these indexes.
  stats.nFramesReceived = fields.anEngineCounters[0];
  stats.nFramesLost = fields.anEngineCounters[1];
  stats.nThirdCounter = fields.anEngineCounters[2];
  message.SetPresent(CVoipSignalingMessageV2::eCallStatsV3);
  int32_t nRoute = IKernelTransport::eRouteServer;
  return SendSignalingMessage(message, nRoute, nullptr, -1);
}
