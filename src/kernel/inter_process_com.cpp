#include "kernel/inter_process_com.h"

#include <cstring>

namespace {

// Every name of the channel lives in the session's namespace.
std::string LocalName(const std::string& strName) { return "Local\\" + strName; }

// The largest pool: its length field and spare word must fit a 32-bit size.
constexpr uint32_t kMaxPoolSize = 0x7FFFFFF0u;

bool Acquired(DWORD dwResult) { return dwResult == WAIT_OBJECT_0 || dwResult == WAIT_ABANDONED; }

// The protectors are held only for a moment while a side opens or closes,
// but for good while both sides are connected: an opener that cannot have
// them within this time finds both sides taken.
constexpr DWORD kProtectorWaitMs = 5000;

bool AcquiredBoth(DWORD dwResult) {
  return dwResult == WAIT_OBJECT_0 || dwResult == WAIT_OBJECT_0 + 1 || dwResult == WAIT_ABANDONED_0 ||
         dwResult == WAIT_ABANDONED_0 + 1;
}

void CloseIfOpen(HANDLE& h) {
  if (h) CloseHandle(h);
  h = nullptr;
}

}  // namespace

CInterProcessCom::CInterProcessCom()
    : m_hStateLock(CreateMutexA(nullptr, FALSE, nullptr)),
      m_hGateLock(CreateMutexA(nullptr, FALSE, nullptr)),
      m_hQueued(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      m_hWake(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {
  m_hWorker = CreateThread(nullptr, 0, WorkerThread, this, 0, nullptr);
}

CInterProcessCom::~CInterProcessCom() {
  Close();
  EnterCaller();
  m_bQuit = true;
  LeaveCaller();
  if (m_hWorker) {
    WaitForSingleObject(m_hWorker, INFINITE);
    CloseHandle(m_hWorker);
  }
  CloseIfOpen(m_hQueued);
  CloseIfOpen(m_hWake);
  CloseIfOpen(m_hGateLock);
  CloseIfOpen(m_hStateLock);
}

// A caller passes the gate and wakes the worker, so that it gets the state
// lock before the worker's next pass.
void CInterProcessCom::EnterCaller() {
  WaitForSingleObject(m_hGateLock, INFINITE);
  SetEvent(m_hWake);
  WaitForSingleObject(m_hStateLock, INFINITE);
  ReleaseMutex(m_hGateLock);
}

void CInterProcessCom::LeaveCaller() { ReleaseMutex(m_hStateLock); }

bool CInterProcessCom::CreatePool(const std::string& strPool, uint32_t& nPoolSize, TPool& pool) {
  HANDLE hGuard = CreateMutexA(nullptr, FALSE, LocalName(strPool + "mtx").c_str());
  if (hGuard == nullptr) return false;
  WaitForSingleObject(hGuard, INFINITE);
  bool bOk = false;
  HANDLE hSize = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(uint32_t),
                                    LocalName(strPool).c_str());
  const bool bExisted = hSize != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
  uint32_t* pnSize = hSize ? static_cast<uint32_t*>(MapViewOfFile(hSize, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(uint32_t)))
                           : nullptr;
  if (pnSize) {
    if (!bExisted) *pnSize = nPoolSize;
    // The side that made the pool decided its size.
    const uint32_t nSize = *pnSize;
    if (nSize > 0 && nSize <= kMaxPoolSize) {
      pool.hMapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, nSize + 8,
                                         LocalName(strPool + " data").c_str());
      const bool bDataExisted = pool.hMapping != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
      pool.pView = pool.hMapping ? static_cast<uint8_t*>(MapViewOfFile(pool.hMapping, FILE_MAP_ALL_ACCESS, 0, 0, nSize + 8))
                                 : nullptr;
      if (pool.pView) {
        if (!bDataExisted) std::memset(pool.pView + 4, 0, nSize + 4);
        pool.nSize = nSize;
        nPoolSize = nSize;
        bOk = true;
      }
    }
    UnmapViewOfFile(pnSize);
  }
  // The size record stays open with the pool, so that a later side finds
  // the size this one made.
  pool.hSizeRecord = bOk ? hSize : nullptr;
  if (!bOk) {
    if (pool.pView) UnmapViewOfFile(pool.pView);
    pool.pView = nullptr;
    CloseIfOpen(pool.hMapping);
    if (hSize) CloseHandle(hSize);
  }
  ReleaseMutex(hGuard);
  CloseHandle(hGuard);
  return bOk;
}

