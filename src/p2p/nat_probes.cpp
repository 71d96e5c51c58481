// Probes of single sockets: the SIP probe (the detector's own, whose echo
// the buckshot test compares, and a channel's) and a channel's Z-Stun
// address request, with the address records their results carry.
#include <algorithm>
#include <cstdlib>

#include "p2p/nat_detector.h"
#include "p2p/sip_probe.h"

namespace {

constexpr uint32_t kFailedSendWaitMs = 100;
constexpr int kChannels = 64;
constexpr uint8_t kMediaChannelByte = 0x40;

}  // namespace

void CNatDetector::SendSipProbe(int nChannel, bool bForChannel) {
  m_bSendOk = true;
  CString strError;
  uint32_t nLocal = 0;
  if (m_host.GetIpAddress(nLocal)) {
    if (!m_host.IsSocketOpen(INatDetectorHost::eSocketSip) &&
        !m_host.OpenSocket(INatDetectorHost::eSocketSip, strError)) {
      m_bSendOk = false;
      m_strError.Format("P2PDet(%d) ERR(%s)", 1652, strError.GetString());
    }
  } else {
    m_bSendOk = false;
    m_strError.Format("P2PDet(%d) ERR(GetIpAddress() failed)", 1662);
  }
  if (!bForChannel) {
    if (!m_host.IsSocketOpen(INatDetectorHost::eSocketProbe) &&
        !m_host.OpenSocket(INatDetectorHost::eSocketProbe, strError)) {
      m_strError = strError;
      m_bSendOk = false;
    }
  } else if (!m_host.OpenChannelSocket(nChannel, strError)) {
    m_bSendOk = false;
  }

  if (m_bSendOk) {
    TSipProbeText probe;
    probe.nLocalAddress = nLocal;
    probe.strServer = m_strServer;
    probe.strProductName = m_host.ProductName();
    probe.strProductVersion = m_host.ProductVersionText();
    if (bForChannel) {
      probe.nPort = m_host.ChannelSocketPort(nChannel);
      probe.nCallId = NextRequestId();
      probe.nSequence = uint32_t(nChannel);
      m_host.SetChannelRequestId(nChannel, probe.nCallId);
    } else {
      probe.nPort = m_host.SocketPort(INatDetectorHost::eSocketProbe);
      m_nRequestId = NextRequestId();
      probe.nCallId = m_nRequestId;
      probe.nSequence = 1;
    }
    const std::string strText = BuildSipProbe(probe);
    uint32_t nAddress = 0;
    if (!m_host.ConvertAddress(m_strServer, kSipPort, nAddress, strError)) {
      m_bSendOk = false;
      m_strError.Format("P2PDet(%d) ConvertAddress(%s:5060) failed. ERR(%s)", 1780, m_strServer.GetString(),
                        strError.GetString());
    } else if (!m_host.SendFrom(INatDetectorHost::eSocketSip, nAddress, kSipPort,
                                reinterpret_cast<const uint8_t*>(strText.data()), uint32_t(strText.size()), strError)) {
      SetSendError(1767, m_strServer, kSipPort, strError);
    }
  }
  const uint32_t nWaitMs = m_bSendOk ? m_timings.nReplyWaitMs : kFailedSendWaitMs;
  if (bForChannel)
    m_host.SetTimer(eTimerChannelSip, uint32_t(nChannel), nWaitMs);
  else
    m_host.SetTimer(eTimerReplyWait, 0, nWaitMs);
}

