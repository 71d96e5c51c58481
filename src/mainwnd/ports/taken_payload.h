// The receiver's hold on a heap payload in lParam. A handler takes the
// payload on its first line, so that every way out of the handler frees it,
// also an early return and a message it ignores:
//
//   LRESULT OnContactChanged(WPARAM wParam, LPARAM lParam) {
//     TTakenPayload<CString> name(lParam);
//     if (!m_pContacts) return 0;  // freed here as well
//     ...
//   }
//
// Release() hands the payload on to a new owner.
#pragma once

#include <cstdint>
#include <memory>

template <class T>
class TTakenPayload {
 public:
  explicit TTakenPayload(intptr_t lParam) noexcept : m_p(reinterpret_cast<T*>(lParam)) {}

  T* Get() const noexcept { return m_p.get(); }
  T* operator->() const noexcept { return m_p.get(); }
  T& operator*() const noexcept { return *m_p; }
  explicit operator bool() const noexcept { return m_p != nullptr; }
  // The payload, no longer freed here.
  std::unique_ptr<T> Release() noexcept { return std::move(m_p); }

 private:
  std::unique_ptr<T> m_p;
};

// A payload whose type depends on the message's code (the kernel's, the
// calls' and the click-to-calls' messages): freed by the sender's payload
// table, e.g. CCodedPayload payload(nCode, lParam, DeleteKernelPayload).
class CCodedPayload {
 public:
  using TDeleter = void (*)(int32_t nCode, intptr_t lParam);

  CCodedPayload(int32_t nCode, intptr_t lParam, TDeleter pfnDelete) noexcept
      : m_nCode(nCode), m_lParam(lParam), m_pfnDelete(pfnDelete) {}
  ~CCodedPayload() {
    if (m_lParam && m_pfnDelete) m_pfnDelete(m_nCode, m_lParam);
  }
  CCodedPayload(const CCodedPayload&) = delete;
  CCodedPayload& operator=(const CCodedPayload&) = delete;

  int32_t Code() const noexcept { return m_nCode; }
  intptr_t Value() const noexcept { return m_lParam; }
  template <class T>
  T* As() const noexcept {
    return reinterpret_cast<T*>(m_lParam);
  }
  // The payload, no longer freed here.
  intptr_t Release() noexcept {
    const intptr_t lParam = m_lParam;
    m_lParam = 0;
    return lParam;
  }

 private:
  int32_t m_nCode;
  intptr_t m_lParam;
  TDeleter m_pfnDelete;
};
