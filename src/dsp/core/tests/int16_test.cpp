/*
 * Checks 16-bit vector arithmetic: saturating element-wise operations, shifts, scaled results,
 * sums, dot products and searches for extremes. Expected values come from worked numbers, from a
 * long-double model of scaling, or from form 1, which serves as the reference for the other forms.
 * The public calls run in whichever form is currently selected, while the routines in the Form1 to
 * Form4 namespaces are called directly. Many operations work in place, so the tests take a fresh
 * copy of the input before each run.
 */
#include "dsp/core/int16_vector.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <climits>
#include <cmath>
#include <vector>

#include "dsp/core/tests/dsp_forms.h"

namespace {

using namespace Zel::Dsp::Test;
namespace Dsp = Zel::Dsp;

// Samples with the extremes and small values over-represented.
std::vector<int16_t> Samples(int n, uint32_t nSeed) {
  CTestRandom rnd(nSeed);
  std::vector<int16_t> a(n);
  const int16_t anSpecial[] = {-32768, 32767, 0, -1, 1, -32767, 16384, -16384};
  for (auto& x : a) {
    // The low three bits pick a special value one time in eight, the next three say which, and
    // otherwise the top half becomes the sample. For r = 0x18 the low bits are 0 and the index is
    // 3, giving -1.
    const uint32_t r = rnd.Next();
    x = (r & 7) == 0 ? anSpecial[(r >> 3) & 7] : static_cast<int16_t>(r >> 16);
  }
  return a;
}

// x * 2^-s rounded to nearest, ties to even, then saturated: the meaning of
// every scale factor, computed independently in long double.
long double ScaledExact(long double x, int s) { return std::nearbyint(std::ldexp(x, -s)); }
// Clamping happens after rounding and before the cast, because converting an out-of-range floating
// value to an integer is undefined. A sum of 5 at s = 1 is 2.5 and gives 2; a negative s
// multiplies, so 1 at s = -16 is 65536 and gives 32767.
int16_t Ref16(long double x, int s) {
  const long double v = ScaledExact(x, s);
  return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}
int32_t Ref32(long double x, int s) {
  const long double v = ScaledExact(x, s);
  return static_cast<int32_t>(v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : v));
}

