// The transforms and their helpers with their vectors at every offset; the
// sweep's length is the transform's size.
#include <gtest/gtest.h>

#include "dsp/core/tests/offset_sweep.h"
#include "dsp/fft/fft.h"

namespace {

using namespace Zel::Dsp::Test;
using C = TComplex32f;
using R = CSweepRun;

int OrderOf(int nLen) {
  int nOrder = 0;
  while ((1 << nOrder) < nLen) ++nOrder;
  return nOrder;
}

const std::vector<TSweptOperation> kOperations = {
    {"ippsFFTFwd_RToCCS_32f",
     [](R& r) {
       FFTSpec_R_32f* pSpec = nullptr;
       ASSERT_EQ(0, ippsFFTInitAlloc_R_32f(&pSpec, OrderOf(r.Len()), eFftNoDivByAny, 0));
       r.Keep(ippsFFTFwd_RToCCS_32f(r.In<float>(), r.Out<float>(r.Len() + 2), pSpec, nullptr));
       ippsFFTFree_R_32f(pSpec);
     }},
    {"ippsFFTInv_CToC_32fc",
     [](R& r) {
       FFTSpec_C_32fc* pSpec = nullptr;
       ASSERT_EQ(0, ippsFFTInitAlloc_C_32fc(&pSpec, OrderOf(r.Len()), eFftDivInvByN, 0));
       r.Keep(ippsFFTInv_CToC_32fc(r.In<C>(), r.Out<C>(), pSpec, nullptr));
       ippsFFTFree_C_32fc(pSpec);
     }},
    {"ippsFFTInv_CToC_32fc (in place)",
     [](R& r) {
       FFTSpec_C_32fc* pSpec = nullptr;
       ASSERT_EQ(0, ippsFFTInitAlloc_C_32fc(&pSpec, OrderOf(r.Len()), eFftNoDivByAny, 0));
       C* p = r.InOut<C>();
       r.Keep(ippsFFTInv_CToC_32fc(p, p, pSpec, nullptr));
       ippsFFTFree_C_32fc(pSpec);
     }},
    {"ippsConjCcs_32fc", [](R& r) { r.Keep(ippsConjCcs_32fc(r.In<C>(r.Len() / 2 + 1), r.Out<C>(), r.Len())); }},
    {"ippsReal_32fc", [](R& r) { r.Keep(ippsReal_32fc(r.In<C>(), r.Out<float>(), r.Len())); }},
};

class DspFftOffsetSweep : public ::testing::TestWithParam<TSweptOperation> {};

// Sizes from the smallest transforms to ones that take the four-lane paths,
// with the 256-bit bodies off and (where they run) on.
TEST_P(DspFftOffsetSweep, AtEveryOffset) {
  for (int nWide : RunnableWideSettings()) {
    SCOPED_TRACE(testing::Message() << "256-bit bodies " << nWide);
    CWideScope wide(nWide);
    SweepOffsets({GetParam()}, {1, 2, 4, 16, 64, 1024});
  }
}

INSTANTIATE_TEST_SUITE_P(Fft, DspFftOffsetSweep, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<TSweptOperation>& info) { return SweepTestName(info.param); });

}  // namespace
