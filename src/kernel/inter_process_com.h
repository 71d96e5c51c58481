// CInterProcessCom: a two-sided message channel between two processes of
// one session, made of named shared memory, mutexes and events in the
// session's Local\ namespace. The first process to open a channel name is
// side A, the second side B; each side writes its messages into its own
// pool and reads the other's. A worker thread per object watches the other
// side and reports connects, disconnects and messages to a callback.
//
// Objects of a channel N (all "Local\N" followed by):
//   " memory pool A|B"              the pools' size records (4 bytes) and
//   " memory pool A|B data"         their data areas (a length, then bytes)
//   " memory pool A|Bmtx"           guards a pool's creation
//   " open close protector A|B"     taken together while a side opens or closes
//   " mtx A|B"                      held by a side's opening thread while open
//   " evt A|B"                      set while the side is open
//   " data sent A|B"                the side wrote a message into its pool
//   " data read A|B"                the side read the other's pool
//
// Open and Close run on one thread, which owns the side while it is open.
// Messages longer than the pool are refused, and a received length beyond
// the pool is dropped.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class CInterProcessCom {
 public:
  enum EEvent : int32_t { eConnected = 0, eDisconnected = 1, eMessage = 2 };
  // On the worker thread. For a message the bytes lie in the other side's
  // pool and are valid only during the call.
  typedef void (*TCallback)(void* pUser, int32_t nEvent, const uint8_t* pData, uint32_t nLength);

  CInterProcessCom();
  ~CInterProcessCom();
  CInterProcessCom(const CInterProcessCom&) = delete;
  CInterProcessCom& operator=(const CInterProcessCom&) = delete;

  // Opens side A or B of the channel. The pool size is this side's wish; a
  // side that finds a pool made by the other takes the size it has and
  // reports it. False when already open, when both sides are taken, or
  // when a named object cannot be made.
  bool Open(const char* pszName, uint32_t& nPoolSize, TCallback pfnCallback, void* pUser);
  // Writes the message, or queues it until the other side has read the
  // last one; false unless connected, or when it is longer than the pool.
  bool Send(const uint8_t* pData, uint32_t nLength);
  void Close();

  // 0 closed, 1 open and waiting for the other side, 2 connected,
  // 3 connected with queued messages.
  int32_t GetState();
  // 'A' or 'B' while open, else 0.
  char GetSide();

 private:
  enum EState : int32_t { eClosed = 0, eWaiting = 1, eConnectedIdle = 2, eSendingQueue = 3 };
  enum ESide { eA = 0, eB = 1 };
  struct TPool {
    HANDLE hSizeRecord = nullptr;
    HANDLE hMapping = nullptr;
    uint8_t* pView = nullptr;  // the length, then the bytes
    uint32_t nSize = 0;
  };
  // One named object of each side.
  struct TPair {
    HANDLE ah[2] = {nullptr, nullptr};
  };

  bool CreatePool(const std::string& strPool, uint32_t& nPoolSize, TPool& pool);
  bool CreateNamedObjects();
  void CloseNamedObjects();
  void EnterCaller();
  void LeaveCaller();
  static DWORD WINAPI WorkerThread(LPVOID pParam);
  void RunWorker();
  // One pass of the worker for the state; returns with the state lock held.
  void Pass();
  void OnOtherSideGone();
  void DeliverMessage();
  void WriteOwnPool(const uint8_t* pData, uint32_t nLength);
  void Notify(int32_t nEvent, const uint8_t* pData = nullptr, uint32_t nLength = 0);
  HANDLE Own(const TPair& pair) const { return pair.ah[m_eSide]; }
  HANDLE Other(const TPair& pair) const { return pair.ah[1 - m_eSide]; }

  std::string m_strName;
  HANDLE m_hStateLock;
  HANDLE m_hGateLock;
  TPair m_protector;
  TPair m_sideMutex;
  TPair m_sideEvent;
  TPair m_dataSent;
  TPair m_dataRead;
  TPool m_aPools[2];
  ESide m_eSide = eA;
  bool m_bOpen = false;
  HANDLE m_hQueued;  // local, auto reset
  HANDLE m_hWake;    // local, auto reset
  bool m_bQuit = false;
  HANDLE m_hWorker = nullptr;
  EState m_eState = eClosed;
  std::deque<std::vector<uint8_t>> m_queue;
  TCallback m_pfnCallback = nullptr;
  void* m_pUser = nullptr;
};
