// The kernel's timers: the connection's time-outs, the heartbeat and its
// interval, the reconnect back-off, and the dispatch of the timers that
// calls, sessions and click-to-calls arm on the kernel's queue.
#include <algorithm>

#include "kernel/kernel.h"

namespace {

// A heartbeat period below this would keep the timer thread busy.
constexpr int32_t kShortestHeartbeatMs = 500;
constexpr int32_t kDefaultHeartbeatMs = 20000;
constexpr int32_t kServerUnitHeartbeatMs = 15000;
constexpr int32_t kLinkLossHeartbeatMs = 5000;
// The web configuration's value counts only above this: 901 is taken, 900 is not.
constexpr int32_t kWebConfigHeartbeatFloorMs = 900;
constexpr int32_t kDeterminationFloorMs = 20000;
// The delays of attempts 1 to 4 are not notified; the fifth is also where the second back-off tier
// begins.
constexpr uint32_t kFirstNotifiedBackoff = 5;

// The interval of HeartbeatIntervalV1 in milliseconds, or false for a unit
// the kernel does not take; saturates at the largest 32-bit value.
bool IntervalToMs(uint32_t nUnit, uint32_t nValue, int32_t& nMs) {
  uint64_t nFactor;
  switch (nUnit) {
    case 2:
      nFactor = 1;
      break;
    case 3:
      nFactor = 1000;
      break;
    case 4:
      nFactor = 60000;
      break;
    case 5:
      nFactor = 3600000;
      break;
    default:
      // nMs keeps its old value here, so the caller has to set one itself.
      return false;
  }
  // The product is formed in 64 bits, where even the largest value times 3600000 fits. Unit 3 with
  // value 30 gives 30000; unit 5 with value 1000 gives 3600000000, which is cut to 2147483647.
  nMs = int32_t(std::min<uint64_t>(uint64_t(nValue) * nFactor, INT32_MAX));
  return true;
}

}  // namespace

// Methods that already hold the lock, such as SetHeartbeatInterval, call this too, so the lock
// must let its owner enter again. Numbers without a case here, such as tmrCall, are ignored.
void CKernel::StartTimer(uint32_t nTimer) {
  CSingleLock lock(m_pLock, TRUE);
  const TKernelTimings& timings = m_services.timings;
  switch (nTimer) {
    case tmrLogonTimeout:
      m_timers.SetTimer(nTimer, 0, 0, 0, timings.nLogonTimeoutMs, false);
      break;
    case tmrHeartbeat:
      // HeartbeatStep does not arm this timer again, so it has to repeat. The floor applies to the
      // timer alone: an interval of 100 runs at 500 ms while GetHeartbeatInterval still answers
      // 100.
      m_timers.SetTimer(nTimer, 0, 0, 0, uint32_t(std::max(m_nHeartbeatIntervalMs, kShortestHeartbeatMs)), true);
      break;
    case tmrLogoffTimeout:
      m_timers.SetTimer(nTimer, 0, 0, 0, timings.nLogoffTimeoutMs, false);
      break;
    case tmrReconnect:
      StartReconnectTimer();
      break;
    case tmrHeartbeatResponse:
      m_timers.SetTimer(nTimer, 0, 0, 0, timings.nHeartbeatResponseTimeoutMs, false);
      break;
    case tmrTest:
      m_timers.SetTimer(nTimer, 0, 0, 0, timings.nTestTimeoutMs, false);
      break;
    case tmrPasswordChange:
      m_timers.SetTimer(nTimer, 0, 0, 0, timings.nPasswordChangeTimeoutMs, false);
      break;
    case tmrRegistration:
      m_timers.SetTimer(nTimer, 0, 0, 0, timings.nRegistrationTimeoutMs, false);
      break;
    case tmrEmailChange:
      m_timers.SetTimer(nTimer, 0, 0, 0, timings.nEmailChangeTimeoutMs, false);
      break;
    case tmrConnectWatchdog:
      m_timers.SetTimer(nTimer, 0, 0, 0, timings.nConnectWatchdogMs, false);
      break;
    default:
      break;
  }
}