bool CInterProcessCom::CreateNamedObjects() {
  const char* const apszSides[2] = {" A", " B"};
  for (int i = 0; i < 2; ++i) {
    const std::string strSide = apszSides[i];
    m_protector.ah[i] = CreateMutexA(nullptr, FALSE, LocalName(m_strName + " open close protector" + strSide).c_str());
    m_sideMutex.ah[i] = CreateMutexA(nullptr, FALSE, LocalName(m_strName + " mtx" + strSide).c_str());
    m_sideEvent.ah[i] = CreateEventA(nullptr, TRUE, FALSE, LocalName(m_strName + " evt" + strSide).c_str());
    m_dataSent.ah[i] = CreateEventA(nullptr, FALSE, FALSE, LocalName(m_strName + " data sent" + strSide).c_str());
    m_dataRead.ah[i] = CreateEventA(nullptr, FALSE, TRUE, LocalName(m_strName + " data read" + strSide).c_str());
    for (const TPair* pPair : {&m_protector, &m_sideMutex, &m_sideEvent, &m_dataSent, &m_dataRead})
      if (pPair->ah[i] == nullptr) return false;
  }
  return true;
}

void CInterProcessCom::CloseNamedObjects() {
  for (TPair* pPair : {&m_protector, &m_sideMutex, &m_sideEvent, &m_dataSent, &m_dataRead})
    for (HANDLE& h : pPair->ah) CloseIfOpen(h);
  for (TPool& pool : m_aPools) {
    if (pool.pView) UnmapViewOfFile(pool.pView);
    pool.pView = nullptr;
    CloseIfOpen(pool.hMapping);
    CloseIfOpen(pool.hSizeRecord);
    pool.nSize = 0;
  }
}

bool CInterProcessCom::Open(const char* pszName, uint32_t& nPoolSize, TCallback pfnCallback, void* pUser) {
  EnterCaller();
  if (m_bOpen || pszName == nullptr || nPoolSize == 0 || nPoolSize > kMaxPoolSize) {
    LeaveCaller();
    return false;
  }
  m_strName = pszName;
  bool bOk = CreatePool(m_strName + " memory pool A", nPoolSize, m_aPools[eA]) &&
             CreatePool(m_strName + " memory pool B", nPoolSize, m_aPools[eB]) && CreateNamedObjects();
  if (bOk) {
    m_pfnCallback = pfnCallback;
    m_pUser = pUser;
    HANDLE ahProtectors[2] = {m_protector.ah[eA], m_protector.ah[eB]};
    const bool bProtected = AcquiredBoth(WaitForMultipleObjects(2, ahProtectors, TRUE, kProtectorWaitMs));
    // A side mutex that can be had at once is a free side, also when its
    // last owner died holding it.
    if (!bProtected)
      bOk = false;
    else if (Acquired(WaitForSingleObject(m_sideMutex.ah[eA], 0)))
      m_eSide = eA;
    else if (Acquired(WaitForSingleObject(m_sideMutex.ah[eB], 0)))
      m_eSide = eB;
    else
      bOk = false;
    if (bOk) {
      // A fresh start of this side: nothing of ours waits to be read, and
      // the other side may write.
      ResetEvent(Own(m_dataSent));
      SetEvent(Own(m_dataRead));
      SetEvent(Own(m_sideEvent));
      m_bOpen = true;
    }
    if (bProtected) {
      ReleaseMutex(ahProtectors[0]);
      ReleaseMutex(ahProtectors[1]);
    }
  }
  if (!bOk) {
    // Unlike a half-open channel, nothing stays behind that would block a
    // later open.
    CloseNamedObjects();
    m_pfnCallback = nullptr;
  }
  LeaveCaller();
  return bOk;
}

void CInterProcessCom::Close() {
  EnterCaller();
  if (!m_bOpen) {
    LeaveCaller();
    return;
  }
  ReleaseMutex(Own(m_sideMutex));
  ResetEvent(Own(m_sideEvent));
  // The other side's worker lets our protector go once it has seen our
  // side mutex free.
  HANDLE ahProtectors[2] = {m_protector.ah[eA], m_protector.ah[eB]};
  WaitForMultipleObjects(2, ahProtectors, TRUE, INFINITE);
  m_bOpen = false;
  m_queue.clear();
  ReleaseMutex(ahProtectors[0]);
  ReleaseMutex(ahProtectors[1]);
  CloseNamedObjects();
  LeaveCaller();
}

bool CInterProcessCom::Send(const uint8_t* pData, uint32_t nLength) {
  EnterCaller();
  const bool bConnected = m_bOpen && (m_eState == eConnectedIdle || m_eState == eSendingQueue);
  const bool bOk = bConnected && nLength <= m_aPools[m_eSide].nSize && (pData != nullptr || nLength == 0);
  if (bOk) {
    // Queued messages go first, so that the order holds.
    if (m_queue.empty() && WaitForSingleObject(Other(m_dataRead), 0) == WAIT_OBJECT_0) {
      WriteOwnPool(pData, nLength);
      SetEvent(Own(m_dataSent));
    } else {
      m_queue.emplace_back(pData, pData + nLength);
      SetEvent(m_hQueued);
    }
  }
  LeaveCaller();
  return bOk;
}

