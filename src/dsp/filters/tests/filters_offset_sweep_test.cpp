// The filters with their samples at every offset.
#include <gtest/gtest.h>

#include <vector>

#include "dsp/core/tests/offset_sweep.h"
#include "dsp/filters/fir.h"
#include "dsp/filters/iir.h"

namespace {

using namespace Zel::Dsp::Test;
using R = CSweepRun;

// The taps alternate in sign and shrink as 1 / (i + 1), so no two are equal and a misplaced one
// changes the output. With fScale 0.5 they begin 0.5, -0.25, 0.1667, -0.125.
std::vector<float> Taps(int n, float fScale) {
  std::vector<float> a(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) a[size_t(i)] = fScale / float(i + 1) * (i % 2 ? -1.f : 1.f);
  return a;
}

// One state runs through all three calls: the single sample continues the block's history, and the
// delay line read last reflects both.
void RunFir(R& r, int nTaps) {
  const std::vector<float> aTaps = Taps(nTaps, 0.5f);
  FIRState_32f* pState = nullptr;
  ASSERT_EQ(0, ippsFIRInitAlloc_32f(&pState, aTaps.data(), nTaps, nullptr));
  r.Keep(ippsFIR_32f(r.In<float>(), r.Out<float>(), r.Len(), pState));
  r.Keep(ippsFIROne_32f(0.25f, r.Out<float>(1), pState));
  // The delay line has one value per tap, hence nTaps floats of output.
  r.Keep(ippsFIRGetDlyLine_32f(pState, r.Out<float>(nTaps)));
  ippsFIRFree_32f(pState);
}

const std::vector<TSweptOperation> kOperations = {
    {"ippsFIR_32f (short)", [](R& r) { RunFir(r, 7); }},
    // Enough taps for the transform path once the block is long enough.
    {"ippsFIR_32f (long)", [](R& r) { RunFir(r, 70); }},
    {"ippsIIR_32f_I",
     [](R& r) {
       const int nOrder = 3;
       // Order 3 takes 2 x (3 + 1) = 8 taps: four feed-forward ones, then four feedback ones
       // starting with the divisor 1.
       std::vector<float> aTaps = {0.2f, 0.3f, 0.3f, 0.2f, 1.f, -0.5f, 0.25f, -0.125f};
       int nSize = 0;
       ASSERT_EQ(0, ippsIIRGetStateSize_32f(nOrder, &nSize));
       // The state lives in this buffer, which must outlast every call on pState.
       std::vector<uint8_t> buffer(static_cast<size_t>(nSize));
       IIRState_32f* pState = nullptr;
       ASSERT_EQ(0, ippsIIRInit_32f(&pState, aTaps.data(), nOrder, nullptr, buffer.data()));
       r.Keep(ippsIIR_32f_I(r.InOut<float>(), r.Len(), pState));
       r.Keep(ippsIIROne_32f(0.5f, r.Out<float>(1), pState));
       r.Keep(ippsIIRGetDlyLine_32f(pState, r.Out<float>(nOrder)));
     }},
    {"ippsIIR32f_16s_ISfs",
     [](R& r) {
       const int nBiQuads = 2;
       // Six taps per biquad, three feed-forward and three feedback, make 12 for two sections.
       std::vector<float> aTaps = {0.5f, 0.2f, 0.1f, 1.f, -0.3f, 0.1f, 0.4f, 0.3f, 0.2f, 1.f, 0.1f, -0.2f};
       int nSize = 0;
       ASSERT_EQ(0, ippsIIRGetStateSize32f_BiQuad_16s(nBiQuads, &nSize));
       std::vector<uint8_t> buffer(static_cast<size_t>(nSize));
       IIRState32f_16s* pState = nullptr;
       ASSERT_EQ(0, ippsIIRInit32f_BiQuad_16s(&pState, aTaps.data(), nBiQuads, nullptr, buffer.data()));
       r.Keep(ippsIIR32f_16s_ISfs(r.InOut<int16_t>(), r.Len(), pState, 1));
       // Each biquad keeps two delay values, so two sections give four.
       r.Keep(ippsIIRGetDlyLine32f_16s(pState, r.Out<float>(2 * nBiQuads)));
     }},
};

class DspFiltersOffsetSweep : public ::testing::TestWithParam<TSweptOperation> {};

// Only 700 is long enough for the 70-tap filter's transform path, which needs blocks of at least
// 512.
TEST_P(DspFiltersOffsetSweep, AtEveryOffset) { SweepOffsets({GetParam()}, {1, 3, 17, 77, 300, 700}); }

INSTANTIATE_TEST_SUITE_P(Filters, DspFiltersOffsetSweep, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<TSweptOperation>& info) { return SweepTestName(info.param); });

}  // namespace
