// Test helpers: run a check under every form of the signal library.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/core/cpu_dispatch.h"
#include "dsp/core/dsp_internal.h"

namespace Zel::Dsp::Test {

// Sets one of the library's process-wide choices for the lifetime of the
// object and restores the value it had before.
class CScopedChoice {
 public:
  CScopedChoice(int& nChoice, int nValue) : m_nChoice(nChoice), m_nSaved(nChoice) { nChoice = nValue; }
  ~CScopedChoice() { m_nChoice = m_nSaved; }
  CScopedChoice(const CScopedChoice&) = delete;
  CScopedChoice& operator=(const CScopedChoice&) = delete;

 private:
  int& m_nChoice;
  int m_nSaved;
};

// Selects one form.
class CFormScope : public CScopedChoice {
 public:
  explicit CFormScope(int nForm) : CScopedChoice(ProcessorVariant, nForm) {}
};

// Turns the 256-bit bodies of forms 3 and 4 on or off.
class CWideScope : public CScopedChoice {
 public:
  explicit CWideScope(int nWide) : CScopedChoice(WideVectors, nWide) {}
};

// The settings of the 256-bit bodies this processor and system can run:
// off, and on where they are supported.
inline std::vector<int> RunnableWideSettings() {
  std::vector<int> anWide = {0};
  if (DetectWideVectors()) anWide.push_back(1);
  return anWide;
}

// The forms this processor can run (form 4 needs SSE3).
inline std::vector<int> RunnableForms() {
  std::vector<int> anForms = {1, 2, 3};
  if (__builtin_cpu_supports("sse3")) anForms.push_back(4);
  return anForms;
}

// Calls fn(nForm) once under each runnable form, tagging failures with it.
template <typename TFn>
void ForEachForm(TFn&& fn) {
  for (int nForm : RunnableForms()) {
    SCOPED_TRACE(::testing::Message() << "form " << nForm);
    CFormScope scope(nForm);
    fn(nForm);
  }
}

}  // namespace Zel::Dsp::Test

namespace Zel::Dsp::Test {

inline uint32_t Bits(float f) {
  uint32_t n;
  std::memcpy(&n, &f, 4);
  return n;
}
inline float FromBits(uint32_t n) {
  float f;
  std::memcpy(&f, &n, 4);
  return f;
}

// How many floats lie between two finite floats (0 and -0 are 0 apart).
inline int64_t UlpsApart(float a, float b) {
  auto ordered = [](float f) {
    const int64_t n = Bits(f) & 0x7FFFFFFFu;
    return (Bits(f) & 0x80000000u) ? -n : n;
  };
  const int64_t d = ordered(a) - ordered(b);
  return d < 0 ? -d : d;
}

// Expects two float arrays to agree bit for bit (NaNs included).
inline ::testing::AssertionResult SameBits(const float* pExpect, const float* pGot, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (Bits(pExpect[i]) != Bits(pGot[i]))
      return ::testing::AssertionFailure() << "element " << i << ": expected " << pExpect[i] << " (0x"
                                           << std::hex << Bits(pExpect[i]) << "), got " << std::dec
                                           << pGot[i] << " (0x" << std::hex << Bits(pGot[i]) << ")";
  return ::testing::AssertionSuccess();
}

// The same, but any NaN matches any NaN: which NaN an operation on two
// NaNs passes on depends on the order of the operands in the machine code.
inline ::testing::AssertionResult SameValues(const float* pExpect, const float* pGot, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (Bits(pExpect[i]) != Bits(pGot[i]) && !(std::isnan(pExpect[i]) && std::isnan(pGot[i])))
      return ::testing::AssertionFailure() << "element " << i << ": expected " << pExpect[i] << " (0x"
                                           << std::hex << Bits(pExpect[i]) << "), got " << std::dec
                                           << pGot[i] << " (0x" << std::hex << Bits(pGot[i]) << ")";
  return ::testing::AssertionSuccess();
}

// Expects the arrays to agree within nUlps units in the last place of the
// larger magnitude (same NaN positions).
inline ::testing::AssertionResult NearUlps(const float* pExpect, const float* pGot, size_t n, float fUlps) {
  for (size_t i = 0; i < n; ++i) {
    const float e = pExpect[i], g = pGot[i];
    if (std::isnan(e) || std::isnan(g)) {
      if (std::isnan(e) != std::isnan(g)) return ::testing::AssertionFailure() << "element " << i << " NaN mismatch";
      continue;
    }
    const float fScale = std::max(std::fabs(e), std::fabs(g));
    const float fUlp = fScale > 0 ? std::nextafter(fScale, INFINITY) - fScale : 0;
    if (std::fabs(e - g) > fUlps * fUlp)
      return ::testing::AssertionFailure() << "element " << i << ": expected " << e << ", got " << g;
  }
  return ::testing::AssertionSuccess();
}

// Every 16-bit sample value, from -32768 up.
inline std::vector<int16_t> AllSamples() {
  std::vector<int16_t> an(65536);
  for (int i = 0; i < 65536; ++i) an[i] = static_cast<int16_t>(i - 32768);
  return an;
}

// Every 8-bit code, from 0 up.
inline std::vector<uint8_t> AllCodes() {
  std::vector<uint8_t> an(256);
  for (int c = 0; c < 256; ++c) an[c] = static_cast<uint8_t>(c);
  return an;
}

// Deterministic test data.
class CTestRandom {
 public:
  explicit CTestRandom(uint32_t nSeed) : m_nState(nSeed) {}
  uint32_t Next() {
    m_nState ^= m_nState << 13;
    m_nState ^= m_nState >> 17;
    m_nState ^= m_nState << 5;
    return m_nState;
  }
  float Uniform(float fLo, float fHi) { return fLo + (fHi - fLo) * static_cast<float>(Next() >> 8) / 16777216.f; }
  int16_t Sample() { return static_cast<int16_t>(Next() >> 16); }

 private:
  uint32_t m_nState;
};

}  // namespace Zel::Dsp::Test