void CKernel::StopTimer(uint32_t nTimer) {
  CSingleLock lock(m_pLock, TRUE);
  m_timers.KillTimer(nTimer, 0, 0, 0);
  // The next loss then begins in the first back-off tier again. An expiring reconnect timer does
  // not pass through here, which is how attempts add up.
  if (nTimer == tmrReconnect) m_nBackoff = 0;
}

int32_t CKernel::GetReconnectAttempts() {
  CSingleLock lock(m_pLock, TRUE);
  return m_nBackoff;
}

int32_t CKernel::GetHeartbeatInterval() {
  CSingleLock lock(m_pLock, TRUE);
  return m_nHeartbeatIntervalMs;
}

// The delay grows with the attempts in a row, drawn at random so that
// clients that lost the server together do not come back together.
void CKernel::StartReconnectTimer() {
  StopTimer(tmrHeartbeat);
  const uint32_t nAttempt = uint32_t(++m_nBackoff);
  // Attempts 1 to 4 use tier 0, 5 to 8 tier 1, 9 to 12 tier 2, and those from 13 on stay in tier
  // 3. The count was raised just above, so it starts at 1.
  const size_t nTier = nAttempt >= 13 ? 3 : nAttempt >= 9 ? 2 : nAttempt >= 5 ? 1 : 0;
  const TKernelTimings::TBackoff& tier = m_services.timings.aBackoff[nTier];
  // With a minimum of 1000, a step of 200 and a draw of 3, the wait is 1600 ms.
  const uint32_t nDelayMs = tier.nMinimumMs + m_random.Below(tier.nSteps) * tier.nStepMs;
  m_timers.SetTimer(tmrReconnect, 0, 0, 0, nDelayMs, false);
  if (nAttempt >= kFirstNotifiedBackoff) NotifyValue(eNotifyReconnectDelay, intptr_t(nDelayMs));
}

// Handles at most one expired timer per call and returns false when none is due, so a caller can
// repeat it until then. The lock is held from the lookup to the end of the handler.
bool CKernel::OnTimer() {
  CSingleLock lock(m_pLock, TRUE);
  uint32_t anKey[4];
  if (!m_timers.GetExpiredTimer(anKey[0], anKey[1], anKey[2], anKey[3])) return false;
  HandleTimer(anKey[0], anKey[1], anKey[2], anKey[3]);
  return true;
}

