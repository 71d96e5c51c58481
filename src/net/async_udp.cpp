/*
 * Sends and receives UDP and raw IPv4 datagrams in one of two modes chosen in Init. The
 * asynchronous mode posts overlapped records whose completions the workers handle, posting each
 * receive again; the synchronous mode gives each socket its own receiving thread. m_socketLock
 * guards the socket and thread tables, m_recordLock the records. Each opening gets a serial,
 * because the system reuses handle values and a late completion must not touch a newer socket.
 * Init has to come first; Shutdown closes the sockets and waits for the records or threads to
 * finish.
 */
#include "net/async_udp.h"

#include <ws2tcpip.h>

#include <cstdlib>
#include <cstring>

#include "net/cancel_pending_io.h"
#include "net/local_addresses.h"
#include "net/socket_texts.h"

using Zel::Net::CCompletionWorkers;

namespace {

constexpr int kOperationReceive = 1;
constexpr int kOperationSend = 2;
constexpr int kMaxFreeRecords = 512;
// With the first bind this allows up to 102 attempts when the caller leaves the port open.
constexpr int kRandomPortRetries = 101;
constexpr int kResetRetries = 4;
// Wine completes the receives of a socket closed under them with this code
// where Windows gives ERROR_OPERATION_ABORTED.
constexpr DWORD kWineClosedUnderReceive = 676;

}  // namespace

CAsyncUdp::CAsyncUdp() { m_recordPool.Init(sizeof(TOverLappedData), false, true); }

CAsyncUdp::~CAsyncUdp() {
  // Waits until no record is in use, so the free list emptied next holds whatever was not already
  // given back to the pool.
  Shutdown();
  for (POSITION pos = m_freeRecords.GetHeadPosition(); pos != nullptr;) m_recordPool.Free(m_freeRecords.GetNext(pos));
  m_freeRecords.RemoveAll();
  m_recordPool.FreeAll();
  free(m_pLocalAddresses);
}

void CAsyncUdp::Fail(int32_t* pnError, int32_t* pnSysError, int32_t nError, int32_t nSysError) {
  if (pnError != nullptr) *pnError = nError;
  if (pnSysError != nullptr) *pnSysError = nSysError;
}

CString CAsyncUdp::GetErrorText(int32_t nError, int32_t nSysError) {
  return CString(Zel::Net::UdpErrorText(nError, nSysError).c_str());
}

bool CAsyncUdp::Init(bool bSyncMode, UdpReceiveCallback pfnReceive, UdpErrorCallback pfnError, void* pUser,
                     int nWorkers, int nThreadPriority, int32_t* pnError, int32_t* pnSysError) {
  if (m_bInitialized) {
    Fail(pnError, pnSysError, eAlreadyInitialized, 0);
    return false;
  }
  m_bSyncMode = bSyncMode;
  m_nPriority = nThreadPriority;
  m_pfnReceive = pfnReceive;
  m_pfnError = pfnError;
  m_pUser = pUser;
  WSADATA wsa;
  const int nStartup = WSAStartup(MAKEWORD(2, 2), &wsa);
  // Returns without Shutdown: a WSAStartup that failed must not be paired with a WSACleanup.
  if (nStartup != 0) {
    Fail(pnError, pnSysError, eStartupFailed, nStartup);
    return false;
  }
  char szHost[81] = {};
  // The byte held back keeps the zeroed buffer terminated even when a name fills the rest.
  if (gethostname(szHost, sizeof szHost - 1) == 0) m_strHostName = szHost;
  // The table outlives Shutdown, so a later Init reuses it; the destructor frees it.
  if (m_pLocalAddresses == nullptr) m_pLocalAddresses = BuildLocalAddressTable();
  // Set before the workers start, because Shutdown does nothing on an object not marked as
  // initialized and must clean up if the start fails.
  m_bInitialized = true;
  m_bShuttingDown = false;
  if (m_bSyncMode) return true;

  DWORD dwError = 0;
  const CCompletionWorkers::EStart eStart = m_workers.Start(nWorkers, m_nPriority, OnCompletion, this, dwError);
  if (eStart != CCompletionWorkers::eStarted) {
    Shutdown();
    Fail(pnError, pnSysError, eStart == CCompletionWorkers::ePortFailed ? eCompletionPortFailed : eWorkerThreadFailed,
         int32_t(dwError));
    return false;
  }
  return true;
}

