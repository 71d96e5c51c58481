// The TCP engine's core: set-up and shut-down, the sockets, operation
// records and connection table, the workers' dispatch, sending, closing,
// the event queue and the peer queries.
#include "net/zel_async_socket.h"

#include <mswsock.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/cancel_pending_io.h"
#include "net/dns_answer.h"
#include "net/local_addresses.h"

using Zel::Net::CCompletionWorkers;

namespace {

// Bound on the records kept for reuse. FreeRecord tests the count before it adds, so the list
// grows to 257 at most and further records go back to the pool.
constexpr int kMaxFreeRecords = 256;
constexpr int kMaxSocketCollisions = 10;
// Socket table states.
constexpr uint32_t kSocketOpen = 0;
// The handle has been closed but its value stays in the table, reserved, until the connection that
// owned it is released.
constexpr uint32_t kSocketClosed = 1;

// A length other than 0 marks the reference as a malloc block owned by the connection. With length
// 0 the pointer is only dropped, never freed, so whoever sets these fields must keep the pair in
// step.
void FreeReference(void*& pReference, int32_t& nLength) {
  if (nLength != 0) free(pReference);
  pReference = nullptr;
  nLength = 0;
}

}  // namespace

// The engine is built on the first call and destroyed at process exit, where its destructor runs
// Shutdown.
CZelAsyncSocketST& GetZelAsyncSocketST() {
  static CZelAsyncSocketST engine;
  return engine;
}

CZelAsyncSocket::CZelAsyncSocket() {
  m_recordPool.Init(sizeof(TOverLappedData), false, true);
  m_bDnsApiLoaded = m_dnsApi.Load();
}

// Shutdown must come first: it stops the workers and hands the free records back to the pool, and
// only then can the pool's memory go.
CZelAsyncSocket::~CZelAsyncSocket() {
  Shutdown();
  m_recordPool.FreeAll();
}

void CZelAsyncSocket::Fail(int32_t* pnError, int32_t* pnSysError, int32_t nError, int32_t nSysError) {
  if (pnError != nullptr) *pnError = nError;
  if (pnSysError != nullptr) *pnSysError = nSysError;
}

CString CZelAsyncSocket::GetErrorText(int32_t nError, int32_t nSysError) {
  return CString(Zel::Net::SocketErrorText(nError, nSysError).c_str());
}

// --- Set-up and shut-down ------------------------------------------------------

bool CZelAsyncSocket::Init(TShortEventCallback pfnCallback, void* pContext, int32_t* pnError, int32_t* pnSysError) {
  // Tested here as well as in the full Init, so that a refused second call leaves the running
  // engine's callbacks as they were.
  if (m_bInitialized) {
    Fail(pnError, pnSysError, Zel::Net::eInitAlreadyInitialized, 0);
    return false;
  }
  m_pfnShortCallback = pfnCallback;
  m_pfnLongCallback = nullptr;
  // The -1 turns off the send limit that AllocRecord tests, and the first false turns off the
  // notifications for tagged sends.
  return Init(pContext, kDefaultKeepAliveMs, 0, -1, false, false, pnError, pnSysError);
}

bool CZelAsyncSocket::Init(TLongEventCallback pfnCallback, void* pContext, int32_t* pnError, int32_t* pnSysError) {
  if (m_bInitialized) {
    Fail(pnError, pnSysError, Zel::Net::eInitAlreadyInitialized, 0);
    return false;
  }
  m_pfnLongCallback = pfnCallback;
  m_pfnShortCallback = nullptr;
  return Init(pContext, kDefaultKeepAliveMs, 0, -1, false, false, pnError, pnSysError);
}

// The cast picks the short-callback overload. With both engine callbacks null, OnEvent delivers
// only to connections that carry a callback of their own.
bool CZelAsyncSocket::Init() { return Init(static_cast<TShortEventCallback>(nullptr), nullptr, nullptr, nullptr); }

bool CZelAsyncSocket::BuildLocalAddressTable(MIB_IPADDRTABLE** ppTable) {
  *ppTable = ::BuildLocalAddressTable();
  return *ppTable != nullptr;
}

bool CZelAsyncSocket::Init(void* pContext, uint32_t nKeepAliveMs, int nWorkers, int32_t nSendLimit,
                           bool bNotifySends, bool /*bReserved*/, int32_t* pnError, int32_t* pnSysError) {
  m_bNotifySends = bNotifySends;
  if (m_bInitialized) {
    Fail(pnError, pnSysError, Zel::Net::eInitAlreadyInitialized, 0);
    return false;
  }
  // The events outlive a Shutdown; made once, before anything that needs them.
  if (!m_socketTableEmpty) m_socketTableEmpty.Reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  // Both events reset themselves: the wait that sees the signal also consumes it.
  if (!m_dispatchStop) m_dispatchStop.Reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  if (!m_socketTableEmpty || !m_dispatchStop) {
    Fail(pnError, pnSysError, Zel::Net::eWorkerThreadFailed, int32_t(GetLastError()));
    return false;
  }
  free(m_pLocalAddresses);
  m_pLocalAddresses = nullptr;
  m_events.Init(5);
  m_pContext = pContext;
  m_nKeepAliveMs = nKeepAliveMs;
  m_nSendLimit = nSendLimit;
  WSADATA wsa;
  const int nStartup = WSAStartup(MAKEWORD(2, 2), &wsa);
  if (nStartup != 0) {
    Fail(pnError, pnSysError, Zel::Net::eWSAStartupFailed, nStartup);
    return false;
  }
  // The last socket to leave during an earlier Shutdown may have set this event without anyone
  // waiting on it. Shutdown trusts the signal without counting again, so a stale one would end its
  // wait while sockets are still in the table.
  ResetEvent(m_socketTableEmpty.Get());
  // Set before the threads start because Shutdown returns at once while it is false: the failure
  // paths below rely on Shutdown to undo what has been started so far.
  m_bInitialized = true;
  m_bShuttingDown = false;
  m_timerQueue.Start(&CZelAsyncSocket::TimerCallback, this);
  if (!m_timerQueue.IsStarted()) {
    // Read before Shutdown, whose own system calls can overwrite the last error.
    const DWORD dwError = GetLastError();
    Shutdown();
    Fail(pnError, pnSysError, Zel::Net::eWorkerThreadFailed, int32_t(dwError));
    return false;
  }

  DWORD dwError = 0;
  const CCompletionWorkers::EStart eStart =
      m_workers.Start(nWorkers, THREAD_PRIORITY_NORMAL, OnCompletion, this, dwError);
  if (eStart != CCompletionWorkers::eStarted) {
    Shutdown();
    Fail(pnError, pnSysError,
         eStart == CCompletionWorkers::ePortFailed ? Zel::Net::eCompletionPortFailed : Zel::Net::eWorkerThreadFailed,
         int32_t(dwError));
    return false;
  }
  // The address of ConnectEx has to be asked for through a socket, so one is made just for this.
  // The pointer is kept over a Shutdown, and a later Init skips the step. If the lookup fails,
  // connects go through the connect thread.
  if (m_pfnConnectEx == nullptr) {
    const SOCKET s = CreateSocket();
    GUID guid = WSAID_CONNECTEX;
    DWORD dwBytes = 0;
    if (s == INVALID_SOCKET || WSAIoctl(s, SIO_GET_EXTENSION_FUNCTION_POINTER, &guid, sizeof guid,
                                        &m_pfnConnectEx, sizeof m_pfnConnectEx, &dwBytes, nullptr,
                                        nullptr) != 0) {
      m_pfnConnectEx = nullptr;
      m_bUseConnectThread = true;
    }
    if (s != INVALID_SOCKET) {
      CSingleLock lock(&m_socketLock, TRUE);
      // CreateSocket entered the socket in the table, and no connection owns it. Left there, the
      // entry would never go away and Shutdown would wait for ever for the table to empty.
      m_sockets.Delete(uint64_t(s));
      closesocket(s);
    }
  }
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  // ConnectEx came with Windows XP, version 5.1. So 5.0 (Windows 2000) and below take the connect
  // thread, while 5.1 and above keep ConnectEx unless the thread is forced or the lookup failed.
  if (m_bForceConnectThread || version.dwMajorVersion < 5 ||
      (version.dwMajorVersion == 5 && version.dwMinorVersion == 0)) {
    m_bUseConnectThread = true;
  }
  // Has to follow the choice above, since m_bUseConnectThread decides whether the connect thread
  // is started at all.
  if (!StartOwnThreads()) {
    const DWORD dwThreadError = GetLastError();
    Shutdown();
    Fail(pnError, pnSysError, Zel::Net::eWorkerThreadFailed, int32_t(dwThreadError));
    return false;
  }
  // The result is not tested: without the table m_pLocalAddresses is null and Init still succeeds.
  BuildLocalAddressTable(&m_pLocalAddresses);
  return true;
}