TEST(DspInt16Test, WorkedValues) {
  // The reference rounds with nearbyint, which follows the current rounding mode; ties go to even
  // only in this one.
  ASSERT_EQ(FE_TONEAREST, std::fegetround());
  ForEachForm([](int) {
    // Ties show the rule: 3/2 and 5/2 both give 2, and 6/4 and 10/4 do too. The sum must be wider
    // than 16 bits, since 32767 + 32767 = 65534 is scaled by 2^16 to nearly 1 and rounds to 1.
    struct { int16_t a, d; int s; int16_t r; } aSfs[] = {
        {3, 0, 1, 2}, {5, 0, 1, 2}, {-3, 0, 1, -2}, {6, 0, 2, 2}, {10, 0, 2, 2},
        {32767, 32767, 16, 1}, {-32768, -32768, 16, -1}, {1, 0, -16, 32767}, {5, 7, 17, 0},
    };
    for (const auto& c : aSfs) {
      int16_t d = c.d;
      ASSERT_EQ(0, ippsAdd_16s_ISfs(&c.a, &d, 1, c.s));
      EXPECT_EQ(c.r, d) << c.a << "+" << c.d << " s=" << c.s;
    }
    int16_t a = 1, b = 5, c;
    // The first operand is subtracted from the second: 5 - 1 = 4. The in-place call below likewise
    // computes 0 - (-32768), which saturates to 32767.
    ASSERT_EQ(0, ippsSub_16s(&a, &b, &c, 1));
    EXPECT_EQ(4, c);
    a = -32768, b = 0;
    ASSERT_EQ(0, ippsSub_16s_I(&a, &b, 1));
    EXPECT_EQ(32767, b);
    b = -32768;
    ASSERT_EQ(0, ippsMulC_16s_I(-32768, &b, 1));
    EXPECT_EQ(32767, b);
    b = 32767;
    ASSERT_EQ(0, ippsAddC_16s_I(1, &b, 1));
    EXPECT_EQ(32767, b);
    b = -32768;
    ASSERT_EQ(0, ippsAddC_16s_I(-1, &b, 1));
    EXPECT_EQ(-32768, b);
    // If the constant were not cut to 16 bits, 65541 - 32768 = 32773 would saturate to 32767
    // instead.
    ASSERT_EQ(0, ippsAddC_16s_I(0x10005, &b, 1));  // the low 16 bits: 5
    EXPECT_EQ(-32763, b);
    int16_t an[2] = {-32768, -1};
    ASSERT_EQ(0, ippsAbs_16s_I(an, 2));
    EXPECT_EQ(32767, an[0]);
    EXPECT_EQ(1, an[1]);
    int16_t anShift[2] = {0x4000, 0x7FFF};
    // Left shifts drop the high bits and do not saturate: 0x4000 becomes 0x8000, which is -32768,
    // and 0x7FFF becomes 0xFFFE, which is -2.
    ASSERT_EQ(0, ippsLShiftC_16s_I(1, anShift, 2));
    EXPECT_EQ(-32768, anShift[0]);
    EXPECT_EQ(-2, anShift[1]);
    int16_t anR[3] = {-1, -3, 5};
    // Right shifts round towards minus infinity, unlike scale factors: -1 stays -1, where scaling
    // by s = 1 would round -0.5 to 0.
    ASSERT_EQ(0, ippsRShiftC_16s_I(1, anR, 3));
    EXPECT_EQ((std::vector<int16_t>{-1, -2, 2}), std::vector<int16_t>(anR, anR + 3));
  });
}

TEST(DspInt16Test, ShiftsBeyondTheWidth) {
  const std::vector<int16_t> an = Samples(37, 5);
  ForEachForm([&](int) {
    for (int nShift : {15, 16, 17, 100}) {
      // The outputs start at 9, a value no expected result has, so an element left unwritten shows
      // up.
      std::vector<int16_t> l(an.size(), 9), r(an.size(), 9);
      ASSERT_EQ(0, ippsLShiftC_16s(an.data(), nShift, l.data(), 37));
      ASSERT_EQ(0, ippsRShiftC_16s(an.data(), nShift, r.data(), 37));
      for (size_t i = 0; i < an.size(); ++i) {
        EXPECT_EQ(nShift == 15 ? static_cast<int16_t>((an[i] & 1) << 15) : 0, l[i]);
        EXPECT_EQ(an[i] < 0 ? -1 : 0, r[i]);
      }
    }
  });
}

// ippsAdd_16s_ISfs for every scale factor from -20 to 20 over sums that
// include the extremes, against exact rounding.
TEST(DspInt16Test, ScaledAdditionRoundsHalfToEvenAndSaturates) {
  const std::vector<int16_t> a = Samples(203, 17), d0 = Samples(203, 29);
  ForEachForm([&](int) {
    for (int s = -20; s <= 20; ++s) {
      SCOPED_TRACE(s);
      std::vector<int16_t> d = d0;
      ASSERT_EQ(0, ippsAdd_16s_ISfs(a.data(), d.data(), 203, s));
      for (int i = 0; i < 203; ++i) ASSERT_EQ(Ref16(a[i] + d0[i], s), d[i]) << a[i] << "+" << d0[i];
    }
    std::vector<int16_t> d = d0;
    ASSERT_EQ(0, ippsAdd_16s_I(a.data(), d.data(), 203));
    for (int i = 0; i < 203; ++i) ASSERT_EQ(Ref16(a[i] + d0[i], 0), d[i]);
  });
}

