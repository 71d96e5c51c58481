// Every operation accepts its vectors at any address: the sweep runs an
// operation with its sources and destinations placed 0 to 31 bytes past a
// 32-byte boundary (so also at addresses that are no multiple of the
// element's size), in every form, and expects the same result as at offset
// 0 of that form, nothing written beside the destinations, and (in the host
// build, under the sanitizers) no access the language forbids.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dsp/core/dsp_types.h"
#include "dsp/core/tests/dsp_forms.h"

namespace Zel::Dsp::Test {

// One run of an operation: hands out its vectors at the run's offsets and
// collects what it produced.
class CSweepRun {
 public:
  CSweepRun(int nSrcOffset, int nDstOffset, int nLen) : m_nSrcOffset(nSrcOffset), m_nDstOffset(nDstOffset), m_nLen(nLen) {}

  int Len() const { return m_nLen; }

  // A source of nCount elements (the run's length by default) at the source
  // offset in bytes, filled with values from the run's own sequence.
  template <class T>
  const T* In(int nCount = -1) {
    T* p = Place<T>(m_nSrcOffset, nCount, false);
    Fill(p, Count(nCount));
    return p;
  }
  // A destination at the destination offset, its bytes and those around it
  // set to a pattern; what the operation leaves there is collected.
  template <class T>
  T* Out(int nCount = -1) {
    return Place<T>(m_nDstOffset, nCount, true);
  }
  // A vector that is read and written, at the destination offset.
  template <class T>
  T* InOut(int nCount = -1) {
    T* p = Place<T>(m_nDstOffset, nCount, true);
    Fill(p, Count(nCount));
    return p;
  }
  // A scalar result or status.
  template <class T>
  void Keep(const T& value) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
    m_abResult.insert(m_abResult.end(), p, p + sizeof(T));
  }

  // What the run produced: the destinations' contents and the kept values.
  // Fails when a byte beside a destination changed.
  std::vector<uint8_t> Finish() {
    std::vector<uint8_t> result = m_abResult;
    for (const TBuffer& buffer : m_buffers) {
      if (!buffer.bWritten) continue;
      const uint8_t* pBase = buffer.pStart;
      for (size_t i = 0; i < buffer.nSize; ++i) {
        const bool bInside = i >= buffer.nFrom && i < buffer.nFrom + buffer.nBytes;
        if (bInside)
          result.push_back(pBase[i]);
        else if (pBase[i] != kPattern)
          ADD_FAILURE() << "byte " << int(i) - int(buffer.nFrom) << " beside a destination was written";
      }
    }
    return result;
  }

 private:
  static constexpr uint8_t kPattern = 0xA5;
  struct TBuffer {
    std::unique_ptr<uint8_t[]> pRaw;
    uint8_t* pStart;  // 32-byte aligned
    size_t nSize;
    size_t nFrom;   // where the vector starts
    size_t nBytes;  // its size
    bool bWritten;
  };

  int Count(int nCount) const { return nCount < 0 ? m_nLen : nCount; }

  template <class T>
  T* Place(int nOffset, int nCount, bool bWritten) {
    const size_t nBytes = sizeof(T) * size_t(Count(nCount));
    const size_t nFrom = size_t(nOffset);
    TBuffer buffer;
    buffer.nSize = nFrom + nBytes + 64;
    buffer.pRaw.reset(new uint8_t[buffer.nSize + 32]);
    const uintptr_t nRaw = reinterpret_cast<uintptr_t>(buffer.pRaw.get());
    buffer.pStart = buffer.pRaw.get() + ((32 - nRaw % 32) % 32);
    std::memset(buffer.pStart, kPattern, buffer.nSize);
    buffer.nFrom = nFrom;
    buffer.nBytes = nBytes;
    buffer.bWritten = bWritten;
    T* p = reinterpret_cast<T*>(buffer.pStart + nFrom);
    m_buffers.push_back(std::move(buffer));
    return p;
  }

  // Values of each type in the range its operations are tested with,
  // stored byte-wise: the vector may lie at any address.
  template <class T>
  static void Put(T* p, int i, T value) {
    std::memcpy(reinterpret_cast<uint8_t*>(p) + sizeof(T) * size_t(i), &value, sizeof(T));
  }
  void Fill(int16_t* p, int n) {
    for (int i = 0; i < n; ++i) Put(p, i, m_random.Sample());
  }
  void Fill(uint8_t* p, int n) {
    for (int i = 0; i < n; ++i) Put(p, i, uint8_t(m_random.Next() >> 24));
  }
  void Fill(float* p, int n) {
    for (int i = 0; i < n; ++i) Put(p, i, m_random.Uniform(-1000.f, 1000.f));
  }
  void Fill(double* p, int n) {
    for (int i = 0; i < n; ++i) Put(p, i, double(m_random.Uniform(-1000.f, 1000.f)));
  }
  void Fill(TComplex32f* p, int n) { Fill(reinterpret_cast<float*>(p), 2 * n); }

  int m_nSrcOffset;
  int m_nDstOffset;
  int m_nLen;
  CTestRandom m_random{20240611};
  std::vector<TBuffer> m_buffers;
  std::vector<uint8_t> m_abResult;
};

struct TSweptOperation {
  const char* pszName;
  void (*pfnRun)(CSweepRun& run);
};

// A test name from an operation's name: its letters and digits.
inline std::string SweepTestName(const TSweptOperation& op) {
  std::string name;
  for (const char* p = op.pszName; *p && *p != ' ' && *p != ','; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  for (const char* p = op.pszName; *p; ++p)
    if (*p == '(') name += "_" + std::string(p + 1, std::strcspn(p + 1, ")"));
  for (char& ch : name)
    if (ch == ' ') ch = '_';
  return name;
}

// Runs each operation in every form at every pair of offsets 0..31 (the
// destination's offset moves in another step than the sources') and
// lengths that reach the vector bodies and their tails.
inline void SweepOffsets(const std::vector<TSweptOperation>& operations, const std::vector<int>& anLengths = {1, 3, 17, 77, 300}) {
  for (const TSweptOperation& op : operations) {
    SCOPED_TRACE(op.pszName);
    ForEachForm([&](int) {
      for (int nLen : anLengths) {
        SCOPED_TRACE(::testing::Message() << "length " << nLen);
        CSweepRun reference(0, 0, nLen);
        op.pfnRun(reference);
        const std::vector<uint8_t> expected = reference.Finish();
        for (int k = 0; k < 32; ++k) {
          const int nDstOffset = (k * 5 + 3) % 32;
          CSweepRun run(k, nDstOffset, nLen);
          op.pfnRun(run);
          EXPECT_TRUE(expected == run.Finish()) << "sources at " << k << ", destinations at " << nDstOffset;
        }
      }
    });
  }
}

}  // namespace Zel::Dsp::Test
