// The connection machine: one dispatcher switching on the state, then on
// the event, and the state change that tells the windows. Posting from
// inside a transition handles the new event before the transition goes on.
#include <cinttypes>
#include <cstdlib>

#include "kernel/kernel.h"
#include "kernel/kernel_strings.h"

namespace {

// Indexed by the numeric state, so the order must follow EConnectionState. A new state needs its
// name at the same place, or the log shows a wrong one.
const char* const kStateNames[] = {"NULL", "CONNECTING", "LOGGING_ON", "LOGGED_ON", "LOGGING_OFF", "REGISTERING"};
// Indexed by the numeric event in the same way; an entry out of order mislabels all events behind
// it in the log.
const char* const kEventNames[] = {
    "CONNECT",         "LOGON",          "LOGOFF",      "REGISTER",       "ADDRESS_OK",
    "ADDRESS_FAIL",    "NAT_OK",         "NAT_FAIL",    "NAT_SWITCH",     "CONNECT_OK",
    "CONNECT_FAIL",    "LOGON_OK",       "LOGON_FAIL",  "REGISTER_OK",    "REGISTER_FAIL",
    "LOGOFF_OK",       "SERVER_TIMEOUT", "HEARTBEAT_TIMEOUT", "LOGGED_ON_AT_ANOTHER_PLACE", "SERVER_ERROR",
    "HTTPS_OK",        "HTTPS_FAIL",     "HTTPS_CLOSED", "UDP_STOPPED",   "CONFIG_LOADED",
    "SESSION_ENDED",   "MESSAGE_ERROR"};

// A connect that follows a server time-out this soon is reported.
constexpr uint32_t kTimeoutReportWindowMs = 20000;

}  // namespace

const char* KernelStateName(int32_t nState) {
  // Checks both ends of the range, so a negative or too large number gives "Unknown" instead of a
  // read outside the table.
  return nState >= 0 && nState < int32_t(sizeof kStateNames / sizeof kStateNames[0]) ? kStateNames[nState] : "Unknown";
}

const char* KernelEventName(int32_t nEvent) {
  return nEvent >= 0 && nEvent < int32_t(sizeof kEventNames / sizeof kEventNames[0]) ? kEventNames[nEvent] : "Unknown";
}

// Runs one event through the handler of the current state, under the kernel's lock. A handler may
// post further events, which come back in here on the same thread before it goes on, so the lock
// has to be re-enterable and m_eState may have changed several times on return.
void CKernel::HandleEvent(EConnectionEvent eEvent, const CVoipSignalingMessageV2* pMessage, const TCodeText* pReason) {
  CSingleLock lock(m_pLock, TRUE);
  // Kept because nested events can move m_eState; the last log line should name the state the
  // event arrived in.
  const EConnectionState eArrivedIn = m_eState;
  Log("CONNECTION: event:%s state:%s", KernelEventName(eEvent), KernelStateName(eArrivedIn));
  // SetState raises this flag when a link is lost during the heartbeat determination. It survives
  // the events that lead to a new connect, and is dropped by any other event that arrives in NULL.
  if (m_eState == eStateNull && m_bLinkLostDuringDetermination && eEvent != evtConnect && eEvent != evtLogon &&
      eEvent != evtRegister)
    m_bLinkLostDuringDetermination = false;

  bool bHandled = false;
  switch (m_eState) {
    case eStateNull:
      bHandled = HandleNull(eEvent);
      break;
    case eStateConnecting:
      bHandled = HandleConnecting(eEvent, pMessage);
      break;
    case eStateLoggingOn:
      bHandled = HandleLoggingOn(eEvent, pMessage);
      break;
    case eStateLoggedOn:
      bHandled = HandleLoggedOn(eEvent, pReason);
      break;
    case eStateLoggingOff:
      bHandled = HandleLoggingOff(eEvent);
      break;
    case eStateRegistering:
      bHandled = HandleRegistering(eEvent, pMessage);
      break;
  }
  if (bHandled) return;
  // Every call that gives back its channel posts SESSION_ENDED; only a
  // log-off waits for it. In the other states it is expected and needs
  // nothing (after a lost link the calls end while the kernel connects).
  if (eEvent == evtSessionEnded) return;
  // An error nobody expects ends the connection without a reconnect.
  if (eEvent == evtServerError || eEvent == evtHttpsFail) {
    // Stops the reconnect timer too, so a reconnect that was already waiting does not happen
    // either.
    ClearConnectionTimers();
    // If the state is NULL already, SetState returns at once and the windows get no second notice
    // of the disconnect.
    SetState(eStateNull, nullptr, 0);
  }
  Log("CONNECTION: Event:%s not handled in state:%s", KernelEventName(eEvent), KernelStateName(eArrivedIn));
}

