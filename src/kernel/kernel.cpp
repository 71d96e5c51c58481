// The kernel's life, its entry points and the callbacks of the transport,
// the resolver and the web configuration.
#include "kernel/kernel.h"

#include <algorithm>
#include <cstdarg>

#include "os/os.h"

namespace {

constexpr char kKeyContainer[] = "P2P Phonaro";
constexpr uint32_t kProviderRsaFull = 1;
// The cleanup delay of calls ended by EndAllCalls.
constexpr int32_t kEndAllCallsDelayMs = 2000;

TWebConfigSource WebConfigSourceOf(const TKernelServices& services) {
  TWebConfigSource source;
  source.pFetcher = services.pWebFetcher;
  // The lambdas capture the host pointer by value, not the services reference, which may be gone
  // when they run. The host itself must outlive the source.
  IKernelHost* pHost = services.pHost;
  source.fnClientUrl = [pHost] { return pHost->GetIdentity().strClientUrl; };
  source.fnProductVersion = [pHost](CString& strVersion) {
    strVersion = pHost->GetIdentity().strVersionValue;
    return !strVersion.IsEmpty();
  };
  return source;
}

}  // namespace

CKernel::CKernel(CSyncObject* pKernelLock, const TKernelServices& services)
    : m_pLock(pKernelLock),
      m_services(services),
      m_pWindows(services.pWindows),
      m_pHost(services.pHost),
      m_random(services.pFactory->RandomSeed()),
      m_timers(services.pTicks),
      m_requests(1),
      m_webConfig(WebConfigSourceOf(services)),
      m_windowMessages(*services.pWindows) {
  IKernelFactory& factory = *services.pFactory;
  m_pSettings = factory.CreateSettings(m_pLock);
  m_pContacts = std::make_unique<CContactStore>(m_pLock, services.files);
  m_pGroups = std::make_unique<CGroupStore>(m_pLock);
  m_pHistory = std::make_unique<CHistoryStore>(m_pLock, factory.HistoryObjects(), services.files);
  m_pMostUsed = std::make_unique<CMostUsedContacts>(services.files);
  m_pCallGroups = factory.CreateCallGroupTable();
  m_pTransport = factory.CreateTransport();
  m_pKeys = factory.CreateSessionKeys();
  m_pResolver = factory.CreateResolver();
  for (size_t i = 0; i < kSoundResources.size(); ++i) m_apSounds[i] = factory.LoadSound(kSoundResources[i]);
  // Made last, so that the kernel it is given already has its stores, transport, resolver, keys
  // and sounds.
  m_pConference = factory.CreateConference(this);
}

CKernel::~CKernel() {
  TCodeText reason;
  reason.nCode = eLogoffKernelDeleted;
  reason.strText = "The kernel object was deleted at some point";
  Shutdown(reason);
  // Shutdown returns at once when the kernel is not initialised, so these two are ended here as
  // well; after a full Shutdown this is a second call.
  m_webConfig.Close();
  m_windowMessages.Stop();
  // The conference was given this kernel, so it goes first, while the parts it could reach through
  // the kernel still exist.
  m_pConference.reset();
  m_pResolver.reset();
  m_pTransport.reset();
  m_pKeys.reset();
  m_pCallGroups.reset();
  m_pContacts.reset();
  m_pGroups.reset();
  m_pHistory.reset();
  m_pMostUsed.reset();
  m_pSettings.reset();
  WipeSecret(m_strPassword);
  WipeSecret(m_strPendingPassword);
}

void CKernel::Log(const char* pszFormat, ...) {
  CString strLine;
  va_list args;
  va_start(args, pszFormat);
  strLine.FormatV(pszFormat, args);
  va_end(args);
  m_pHost->LogLine(strLine);
}

uint32_t CKernel::Now() { return m_services.pTicks ? m_services.pTicks->GetTickMs() : Zel::Os::TickCountMs(); }

// Only widened to 64 bits: the value still wraps at 2^32 ms, about 49.7 days, as that of Now does.
uint64_t CKernel::NowMs() { return Now(); }