bool CAsyncUdp::Shutdown() {
  if (!m_bInitialized) return true;
  // Raised before the sockets close, so that the failures this causes reach no error callback and
  // no new record is handed out.
  m_bShuttingDown = true;
  m_bInitialized = false;
  {
    CSingleLock lock(&m_socketLock, TRUE);
    uint64_t nSocket = 0;
    uint64_t nSerial = 0;
    for (int n = m_sockets.GetFirst(nSocket, nSerial); n != 0; n = m_sockets.GetNext(nSocket, nSerial)) {
      StopReceiving(nSerial);
      closesocket(SOCKET(nSocket));
    }
    // Emptied under the same lock as the closing. A worker that gets an aborted receive then finds
    // no socket to post on and frees the record, which is what the wait below needs.
    m_sockets.RemoveAll();
  }
  if (!m_bSyncMode) {
    bool bWait = false;
    {
      CSingleLock lock(&m_recordLock, TRUE);
      if (m_hIdleEvent == nullptr) m_hIdleEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
      // Reset and count share the lock with FreeRecord: a last record freed earlier is seen in the
      // count, one freed later sets the event after this reset.
      ResetEvent(m_hIdleEvent);
      bWait = m_nRecordsInUse > 0;
    }
    // The workers are stopped only after this wait, since it is they who free the outstanding
    // records.
    if (bWait) WaitForSingleObject(m_hIdleEvent, INFINITE);
    m_workers.Stop();
  } else {
    // The threads, stopped above, end once back in their loop; they are
    // waited for outside the lock, which a thread that is about to end
    // may still ask for (it then sees the shutdown and leaves).
    CList<TRecvThreadData*, TRecvThreadData*> threads;
    {
      CSingleLock lock(&m_socketLock, TRUE);
      uint64_t nSerial = 0;
      TRecvThreadData* pThread = nullptr;
      for (int n = m_threads.GetFirst(nSerial, pThread); n != 0; n = m_threads.GetNext(nSerial, pThread)) {
        threads.AddTail(pThread);
      }
      // During a shutdown the threads leave their data alone, so each entry copied above is
      // deleted exactly once, below.
      m_threads.RemoveAll();
    }
    while (!threads.IsEmpty()) {
      TRecvThreadData* pThread = threads.RemoveHead();
      WaitForSingleObject(pThread->hThread, INFINITE);
      CloseHandle(pThread->hThread);
      delete pThread;
    }
  }
  WSACleanup();
  m_bShuttingDown = false;
  return true;
}

uint16_t CAsyncUdp::GetRandomPort() {
  if (!m_bInitialized) return 0;
  // The counter gives two calls within the same clock tick different seeds.
  const unsigned nSeed = unsigned(GetTickCount()) + m_nRandomCounter++;
  srand(nSeed);
  const unsigned a = unsigned(rand());
  const unsigned b = unsigned(rand());
  // The result lies between 10000 and 65534, clear of the low, commonly assigned ports.
  return uint16_t(10000 + (a * b) % 55535);
}

uint64_t CAsyncUdp::SerialOf(SOCKET s) {
  CSingleLock lock(&m_socketLock, TRUE);
  uint64_t nSerial = 0;
  // 0 stands for a socket that is not in the table.
  return m_sockets.Find(uint64_t(s), nSerial) ? nSerial : 0;
}