// The kernel's own timers go, and the calls are ended as lost; the
// requests keep their time-outs, so that their windows hear of them.
void CKernel::ClearConnectionTimers() {
  for (uint32_t nTimer : {tmrLogonTimeout, tmrHeartbeat, tmrLogoffTimeout, tmrReconnect, tmrHeartbeatResponse, tmrTest,
                          tmrPasswordChange, tmrRegistration, tmrEmailChange, tmrConnectWatchdog})
    StopTimer(nTimer);
  // The calls end while m_eState still holds the old state, so the SESSION_ENDED events they post
  // are handled in that state.
  EndAllCalls(eEndCauseNetwork, false);
}

// Does the work of entering the new state and tells the windows, then the observers. Asking for
// the current state does nothing, so callers need not check, and the notices go out once for each
// real change.
void CKernel::SetState(EConnectionState eState, const CVoipSignalingMessageV2* pMessage, intptr_t nDetail) {
  CSingleLock lock(m_pLock, TRUE);
  if (eState == m_eState) return;
  const EConnectionState eOld = m_eState;
  // The watchdog belongs to CONNECTING alone. Stopping it here covers every way out of that state,
  // so the handlers need not do it.
  if (eOld == eStateConnecting) StopTimer(tmrConnectWatchdog);
  // All of this runs before m_eState is changed: whoever reacts to these notices, or posts an
  // event from one, still meets the old state.
  switch (eState) {
    case eStateNull: {
      // Everything that belonged to the connection goes back to its start. The next CONNECT loads
      // the user's settings again and resolves a server anew.
      m_bServerAddressSet = false;
      m_bNatWorking = false;
      m_pSettings->SetDefaults();
      m_pContacts->RemoveAll();
      m_pGroups->RemoveAll();
      // The detail is 0 or the id of a text that explains the disconnect, such as
      // eStrCheckConnection after a server time-out while connecting.
      NotifyValue(eNotifyDisconnected, nDetail);
      // Noted only for a logged-on UDP link whose determination has started but not finished. The
      // test must come before StopHeartbeatDetermination, which ends the very run it asks about.
      if (eOld == eStateLoggedOn && m_pTransport->GetCommunicationMethod() == IKernelTransport::eUdp &&
          m_pTransport->IsHeartbeatDeterminationRunning() && !m_pTransport->IsHeartbeatDeterminationFinished())
        m_bLinkLostDuringDetermination = true;
      m_pTransport->StopHeartbeatDetermination();
      m_pTransport->ReleaseChannel(IKernelTransport::kServerLink);
      break;
    }
    case eStateConnecting:
      Notify(eNotifyConnecting);
      // Guards the whole of CONNECTING, from the download of the configuration to the answer to
      // the connect.
      StartTimer(tmrConnectWatchdog);
      break;
    case eStateLoggingOn:
      Notify(eNotifyBeforeLoggingOn);
      Notify(eNotifyLoggingOn);
      break;
    case eStateLoggedOn:
      // The server sends the lists again.
      m_pContacts->RemoveAll();
      m_pGroups->RemoveAll();
      // The lists are emptied before this notice, so no window reacting to it finds contacts of an
      // earlier logon.
      NotifyMessage(eNotifyLoggedOn, pMessage);
      break;
    case eStateLoggingOff:
      Notify(eNotifyLoggingOff);
      break;
    case eStateRegistering:
      break;
  }
  Log("CONNECTION: Statechange: old=%s new=%s", KernelStateName(eOld), KernelStateName(eState));
  // Only now do the observers hear of the change, and they see the new state in place.
  m_eState = eState;
  NotifyObservers(eState);
}

