#include "codecs/g729/g729_bitstream.h"

const int kG729SpeechWidths[kG729SpeechWords] = {8, 10, 8, 1, 13, 4, 7, 5, 13, 4, 7};
const int kG729SidWidths[kG729SidFields] = {1, 5, 4, 5};
const int16_t kG729GainCode1[8] = {5, 1, 4, 7, 3, 0, 6, 2};
const int16_t kG729GainCode2[16] = {4, 6, 0, 2, 12, 14, 8, 10, 15, 11, 9, 13, 7, 3, 1, 5};

namespace {

constexpr int kMaxLag = 143;

// The fields go into an accumulator that hands on whole bytes, most
// significant bit first; the bits after the last field are zeros.
void PackFields(const int16_t* pFields, const int* pWidths, int nFields, uint8_t* pFrame, int nBytes) {
  uint32_t nHeldBits = 0;
  int nHeld = 0, nByte = 0;
  for (int f = 0; f < nFields; ++f) {
    const int w = pWidths[f];
    nHeldBits = (nHeldBits << w) | (static_cast<uint32_t>(static_cast<uint16_t>(pFields[f])) & ((1u << w) - 1));
    nHeld += w;
    for (; nHeld >= 8 && nByte < nBytes; ++nByte) {
      nHeld -= 8;
      pFrame[nByte] = static_cast<uint8_t>(nHeldBits >> nHeld);
    }
  }
  if (nHeld > 0 && nByte < nBytes) pFrame[nByte++] = static_cast<uint8_t>(nHeldBits << (8 - nHeld));
  for (; nByte < nBytes; ++nByte) pFrame[nByte] = 0;
}

void UnpackFields(const uint8_t* pFrame, const int* pWidths, int nFields, int16_t* pFields) {
  int nBit = 0;
  for (int f = 0; f < nFields; ++f) pFields[f] = G729ReadBits(pFrame, nBit, pWidths[f]);
}

}  // namespace

int G729FrameBytes(int nFrameType) {
  switch (nFrameType) {
    case eG729Sid: return 2;
    case eG729Rate6k4: return 8;
    case eG729Rate8k: return 10;
    case eG729Rate11k8: return 15;
    default: return 0;
  }
}

int16_t G729ReadBits(const uint8_t*& pByte, int& nBit, int nCount) {
  // As many bits at a time as the current byte still holds.
  int32_t nValue = 0;
  while (nCount > 0) {
    const int nTake = 8 - nBit < nCount ? 8 - nBit : nCount;
    nValue = nValue << nTake | ((*pByte >> (8 - nBit - nTake)) & ((1 << nTake) - 1));
    nCount -= nTake;
    nBit += nTake;
    if (nBit == 8) {
      nBit = 0;
      ++pByte;
    }
  }
  return static_cast<int16_t>(nValue);
}

void G729PackSpeechFrame(const int16_t anWords[kG729SpeechWords], uint8_t abFrame[kG729SpeechBytes]) {
  PackFields(anWords, kG729SpeechWidths, kG729SpeechWords, abFrame, kG729SpeechBytes);
}

void G729PackSidFrame(const int16_t anFields[kG729SidFields], uint8_t abFrame[kG729SidBytes]) {
  PackFields(anFields, kG729SidWidths, kG729SidFields, abFrame, kG729SidBytes);
}

void G729UnpackSpeechFrame(const uint8_t* pFrame, int16_t anWords[kG729SpeechWords]) {
  UnpackFields(pFrame, kG729SpeechWidths, kG729SpeechWords, anWords);
  anWords[3] = static_cast<int16_t>((G729PitchParity(anWords[2]) + anWords[3]) & 1);
}

void G729UnpackSidFrame(const uint8_t* pFrame, int16_t anFields[kG729SidFields]) {
  UnpackFields(pFrame, kG729SidWidths, kG729SidFields, anFields);
}

int16_t G729PitchParity(int16_t nIndex) {
  int nSum = 1;
  for (int b = 2; b <= 7; ++b) nSum += (nIndex >> b) & 1;
  return static_cast<int16_t>(nSum & 1);
}

int16_t G729EncodePitchIndex1(int nLag, int nFraction) {
  return static_cast<int16_t>(nLag <= 85 ? (nLag - 19) * 3 + nFraction - 1 : nLag + 112);
}

int G729Subframe2MinLag(int nLagOfSubframe1) {
  int nMin = nLagOfSubframe1 - 5;
  if (nMin < 20) nMin = 20;
  if (nMin + 9 > kMaxLag) nMin = kMaxLag - 9;
  return nMin;
}

int16_t G729EncodePitchIndex2(int nLag, int nFraction, int nLagOfSubframe1) {
  return static_cast<int16_t>((nLag - G729Subframe2MinLag(nLagOfSubframe1)) * 3 + nFraction + 2);
}

void G729DecodePitchLag(int16_t& nPrevLag, int16_t& nPrevFraction, int16_t anLag[2], int nSubframeStart,
                        bool bErasure, int16_t nIndex, int /*nVariant: 8 kbit/s only*/) {
  if (bErasure) {
    anLag[0] = nPrevLag;
    anLag[1] = 0;
    if (nPrevLag < kMaxLag) ++nPrevLag;
    return;
  }
  int nLag, nFraction;
  if (nSubframeStart == 0) {
    if (nIndex < 197) {
      nLag = (nIndex + 2) / 3 + 19;
      nFraction = nIndex - 3 * nLag + 58;
    } else {
      nLag = nIndex - 112;
      nFraction = 0;
    }
  } else {
    const int nSteps = (nIndex + 2) / 3 - 1;
    nLag = G729Subframe2MinLag(nPrevLag) + nSteps;
    nFraction = nIndex - 2 - 3 * nSteps;
  }
  anLag[0] = nPrevLag = static_cast<int16_t>(nLag);
  anLag[1] = nPrevFraction = static_cast<int16_t>(nFraction);
}