// Overwrites the characters before emptying the string, as Empty alone need not clear the memory
// that held them.
void CKernel::WipeSecret(CString& strSecret) {
  for (int i = 0; i < strSecret.GetLength(); ++i) strSecret.SetAt(i, '\0');
  strSecret.Empty();
}

// Brings up the transport, the resolver, the timer thread, the window messages and the key
// container, in that order. nErrorKind names the stage that failed: 1 transport, 2 resolver, 3
// keys. Only the return value tells success: when the first try at the container fails and the
// second works, the result is true although nErrorKind is 3.
bool CKernel::Init(void* pMainWindow, TWindowHandle hMainWindow, const TMainWindowMessages& messages,
                   int32_t& nErrorKind, int32_t& nErrorCode) {
  nErrorKind = -1;
  nErrorCode = -1;
  m_pMainWindow = pMainWindow;
  m_hMainWindow = hMainWindow;
  m_nKernelMessage = messages.nKernel;
  m_nCallMessage = messages.nCall;
  m_nSessionMessage = messages.nSession;
  m_nWebConfigMessage = messages.nWebConfigChanged;
  m_nConnectAttempts = -1;

  m_nServerIndex = m_random.Below(2);
  m_astrUdpServers[0] = "connectionserver1";
  m_astrUdpServers[1] = "connectionserver2";
  m_astrTcpServers[0] = "connectiontcp1";
  m_astrTcpServers[1] = "connectiontcp2";

  const CString strDomain = m_pHost->GetIdentity().strDomain;
  if (!m_pTransport->Init(m_pLock, strDomain, this)) {
    nErrorKind = 1;
    Log("Unable to initialize the P2P interface [%d]", int(Zel::Os::LastSystemError()));
    return false;
  }
  if (!m_pResolver->Init(m_pLock, strDomain, this)) {
    nErrorKind = 2;
    nErrorCode = int32_t(Zel::Os::LastSystemError());
    Log("Unable to initialize the DNS interface [%d]", nErrorCode);
    return false;
  }
  if (m_services.timings.bRunTimerThread)
    m_timers.Start([](void* pKernel) { static_cast<CKernel*>(pKernel)->OnTimer(); }, this);
  m_windowMessages.Start();
  // From here on Shutdown does its work. A failure at the key container still leaves the kernel
  // initialised, with its threads running, so Shutdown is needed after that failure too.
  m_bInitialised = true;
  m_nHeartbeatIntervalMs = int32_t(m_services.timings.nInitialHeartbeatMs);

  for (int nTry = 0; nTry < 2; ++nTry) {
    if (m_pKeys->AcquireContext(kKeyContainer, kProviderRsaFull)) return true;
    nErrorKind = 3;
    nErrorCode = int32_t(m_pKeys->GetLastError());
    Log("Unable start encryption engine [%d]", int(Zel::Os::LastSystemError()));
  }
  return false;
}

// Runs once per Init, as m_bInitialised is cleared at the end. The caller must not hold the kernel
// lock, because threads that take it are ended here.
void CKernel::Shutdown(TCodeText reason) {
  if (!m_bInitialised) return;
  Log("CKernel::Shutdown 1");
  Log("CKernel::Shutdown 2");
  m_pResolver->Shutdown();
  // With the window cleared, OnWebConfigLoaded sends it no more notifications.
  m_hMainWindow = nullptr;
  m_nKernelMessage = 0;
  m_nCallMessage = 0;
  Log("CKernel::Shutdown 3");
  {
    // The scope gives the lock back before the closes below; a thread waiting for it there could
    // not end, and the shutdown would hang.
    CSingleLock lock(m_pLock, TRUE);
    if (m_eState == eStateLoggedOn) {
      Log("CKernel::Shutdown 4");
      PostEvent(evtLogoff, reason);
    }
    Log("CKernel::Shutdown 5");
    // Drops the timers only; the timer thread itself ends at Stop, outside the lock.
    m_timers.KillAllTimers();
    Log("CKernel::Shutdown 6");
  }
  // Both end threads that take the kernel lock.
  m_webConfig.Close();
  m_windowMessages.Stop();
  Log("CKernel::Shutdown 7");
  m_pTransport->Shutdown();
  Log("CKernel::Shutdown 8");
  m_timers.Stop();
  Log("CKernel::Shutdown 9 (last)");
  m_bInitialised = false;
}

