// The heartbeat-interval determination: how long the NAT keeps an idle UDP
// mapping. Two fresh sockets register with the Z-Stun server, which tells
// each the public port it saw; the second socket then stays silent for the
// trial interval, and the first asks the server to send to the second's
// public port. When that arrives the mapping survived and the interval
// grows (doubling steps while rising); when it does not, the interval
// shrinks by halving steps until the step reaches nothing. The longest
// surviving interval less one unit (the margin) is the result.
#include <algorithm>

#include "p2p/nat_detector.h"

void CNatDetector::StartHeartbeatDetermination(uint32_t nIntervalMs) { StartHeartbeat(nIntervalMs, false); }

void CNatDetector::StartHeartbeat(uint32_t nIntervalMs, bool bRestart) {
  const uint32_t nUnit = m_heartbeatTimings.nUnitMs;
  m_host.KillAllTimers(true);
  m_heartbeat.bRising = true;
  m_heartbeat.nCheckId = 0;
  m_heartbeat.nStepMs = 0;
  m_heartbeat.nLastGoodMs = 0;
  if (!bRestart) m_heartbeat.nRestarts = 0;
  m_heartbeat.nStartMs = std::max(nIntervalMs, nUnit) + 2 * nUnit;
  m_heartbeat.bRunning = true;
  HeartbeatStep(m_heartbeat.nStartMs);
}

void CNatDetector::StopHeartbeatDetermination() {
  CloseHeartbeatSockets();
  m_heartbeat.nCheckId = 0;
  m_heartbeat.bRunning = false;
  m_heartbeat.bPending = false;
}

void CNatDetector::CloseHeartbeatSockets() {
  m_host.KillAllTimers(true);
  m_host.CloseSocket(INatDetectorHost::eSocketHeartbeat1);
  m_host.CloseSocket(INatDetectorHost::eSocketHeartbeat2);
  for (int i = 0; i < 2; ++i) {
    m_heartbeat.anLocalPort[i] = 0;
    m_heartbeat.anPublicPort[i] = 0;
    m_heartbeat.anRegistrationId[i] = 0;
  }
}

void CNatDetector::RaiseHeartbeatEvent(int32_t nKind, int32_t nInterval) {
  TNatDetectorEvent event;
  event.nKind = nKind;
  event.nCategory = TNatDetectorEvent::eHeartbeat;
  event.nParameter = nInterval;
  m_host.OnDetectorEvent(event);
}

bool CNatDetector::SendHeartbeatRequest(INatDetectorHost::ESocket eSocket, uint32_t nRequestId, uint32_t nPort,
                                        bool bReplyHere) {
  CZStunMessage request;
  request.ClearPresence();
  request.m_nMessageType = CZStunMessage::MT_REQUEST_NAT_PORT_HEARTBEAT;
  request.m_nHeartbeatRequestId = nRequestId;
  request.m_nHeartbeatPort = nPort;
  request.m_bReplyHere = bReplyHere;
  std::vector<uint8_t> bytes;
  CString strError;
  // What became of a send is not looked at: a lost one shows as a missing answer.
  return Encode(request, bytes) &&
         m_host.SendFrom(eSocket, m_nServerAddress, m_nServerPort, bytes.data(), uint32_t(bytes.size()), strError);
}

// One step with a new trial interval, or (0) with the one on trial.
void CNatDetector::HeartbeatStep(uint32_t nIntervalMs) {
  if (!m_bResolved) {
    m_heartbeat.bPending = true;
    return;
  }
  m_heartbeat.bPending = false;
  if (nIntervalMs != 0) {
    m_heartbeat.bFinished = false;
    m_heartbeat.nRegistrationTries = 0;
    m_heartbeat.nCurrentMs = nIntervalMs;
    CloseHeartbeatSockets();  // a new trial measures fresh mappings
  }
  if (m_heartbeat.anPublicPort[0] != 0 && m_heartbeat.anPublicPort[1] != 0) {
    m_heartbeat.nCheckId = NextRequestId();
    SendHeartbeatRequest(INatDetectorHost::eSocketHeartbeat1, m_heartbeat.nCheckId, m_heartbeat.anPublicPort[1], false);
    m_host.SetTimer(eTimerHeartbeatCheck, 0, m_heartbeatTimings.nReplyWaitMs);
  } else if (m_heartbeat.nRegistrationTries < m_heartbeatTimings.nTryLimit) {
    RegisterHeartbeatSockets();
    ++m_heartbeat.nRegistrationTries;
  } else {
    RaiseHeartbeatEvent(eP2PError, 0);
    StopHeartbeatDetermination();
  }
}

