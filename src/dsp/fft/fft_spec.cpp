// Making, querying and releasing FFT specification records.
#include <cmath>

#include "dsp/fft/fft_forms.h"
#include "dsp/fft/fft_tables.h"

namespace Zel::Dsp::Fft {

namespace {

// Checks, makes the record, and builds the tables of the form. The flag is
// checked only once the record exists, so a bad flag releases it again.
int InitAlloc(int nForm, int32_t nKind, TFftSpec** ppSpec, int nOrder, int nFlag, int nHint) {
  if (!ppSpec) return eDspErrNullPtr;
  // Both argument checks come before the allocation, so these early returns have nothing to
  // release.
  if (nOrder < 0 || nOrder > 30) return eDspErrFftOrder;
  TFftSpec* pSpec = reinterpret_cast<TFftSpec*>(ippsMalloc_8u(int(sizeof(TFftSpec))));
  if (!pSpec) return eDspErrNoMemory;
  // Forms count from 1; entry 0 only fills the slot so that nForm can index directly.
  static int (*const kZero[5])(uint8_t*, int) = {Form1::ippsZero_8u, Form1::ippsZero_8u,
                                                   Form2::ippsZero_8u, Form3::ippsZero_8u,
                                                   Form4::ippsZero_8u};
  // Zeroing turns every table pointer null, which lets ReleaseSpec take the record at any stage of
  // a partial build. It also leaves bufSize, scale and both scale switches at 0 unless set below.
  kZero[nForm](reinterpret_cast<uint8_t*>(pSpec), int(sizeof(TFftSpec)));
  pSpec->kindId = nKind;
  pSpec->order = nOrder;
  pSpec->hint = nHint;
  const double dLength = double(int64_t(1) << nOrder);
  switch (nFlag) {
    case eFftDivFwdByN:
      pSpec->scaleFwd = 1;
      pSpec->scale = float(1.0 / dLength);
      break;
    case eFftDivInvByN:
      pSpec->scaleInv = 1;
      pSpec->scale = float(1.0 / dLength);
      break;
    case eFftDivBySqrtN:
      pSpec->scaleFwd = 1;
      pSpec->scaleInv = 1;
      // One factor serves both directions, so a forward and inverse pair multiplies by 1/N in
      // total: at order 4, 1/4 each way gives 1/16.
      pSpec->scale = float(1.0 / std::sqrt(dLength));
      break;
    // Scale stays 0, which MakePassTwiddlesWithWide reads as no scaled copy of the last section.
    case eFftNoDivByAny:
      break;
    default:
      ReleaseSpec(pSpec);
      return eDspErrFlag;
  }
  int nStatus = eDspOk;
  // Orders 0 to 3 have straight-line kernels that read no tables, so such a record keeps null
  // tables and a bufSize of 0.
  if (nOrder > 3) {
    if (nKind == kKindComplex) {
      // With a null sine table, InitComplexTables makes and frees its own of order nOrder and
      // ignores the final 0.
      nStatus = InitComplexTables(nForm, *pSpec, nOrder, nullptr, 0);
    } else if (float* pSine = MakeSineTable(nOrder)) {
      // The complex core has N/2 points but shares the sine table of order nOrder: at order 12 the
      // core order is 11, and Factor steps through every second entry.
      nStatus = InitComplexTables(nForm, *pSpec, nOrder - 1, pSine, nOrder);
      if (nStatus == eDspOk) {
        pSpec->realTwiddlesA = MakeRealTwiddlesA(nOrder, pSine, nForm != 1);
        pSpec->realTwiddlesB = MakeRealTwiddlesB(nOrder, pSine, nForm != 1);
        // Both pointers are already in the record, so if just one table was made, the release
        // below still frees it.
        if (!pSpec->realTwiddlesA || !pSpec->realTwiddlesB) nStatus = eDspErrNoMemory;
      }
      // The tables hold copied values, so the sine table can go on success and failure alike.
      ippsFree(pSine);
    } else {
      nStatus = eDspErrNoMemory;
    }
  }
  if (nStatus != eDspOk) {
    ReleaseSpec(pSpec);
    return nStatus;
  }
  *ppSpec = pSpec;
  return eDspOk;
}

int GetBufSize(const TFftSpec* pSpec, int32_t nKind, int* pSize) {
  // A size of 0 is a valid answer, as for form 1 up to core order 10.
  if (!pSpec || !pSize) return eDspErrNullPtr;
  if (pSpec->kindId != nKind) return eDspErrContext;
  *pSize = pSpec->bufSize;
  return eDspOk;
}

int Free(TFftSpec* pSpec, int32_t nKind) {
  if (!pSpec) return eDspErrNullPtr;
  if (pSpec->kindId != nKind) return eDspErrContext;
  ReleaseSpec(pSpec);
  return eDspOk;
}

template <class TSpec>
int InitAllocOf(int nForm, int32_t nKind, TSpec** ppSpec, int nOrder, int nFlag, int nHint) {
  TFftSpec* pSpec = nullptr;
  // A null ppSpec is passed on as null, so InitAlloc reports it and the store below is never
  // reached.
  const int nStatus = InitAlloc(nForm, nKind, ppSpec ? &pSpec : nullptr, nOrder, nFlag, nHint);
  if (nStatus == eDspOk) *ppSpec = static_cast<TSpec*>(pSpec);
  return nStatus;
}

}  // namespace

}  // namespace Zel::Dsp::Fft

// Expanded inside each form's namespace, so the same two names exist once per form, each with its
// form number fixed.
#define FFT_INIT_FORM(nForm)                                                                 \
  int ippsFFTInitAlloc_C_32fc(FFTSpec_C_32fc** ppSpec, int nOrder, int nFlag, int nHint) {   \
    return Fft::InitAllocOf(nForm, Fft::kKindComplex, ppSpec, nOrder, nFlag, nHint);          \
  }                                                                                          \
  int ippsFFTInitAlloc_R_32f(FFTSpec_R_32f** ppSpec, int nOrder, int nFlag, int nHint) {     \
    return Fft::InitAllocOf(nForm, Fft::kKindReal, ppSpec, nOrder, nFlag, nHint);             \
  }

namespace Zel::Dsp::Form1 {
FFT_INIT_FORM(1)

int ippsFFTGetBufSize_C_32fc(const FFTSpec_C_32fc* pSpec, int* pSize) {
  return Fft::GetBufSize(pSpec, Fft::kKindComplex, pSize);
}
int ippsFFTGetBufSize_R_32f(const FFTSpec_R_32f* pSpec, int* pSize) {
  return Fft::GetBufSize(pSpec, Fft::kKindReal, pSize);
}
int ippsFFTFree_C_32fc(FFTSpec_C_32fc* pSpec) { return Fft::Free(pSpec, Fft::kKindComplex); }
int ippsFFTFree_R_32f(FFTSpec_R_32f* pSpec) { return Fft::Free(pSpec, Fft::kKindReal); }
}  // namespace Zel::Dsp::Form1

namespace Zel::Dsp::Form2 {
FFT_INIT_FORM(2)
}
namespace Zel::Dsp::Form3 {
FFT_INIT_FORM(3)
}
namespace Zel::Dsp::Form4 {
FFT_INIT_FORM(4)
}