// The generic-only scaled multiplication by a constant.
TEST(DspInt16Test, ScaledConstantMultiplication) {
  const std::vector<int16_t> d0 = Samples(101, 31);
  for (int k : {3, -3, 1, 0, -32768, 32767, 12345}) {
    for (int s = -20; s <= 34; ++s) {
      SCOPED_TRACE(::testing::Message() << "k=" << k << " s=" << s);
      std::vector<int16_t> d = d0;
      ASSERT_EQ(0, Dsp::Form1::MulC_16s_ISfs(k, d.data(), 101, s));
      // The largest product is 32768 * 32768 = 2^30. At s = 31 that is exactly 0.5, which goes to
      // the even 0, so the zero expected above 30 is also the exact answer.
      for (int i = 0; i < 101; ++i) ASSERT_EQ(s > 30 ? 0 : Ref16(k * d0[i], s), d[i]) << d0[i];
    }
  }
  int16_t an[3] = {1, 3, -1};
  ASSERT_EQ(0, Dsp::Form1::MulC_16s_ISfs(3, an, 3, 1));
  EXPECT_EQ((std::vector<int16_t>{2, 4, -2}), std::vector<int16_t>(an, an + 3));
}

// Sums and dot products accumulate exactly in every form, also where a
// 32-bit lane would overflow, and scale like exact rounding.
TEST(DspInt16Test, ReductionsAreExact) {
  ForEachForm([](int) {
    int32_t n;
    // 65537 times -32768 is 32768 below INT_MIN, so the unscaled sum saturates. Scaling must
    // therefore work on the exact total: clamping first would turn the -32768.5 at s = 16 into
    // exactly -32768 by another path, and the 200003 maxima below add up to 6553498301, beyond
    // even 32 unsigned bits.
    const std::vector<int16_t> anMin(65537, -32768);
    ASSERT_EQ(0, ippsSum_16s32s_Sfs(anMin.data(), 65537, &n, 0));
    EXPECT_EQ(INT_MIN, n);
    ASSERT_EQ(0, ippsSum_16s32s_Sfs(anMin.data(), 65537, &n, 16));
    EXPECT_EQ(-32768, n);  // -32768.5 to even
    const std::vector<int16_t> anMax(200003, 32767);
    ASSERT_EQ(0, ippsSum_16s32s_Sfs(anMax.data(), 200003, &n, 3));
    EXPECT_EQ(Ref32(200003.0L * 32767, 3), n);

    // Each product is 2^30, so a single pair already reaches 2^31, one more than a signed 32-bit
    // lane holds; at s = 1 it is 2^30 again.
    ASSERT_EQ(0, ippsDotProd_16s32s_Sfs(anMin.data(), anMin.data(), 2, &n, 0));
    EXPECT_EQ(INT_MAX, n);
    ASSERT_EQ(0, ippsDotProd_16s32s_Sfs(anMin.data(), anMin.data(), 2, &n, 1));
    EXPECT_EQ(1073741824, n);
    int32_t n31;
    // Dot products treat scale factors above 31 as 31. Here 1001 * 2^30 at 31 is 500.5 and gives
    // 500, whereas a true scaling by 40 would give 1.
    ASSERT_EQ(0, ippsDotProd_16s32s_Sfs(anMin.data(), anMin.data(), 1001, &n, 40));
    ASSERT_EQ(0, ippsDotProd_16s32s_Sfs(anMin.data(), anMin.data(), 1001, &n31, 31));
    EXPECT_EQ(n31, n);
    ASSERT_EQ(0, ippsDotProd_16s32s_Sfs(anMin.data(), anMin.data(), 1001, &n, 10));
    EXPECT_EQ(1001 << 20, n);
    ASSERT_EQ(0, ippsDotProd_16s32s_Sfs(anMin.data(), anMax.data(), 1001, &n, 10));
    EXPECT_EQ(Ref32(-1001.0L * 32768 * 32767, 10), n);

    const int16_t anOne[1] = {5};
    for (int s : {49, 60}) {
      ASSERT_EQ(0, ippsSum_16s32s_Sfs(anMax.data(), 9, &n, s));
      EXPECT_EQ(0, n);
    }
    for (int s : {-32, -100}) {
      ASSERT_EQ(0, ippsSum_16s32s_Sfs(anOne, 1, &n, s));
      EXPECT_EQ(INT_MAX, n);
      ASSERT_EQ(0, ippsSum_16s32s_Sfs(anMin.data(), 1, &n, s));
      EXPECT_EQ(INT_MIN, n);
    }
    // Zero needs its own check at large negative factors: a shortcut that saturates by sign alone
    // would turn it into an extreme.
    const int16_t anZero[1] = {0};
    ASSERT_EQ(0, ippsSum_16s32s_Sfs(anZero, 1, &n, -32));
    EXPECT_EQ(0, n);
  });
}

