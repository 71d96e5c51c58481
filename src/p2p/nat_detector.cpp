// The detection run: the driver's states, the probe cycles, the replies
// and the report of the result.
#include "p2p/nat_detector.h"

#include <algorithm>

namespace {

constexpr char kNoRespond[] = "NAT detection failed, because of no respond. Try another Z-Stun server.";
constexpr char kNotConverted[] =
    "NAT detection failed, because public address could not be converted. Try another Z-Stun server.";

}  // namespace

CNatDetector::CNatDetector(INatDetectorHost& host) : m_host(host) {}

bool CNatDetector::IsProbePort(uint16_t nPort) const {
  return nPort != 0 && std::find(m_anProbePorts.begin(), m_anProbePorts.end(), nPort) != m_anProbePorts.end();
}

bool CNatDetector::Encode(CZStunMessage& message, std::vector<uint8_t>& bytes) {
  bytes.assign(1024, 0);
  uint32_t nLength = 0;
  message.Encode(uint32_t(bytes.size()), bytes.data(), nLength);
  if (message.m_nResult != CZStunMessage::RV_OK) return false;
  bytes.resize(nLength);
  return true;
}

// --- Start and stop ---------------------------------------------------------------

void CNatDetector::StartDetection(const CString& strUserName) {
  if (!m_bEnabled) return;
  m_strUserName = strUserName;
  m_host.KillAllTimers(false);
  m_nRequestId = 0;
  m_bReportPending = false;
  m_bNotifyPending = true;
  if (!m_host.StartLookupService()) return;
  Reset(true);
  Run(false);
}

void CNatDetector::StopDetection() {
  m_host.KillAllTimers(false);
  m_nRequestId = 0;
  m_host.CancelLookups();
  m_host.CloseSocket(INatDetectorHost::eSocketSip);
  m_host.CloseSocket(INatDetectorHost::eSocketProbe);
  m_host.CloseSocket(INatDetectorHost::eSocketReport);
}

void CNatDetector::StopAll() {
  StopDetection();
  StopHeartbeatDetermination();
}

void CNatDetector::Reset(bool bWithReported) {
  m_nState = eLookUp;
  if (bWithReported) {
    m_reported = TNatResult();
    m_bResultValid = false;
  }
  m_current = m_previous = m_echo = TNatResult();
}

// --- The server's address ---------------------------------------------------------

void CNatDetector::RetrieveServerAddress(bool bRetry) {
  m_bResolved = false;
  RaiseNatEvent(bRetry ? eP2PError : eP2PInfo, "Retrieving Z-Stun address.");
  if (!m_host.LookUpServer()) m_host.SetTimer(eTimerLookupRetry, 0, m_timings.nLookupRetryMs);
}

void CNatDetector::OnServerAddress(bool bResolved, uint32_t nAddress, uint16_t nPort) {
  if (!bResolved) {
    m_bResolved = false;
    m_host.SetTimer(eTimerLookupRetry, 0, m_timings.nLookupRetryMs);
    return;
  }
  m_bResolved = true;
  m_host.KillTimer(eTimerLookupRetry, 0);
  m_nServerAddress = nAddress;
  m_nServerPort = nPort;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&nAddress);
  m_strServer.Format("%u.%u.%u.%u", p[0], p[1], p[2], p[3]);
  Run(false);
  if (m_heartbeat.bPending) HeartbeatStep(m_heartbeat.nStartMs);
}

// --- The driver -------------------------------------------------------------------

void CNatDetector::Run(bool bFromReply) {
  if (m_bRunning || !m_bEnabled) return;
  m_bRunning = true;
  if (!m_bResolved) m_nState = eLookUp;
  while (Step(bFromReply)) {
  }
  m_bRunning = false;
}

