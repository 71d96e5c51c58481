// CComRef: one owned reference to a COM interface, released when it is
// replaced or the holder goes.
#pragma once

#include <unknwn.h>

template <class T>
class CComRef {
 public:
  CComRef() = default;
  CComRef(const CComRef&) = delete;
  CComRef& operator=(const CComRef&) = delete;
  // The reference moves over; the source is left empty.
  CComRef(CComRef&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
  CComRef& operator=(CComRef&& other) noexcept {
    if (this != &other) {
      Release();
      m_p = other.m_p;
      other.m_p = nullptr;
    }
    return *this;
  }
  ~CComRef() { Release(); }

  void Release() {
    if (m_p) m_p->Release();
    m_p = nullptr;
  }
  // The slot a creating call writes into; what it held is released first.
  T** Receive() {
    Release();
    return &m_p;
  }
  void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }
  T* Get() const { return m_p; }
  T* operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }

 private:
  T* m_p = nullptr;
};
