// The hold of a message handler on the heap payload in lParam whose type
// depends on the message's code: freed when the handler leaves, by whatever
// path, through the sender's payload table. Take() hands it on.
#pragma once

#include <cstdint>

using TPayloadDeleter = void (*)(int32_t nCode, intptr_t lParam);

class CPayloadRelease {
 public:
  CPayloadRelease(int32_t nCode, intptr_t lParam, TPayloadDeleter pfnDelete)
      : m_nCode(nCode), m_lParam(lParam), m_pfnDelete(pfnDelete) {}
  ~CPayloadRelease() {
    if (m_lParam && m_pfnDelete) m_pfnDelete(m_nCode, m_lParam);
  }
  CPayloadRelease(const CPayloadRelease&) = delete;
  CPayloadRelease& operator=(const CPayloadRelease&) = delete;

  // The payload, no longer freed here.
  intptr_t Take() {
    const intptr_t lParam = m_lParam;
    m_lParam = 0;
    return lParam;
  }

 private:
  int32_t m_nCode;
  intptr_t m_lParam;
  TPayloadDeleter m_pfnDelete;
};