HANDLE CZelAsyncSocket::StartThread(LPTHREAD_START_ROUTINE pfnProc, void* pParam) {
  DWORD dwId = 0;
  return CreateThread(nullptr, 0, pfnProc, pParam, 0, &dwId);
}

// Starts the connect thread, if used, and the event thread. On false some events or the connect
// thread may already exist; Init then calls Shutdown, which clears them through StopOwnThreads.
// The slots and the running flag are set before the thread is created, so it finds them ready.
bool CZelAsyncSocket::StartOwnThreads() {
  if (m_bUseConnectThread) {
    for (int i = 0; i < kConnectSlots; ++i) {
      m_connectEvents[size_t(i)].Reset(WSACreateEvent());
      if (!m_connectEvents[size_t(i)]) return false;
      m_ahConnectSlots[i] = 0;
    }
    m_bConnectThreadRunning = true;
    m_connectThread.Reset(StartThread(ConnectThread, this));
    if (!m_connectThread) return false;
  }
  // StopOwnThreads sets this event even if no dispatch thread ever ran to consume it. A leftover
  // signal would make the new thread quit after its first pass.
  ResetEvent(m_dispatchStop.Get());
  m_dispatchThread.Reset(StartThread(EventDispatchThread, this));
  return bool(m_dispatchThread);
}

// The running flag is cleared before the event of slot 0 is set, so the woken connect thread sees
// that it must end. The connect events are released only after the join, when that thread can no
// longer wait on them.
void CZelAsyncSocket::StopOwnThreads() {
  if (m_connectThread) {
    m_bConnectThreadRunning = false;
    WSASetEvent(m_connectEvents[0].Get());
    Zel::Net::JoinThread(m_connectThread);
  }
  for (Zel::Net::COwnedHandle& event : m_connectEvents) event.Reset();
  // Signalled before the queue is closed, so that a dispatch thread coming out of Get finds the
  // stop event set at its next check.
  SetEvent(m_dispatchStop.Get());
  m_events.Close();
  Zel::Net::JoinThread(m_dispatchThread);
}

// Closes every socket so that the pending operations fail on the workers, which then end their
// connections. Connections with nothing pending would never be ended that way, so they are ended
// here with an event of their own.
void CZelAsyncSocket::CloseEverything() {
  CSingleLock lock(&m_connectionLock, TRUE);
  // Handles are kept rather than pointers: RaiseFinal changes the table and lets go of the lock
  // during the callback, so neither the walk nor a saved pointer would stay valid.
  std::vector<TConnectionHandle> idle;
  DWORD nHandle = 0;
  TConnection* pConnection = nullptr;
  for (int n = m_connections.GetFirst(nHandle, pConnection); n != 0; n = m_connections.GetNext(nHandle, pConnection)) {
    // Marked closed too, so that no later operation posts on the handle,
    // which the system may already have given to another socket.
    CloseSocketOf(pConnection);
    if (pConnection->nKind == eKindListen) {
      // The socket lock is taken inside the connection lock. Keep to this order wherever both are
      // held; the reverse could deadlock.
      CSingleLock socketLock(&m_socketLock, TRUE);
      for (SOCKET s : pConnection->aAcceptSockets) {
        uint32_t nState = 0;
        if (s != INVALID_SOCKET && m_sockets.Find(uint64_t(s), nState) && nState == kSocketOpen) {
          CancelPendingIo(s);
          closesocket(s);
          // The entry stays in the table as closed. FailedCompletion deletes it when the accept
          // posted on this socket comes back.
          m_sockets.Update(uint64_t(s), kSocketClosed);
        }
      }
    }
    // A connection with nothing outstanding that is not closing has no
    // operation left to fail: a connect waiting on the connect thread.
    if (pConnection->nOutstanding == 0 && pConnection->nPendingAccepts == 0 && !pConnection->bClosing &&
        !pConnection->bFinalRaised) {
      idle.push_back(pConnection->hConnection);
    }
  }
  // Each final event releases the lock for its callback, so every other
  // connection is looked up afresh.
  for (TConnectionHandle hIdle : idle) {
    TConnection* pIdle = Lookup(hIdle);
    if (pIdle == nullptr || pIdle->nOutstanding != 0 || pIdle->bClosing || pIdle->bFinalRaised) continue;
    pIdle->bClosing = true;
    // The final event follows the kind: a connect that never finished reports an error, a listener
    // reports that it stopped, and other connections report closed.
    const int32_t nEvent = pIdle->nKind == eKindOutgoing ? Zel::Net::eConnectError
                           : pIdle->nKind == eKindListen ? Zel::Net::eListenStopped
                                                         : Zel::Net::eClosed;
    RaiseFinal(nEvent, pIdle, "::Shutdown - connection ended", Zel::Net::eShutdownInProgress, 0);
  }
}