void CNatDetector::OnSipDatagram(const uint8_t* pData, uint32_t nLength) {
  std::string strText(reinterpret_cast<const char*>(pData), nLength);
  std::transform(strText.begin(), strText.end(), strText.begin(),
                 [](char ch) { return ch >= 'a' && ch <= 'z' ? char(ch - 'a' + 'A') : ch; });
  if (strText.find("SIP") == std::string::npos) return;
  uint32_t nCallId = 0, nSequence = 0;
  const bool bCallId = ParseNumberAfter(strText, "CALL-ID:", nCallId);
  const bool bSequence = ParseNumberAfter(strText, "CSEQ:", nSequence);
  if (bCallId && m_nRequestId != 0 && nCallId == m_nRequestId) {
    m_host.KillTimer(eTimerReplyWait, 0);
    m_strSipEcho = strText;
    m_nState = eCheckEcho;
    Run(true);
    return;
  }
  uint32_t nChannelId = 0;
  if (bCallId && bSequence && nSequence < uint32_t(kChannels) &&
      m_host.GetChannelRequestId(int(nSequence), nChannelId) && nChannelId != 0 && nChannelId == nCallId) {
    m_host.KillTimer(eTimerChannelSip, nSequence);
    uint32_t nPort = 0;
    ParseNumberAfter(strText, "M=AUDIO", nPort);
    OnChannelResult(int(nSequence), true, true, nPort);
  }
}

void CNatDetector::CheckSipEcho() {
  uint32_t nAddress = 0, nPort = 0;
  ParseNumberAfter(m_strSipEcho, "TAG=", nAddress);
  ParseNumberAfter(m_strSipEcho, "RPORT=", nPort);
  m_echo.strPublicAddress = DottedText(nAddress);
  m_echo.nPublicPort = nPort;
}

void CNatDetector::StartChannelZStunProbe(int nChannel, uint32_t nTimeoutMs) {
  CZStunMessage request;
  request.ClearPresence();
  request.m_nMessageType = CZStunMessage::MT_REQUEST_INTERNETIPADDRESS_AND_PORT;
  request.m_nRequestId = NextRequestId();
  request.m_bSecondReply = false;
  m_host.SetChannelRequestId(nChannel, request.m_nRequestId);
  CString strError;
  std::vector<uint8_t> bytes;
  bool bFailed = !Encode(request, bytes) || !m_host.OpenChannelSocket(nChannel, strError);
  if (!bFailed)
    bFailed = !m_host.SendFromChannel(nChannel, m_nServerAddress, m_nServerPort, bytes.data(), uint32_t(bytes.size()),
                                      strError);
  if (!bFailed) {
    m_host.SetTimer(eTimerChannelZStun, uint32_t(nChannel), nTimeoutMs);
    return;
  }
  TNatDetectorEvent event;
  event.nKind = eP2PError;
  event.nCategory = TNatDetectorEvent::eChannelProbe;
  event.nParameter = nChannel;
  m_host.OnDetectorEvent(event);
}

void CNatDetector::OnChannelResult(int nChannel, bool bSip, bool bSuccess, uint32_t nPort) {
  TNatDetectorEvent event;
  event.nCategory = TNatDetectorEvent::eChannelProbe;
  event.nParameter = nChannel;
  event.nKind = bSip || bSuccess ? eP2POk : eP2PTimeout;
  if (bSuccess) {
    Zel::Ng::Signalling::TP2PAddressInfo& info = event.addressInfo;
    info.nNatType = m_reported.nNatType;
    info.nPrivatePort = m_host.ChannelSocketPort(nChannel);
    uint32_t nAddress = 0;
    CString strError;
    if (m_host.ConvertAddress(m_reported.strPublicAddress, uint16_t(nPort), nAddress, strError)) {
      info.dwPublicAddress = nAddress;
      info.nPublicPort = nPort;
    }
    const int nPrediction = m_reported.nPortPrediction;
    info.nProbeMethod = bSip ? 1 : 3;
    info.nPortSearchSpan = bSip ? 1 : uint32_t(std::abs(nPrediction) * 20);
    info.nDirection = bSip ? 0 : (nPrediction > 0) - (nPrediction < 0);
    info.nChannelByte = uint32_t(nChannel) | kMediaChannelByte;
    uint8_t abOptions[4] = {};
    m_host.GetChannelOptions(nChannel, abOptions);
    if ((abOptions[0] | abOptions[1] | abOptions[2] | abOptions[3]) == 0) {
      abOptions[0] = abOptions[1] = abOptions[2] = 1;
    }
    info.bShortForm = abOptions[0];
    info.bCodecForm = abOptions[1];
    info.bRtp = abOptions[2];
    info.bGatewayRtp = abOptions[3];
  }
  m_host.OnDetectorEvent(event);
}
