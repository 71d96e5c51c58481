// UDP sockets on Winsock 2. One object serves any number of sockets, either
// asynchronously (every socket on one completion port, a fixed number of
// receives posted per socket, a pool of workers) or synchronously (a
// receive thread per socket that waits for one receive at a time).
#pragma once

#include <winsock2.h>
#include <iphlpapi.h>

#include <atomic>
#include <cstdint>

#include "afx/afxmt.h"
#include "afx/afxstr.h"
#include "afx/afxtempl.h"
#include "net/completion_workers.h"
#include "tables/blockpool.h"
#include "tables/memdbstable.h"

class CAsyncUdp;

// A received datagram; the data is valid during the call only.
typedef void (*UdpReceiveCallback)(void* pUser, CAsyncUdp* pUdp, SOCKET s, uint16_t nLocalPort,
                                   const sockaddr_in* pFrom, const uint8_t* pData, int nLength);
// A socket that stopped receiving. In synchronous mode the local port is -1
// and the text empty.
typedef void (*UdpErrorCallback)(void* pUser, CAsyncUdp* pUdp, SOCKET s, int nLocalPort, const char* pszText);
// Called with true before a receive thread hands over a run of datagrams
// and with false after it, on that thread.
typedef void (*UdpBatchCallback)(void* pUser, bool bBegin);

class CAsyncUdp {
 public:
  // Error codes of the operations; GetErrorText names them.
  enum EError : int32_t {
    eNoError = 0,
    eAlreadyInitialized = 1,
    eStartupFailed = 2,
    eSendToFailed = 3,
    eSendWouldBlock = 4,
    eCompletionPortFailed = 5,
    eWorkerThreadFailed = 6,
    eNotInitialized = 7,
    eSocketFailed = 8,
    eBindFailed = 9,
    eRecvFromFailed = 10,
    eShuttingDown = 11,
    eHostNameFailed = 12,
    eSocketOptionFailed = 13,
    eNotInSyncMode = 14,
  };
  // Protocol values of OpenSocket beside the IP protocol numbers: a raw
  // socket that builds its own IP headers.
  static constexpr int kRawWithHeader = 256;
  static constexpr uint32_t kInlineBytes = 4096;
  static constexpr int kSyncReceiveBytes = 5120;
  // The most datagrams a receive thread hands over in one run.
  static constexpr int kMaxReceiveRun = 32;

  // One posted receive or send of the asynchronous mode.
  struct TOverLappedData {
    OVERLAPPED overlapped;
    int32_t nOperation;  // 1 receive, 2 send
    SOCKET socket;
    uint16_t nLocalPort;
    WSABUF buffer;
    uint8_t abInline[kInlineBytes];
    uint8_t* pHeap;
    sockaddr_in from;
    int nFromLength;
    uint64_t nSocketSerial;  // which opening of the socket handle it belongs to
  };

