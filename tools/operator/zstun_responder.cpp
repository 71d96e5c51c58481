#include "operator/zstun_responder.h"

#include <arpa/inet.h>

#include "operator/sockets.h"
#include "p2p/zstun_message.h"

namespace loopop {

namespace {

std::vector<uint8_t> Encode(CZStunMessage& message) {
  std::vector<uint8_t> bytes(1024);
  uint32_t nLength = 0;
  message.Encode(uint32_t(bytes.size()), bytes.data(), nLength);
  bytes.resize(message.m_nResult == CZStunMessage::RV_OK ? nLength : 0);
  return bytes;
}

// The number that follows the text (digits only), and where it ends.
bool NumberAfter(const std::string& strText, size_t nAt, uint32_t& nNumber, size_t& nEnd) {
  nEnd = nAt;
  nNumber = 0;
  while (nEnd < strText.size() && strText[nEnd] >= '0' && strText[nEnd] <= '9')
    nNumber = nNumber * 10 + uint32_t(strText[nEnd++] - '0');
  return nEnd > nAt;
}

// Replaces the digits after the first occurrence of the key (or inserts
// "=<value>" after a key that has none).
void SetNumber(std::string& strText, const std::string& strKey, uint32_t nValue, bool bInsertEquals) {
  const size_t nKey = strText.find(strKey);
  if (nKey == std::string::npos) return;
  size_t nAt = nKey + strKey.size();
  if (bInsertEquals) {
    if (nAt < strText.size() && strText[nAt] == '=') {
      ++nAt;
    } else {
      strText.insert(nAt, "=");
      ++nAt;
    }
  }
  uint32_t nOld = 0;
  size_t nEnd = nAt;
  NumberAfter(strText, nAt, nOld, nEnd);
  strText.replace(nAt, nEnd - nAt, std::to_string(nValue));
}

uint32_t HostOrderNumber(const std::string& strDotted) {
  in_addr address = {};
  inet_pton(AF_INET, strDotted.c_str(), &address);
  return ntohl(address.s_addr);
}

}  // namespace

void CZStunResponder::AddReply(std::vector<TUdpOut>& out, uint16_t nFromPort, const sockaddr_in& to,
                               uint32_t nRequestId, const TPublicMapping& seen, uint64_t nNowMs) {
  if (!m_model.Admits(to, nFromPort, nNowMs)) return;  // the NAT drops it
  m_model.Inbound(to, nFromPort, nNowMs);
  CZStunMessage reply;
  reply.ClearPresence();
  reply.m_nMessageType = CZStunMessage::MT_REPLY_INTERNETIPADDRESS_AND_PORT;
  reply.m_nReplyRequestId = nRequestId;
  reply.m_strReplyAddress = seen.strAddress.c_str();
  reply.m_nReplyPort = seen.nPort;
  TUdpOut datagram;
  datagram.nFromPort = nFromPort;
  datagram.to = to;
  datagram.bytes = Encode(reply);
  out.push_back(std::move(datagram));
}

std::vector<TUdpOut> CZStunResponder::OnDatagram(uint16_t nPort, const sockaddr_in& from, const uint8_t* pData,
                                                 size_t nLength, uint64_t nNowMs) {
  std::vector<TUdpOut> out;
  CZStunMessage request;
  ParseStunMessage(pData, uint32_t(nLength), request);
  if (request.m_nResult != CZStunMessage::RV_OK) {
    m_log.Add("zstun undecodable from " + EndpointText(from));
    return out;
  }
  switch (request.m_nMessageType) {
    case CZStunMessage::MT_REQUEST_INTERNETIPADDRESS_AND_PORT: {
      if (!request.m_bAddressRequestPresent) break;
      const TPublicMapping seen = m_model.Outbound(from, nPort, nNowMs);
      AddReply(out, nPort, from, request.m_nRequestId, seen, nNowMs);
      if (request.m_bSecondReply && nPort + 1 < m_nBasePort + kPorts)
        AddReply(out, uint16_t(nPort + 1), from, request.m_nRequestId, seen, nNowMs);
      break;
    }
    case CZStunMessage::MT_REQUEST_NAT_PORT_HEARTBEAT: {
      if (!request.m_bHeartbeatPresent) break;
      const TPublicMapping seen = m_model.Outbound(from, nPort, nNowMs);
      if (request.m_bReplyHere) {
        m_log.Add("zstun heartbeat registration " + EndpointText(from) + " seen " + seen.strAddress + ":" +
                  std::to_string(seen.nPort));
        AddReply(out, nPort, from, request.m_nHeartbeatRequestId, seen, nNowMs);
        break;
      }
      // The check: to the other socket's public port, through the NAT.
      const uint16_t nTargetPort = uint16_t(request.m_nHeartbeatPort);
      sockaddr_in target = from;
      if (m_model.Profile().bActive && !m_model.Reverse(nTargetPort, nPort, target, nNowMs)) {
        m_log.Add("zstun heartbeat check to public port " + std::to_string(nTargetPort) + ": mapping gone");
        break;
      }
      if (!m_model.Profile().bActive) target.sin_port = htons(nTargetPort);
      m_log.Add("zstun heartbeat check to public port " + std::to_string(nTargetPort) + " via " + EndpointText(target));
      AddReply(out, nPort, target, request.m_nHeartbeatRequestId, TPublicMapping{seen.strAddress, nTargetPort}, nNowMs);
      break;
    }
    case CZStunMessage::MT_RESULT_INTERNETIPADDRESS_AND_PORT:
      if (!request.m_bNatResultPresent) break;
      m_log.Add("zstun report type=" + std::to_string(request.m_nNatType) + " prediction=" +
                std::to_string(request.m_nPortPrediction) + " public=" + request.m_strPublicAddress.GetString() + ":" +
                std::to_string(request.m_nPublicPort) + " local=" + request.m_strLocalAddress.GetString() + ":" +
                std::to_string(request.m_nLocalPort) + " desc=" + request.m_strDescription.GetString());
      break;
    default:
      m_log.Add("zstun type " + std::to_string(request.m_nMessageType) + " from " + EndpointText(from) + " ignored");
      break;
  }
  return out;
}

std::vector<TUdpOut> CZStunResponder::OnSip(const sockaddr_in& from, const uint8_t* pData, size_t nLength,
                                            uint64_t nNowMs) {
  std::vector<TUdpOut> out;
  std::string strText(reinterpret_cast<const char*>(pData), nLength);
  if (strText.rfind("INVITE ", 0) != 0) return out;
  TPublicMapping seen = m_model.Outbound(from, kSipPort, nNowMs);
  const size_t nAudio = strText.find("m=audio ");
  uint32_t nAdvertised = 0;
  size_t nEnd = 0;
  if (m_model.Profile().bActive && m_model.Profile().bSipAlg && nAudio != std::string::npos &&
      NumberAfter(strText, nAudio + 8, nAdvertised, nEnd)) {
    // The NAT rewrites the advertised socket to its public mapping toward P.
    sockaddr_in advertised = from;
    advertised.sin_port = htons(uint16_t(nAdvertised));
    seen = m_model.Outbound(advertised, m_nBasePort, nNowMs);
    SetNumber(strText, "m=audio ", seen.nPort, false);
  }
  const size_t nLineEnd = strText.find("\r\n");
  if (nLineEnd == std::string::npos) return out;
  strText.replace(0, nLineEnd, "SIP/2.0 200 OK");
  SetNumber(strText, ";tag=", HostOrderNumber(seen.strAddress), false);
  SetNumber(strText, ";rport", seen.nPort, true);
  m_log.Add("sip echo to " + EndpointText(from) + " seen " + seen.strAddress + ":" + std::to_string(seen.nPort));
  if (!m_model.Admits(from, kSipPort, nNowMs)) return out;
  m_model.Inbound(from, kSipPort, nNowMs);
  TUdpOut datagram;
  datagram.nFromPort = kSipPort;
  datagram.to = from;
  datagram.bytes.assign(strText.begin(), strText.end());
  out.push_back(std::move(datagram));
  return out;
}

}  // namespace loopop