bool CZelAsyncSocket::Shutdown() {
  // Makes repeated calls harmless, including the one from the destructor after an explicit
  // Shutdown.
  if (!m_bInitialized) return true;
  {
    // Listen and Connect check the flag and register their connection in
    // one step under this lock: each either finishes before the sweep
    // below, which then ends its connection, or fails with error 23.
    CSingleLock lock(&m_connectionLock, TRUE);
    m_bShuttingDown = true;
  }
  // Every connection ends once its operations have failed on the closed
  // sockets, and its socket then leaves the table. The sweep runs again
  // while the table does not empty, so nothing can keep Shutdown waiting.
  for (;;) {
    CloseEverything();
    {
      CSingleLock lock(&m_socketLock, TRUE);
      if (m_sockets.GetCount() == 0) break;
    }
    // ReleaseSocket or FailedCompletion sets the event when the last entry leaves the table. After
    // one second without it, the loop sweeps again.
    if (WaitForSingleObject(m_socketTableEmpty.Get(), 1000) == WAIT_OBJECT_0) break;
  }
  // The workers may stop only now: until the table was empty they were still needed to take back
  // the failed operations and raise the final events.
  m_workers.Stop();
  WSACleanup();
  {
    CSingleLock lock(&m_recordLock, TRUE);
    while (!m_freeRecords.IsEmpty()) m_recordPool.Free(m_freeRecords.RemoveHead());
  }
  m_timerQueue.Stop();
  StopOwnThreads();
  m_bInitialized = false;
  m_bShuttingDown = false;
  free(m_pLocalAddresses);
  m_pLocalAddresses = nullptr;
  return true;
}

// --- Sockets, records and connections ------------------------------------------

SOCKET CZelAsyncSocket::CreateSocket() {
  // A handle value still in the table belongs to a connection whose socket
  // was closed but which still waits for its final event: such a value is
  // held aside, so no new socket of the engine shares it.
  SOCKET aHeld[kMaxSocketCollisions];
  int nHeld = 0;
  // Held from creating the socket to entering it. CloseSocketOf closes and marks a handle under
  // the same lock, so a value the system hands out again is not found here still marked open.
  CSingleLock lock(&m_socketLock, TRUE);
  SOCKET s = INVALID_SOCKET;
  for (;;) {
    // WSA_FLAG_OVERLAPPED is needed for the overlapped calls made on the socket, such as WSASend
    // and DisconnectEx with a record. The sockets are IPv4 only.
    s = WSASocketA(AF_INET, SOCK_STREAM, 0, nullptr, 0, WSA_FLAG_OVERLAPPED);
    if (s == INVALID_SOCKET) break;
    uint32_t nState = 0;
    if (!m_sockets.Find(uint64_t(s), nState)) {
      m_sockets.Insert(uint64_t(s), kSocketOpen);
      break;
    }
    // Ten colliding handles can be held aside. An eleventh collision is closed too, and the call
    // fails with WSAEMFILE.
    if (nHeld == kMaxSocketCollisions) {
      closesocket(s);
      s = INVALID_SOCKET;
      WSASetLastError(WSAEMFILE);
      break;
    }
    aHeld[nHeld++] = s;
  }
  // The closesocket calls below may change the last error, which the caller reads when the result
  // is INVALID_SOCKET.
  const int nError = WSAGetLastError();
  for (int i = 0; i < nHeld; ++i) closesocket(aHeld[i]);
  WSASetLastError(nError);
  return s;
}

// Closes the handle but leaves its value in the table, marked closed, so CreateSocket avoids it
// until ReleaseSocket deletes it. Pending operations then fail and come back through the workers.
// A second call does nothing.
void CZelAsyncSocket::CloseSocketOf(TConnection* pConnection) {
  if (pConnection->socket == INVALID_SOCKET || pConnection->bSocketClosed) return;
  CSingleLock lock(&m_socketLock, TRUE);
  uint32_t nState = 0;
  if (m_sockets.Find(uint64_t(pConnection->socket), nState) && nState == kSocketOpen) {
    // Wine leaves a send pending for ever on a connection the peer reset,
    // even after the socket is closed; cancelling completes it.
    CancelPendingIo(pConnection->socket);
    closesocket(pConnection->socket);
    m_sockets.Update(uint64_t(pConnection->socket), kSocketClosed);
  }
  pConnection->bSocketClosed = true;
}

bool CZelAsyncSocket::IsSocketOpen(SOCKET s) {
  CSingleLock lock(&m_socketLock, TRUE);
  uint32_t nState = 0;
  return s != INVALID_SOCKET && m_sockets.Find(uint64_t(s), nState) && nState == kSocketOpen;
}

// Last step of a socket's life: takes its value out of the table, after which the engine may use
// the value again. RaiseFinal and FreeConnection both call it; the second call finds
// INVALID_SOCKET and returns.
void CZelAsyncSocket::ReleaseSocket(TConnection* pConnection) {
  if (pConnection->socket == INVALID_SOCKET) return;
  CSingleLock lock(&m_socketLock, TRUE);
  uint32_t nState = 0;
  if (m_sockets.Find(uint64_t(pConnection->socket), nState)) {
    // An entry marked closed must not be closed again: the system may have given the same handle
    // value to another socket since.
    if (nState == kSocketOpen) closesocket(pConnection->socket);
    m_sockets.Delete(uint64_t(pConnection->socket));
  }
  pConnection->socket = INVALID_SOCKET;
  pConnection->bSocketClosed = true;
  // Wakes Shutdown once the last entry has gone. Outside a shutdown an empty table is an ordinary
  // state and is not signalled.
  if (m_bShuttingDown && m_sockets.GetCount() == 0) SetEvent(m_socketTableEmpty.Get());
}

