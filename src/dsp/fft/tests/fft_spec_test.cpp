// Making, querying and releasing records; the statuses of every public
// function and the order of their checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "dsp/fft/fft_spec.h"
#include "fft_test_util.h"

using namespace fft_test;

namespace {

// Reads the record behind either handle type, which is why it takes a void pointer. It has no null
// check, so callers assert the handle first.
const TFftSpec& Fields(const void* pSpec) { return *static_cast<const TFftSpec*>(pSpec); }

// scaleFwd and scaleInv tell which direction is scaled, and scale holds the factor: order 4 gives
// 1/16 = 0.0625, and the square-root flag at order 1 gives 1/sqrt(2) in both directions. Without
// division the factor is stored as 0, not 1, so it means something only where a direction flag is
// set.
TEST(FftSpec, NormalisationFields) {
  const struct {
    int nOrder, nFlag;
    int32_t nFwd, nInv;
    float fScale;
  } aCases[] = {
      {0, eFftDivBySqrtN, 1, 1, 1.0f},
      {1, eFftDivBySqrtN, 1, 1, 0.70710677f},
      {4, eFftDivFwdByN, 1, 0, 0.0625f},
      {4, eFftDivInvByN, 0, 1, 0.0625f},
      {12, eFftNoDivByAny, 0, 0, 0.0f},
      {30, eFftDivInvByN, 0, 1, 1.0f / 1073741824.0f},
  };
  for (const TForm& form : g_aForms) {
    for (const auto& c : aCases) {
      if (c.nOrder == 30) continue;  // would build gigabytes of tables
      SCOPED_TRACE(testing::Message() << "form " << form.nForm << " order " << c.nOrder);
      TSpecR real(form, c.nOrder, c.nFlag);
      ASSERT_NE(nullptr, real.p);
      const TFftSpec& s = Fields(real.p);
      // Real records carry kind 6 and complex ones kind 4.
      EXPECT_EQ(6, s.kindId);
      EXPECT_EQ(c.nOrder, s.order);
      EXPECT_EQ(c.nFwd, s.scaleFwd);
      EXPECT_EQ(c.nInv, s.scaleInv);
      EXPECT_EQ(c.fScale, s.scale);
      TSpecC cplx(form, c.nOrder, c.nFlag);
      ASSERT_NE(nullptr, cplx.p);
      EXPECT_EQ(4, Fields(cplx.p).kindId);
      EXPECT_EQ(c.fScale, Fields(cplx.p).scale);
    }
  }
}

// Up to order 3 a record needs no work buffer and no tables, in both kinds and in every form. The
// bound is on the record's own order: a real record of order 4 already asks for a work buffer in
// forms 2 to 4.
TEST(FftSpec, SmallOrdersHaveNoTables) {
  for (const TForm& form : g_aForms) {
    for (int nOrder = 0; nOrder <= 3; ++nOrder) {
      TSpecC cplx(form, nOrder, eFftNoDivByAny);
      TSpecR real(form, nOrder, eFftNoDivByAny);
      // Both handles convert to the common record type, so one loop body checks the two kinds.
      for (const TFftSpec* p : {static_cast<const TFftSpec*>(cplx.p), static_cast<const TFftSpec*>(real.p)}) {
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0, p->bufSize);
        EXPECT_EQ(nullptr, p->bitRevTable);
        EXPECT_EQ(nullptr, p->twiddles);
        EXPECT_EQ(nullptr, p->realTwiddlesA);
      }
    }
  }
}

