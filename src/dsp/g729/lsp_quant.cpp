// The LSP quantisers of G.729 speech frames (and Annex E) and of Annex B
// SID frames. Each decodes its own choice through the decoder's routines,
// so that its predictor memory stays equal to the decoder's.

#include "dsp/g729/lsp_quant.h"

#include <cstring>

#include "dsp/g729/fixed_point.h"
#include "dsp/g729/g729_forms.h"
#include "dsp/g729/g729_tables.h"

namespace Zel::Dsp::Form1 {
namespace {

using namespace ::Zel::Dsp::G729;

constexpr int kSpeechGaps[2] = {10, 5};

struct TLspChoice {
  int nMode, l1, l2, l3;
};

// Searches both predictor modes; the smaller weighted distortion wins,
// mode 0 on a tie.
TLspChoice SearchLsp(const int16_t* pLsf, const int16_t* pMem) {
  int16_t anWeight[10];
  G729LspWeights(pLsf, anWeight);
  TLspChoice aChoice[2];
  int32_t anDist[2];
  for (int m = 0; m < 2; ++m) {
    int16_t anTarget[10], anBuf[10];
    G729LspPrevExtract(pLsf, pMem, kMaPredictor[m], kMaInverseComplement[m], anTarget);
    TLspChoice& c = aChoice[m];
    c.nMode = m;
    c.l1 = ChosenForm::G729LspPreselect(anTarget);
    G729LspSelectSecond(anTarget, c.l1, anWeight, &c.l2, &c.l3);
    G729LspReconstruct(kLspCb1[c.l1], kLspCb2[c.l2], kLspCb2[c.l3], kSpeechGaps, 2, anBuf);
    anDist[m] = G729LspDistortion(anBuf, anTarget, anWeight, kMaComplement[m]);
  }
  return aChoice[anDist[1] < anDist[0] ? 1 : 0];
}

// The quantised LSF vector of a choice, as the decoder forms it, and the
// codebook vector that the memory update stores.
void DecodeChoice(const TLspChoice& c, const int16_t* pMem, int16_t* pBuf, int16_t* pQLsf) {
  G729LspReconstruct(kLspCb1[c.l1], kLspCb2[c.l2], kLspCb2[c.l3], kSpeechGaps, 2, pBuf);
  G729LspCompose(pBuf, pMem, kMaPredictor[c.nMode], kMaComplement[c.nMode], pQLsf);
  G729LspStability(pQLsf);
}

int QuantiseSpeech(const int16_t* pLsp, const int16_t* pMem, int16_t* pBuf, int16_t* pQLsp, int16_t* pCode) {
  int16_t anLsf[10], anQLsf[10];
  ippsLSPToLSF_G729_16s(pLsp, anLsf);
  const TLspChoice c = SearchLsp(anLsf, pMem);
  DecodeChoice(c, pMem, pBuf, anQLsf);
  pCode[0] = static_cast<int16_t>(c.nMode * 128 + c.l1);
  pCode[1] = static_cast<int16_t>(c.l2 * 32 + c.l3);
  return ippsLSFToLSP_G729_16s(anQLsf, pQLsp);
}

// The SID search of Annex B: 32 first-stage candidates of each mode, four
// survivors, then 16 second-stage candidates for each survivor.
void SearchSid(const int16_t (*pTarget)[10], const int16_t* pWeight, int16_t* pCode) {
  int32_t anD1[2][32];
  for (int m = 0; m < 2; ++m) {
    for (int j = 0; j < 32; ++j) {
      const int16_t* pRow = kLspCb1[kSidCb1Rows[j]];
      int32_t s = 0;
      for (int i = 0; i < 10; ++i) {
        const int32_t d = Low16(int32_t{pTarget[m][i]} - pRow[i]);
        s += d * d;
        if (s > 1073741823) {
          s = 1073741823;
          break;
        }
      }
      anD1[m][j] = ((s >> 15) * kSidStage1Weight[m]) >> 15;
    }
  }
  struct TSurvivor {
    int nMode, nIndex;
    int16_t t[10];
  } aSurvivors[4];
  for (TSurvivor& sv : aSurvivors) {
    sv.nMode = 0;
    sv.nIndex = 0;
    int32_t nBest = 32767;
    for (int m = 0; m < 2; ++m)
      for (int j = 0; j < 32; ++j)
        if (anD1[m][j] < nBest) {
          nBest = anD1[m][j];
          sv.nMode = m;
          sv.nIndex = j;
        }
    anD1[sv.nMode][sv.nIndex] = 32767;
    const int16_t* pRow = kLspCb1[kSidCb1Rows[sv.nIndex]];
    for (int i = 0; i < 10; ++i) sv.t[i] = Sat16(int32_t{pTarget[sv.nMode][i]} - pRow[i]);
  }
  int nBestQ = 0, nBestK = 0;
  int32_t nBest = 32767;
  for (int q = 0; q < 4; ++q) {
    const int16_t* pComp = kSidMaComplement[aSurvivors[q].nMode];
    for (int k = 0; k < 16; ++k) {
      int64_t a = 0;
      for (int i = 0; i < 10; ++i) {
        const int16_t* pRow = kLspCb2[kSidCb2Rows[i < 5 ? 0 : 1][k]];
        const int32_t u = Low16((int32_t{pComp[i]} * pComp[i]) >> 13);
        const int32_t v = Low16((int32_t{pWeight[i]} * u) >> 15);
        const int32_t d = Low16(int32_t{aSurvivors[q].t[i]} - pRow[i]);
        const int32_t x = Sat16((v * d) >> 12);
        a += int64_t{x} * d;
      }
      const int32_t d2 = static_cast<int32_t>((a > 1073741823 ? 1073741823 : a) >> 15);
      if (d2 < nBest) {
        nBest = d2;
        nBestQ = q;
        nBestK = k;
      }
    }
  }
  pCode[0] = static_cast<int16_t>(aSurvivors[nBestQ].nMode);
  pCode[1] = static_cast<int16_t>(aSurvivors[nBestQ].nIndex);
  pCode[2] = static_cast<int16_t>(nBestK);
}

}  // namespace

int ippsLSPQuant_G729_16s(const int16_t* pLsp, int16_t* pMem, int16_t* pQLsp, int16_t* pCode) {
  if (!pLsp || !pMem || !pQLsp || !pCode) return eDspErrNullPtr;
  int16_t anBuf[10];
  const int nStatus = QuantiseSpeech(pLsp, pMem, anBuf, pQLsp, pCode);
  G729LspPrevUpdate(anBuf, pMem);
  return nStatus;
}

int ippsLSPQuant_G729E_16s(const int16_t* pLsp, const int16_t* pMem, int16_t* pResid, int16_t* pQLsp,
                           int16_t* pCode) {
  if (!pLsp || !pMem || !pQLsp || !pCode || !pResid) return eDspErrNullPtr;
  return QuantiseSpeech(pLsp, pMem, pResid, pQLsp, pCode);
}

int ippsLSFQuant_G729B_16s(const int16_t* pLsf, int16_t* pMem, int16_t* pQLsf, int16_t* pCode) {
  if (!pLsf || !pMem || !pQLsf || !pCode) return eDspErrNullPtr;
  int16_t anWeight[10], anTarget[2][10];
  G729LspWeights(pLsf, anWeight);
  for (int m = 0; m < 2; ++m)
    G729LspPrevExtract(pLsf, pMem, kSidMaPredictor[m], kSidMaInverseComplement[m], anTarget[m]);
  int16_t anCode[3];
  SearchSid(anTarget, anWeight, anCode);
  std::memcpy(pCode, anCode, sizeof anCode);
  return ippsLSFDecode_G729B_16s(anCode, pMem, pQLsf);
}

}  // namespace Zel::Dsp::Form1

namespace {
DSP_TABLE(ippsLSPQuant_G729_16s);
DSP_TABLE(ippsLSPQuant_G729E_16s);
DSP_TABLE(ippsLSFQuant_G729B_16s);
}  // namespace

int ippsLSPQuant_G729_16s(const int16_t* pLsp, int16_t* pMem, int16_t* pQLsp, int16_t* pCode) {
  return DSP_DISPATCH(ippsLSPQuant_G729_16s)(pLsp, pMem, pQLsp, pCode);
}
int ippsLSPQuant_G729E_16s(const int16_t* pLsp, const int16_t* pMem, int16_t* pResid, int16_t* pQLsp,
                           int16_t* pCode) {
  return DSP_DISPATCH(ippsLSPQuant_G729E_16s)(pLsp, pMem, pResid, pQLsp, pCode);
}
int ippsLSFQuant_G729B_16s(const int16_t* pLsf, int16_t* pMem, int16_t* pQLsf, int16_t* pCode) {
  return DSP_DISPATCH(ippsLSFQuant_G729B_16s)(pLsf, pMem, pQLsf, pCode);
}
