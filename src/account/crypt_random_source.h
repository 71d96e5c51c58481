// The program's random source: the system's cryptographic generator.
#pragma once

#include "account/random_source.h"

class CCryptRandomSource : public IRandomSource {
 public:
  CCryptRandomSource();
  ~CCryptRandomSource() override;
  CCryptRandomSource(const CCryptRandomSource&) = delete;
  CCryptRandomSource& operator=(const CCryptRandomSource&) = delete;

  bool Fill(void* pBuffer, size_t nLength) override;

 private:
  uintptr_t m_hProvider = 0;  // 0 when no provider could be acquired
};
