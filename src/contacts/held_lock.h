// Holds a lock for the scope of one entry point of the readers.
#pragma once

#include "os/os.h"

class CHeldLock {
 public:
  explicit CHeldLock(Zel::Os::CLock& lock) : m_lock(lock) { m_lock.Lock(); }
  ~CHeldLock() { m_lock.Unlock(); }
  CHeldLock(const CHeldLock&) = delete;
  CHeldLock& operator=(const CHeldLock&) = delete;

 private:
  Zel::Os::CLock& m_lock;
};
