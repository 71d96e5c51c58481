// The operator's echo user: a user ("ECHO123", in any case) whom any
// client can call, answered by the operator itself as a client would answer
// a call between users: the answer (302) carries the media address of an
// echo endpoint and a session key wrapped with the caller's public key,
// then ringing (303) and connect (304) follow at once. The endpoint answers
// the caller's probes and sends every frame back enciphered with that key,
// so the caller hears itself. The caller's end (305) is confirmed (306)
// when it asks for it, and the endpoint closes. Once the caller has heard
// the endpoint its call messages come over the channel itself (SAR
// packets behind the channel byte, the body enciphered with the call's
// key), and the endpoint answers them there.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "operator/message_log.h"
#include "operator/server_link.h"
#include "operator/session_cipher.h"
#include "operator/udp_endpoint.h"
#include "p2p/extended_sequence.h"
#include "p2p/sar_layer.h"

namespace loopop {

class CEchoUser {
 public:
  CEchoUser(CEventLoop& loop, CMessageLog& log, const sockaddr_in& address, uint64_t nSeed);
  ~CEchoUser();

  static bool IsEchoUser(const std::string& strUser);
  // A call message of a client to the echo user.
  void OnMessage(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message);
  uint64_t Pump(uint64_t nNowMs);

 private:
  struct TCall {
    std::unique_ptr<CUdpEndpoint> pUdp;
    std::unique_ptr<CSessionCipher> pCipher;
    Zel::Ng::Signalling::TP2PAddressInfo reply;  // frames the echo for the caller's channel
    CExtendedSequence sequence;
    uint64_t nFrames = 0;
    uint64_t nKey = 0;             // the call's key in m_calls, also its SAR connection
    sockaddr_in caller = {};       // where the caller was last heard
    uint32_t nCallId = 0;
  };
  void OnCallStart(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message);
  void OnDatagram(TCall& call, const sockaddr_in& from, std::vector<uint8_t>& datagram);
  // A call message that came over the channel.
  void OnChannelMessage(TCall& call, const uint8_t* pData, uint32_t nLength);
  void SendOnChannel(TCall& call, CVoipSignalingMessageV2& message);
  void Close(uint64_t nKey);
  static void OnSarSend(void* pUser, uint64_t nConnection, uint8_t* pPacket, uint32_t nLength);
  static void OnSarClose(void* pUser, uint64_t nConnection, CSarLayer::ECloseReasons eReason);
  static void OnSarDeliver(void* pUser, uint64_t nConnection, uint32_t nContext, const uint8_t* pMessage,
                           uint32_t nLength, bool bFirst);
  static uint64_t KeyOf(const TClientSession& session, uint32_t nCallId) {
    return session.nClientId << 8 | (nCallId & 0xFF);
  }

  CEventLoop& m_loop;
  CMessageLog& m_log;
  sockaddr_in m_address;
  uint64_t m_nSeed;
  std::map<uint64_t, std::shared_ptr<TCall>> m_calls;
  CSarLayer m_sar;  // one connection per call, as the caller's channel layer
};

}  // namespace loopop