// Creates, configures and binds a socket, enters it in the table and starts receiving. Port 0 asks
// for a random one, which pnBoundPort reports. A failure after the socket was created closes it
// and sets pSocket to INVALID_SOCKET; the earlier failures leave pSocket untouched.
bool CAsyncUdp::OpenSocket(uint16_t nPort, SOCKET* pSocket, int nReceiveBuffer, int nReceivesToPost,
                           int nProtocol, bool bReuseAddress, const sockaddr_in* pBindAddress, int32_t* pnError,
                           int32_t* pnSysError, uint16_t* pnBoundPort) {
  if (!m_bInitialized) {
    Fail(pnError, pnSysError, eNotInitialized, 0);
    return false;
  }
  // Overlapped in both modes: the synchronous mode's threads, too, post a
  // receive that can be cancelled before the socket is closed.
  const DWORD dwFlags = WSA_FLAG_OVERLAPPED;
  SOCKET s = INVALID_SOCKET;
  if (nProtocol == IPPROTO_UDP) {
    s = WSASocketA(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, dwFlags);
  } else if (nProtocol == kRawWithHeader) {
    s = WSASocketA(AF_INET, SOCK_RAW, IPPROTO_RAW, nullptr, 0, dwFlags);
    if (s != INVALID_SOCKET) {
      DWORD dwOn = 1;
      // With this option the data passed to a send begins with the IP header, which the caller has
      // to build.
      setsockopt(s, IPPROTO_IP, IP_HDRINCL, reinterpret_cast<const char*>(&dwOn), sizeof dwOn);
    }
  } else {
    s = WSASocketA(AF_INET, SOCK_RAW, nProtocol, nullptr, 0, dwFlags);
  }
  if (s == INVALID_SOCKET) {
    Fail(pnError, pnSysError, eSocketFailed, WSAGetLastError());
    return false;
  }
  // The error codes are arguments, so WSAGetLastError is read before closesocket can change it.
  auto FailAndClose = [&](int32_t nError, int32_t nSysError) {
    closesocket(s);
    if (pSocket != nullptr) *pSocket = INVALID_SOCKET;
    Fail(pnError, pnSysError, nError, nSysError);
    return false;
  };
  if (bReuseAddress) {
    BOOL bOn = TRUE;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&bOn), sizeof bOn);
  }
  // Requests up to 8192 bytes leave the system's own buffer size in force.
  if (nReceiveBuffer > 8192) {
    int nReadBack = 0;
    int nLength = sizeof nReadBack;
    if (setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&nReceiveBuffer),
                   sizeof nReceiveBuffer) != 0 ||
        getsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&nReadBack), &nLength) != 0) {
      return FailAndClose(eSocketOptionFailed, WSAGetLastError());
    }
    // The size must be granted exactly; any other value read back fails the opening, with system
    // error 0 because no call failed.
    if (nReadBack != nReceiveBuffer) return FailAndClose(eSocketOptionFailed, 0);
  }
  DWORD dwDontFragment = 1;
  // Asks that datagrams too large for the path be dropped instead of split. The result is ignored,
  // so the socket also opens where the option is not supported.
  setsockopt(s, IPPROTO_IP, IP_DONTFRAGMENT, reinterpret_cast<const char*>(&dwDontFragment), sizeof dwDontFragment);
  // Tied to the port before any receive is posted, so that every completion reaches the workers.
  if (!m_bSyncMode && CreateIoCompletionPort(reinterpret_cast<HANDLE>(s), m_workers.Port(), 0, 0) == nullptr) {
    return FailAndClose(eCompletionPortFailed, int32_t(GetLastError()));
  }
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = pBindAddress != nullptr ? pBindAddress->sin_addr.s_addr : htonl(INADDR_ANY);
  uint16_t nBound = nPort != 0 ? nPort : GetRandomPort();
  address.sin_port = htons(nBound);
  int nBind = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  // Only a random port that is in use is tried again; a port the caller named, or another error,
  // fails at once.
  for (int nTry = 0; nBind != 0 && nPort == 0 && WSAGetLastError() == WSAEADDRINUSE && nTry < kRandomPortRetries;
       ++nTry) {
    nBound = GetRandomPort();
    address.sin_port = htons(nBound);
    nBind = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  if (nBind != 0) return FailAndClose(eBindFailed, WSAGetLastError());
  if (pnBoundPort != nullptr) *pnBoundPort = nBound;

  uint64_t nSerial = 0;
  {
    // Entered before any receive is posted, so that a failing receive can
    // tell this opening of the handle from a later one.
    CSingleLock lock(&m_socketLock, TRUE);
    nSerial = m_nNextSerial++;
    m_sockets.Insert(uint64_t(s), nSerial);
  }
  auto Forget = [&]() {
    // Leaves the table before the handle is closed, so that no lookup can find a value the system
    // may have given away again.
    CSingleLock lock(&m_socketLock, TRUE);
    m_sockets.Delete(uint64_t(s));
  };
  if (!m_bSyncMode) {
    for (int i = 0; i < nReceivesToPost; ++i) {
      TOverLappedData* pRecord = AllocRecord(kOperationReceive, s, kInlineBytes);
      if (pRecord == nullptr) {
        // The object began to shut down: the socket would be left behind.
        Forget();
        return FailAndClose(eShuttingDown, 0);
      }
      pRecord->nLocalPort = nBound;
      pRecord->nSocketSerial = nSerial;
      const int nResult = PostReceive(pRecord);
      if (nResult != 0) {
        // A post that failed queues no completion, so the record is freed here.
        FreeRecord(pRecord);
        // Receives posted by earlier rounds complete once the socket closes; the workers then find
        // it gone from the table and free those records.
        Forget();
        return FailAndClose(eRecvFromFailed, nResult);
      }
    }
  } else {
    auto* pThread = new TRecvThreadData{false, s, nBound, nSerial, this, nullptr};
    DWORD dwId = 0;
    // Suspended until its handle is stored and its table entry made: a thread that ends by itself
    // closes that handle and deletes that entry.
    pThread->hThread = CreateThread(nullptr, 0, ReceiveThread, pThread, CREATE_SUSPENDED, &dwId);
    if (pThread->hThread == nullptr) {
      const DWORD dwError = GetLastError();
      delete pThread;
      Forget();
      return FailAndClose(eWorkerThreadFailed, int32_t(dwError));
    }
    {
      CSingleLock lock(&m_socketLock, TRUE);
      m_threads.Insert(nSerial, pThread);
    }
    SetThreadPriority(pThread->hThread, m_nPriority);
    ResumeThread(pThread->hThread);
  }
  if (pSocket != nullptr) *pSocket = s;
  return true;
}