// One step of the current state; true to go on with the next.
bool CNatDetector::Step(bool bFromReply) {
  const bool bMoreCycles = !m_bDecided && m_nCycles < m_timings.nCycleLimit;
  switch (m_nState) {
    case eIdle:
      m_nRequestId = 0;
      return false;
    case eStartBasic:
      m_bDecided = false;
      m_nCycles = 0;
      m_strError.Empty();
      RaiseNatEvent(eP2PInfo, "Detecting NAT type...");
      m_nState = eEvaluateBasic;
      SendBasicProbes();
      ++m_nCycles;
      return false;
    case eEvaluateBasic:
      m_nState = eAfterBasic;
      ApplyBasicTest();
      switch (m_current.nNatType) {
        case eNatFilteredFixedMapping:
          if (!bFromReply) return true;
          RestorePreviousResult(m_previous, m_current);
          ReportResult(false);
          m_nState = eEvaluateBasic;
          return false;
        case eNatSipVisible:
          m_current.nNatType = eNatNoResult;
          m_nState = eStartSip;
          return true;
        case eNatSeveralAddresses:
          m_nState = eReport;
          return true;
        case eNatPublic:
        case eNatFixedMapping:
        case eNatPortPreservingFirst:
          return true;
        default:
          if (!bFromReply) return true;
          m_nState = eEvaluateBasic;
          return false;
      }
    case eAfterBasic:
      RestorePreviousResult(m_previous, m_current);
      if (bMoreCycles) {
        m_nState = eEvaluateBasic;
        SendBasicProbes();
        ++m_nCycles;
        return false;
      }
      if (m_current.nNatType == eNatNoResult && m_strError.IsEmpty() && !m_strEvaluation.IsEmpty())
        m_strError.Format("P2PDet(%d) ERR(%s)", 1159, m_strEvaluation.GetString());
      m_nState = eReport;
      return true;
    case eStartSip:
      m_echo = TNatResult();
      m_nCycles = 0;
      m_nState = eWaitEcho;
      SendSipProbe(0, false);
      ++m_nCycles;
      return false;
    case eCheckEcho:
      m_nState = eStartBuckshot;
      CheckSipEcho();
      return true;
    case eWaitEcho:
      if (m_nCycles < m_timings.nCycleLimit) {
        SendSipProbe(0, false);
        ++m_nCycles;
        return false;
      }
      m_nState = eStartBuckshot;
      return true;
    case eStartBuckshot:
      m_nCycles = 0;
      m_nState = eEvaluateBuckshot;
      SendBuckshot();
      ++m_nCycles;
      return false;
    case eEvaluateBuckshot:
      m_nState = eAfterBuckshot;
      ApplyBuckshot();
      if (m_current.nNatType == eNatUnconfirmedProbeMapping) {
        RestorePreviousResult(m_previous, m_current);
        ReportResult(false);
        m_nState = eStartRefresh;
      }
      return true;
    case eAfterBuckshot:
      RestorePreviousResult(m_previous, m_current);
      if (bMoreCycles) {
        if (m_bNewSocket) {
          CString strError;
          if (!m_host.OpenSocket(INatDetectorHost::eSocketProbe, strError)) m_strError = strError;
        }
        m_nState = eEvaluateBuckshot;
        SendBuckshot();
        ++m_nCycles;
        return false;
      }
      m_nState = eReport;
      return true;
    case eStartRefresh:
      m_nCycles = 0;
      m_nState = eEvaluateRefresh;
      SendBasicProbes();
      ++m_nCycles;
      return false;
    case eEvaluateRefresh:
      m_nState = eAfterRefresh;
      if (EvaluateRefresh(m_replies, m_nServerPort, m_previous, m_current)) {
        m_host.KillTimer(eTimerReplyWait, 0);
        m_bDecided = true;
      }
      if (m_current.nNatType == eNatConfirmedProbeMapping || !bFromReply) return true;
      m_nState = eEvaluateRefresh;
      return false;
    case eAfterRefresh:
      RestorePreviousResult(m_previous, m_current);
      if (bMoreCycles) {
        m_nState = eEvaluateRefresh;
        SendBasicProbes();
        ++m_nCycles;
        return false;
      }
      m_nState = eReport;
      return true;
    case eLookUp:
      if (m_bResolved) {
        m_nState = eStartBasic;
        return true;
      }
      RetrieveServerAddress(false);
      return false;
    case eReport:
      ReportResult(true);
      m_nState = eIdle;
      return true;
    default:
      m_nState = eIdle;
      return false;
  }
}

void CNatDetector::ApplyBasicTest() {
  TBasicTestFacts facts;
  facts.nBasePort = m_nServerPort;
  facts.nMainPort = m_host.SocketPort(INatDetectorHost::eSocketMain);
  facts.adapterAddresses = m_host.AdapterAddresses();
  const TNatEvaluation evaluation = EvaluateBasicTest(m_replies, facts, m_current);
  if (evaluation.bKillReplyWait) m_host.KillTimer(eTimerReplyWait, 0);
  if (evaluation.bDecided) m_bDecided = true;
  m_strEvaluation = evaluation.strText;
}

