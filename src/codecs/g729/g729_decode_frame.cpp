// The Annex A frame decoder: a speech frame becomes excitation and
// synthesis; a SID frame updates the comfort-noise spectrum and level and
// comfort noise is synthesised; both then pass the postfilter and the
// output high-pass filter.

#include <cstring>

#include "codecs/g729/g729_cng.h"
#include "codecs/g729/g729_decoder.h"
#include "dsp/core/int16_vector.h"
#include "dsp/core/memory.h"
#include "dsp/g729/pitch.h"
#include "dsp/g729/fixed_point.h"
#include "dsp/g729/gain.h"
#include "dsp/g729/harmonic_filter.h"
#include "dsp/g729/lsf_decode.h"
#include "dsp/g729/lsp_conversion.h"
#include "dsp/g729/speech_arith.h"
#include "dsp/g729/synthesis_filter.h"

namespace {

constexpr int kLpcLen = kG729Order + 1;
constexpr int16_t kSharpMin = 3277;   // 0.2 in Q14
constexpr int16_t kSharpMax = 13017;  // 0.7945 in Q14

// The four signed pulses of an algebraic codebook word (+-1.0 in Q13).
void BuildFixedVector(int16_t nPositions, int16_t nSigns, int16_t* pCode) {
  std::memset(pCode, 0, kG729SubframeSamples * sizeof(int16_t));
  const int anPos[4] = {5 * (nPositions & 7), 5 * ((nPositions >> 3) & 7) + 1, 5 * ((nPositions >> 6) & 7) + 2,
                        5 * ((nPositions >> 10) & 7) + 3 + ((nPositions >> 9) & 1)};
  for (int j = 0; j < 4; ++j) pCode[anPos[j]] = ((nSigns >> j) & 1) ? 8191 : -8192;
}

// 1/A(z) of one sub-frame into the synthesis buffer; on overflow the whole
// excitation is scaled down by 4 and the sub-frame synthesised again.
void Synthesise(G729DecoderState& s, const int16_t* pLpc, int nStart) {
  int16_t* pExc = s.anExcitation + kG729ExcitationHistory + nStart;
  int16_t* pSyn = s.anSynthesis + kG729Order + nStart;
  if (ippsSynthesisFilter_NR_16s_Sfs(pLpc, pExc, pSyn, kG729SubframeSamples, 12, s.synthesisMemory.anSamples) == 12) {
    ippsRShiftC_16s_I(2, s.anExcitation, kG729ExcitationHistory + kG729FrameSamples);
    ippsSynthesisFilter_NR_16s_Sfs(pLpc, pExc, pSyn, kG729SubframeSamples, 12, s.synthesisMemory.anSamples);
  }
  std::memcpy(s.synthesisMemory.anSamples, pSyn + kG729SubframeSamples - kG729Order, kG729Order * sizeof(int16_t));
}

// LPC of both sub-frames: the first from the mean of the previous and the
// new LSP, the second from the new; the new becomes the previous.
void InterpolateLpc(G729DecoderState& s, const int16_t* pNewLsp, int16_t aanLpc[2][kLpcLen]) {
  ippsInterpolate_G729_16s(pNewLsp, s.anPrevLsp, s.anPrevLsp, kG729Order);
  ippsLSPToLPC_G729_16s(s.anPrevLsp, aanLpc[0]);
  ippsLSPToLPC_G729_16s(pNewLsp, aanLpc[1]);
  std::memcpy(s.anPrevLsp, pNewLsp, kG729Order * sizeof(int16_t));
}

void DecodeSpeech(G729DecoderState& s, int16_t aanLpc[2][kLpcLen], int16_t anLags[2]) {
  const int16_t* p = s.anParams;
  s.nCngSeed = kG729CngSeedReset;
  s.nCngPosition = 0;
  const int16_t anLsfIndex[4] = {int16_t((p[0] >> 7) & 1), int16_t(p[0] & 127), int16_t((p[1] >> 5) & 31),
                                 int16_t(p[1] & 31)};
  alignas(32) int16_t anNewLsp[kG729Order];
  ippsLSFDecode_G729_16s(anLsfIndex, &s.anLsfMemory[0][0], s.anLsf);
  ippsLSFToLSP_G729_16s(s.anLsf, anNewLsp);
  InterpolateLpc(s, anNewLsp, aanLpc);

  for (int sf = 0; sf < 2; ++sf) {
    const int nStart = sf * kG729SubframeSamples;
    int16_t anLag[2];
    if (sf == 0) {
      G729DecodePitchLag(s.nPrevLag, s.nPrevFraction, anLag, 0, p[3] != 0, p[2], s.nVariant);
    } else {
      // Relative to sub-frame 1's integer lag, which then gives way to this one's.
      s.nPrevLag = anLags[0];
      G729DecodePitchLag(s.nPrevLag, s.nPrevFraction, anLag, nStart, false, p[7], s.nVariant);
    }
    anLags[sf] = anLag[0];
    int16_t* pExc = s.anExcitation + nStart;  // the adaptive vector lands 154 words on
    ippsDecodeAdaptiveVector_G729_16s_I(anLag, pExc);

    alignas(32) int16_t anCode[kG729SubframeSamples];
    const int nCodeWord = sf == 0 ? 4 : 8;
    BuildFixedVector(p[nCodeWord], p[nCodeWord + 1], anCode);
    const int16_t nSharpQ15 = int16_t(s.nSharp << 1);
    if (anLag[0] < kG729SubframeSamples) {
      ippsHarmonicFilter_16s_I(nSharpQ15, anLag[0], anCode + anLag[0], kG729SubframeSamples - anLag[0]);
    }
    int32_t nEnergy = 0;
    ippsDotProd_16s32s_Sfs(anCode, anCode, kG729SubframeSamples, &nEnergy, 0);
    const int16_t nGainWord = p[nCodeWord + 2];
    const int16_t anGainIndex[2] = {int16_t((nGainWord >> 4) & 7), int16_t(nGainWord & 15)};
    ippsDecodeGain_G729_16s(nEnergy, s.anPastEnergy, anGainIndex, s.anGains);
    s.nSharp = s.anGains[0] < kSharpMin ? kSharpMin : s.anGains[0] > kSharpMax ? kSharpMax : s.anGains[0];

    int16_t* pCurrent = pExc + kG729ExcitationHistory;
    ippsInterpolateC_NR_G729_16s_Sfs(pCurrent, s.anGains[0], anCode, s.anGains[1], pCurrent, kG729SubframeSamples,
                                     14);
    Synthesise(s, aanLpc[sf], nStart);
  }
}

void DecodeSid(G729DecoderState& s, int16_t aanLpc[2][kLpcLen], int16_t anLags[2]) {
  const int16_t* p = s.anParams;
  const int16_t nSidGain = kG729SidGain[p[3] & 31];
  const int16_t anLsfIndex[3] = {int16_t(p[0] & 1), int16_t(p[1] & 31), int16_t(p[2] & 15)};
  ippsLSFDecode_G729B_16s(anLsfIndex, &s.anLsfMemory[0][0], s.anLsf);
  ippsLSFToLSP_G729_16s(s.anLsf, s.anSidLsp);
  if (s.nPrevFrameType == eG729Rate8k) {
    s.nCngGain = nSidGain;
  } else {
    s.nCngGain = Zel::Dsp::G729::Sat16(((int32_t(s.nCngGain) * 28672 + 16384) >> 15) +
                                       ((int32_t(nSidGain) * 4096 + 16384) >> 15));
  }
  for (int sf = 0; sf < 2; ++sf) {
    const int nStart = sf * kG729SubframeSamples;
    int16_t anPos[4], anSign[4], nGp, anLag[2];
    G729CngRandomParameters(s.nCngSeed, anPos, anSign, nGp, anLag);
    ippsDecodeAdaptiveVector_G729_16s_I(anLag, s.anExcitation + nStart);

    alignas(32) int16_t anGauss[kG729SubframeSamples], anScaled[kG729SubframeSamples], anWork[kG729SubframeSamples];
    ippsRandomNoiseExcitation_G729B_16s(&s.nCngSeed, anGauss, kG729SubframeSamples);
    int32_t nInvSqrt;
    if (s.nCngPosition < kG729CngTableSubframes) {
      nInvSqrt = kG729CngInvSqrtEnergy[s.nCngPosition++];
    } else {
      ippsDotProd_16s32s_Sfs(anGauss, anGauss, kG729SubframeSamples, &nInvSqrt, 0);
      ippsInvSqrt_32s_I(&nInvSqrt, 1);
    }
    G729CngScaleGaussian(anGauss, nInvSqrt, s.nCngGain, anScaled, kG729SubframeSamples);
    int16_t nPulse;
    G729CngBuildExcitation(anScaled, anPos, anSign, s.nCngGain, nGp,
                           s.anExcitation + kG729ExcitationHistory + nStart, nPulse, anWork);
  }
  alignas(32) int16_t anSidLsp[kG729Order];
  std::memcpy(anSidLsp, s.anSidLsp, sizeof(anSidLsp));
  InterpolateLpc(s, anSidLsp, aanLpc);
  s.nSidGain = nSidGain;
  for (int sf = 0; sf < 2; ++sf) {
    Synthesise(s, aanLpc[sf], sf * kG729SubframeSamples);
    anLags[sf] = s.nPrevLag;
  }
  s.nSharp = kSharpMin;
}

}  // namespace