void CKernel::HandleTimer(uint32_t nKey1, uint32_t nKey2, uint32_t nKey3, uint32_t nKey4) {
  // Killing the timer keeps a repeating one from firing again and again for an object that is
  // gone.
  auto weird = [&](const char* pszObject) {
    Log("A timer (%d, %d, %d, %d) for a nonexisting %s has fired... that is weird.", int(nKey1), int(nKey2),
        int(nKey3), int(nKey4), pszObject);
    m_timers.KillTimer(nKey1, nKey2, nKey3, nKey4);
  };
  switch (nKey1) {
    case tmrLogonTimeout:
      Log("SERVER_TIMEOUT: ETimer::tmrLoginTimeout");
      // The time-outs of logon, log-off, heartbeat response, test and connecting all post this
      // same event; only the log line tells them apart.
      PostEvent(evtServerTimeout);
      break;
    case tmrHeartbeat:
      HeartbeatStep();
      break;
    case tmrLogoffTimeout:
      Log("SERVER_TIMEOUT: ETimer::tmrLogoffTimeout");
      PostEvent(evtServerTimeout);
      break;
    case tmrReconnect:
      // A registration reconnects with the password it was given; a logon
      // with the stored account password.
      WipeSecret(m_strPassword);
      // In registration mode without a kept secret the account password serves as well. The
      // password must be in place before Relogon runs.
      m_strPassword = m_bRegisterMode && !m_registrationSecret.empty() ? m_pHost->UnprotectSecret(m_registrationSecret)
                                                                      : m_pHost->GetAccountPassword();
      Relogon();
      break;
    case tmrRequest:
      AnswerRequestTimeout(nKey2);
      break;
    case tmrHeartbeatResponse:
      Log("SERVER_TIMEOUT: ETimer::tmrHeartbeatResponseTimeout");
      PostEvent(evtServerTimeout);
      break;
    case tmrTest:
      Log("SERVER_TIMEOUT: ETimer::tmrTest");
      PostEvent(evtServerTimeout);
      break;
    case tmrPasswordChange:
    case tmrRegistration:
    case tmrEmailChange:
      OnAnswerTimeout();
      break;
    case tmrConnectWatchdog:
      Log("SERVER_TIMEOUT: ETimer::tmrConnectTimeout");
      PostEvent(evtServerTimeout);
      break;
    case tmrSession:
      if (IP2PSessionObject* pSession = FindSession(int32_t(nKey2))) pSession->OnTimer(nKey3);
      break;
    case tmrCall:
      if (IKernelCall* pCall = FindCall(int32_t(nKey2)))
        pCall->OnTimer(nKey3);
      else
        weird("call");
      break;
    case tmrSmsSession:
      if (m_pSmsTimers)
        m_pSmsTimers->OnSmsTimer(nKey2, nKey3);
      else
        weird("smssession");
      break;
    case tmrFileTransfer:
      // One-shot: the transfer hears of it once.
      m_timers.KillTimer(nKey1, nKey2, nKey3, nKey4);
      if (m_pTransferTimers)
        m_pTransferTimers->OnTransferTimer(nKey2, nKey3);
      else
        weird("file transfer");
      break;
    case tmrClick2Call:
      if (IKernelClick2Call* pClick2Call = FindClick2Call(int32_t(nKey2)))
        pClick2Call->OnTimer(nKey3);
      else
        weird("click2call object");
      break;
    default:
      break;
  }
}

void CKernel::HeartbeatStep() {
  // While a heartbeat is unanswered no other is sent; its response timer runs on.
  if (!m_bHeartbeatAnswered) return;
  // The flag stays false until an answer sets it, which makes later ticks return early. If none
  // comes, the response timer armed below posts evtServerTimeout.
  m_bHeartbeatAnswered = false;
  SendHeartbeat(-1);
  StartTimer(tmrHeartbeatResponse);
}

// Ends a password change, registration or e-mail change that got no reply: besides posting the
// time-out, it builds a failed reply itself and hands it to m_account in place of the server's
// answer.
void CKernel::OnAnswerTimeout() {
  Log("SERVER_TIMEOUT: ETimer::tmrRegisterTimeout");
  PostEvent(evtServerTimeout);
  CVoipSignalingMessageV2 failed;
  failed.m_ieHeaderV2.nMessageType = 0;
  failed.m_ieResultV1.nCode = 14;
  // Readers test an element's presence before its value, as SetHeartbeatInterval does, so the code
  // alone could be overlooked.
  failed.SetPresent(CVoipSignalingMessageV2::eResultV1);
  m_account.Answer(*m_pWindows, failed);
}