void CNatDetector::ApplyBuckshot() {
  const TNatEvaluation evaluation = EvaluateBuckshot(m_replies, m_nServerPort, m_echo, m_current);
  if (evaluation.bKillReplyWait) m_host.KillTimer(eTimerReplyWait, 0);
  if (evaluation.bDecided) m_bDecided = true;
  if (evaluation.bNewSocket) m_bNewSocket = true;
  if (!evaluation.strText.IsEmpty()) m_strError = evaluation.strText;
}

// --- Probe cycles -----------------------------------------------------------------

void CNatDetector::BeginCycle() {
  if (m_current.nNatType != eNatNoResult) m_previous = m_current;
  m_current = TNatResult();
  m_replies.clear();
  m_bSendOk = true;
  m_nRequestId = NextRequestId();
  m_anProbePorts.fill(0);
}

void CNatDetector::SetSendError(int nNumber, const CString& strHost, uint16_t nPort, const CString& strError) {
  m_bSendOk = false;
  m_strError.Format("P2PDet(%d) SendTo(%s:%hu) failed. ERR(%s)", nNumber, strHost.GetString(), nPort,
                    strError.GetString());
}

void CNatDetector::SetConvertError(int nNumber, const CString& strHost, uint16_t nPort, const CString& strError) {
  m_bSendOk = false;
  m_strError.Format("P2PDet(%d) ConvertAddress(%s:%d) failed. ERR(%s)", nNumber, strHost.GetString(), int(nPort),
                    strError.GetString());
}

// One address request of the cycle to server port nPort; the port is
// recorded as probed once it could be addressed.
bool CNatDetector::SendRequest(INatDetectorHost::ESocket eSocket, uint16_t nPort, bool bSecondReply, int nSendError,
                               int nConvertError) {
  uint32_t nAddress = m_nServerAddress;
  CString strError;
  if (nPort != m_nServerPort && !m_host.ConvertAddress(m_strServer, nPort, nAddress, strError)) {
    SetConvertError(nConvertError, m_strServer, nPort, strError);
    return false;
  }
  const uint32_t nIndex = uint32_t(nPort - m_nServerPort);
  if (nIndex < kBuckshotPorts) m_anProbePorts[nIndex] = nPort;
  if (bSecondReply && nIndex + 1 < kBuckshotPorts) m_anProbePorts[nIndex + 1] = uint16_t(nPort + 1);
  CZStunMessage request;
  request.ClearPresence();
  request.m_nMessageType = CZStunMessage::MT_REQUEST_INTERNETIPADDRESS_AND_PORT;
  request.m_nRequestId = m_nRequestId;
  request.m_bSecondReply = bSecondReply;
  std::vector<uint8_t> bytes;
  if (!Encode(request, bytes) ||
      !m_host.SendFrom(eSocket, nAddress, nPort, bytes.data(), uint32_t(bytes.size()), strError)) {
    SetSendError(nSendError, m_strServer, nPort, strError);
    return false;
  }
  return true;
}

void CNatDetector::SendBasicProbes() {
  BeginCycle();
  const auto eSocket = m_host.IsSocketOpen(INatDetectorHost::eSocketProbe) ? INatDetectorHost::eSocketProbe
                                                                           : INatDetectorHost::eSocketMain;
  SendRequest(eSocket, m_nServerPort, true, 1370, 1370);
  SendRequest(eSocket, uint16_t(m_nServerPort + 2), false, 1402, 1415);
  m_host.SetTimer(eTimerReplyWait, 0, m_timings.nReplyWaitMs);
}

void CNatDetector::SendBuckshot() {
  BeginCycle();
  m_bNewSocket = false;
  for (uint32_t i = 0; i < kBuckshotPorts; ++i) m_anProbePorts[i] = uint16_t(m_nServerPort + i);
  SendRequest(INatDetectorHost::eSocketProbe, m_nServerPort, true, 1888, 1901);
  // The server answers the first request from P + 1 as well.
  for (uint32_t i = 2; i < kBuckshotPorts; ++i)
    SendRequest(INatDetectorHost::eSocketProbe, uint16_t(m_nServerPort + i), false, 1888, 1901);
  m_host.SetTimer(eTimerReplyWait, 0, m_timings.nReplyWaitMs);
}