bool CAsyncUdp::CloseSocket(SOCKET s, int32_t* pnError, int32_t* pnSysError) {
  if (!m_bInitialized) {
    Fail(pnError, pnSysError, eNotInitialized, 0);
    return false;
  }
  CSingleLock lock(&m_socketLock, TRUE);
  uint64_t nSerial = 0;
  // An unknown socket counts as closed already, so closing one twice succeeds.
  if (!m_sockets.Find(uint64_t(s), nSerial)) return true;
  StopReceiving(nSerial);
  m_sockets.Delete(uint64_t(s));
  // In the asynchronous mode this is what ends the posted receives; their completions find no
  // table entry and free the records.
  closesocket(s);
  return true;
}

// Closes the socket only if the handle still belongs to the opening the record was posted on. When
// several records of one socket fail, the first closes it and the rest find nothing to do.
void CAsyncUdp::CloseSocketOf(const TOverLappedData* pRecord) {
  CSingleLock lock(&m_socketLock, TRUE);
  uint64_t nSerial = 0;
  if (m_sockets.Find(uint64_t(pRecord->socket), nSerial) && nSerial == pRecord->nSocketSerial) {
    m_sockets.Delete(uint64_t(pRecord->socket));
    closesocket(pRecord->socket);
  }
}

bool CAsyncUdp::SendTo(SOCKET s, const sockaddr_in* pTo, const void* pData, int nLength, int32_t* pnError,
                       int32_t* pnSysError) {
  if (!m_bInitialized) {
    Fail(pnError, pnSysError, eNotInitialized, 0);
    return false;
  }
  if (nLength < 0) {
    Fail(pnError, pnSysError, eSendToFailed, WSAEINVAL);
    return false;
  }
  if (m_bSyncMode) {
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(s, &writable);
    timeval zero = {0, 0};
    // The zero timeout makes this a test that does not wait: a full send buffer gives
    // eSendWouldBlock and the datagram is not sent. Winsock ignores the first argument.
    if (select(0, nullptr, &writable, nullptr, &zero) != 1) {
      Fail(pnError, pnSysError, eSendWouldBlock, WSAGetLastError());
      return false;
    }
    if (sendto(s, static_cast<const char*>(pData), nLength, 0, reinterpret_cast<const sockaddr*>(pTo),
               sizeof *pTo) == SOCKET_ERROR) {
      Fail(pnError, pnSysError, eSendToFailed, WSAGetLastError());
      return false;
    }
    return true;
  }
  TOverLappedData* pRecord = AllocRecord(kOperationSend, s, uint32_t(nLength));
  if (pRecord == nullptr) {
    Fail(pnError, pnSysError, eShuttingDown, 0);
    return false;
  }
  // The data is copied because the send may still be under way after the return, when the caller
  // is free to reuse its buffer.
  memcpy(pRecord->buffer.buf, pData, size_t(nLength));
  DWORD dwSent = 0;
  if (WSASendTo(s, &pRecord->buffer, 1, &dwSent, 0, reinterpret_cast<const sockaddr*>(pTo), sizeof *pTo,
                &pRecord->overlapped, nullptr) == SOCKET_ERROR) {
    const int nError = WSAGetLastError();
    // A pending send and one done at once both queue a completion, which frees the record. Only a
    // real failure queues none.
    if (nError != WSA_IO_PENDING) {
      FreeRecord(pRecord);
      Fail(pnError, pnSysError, eSendToFailed, nError);
      return false;
    }
  }
  // Success means that the system took the datagram, not that it arrived.
  return true;
}