// From NULL only CONNECT leads on. LOGON and REGISTER merely prepare for it and post it, and it
// has been handled by the time their cases return.
bool CKernel::HandleNull(EConnectionEvent eEvent) {
  switch (eEvent) {
    case evtConnect: {
      // The wish for a new logon is fulfilled by this connect; left set, it would make the next
      // plain log-off connect again.
      m_bLogonAfterLogoff = false;
      // SendConnect makes the pending name the current one only later, so until then the new user
      // has to be looked up here.
      const CString strUser = m_strPendingUserName.IsEmpty() ? m_strUserName : m_strPendingUserName;
      m_pSettings->Load(strUser);
      // The server is chosen only when CONFIG_LOADED arrives in CONNECTING.
      m_webConfig.StartDownload(strUser, true, OnWebConfigLoaded, this);
      m_nSessionId = 0;
      m_bHeartbeatAnswered = true;
      // Plain until the connect reply installs the session key.
      m_pTransport->SetServerSessionKey(nullptr);
      // ChooseServerAndResolve uses the parity of this count to alternate between the two override
      // servers.
      ++m_nConnectAttempts;
      SetState(eStateConnecting, nullptr, 0);
      return true;
    }
    case evtLogon:
      // Clears away what an earlier registration left, so that CONNECT_OK goes on with a logon.
      ForgetRegistration();
      m_nConnectRetries = 0;
      PostEvent(evtConnect);
      return true;
    case evtRegister:
      // Must be set before CONNECT is posted, since CONNECT_OK decides by it between registration
      // and logon.
      m_bRegisterMode = true;
      m_nConnectRetries = 0;
      PostEvent(evtConnect);
      return true;
    case evtLogoff:
      // With no link there is nobody to log off from; what remains is to cancel a reconnect that
      // may be waiting.
      StopTimer(tmrReconnect);
      return true;
    case evtServerError:
      // Counts as handled on purpose of the dispatcher's fallback: unhandled, the error would run
      // ClearConnectionTimers and stop a waiting reconnect.
      return true;
    default:
      return false;
  }
}