// --- Replies ----------------------------------------------------------------------

void CNatDetector::OnZStunDatagram(uint16_t nSourcePort, const uint8_t* pData, uint32_t nLength) {
  CZStunMessage reply;
  ParseStunMessage(pData, nLength, reply);
  if (reply.m_nResult != CZStunMessage::RV_OK ||
      reply.m_nMessageType != CZStunMessage::MT_REPLY_INTERNETIPADDRESS_AND_PORT || !reply.m_bAddressReplyPresent)
    return;
  const uint32_t nId = reply.m_nReplyRequestId;
  if (nId == 0) return;
  if (nId == m_nRequestId) {
    if (m_bDecided) return;
    m_replies[nSourcePort] = TNatResult{reply.m_strReplyAddress, reply.m_nReplyPort, eNatNoResult, 0};
    if (m_nState == eEvaluateBasic || m_nState == eEvaluateRefresh) {
      Run(true);
    } else if (m_nState == eEvaluateBuckshot) {
      const bool bFromSecond = m_replies.count(uint32_t(m_nServerPort + 1)) != 0;
      if (m_replies.size() >= kBuckshotPorts || (m_replies.size() == kBuckshotPorts - 1 && !bFromSecond)) Run(true);
    }
    return;
  }
  if (nId == m_heartbeat.anRegistrationId[0] || nId == m_heartbeat.anRegistrationId[1] || nId == m_heartbeat.nCheckId) {
    OnHeartbeatReply(nId, reply.m_nReplyPort);
    return;
  }
  const int nChannel = m_host.FindChannelByRequestId(nId);
  if (nChannel >= 0) {
    m_host.KillTimer(eTimerChannelZStun, uint32_t(nChannel));
    OnChannelResult(nChannel, false, true, reply.m_nReplyPort);
  }
}

void CNatDetector::OnTimer(uint32_t nId, uint32_t nParameter) {
  switch (nId) {
    case eTimerRedetect:
      Reset(false);
      Run(false);
      break;
    case eTimerReplyWait:
      Run(false);
      break;
    case eTimerChannelSip:
      OnChannelResult(int(nParameter), true, false, 0);
      break;
    case eTimerChannelZStun:
      OnChannelResult(int(nParameter), false, false, 0);
      break;
    case eTimerLookupRetry:
      RetrieveServerAddress(true);
      break;
    case eTimerHeartbeatTrial:
    case eTimerHeartbeatRegistration:
      HeartbeatStep(0);
      break;
    case eTimerHeartbeatCheck:
      OnHeartbeatCheck(0, true);
      break;
    default:
      break;
  }
}

// --- The result -------------------------------------------------------------------

void CNatDetector::RaiseNatEvent(int32_t nKind, const CString& strText, const TNatDetectorEvent* pDetected) {
  TNatDetectorEvent event = pDetected != nullptr ? *pDetected : TNatDetectorEvent();
  event.nKind = nKind;
  event.nCategory = TNatDetectorEvent::eNat;
  event.strText = strText;
  m_host.OnDetectorEvent(event);
}