CAsyncUdp::TOverLappedData* CAsyncUdp::AllocRecord(int32_t nOperation, SOCKET s, uint32_t nLength) {
  if (m_bShuttingDown) return nullptr;
  TOverLappedData* pRecord = nullptr;
  {
    CSingleLock lock(&m_recordLock, TRUE);
    // Counted under the lock that Shutdown uses to decide whether it has to wait.
    ++m_nRecordsInUse;
    if (!m_freeRecords.IsEmpty()) {
      pRecord = m_freeRecords.RemoveHead();
      // Winsock needs a clean OVERLAPPED for each operation; the other fields a reused record
      // depends on are set below.
      memset(&pRecord->overlapped, 0, sizeof pRecord->overlapped);
    } else {
      pRecord = static_cast<TOverLappedData*>(m_recordPool.Alloc());
      memset(static_cast<void*>(pRecord), 0, sizeof *pRecord);
    }
  }
  pRecord->nOperation = nOperation;
  pRecord->socket = s;
  // Data up to kInlineBytes lives in the record itself, which spares an allocation; larger data
  // gets a block that FreeRecord deletes.
  pRecord->pHeap = nLength > kInlineBytes ? new uint8_t[nLength] : nullptr;
  pRecord->buffer.buf = reinterpret_cast<char*>(pRecord->pHeap != nullptr ? pRecord->pHeap : pRecord->abInline);
  pRecord->buffer.len = nLength;
  pRecord->nFromLength = sizeof pRecord->from;
  // Looked up after m_recordLock is released, so the two locks are not nested here.
  pRecord->nSocketSerial = SerialOf(s);
  return pRecord;
}

void CAsyncUdp::FreeRecord(TOverLappedData* pRecord) {
  delete[] pRecord->pHeap;
  pRecord->pHeap = nullptr;
  CSingleLock lock(&m_recordLock, TRUE);
  --m_nRecordsInUse;
  // Records are kept for reuse up to a limit, so a burst does not hold its memory in the list
  // afterwards.
  if (m_freeRecords.GetCount() <= kMaxFreeRecords) {
    m_freeRecords.AddTail(pRecord);
  } else {
    m_recordPool.Free(pRecord);
  }
  // Wakes Shutdown when the last record comes back; the count and this test stay under one lock,
  // so the signal cannot be missed.
  if (m_bShuttingDown && m_nRecordsInUse == 0 && m_hIdleEvent != nullptr) SetEvent(m_hIdleEvent);
}

void CAsyncUdp::GetRecordStats(int& nInUse, int& nFree, TBlockPoolStats& pool) {
  CSingleLock lock(&m_recordLock, TRUE);
  nInUse = m_nRecordsInUse;
  nFree = int(m_freeRecords.GetCount());
  m_recordPool.GetStats(pool);
}