// The usual path is CONFIG_LOADED, ADDRESS_OK, then one of the NAT events or HTTPS_OK, each of
// which sends the connect, and at last CONNECT_OK. A failure on the way goes to NULL and asks for
// a reconnect; only a log-off goes to NULL without one.
bool CKernel::HandleConnecting(EConnectionEvent eEvent, const CVoipSignalingMessageV2* pMessage) {
  (void)pMessage;
  switch (eEvent) {
    case evtConfigLoaded:
      ChooseServerAndResolve();
      return true;
    case evtAddressOk: {
      m_bServerAddressSet = true;
      const bool bProxyAuthentication = m_pSettings->GetProxyAuthentication();
      // Credentials are passed only when the proxy wants them; otherwise both stay empty, whatever
      // the settings hold.
      const CString strProxyUser = bProxyAuthentication ? m_pSettings->GetProxyUsername() : CString();
      CString strProxyPassword = bProxyAuthentication ? m_pSettings->GetProxyPassword() : CString();
      const CString strUser = m_strPendingUserName.IsEmpty() ? m_strUserName : m_strPendingUserName;
      // Success changes no state here. The connect is sent when the transport reports back through
      // a NAT or HTTPS event.
      const bool bOk = m_pTransport->SetConnectionServerAddress(m_serverAddress, strUser, strProxyUser, strProxyPassword);
      // Wiped before the result is looked at, so that both branches leave no local copy behind.
      WipeSecret(strProxyPassword);
      if (bOk) {
        Log("SetConnectionServerAddress ok");
      } else {
        Log("SetConnectionServerAddress failed");
        SetState(eStateNull, nullptr, 0);
        Reconnect();
      }
      return true;
    }
    case evtAddressFail:
      SetState(eStateNull, nullptr, Zel::Kernel::eStrNoServerAddress);
      Reconnect();
      return true;
    case evtNatOk:
      m_bNatWorking = true;
      SendConnect();
      return true;
    case evtNatFail:
      // Not fatal: without a direct route the connect is still sent, with the flag telling that
      // NAT does not work.
      m_bNatWorking = false;
      SendConnect();
      return true;
    case evtNatSwitch:
      m_bNatWorking = true;
      // Has to come before SendConnect, so that the connect already uses the switched settings.
      m_pTransport->ApplyNatSwitch();
      SendConnect();
      return true;
    case evtHttpsOk:
      SendConnect();
      return true;
    case evtHttpsFail:
    case evtHttpsClosed:
      SetState(eStateNull, nullptr, 0);
      Reconnect();
      return true;
    case evtConnectOk:
      ReportServerTimeout();
      StopTimer(tmrReconnect);
      if (m_bRegisterMode) {
        // The request goes out before the state changes, yet an answer on another thread cannot
        // overtake it: HandleEvent holds the lock until the state and the timer are set.
        SendRegister();
        SetState(eStateRegistering, nullptr, 0);
        StartTimer(tmrRegistration);
      } else {
        SendLogon(m_bSilentLogon);
        // Silence holds for one logon only; a later one is announced unless the flag is set again.
        m_bSilentLogon = false;
        SetState(eStateLoggingOn, nullptr, 0);
        StartTimer(tmrLogonTimeout);
      }
      return true;
    case evtConnectFail:
    case evtServerError:
    case evtMessageError:
      Reconnect();
      SetState(eStateNull, nullptr, 0);
      return true;
    case evtServerTimeout:
      Reconnect();
      SetState(eStateNull, nullptr, Zel::Kernel::eStrCheckConnection);
      return true;
    case evtLogoff:
      // Nobody is logged on yet, so no log-off message is sent, and with the timer stopped no
      // reconnect follows.
      StopTimer(tmrReconnect);
      SetState(eStateNull, nullptr, 0);
      return true;
    default:
      return false;
  }
}

bool CKernel::HandleLoggingOn(EConnectionEvent eEvent, const CVoipSignalingMessageV2* pMessage) {
  switch (eEvent) {
    case evtNatOk:
      m_bNatWorking = true;
      return true;
    case evtLogonOk:
      SetState(eStateLoggedOn, pMessage, 0);
      StopTimer(tmrReconnect);
      StopTimer(tmrLogonTimeout);
      // Heartbeats begin only here and after a successful registration, since the link is of use
      // only once logged on.
      StartTimer(tmrHeartbeat);
      return true;
    case evtLogonFail:
      // A refused logon is not retried. The windows first hear of the disconnect through SetState,
      // then get the server's message with the refusal.
      SetState(eStateNull, nullptr, 0);
      StopTimer(tmrReconnect);
      StopTimer(tmrLogonTimeout);
      NotifyMessage(eNotifyLogonFailed, pMessage);
      return true;
    case evtLoggedOnAtAnotherPlace:
      // No reconnect here: logging on again by itself would compete with the other place for the
      // same account.
      SetState(eStateNull, nullptr, 0);
      StopTimer(tmrHeartbeat);
      StopTimer(tmrReconnect);
      Notify(eNotifyLoggedOnElsewhere);
      return true;
    case evtHttpsClosed:
    case evtUdpStopped:
    case evtServerTimeout:
      SetState(eStateNull, nullptr, 0);
      Reconnect();
      return true;
    case evtNatSwitch:
      m_pTransport->SetLocalPort(-1);
      // After the port change this takes exactly the path of a server error, reconnect included.
      return HandleLoggingOn(evtServerError, pMessage);
    case evtServerError:
      StopTimer(tmrLogonTimeout);
      Reconnect();
      SetState(eStateNull, nullptr, 0);
      return true;
    case evtLogoff:
      StopTimer(tmrLogonTimeout);
      // The logon has not been answered, so the link is simply given up without a log-off message.
      SetState(eStateNull, nullptr, 0);
      return true;
    default:
      return false;
  }
}