void CNatDetector::ReportResult(bool bFinal) {
  int32_t nKind = eP2POk;
  CString strText;
  TNatDetectorEvent detected;
  if (m_current.nNatType == eNatNoResult) {
    nKind = eP2PError;
    if (m_bFirstResultPending) {
      m_bFirstResultPending = false;
      m_bReportPending = true;
    }
    m_bSendOk = false;
    m_reported = TNatResult();
    m_bResultValid = false;
    strText = kNoRespond;
  } else {
    if (m_current.nNatType == eNatPortPreservingFirst) {
      // The first mapping kept the local port: a fresh socket gets a fresh one.
      CString strError;
      if (!m_host.ReopenMainSocket(strError)) m_strError = strError;
      m_current.nPublicPort = m_host.SocketPort(INatDetectorHost::eSocketMain);
    } else if ((m_current.nNatType == eNatConfirmedProbeMapping || m_current.nNatType == eNatUnconfirmedProbeMapping) &&
               m_previous.nNatType != eNatUnconfirmedProbeMapping) {
      nKind = eP2POkSwitchSocket;
    }
    if (m_current != m_reported) {
      m_reported = m_current;
      m_bResultValid = true;
      m_bFirstResultPending = false;
      m_bReportPending = true;
      m_bNotifyPending = true;
    }
    CString strError;
    uint32_t nAddress = 0;
    if (m_host.ConvertAddress(m_reported.strPublicAddress, uint16_t(m_reported.nPublicPort), nAddress, strError)) {
      detected.nAddress = nAddress;
      detected.nPort = uint16_t(m_reported.nPublicPort);
      detected.nNatType = m_reported.nNatType;
      detected.nPortPrediction = m_reported.nPortPrediction;
      strText.Format("NAT detected: Public address [%s:%d] Type [%s] Prophecy [%hd]",
                     m_reported.strPublicAddress.GetString(), int(m_reported.nPublicPort), "Unknown",
                     m_reported.nPortPrediction);
    } else {
      nKind = eP2PError;
      SetConvertError(2186, m_reported.strPublicAddress, uint16_t(m_reported.nPublicPort), strError);
      m_reported = TNatResult();
      m_bResultValid = false;
      strText = kNotConverted;
    }
  }
  if (!m_bResultValid) {
    RaiseNatEvent(nKind, strText, &detected);
  } else if (m_bNotifyPending) {
    m_bNotifyPending = false;
    RaiseNatEvent(nKind, strText, &detected);
  }
  if (!bFinal) return;

  if (m_bReportPending) SendResultMessage();
  m_anProbePorts.fill(0);
  if (m_reported.nNatType != eNatConfirmedProbeMapping && m_reported.nNatType != eNatUnconfirmedProbeMapping)
    m_host.CloseSocket(INatDetectorHost::eSocketProbe);
  if (m_bResultValid && m_reported.nNatType != eNatNoResult && m_reported.nNatType != eNatUnpredictable &&
      m_reported.nNatType != eNatSeveralAddresses) {
    RaiseNatEvent(eP2PInfoDone, "NAT detection done.");
    m_bDecided = true;
  }
  if (m_bDecided) return;
  if (m_bSendOk) {
    m_nRetryDelayMs = 0;
    m_host.SetTimer(eTimerRedetect, 0, m_timings.nRefreshIntervalMs);
  } else {
    // The server did not answer: it is looked up again, after a growing wait.
    m_bResolved = false;
    m_nRetryDelayMs = std::min(m_nRetryDelayMs + m_timings.nBackoffStepMs, m_timings.nRefreshIntervalMs / 10);
    m_host.SetTimer(eTimerRedetect, 0, m_nRetryDelayMs);
  }
}

void CNatDetector::SendResultMessage() {
  CZStunMessage message;
  message.ClearPresence();
  message.m_nMessageType = CZStunMessage::MT_RESULT_INTERNETIPADDRESS_AND_PORT;
  message.m_strPublicAddress = m_reported.strPublicAddress;
  message.m_nPublicPort = m_reported.nPublicPort;
  message.m_strLocalAddress = m_host.LocalAddressText();
  message.m_nLocalPort = m_host.IsSocketOpen(INatDetectorHost::eSocketProbe)
                             ? m_host.SocketPort(INatDetectorHost::eSocketProbe)
                             : m_host.SocketPort(INatDetectorHost::eSocketMain);
  message.m_nNatType = m_reported.nNatType;
  message.m_nPortPrediction = m_reported.nPortPrediction;
  message.m_strDescription.Format("%s(%s)", m_host.ProductName().GetString(), m_host.ProductVersionText().GetString());
  if (!m_strUserName.IsEmpty()) message.m_strDescription += "|Usr:" + m_strUserName;
  if (m_reported.nNatType == eNatNoResult && !m_strError.IsEmpty()) message.m_strDescription += "|Err:" + m_strError;
  // The message carries at most 255 characters of text: a longer
  // description is cut rather than the report lost.
  if (message.m_strDescription.GetLength() > CZStunMessage::kMaxStringLength)
    message.m_strDescription = message.m_strDescription.Left(CZStunMessage::kMaxStringLength);
  m_strError.Empty();
  CString strError;
  if (!m_host.IsSocketOpen(INatDetectorHost::eSocketReport) &&
      !m_host.OpenSocket(INatDetectorHost::eSocketReport, strError))
    return;
  std::vector<uint8_t> bytes;
  if (Encode(message, bytes))
    m_host.SendFrom(INatDetectorHost::eSocketReport, m_nServerAddress, m_nServerPort, bytes.data(),
                    uint32_t(bytes.size()), strError);
  m_bReportPending = false;
}
