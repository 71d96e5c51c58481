// CSingleton<T>: the base of the program's singletons. T derives from
// CSingleton<T>; GetInstance creates the one instance on first use, under a
// program-wide critical section, and hands the same instance to every
// thread; ReleaseInstance deletes it (a later GetInstance creates a new one).
// A T with a private constructor declares CSingleton<T> a friend.
#pragma once

#include <atomic>

#include "afx/afxmt.h"

// The program-wide critical section of singleton creation. It is never
// destroyed, so singletons may be created and released during static
// construction and destruction.
CCriticalSection& AfxSingletonLock();

template <class T>
class CSingleton {
 public:
  static T* GetInstance() {
    T* pInstance = s_pInstance.load(std::memory_order_acquire);
    if (pInstance) return pInstance;
    CSingleLock lock(&AfxSingletonLock(), TRUE);
    pInstance = s_pInstance.load(std::memory_order_relaxed);
    if (!pInstance) {
      pInstance = new T;
      s_pInstance.store(pInstance, std::memory_order_release);
    }
    return pInstance;
  }

  static bool HasInstance() { return s_pInstance.load(std::memory_order_acquire) != nullptr; }

  static void ReleaseInstance() {
    CSingleLock lock(&AfxSingletonLock(), TRUE);
    delete s_pInstance.exchange(nullptr, std::memory_order_acq_rel);
  }

  virtual ~CSingleton() = default;

 protected:
  CSingleton() = default;

 private:
  static inline std::atomic<T*> s_pInstance{nullptr};
};
