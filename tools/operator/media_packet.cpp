#include "operator/media_packet.h"

#include <algorithm>

namespace loopop {

std::vector<uint8_t> MediaPacket(const Zel::P2P::TMediaSender& sender, const uint8_t* pPayload, uint32_t nPayload,
                                 uint16_t nSequence, uint64_t nExtendedSequence, Zel::P2P::IChannelCipher* pCipher) {
  // The framing writes its header into the lead bytes before the payload.
  std::vector<uint8_t> buffer(Zel::P2P::kLeadBytes + nPayload, 0);
  std::copy(pPayload, pPayload + nPayload, buffer.begin() + Zel::P2P::kLeadBytes);
  const int32_t nStart = Zel::P2P::BuildMediaDatagram(buffer.data(), uint32_t(buffer.size()), nSequence,
                                                      nExtendedSequence, sender, pCipher);
  if (nStart < 0) return {};
  buffer.erase(buffer.begin(), buffer.begin() + nStart);
  return buffer;
}

}  // namespace loopop