// Takes the password over: it is copied to the pending one and the caller's string is wiped. With
// an empty name or password nothing happens, and the caller's string keeps its text.
void CKernel::Logon(const CString& strUserName, CString& strPassword) {
  m_pHost->SetErrorReportUserName(strUserName);
  CSingleLock lock(m_pLock, TRUE);
  if (strUserName.IsEmpty() || strPassword.IsEmpty()) return;
  m_strPendingUserName = strUserName;
  m_strPendingPassword = strPassword;
  WipeSecret(strPassword);
  // Comes last, because the event is handled within this call and the pending name and password
  // must be in place by then.
  PostEvent(evtLogon);
}

void CKernel::Register(TWindowHandle hAnswerWindow, uint32_t nAnswerMessage, const CString& strUserName,
                       CString& strPassword, const CString& strEmail, const CString& strFirstName,
                       const CString& strMiddleName, const CString& strLastName, const CString& strHomeNumber,
                       const CString& strMobileNumber, const CString& strCity, uint16_t nBirthYear,
                       uint16_t nBirthMonth, uint16_t nBirthDay, int32_t nSex) {
  m_pHost->SetErrorReportUserName(strUserName);
  CSingleLock lock(m_pLock, TRUE);
  if (strUserName.IsEmpty() || strPassword.IsEmpty()) return;
  // A null window keeps the answer window and message set by an earlier call.
  if (hAnswerWindow != nullptr) {
    m_account.hWindow = hAnswerWindow;
    m_account.nMessage = nAnswerMessage;
  }
  // Stays set until ForgetRegistration; until then Relogon repeats the registration instead of
  // logging on.
  m_bRegisterMode = true;
  m_strPendingUserName = strUserName;
  m_strPendingPassword = strPassword;
  // Kept, protected, until the registration ends, for a reconnect.
  m_registrationSecret = m_pHost->ProtectSecret(strPassword);
  m_strOwnEmail = strEmail;
  m_strFirstName = strFirstName;
  m_strMiddleName = strMiddleName;
  m_strLastName = strLastName;
  m_strHomeNumber = strHomeNumber;
  m_strMobileNumber = strMobileNumber;
  m_strCity = strCity;
  m_nBirthYear = nBirthYear;
  m_nBirthMonth = nBirthMonth;
  m_nBirthDay = nBirthDay;
  m_nSex = nSex;
  WipeSecret(strPassword);
  PostEvent(evtRegister);
}

// Takes no lock itself, so the caller must hold the kernel lock, under which Register writes the
// same fields. The secret is overwritten first because clear leaves the old bytes in the buffer.
void CKernel::ForgetRegistration() {
  m_bRegisterMode = false;
  std::fill(m_registrationSecret.begin(), m_registrationSecret.end(), '\0');
  m_registrationSecret.clear();
}

void CKernel::Relogon() {
  CSingleLock lock(m_pLock, TRUE);
  PostEvent(m_bRegisterMode ? evtRegister : evtLogon);
}

void CKernel::Logoff(const TCodeText& reason) {
  CSingleLock lock(m_pLock, TRUE);
  // The text is passed as an argument, not as the format, so a percent sign in it is printed as it
  // is.
  Log("%s", reason.strText.GetString());
  // Calls end before the logoff event, so that they hang up while the connection has not yet been
  // taken through the logoff. With false, a click2call object gets Abort, which carries no cause.
  EndAllCalls(eEndCauseLoggedOff, false);
  PostEvent(evtLogoff, reason);
}