bool CKernel::HandleLoggedOn(EConnectionEvent eEvent, const TCodeText* pReason) {
  switch (eEvent) {
    case evtLogon: {
      // Set before the log-off is posted, because that event is handled at once and EndLogoff
      // looks at the flag to decide whether to connect again.
      m_bLogonAfterLogoff = true;
      TCodeText reason;
      // The server is told why: "Anna" after "anna" counts as the same user, since case is
      // ignored.
      reason.nCode = m_strPendingUserName.CompareNoCase(m_strUserName) == 0 ? eLogoffSameUser : eLogoffOtherUser;
      PostEvent(evtLogoff, reason);
      return true;
    }
    case evtRegister: {
      // Works like the logon above: EndLogoff finds the mode set and connects again to register.
      m_bRegisterMode = true;
      TCodeText reason;
      reason.nCode = eLogoffRegistration;
      PostEvent(evtLogoff, reason);
      return true;
    }
    case evtLogoff:
      StartTimer(tmrLogoffTimeout);
      SetState(eStateLoggingOff, nullptr, 0);
      StopTimer(tmrHeartbeat);
      // Kept in a member because the message may go out much later, from HandleLoggingOff, when
      // pReason is no longer valid.
      m_logoffReason = pReason ? *pReason : TCodeText();
      // With a call still on a channel the log-off waits for SESSION_ENDED.
      if (!m_pTransport->AreChannelsInUse()) SendLogoff(&m_logoffReason);
      return true;
    case evtNatOk:
      m_bNatWorking = true;
      Notify(eNotifyNatWorking);
      return true;
    case evtNatFail:
      // A late answer of the address test: the logged-on link stays as it is.
      Log("CONNECTION: the address test found no direct route; the link through the server stays");
      return true;
    case evtNatSwitch:
      SetState(eStateNull, nullptr, 0);
      Reconnect();
      StopTimer(tmrHeartbeat);
      m_pTransport->SetLocalPort(-1);
      return true;
    case evtHttpsClosed:
    case evtUdpStopped:
    case evtLogoffOk:
      // A LOGOFF_OK that arrives while logged on answers no log-off of ours, so it is treated like
      // a closed link and followed by a reconnect.
      SetState(eStateNull, nullptr, 0);
      Reconnect();
      return true;
    case evtLoggedOnAtAnotherPlace:
      SetState(eStateNull, nullptr, 0);
      StopTimer(tmrHeartbeat);
      StopTimer(tmrReconnect);
      Notify(eNotifyLoggedOnElsewhere);
      return true;
    case evtServerTimeout: {
      // Records the circumstances before the link is torn down; ReportServerTimeout uses them when
      // the next connect succeeds.
      m_nTimeoutTick = Now();
      m_bTimeoutRecorded = true;
      m_nIntervalAtTimeoutMs = m_nHeartbeatIntervalMs;
      m_nOnlineSecondsAtTimeout = m_services.files.pClock->NowSeconds() - m_nLogonTime;
      SetState(eStateNull, nullptr, 0);
      Reconnect();
      StopTimer(tmrHeartbeat);
      return true;
    }
    case evtServerError:
      StopTimer(tmrHeartbeat);
      Reconnect();
      SetState(eStateNull, nullptr, 0);
      return true;
    default:
      return false;
  }
}

// The end of a log-off: connect again for a new logon or registration,
// else forget the user.
void CKernel::EndLogoff() {
  StopTimer(tmrLogoffTimeout);
  // Must come before the post, since NULL is the only state that handles CONNECT.
  SetState(eStateNull, nullptr, 0);
  if (m_bRegisterMode || m_bLogonAfterLogoff) {
    PostEvent(evtConnect);
    return;
  }
  // Reached only when nothing is to follow; the next logon has to bring its own user name and
  // password.
  m_strUserName.Empty();
  WipeSecret(m_strPassword);
  m_strOwnDisplayName.Empty();
}