TEST(FftSpec, InitAllocRefusals) {
  // Arbitrary non-null addresses that are never dereferenced. They only show whether a refused
  // call wrote to its output pointer.
  FFTSpec_C_32fc* const pSentinelC = reinterpret_cast<FFTSpec_C_32fc*>(uintptr_t(0x1234));
  FFTSpec_R_32f* const pSentinelR = reinterpret_cast<FFTSpec_R_32f*>(uintptr_t(0x1234));
  // Rows with several bad arguments fix the order of the checks. Order 31 with flag 3 reports the
  // order, while order 4 with the same flag reports the flag. The row with order 2 shows that
  // small orders have their flag checked too.
  const struct {
    bool bNullOut;
    int nOrder, nFlag, nStatus;
  } aCases[] = {
      {true, 31, 3, eDspErrNullPtr},  // the null output pointer is checked first
      {false, 31, 2, eDspErrFftOrder},
      {false, -1, 2, eDspErrFftOrder},
      {false, 31, 3, eDspErrFftOrder},  // the order before the flag
      {false, 4, 3, eDspErrFlag},
      {false, 2, 0, eDspErrFlag},
      {false, 4, 16, eDspErrFlag},
  };
  for (const TForm& form : g_aForms) {
    for (const auto& c : aCases) {
      SCOPED_TRACE(testing::Message() << "form " << form.nForm << " order " << c.nOrder << " flag "
                                      << c.nFlag);
      FFTSpec_C_32fc* pC = pSentinelC;
      FFTSpec_R_32f* pR = pSentinelR;
      EXPECT_EQ(c.nStatus, form.pfnInitC(c.bNullOut ? nullptr : &pC, c.nOrder, c.nFlag, 2));
      EXPECT_EQ(c.nStatus, form.pfnInitR(c.bNullOut ? nullptr : &pR, c.nOrder, c.nFlag, 2));
      // A refusal leaves the caller's pointer as it was, neither cleared nor replaced. TSpecC and
      // TSpecR rely on this to stay null after a failed init.
      EXPECT_EQ(pSentinelC, pC);
      EXPECT_EQ(pSentinelR, pR);
    }
  }
}