// Gives out a record for one operation and counts it on the connection, or returns null with a
// reason: 1 for the caller's send limit, 2 for a closing connection, 3 for the fixed write bounds.
// The counters belong under m_connectionLock, which Send and CloseConnection hold here. A record
// whose operation could not be posted must go back through FreeRecord, or the connection never
// ends.
CZelAsyncSocket::TOverLappedData* CZelAsyncSocket::AllocRecord(int32_t nKind, TConnection* pConnection,
                                                               int32_t nAcceptSlot, uint32_t nLength,
                                                               int* pnReason) {
  // The test is made before this write is counted: with a limit of 4, a fifth write still passes
  // (4 > 4 is false) and a sixth is refused. The value -1 means no limit.
  if (nKind == eOpWrite && m_nSendLimit != -1 &&
      pConnection->anOutstanding[eOpWrite - 1] > uint32_t(m_nSendLimit)) {
    *pnReason = 1;
    return nullptr;
  }
  // A socket the engine has closed takes no new operation: its handle may
  // already belong to another socket of the process.
  if (pConnection->bClosing || pConnection->bSocketClosed) {
    *pnReason = 2;
    return nullptr;
  }
  // A peer that does not read leaves the writes pending: they are bounded.
  if (nKind == eOpWrite && (pConnection->anOutstanding[eOpWrite - 1] >= kMaxPendingWrites ||
                            nLength > kMaxPendingWriteBytes - pConnection->nPendingWriteBytes)) {
    *pnReason = 3;
    // Reason 3 covers both the number of writes and their bytes. The byte test subtracts the
    // pending bytes from the bound instead of adding the new length to them, so a huge length
    // cannot wrap round and pass.
    return nullptr;
  }
  TOverLappedData* pRecord = nullptr;
  {
    CSingleLock lock(&m_recordLock, TRUE);
    ++m_nRecordsInUse;
    if (!m_freeRecords.IsEmpty()) {
      pRecord = m_freeRecords.RemoveHead();
    } else {
      pRecord = static_cast<TOverLappedData*>(m_recordPool.Alloc());
    }
  }
  // A reused record still holds the state of its last operation, and an OVERLAPPED must be cleared
  // before it is posted again. The inline buffer is left as it is, to spare clearing it each time.
  memset(pRecord, 0, offsetof(TOverLappedData, abInline));
  pRecord->nKind = nKind;
  pRecord->socket = pConnection->socket;
  // A plain pointer is enough: the record counts in nOutstanding, and FreeConnection does not
  // delete a connection while that is above 0.
  pRecord->pConnection = pConnection;
  pRecord->nAcceptSlot = nKind == eOpAccept ? nAcceptSlot : -1;
  if (nKind == eOpRead || nKind == eOpWrite) {
    // Data that fits abInline stays inside the record; longer data gets a heap block, which
    // FreeRecord deletes.
    pRecord->pHeap = nLength > sizeof pRecord->abInline ? new uint8_t[nLength] : nullptr;
    pRecord->buffer.buf = reinterpret_cast<char*>(pRecord->pHeap != nullptr ? pRecord->pHeap : pRecord->abInline);
    pRecord->buffer.len = nLength;
  }
  // From here on the record holds the connection alive. The operation kinds start at 1, hence the
  // index nKind - 1.
  ++pConnection->nOutstanding;
  ++pConnection->anOutstanding[nKind - 1];
  if (nKind == eOpWrite) pConnection->nPendingWriteBytes += nLength;
  if (nKind == eOpDisconnect) pConnection->bDisconnectPending = true;
  return pRecord;
}

// Undoes the counting of AllocRecord and returns how many operations the connection still has. On
// 0 the caller has taken back the last one, and most handlers then raise the final event. The
// record must not be touched afterwards, as another operation may already be using it.
uint32_t CZelAsyncSocket::FreeRecord(TOverLappedData* pRecord) {
  TConnection* pConnection = pRecord->pConnection;
  --pConnection->nOutstanding;
  --pConnection->anOutstanding[pRecord->nKind - 1];
  // Takes off what AllocRecord added, so buffer.len of a write must not change while the write is
  // pending.
  if (pRecord->nKind == eOpWrite) pConnection->nPendingWriteBytes -= pRecord->buffer.len;
  if (pRecord->nKind == eOpDisconnect) pConnection->bDisconnectPending = false;
  delete[] pRecord->pHeap;
  pRecord->pHeap = nullptr;
  {
    CSingleLock lock(&m_recordLock, TRUE);
    --m_nRecordsInUse;
    if (m_freeRecords.GetCount() <= kMaxFreeRecords) {
      m_freeRecords.AddTail(pRecord);
    } else {
      m_recordPool.Free(pRecord);
    }
  }
  return pConnection->nOutstanding;
}

// The new connection has no handle and is in no table until EnterConnection adds it.
CZelAsyncSocket::TConnection* CZelAsyncSocket::NewConnection(int32_t nKind) {
  auto* pConnection = new TConnection;
  pConnection->nKind = nKind;
  return pConnection;
}

bool CZelAsyncSocket::EnterConnection(TConnection* pConnection) {
  // Handles count up, skipping 0 and every handle still in use.
  TConnection* pOther = nullptr;
  while (m_hNextConnection == 0 || m_connections.Find(m_hNextConnection, pOther)) ++m_hNextConnection;
  pConnection->hConnection = m_hNextConnection++;
  // The handle is set before the insert, which files the connection under it. On false the
  // connection is not in the table and still belongs to the caller.
  return m_connections.Insert(pConnection->hConnection, pConnection) != 0;
}

// Call it with m_connectionLock held, and use the pointer only while the lock stays held. A
// connection whose final event is being delivered has left this table, so calls made with its
// handle from that callback report an invalid handle.
CZelAsyncSocket::TConnection* CZelAsyncSocket::Lookup(TConnectionHandle hConnection) {
  TConnection* pConnection = nullptr;
  if (hConnection == 0 || !m_connections.Find(hConnection, pConnection)) return nullptr;
  return pConnection;
}

CZelAsyncSocket::TConnection* CZelAsyncSocket::LookupForCall(TConnectionHandle hConnection, int32_t* pnError,
                                                             int32_t* pnSysError) {
  TConnection* pConnection = Lookup(hConnection);
  if (pConnection == nullptr) {
    Fail(pnError, pnSysError, hConnection == 0 ? Zel::Net::eInvalidNullHandle : Zel::Net::eInvalidHandle, 0);
  }
  return pConnection;
}

bool CZelAsyncSocket::CheckRunning(int32_t* pnError, int32_t* pnSysError) {
  if (!m_bInitialized) {
    Fail(pnError, pnSysError, Zel::Net::eNotInitialized, 0);
    return false;
  }
  if (m_bShuttingDown) {
    Fail(pnError, pnSysError, Zel::Net::eShutdownInProgress, 0);
    return false;
  }
  return true;
}