bool G729DecodeFrameA(G729DecoderState* pState, const uint8_t* pFrame, int nFrameType, int16_t* pOut) {
  if (!pState || !pFrame || !pOut || pState->nSize <= 0 || pState->nMagic != kG729DecoderMagic) return false;
  if (nFrameType != eG729Rate8k && nFrameType != eG729Sid) return false;
  G729DecoderState& s = *pState;
  s.nFrameType = int16_t(nFrameType);
  if (nFrameType == eG729Rate8k) {
    G729UnpackSpeechFrame(pFrame, s.anParams);
  } else {
    G729UnpackSidFrame(pFrame, s.anParams);
  }
  std::memcpy(s.anSynthesis, s.anSynthesis + kG729FrameSamples, kG729Order * sizeof(int16_t));

  alignas(32) int16_t aanLpc[2][kLpcLen];
  int16_t anLags[2];
  if (nFrameType == eG729Rate8k) {
    DecodeSpeech(s, aanLpc, anLags);
  } else {
    DecodeSid(s, aanLpc, anLags);
  }

  s.nPrevFrameType = int16_t(nFrameType);
  ippsMove_16s(s.anExcitation + kG729FrameSamples, s.anExcitation, kG729ExcitationHistory);
  for (int sf = 0; sf < 2; ++sf) {
    G729PostFilterA(anLags[sf], sf * kG729SubframeSamples, aanLpc[sf], pOut + sf * kG729SubframeSamples, s);
  }
  ippsHighPassFilter_G729_16s_ISfs(pOut, kG729FrameSamples, 13, s.pHighPass);
  return true;
}