int32_t CInterProcessCom::GetState() {
  EnterCaller();
  const int32_t nState = m_eState;
  LeaveCaller();
  return nState;
}

char CInterProcessCom::GetSide() {
  EnterCaller();
  const char chSide = m_bOpen ? (m_eSide == eA ? 'A' : 'B') : 0;
  LeaveCaller();
  return chSide;
}

void CInterProcessCom::WriteOwnPool(const uint8_t* pData, uint32_t nLength) {
  uint8_t* pView = m_aPools[m_eSide].pView;
  if (nLength) std::memcpy(pView + 4, pData, nLength);
  std::memcpy(pView, &nLength, sizeof nLength);
}

void CInterProcessCom::Notify(int32_t nEvent, const uint8_t* pData, uint32_t nLength) {
  if (m_pfnCallback) m_pfnCallback(m_pUser, nEvent, pData, nLength);
}

void CInterProcessCom::DeliverMessage() {
  const TPool& pool = m_aPools[1 - m_eSide];
  uint32_t nLength = 0;
  std::memcpy(&nLength, pool.pView, sizeof nLength);
  // A length beyond the pool cannot be the other side's: it is dropped.
  if (nLength <= pool.nSize) Notify(eMessage, pool.pView + 4, nLength);
  SetEvent(Own(m_dataRead));
}

void CInterProcessCom::OnOtherSideGone() {
  ReleaseMutex(Other(m_sideMutex));
  ResetEvent(Other(m_sideEvent));
  m_queue.clear();
  m_eState = eWaiting;
  Notify(eDisconnected);
}

DWORD WINAPI CInterProcessCom::WorkerThread(LPVOID pParam) {
  static_cast<CInterProcessCom*>(pParam)->RunWorker();
  return 0;
}

void CInterProcessCom::RunWorker() {
  for (;;) {
    WaitForSingleObject(m_hStateLock, INFINITE);
    if (m_bQuit) {
      ReleaseMutex(m_hStateLock);
      return;
    }
    Pass();
    ReleaseMutex(m_hStateLock);
    // A caller waiting at the gate gets the state lock first.
    WaitForSingleObject(m_hGateLock, INFINITE);
    ReleaseMutex(m_hGateLock);
  }
}

void CInterProcessCom::Pass() {
  if (!m_bOpen) {
    // Closed: a connected side reports the end of the connection once.
    const bool bWasConnected = m_eState == eConnectedIdle || m_eState == eSendingQueue;
    m_eState = eClosed;
    if (bWasConnected) Notify(eDisconnected);
    WaitForSingleObject(m_hWake, INFINITE);
    return;
  }
  switch (m_eState) {
    case eClosed:
      m_eState = eWaiting;
      return;
    case eWaiting: {
      HANDLE ah[2] = {Other(m_sideEvent), m_hWake};
      if (WaitForMultipleObjects(2, ah, FALSE, INFINITE) == WAIT_OBJECT_0) {
        m_eState = eConnectedIdle;
        Notify(eConnected);
      }
      return;
    }
    case eConnectedIdle: {
      // Held while waiting, so that the other side cannot close or reopen
      // under this pass.
      WaitForSingleObject(Other(m_protector), INFINITE);
      HANDLE ah[4] = {m_hWake, Other(m_sideMutex), m_hQueued, Other(m_dataSent)};
      const DWORD dwResult = WaitForMultipleObjects(4, ah, FALSE, INFINITE);
      if (dwResult == WAIT_OBJECT_0 + 1 || dwResult == WAIT_ABANDONED_0 + 1)
        OnOtherSideGone();
      else if (dwResult == WAIT_OBJECT_0 + 2)
        m_eState = eSendingQueue;
      else if (dwResult == WAIT_OBJECT_0 + 3)
        DeliverMessage();
      ReleaseMutex(Other(m_protector));
      return;
    }
    case eSendingQueue: {
      if (m_queue.empty()) {
        m_eState = eConnectedIdle;
        return;
      }
      HANDLE ah[4] = {m_hWake, Other(m_sideMutex), Other(m_dataRead), Other(m_dataSent)};
      const DWORD dwResult = WaitForMultipleObjects(4, ah, FALSE, INFINITE);
      if (dwResult == WAIT_OBJECT_0 + 1 || dwResult == WAIT_ABANDONED_0 + 1) {
        OnOtherSideGone();
      } else if (dwResult == WAIT_OBJECT_0 + 2) {
        const std::vector<uint8_t> message = std::move(m_queue.front());
        m_queue.pop_front();
        WriteOwnPool(message.data(), uint32_t(message.size()));
        SetEvent(Own(m_dataSent));
        if (m_queue.empty()) m_eState = eConnectedIdle;
      } else if (dwResult == WAIT_OBJECT_0 + 3) {
        DeliverMessage();
      }
      return;
    }
  }
}