// Frees memory only. The socket and the table entries must have been dealt with before.
void CZelAsyncSocket::ForgetConnection(TConnection* pConnection) {
  FreeReference(pConnection->pListenReference, pConnection->nListenReferenceLength);
  FreeReference(pConnection->pReference, pConnection->nReferenceLength);
  delete pConnection;
}

// Does nothing while an operation or accept is pending, as their records still point to the
// connection. The operation that comes back last reaches this again through RaiseFinal. The slot
// and socket are released first because both steps still read the connection.
void CZelAsyncSocket::FreeConnection(TConnection* pConnection) {
  if (pConnection->nOutstanding != 0 || pConnection->nPendingAccepts != 0) return;
  m_connections.Delete(pConnection->hConnection);
  EmptyConnectSlot(pConnection->hConnection);
  ReleaseSocket(pConnection);
  ForgetConnection(pConnection);
}

// Takes the three locks one after another, never two together, so the figures may belong to
// slightly different moments.
void CZelAsyncSocket::GetRecordPoolStats(TSocketPoolStats& stats) {
  {
    CSingleLock lock(&m_recordLock, TRUE);
    m_recordPool.GetStats(stats.pool);
    stats.nRecordsInUse = m_nRecordsInUse;
    stats.nRecordsFree = int(m_freeRecords.GetCount());
  }
  {
    CSingleLock lock(&m_connectionLock, TRUE);
    stats.nConnections = m_connections.GetCount();
  }
  CSingleLock lock(&m_socketLock, TRUE);
  stats.nSockets = m_sockets.GetCount();
}

// --- Workers -------------------------------------------------------------------

void CZelAsyncSocket::OnCompletion(void* pOwner, BOOL bOk, DWORD dwBytes, OVERLAPPED* pOverlapped) {
  // The port returns the address of the OVERLAPPED that was posted. The cast back to the record
  // works only while that is the record's first member.
  static_cast<CZelAsyncSocket*>(pOwner)->Complete(bOk, dwBytes, reinterpret_cast<TOverLappedData*>(pOverlapped));
}

// Runs on a worker for each finished operation. Good reads go to ReadSignal without the connection
// lock; everything else is handled under it.
void CZelAsyncSocket::Complete(BOOL bOk, DWORD dwBytes, TOverLappedData* pRecord) {
  if (bOk && pRecord->nKind == eOpRead) {
    ReadSignal(pRecord, dwBytes);
    return;
  }
  int nError = 0;
  if (!bOk) {
    DWORD dwTransferred = 0;
    DWORD dwFlags = 0;
    // Must be read before any other call can replace it.
    nError = int(GetLastError());
    // Asks Winsock for its own error code in place of the port's system code. If the socket has
    // already been closed the answer is WSAENOTSOCK, which says nothing about the cause, so the
    // first code is kept.
    if (!WSAGetOverlappedResult(pRecord->socket, &pRecord->overlapped, &dwTransferred, FALSE, &dwFlags) &&
        WSAGetLastError() != WSAENOTSOCK) {
      nError = WSAGetLastError();
    }
  }
  CSingleLock lock(&m_connectionLock, TRUE);
  if (!bOk) {
    FailedCompletion(pRecord, nError);
    return;
  }
  switch (pRecord->nKind) {
    case eOpAccept: AcceptSignal(pRecord); break;
    case eOpWrite: WriteSignal(pRecord, -1); break;
    case eOpDisconnect: DisconnectSignal(pRecord); break;
    case eOpConnect: StartConnection(pRecord->pConnection, pRecord); break;
    default: break;
  }
}

// Handles an operation that failed, by kind of connection. A listener ends when its last accept
// has gone, a failed connect ends the attempt, and on a connected socket the first failure closes
// the socket so that the rest fail too. Runs under m_connectionLock.
void CZelAsyncSocket::FailedCompletion(TOverLappedData* pRecord, int nError) {
  TConnection* pConnection = pRecord->pConnection;
  char szText[160];
  if (pConnection->nKind == eKindListen) {
    const int nSlot = pRecord->nAcceptSlot;
    // The accept's own socket leaves the table here, and its slot is emptied. As this may be the
    // last entry during a shutdown, the empty event is set here as well as in ReleaseSocket.
    if (pRecord->nKind == eOpAccept && nSlot >= 0) {
      CSingleLock lock(&m_socketLock, TRUE);
      const SOCKET s = pConnection->aAcceptSockets[nSlot];
      uint32_t nState = 0;
      if (s != INVALID_SOCKET && m_sockets.Find(uint64_t(s), nState)) {
        if (nState == kSocketOpen) closesocket(s);
        m_sockets.Delete(uint64_t(s));
      }
      pConnection->aAcceptSockets[nSlot] = INVALID_SOCKET;
      --pConnection->nPendingAccepts;
      if (m_bShuttingDown && m_sockets.GetCount() == 0) SetEvent(m_socketTableEmpty.Get());
    }
    // Other accepts are still posted, so the listener goes on and only this record is returned.
    if (pConnection->nPendingAccepts > 0) {
      FreeRecord(pRecord);
      return;
    }
    CloseSocketOf(pConnection);
    pConnection->bClosing = true;
    if (FreeRecord(pRecord) == 0) {
      snprintf(szText, sizeof szText, "Plek 1-WaterMark = 0 - [%d,%d,%d,%d,%d,%d], LastError = %d",
               pConnection->nPendingAccepts, pConnection->bClosing, pConnection->bDisconnectPending,
               int(pConnection->nFraming), pConnection->nKeepAliveState, pConnection->bClosedByWatchdog, nError);
      RaiseFinal(Zel::Net::eListenStopped, pConnection, szText, Zel::Net::eNoMoreAcceptsPosted, nError);
    }
    return;
  }
  if (pConnection->nKind == eKindOutgoing && pRecord->nKind == eOpConnect) {
    // The socket is not closed here: RaiseFinal releases it before the event goes out.
    pConnection->bClosing = true;
    snprintf(szText, sizeof szText, "::StartConnection - ConnectEx failed with error : %d", nError);
    if (FreeRecord(pRecord) == 0) RaiseFinal(Zel::Net::eConnectError, pConnection, szText, Zel::Net::eConnextExFailed, nError);
    return;
  }
  // The connection is broken: its other operations fail once the socket
  // is closed, and the last one to come back ends it.
  pConnection->bClosing = true;
  CloseSocketOf(pConnection);
  // WriteSignal frees the record itself and raises the final event if it was the last, so nothing
  // may follow here.
  if (pRecord->nKind == eOpWrite) {
    WriteSignal(pRecord, nError);
    return;
  }
  // Only the last operation reports the end. With one read and two writes pending, the first two
  // failures leave 2 and then 1, and the third reaches 0 and raises eClosed.
  if (FreeRecord(pRecord) != 0) return;
  KillKeepAlive(pConnection->hConnection);
  if (pConnection->bClosedByWatchdog) {
    snprintf(szText, sizeof szText,
             "::WorkerThread - Read - Closed by watchdog, Handle = %u: SocketErrorCode = %d",
             pConnection->hConnection, nError);
    RaiseFinal(Zel::Net::eClosed, pConnection, szText, Zel::Net::eEndByWatchdog, nError);
  } else {
    snprintf(szText, sizeof szText,
             "::WorkerThread - Read - Closed by local shutdown, Handle = %u: SocketErrorCode = %d",
             pConnection->hConnection, nError);
    RaiseFinal(Zel::Net::eClosed, pConnection, szText, Zel::Net::eClosedByLocalParty, nError);
  }
}

