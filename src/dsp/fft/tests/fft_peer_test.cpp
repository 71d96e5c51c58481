// The transforms beside the FFTW library in single and double precision:
// on the same random data every form stays as close to the double-precision
// result as FFTW's own single-precision transform does, within a margin
// that grows with the order.
#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fft_test_util.h"

using namespace fft_test;

namespace {

double RmsDistance(const float* pA, const double* pB, size_t nFloats) {
  double dErr = 0, dRef = 0;
  for (size_t i = 0; i < nFloats; ++i) {
    dErr += (pA[i] - pB[i]) * (pA[i] - pB[i]);
    dRef += pB[i] * pB[i];
  }
  return std::sqrt(dErr / dRef);
}

TEST(FftPeer, EveryOrderBesideFftw) {
  for (int nOrder = 1; nOrder <= 20; ++nOrder) {
    const size_t N = size_t(1) << nOrder;
    const std::vector<float> x = RandomFloats(2 * N, 1000 + nOrder);
    std::vector<double> xd(x.begin(), x.end());

    // Double-precision truth: real forward and complex backward.
    std::vector<double> realRef(N + 2), invRef(2 * N);
    fftw_plan pr = fftw_plan_dft_r2c_1d(int(N), xd.data(), reinterpret_cast<fftw_complex*>(realRef.data()),
                                        FFTW_ESTIMATE);
    fftw_execute(pr);
    fftw_destroy_plan(pr);
    std::vector<double> xc = xd;
    fftw_plan pi = fftw_plan_dft_1d(int(N), reinterpret_cast<fftw_complex*>(xc.data()),
                                    reinterpret_cast<fftw_complex*>(invRef.data()), FFTW_BACKWARD,
                                    FFTW_ESTIMATE);
    fftw_execute(pi);
    fftw_destroy_plan(pi);

    // FFTW in single precision on the same data.
    std::vector<float> xf = x, peerReal(N + 2), peerInv(2 * N);
    fftwf_plan qr = fftwf_plan_dft_r2c_1d(int(N), xf.data(), reinterpret_cast<fftwf_complex*>(peerReal.data()),
                                          FFTW_ESTIMATE);
    fftwf_execute(qr);
    fftwf_destroy_plan(qr);
    fftwf_plan qi = fftwf_plan_dft_1d(int(N), reinterpret_cast<fftwf_complex*>(xf.data()),
                                      reinterpret_cast<fftwf_complex*>(peerInv.data()), FFTW_BACKWARD,
                                      FFTW_ESTIMATE);
    fftwf_execute(qi);
    fftwf_destroy_plan(qi);
    const double dPeerFwd = RmsDistance(peerReal.data(), realRef.data(), N + 2);
    const double dPeerInv = RmsDistance(peerInv.data(), invRef.data(), 2 * N);

    for (const TForm& form : g_aForms) {
      SCOPED_TRACE(testing::Message() << "order " << nOrder << " form " << form.nForm);
      TSpecR real(form, nOrder, eFftNoDivByAny);
      TSpecC cplx(form, nOrder, eFftNoDivByAny);
      CBuffer ccs(N + 2), y(2 * N);
      ASSERT_EQ(eDspOk, form.pfnFwd(x.data(), ccs.Get(), real.p, nullptr));
      ASSERT_EQ(eDspOk, form.pfnInv(reinterpret_cast<const TComplex32f*>(x.data()), y.Complex(), cplx.p,
                                    nullptr));
      const double dMargin = 3e-8 * nOrder;
      EXPECT_LT(RmsDistance(ccs.Get(), realRef.data(), N + 2), 2 * dPeerFwd + dMargin);
      EXPECT_LT(RmsDistance(y.Get(), invRef.data(), 2 * N), 2 * dPeerInv + dMargin);
    }
  }
}

}  // namespace