void CNatDetector::RegisterHeartbeatSockets() {
  static const INatDetectorHost::ESocket aeSockets[2] = {INatDetectorHost::eSocketHeartbeat1,
                                                         INatDetectorHost::eSocketHeartbeat2};
  CString strError;
  // A socket that cannot be opened ends the step without a timer: the
  // determination rests until it is stopped or started again.
  if (!m_host.IsSocketOpen(aeSockets[0])) {
    if (!m_host.OpenSocket(aeSockets[0], strError)) return;
    m_heartbeat.anLocalPort[0] = m_host.SocketPort(aeSockets[0]);
  }
  if (!m_host.IsSocketOpen(aeSockets[1])) {
    if (!m_host.OpenSocket(aeSockets[1], strError)) {
      m_host.CloseSocket(aeSockets[0]);
      m_heartbeat.anLocalPort[0] = m_heartbeat.anLocalPort[1] = 0;
      return;
    }
    m_heartbeat.anLocalPort[1] = m_host.SocketPort(aeSockets[1]);
    m_heartbeat.nCheckTimeouts = 0;
  }
  for (int i = 0; i < 2; ++i) {
    m_heartbeat.anRegistrationId[i] = NextRequestId();
    SendHeartbeatRequest(aeSockets[i], m_heartbeat.anRegistrationId[i], m_heartbeat.anLocalPort[i], true);
  }
  m_host.SetTimer(eTimerHeartbeatRegistration, 0, m_heartbeatTimings.nReplyWaitMs);
}

void CNatDetector::OnHeartbeatReply(uint32_t nRequestId, uint32_t nPort) {
  if (nRequestId == m_heartbeat.nCheckId) {
    // A check is answered once; a repeated answer changes nothing.
    m_heartbeat.nCheckId = 0;
    m_host.KillTimer(eTimerHeartbeatCheck, 0);
    OnHeartbeatCheck(nPort, false);
    return;
  }
  for (int i = 0; i < 2; ++i) {
    if (nRequestId != m_heartbeat.anRegistrationId[i]) continue;
    m_heartbeat.anPublicPort[i] = nPort;
    if (m_heartbeat.anPublicPort[1 - i] != 0) {
      m_host.KillTimer(eTimerHeartbeatRegistration, 0);
      m_host.SetTimer(eTimerHeartbeatTrial, 0, m_heartbeat.nCurrentMs);
      m_heartbeat.anRegistrationId[0] = m_heartbeat.anRegistrationId[1] = 0;
    }
    return;
  }
}

void CNatDetector::OnHeartbeatCheck(uint32_t nPort, bool bTimedOut) {
  const uint32_t nUnit = m_heartbeatTimings.nUnitMs;
  const uint32_t nCap = 61 * nUnit;
  THeartbeat& hb = m_heartbeat;
  if (bTimedOut) {
    if (++hb.nCheckTimeouts < m_heartbeatTimings.nTryLimit) {
      HeartbeatStep(0);  // the check once more
      return;
    }
    hb.bRising = false;
  }
  if (hb.bRising)
    hb.nStepMs = hb.nStepMs < 1 ? int32_t(nUnit) : 2 * hb.nStepMs;
  else
    hb.nStepMs = hb.nStepMs <= int32_t(nUnit) ? 0 : hb.nStepMs / 2;

  const bool bSurvived = !bTimedOut && nPort != 0 && nPort == hb.anPublicPort[1];
  if (bSurvived) {
    hb.nLastGoodMs = hb.nCurrentMs;
    hb.nCurrentMs += uint32_t(hb.nStepMs);
    if (hb.nStepMs == 0 || hb.nLastGoodMs >= nCap)
      hb.bFinished = true;
    else if (hb.nCurrentMs > nCap)
      hb.nCurrentMs = nCap;
  } else if (hb.nCurrentMs == hb.nStartMs && hb.nStartMs > nUnit) {
    // The start interval failed outright: once more from the shortest, a
    // few times, then the determination gives up.
    if (++hb.nRestarts > m_heartbeatTimings.nRestartLimit) {
      RaiseHeartbeatEvent(eP2PError, 0);
      StopHeartbeatDetermination();
      return;
    }
    StartHeartbeat(nUnit, true);
    return;
  } else if (hb.nStepMs > 0) {
    if (hb.bRising) {
      hb.nCurrentMs += uint32_t(hb.nStepMs);
    } else if (int64_t(hb.nCurrentMs) - hb.nStepMs < int64_t(hb.nLastGoodMs)) {
      if (hb.nStepMs > int32_t(nUnit)) hb.nStepMs /= 2;
      hb.nCurrentMs = hb.nLastGoodMs + nUnit;
    } else {
      hb.nCurrentMs -= uint32_t(hb.nStepMs);
    }
    HeartbeatStep(hb.nCurrentMs);
    return;
  } else {
    hb.bFinished = true;
  }

  if (hb.bFinished) {
    if (hb.nLastGoodMs >= 2 * nUnit)
      RaiseHeartbeatEvent(eP2PHeartbeatResult, int32_t(hb.nLastGoodMs - nUnit));
    else if (hb.nLastGoodMs == nUnit)
      RaiseHeartbeatEvent(eP2PHeartbeatResult, int32_t(nUnit));
    else
      RaiseHeartbeatEvent(eP2PError, 0);
    StopHeartbeatDetermination();
    return;
  }
  if (hb.nLastGoodMs >= 2 * nUnit) RaiseHeartbeatEvent(eP2PHeartbeatTime, int32_t(hb.nLastGoodMs - nUnit));
  m_host.SetTimer(eTimerHeartbeatTrial, 0, hb.nCurrentMs);
}