bool CKernel::IsLoggedOn() {
  CSingleLock lock(m_pLock, TRUE);
  return m_eState == eStateLoggedOn;
}

EConnectionState CKernel::GetState() {
  CSingleLock lock(m_pLock, TRUE);
  return m_eState;
}

// Nothing is queued: HandleEvent runs on the calling thread and is done when this returns. Callers
// such as Logon already hold the kernel lock, so the lock must allow the same thread to take it
// again.
void CKernel::PostEvent(EConnectionEvent eEvent) {
  CSingleLock lock(m_pLock, TRUE);
  HandleEvent(eEvent, nullptr, nullptr);
}

void CKernel::PostEvent(EConnectionEvent eEvent, const CVoipSignalingMessageV2* pMessage) {
  CSingleLock lock(m_pLock, TRUE);
  HandleEvent(eEvent, pMessage, nullptr);
}

void CKernel::PostEvent(EConnectionEvent eEvent, const TCodeText& reason) {
  // The reference may name a value that changes during the transition or while waiting for the
  // lock; the copy keeps the reason as it was passed.
  const TCodeText copy = reason;
  CSingleLock lock(m_pLock, TRUE);
  HandleEvent(eEvent, nullptr, &copy);
}

void CKernel::EndAllCalls(int32_t nCause, bool bEndClick2Call) {
  CSingleLock lock(m_pLock, TRUE);
  for (int32_t nChannel = 0; nChannel < 64; ++nChannel) {
    // Asked anew for each channel, so that no pointer is kept across the ending of another object.
    CSignalingObject* pObject = m_pTransport->GetChannelObject(nChannel);
    if (pObject == nullptr) continue;
    // m_nKind decides the cast, which is not checked at run time, so it must match the object's
    // real type. Other kinds are left alone.
    switch (pObject->m_nKind) {
      case eObjectCall:
        static_cast<IKernelCall*>(pObject)->Hangup(nCause, CString(), kEndAllCallsDelayMs);
        break;
      case eObjectSession:
        static_cast<IP2PSessionObject*>(pObject)->Close(nCause);
        break;
      case eObjectClick2Call:
        if (bEndClick2Call)
          static_cast<IKernelClick2Call*>(pObject)->End(CString(), nCause);
        else
          static_cast<IKernelClick2Call*>(pObject)->Abort();
        break;
      default:
        break;
    }
  }
}

void CKernel::SetConnectionSpeed(int32_t nSpeed) {
  CSingleLock lock(m_pLock, TRUE);
  m_nConnectionSpeed = nSpeed;
}

int32_t CKernel::GetConnectionSpeed() {
  CSingleLock lock(m_pLock, TRUE);
  return m_nConnectionSpeed;
}

// Returns the number of bytes copied, not the key's length: a 32-byte key and a capacity of 16
// give 16. Without a key the result is 0 and the buffer is not touched.
uint32_t CKernel::GetServerKey(uint8_t* pBuffer, uint32_t nCapacity) {
  CSingleLock lock(m_pLock, TRUE);
  const uint32_t nLength = m_nServerKeyLength < nCapacity ? m_nServerKeyLength : nCapacity;
  for (uint32_t i = 0; i < nLength; ++i) pBuffer[i] = m_abServerKey[i];
  return nLength;
}

