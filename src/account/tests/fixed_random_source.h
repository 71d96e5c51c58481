// A random source that hands out a fixed list of 32-bit values, then fails.
#pragma once

#include <cstring>
#include <vector>

#include "account/random_source.h"

class CFixedRandomSource : public IRandomSource {
 public:
  explicit CFixedRandomSource(std::vector<uint32_t> values) : m_values(std::move(values)) {}
  bool Fill(void* pBuffer, size_t nLength) override {
    if (nLength != sizeof(uint32_t) || m_nNext >= m_values.size()) return false;
    memcpy(pBuffer, &m_values[m_nNext++], sizeof(uint32_t));
    return true;
  }
  size_t Used() const { return m_nNext; }

 private:
  std::vector<uint32_t> m_values;
  size_t m_nNext = 0;
};