// --- Sending ---------------------------------------------------------------------

bool CZelAsyncSocket::Send(TConnectionHandle hConnection, const void* pData, uint32_t nLength, const uint32_t* pTag,
                           int32_t* pnError, int32_t* pnSysError) {
  // Held from the lookup until WSASend returns. The connection cannot be freed meanwhile, frames
  // are posted in the order in which senders got the lock, and a fast completion waits in Complete
  // until this call has finished with the record.
  CSingleLock lock(&m_connectionLock, TRUE);
  TConnection* pConnection = LookupForCall(hConnection, pnError, pnSysError);
  if (pConnection == nullptr) return false;
  const int32_t nFraming = pConnection->nFraming;
  if (nFraming < Zel::Net::eFramingTyped || nFraming > Zel::Net::eFramingInclusive) {
    Fail(pnError, pnSysError, Zel::Net::eUnknownConnectionType, 0);
    return false;
  }
  if (nFraming == Zel::Net::eFramingLength && nLength == 0) {
    // The bare header of an empty framing-2 message is a ping to the peer.
    Fail(pnError, pnSysError, Zel::Net::eWSASendFailed, WSAEINVAL);
    return false;
  }
  if (nLength > Zel::Net::kMaxFramePayload) {
    // The peer would end the connection on it (and above 4 GiB - 6 its
    // frame's length would not fit the record).
    Fail(pnError, pnSysError, Zel::Net::eWSASendFailed, WSAEMSGSIZE);
    return false;
  }
  int nReason = 0;
  // The cast loses nothing only because the payload was bounded above.
  const uint32_t nFramed = uint32_t(Zel::Net::FramedLength(nFraming, nLength));
  TOverLappedData* pRecord = AllocRecord(eOpWrite, pConnection, -1, nFramed, &nReason);
  if (pRecord == nullptr) {
    if (nReason == 1) {
      // The system error field carries the limit itself here, not an error code.
      Fail(pnError, pnSysError, Zel::Net::eMaxOpenSendBuffer, m_nSendLimit);
    } else if (nReason == 3) {
      // The count is reported even when it was the byte bound that refused the write.
      Fail(pnError, pnSysError, Zel::Net::eMaxOpenSendBuffer, int32_t(kMaxPendingWrites));
    } else {
      Fail(pnError, pnSysError, Zel::Net::eSocketFailedShutdown, 0);
    }
    return false;
  }
  Zel::Net::BuildFrame(nFraming, pData, nLength, reinterpret_cast<uint8_t*>(pRecord->buffer.buf));
  // The tag is stored before the send is posted, as WriteSignal reads it on completion to decide
  // whether to notify the owner.
  if (pTag != nullptr) {
    pRecord->nTag = *pTag;
    pRecord->bHasTag = true;
  }
  DWORD dwSent = 0;
  // WSA_IO_PENDING is a success. Whether the send finishes at once or later, its completion comes
  // through the port and WriteSignal frees the record. On any other error no completion follows,
  // so the record is freed here.
  if (WSASend(pRecord->socket, &pRecord->buffer, 1, &dwSent, 0, &pRecord->overlapped, nullptr) == SOCKET_ERROR) {
    const int nError = WSAGetLastError();
    if (nError != WSA_IO_PENDING) {
      FreeRecord(pRecord);
      Fail(pnError, pnSysError, Zel::Net::eWSASendFailed, nError);
      return false;
    }
  }
  return true;
}

// Ends a write, good or failed. Complete passes -1 for a good one, FailedCompletion the error
// code; the value only goes into the final event.
void CZelAsyncSocket::WriteSignal(TOverLappedData* pRecord, int nError) {
  TConnection* pConnection = pRecord->pConnection;
  DWORD dwSent = 0;
  DWORD dwFlags = 0;
  WSAGetOverlappedResult(pRecord->socket, &pRecord->overlapped, &dwSent, FALSE, &dwFlags);
  if (m_bNotifySends && pRecord->bHasTag) {
    // The record stays outstanding through the call, so the connection does too.
    DispatchData(Zel::Net::eSendBufferNotification, pConnection, nullptr, dwSent, pRecord->nTag, 0, 0);
  }
  // While another operation is pending the connection either lives on or will be ended by that
  // operation. Only a write that leaves nothing behind goes on to raise the end.
  if (FreeRecord(pRecord) != 0) return;
  pConnection->bClosing = true;
  KillKeepAlive(pConnection->hConnection);
  char szText[120];
  if (pConnection->bClosedByWatchdog) {
    snprintf(szText, sizeof szText, "::WriteSignal - Closed by Watchdog, Last error = %d", nError);
    RaiseFinal(Zel::Net::eClosed, pConnection, szText, Zel::Net::eEndByWatchdog, nError);
  } else {
    snprintf(szText, sizeof szText, "::WriteSignal - Closed by local party or remote party, Last error = %d", nError);
    RaiseFinal(Zel::Net::eClosed, pConnection, szText, Zel::Net::eClosedByLocalOrRemoteParty, nError);
  }
}

// --- Closing ---------------------------------------------------------------------

