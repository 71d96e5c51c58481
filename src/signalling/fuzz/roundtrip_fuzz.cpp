// Decode, encode, decode: whatever the decoder accepts must encode (or be
// refused only for its length), the encoding must decode strictly, and one
// more round must give the same bytes. Patching the encoded sequence number
// must leave a message that still decodes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "signalling/message.h"

namespace {

using M = CVoipSignalingMessageV2;

// Aborting is what makes the fuzzer record the input as a failure. The error code printed is that
// of m, so pass the message whose call is being checked.
void Check(bool bCondition, const char* pszWhat, const M& m) {
  if (bCondition) return;
  fprintf(stderr, "round trip broken: %s (error %u)\n", pszWhat, m.GetErrorCode());
  abort();
}

std::vector<uint8_t> Encoded(const M& m) {
  return std::vector<uint8_t>(m.GetBuffer() + 12, m.GetBuffer() + m.GetEncodedLength());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  // The first byte is read below as flags, so an empty input cannot be used.
  if (nSize == 0 || nSize > 0xFFFF) return 0;
  M first;
  // Value 2 in the first byte selects strict decoding, and value 1 sets the last argument of the
  // first encoding. Input that the decoder rejects is no failure.
  if (!first.Decode(eContextNone, pData, uint32_t(nSize), (pData[0] & 2) != 0)) return 0;

  M sender(first);
  // Taken before encoding, so that the prediction can be held against the bytes really written.
  const uint32_t nPredicted = sender.GetEncodedSize();
  if (!sender.EncodeAt(eContextNone, 12, (pData[0] & 1) != 0)) {
    Check(sender.GetErrorCode() == eSigWriteOverflow, "encode refused a decoded message", sender);
    return 0;
  }
  // The encoded length includes the 12 bytes in front: a length of 112 must match a prediction of
  // 100.
  Check(sender.GetEncodedLength() - 12 == nPredicted, "size differs from the bytes written", sender);
  std::vector<uint8_t> once = Encoded(sender);

  M second;
  Check(second.Decode(eContextNone, once.data(), uint32_t(once.size()), true), "own encoding does not decode", second);
  // The first encoding is not compared with this one, since it may differ from the input's own
  // form and use another last argument. From here on the argument stays false, so the next two
  // must agree.
  if (!second.EncodeAt(eContextNone, 12, false)) {
    Check(second.GetErrorCode() == eSigWriteOverflow, "encode refused its own decoding", second);
    return 0;
  }
  std::vector<uint8_t> twice = Encoded(second);

  M third;
  Check(third.Decode(eContextNone, twice.data(), uint32_t(twice.size()), true), "second encoding does not decode",
        third);
  // Overflow is no excuse here: the same content has just fitted in the second encoding.
  Check(third.EncodeAt(eContextNone, 12, false), "third encode failed", third);
  std::vector<uint8_t> thrice = Encoded(third);
  Check(twice == thrice, "encoding did not settle after one round", third);

  M patcher;
  // Patches the bytes of twice in place, so this must come after the comparison with thrice.
  Check(patcher.PatchSequenceNumber(twice.data(), uint32_t(twice.size()), 0x5EC0FFEE), "patch failed", patcher);
  M patched;
  Check(patched.Decode(eContextNone, twice.data(), uint32_t(twice.size()), true), "patched bytes do not decode",
        patched);
  // Decoding alone would also succeed if the patch had changed nothing; reading the number back
  // shows that it reached the header.
  Check(patched.m_ieHeaderV2.nSequenceNumber == 0x5EC0FFEE, "sequence number not patched", patched);
  return 0;
}