// Returns 0 when a completion will follow, and the record then belongs to the system until it
// does. With any other result the caller still owns the record.
int CAsyncUdp::PostReceive(TOverLappedData* pRecord) {
  DWORD dwFlags = 0;
  DWORD dwReceived = 0;
  // Winsock overwrites this length with the size of the sender's address, so it is set again for
  // each post.
  pRecord->nFromLength = sizeof pRecord->from;
  // A closed socket's handle may already belong to another socket of the
  // process: post only while the socket is still this opening of ours (it
  // cannot be closed while the lock is held).
  CSingleLock lock(&m_socketLock, TRUE);
  uint64_t nSerial = 0;
  if (!m_sockets.Find(uint64_t(pRecord->socket), nSerial) || nSerial != pRecord->nSocketSerial) {
    return WSAENOTSOCK;
  }
  if (WSARecvFrom(pRecord->socket, &pRecord->buffer, 1, &dwReceived, &dwFlags,
                  reinterpret_cast<sockaddr*>(&pRecord->from), &pRecord->nFromLength, &pRecord->overlapped,
                  nullptr) == SOCKET_ERROR) {
    const int nError = WSAGetLastError();
    // An oversized datagram fails the call at once, yet its completion is
    // still queued (a warning status): the record stays posted.
    if (nError != WSA_IO_PENDING && nError != WSAEMSGSIZE) return nError;
  }
  return 0;
}

void CAsyncUdp::OnCompletion(void* pOwner, BOOL bOk, DWORD dwBytes, OVERLAPPED* pOverlapped) {
  // The cast needs the OVERLAPPED to sit at the very start of TOverLappedData.
  static_cast<CAsyncUdp*>(pOwner)->Complete(bOk, dwBytes, reinterpret_cast<TOverLappedData*>(pOverlapped));
}

void CAsyncUdp::Complete(BOOL bOk, DWORD dwBytes, TOverLappedData* pRecord) {
  if (bOk) {
    if (pRecord->nOperation == kOperationReceive) {
      OnReceiveCompleted(pRecord, dwBytes);
    } else {
      FreeRecord(pRecord);
    }
    return;
  }
  // Read before any other call can replace the failed operation's code.
  const DWORD dwError = GetLastError();
  switch (dwError) {
    case ERROR_PORT_UNREACHABLE:
    case WSAENOTSOCK:
    case WSAECONNRESET:
    case WSAEMSGSIZE:
    case ERROR_OPERATION_ABORTED:
    case kWineClosedUnderReceive:
    case ERROR_MORE_DATA:  // Wine's code for an oversized datagram
      // An ICMP error of an earlier send, an oversized datagram or a
      // closed socket: post the receive again (or find it closed).
      if (pRecord->nOperation == kOperationReceive) {
        // Zero bytes skips the receive callback and goes straight to the new post.
        OnReceiveCompleted(pRecord, 0);
      } else {
        FreeRecord(pRecord);
      }
      break;
    // An error not listed above retires the record: a receive reports it first, a send ends
    // quietly.
    default:
      if (pRecord->nOperation == kOperationReceive) {
        char szText[80];
        wsprintfA(szText, "Socket Closed(End Of Post) with error %lu", dwError);
        OnSocketError(pRecord->socket, pRecord->nLocalPort, szText);
      }
      FreeRecord(pRecord);
      break;
  }
}

void CAsyncUdp::OnReceiveCompleted(TOverLappedData* pRecord, DWORD dwBytes) {
  if (dwBytes > 0) {
    // The callback must copy what it wants to keep, because the same buffer is posted again as
    // soon as it returns.
    OnReceive(pRecord->socket, pRecord->nLocalPort, &pRecord->from,
              reinterpret_cast<const uint8_t*>(pRecord->buffer.buf), int(dwBytes));
  }
  memset(&pRecord->overlapped, 0, sizeof pRecord->overlapped);
  int nError = PostReceive(pRecord);
  // Winsock reports an unreachable port hit by an earlier send as WSAECONNRESET on a receive. The
  // socket itself still works, so up to four more posts are tried before giving up on it.
  for (int nTry = 0; nError == WSAECONNRESET && nTry < kResetRetries; ++nTry) nError = PostReceive(pRecord);
  if (nError == 0) return;
  CString strAddress;
  uint16_t nPort = 0;
  AddressToText(&pRecord->from, &nPort, strAddress);
  char szText[128];
  wsprintfA(szText, "Socket Closed(ReadSignal) with error %d [addr=%s]", nError, strAddress.GetString());
  OnSocketError(pRecord->socket, pRecord->nLocalPort, szText);
  CloseSocketOf(pRecord);
  FreeRecord(pRecord);
}

DWORD WINAPI CAsyncUdp::ReceiveThread(LPVOID pParam) {
  auto* pThread = static_cast<TRecvThreadData*>(pParam);
  pThread->pOwner->Receive(pThread);
  return 0;
}