bool CZelAsyncSocket::CallDisconnectEx(SOCKET s, OVERLAPPED* pOverlapped) {
  // The address of DisconnectEx is fetched on the first close and kept. If the lookup fails, the
  // error of WSAIoctl is left for CloseConnection to read, which then closes the socket outright.
  if (m_pfnDisconnectEx == nullptr) {
    GUID guid = WSAID_DISCONNECTEX;
    DWORD dwBytes = 0;
    if (WSAIoctl(s, SIO_GET_EXTENSION_FUNCTION_POINTER, &guid, sizeof guid, &m_pfnDisconnectEx,
                 sizeof m_pfnDisconnectEx, &dwBytes, nullptr, nullptr) != 0) {
      m_pfnDisconnectEx = nullptr;
      return false;
    }
  }
  return m_pfnDisconnectEx(s, pOverlapped, 0, 0) != FALSE;
}

// Closes in an orderly way with DisconnectEx where the socket is connected, and by closing the
// handle where it is not. The final event comes later on another thread, never from inside this
// call.
bool CZelAsyncSocket::CloseConnection(TConnectionHandle hConnection, int32_t* pnError, int32_t* pnSysError) {
  KillKeepAlive(hConnection);
  CSingleLock lock(&m_connectionLock, TRUE);
  TConnection* pConnection = LookupForCall(hConnection, pnError, pnSysError);
  if (pConnection == nullptr) return false;
  if (pConnection->nOutstanding != 0 && pConnection->bDisconnectPending) {
    Fail(pnError, pnSysError, Zel::Net::eCloseAlreadyInProgress, 0);
    return false;
  }
  // The connection is already ending; closing the socket makes any operation still pending fail,
  // which hurries the end along.
  if (pConnection->bClosing) {
    CloseSocketOf(pConnection);
    Fail(pnError, pnSysError, Zel::Net::eShutdownInProgress, 0);
    return false;
  }
  // The seconds since the connect, or -1 for a socket never connected
  // (Wine answers both as Windows does). A socket the engine has closed is
  // not asked: its handle may be another socket's by now.
  DWORD dwConnectTime = 0xFFFFFFFF;
  int nLength = sizeof dwConnectTime;
  const bool bConnected = !pConnection->bSocketClosed &&
                          getsockopt(pConnection->socket, SOL_SOCKET, SO_CONNECT_TIME,
                                     reinterpret_cast<char*>(&dwConnectTime), &nLength) == 0 &&
                          dwConnectTime != 0xFFFFFFFF;
  // Listeners come this way too: closing the socket makes their accepts fail, and FailedCompletion
  // then reports that listening stopped.
  if (!bConnected) {
    // The outstanding operations fail on the workers and end the connection.
    CloseSocketOf(pConnection);
    pConnection->bClosing = true;
    if (pConnection->nOutstanding == 0) {
      // A connect waiting on the connect thread has nothing to fail.
      EmptyConnectSlot(hConnection);
      // Queued rather than raised, so the callback runs on the dispatch thread and not inside the
      // caller's own call.
      QueueEvent(Zel::Net::eConnectError, pConnection, "CloseConnection - connect abandoned",
                 Zel::Net::eConnextExFailed, 0);
    }
    return true;
  }
  int nReason = 0;
  TOverLappedData* pRecord = AllocRecord(eOpDisconnect, pConnection, -1, 0, &nReason);
  if (pRecord == nullptr) {
    Fail(pnError, pnSysError, Zel::Net::eSocketFailedShutdown, 0);
    return false;
  }
  // Done at once or pending, the completion still comes through the port:
  // the disconnect record stays until then.
  if (CallDisconnectEx(pConnection->socket, &pRecord->overlapped) || WSAGetLastError() == WSA_IO_PENDING) {
    return true;
  }
  const int nError = WSAGetLastError();
  CloseSocketOf(pConnection);
  pConnection->bClosing = true;
  // With other operations pending, their failure on the closed socket ends the connection. With
  // none left, the event has to be queued here. Either way the connection is ending although the
  // call returns false.
  if (FreeRecord(pRecord) == 0) {
    QueueEvent(Zel::Net::eClosed, pConnection, "CloseConnection = ERROR USING DisconnextEx",
               Zel::Net::eDisConnectExFailed, 0);
  }
  Fail(pnError, pnSysError, Zel::Net::eDisConnectExFailed, nError);
  return false;
}

// The disconnect has completed. If a read or write is still pending, that operation raises the
// final event once it fails; otherwise it is raised here.
void CZelAsyncSocket::DisconnectSignal(TOverLappedData* pRecord) {
  TConnection* pConnection = pRecord->pConnection;
  pConnection->bClosing = true;
  if (FreeRecord(pRecord) != 0) {
    // The disconnected socket ends its read; close it so that it does.
    CloseSocketOf(pConnection);
    return;
  }
  KillKeepAlive(pConnection->hConnection);
  if (pConnection->bClosedByWatchdog) {
    RaiseFinal(Zel::Net::eClosed, pConnection, "::DisconnectSignal - Closed by Watchdog", Zel::Net::eEndByWatchdog, 0);
  } else {
    RaiseFinal(Zel::Net::eClosed, pConnection, "::DisconnectSignal - Closed by local party",
               Zel::Net::eClosedByLocalParty, 0);
  }
}

// The abrupt counterpart of CloseConnection: it closes the socket at once, with no DisconnectEx.
// Pending operations fail and end the connection; with none pending, the final event is queued.
bool CZelAsyncSocket::EndConnection(TConnectionHandle hConnection, int32_t* pnError, int32_t* pnSysError) {
  KillKeepAlive(hConnection);
  CSingleLock lock(&m_connectionLock, TRUE);
  TConnection* pConnection = LookupForCall(hConnection, pnError, pnSysError);
  if (pConnection == nullptr) return false;
  if (pConnection->bClosing) {
    CloseSocketOf(pConnection);
    Fail(pnError, pnSysError, Zel::Net::eShutdownInProgress, 0);
    return false;
  }
  CloseSocketOf(pConnection);
  pConnection->bClosing = true;
  if (pConnection->nOutstanding == 0) {
    EmptyConnectSlot(hConnection);
    QueueEvent(Zel::Net::eClosed, pConnection, "EndConnection = IMMEDIATE CLOSE", 0, 0);
  }
  return true;
}

// --- Events ----------------------------------------------------------------------

void CZelAsyncSocket::DispatchEvent(int32_t nEvent, TConnection* pConnection, const char* pszText, int32_t nError,
                                    int32_t nSysError) {
  // The length passed on includes the closing zero: "abc" gives 4, and a null text becomes an
  // empty string of length 1.
  const char* pszData = pszText != nullptr ? pszText : "";
  DispatchData(nEvent, pConnection, pszData, uint32_t(strlen(pszData) + 1), 0, nError, nSysError);
}