// A record of one kind is refused by the functions of the other kind; null
// pointers come first, then the kind, then the vectors.
TEST(FftSpec, ChecksOfTheOtherFunctions) {
  for (const TForm& form : g_aForms) {
    SCOPED_TRACE(form.nForm);
    TSpecC cplx(form, 5, eFftDivInvByN);
    TSpecR real(form, 5, eFftDivInvByN);
    // The casts only satisfy the compiler; the records keep their real kinds, so each of these
    // handles is of the wrong kind for the function it is passed to.
    auto* pCAsR = reinterpret_cast<FFTSpec_R_32f*>(cplx.p);
    auto* pRAsC = reinterpret_cast<FFTSpec_C_32fc*>(real.p);
    // A value no buffer size can have, checked after the refused calls to show that none of them
    // stored a size.
    int nSize = -5;
    EXPECT_EQ(eDspErrNullPtr, form.pfnBufSizeC(nullptr, &nSize));
    EXPECT_EQ(eDspErrNullPtr, form.pfnBufSizeC(cplx.p, nullptr));
    // Wrong kind and null output together: the null pointer wins. The next call differs only in
    // its valid output and reports the kind.
    EXPECT_EQ(eDspErrNullPtr, form.pfnBufSizeR(pCAsR, nullptr));
    EXPECT_EQ(eDspErrContext, form.pfnBufSizeR(pCAsR, &nSize));
    EXPECT_EQ(eDspErrContext, form.pfnBufSizeC(pRAsC, &nSize));
    EXPECT_EQ(-5, nSize);
    EXPECT_EQ(eDspErrNullPtr, form.pfnFreeC(nullptr));
    EXPECT_EQ(eDspErrNullPtr, form.pfnFreeR(nullptr));
    // A refused free must leave the record intact, because both records are used below and then
    // released by their owners' destructors.
    EXPECT_EQ(eDspErrContext, form.pfnFreeR(pCAsR));
    EXPECT_EQ(eDspErrContext, form.pfnFreeC(pRAsC));

    // Order 5 needs at most 64 floats, for 32 complex points. The 7 at the start of aOut marks it
    // as unwritten and is checked after the refused calls.
    float aData[66] = {1, 2, 3}, aOut[66] = {7};
    auto* pData = reinterpret_cast<TComplex32f*>(aData);
    auto* pOut = reinterpret_cast<TComplex32f*>(aOut);
    EXPECT_EQ(eDspErrNullPtr, form.pfnFwd(nullptr, nullptr, nullptr, nullptr));
    // Both vectors are null here as well, yet the kind is reported, so the vectors are checked
    // after the record.
    EXPECT_EQ(eDspErrContext, form.pfnFwd(nullptr, nullptr, pCAsR, nullptr));
    EXPECT_EQ(eDspErrNullPtr, form.pfnFwd(nullptr, aOut, real.p, nullptr));
    EXPECT_EQ(eDspErrNullPtr, form.pfnFwd(aData, nullptr, real.p, nullptr));
    EXPECT_EQ(eDspErrNullPtr, form.pfnInv(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(eDspErrContext, form.pfnInv(nullptr, nullptr, pRAsC, nullptr));
    EXPECT_EQ(eDspErrNullPtr, form.pfnInv(nullptr, pOut, cplx.p, nullptr));
    EXPECT_EQ(eDspErrNullPtr, form.pfnInv(pData, nullptr, cplx.p, nullptr));
    EXPECT_EQ(7.0f, aOut[0]);
    // Null pointers are reported before a bad length: the same length 0 with valid pointers gives
    // the length status two lines down.
    EXPECT_EQ(eDspErrNullPtr, form.pfnConjCcs(nullptr, pOut, 0));
    EXPECT_EQ(eDspErrNullPtr, form.pfnConjCcs(pData, nullptr, 4));
    EXPECT_EQ(eDspErrLength, form.pfnConjCcs(pData, pOut, 0));
    EXPECT_EQ(eDspErrNullPtr, form.pfnReal(nullptr, aOut, -1));
    EXPECT_EQ(eDspErrLength, form.pfnReal(pData, aOut, -1));
    EXPECT_EQ(7.0f, aOut[0]);
  }
}

// The first nLen / 2 + 1 bins are kept and each later bin k becomes the conjugate of bin nLen - k.
// For length 5, bins 3 and 4 come from bins 2 and 1: (4, -5) and (2, -3). For length 6 the middle
// bin 3 has no partner and appears once. Bins 0 and nLen / 2 pass unchanged, so length 2 keeps the
// 3 in (2, 3).
TEST(FftSpec, ConjCcsExpandsBySymmetry) {
  const TComplex32f aSrc[4] = {{1, 0}, {2, 3}, {4, 5}, {6, 0}};
  const struct {
    int nLen;
    std::vector<float> expected;
  } aCases[] = {
      {1, {1, 0}},
      {2, {1, 0, 2, 3}},
      {5, {1, 0, 2, 3, 4, 5, 4, -5, 2, -3}},
      {6, {1, 0, 2, 3, 4, 5, 6, 0, 4, -5, 2, -3}},
  };
  for (const TForm& form : g_aForms) {
    for (const auto& c : aCases) {
      SCOPED_TRACE(testing::Message() << "form " << form.nForm << " len " << c.nLen);
      // The fill value makes a bin that was never written stand out.
      std::vector<float> out(2 * c.nLen, 99.0f);
      ASSERT_EQ(eDspOk, form.pfnConjCcs(aSrc, reinterpret_cast<TComplex32f*>(out.data()), c.nLen));
      EXPECT_EQ(c.expected, out);
      std::vector<float> inPlace(2 * c.nLen, 99.0f);
      // Copies no more than the four source bins and no more than the buffer holds: 4 floats for
      // length 2, 8 of the 10 for length 5. There bin 3 starts as (6, 0) and must be overwritten
      // by the mirrored (4, -5).
      std::memcpy(inPlace.data(), aSrc, sizeof(float) * std::min<size_t>(8, inPlace.size()));
      auto* p = reinterpret_cast<TComplex32f*>(inPlace.data());
      ASSERT_EQ(eDspOk, form.pfnConjCcs(p, p, c.nLen));
      EXPECT_EQ(c.expected, inPlace);
    }
  }
}

// Conjugating +0: forms 1, 3 and 4 flip the sign bit, form 2 subtracts
// from zero and keeps +0. Real parts pass bit for bit, NaN included.
TEST(FftSpec, SignsOfZerosAndNaNs) {
  const TComplex32f aSrc[2] = {{1, 0}, {2, 0.0f}};
  for (const TForm& form : g_aForms) {
    TComplex32f aOut[3];
    ASSERT_EQ(eDspOk, form.pfnConjCcs(aSrc, aOut, 3));
    // With length 3, bin 2 is the conjugate of bin 1, whose imaginary part is +0. The sign bit has
    // to be read directly because -0 == +0.
    EXPECT_EQ(form.nForm != 2, std::signbit(aOut[2].im)) << form.nForm;
    // A quiet NaN made from a tag string, so a copy that replaced it with another NaN could show
    // up in the byte comparison below.
    const float fNaN = std::nanf("7");
    const TComplex32f aIn[3] = {{-0.0f, 1}, {fNaN, 2}, {3, 4}};
    float aReal[3];
    ASSERT_EQ(eDspOk, form.pfnReal(aIn, aReal, 3));
    // Bytes are compared because == would accept +0 for -0 and would reject a NaN against itself.
    EXPECT_EQ(0, std::memcmp(&aIn[0].re, &aReal[0], 4));
    EXPECT_EQ(0, std::memcmp(&aIn[1].re, &aReal[1], 4));
    EXPECT_EQ(3.0f, aReal[2]);
  }
}

}  // namespace