// Settles the interval in steps, each able to overrule the one before: the server's value or the
// default, the short link-loss value on UDP, then on UDP a configured value. A reply with unit 3
// and value 30 gives 30000; with 10000 configured, UDP ends at 10000 and the server is told.
void CKernel::SetHeartbeatInterval(const CVoipSignalingMessageV2& reply) {
  CSingleLock lock(m_pLock, TRUE);
  bool bTellServer = false;
  const auto& interval = reply.m_ieHeartbeatIntervalV1;
  if (!reply.IsPresent(CVoipSignalingMessageV2::eHeartbeatIntervalV1) ||
      !IntervalToMs(interval.nUnit, interval.nValue, m_nHeartbeatIntervalMs)) {
    m_nHeartbeatIntervalMs = kDefaultHeartbeatMs;
    bTellServer = true;
  }
  const bool bUdp = m_pTransport->GetCommunicationMethod() == IKernelTransport::eUdp;
  if (m_bLinkLostDuringDetermination) {
    if (bUdp) {
      Log("Heartbeatinterval will now be overruled from %d to %d", m_nHeartbeatIntervalMs, kLinkLossHeartbeatMs);
      m_nHeartbeatIntervalMs = kLinkLossHeartbeatMs;
      bTellServer = true;
    }
    // Cleared for every transport, so one loss overrules one interval at most and does not carry
    // over to a later UDP connection.
    m_bLinkLostDuringDetermination = false;
  }
  // Sent after both choices above, so the server hears just the outcome, and only when it differs
  // from what its reply asked for or the reply held no usable interval.
  if (bTellServer) SendHeartbeat(m_nHeartbeatIntervalMs);
  m_nLogonTime = m_services.files.pClock->NowSeconds();
  if (bUdp) {
    const int32_t nConfigured = m_webConfig.GetInt(eCfgHeartbeatInterval);
    if (nConfigured > kWebConfigHeartbeatFloorMs) {
      m_nHeartbeatIntervalMs = nConfigured;
      SendHeartbeat(m_nHeartbeatIntervalMs);
    } else {
      // No configured value, so the transport looks for a workable interval and reports through
      // OnHeartbeatDetermination. After a link loss the heartbeat runs at 5000 while the search
      // starts from 20000.
      m_pTransport->StartHeartbeatDetermination(uint32_t(std::max(m_nHeartbeatIntervalMs, kDeterminationFloorMs)));
    }
  }
  // Must come last, because StartTimer reads the interval settled above.
  StartTimer(tmrHeartbeat);
}

// Takes the transport's reports: 3 is an error and changes nothing, 6 is an interim value, 7 the
// final one.
void CKernel::OnHeartbeatDetermination(int32_t nType, int32_t nValueMs) {
  CSingleLock lock(m_pLock, TRUE);
  switch (nType) {
    case 3:
      Log("Heartbeatintervaldetermination error");
      return;
    case 6:
      Log("**HEARTBEAT** %d", nValueMs);
      // An interim value can only lengthen the interval: at 20000, a report of 30000 is taken and
      // one of 15000 is not.
      if (nValueMs > m_nHeartbeatIntervalMs) {
        Log("Heartbeatinterval adjusted from %d to %d", m_nHeartbeatIntervalMs, nValueMs);
        m_nHeartbeatIntervalMs = nValueMs;
        SendHeartbeat(m_nHeartbeatIntervalMs);
        // The running timer still has the old period, so it is armed again with the new one.
        StartTimer(tmrHeartbeat);
      } else {
        Log("Heartbeatinterval NOT adjusted from %d to %d", m_nHeartbeatIntervalMs, nValueMs);
      }
      return;
    case 7:
      Log("**HEARTBEAT** %d (done)", nValueMs);
      // The final value counts in both directions, so it can also lower an interval that an
      // interim report had raised.
      if (nValueMs != m_nHeartbeatIntervalMs) {
        Log("Heartbeatinterval adjusted from %d to %d (finished)", m_nHeartbeatIntervalMs, nValueMs);
        m_nHeartbeatIntervalMs = nValueMs;
        SendHeartbeat(m_nHeartbeatIntervalMs);
        StartTimer(tmrHeartbeat);
      } else {
        Log("Heartbeatinterval NOT adjusted from %d to %d (finished)", m_nHeartbeatIntervalMs, nValueMs);
      }
      // Sent whether or not the interval changed, unlike the heartbeat above.
      SendHeartbeatInterval(nValueMs);
      return;
    default:
      return;
  }
}
