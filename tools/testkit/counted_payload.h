// A payload type that counts its live objects, so that a test proves every
// heap payload it sent was freed on every path (the Windows build has no
// leak checker): compare Live() before and after.
#pragma once

#include <atomic>
#include <cstdint>

namespace testkit {

class CCountedPayload {
 public:
  explicit CCountedPayload(int32_t nValue = 0) : m_nValue(nValue) { s_nLive.fetch_add(1); }
  CCountedPayload(const CCountedPayload& other) : m_nValue(other.m_nValue) { s_nLive.fetch_add(1); }
  CCountedPayload& operator=(const CCountedPayload&) = default;
  ~CCountedPayload() { s_nLive.fetch_sub(1); }

  int32_t Value() const { return m_nValue; }
  // The objects made and not yet destroyed, in the whole program.
  static int32_t Live() { return s_nLive.load(); }

 private:
  int32_t m_nValue;
  static inline std::atomic<int32_t> s_nLive{0};
};

}  // namespace testkit
