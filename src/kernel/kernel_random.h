// The kernel's random numbers: the first server of a pair and the reconnect
// back-off. Clients must not all pick the same server and the same delays,
// so the generator is seeded from the system's cryptographic generator
// (tests give a seed of their own). splitmix64; no lock: the kernel lock
// serialises it.
#pragma once

#include <cstdint>

class CKernelRandom {
 public:
  explicit CKernelRandom(uint64_t nSeed = 0) : m_nState(nSeed) {}

  void Seed(uint64_t nSeed) { m_nState = nSeed; }
  uint64_t Next() {
    uint64_t z = (m_nState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number from 0 to nBound - 1 (nBound above 0).
  uint32_t Below(uint32_t nBound) { return uint32_t(Next() % nBound); }

 private:
  uint64_t m_nState;
};
