// CCallbackEvents: hands the engine's events to its owner on a thread of
// its own, so that the engine's time-critical threads never call the owner
// directly. Producers post (event, value) pairs; the thread takes them in
// order and calls the owner's event callback with the owner's frame lock
// held, taking that lock through one wait together with its stop event.
//
// Events: 2 a sound started, 0 a sound that does not repeat played to its
// end, 1 a sound's last chunk was released, 5 a sound was removed (all with
// the sound's cookie); 3 a DTMF key was detected (with its character).
#pragma once

#include <windows.h>

#include <cstdint>

#include "base/messagequeue.h"

class CSyncObject;
class CZelBase;

class CCallbackEvents {
 public:
  typedef void (*TEventCallback)(void* pUser, int nEvent, uint32_t nValue);
  enum EEvent { eSoundEnded = 0, eSoundReleased = 1, eSoundStarted = 2, eDtmfKey = 3, eSoundRemoved = 5 };

  CCallbackEvents();
  CCallbackEvents(const CCallbackEvents&) = delete;
  CCallbackEvents& operator=(const CCallbackEvents&) = delete;
  ~CCallbackEvents();

  bool Init(CZelBase* pLog, CSyncObject* pFrameLock, void* pUser, TEventCallback pCallback);
  bool StartThread();
  // Queues the pair and returns at once.
  void Post(int nEvent, uint32_t nValue);
  // Ends the thread without waiting for the frame lock; queued pairs are dropped.
  void Stop();
  bool IsRunning() const { return m_bRunning; }

 private:
  struct TEventItem {
    int32_t nEvent;
    uint32_t nValue;
  };
  static unsigned __stdcall ThreadProc(void* pArg);
  void Run();

  bool m_bRunning = false;
  CZelBase* m_pLog = nullptr;
  CSyncObject* m_pFrameLock = nullptr;
  HANDLE m_hStopEvent = nullptr;
  HANDLE m_hThread = nullptr;
  TEventCallback m_pCallback = nullptr;
  void* m_pUser = nullptr;
  CMessageQueue<TEventItem> m_queue;
};