// Runs one socket's receiving in the synchronous mode. Datagrams that are already waiting form a
// run, bracketed by the batch callback: with three waiting it gets true, three datagrams are
// handed over, and the fourth receive is pending, so it gets false before the thread sleeps.
void CAsyncUdp::Receive(TRecvThreadData* pThread) {
  TSyncReceive& receive = pThread->receive;
  int nInRun = 0;  // datagrams handed over in the run under way
  auto EndRun = [&]() {
    if (nInRun > 0 && m_pfnBatch != nullptr) m_pfnBatch(m_pUser, false);
    nInRun = 0;
  };
  bool bFailed = false;
  for (;;) {
    DWORD dwBytes = 0;
    int nError = 0;
    ESyncReceive eResult = PostSyncReceive(pThread, dwBytes, nError);
    if (eResult == eSyncPending) {
      // Nothing is waiting: the run ends before the thread waits.
      EndRun();
      eResult = WaitSyncReceive(pThread, dwBytes, nError);
    }
    // A receive that was stopped, or one that brought a datagram just
    // before, ends the thread.
    if (eResult == eSyncStopped || pThread->bStop || m_bShuttingDown) break;
    if (eResult == eSyncFailed) {
      // Only a socket that is gone ends the thread; an oversized datagram or
      // the ICMP error of an earlier send is dropped.
      if (nError == WSAENOTSOCK || nError == WSANOTINITIALISED || nError == WSAEINVAL) {
        bFailed = true;
        break;
      }
      continue;
    }
    if (dwBytes == 0) continue;  // an empty datagram: nothing to hand over
    if (nInRun == 0 && m_pfnBatch != nullptr) m_pfnBatch(m_pUser, true);
    OnReceive(pThread->socket, pThread->nLocalPort, &receive.from, receive.abBuffer, int(dwBytes));
    // Cutting the run here closes batches under a steady stream too, where no receive would ever
    // be pending.
    if (++nInRun == kMaxReceiveRun) EndRun();
  }
  EndRun();
  if (m_bShuttingDown) return;
  // Only a socket lost by itself is reported; a thread told to stop ends silently.
  if (bFailed && m_pfnError != nullptr) m_pfnError(m_pUser, this, pThread->socket, -1, "");
  CSingleLock lock(&m_socketLock, TRUE);
  // Asked again under the lock to settle who frees the data. Either the thread removes its entry
  // before Shutdown collects the table, or Shutdown has it and does the freeing.
  if (m_bShuttingDown) return;
  m_threads.Delete(pThread->nSocketSerial);
  // Closing the handle does not end the running thread; it only gives up the reference that nobody
  // will wait on now.
  CloseHandle(pThread->hThread);
  delete pThread;
}

CAsyncUdp::ESyncReceive CAsyncUdp::PostSyncReceive(TRecvThreadData* pThread, DWORD& dwBytes, int& nError) {
  // CloseSocket and Shutdown stop the thread and close its socket under
  // this lock: a receive posted under it is posted on this thread's socket,
  // never on one that was given the handle since.
  CSingleLock lock(&m_socketLock, TRUE);
  if (pThread->bStop || m_bShuttingDown) return eSyncStopped;
  TSyncReceive& receive = pThread->receive;
  // The event must be unset while a receive is pending, since WaitSyncReceive and StopReceiving
  // both wait for it.
  ResetEvent(receive.overlapped.hEvent);
  // May live on the stack although the receive can outlast this call: Winsock captures the
  // descriptor before it returns. The bytes themselves go to the thread's own buffer.
  WSABUF buffer = {sizeof receive.abBuffer, reinterpret_cast<char*>(receive.abBuffer)};
  DWORD dwFlags = 0;
  receive.nFromLength = sizeof receive.from;
  const int nResult = WSARecvFrom(pThread->socket, &buffer, 1, &dwBytes, &dwFlags,
                                  reinterpret_cast<sockaddr*>(&receive.from), &receive.nFromLength,
                                  &receive.overlapped, nullptr);
  nError = nResult == 0 ? 0 : WSAGetLastError();
  if (nError == WSA_IO_PENDING) return eSyncPending;
  // Done at once: none pending, whatever the call did with the event.
  SetEvent(receive.overlapped.hEvent);
  return nResult == 0 ? eSyncDone : eSyncFailed;
}

