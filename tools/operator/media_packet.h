// One media datagram as the operator's media ends send it: the payload
// framed for the far side's record (and enciphered) by the client's own
// framing code.
#pragma once

#include <cstdint>
#include <vector>

#include "p2p/media_framing.h"

namespace loopop {

// The datagram, or an empty one when the framing refuses the record.
std::vector<uint8_t> MediaPacket(const Zel::P2P::TMediaSender& sender, const uint8_t* pPayload, uint32_t nPayload,
                                 uint16_t nSequence, uint64_t nExtendedSequence, Zel::P2P::IChannelCipher* pCipher);

}  // namespace loopop