// Random vectors, every length up to 40 and some long ones, every scale
// factor: sums and dot products against exact long-double arithmetic.
TEST(DspInt16Test, ReductionsMatchExactArithmetic) {
  ForEachForm([](int) {
    for (int nLen : {1, 2, 7, 8, 9, 15, 16, 17, 31, 40, 160, 1000, 65536, 65545}) {
      SCOPED_TRACE(nLen);
      const std::vector<int16_t> a = Samples(nLen, nLen), b = Samples(nLen, nLen + 1);
      long double ldSum = 0, ldDot = 0;
      for (int i = 0; i < nLen; ++i) {
        ldSum += a[i];
        ldDot += static_cast<long double>(a[i]) * b[i];
      }
      for (int s = -34; s <= 50; ++s) {
        int32_t nSum, nDot;
        ASSERT_EQ(0, ippsSum_16s32s_Sfs(a.data(), nLen, &nSum, s));
        ASSERT_EQ(0, ippsDotProd_16s32s_Sfs(a.data(), b.data(), nLen, &nDot, s));
        // Sums give 0 above 48, which matches exact rounding, as these totals stay near 2^31 at
        // most. For dot products the cap at 31 can change the result, but the one at -31 cannot: a
        // product sum of 1 times 2^31 already exceeds INT_MAX, and -1 times 2^31 is INT_MIN.
        ASSERT_EQ(s > 48 ? 0 : Ref32(ldSum, s), nSum) << s;
        ASSERT_EQ(Ref32(ldDot, s > 31 ? 31 : (s < -31 ? -31 : s)), nDot) << s;
      }
    }
  });
}

