/*
 * Checks aligned allocation and the block operations zero, set, copy and move against the standard
 * byte routines. The block tests keep two buffers, apply the tested call to one and memset, memcpy
 * or memmove to the other, then compare them whole, so a stray write outside the range fails as
 * surely as a wrong byte inside it. Sizes, alignments and overlap distances are varied widely,
 * since a form may handle the head, body and tail of a range in different ways.
 */
#include "dsp/core/memory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/core/tests/dsp_forms.h"

namespace {

using Zel::Dsp::Test::ForEachForm;

TEST(DspAllocatorTest, AlignedBlocksWithHeapAddressBelow) {
  ForEachForm([](int) {
    for (int nLen : {1, 2, 3, 31, 32, 33, 160, 1000, 65536}) {
      SCOPED_TRACE(nLen);
      void* ap[] = {ippsMalloc_8u(nLen), ippsMalloc_16s(nLen), ippsMalloc_32f(nLen),
                    ippsMalloc_32fc(nLen), ippsMalloc_64f(nLen)};
      // Element sizes in bytes, in the same order as the allocations above; a complex element is
      // two floats, hence 8.
      const size_t anSize[] = {1, 2, 4, 8, 8};
      for (int i = 0; i < 5; ++i) {
        ASSERT_NE(nullptr, ap[i]);
        const uintptr_t nAddr = reinterpret_cast<uintptr_t>(ap[i]);
        EXPECT_EQ(0u, nAddr % 32);
        // The heap block starts at most 31 bytes before the pointer-sized
        // word that holds its address.
        uintptr_t nHeap;
        // The word just below the returned pointer is read as the start of the heap block. With
        // 8-byte pointers the accepted distance is 8 to 39: less than 8 would put the stored word
        // outside the block. The subtraction is unsigned, so a heap address above the pointer
        // wraps to a huge value and fails the upper limit.
        std::memcpy(&nHeap, static_cast<uint8_t*>(ap[i]) - sizeof(void*), sizeof(void*));
        EXPECT_GE(nAddr - nHeap, sizeof(void*));
        EXPECT_LE(nAddr - nHeap, 31 + sizeof(void*));
        std::memset(ap[i], 0xA5, nLen * anSize[i]);  // the whole block is usable
        ippsFree(ap[i]);
      }
    }
    for (int nLen : {0, -5, INT32_MIN}) {
      EXPECT_EQ(nullptr, ippsMalloc_8u(nLen));
      EXPECT_EQ(nullptr, ippsMalloc_64f(nLen));
    }
    ippsFree(nullptr);
  });
}

// The checks come before any write: a null pointer wins over a bad length.
TEST(DspBlockTest, ChecksPointersThenLength) {
  ForEachForm([](int) {
    int16_t an[2] = {7, 7};
    float af[2] = {1, 1};
    EXPECT_EQ(-8, ippsZero_16s(nullptr, 0));
    EXPECT_EQ(-6, ippsZero_16s(an, 0));
    EXPECT_EQ(-6, ippsSet_16s(3, an, -1));
    EXPECT_EQ(-8, ippsSet_32f(1.f, nullptr, 5));
    EXPECT_EQ(-8, ippsCopy_16s(nullptr, an, 0));
    EXPECT_EQ(-8, ippsCopy_32f(af, nullptr, 2));
    EXPECT_EQ(-6, ippsCopy_32f(af, af + 1, 0));
    EXPECT_EQ(-8, ippsMove_8u(nullptr, nullptr, -1));
    EXPECT_EQ(-6, ippsMove_32fc(reinterpret_cast<TComplex32f*>(af),
                                reinterpret_cast<TComplex32f*>(af), 0));
    EXPECT_EQ(7, an[0]);
    EXPECT_EQ(7, an[1]);
    EXPECT_EQ(1.f, af[1]);
  });
}

TEST(DspBlockTest, SetStoresBitPatterns) {
  ForEachForm([](int) {
    // Two NaNs (one with extra payload bits), minus zero and 1. They are compared as integers
    // because NaN does not equal itself and -0.0 equals 0.0, so a float comparison would reject
    // the right NaN and accept the wrong zero.
    const uint32_t anPattern[] = {0x7FC01234u, 0xFFC00000u, 0x80000000u, 0x3F800000u};
    for (uint32_t nBits : anPattern) {
      float fVal;
      std::memcpy(&fVal, &nBits, 4);
      std::vector<float> af(37, 0.f);
      ASSERT_EQ(0, ippsSet_32f(fVal, af.data(), 37));
      for (float f : af) {
        uint32_t nGot;
        std::memcpy(&nGot, &f, 4);
        ASSERT_EQ(nBits, nGot);
      }
    }
  });
}

// Every destination alignment 0..31 and the byte counts where the forms
// change their way of working: the result is exactly memset / memcpy and
// not one byte outside the range is touched.
class DspBlockSizesTest : public ::testing::Test {
 protected:
  static constexpr size_t kGuard = 64;
  // The largest count must stay last, because the buffer size is taken from the final element.
  static std::vector<size_t> ByteCounts() {
    std::vector<size_t> an;
    for (size_t n = 1; n <= 80; ++n) an.push_back(n);
    for (size_t n : {127, 128, 129, 1023, 1024, 1025, 8191, 8192, 16383, 16384, 20479, 20480,
                     262143, 262144, 262145, 524287, 524288, 524289, 524352})
      an.push_back(n);
    return an;
  }
  // Source bytes that differ from position to position and from guard bytes.
  static std::vector<uint8_t> Pattern(size_t n, uint32_t nSeed) {
    // The top byte of the generator is used because the low bits of such a sequence repeat after
    // very few steps.
    std::vector<uint8_t> a(n);
    uint32_t x = nSeed;
    for (auto& b : a) {
      x = x * 1664525u + 1013904223u;
      b = static_cast<uint8_t>(x >> 24);
    }
    return a;
  }
};

TEST_F(DspBlockSizesTest, FillsAndCopiesMatchTheByteRoutines) {
  const std::vector<size_t> anCounts = ByteCounts();
  // The aligned start lies 64 to 95 bytes into the buffer. In the worst case a range ends at 95 +
  // 31 + 524352 = 524478 of 524544 bytes, so at least 64 guard bytes remain on either side.
  const size_t nMax = anCounts.back() + 32 + 2 * kGuard;
  std::vector<uint8_t> buf(nMax + 32), expect(nMax + 32);
  const std::vector<uint8_t> src = Pattern(nMax, 7);
  // Align the buffer start so that offsets give exact alignments.
  const size_t nBase = (32 - reinterpret_cast<uintptr_t>(buf.data() + kGuard) % 32) % 32 + kGuard;

  ForEachForm([&](int) {
    for (size_t nBytes : anCounts) {
      // Counts above 1100 run only at offsets 0, 3, 10, 17, 24 and 31.
      for (size_t nAlign = 0; nAlign < 32; ++nAlign) {
        // Large counts at a few alignments only, to keep the run short.
        if (nBytes > 1100 && nAlign % 7 != 3 && nAlign != 0) continue;
        SCOPED_TRACE(::testing::Message() << nBytes << " bytes at +" << nAlign);
        uint8_t* pDst = buf.data() + nBase + nAlign;
        const int nLen8 = static_cast<int>(nBytes);

        // A failed ASSERT returns from this lambda only, so the remaining operations still run and
        // report under their own names.
        auto Check = [&](const char* pszOp) {
          SCOPED_TRACE(pszOp);
          ASSERT_EQ(0, std::memcmp(buf.data(), expect.data(), buf.size()));
        };
        // Both buffers are refilled before each operation; otherwise bytes left by the previous
        // one could hide a write that never happened.
        auto Reset = [&]() {
          std::memset(buf.data(), 0xEE, buf.size());
          std::memset(expect.data(), 0xEE, expect.size());
        };

        Reset();
        ASSERT_EQ(0, ippsZero_8u(pDst, nLen8));
        std::memset(expect.data() + (pDst - buf.data()), 0, nBytes);
        Check("zero 8u");

        Reset();
        ASSERT_EQ(0, ippsCopy_8u(src.data() + nAlign, pDst, nLen8));
        std::memcpy(expect.data() + (pDst - buf.data()), src.data() + nAlign, nBytes);
        Check("copy 8u (source misaligned like the destination)");

        Reset();
        ASSERT_EQ(0, ippsCopy_8u(src.data() + 5, pDst, nLen8));
        std::memcpy(expect.data() + (pDst - buf.data()), src.data() + 5, nBytes);
        Check("copy 8u (source at another alignment)");

        if (nBytes % 2 == 0) {
          // A 16-bit fill at any byte address, odd ones included.
          Reset();
          // The two bytes differ, so a fill that gets the byte order wrong at an odd address is
          // caught. The expected side uses memcpy because the address may not suit an int16_t.
          const int16_t nVal = 0x1234;
          ASSERT_EQ(0, ippsSet_16s(nVal, reinterpret_cast<int16_t*>(pDst), nLen8 / 2));
          for (size_t i = 0; i < nBytes; i += 2)
            std::memcpy(expect.data() + (pDst - buf.data()) + i, &nVal, 2);
          Check("set 16s");
        }
        if (nBytes % 4 == 0) {
          Reset();
          const float fVal = -1.5e-3f;
          ASSERT_EQ(0, ippsSet_32f(fVal, reinterpret_cast<float*>(pDst), nLen8 / 4));
          for (size_t i = 0; i < nBytes; i += 4)
            std::memcpy(expect.data() + (pDst - buf.data()) + i, &fVal, 4);
          Check("set 32f");
        }
      }
    }
  });
}

// Moves between overlapping ranges in both directions, by distances around
// the vector width, give what memmove gives; so does a move onto itself.
TEST_F(DspBlockSizesTest, MovesHandleEveryOverlap) {
  const std::vector<uint8_t> src = Pattern(4096, 3);
  std::vector<uint8_t> buf(4096), expect(4096);
  ForEachForm([&](int) {
    for (size_t nBytes : {1, 2, 7, 15, 16, 17, 31, 33, 63, 64, 65, 127, 200, 1000}) {
      // A positive shift puts the destination above the source, so copying upwards would overwrite
      // bytes not yet read; a negative one needs the opposite order. Ranges span bytes 28 to 1244
      // at the extremes, well inside the 4096.
      for (int nShift : {-100, -65, -64, -17, -16, -15, -2, -1, 0, 1, 2, 15, 16, 17, 64, 65, 100}) {
        for (size_t nStart : {128, 129, 131, 144}) {
          SCOPED_TRACE(::testing::Message() << nBytes << " bytes by " << nShift << " from " << nStart);
          buf = src;
          expect = src;
          ASSERT_EQ(0, ippsMove_8u(buf.data() + nStart, buf.data() + nStart + nShift,
                                   static_cast<int>(nBytes)));
          std::memmove(expect.data() + nStart + nShift, expect.data() + nStart, nBytes);
          ASSERT_EQ(0, std::memcmp(buf.data(), expect.data(), buf.size()));
        }
      }
    }
  });
}

TEST(DspBlockTest, MovesShiftElementsUpAndDown) {
  ForEachForm([](int) {
    int16_t an[6] = {1, 2, 3, 4, 5, 6};
    // A plain upward copy would spread the first element and leave six ones.
    ASSERT_EQ(0, ippsMove_16s(an, an + 1, 5));
    EXPECT_EQ((std::vector<int16_t>{1, 1, 2, 3, 4, 5}), std::vector<int16_t>(an, an + 6));
    ASSERT_EQ(0, ippsMove_16s(an + 1, an, 5));
    EXPECT_EQ((std::vector<int16_t>{1, 2, 3, 4, 5, 5}), std::vector<int16_t>(an, an + 6));
    ASSERT_EQ(0, ippsMove_16s(an, an, 6));
    EXPECT_EQ((std::vector<int16_t>{1, 2, 3, 4, 5, 5}), std::vector<int16_t>(an, an + 6));

    double ad[4] = {1, 2, 3, 4};
    ASSERT_EQ(0, ippsMove_64f(ad, ad + 1, 3));
    EXPECT_EQ(3.0, ad[3]);
    TComplex32f ac[3] = {{1, 2}, {3, 4}, {5, 6}};
    // The length counts complex elements: two of them move 16 bytes. If it counted floats, only
    // {3, 4} would move and ac[1] would keep its old value.
    ASSERT_EQ(0, ippsMove_32fc(ac + 1, ac, 2));
    EXPECT_EQ(5.f, ac[1].re);
    EXPECT_EQ(6.f, ac[1].im);
  });
}

}  // namespace
