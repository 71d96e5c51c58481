#include "p2p/channel_offer.h"

#include <algorithm>

namespace Zel::P2P {

namespace {

constexpr uint32_t kSipVisible = 7, kPredictable = 8, kPortPreservingFirst = 11;

bool IsOneOf(uint32_t n, std::initializer_list<uint32_t> values) {
  return std::find(values.begin(), values.end(), n) != values.end();
}

}  // namespace

EChannelProbe OutgoingChannelProbe(uint32_t nOwnNatType) {
  switch (nOwnNatType) {
    case kSipVisible:
      return eChannelProbeSip;
    case kPredictable:
      return eChannelProbeZStun;
    case kPortPreservingFirst:
      return eChannelProbeOwnSocket;
    default:
      return eChannelProbeNone;
  }
}

EChannelProbe IncomingChannelProbe(uint32_t nOwnNatType, uint32_t nPeerNatType, bool& bBothPredictable) {
  bBothPredictable = nOwnNatType == kPredictable && nPeerNatType == kPredictable;
  switch (nOwnNatType) {
    case kSipVisible:
      return IsOneOf(nPeerNatType, {3, 6, 7, 8, 11}) ? eChannelProbeSip : eChannelProbeNone;
    case kPredictable:
      return IsOneOf(nPeerNatType, {3, 6, 7, 8}) ? eChannelProbeZStun : eChannelProbeNone;
    case kPortPreservingFirst:
      return IsOneOf(nPeerNatType, {3, 6, 7, 8, 11}) ? eChannelProbeOwnSocket : eChannelProbeNone;
    default:
      return eChannelProbeNone;
  }
}

void StartOffer(TP2PAddressInfo& offer, int nChannel) {
  offer.nChannelByte = uint32_t(nChannel) | kOfferChannelKind;
  offer.bShortForm = offer.bCodecForm = offer.bRtp = 1;
  offer.bGatewayRtp = 0;
}

void FillFromNatResult(TP2PAddressInfo& record, const TOfferNat& nat, uint16_t nSocketPort, bool bIncoming) {
  if (nat.bValid) {
    const uint32_t nPort = nSocketPort != 0 ? nSocketPort : nat.nPublicPort;
    record.nNatType = nat.nNatType;
    record.dwPublicAddress = nat.nPublicAddress;
    record.nPublicPort = nPort;
    record.nProbeMethod = nPort != 0 ? 1 : 2;
    record.nDirection = nat.nPortPrediction;
    record.nPortSearchSpan = 1;
    return;
  }
  record.nNatType = 0;
  record.nProbeMethod = 2;
  record.nDirection = 0;
  if (bIncoming) {
    record.dwPublicAddress = 0;
    record.nPublicPort = 0;
    record.nPortSearchSpan = 1;
  } else {
    record.nPortSearchSpan = 0;
  }
}

bool ChooseAnswerFraming(const TP2PAddressInfo& offer, TP2PAddressInfo& record) {
  record.bShortForm = record.bCodecForm = record.bRtp = record.bGatewayRtp = 0;
  if (offer.bShortForm)
    record.bShortForm = 1;
  else if (offer.bCodecForm)
    record.bCodecForm = 1;
  else if (offer.bRtp)
    record.bRtp = 1;
  else
    return false;
  return true;
}

std::vector<TProbeTarget> ProbeTargets(const TP2PAddressInfo& record, bool bSinglePrediction) {
  std::vector<TProbeTarget> targets;
  const TProbeTarget privateTarget{record.dwPrivateAddress, uint16_t(record.nPrivatePort), true};
  switch (record.nProbeMethod) {
    case 1:
      targets.push_back(privateTarget);
      targets.push_back({record.dwPublicAddress, uint16_t(record.nPublicPort), false});
      break;
    case 2:
      targets.push_back(privateTarget);
      targets.push_back({record.dwPublicAddress, uint16_t(record.nPrivatePort), false});
      break;
    case 3: {
      targets.push_back(privateTarget);
      const uint32_t nCount = bSinglePrediction ? 1 : std::min(record.nPortSearchSpan, kMaxPortSearchSpan);
      const int32_t nDirection = std::clamp(record.nDirection, -kMaxProbeDirection, kMaxProbeDirection);
      int64_t nPort = int64_t(record.nPublicPort) + nDirection;
      for (uint32_t nSent = 0; nSent < nCount && nPort >= 0 && nPort <= 65535; ++nSent, nPort += nDirection)
        targets.push_back({record.dwPublicAddress, uint16_t(nPort), false});
      break;
    }
    default:
      break;
  }
  return targets;
}

}  // namespace Zel::P2P
