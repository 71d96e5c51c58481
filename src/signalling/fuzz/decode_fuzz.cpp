// Decodes arbitrary bytes as a received signalling message, then peeks at
// them, dumps and copies what was read. The flags byte, which the decoder
// never reads, chooses strict mode (bit 1) and the context (bits 2 and 3).
#include <cstddef>
#include <cstdint>

#include "signalling/message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  const uint32_t nLength = nSize > 0x20000 ? 0x20000 : uint32_t(nSize);
  const uint8_t nFlags = nLength ? pData[0] : 0;
  static const int32_t anContexts[] = {eContextNone, eContextToServer, eContextReceived, eContextPeer};
  const int32_t nContext = anContexts[(nFlags >> 2) & 3];

  CVoipSignalingMessageV2 message;
  const bool bDecoded = message.Decode(nContext, pData, nLength, (nFlags & 2) != 0);
  (void)message.ToString();
  CVoipSignalingMessageV2 copy(message);
  (void)copy.ToString();

  CVoipSignalingMessageV2::IEHeaderV2 header;
  CVoipSignalingMessageV2::IEResultV1 result;
  CVoipSignalingMessageV2::IEClientIdentifierV1 identifier;
  bool bUser = false;
  bool bIdentifier = false;
  CString strUser;
  CVoipSignalingMessageV2 peeker;
  peeker.PeekHeader(pData, nLength, header);
  peeker.PeekResult(pData, nLength, result);
  peeker.PeekUsernameAndClientIdentifier(pData, nLength, bUser, strUser, bIdentifier, identifier);
  if (bDecoded) (void)copy.GetEncodedSize();
  return 0;
}
