// Every operation of the core library at every offset of its vectors.
#include <gtest/gtest.h>

#include "dsp/core/companding.h"
#include "dsp/core/complex_vector.h"
#include "dsp/core/conversion.h"
#include "dsp/core/float_vector.h"
#include "dsp/core/generators.h"
#include "dsp/core/int16_vector.h"
#include "dsp/core/memory.h"
#include "dsp/core/sampling.h"
#include "dsp/core/statistics.h"
#include "dsp/core/tests/offset_sweep.h"

namespace {

using namespace Zel::Dsp::Test;
using C = TComplex32f;
using R = CSweepRun;

// Each entry's lambda draws its vectors from the run, calls the operation and keeps the status, so
// a status is compared with the one at offset 0 of the same form, not with zero. C++ leaves the
// order of the In and Out calls within one argument list open, but the reference and the swept
// runs go through the same lambda with the same seed, so each argument gets the same values in
// both. Draw the same vectors for a given length on every run: a lambda that branched on an
// address would shift the sequence and fail the comparison.
const std::vector<TSweptOperation> kOperations = {
    // Companding.
    {"ippsLinToALaw_16s8u", [](R& r) { r.Keep(ippsLinToALaw_16s8u(r.In<int16_t>(), r.Out<uint8_t>(), r.Len())); }},
    {"ippsLinToMuLaw_16s8u", [](R& r) { r.Keep(ippsLinToMuLaw_16s8u(r.In<int16_t>(), r.Out<uint8_t>(), r.Len())); }},
    {"ippsALawToLin_8u16s", [](R& r) { r.Keep(ippsALawToLin_8u16s(r.In<uint8_t>(), r.Out<int16_t>(), r.Len())); }},
    {"ippsMuLawToLin_8u16s", [](R& r) { r.Keep(ippsMuLawToLin_8u16s(r.In<uint8_t>(), r.Out<int16_t>(), r.Len())); }},
    // Complex vectors.
    {"ippsConj_32fc", [](R& r) { r.Keep(ippsConj_32fc(r.In<C>(), r.Out<C>(), r.Len())); }},
    {"ippsConj_32fc_I", [](R& r) { r.Keep(ippsConj_32fc_I(r.InOut<C>(), r.Len())); }},
    {"ippsConjFlip_32fc", [](R& r) { r.Keep(ippsConjFlip_32fc(r.In<C>(), r.Out<C>(), r.Len())); }},
    {"ippsMul_32fc", [](R& r) { r.Keep(ippsMul_32fc(r.In<C>(), r.In<C>(), r.Out<C>(), r.Len())); }},
    {"ippsMul_32fc_I", [](R& r) { r.Keep(ippsMul_32fc_I(r.In<C>(), r.InOut<C>(), r.Len())); }},
    {"ippsMagnitude_32fc", [](R& r) { r.Keep(ippsMagnitude_32fc(r.In<C>(), r.Out<float>(), r.Len())); }},
    {"ippsPowerSpectr_32fc", [](R& r) { r.Keep(ippsPowerSpectr_32fc(r.In<C>(), r.Out<float>(), r.Len())); }},
    {"ippsCartToPolar_32fc",
     [](R& r) { r.Keep(ippsCartToPolar_32fc(r.In<C>(), r.Out<float>(), r.Out<float>(), r.Len())); }},
    {"ippsPolarToCart_32fc",
     [](R& r) { r.Keep(ippsPolarToCart_32fc(r.In<float>(), r.In<float>(), r.Out<C>(), r.Len())); }},
    {"ippsRealToCplx_32f", [](R& r) { r.Keep(ippsRealToCplx_32f(r.In<float>(), r.In<float>(), r.Out<C>(), r.Len())); }},
    {"ippsGoertzTwo_32fc",
     [](R& r) {
       // The results go to a local array, so only the source moves through the offsets here. Keep
       // takes the array by reference and appends the bytes of both complex values. The zeros give
       // it defined bytes to compare even if the call returns without writing.
       C aResult[2] = {};
       const float afFreq[2] = {0.1f, 0.37f};
       // The status is kept in a statement of its own, so the call has finished before aResult is
       // read on the next line.
       r.Keep(ippsGoertzTwo_32fc(r.In<C>(), r.Len(), aResult, afFreq));
       r.Keep(aResult);
     }},
    // Conversions.
    {"ippsConvert_16s32f", [](R& r) { r.Keep(ippsConvert_16s32f(r.In<int16_t>(), r.Out<float>(), r.Len())); }},
    {"ippsConvert_16s32f_Sfs", [](R& r) { r.Keep(ippsConvert_16s32f_Sfs(r.In<int16_t>(), r.Out<float>(), r.Len(), 3)); }},
    {"ippsConvert_32f16s_Sfs (nearest)",
     [](R& r) { r.Keep(ippsConvert_32f16s_Sfs(r.In<float>(), r.Out<int16_t>(), r.Len(), 1, -2)); }},
    {"ippsConvert_32f16s_Sfs (toward zero)",
     [](R& r) { r.Keep(ippsConvert_32f16s_Sfs(r.In<float>(), r.Out<int16_t>(), r.Len(), 0, 1)); }},
    // Float vectors.
    {"ippsAdd_32f_I", [](R& r) { r.Keep(ippsAdd_32f_I(r.In<float>(), r.InOut<float>(), r.Len())); }},
    {"ippsSub_32f", [](R& r) { r.Keep(ippsSub_32f(r.In<float>(), r.In<float>(), r.Out<float>(), r.Len())); }},
    {"ippsMul_32f", [](R& r) { r.Keep(ippsMul_32f(r.In<float>(), r.In<float>(), r.Out<float>(), r.Len())); }},
    {"ippsMul_32f_I", [](R& r) { r.Keep(ippsMul_32f_I(r.In<float>(), r.InOut<float>(), r.Len())); }},
    {"ippsDiv_32f", [](R& r) { r.Keep(ippsDiv_32f(r.In<float>(), r.In<float>(), r.Out<float>(), r.Len())); }},
    {"ippsAddC_32f", [](R& r) { r.Keep(ippsAddC_32f(r.In<float>(), 2.5f, r.Out<float>(), r.Len())); }},
    {"ippsMulC_32f", [](R& r) { r.Keep(ippsMulC_32f(r.In<float>(), -0.75f, r.Out<float>(), r.Len())); }},
    {"ippsMulC_32f_I", [](R& r) { r.Keep(ippsMulC_32f_I(3.f, r.InOut<float>(), r.Len())); }},
    {"ippsDivC_32f_I", [](R& r) { r.Keep(ippsDivC_32f_I(7.f, r.InOut<float>(), r.Len())); }},
    {"ippsSqr_32f", [](R& r) { r.Keep(ippsSqr_32f(r.In<float>(), r.Out<float>(), r.Len())); }},
    {"ippsSqr_32f_I", [](R& r) { r.Keep(ippsSqr_32f_I(r.InOut<float>(), r.Len())); }},
    {"ippsThreshold_LT_32f_I", [](R& r) { r.Keep(ippsThreshold_LT_32f_I(r.InOut<float>(), r.Len(), 10.f)); }},
    {"ippsThreshold_GT_32f_I", [](R& r) { r.Keep(ippsThreshold_GT_32f_I(r.InOut<float>(), r.Len(), 10.f)); }},
    {"ippsThreshold_LTVal_32f_I",
     [](R& r) { r.Keep(ippsThreshold_LTVal_32f_I(r.InOut<float>(), r.Len(), 10.f, -1.f)); }},
    {"ippsThreshold_GTVal_32f_I",
     [](R& r) { r.Keep(ippsThreshold_GTVal_32f_I(r.InOut<float>(), r.Len(), 10.f, 1.f)); }},
    // 16-bit vectors.
    {"ippsAdd_16s_ISfs", [](R& r) { r.Keep(ippsAdd_16s_ISfs(r.In<int16_t>(), r.InOut<int16_t>(), r.Len(), 1)); }},
    {"ippsAdd_16s_I", [](R& r) { r.Keep(ippsAdd_16s_I(r.In<int16_t>(), r.InOut<int16_t>(), r.Len())); }},
    {"ippsSub_16s", [](R& r) { r.Keep(ippsSub_16s(r.In<int16_t>(), r.In<int16_t>(), r.Out<int16_t>(), r.Len())); }},
    {"ippsSub_16s_I", [](R& r) { r.Keep(ippsSub_16s_I(r.In<int16_t>(), r.InOut<int16_t>(), r.Len())); }},
    {"ippsAddC_16s_I", [](R& r) { r.Keep(ippsAddC_16s_I(1234, r.InOut<int16_t>(), r.Len())); }},
    {"ippsMulC_16s_I", [](R& r) { r.Keep(ippsMulC_16s_I(-3, r.InOut<int16_t>(), r.Len())); }},
    {"ippsAbs_16s_I", [](R& r) { r.Keep(ippsAbs_16s_I(r.InOut<int16_t>(), r.Len())); }},
    {"ippsLShiftC_16s", [](R& r) { r.Keep(ippsLShiftC_16s(r.In<int16_t>(), 3, r.Out<int16_t>(), r.Len())); }},
    {"ippsLShiftC_16s_I", [](R& r) { r.Keep(ippsLShiftC_16s_I(5, r.InOut<int16_t>(), r.Len())); }},
    {"ippsRShiftC_16s", [](R& r) { r.Keep(ippsRShiftC_16s(r.In<int16_t>(), 3, r.Out<int16_t>(), r.Len())); }},
    {"ippsRShiftC_16s_I", [](R& r) { r.Keep(ippsRShiftC_16s_I(5, r.InOut<int16_t>(), r.Len())); }},
    {"ippsSum_16s32s_Sfs",
     [](R& r) {
       // A sum has no destination vector, so the sweep sees it only through Keep. Without the
       // second Keep below, a wrong sum at some offset would go unnoticed as long as the status
       // matched.
       int32_t nSum = 0;
       r.Keep(ippsSum_16s32s_Sfs(r.In<int16_t>(), r.Len(), &nSum, 2));
       r.Keep(nSum);
     }},
    {"ippsDotProd_16s32s_Sfs",
     [](R& r) {
       int32_t nDot = 0;
       // Each In call makes a new buffer and continues the random sequence, so the two factors
       // hold different values, though both lie at the same source offset.
       r.Keep(ippsDotProd_16s32s_Sfs(r.In<int16_t>(), r.In<int16_t>(), r.Len(), &nDot, 4));
       r.Keep(nDot);
     }},
    {"ippsMin_16s, ippsMax_16s, ippsMaxAbs_16s",
     [](R& r) {
       int16_t nMin = 0, nMax = 0, nMaxAbs = 0;
       // The source is drawn once and its pointer shared, so the three operations search the same
       // values. Calling In three times would give each its own vector.
       const int16_t* p = r.In<int16_t>();
       // The three statuses are added into one kept value. The operands of + may run in any order,
       // which is harmless because each call writes a different result variable.
       r.Keep(ippsMin_16s(p, r.Len(), &nMin) + ippsMax_16s(p, r.Len(), &nMax) + ippsMaxAbs_16s(p, r.Len(), &nMaxAbs));
       // The comma operator runs the calls from left to right, so the results are appended in the
       // same order in each run.
       r.Keep(nMin), r.Keep(nMax), r.Keep(nMaxAbs);
     }},
    // Memory blocks.
    {"ippsZero_8u", [](R& r) { r.Keep(ippsZero_8u(r.Out<uint8_t>(), r.Len())); }},
    {"ippsZero_16s", [](R& r) { r.Keep(ippsZero_16s(r.Out<int16_t>(), r.Len())); }},
    {"ippsZero_32f", [](R& r) { r.Keep(ippsZero_32f(r.Out<float>(), r.Len())); }},
    {"ippsZero_32fc", [](R& r) { r.Keep(ippsZero_32fc(r.Out<C>(), r.Len())); }},
    {"ippsSet_16s", [](R& r) { r.Keep(ippsSet_16s(-77, r.Out<int16_t>(), r.Len())); }},
    {"ippsSet_32f", [](R& r) { r.Keep(ippsSet_32f(0.5f, r.Out<float>(), r.Len())); }},
    {"ippsCopy_8u", [](R& r) { r.Keep(ippsCopy_8u(r.In<uint8_t>(), r.Out<uint8_t>(), r.Len())); }},
    {"ippsCopy_16s", [](R& r) { r.Keep(ippsCopy_16s(r.In<int16_t>(), r.Out<int16_t>(), r.Len())); }},
    {"ippsCopy_32f", [](R& r) { r.Keep(ippsCopy_32f(r.In<float>(), r.Out<float>(), r.Len())); }},
    {"ippsMove_8u", [](R& r) { r.Keep(ippsMove_8u(r.In<uint8_t>(), r.Out<uint8_t>(), r.Len())); }},
    {"ippsMove_16s", [](R& r) { r.Keep(ippsMove_16s(r.In<int16_t>(), r.Out<int16_t>(), r.Len())); }},
    {"ippsMove_32f", [](R& r) { r.Keep(ippsMove_32f(r.In<float>(), r.Out<float>(), r.Len())); }},
    {"ippsMove_32fc", [](R& r) { r.Keep(ippsMove_32fc(r.In<C>(), r.Out<C>(), r.Len())); }},
    {"ippsMove_64f", [](R& r) { r.Keep(ippsMove_64f(r.In<double>(), r.Out<double>(), r.Len())); }},
    // Sampling.
    {"ippsSampleUp_16s",
     [](R& r) {
       // A phase of 1 with factor 3 puts each source sample in the middle of its group of three.
       int nDstLen = 0, nPhase = 1;
       // The destination needs three elements for each source element: a length of 17 gives 51.
       // Bytes the operation leaves alone inside that range still hold the fill pattern and are
       // compared too.
       r.Keep(ippsSampleUp_16s(r.In<int16_t>(), r.Len(), r.Out<int16_t>(3 * r.Len()), &nDstLen, 3, &nPhase));
       r.Keep(nDstLen), r.Keep(nPhase);
     }},
    {"ippsSampleDown_16s",
     [](R& r) {
       // A phase of 2 with factor 3 takes the elements 2, 5, 8 and so on. At length 1 the phase
       // lies beyond the block, so that length covers the case with no output.
       int nDstLen = 0, nPhase = 2;
       // The room is the rounded-down quotient plus one, which is enough for any phase. With
       // length 17 and phase 2, the elements 2, 5, 8, 11 and 14 are taken: 5 results in a room of
       // 6. The spare element keeps its pattern in the reference and must keep it at the other
       // offsets as well.
       r.Keep(ippsSampleDown_16s(r.In<int16_t>(), r.Len(), r.Out<int16_t>(r.Len() / 3 + 1), &nDstLen, 3, &nPhase));
       // Both values are outputs of the call: how many elements were written, and the phase at
       // which the next block would start.
       r.Keep(nDstLen), r.Keep(nPhase);
     }},
    // Statistics.
    {"ippsMean_32f, ippsStdDev_32f, ippsMinMax_32f",
     [](R& r) {
       const float* p = r.In<float>();
       float fMean = 0, fStdDev = 0, fMin = 0, fMax = 0;
       r.Keep(ippsMean_32f(p, r.Len(), &fMean, 0));
       // A deviation needs at least two elements, so length 1 leaves it out. The reference run has
       // the same length and skips it too, so both collect the same number of bytes, with fStdDev
       // still 0.
       if (r.Len() > 1) r.Keep(ippsStdDev_32f(p, r.Len(), &fStdDev, 0));
       r.Keep(ippsMinMax_32f(p, r.Len(), &fMin, &fMax));
       r.Keep(fMean), r.Keep(fStdDev), r.Keep(fMin), r.Keep(fMax);
     }},
    {"ippsMean_64f, ippsStdDev_64f",
     [](R& r) {
       // The source holds doubles widened from random floats. Offsets that are no multiple of 8
       // put them at addresses unaligned for a double, so p is only passed on and never
       // dereferenced here.
       const double* p = r.In<double>();
       double fMean = 0, fStdDev = 0;
       r.Keep(ippsMean_64f(p, r.Len(), &fMean));
       if (r.Len() > 1) r.Keep(ippsStdDev_64f(p, r.Len(), &fStdDev));
       r.Keep(fMean), r.Keep(fStdDev);
     }},
    {"ippsDotProd_32f",
     [](R& r) {
       float fDot = 0;
       r.Keep(ippsDotProd_32f(r.In<float>(), r.In<float>(), r.Len(), &fDot));
       r.Keep(fDot);
     }},
    {"ippsSortAscend_32f_I", [](R& r) { r.Keep(ippsSortAscend_32f_I(r.InOut<float>(), r.Len())); }},
    // Generators.
    {"ippsTone_Direct_32f",
     [](R& r) {
       // The phase is passed by address and kept after the call, so what the operation leaves in
       // it must match as well as the samples.
       float fPhase = 0.25f;
       r.Keep(ippsTone_Direct_32f(r.Out<float>(), r.Len(), 0.5f, 0.0431f, &fPhase, 0));
       r.Keep(fPhase);
     }},
    {"ippsRandUniform_32f",
     [](R& r) {
       // The generator's state is made anew in each run with the same seed, 7. A state shared
       // between runs would carry on its sequence, and no run would then match the reference.
       RandUniformState_32f* pState = nullptr;
       // ASSERT_EQ leaves the enclosing function on failure, which works here because the lambda
       // returns void. The lambda then ends before pState is used.
       ASSERT_EQ(0, ippsRandUniformInitAlloc_32f(&pState, -1.f, 1.f, 7));
       r.Keep(ippsRandUniform_32f(r.Out<float>(), r.Len(), pState));
       ippsRandUniformFree_32f(pState);
     }},
};

// The fixture holds no state. Its parameter is a plain pair of pointers, to a string literal and
// to a captureless lambda's function, and both stay valid for the whole program.
class DspOffsetSweep : public ::testing::TestWithParam<TSweptOperation> {};

// The braces make a vector of one operation, so each table entry is a test of its own. With the
// five default lengths, every form does 5 x (1 + 32) = 165 runs: one reference and 32 offset pairs
// per length.
TEST_P(DspOffsetSweep, AtEveryOffset) { SweepOffsets({GetParam()}); }

// Test names must be unique within the suite. SweepTestName drops underscores and stops at the
// first space or comma, then adds the text in parentheses: "ippsConvert_32f16s_Sfs (toward zero)"
// becomes ippsConvert32f16sSfs_toward_zero. Two entries for one operation therefore need different
// parentheses.
INSTANTIATE_TEST_SUITE_P(Core, DspOffsetSweep, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<TSweptOperation>& info) { return SweepTestName(info.param); });

}  // namespace