// Nearly every end of the link counts as the end of the log-off, time-outs and errors included, so
// a server that does not answer cannot hold the client here.
bool CKernel::HandleLoggingOff(EConnectionEvent eEvent) {
  switch (eEvent) {
    case evtSessionEnded:
      // Each call that ends posts this event. With two calls open the first leaves a channel in
      // use and nothing is sent; the second one lets the log-off go.
      if (!m_pTransport->AreChannelsInUse()) SendLogoff(&m_logoffReason);
      return true;
    case evtLogoffOk:
    case evtServerTimeout:
    case evtServerError:
    // A link that closes while logging off ends the log-off as well.
    case evtHttpsClosed:
    case evtUdpStopped:
      EndLogoff();
      return true;
    case evtNatSwitch:
      m_pTransport->SetLocalPort(-1);
      EndLogoff();
      return true;
    // A logon asked for while the log-off runs (the main window logs off
    // and on again after a port change) connects when the log-off ends, as
    // one asked for while logged on does; dropped, the user stayed logged
    // off.
    case evtLogon:
      m_bLogonAfterLogoff = true;
      return true;
    default:
      return false;
  }
}

bool CKernel::HandleRegistering(EConnectionEvent eEvent, const CVoipSignalingMessageV2* pMessage) {
  switch (eEvent) {
    case evtNatOk:
      m_bNatWorking = true;
      return true;
    case evtRegisterOk:
      // The registration is forgotten before the state changes, so windows reacting to the
      // logged-on notice no longer find it pending.
      ForgetRegistration();
      // A successful registration counts as a logon: no separate logon is sent.
      SetState(eStateLoggedOn, pMessage, 0);
      // The event may come without a message, and then there is nothing to answer the waiting
      // window with.
      if (pMessage) m_account.Answer(*m_pWindows, *pMessage);
      StopTimer(tmrRegistration);
      StartTimer(tmrHeartbeat);
      return true;
    case evtRegisterFail:
      SetState(eStateNull, nullptr, 0);
      StopTimer(tmrRegistration);
      if (pMessage) m_account.Answer(*m_pWindows, *pMessage);
      // Comes after the answer here, and no reconnect follows: the user has to start a new
      // registration.
      ForgetRegistration();
      return true;
    case evtHttpsClosed:
    case evtUdpStopped:
    case evtServerTimeout:
      SetState(eStateNull, nullptr, 0);
      StopTimer(tmrRegistration);
      // ForgetRegistration is not called on this path, so this handler leaves the register mode
      // set for the next connect.
      Reconnect();
      return true;
    case evtNatSwitch:
      m_pTransport->SetLocalPort(-1);
      return HandleRegistering(evtServerError, pMessage);
    case evtServerError:
      StopTimer(tmrRegistration);
      SetState(eStateNull, nullptr, 0);
      Reconnect();
      return true;
    default:
      return false;
  }
}

