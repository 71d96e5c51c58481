// The handler of the peer families: the call messages of P2P sessions
// (301 to 306), session data (310) and file transfers (319 to 323) are
// relayed between two clients that are logged on. The
// destination is the user the message names (DestinationV1 of a set-up,
// else UsernameV1), narrowed to one client when ClientIdentifierV1 names
// it; the relayed message carries the sender's client identifier instead,
// so that the receiver can answer that client.
//
// A client is known by the user it logged on as (TClientSession::strUser).
//
// A call start that asks for the P2P proxy (UseP2PProxyV1) gets a relay of
// the proxy: the records of the start and of its answer name the relay's
// legs instead of the clients, so the media of the call passes the
// operator. The relay closes with the caller's end.
//
// Calls to the echo user go to the echo user (echo_user.h).
//
// A user may forward their calls to a number: a call start to them is
// answered with result 31 and a StartForwardInfoV1 that converts the call;
// the converted call's media update (309) then gets a gateway stream as a
// call to the number does (302, 303 and 304), and its end is confirmed.
//
// Fault: with a black-hole address set, the addresses of relayed
// MediaInfoV2 records are replaced by it, so that the peers' probes lead
// nowhere and their sessions go on through the server. Commands:
//
//   relay-blackhole <address>|off
//   forward <user> <number>|off
#pragma once

#include <netinet/in.h>

#include <map>
#include <string>

#include "operator/echo_user.h"
#include "operator/media_stub.h"
#include "operator/p2p_proxy.h"
#include "operator/server_link.h"

namespace loopop {

class CRelayHandler : public IMessageHandler {
 public:
  // Without a proxy, echo user or media stub those services are left out.
  explicit CRelayHandler(CMessageLog& log, CP2PProxy* pProxy = nullptr, CEchoUser* pEcho = nullptr,
                         CMediaStub* pMedia = nullptr)
      : m_log(log), m_pProxy(pProxy), m_pEcho(pEcho), m_pMedia(pMedia) {}
  std::vector<int32_t> Types() const override;
  void OnMessage(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message) override;
  bool OnCommand(CServerLink& link, const std::string& strVerb, std::istream& args,
                 std::vector<std::string>& reply) override;

 private:
  // A forwarded call, converted to a call to the number.
  struct TForwarded {
    std::string strNumber;
    int nStream = -1;
  };
  static uint64_t CallKey(uint64_t nClientId, uint32_t nCallId) { return nClientId << 8 | (nCallId & 0xFF); }
  // Whether the message was one of a forwarded call (and is handled).
  bool OnForwarded(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message);
  // Points the relayed record at the proxy leg the receiver is to use.
  bool ThroughProxy(TClientSession& session, const CVoipSignalingMessageV2& message, CVoipSignalingMessageV2& relayed);

  CMessageLog& m_log;
  CP2PProxy* m_pProxy;
  CEchoUser* m_pEcho;
  CMediaStub* m_pMedia;
  uint32_t m_nBlackHole = 0;  // network order; 0: none
  std::map<std::string, std::string> m_forwards;  // user (lower case) -> number
  std::map<uint64_t, TForwarded> m_forwarded;     // by the caller's client and call id
};

}  // namespace loopop
