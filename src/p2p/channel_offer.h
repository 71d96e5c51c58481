// The rules of a peer channel's set-up that need no socket: how a side
// describes its end of a channel (its offer or answer) from its NAT result,
// which probe its NAT type calls for, which media framing an answer takes,
// and where the control datagrams that open a path through both NATs go.
#pragma once

#include <cstdint>
#include <vector>

#include "signalling/ie_values.h"

namespace Zel::P2P {

using Zel::Ng::Signalling::TP2PAddressInfo;

// The NAT result as the offers use it: the public address already in
// network order.
struct TOfferNat {
  bool bValid = false;
  uint32_t nNatType = 0;
  uint32_t nPublicAddress = 0;
  uint32_t nPublicPort = 0;
  int16_t nPortPrediction = 0;
};

// The probe a channel's set-up starts before its offer or answer can go out.
enum EChannelProbe : int32_t {
  eChannelProbeNone = 0,
  eChannelProbeSip,        // the SIP channel probe; the SIP probe to the peer follows
  eChannelProbeZStun,      // a Z-Stun address request from the channel's socket
  eChannelProbeOwnSocket,  // no probe, but a socket of the channel's own
};

constexpr uint8_t kOfferChannelKind = 0x40;
// A peer's port search is clamped to this many ports, its direction to
// this step, whatever its record asks for.
constexpr uint32_t kMaxPortSearchSpan = 200;
constexpr int32_t kMaxProbeDirection = 10;

EChannelProbe OutgoingChannelProbe(uint32_t nOwnNatType);
// bBothPredictable: both ends report NAT type 8, so the peer's predicted
// port is probed once only.
EChannelProbe IncomingChannelProbe(uint32_t nOwnNatType, uint32_t nPeerNatType, bool& bBothPredictable);

// A fresh offer: the channel byte and the three peer framings.
void StartOffer(TP2PAddressInfo& offer, int nChannel);
// The NAT part of an offer (outgoing) or answer (incoming). nSocketPort is
// the channel's own socket's port, 0 when it uses the main socket.
void FillFromNatResult(TP2PAddressInfo& record, const TOfferNat& nat, uint16_t nSocketPort, bool bIncoming);
// The answer's framing: the first of short form, codec form and RTP that
// the offer allows, set alone in the channel's record; false when the offer
// allows none.
bool ChooseAnswerFraming(const TP2PAddressInfo& offer, TP2PAddressInfo& record);

struct TProbeTarget {
  uint32_t nAddress = 0;  // network order
  uint16_t nPort = 0;     // host order
  bool bPrivate = false;  // the peer's private address
};
// Where an unknown peer is probed, by its record's probe method.
std::vector<TProbeTarget> ProbeTargets(const TP2PAddressInfo& record, bool bSinglePrediction);

}  // namespace Zel::P2P