// Turns transport reports into connection events or passes them to the object on the channel.
// Source 0 reports on the links, and source 1 counts only with code 8; other sources are dropped.
void CKernel::OnTransportStatus(const TTransportStatus& status) {
  CSingleLock lock(m_pLock, TRUE);
  if (status.nSource == 0) {
    switch (status.nCode) {
      case 0:
        PostEvent(evtHttpsOk);
        return;
      case 3:
        PostEvent(evtHttpsFail);
        return;
      case 8:
        // A stop on a channel other than the server link does not touch the connection state.
        if (status.nChannel != IKernelTransport::kServerLink) return;
        if (status.nTcpLink == 1) {
          PostEvent(evtHttpsClosed);
        } else {
          Log("UDP_STOPPED details: %s", status.strDetail.GetString());
          PostEvent(evtUdpStopped);
        }
        return;
      default:
        // An unknown code counts as a failed https attempt, so the state machine still gets an
        // answer.
        Log("Unexpected https result %d", status.nCode);
        PostEvent(evtHttpsFail);
        return;
    }
  }
  if (status.nSource != 1 || status.nCode != 8) return;
  // On the server link only close reasons 0 and 1 raise the timeout; reason 2, for example, ends
  // here without an event. On other channels the reason reaches a session only, while a call gets
  // event 11 and a click2call object event 13 whatever the reason.
  if (status.nSarChannel == IKernelTransport::kServerLink) {
    if (status.nCloseReason == 0)
      Log("SERVER_TIMEOUT: CSarLayer::ECloseReasons::eTooManyRetransmissions");
    else if (status.nCloseReason == 1)
      Log("SERVER_TIMEOUT: CSarLayer::ECloseReasons::eMaxOutstandingMessages");
    else
      return;
    PostEvent(evtServerTimeout);
    return;
  }
  CSignalingObject* pObject = m_pTransport->GetChannelObject(status.nSarChannel);
  if (pObject == nullptr) return;
  if (pObject->m_nKind == eObjectCall) static_cast<IKernelCall*>(pObject)->PostEvent(11);
  if (pObject->m_nKind == eObjectSession)
    static_cast<IP2PSessionObject*>(pObject)->OnTransportClosed(status.nCloseReason);
  if (pObject->m_nKind == eObjectClick2Call) static_cast<IKernelClick2Call*>(pObject)->HandleEvent(13);
}

void CKernel::OnPeerConnectResult(int32_t nCode, int32_t nChannel, const TP2PAddressInfo* pRecord) {
  CSingleLock lock(m_pLock, TRUE);
  // The channel is looked up as a call and then as a session; a result for a channel that is
  // neither is dropped.
  if (IKernelCall* pCall = FindCall(nChannel)) pCall->OnPeerConnectResult(nCode, pRecord);
  if (IP2PSessionObject* pSession = FindSession(nChannel)) pSession->OnNatEvent(nCode, pRecord);
}

void CKernel::OnNatResult(int32_t nResult) {
  CSingleLock lock(m_pLock, TRUE);
  // Other results, such as 2, raise no event.
  if (nResult == 0) PostEvent(evtNatOk);
  if (nResult == 1) PostEvent(evtNatSwitch);
  if (nResult == 3) PostEvent(evtNatFail);
}

void CKernel::OnAddressResolved(const CString& strHost, int32_t nResult, const TServerAddress& address) {
  (void)strHost;
  if (nResult == 0) {
    CSingleLock lock(m_pLock, TRUE);
    // Stored before the event, because the transition runs inside PostEvent and must find the new
    // address.
    m_serverAddress = address;
    PostEvent(evtAddressOk);
  } else if (nResult == 1) {
    // The wait holds up only the calling thread: the lock is not taken in this branch, and
    // PostEvent takes it once the wait is over.
    Zel::Os::SleepMs(m_services.timings.nAddressFailWaitMs);
    PostEvent(evtAddressFail);
  }
}

void CKernel::OnWebConfigLoaded(void* pKernel, bool bDownloaded, bool bChanged) {
  CKernel& kernel = *static_cast<CKernel*>(pKernel);
  CSingleLock lock(kernel.m_pLock, TRUE);
  // Posted after a failed download too, so that the connection goes on with the values it has. The
  // window hears only of a download that changed something.
  kernel.PostEvent(evtConfigLoaded);
  if (bDownloaded && bChanged && kernel.m_nWebConfigMessage && kernel.m_hMainWindow &&
      kernel.m_pWindows->IsWindow(kernel.m_hMainWindow))
    kernel.m_pWindows->SendNotify(kernel.m_hMainWindow, kernel.m_nWebConfigMessage, 0, 0);
}