  // The one receive a thread of the synchronous mode has posted. Its event
  // is set while none is pending.
  struct TSyncReceive {
    TSyncReceive() { overlapped.hEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr); }
    ~TSyncReceive() { CloseHandle(overlapped.hEvent); }
    TSyncReceive(const TSyncReceive&) = delete;
    TSyncReceive& operator=(const TSyncReceive&) = delete;
    OVERLAPPED overlapped = {};
    uint8_t abBuffer[kSyncReceiveBytes];
    sockaddr_in from = {};
    int nFromLength = 0;
  };
  // The receive thread of one socket in synchronous mode.
  struct TRecvThreadData {
    std::atomic<bool> bStop;
    SOCKET socket;
    uint16_t nLocalPort;
    uint64_t nSocketSerial;  // which opening of the socket handle it reads
    CAsyncUdp* pOwner;
    HANDLE hThread;
    TSyncReceive receive;
  };
  enum ESyncReceive { eSyncDone, eSyncPending, eSyncFailed, eSyncStopped };

  CAsyncUdp();
  virtual ~CAsyncUdp();
  CAsyncUdp(const CAsyncUdp&) = delete;
  CAsyncUdp& operator=(const CAsyncUdp&) = delete;

  [[nodiscard]] bool Init(bool bSyncMode, UdpReceiveCallback pfnReceive, UdpErrorCallback pfnError, void* pUser,
            int nWorkers, int nThreadPriority, int32_t* pnError, int32_t* pnSysError);
  bool Shutdown();
  // Synchronous mode: the receive threads hand over the datagrams already
  // waiting in a socket as one run, between the two calls of pfnBatch. An
  // owner that takes a lock there waits for it once per run, not once per
  // datagram, and so keeps up with a busy socket while other threads hold
  // the lock. Set before the sockets open.
  void SetReceiveBatchCallback(UdpBatchCallback pfnBatch) { m_pfnBatch = pfnBatch; }

  // Port 0 binds a random port of 10000..65534. A receive buffer above
  // 8192 bytes is set and must read back as asked.
  [[nodiscard]] bool OpenSocket(uint16_t nPort, SOCKET* pSocket, int nReceiveBuffer, int nReceivesToPost, int nProtocol,
                  bool bReuseAddress, const sockaddr_in* pBindAddress, int32_t* pnError, int32_t* pnSysError,
                  uint16_t* pnBoundPort);
  bool CloseSocket(SOCKET s, int32_t* pnError, int32_t* pnSysError);
  // A negative length fails with error 3 and WSAEINVAL.
  bool SendTo(SOCKET s, const sockaddr_in* pTo, const void* pData, int nLength, int32_t* pnError,
              int32_t* pnSysError);

  static CString GetErrorText(int32_t nError, int32_t nSysError);
  uint16_t GetRandomPort();
  const MIB_IPADDRTABLE* GetLocalAddressTable() const { return m_pLocalAddresses; }
  CString GetHostName() const { return m_strHostName; }
  int GetWorkerCount() const { return m_workers.Count(); }
  // Records in use and pooled, for tests and diagnostics.
  void GetRecordStats(int& nInUse, int& nFree, TBlockPoolStats& pool);

  static bool ResolveAddress(LPCTSTR pszHost, uint16_t nPort, sockaddr_in* pAddress, int32_t* pnError,
                             int32_t* pnSysError);
  static bool AddressToText(const sockaddr_in* pAddress, uint16_t* pnPort, CString& strText);

  virtual void OnReceive(SOCKET s, uint16_t nLocalPort, const sockaddr_in* pFrom, const uint8_t* pData,
                         int nLength);
  virtual void OnSocketError(SOCKET s, uint16_t nLocalPort, const char* pszText);

 private:
  static void OnCompletion(void* pOwner, BOOL bOk, DWORD dwBytes, OVERLAPPED* pOverlapped);
  static DWORD WINAPI ReceiveThread(LPVOID pParam);
  void Complete(BOOL bOk, DWORD dwBytes, TOverLappedData* pRecord);
  // A thread's loop: the datagrams that complete at once after a first one
  // are handed over as one run.
  void Receive(TRecvThreadData* pThread);
  // Posts the thread's receive unless its socket was closed (eSyncStopped).
  ESyncReceive PostSyncReceive(TRecvThreadData* pThread, DWORD& dwBytes, int& nError);
  ESyncReceive WaitSyncReceive(TRecvThreadData* pThread, DWORD& dwBytes, int& nError);
  // Under the socket lock, before a socket is closed: stops the receive
  // thread of that opening of it (synchronous mode) and ends its pending
  // receive.
  void StopReceiving(uint64_t nSocketSerial);
  void OnReceiveCompleted(TOverLappedData* pRecord, DWORD dwBytes);
  int PostReceive(TOverLappedData* pRecord);
  TOverLappedData* AllocRecord(int32_t nOperation, SOCKET s, uint32_t nLength);
  void FreeRecord(TOverLappedData* pRecord);
  // Closes the socket unless it was closed (and its handle perhaps reused)
  // since the record's operation was posted.
  void CloseSocketOf(const TOverLappedData* pRecord);
  uint64_t SerialOf(SOCKET s);
  static void Fail(int32_t* pnError, int32_t* pnSysError, int32_t nError, int32_t nSysError);

  bool m_bSyncMode = false;
  int m_nPriority = THREAD_PRIORITY_NORMAL;
  std::atomic<bool> m_bInitialized{false};
  std::atomic<bool> m_bShuttingDown{false};
  UdpReceiveCallback m_pfnReceive = nullptr;
  UdpErrorCallback m_pfnError = nullptr;
  UdpBatchCallback m_pfnBatch = nullptr;
  void* m_pUser = nullptr;
  CString m_strHostName;
  MIB_IPADDRTABLE* m_pLocalAddresses = nullptr;

  CCriticalSection m_socketLock;
  CMemDbsTable<CMemDbsUInt64, uint64_t> m_sockets;  // socket -> serial of its opening
  uint64_t m_nNextSerial = 1;
  // By the serial of the socket's opening, not by its handle: a handle
  // closed and at once opened again is two sockets with a thread each.
  CMemDbsTable<CMemDbsUInt64, TRecvThreadData*> m_threads;

  Zel::Net::CCompletionWorkers m_workers;
  CCriticalSection m_recordLock;
  int m_nRecordsInUse = 0;
  CList<TOverLappedData*, TOverLappedData*> m_freeRecords;
  CBlockPool m_recordPool;
  HANDLE m_hIdleEvent = nullptr;

  uint32_t m_nRandomCounter = 0;
};