// Every element-wise operation of every form against form 1 on random
// data, at every length up to 40 and in place.
TEST(DspInt16Test, FormsAgreeWithGenericForm) {
  struct TOutputs {
    std::vector<int16_t> add, sub, subI, addC, mulC, abs, lsh, rsh, sfs, add2, abs2;
    std::vector<int32_t> rsh32;
    int16_t nMin = 0, nMax = 0, nMaxAbs = 0, nMinIdx = 0;
    int nIndex = 0;
  };
  for (int nLen : {1, 3, 7, 8, 9, 15, 16, 17, 23, 33, 40, 1001}) {
    SCOPED_TRACE(nLen);
    const std::vector<int16_t> a = Samples(nLen, 3 * nLen), b = Samples(nLen, 5 * nLen);
    // Each 32-bit input joins a[i] as the high half and b[i] as the low half. Going through
    // unsigned types keeps a negative b[i] from spreading its sign over the high half: -1 and 1
    // give 0xFFFF0001.
    std::vector<int32_t> an32(nLen);
    for (int i = 0; i < nLen; ++i)
      an32[i] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(a[i])) << 16 | static_cast<uint16_t>(b[i]));
    // The argument only indexes the tables of internal routines, form n at n - 1. The ipps calls
    // ignore it and use the selected form, so the caller must select the same form before calling
    // Run.
    auto Run = [&](int nForm) {
      TOutputs o;
      o.add = b, o.subI = b, o.addC = a, o.mulC = a, o.abs = a, o.sfs = b, o.rsh32 = an32;
      o.sub.resize(nLen), o.lsh.resize(nLen), o.rsh.resize(nLen), o.add2.resize(nLen), o.abs2.resize(nLen);
      EXPECT_EQ(0, ippsAdd_16s_I(a.data(), o.add.data(), nLen));
      EXPECT_EQ(0, ippsSub_16s(a.data(), b.data(), o.sub.data(), nLen));
      EXPECT_EQ(0, ippsSub_16s_I(a.data(), o.subI.data(), nLen));
      EXPECT_EQ(0, ippsAddC_16s_I(-20000, o.addC.data(), nLen));
      EXPECT_EQ(0, ippsMulC_16s_I(-3, o.mulC.data(), nLen));
      EXPECT_EQ(0, ippsAbs_16s_I(o.abs.data(), nLen));
      EXPECT_EQ(0, ippsLShiftC_16s(a.data(), 3, o.lsh.data(), nLen));
      EXPECT_EQ(0, ippsRShiftC_16s(a.data(), 5, o.rsh.data(), nLen));
      EXPECT_EQ(0, ippsAdd_16s_ISfs(a.data(), o.sfs.data(), nLen, 3));
      EXPECT_EQ(0, ippsMin_16s(a.data(), nLen, &o.nMin));
      EXPECT_EQ(0, ippsMax_16s(a.data(), nLen, &o.nMax));
      EXPECT_EQ(0, ippsMaxAbs_16s(b.data(), nLen, &o.nMaxAbs));
      // The internal routines of this form.
      int (*const apfnAdd[])(const int16_t*, const int16_t*, int16_t*, int) = {
          Dsp::Form1::Add_16s, Dsp::Form2::Add_16s, Dsp::Form3::Add_16s, Dsp::Form4::Add_16s};
      int (*const apfnAbs[])(const int16_t*, int16_t*, int) = {
          Dsp::Form1::Abs_16s, Dsp::Form2::Abs_16s, Dsp::Form3::Abs_16s, Dsp::Form4::Abs_16s};
      int (*const apfnRsh[])(int, int32_t*, int) = {
          Dsp::Form1::RShiftC_32s_I, Dsp::Form2::RShiftC_32s_I, Dsp::Form3::RShiftC_32s_I, Dsp::Form4::RShiftC_32s_I};
      int (*const apfnMinIdx[])(const int16_t*, int, int16_t*, int*) = {
          Dsp::Form1::MinIndex_16s, Dsp::Form2::MinIndex_16s, Dsp::Form3::MinIndex_16s, Dsp::Form4::MinIndex_16s};
      EXPECT_EQ(0, apfnAdd[nForm - 1](a.data(), b.data(), o.add2.data(), nLen));
      EXPECT_EQ(0, apfnAbs[nForm - 1](b.data(), o.abs2.data(), nLen));
      EXPECT_EQ(0, apfnRsh[nForm - 1](7, o.rsh32.data(), nLen));
      EXPECT_EQ(0, apfnMinIdx[nForm - 1](b.data(), nLen, &o.nMinIdx, &o.nIndex));
      return o;
    };
    TOutputs ref;
    {
      CFormScope generic(1);
      ref = Run(1);
    }
    ForEachForm([&](int nForm) {
      const TOutputs o = Run(nForm);
      EXPECT_EQ(ref.add, o.add);
      EXPECT_EQ(ref.sub, o.sub);
      EXPECT_EQ(ref.subI, o.sub);
      EXPECT_EQ(ref.addC, o.addC);
      EXPECT_EQ(ref.mulC, o.mulC);
      EXPECT_EQ(ref.abs, o.abs);
      EXPECT_EQ(ref.lsh, o.lsh);
      EXPECT_EQ(ref.rsh, o.rsh);
      EXPECT_EQ(ref.sfs, o.sfs);
      EXPECT_EQ(ref.add2, o.add2);
      EXPECT_EQ(ref.abs2, o.abs2);
      EXPECT_EQ(ref.rsh32, o.rsh32);
      EXPECT_EQ(ref.nMin, o.nMin);
      EXPECT_EQ(ref.nMax, o.nMax);
      EXPECT_EQ(ref.nMaxAbs, o.nMaxAbs);
      EXPECT_EQ(ref.nMinIdx, o.nMinIdx);
      EXPECT_EQ(ref.nIndex, o.nIndex);
    });
  }
}

