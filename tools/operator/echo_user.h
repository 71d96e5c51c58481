// The operator's echo user: a user ("ECHO123", in any case) whom any
// client can call, answered by the operator itself as a client would answer
// a call between users: the answer (302) carries the media address of an
// echo endpoint and a session key wrapped with the caller's public key,
// then ringing (303) and connect (304) follow at once. The endpoint answers
// the caller's probes and sends every frame back enciphered with that key,
// so the caller hears itself. The caller's end (305) is confirmed (306)
// when it asks for it, and the endpoint closes.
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

namespace loopop {

class CEchoUser {
 public:
  CEchoUser(CEventLoop& loop, CMessageLog& log, const sockaddr_in& address, uint64_t nSeed)
      : m_loop(loop), m_log(log), m_address(address), m_nSeed(nSeed) {}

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
  };
  void OnCallStart(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message);
  void OnDatagram(TCall& call, const sockaddr_in& from, std::vector<uint8_t>& datagram);
  void Close(uint64_t nKey);
  static uint64_t KeyOf(const TClientSession& session, uint32_t nCallId) {
    return session.nClientId << 8 | (nCallId & 0xFF);
  }

  CEventLoop& m_loop;
  CMessageLog& m_log;
  sockaddr_in m_address;
  uint64_t m_nSeed;
  std::map<uint64_t, std::shared_ptr<TCall>> m_calls;
};

}  // namespace loopop