void CKernel::ChooseServerAndResolve() {
  // The https switch or a held Control key forces TCP and wins over the udp switch. Otherwise the
  // method changes with every second step of the backoff: 0 and 1 give UDP, 2 and 3 TCP, 4 and 5
  // UDP again.
  int32_t nMethod;
  if (m_pHost->GetSwitch("https", nullptr) || m_pHost->IsControlKeyDown())
    nMethod = IKernelTransport::eTcp;
  else if (m_pHost->GetSwitch("udp", nullptr))
    nMethod = IKernelTransport::eUdp;
  else
    nMethod = (m_nBackoff % 4) / 2 == 1 ? IKernelTransport::eTcp : IKernelTransport::eUdp;
  m_pTransport->SetCommunicationMethod(nMethod);
  Log("Using communication method %s", nMethod == IKernelTransport::eUdp   ? "UDP"
                                       : nMethod == IKernelTransport::eTcp ? "TCP"
                                                                           : "UNKNOWN");

  CString strServer;
  if (m_pHost->GetSwitch("server", &strServer) && !strServer.IsEmpty()) {
    // Both entries get the same server, so the alternation below makes no difference; without the
    // switch both are cleared and the regular lists are used.
    m_astrOverrideServers[0] = m_astrOverrideServers[1] = strServer;
  } else {
    m_astrOverrideServers[0].Empty();
    m_astrOverrideServers[1].Empty();
  }
  uint16_t nPort = kUdpServerPort;
  CString strPort;
  if (m_pHost->GetSwitch("port", &strPort)) {
    char* pszEnd = nullptr;
    const long nValue = std::strtol(strPort, &pszEnd, 10);
    // Takes the port only if the whole text is a number from 1 to 65535. "5000" is used, while
    // "5000x", "0", "70000" and an empty text leave the default.
    if (pszEnd != strPort.GetString() && *pszEnd == '\0' && nValue > 0 && nValue <= 65535) nPort = uint16_t(nValue);
  }
  m_nOverridePort = nPort;

  // The cast keeps the index at 0 or 1 even if the count has overflowed to a negative value, for
  // which % 2 could give -1.
  const CString& strOverride = m_astrOverrideServers[uint32_t(m_nConnectAttempts) % 2];
  if (!strOverride.IsEmpty()) {
    // A fixed server: the system resolver answers at once. An address
    // that cannot be had fails the connect rather than connecting nowhere.
    TServerAddress address;
    if (m_pResolver->ResolveAddress(strOverride, nPort, address)) {
      m_serverAddress = address;
      PostEvent(evtAddressOk);
    } else {
      PostEvent(evtAddressFail);
    }
    // With a fixed server the regular lists are not tried, even if its address could not be
    // resolved.
    return;
  }
  // Each try moves to the other of the two server lists. The port switch applies to the UDP list
  // only; the TCP list uses its own fixed port.
  ++m_nServerIndex;
  if (nMethod == IKernelTransport::eUdp)
    m_pResolver->GetRandomAddress(m_astrUdpServers[m_nServerIndex % 2], IKernelResolver::kAsync | 1, nPort, false);
  else
    m_pResolver->GetRandomAddress(m_astrTcpServers[m_nServerIndex % 2], IKernelResolver::kAsync, kTcpServerPort, true);
}

void CKernel::ReportServerTimeout() {
  // Reports only if the connect follows a recorded time-out within 20 seconds, over UDP and at
  // backoff 1. The unsigned difference survives a wrap of the tick count: from 0xFFFFFF00 to
  // 0x00000100 is 512 ms.
  if (m_nBackoff != 1 || m_pTransport->GetCommunicationMethod() != IKernelTransport::eUdp || !m_bTimeoutRecorded ||
      uint32_t(Now() - m_nTimeoutTick) >= kTimeoutReportWindowMs)
    return;
  // Cleared before the flag is asked, so a time-out is considered once even when reporting is
  // switched off.
  m_bTimeoutRecorded = false;
  if (!m_webConfig.GetFlag(eCfgMailHeartbeatFail)) return;
  // A clock set back since the logon would give a negative time; that is reported as 0.
  const int64_t nOnline = m_nOnlineSecondsAtTimeout > 0 ? m_nOnlineSecondsAtTimeout : 0;
  // 93784 seconds are one day and a rest of 7384, written as 02:03:04.
  const int64_t nRest = nOnline % 86400;
  CString strRest;
  strRest.Format("%02d:%02d:%02d", int(nRest / 3600), int(nRest / 60 % 60), int(nRest % 60));
  CString strText;
  strText.Format("Heartbeat interval at failtime:%d ms\r\nOnline time:%" PRId64 " days %s", m_nIntervalAtTimeoutMs,
                 nOnline / 86400, strRest.GetString());
  m_pHost->SendErrorReport("Server Timeout", strText);
}