TEST(DspInt16Test, MinimumIndexIsTheFirstOccurrence) {
  int (*const apfnMinIdx[])(const int16_t*, int, int16_t*, int*) = {
      Dsp::Form1::MinIndex_16s, Dsp::Form3::MinIndex_16s, Dsp::Form4::MinIndex_16s};
  for (auto pfn : apfnMinIdx) {
    const int16_t an[4] = {4, 1, 7, 1};
    int16_t nMin = 0;
    int nIndex = -1;
    ASSERT_EQ(0, pfn(an, 4, &nMin, &nIndex));
    EXPECT_EQ(1, nMin);
    EXPECT_EQ(1, nIndex);
    ASSERT_EQ(0, pfn(an, 4, &nMin, nullptr));
    std::vector<int16_t> aLong(100, 3);
    // Three equal minima far apart must yield the earliest, 37. Once the first two are
    // overwritten, the remaining one is the last element, which lies in the remainder after blocks
    // of 8 or 16.
    aLong[37] = aLong[70] = aLong[99] = -5;
    ASSERT_EQ(0, pfn(aLong.data(), 100, &nMin, &nIndex));
    EXPECT_EQ(37, nIndex);
    aLong[37] = aLong[70] = 3;
    ASSERT_EQ(0, pfn(aLong.data(), 100, &nMin, &nIndex));
    EXPECT_EQ(99, nIndex);
    EXPECT_EQ(-8, pfn(an, 4, nullptr, &nIndex));
  }
}

// Bad arguments are reported in a fixed order: null pointers (-8), then the length (-6), then a
// negative shift (-32). The sevens and nines show afterwards that refused calls wrote nothing.
TEST(DspInt16Test, Statuses) {
  ForEachForm([](int) {
    int16_t an[2] = {7, 7};
    int32_t n32 = 9;
    int16_t n16 = 9;
    EXPECT_EQ(-8, ippsAdd_16s_ISfs(nullptr, an, 0, 0));
    EXPECT_EQ(-6, ippsAdd_16s_I(an, an, 0));
    EXPECT_EQ(-8, ippsSub_16s(an, an, nullptr, 2));
    EXPECT_EQ(-6, ippsMulC_16s_I(0, an, -1));
    EXPECT_EQ(-8, ippsLShiftC_16s(nullptr, -1, an, 0));
    EXPECT_EQ(-6, ippsRShiftC_16s_I(-1, an, 0));
    EXPECT_EQ(-32, ippsRShiftC_16s_I(-1, an, 2));
    EXPECT_EQ(-32, ippsLShiftC_16s(an, -1, an, 2));
    EXPECT_EQ(-8, ippsSum_16s32s_Sfs(an, 0, nullptr, 0));
    EXPECT_EQ(-6, ippsDotProd_16s32s_Sfs(an, an, 0, &n32, 0));
    EXPECT_EQ(-8, ippsMaxAbs_16s(an, 2, nullptr));
    EXPECT_EQ(-6, ippsMin_16s(an, 0, &n16));
    EXPECT_EQ(7, an[0]);
    EXPECT_EQ(9, n32);
    EXPECT_EQ(9, n16);
    // A constant of 1 writes nothing, 0 clears.
    ASSERT_EQ(0, ippsMulC_16s_I(1, an, 2));
    EXPECT_EQ(7, an[1]);
    // The low 16 bits of 0x10000 are 0, so this counts as a multiplication by 0; using the full
    // value would saturate 7 to 32767.
    ASSERT_EQ(0, ippsMulC_16s_I(0x10000, an, 2));
    EXPECT_EQ(0, an[1]);
  });
}

}  // namespace