CAsyncUdp::ESyncReceive CAsyncUdp::WaitSyncReceive(TRecvThreadData* pThread, DWORD& dwBytes, int& nError) {
  TSyncReceive& receive = pThread->receive;
  // Waits without m_socketLock, so that CloseSocket and Shutdown can take it and cancel this
  // receive. A cancelled one returns as eSyncFailed, and Receive then sees bStop and ends.
  WaitForSingleObject(receive.overlapped.hEvent, INFINITE);
  DWORD dwFlags = 0;
  if (WSAGetOverlappedResult(pThread->socket, &receive.overlapped, &dwBytes, FALSE, &dwFlags)) return eSyncDone;
  nError = WSAGetLastError();
  return eSyncFailed;
}

void CAsyncUdp::StopReceiving(uint64_t nSocketSerial) {
  TRecvThreadData* pThread = nullptr;
  if (!m_bSyncMode || !m_threads.Find(nSocketSerial, pThread)) return;
  // A receive still pending when its socket is closed may never complete
  // under Wine, which finishes it through the socket's handle: a handle
  // that another socket of the process may already hold. So the receive is
  // cancelled and waited for while the handle is still this socket's. The
  // thread posts no other once stopped (it posts under the same lock).
  pThread->bStop = true;
  if (CancelPendingIo(pThread->socket, &pThread->receive.overlapped)) {
    WaitForSingleObject(pThread->receive.overlapped.hEvent, INFINITE);
  }
}

void CAsyncUdp::OnReceive(SOCKET s, uint16_t nLocalPort, const sockaddr_in* pFrom, const uint8_t* pData,
                          int nLength) {
  // Runs on a completion worker or a socket's own thread, so the callback must cope with calls
  // from several threads at once.
  if (m_pfnReceive != nullptr) m_pfnReceive(m_pUser, this, s, nLocalPort, pFrom, pData, nLength);
}

void CAsyncUdp::OnSocketError(SOCKET s, uint16_t nLocalPort, const char* pszText) {
  // Silent during a shutdown, when closing the sockets makes the pending receives fail on purpose.
  if (m_pfnError != nullptr && m_bInitialized && !m_bShuttingDown) {
    m_pfnError(m_pUser, this, s, int(nLocalPort), pszText);
  }
}

// Looks up a host name or dotted address and takes the first IPv4 result. The call blocks until
// the lookup ends, and pAddress is written only on success.
bool CAsyncUdp::ResolveAddress(LPCTSTR pszHost, uint16_t nPort, sockaddr_in* pAddress, int32_t* pnError,
                               int32_t* pnSysError) {
  char szPort[8];
  wsprintfA(szPort, "%u", unsigned(nPort));
  addrinfo hints = {};
  hints.ai_family = AF_INET;
  addrinfo* pResult = nullptr;
  const int nResult = getaddrinfo(pszHost, szPort, &hints, &pResult);
  for (const addrinfo* p = pResult; nResult == 0 && p != nullptr; p = p->ai_next) {
    if (p->ai_family != AF_INET) continue;
    memcpy(pAddress, p->ai_addr, sizeof *pAddress);
    pAddress->sin_family = AF_INET;
    pAddress->sin_port = htons(nPort);
    freeaddrinfo(pResult);
    return true;
  }
  if (pResult != nullptr) freeaddrinfo(pResult);
  // A lookup that succeeds without an IPv4 entry has no error code of its own, so
  // WSAHOST_NOT_FOUND is reported in place of 0.
  Fail(pnError, pnSysError, eHostNameFailed, nResult != 0 ? nResult : WSAHOST_NOT_FOUND);
  return false;
}

bool CAsyncUdp::AddressToText(const sockaddr_in* pAddress, uint16_t* pnPort, CString& strText) {
  if (pnPort != nullptr) *pnPort = ntohs(pAddress->sin_port);
  // In host order the first octet is the top byte, so the shifts give the usual dotted order.
  const uint32_t nAddress = ntohl(pAddress->sin_addr.s_addr);
  strText.Format("%u.%u.%u.%u", (nAddress >> 24) & 0xFF, (nAddress >> 16) & 0xFF, (nAddress >> 8) & 0xFF,
                 nAddress & 0xFF);
  return true;
}