void CZelAsyncSocket::DispatchData(int32_t nEvent, TConnection* pConnection, const void* pData, uint32_t nLength,
                                   uint32_t nTag, int32_t nError, int32_t nSysError) {
  // Everything the callback needs is read while the lock is still held. The references are passed
  // as pointers into memory the connection owns, so the caller must see to it that the connection
  // outlives the call.
  const int32_t nPort = pConnection->nPort;
  const TConnectionHandle hConnection = pConnection->hConnection;
  void* pListenReference = pConnection->pListenReference;
  const int32_t nListenReferenceLength = pConnection->nListenReferenceLength;
  void* pReference = pConnection->pReference;
  const int32_t nReferenceLength = pConnection->nReferenceLength;
  // The lock is given up so that the callback can call the engine, and other threads can go on,
  // without a deadlock. The caller must hold it on entry. It holds it again on return, but the
  // connection's state may have changed in between.
  m_connectionLock.Unlock();
  OnEvent(nEvent, nPort, hConnection, pListenReference, nListenReferenceLength, pReference, nReferenceLength, pData,
          nLength, nTag, nError, nSysError);
  m_connectionLock.Lock();
}

// Ends a connection: at most one final event goes out, and the connection is freed once nothing is
// pending. Call it with m_connectionLock held; it lets go of the lock during the callback, and the
// connection must not be used after it returns.
void CZelAsyncSocket::RaiseFinal(int32_t nEvent, TConnection* pConnection, const char* pszText, int32_t nError,
                                 int32_t nSysError) {
  if (pConnection->bFinalRaised) {
    // The last operation came back after the final event: free the record
    // without a second event.
    FreeConnection(pConnection);
    return;
  }
  // Set before the callback gives up the lock, so that an operation or queued event arriving
  // meanwhile cannot raise a second final event.
  pConnection->bFinalRaised = true;
  KillStallTimer(pConnection);
  // The handle is invalid from the final event on: the record leaves the
  // table first and only the event's own callback still finds it.
  EmptyConnectSlot(pConnection->hConnection);
  m_connections.Delete(pConnection->hConnection);
  // OnEvent looks here when the handle is no longer in the main table; without this entry the
  // connection's own callback and context would not be found for its last event.
  m_finishing.Insert(pConnection->hConnection, pConnection);
  // Its socket goes before the owner hears of the end, so the engine is
  // idle by the time the last final event arrives.
  if (pConnection->nOutstanding == 0 && pConnection->nPendingAccepts == 0) ReleaseSocket(pConnection);
  DispatchEvent(nEvent, pConnection, pszText, nError, nSysError);
  m_finishing.Delete(pConnection->hConnection);
  FreeConnection(pConnection);
}

// Hands a final event to the dispatch thread. It carries the handle, not the pointer, because the
// connection may have gone by then, and a copy of the text, cut to fit szText.
void CZelAsyncSocket::QueueEvent(int32_t nEvent, TConnection* pConnection, const char* pszText, int32_t nError,
                                 int32_t nSysError) {
  TSocketEvent event = {};
  event.nEvent = nEvent;
  event.hConnection = pConnection->hConnection;
  snprintf(event.szText, sizeof event.szText, "%s", pszText != nullptr ? pszText : "");
  event.nError = nError;
  event.nSysError = nSysError;
  m_events.Put(event);
}

DWORD WINAPI CZelAsyncSocket::EventDispatchThread(LPVOID pParam) {
  static_cast<CZelAsyncSocket*>(pParam)->DispatchQueuedEvents();
  return 0;
}

void CZelAsyncSocket::DispatchQueuedEvents() {
  for (;;) {
    TSocketEvent event;
    if (m_events.Get(event, 0xFFFFFFFF) == eQueueDone) {
      // Taken before the lookup and kept into RaiseFinal, so the connection cannot disappear
      // between the test and the event.
      CSingleLock lock(&m_connectionLock, TRUE);
      TConnection* pConnection = Lookup(event.hConnection);
      // A connection that has ended meanwhile drops the event.
      if (pConnection != nullptr && pConnection->nOutstanding == 0 && !pConnection->bFinalRaised) {
        RaiseFinal(event.nEvent, pConnection, event.szText, event.nError, event.nSysError);
      }
    }
    // A wait of 0 only looks at the event. It is checked after each pass, whether or not Get
    // delivered something.
    if (WaitForSingleObject(m_dispatchStop.Get(), 0) == WAIT_OBJECT_0) return;
  }
}

// Picks the callback in this order: the connection's own, the engine's short one, the engine's
// long one. The short form receives no error codes. With none set, the event is dropped.
void CZelAsyncSocket::OnEvent(int32_t nEvent, int32_t nPort, TConnectionHandle hConnection, void* pListenReference,
                              int32_t nListenReferenceLength, void* pReference, int32_t nReferenceLength,
                              const void* pData, uint32_t nLength, uint32_t nTag, int32_t nError,
                              int32_t nSysError) {
  TLongEventCallback pfnConnection = nullptr;
  void* pConnectionContext = nullptr;
  {
    // Held only to read the callback and context; the callback itself runs after the lock has been
    // released.
    CSingleLock lock(&m_connectionLock, TRUE);
    TConnection* pConnection = Lookup(hConnection);
    if (pConnection == nullptr) m_finishing.Find(hConnection, pConnection);
    if (pConnection != nullptr) {
      pfnConnection = pConnection->pfnCallback;
      pConnectionContext = pConnection->pContext;
    }
  }
  // The context is chosen apart from the callback: an engine-wide callback receives the
  // connection's context if one is set, and a connection's own callback receives the engine's if
  // it has none.
  void* pContext = pConnectionContext != nullptr ? pConnectionContext : m_pContext;
  if (pfnConnection != nullptr) {
    pfnConnection(pContext, this, nEvent, nPort, hConnection, pListenReference, nListenReferenceLength, pReference,
                  nReferenceLength, pData, nLength, nTag, nError, nSysError);
  } else if (m_pfnShortCallback != nullptr) {
    m_pfnShortCallback(pContext, this, nEvent, nPort, hConnection, pListenReference, nListenReferenceLength,
                       pReference, nReferenceLength, pData, nLength, nTag);
  } else if (m_pfnLongCallback != nullptr) {
    m_pfnLongCallback(pContext, this, nEvent, nPort, hConnection, pListenReference, nListenReferenceLength,
                      pReference, nReferenceLength, pData, nLength, nTag, nError, nSysError);
  }
}
