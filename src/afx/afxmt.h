// Synchronisation objects: CCriticalSection (a recursive lock of the
// process), CMutex (a recursive lock that can be waited on with a time-out),
// CEvent, and CSingleLock, which takes one of them for a scope.
//
// In the Windows builds CMutex and CEvent are kernel objects: m_hObject is
// their handle, usable with the system's wait functions, and a named mutex
// or event is shared with other processes. Elsewhere they are private to the
// process, and names are not supported (the constructor asserts none).
#pragma once

#include "afx/afxtypes.h"
#include "os/os.h"

class CSyncObject {
 public:
  CSyncObject() = default;
  CSyncObject(const CSyncObject&) = delete;
  CSyncObject& operator=(const CSyncObject&) = delete;
  virtual ~CSyncObject() = default;

  // True when the object was acquired (signalled) within the time-out.
  virtual BOOL Lock(DWORD dwTimeout = INFINITE) = 0;
  virtual BOOL Unlock() = 0;

  operator HANDLE() const { return m_hObject; }  // NOLINT: as callers expect

  HANDLE m_hObject = nullptr;
};

class CCriticalSection : public CSyncObject {
 public:
  CCriticalSection() = default;

  // The lock of a critical section cannot time out: Lock waits until it owns it.
  BOOL Lock() {
    m_lock.Lock();
    return TRUE;
  }
  BOOL Lock(DWORD dwTimeout) override {
    (void)dwTimeout;
    return Lock();
  }
  BOOL Unlock() override {
    m_lock.Unlock();
    return TRUE;
  }
  BOOL TryLock() { return m_lock.TryLock(); }

 private:
  Zel::Os::CLock m_lock;
};

class CMutex : public CSyncObject {
 public:
  explicit CMutex(BOOL bInitiallyOwn = FALSE, LPCTSTR lpszName = nullptr);
  ~CMutex() override;

  BOOL Lock(DWORD dwTimeout = INFINITE) override;
  BOOL Unlock() override;

 private:
  struct TState;
  TState* m_pState = nullptr;
};

class CEvent : public CSyncObject {
 public:
  explicit CEvent(BOOL bInitiallyOwn = FALSE, BOOL bManualReset = FALSE, LPCTSTR lpszName = nullptr);
  ~CEvent() override;

  BOOL SetEvent();
  BOOL ResetEvent();
  // Waits until the event is set: an auto-reset event is then reset again.
  BOOL Lock(DWORD dwTimeout = INFINITE) override;
  BOOL Unlock() override { return TRUE; }

 private:
  struct TState;
  TState* m_pState = nullptr;
};

// Takes a synchronisation object for the life of the lock object.
class CSingleLock {
 public:
  explicit CSingleLock(CSyncObject* pObject, BOOL bInitialLock = FALSE) : m_pObject(pObject) {
    if (bInitialLock) Lock();
  }
  CSingleLock(const CSingleLock&) = delete;
  CSingleLock& operator=(const CSingleLock&) = delete;
  ~CSingleLock() { Unlock(); }

  BOOL Lock(DWORD dwTimeout = INFINITE) {
    ASSERT(!m_bAcquired);
    if (!m_bAcquired) m_bAcquired = m_pObject->Lock(dwTimeout) != FALSE;
    return m_bAcquired;
  }
  BOOL Unlock() {
    if (m_bAcquired) m_bAcquired = m_pObject->Unlock() == FALSE;
    return !m_bAcquired;
  }
  BOOL IsLocked() const { return m_bAcquired; }

 private:
  CSyncObject* m_pObject;
  bool m_bAcquired = false;
};
