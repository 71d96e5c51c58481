// The connection server as the client sees it: the server link over UDP
// (the SAR layer in the server role) and over TCP port 443 (framing 1, whole
// messages). Each client has a session with its session key; received
// messages are deciphered, decoded, logged and handed to the handler of
// their message type, one handler per message family.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "blob_keys.h"
#include "operator/message_log.h"
#include "operator/tcp_link.h"
#include "operator/udp_endpoint.h"
#include "p2p/sar_layer.h"
#include "base/zelbase.h"
#include "signalling/message.h"

namespace loopop {

// One client as the server sees it.
struct TClientSession {
  std::string strName;             // "udp 127.0.0.1:40000", "tcp#3 127.0.0.1:5555"
  bool bTcp = false;
  sockaddr_in udpPeer = {};
  uint64_t nSarConnection = 0;
  CTcpConnection* pTcp = nullptr;
  blobkeys::Bytes sessionKey;      // empty until the key exchange
  bool bRestart = false;           // the last delivered message was the first of a new numbering
  uint32_t nSessionId = 0;         // given at the key exchange, stamped on every message sent
  std::string strUser;             // the user logged on, empty while none is
  uint32_t nStatus = 0;            // the user's status: at the logon, then as last set
  uint64_t nClientId = 0;          // the server's identifier of this client
};

class CServerLink;

// The handler of one family of messages.
class IMessageHandler {
 public:
  virtual ~IMessageHandler() = default;
  virtual std::vector<int32_t> Types() const = 0;
  virtual void OnMessage(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message) = 0;
  // A control command of the family (see control_channel.h); false when
  // the verb is not the family's.
  virtual bool OnCommand(CServerLink& link, const std::string& strVerb, std::istream& args,
                         std::vector<std::string>& reply) {
    (void)link;
    (void)strVerb;
    (void)args;
    (void)reply;
    return false;
  }
};

class CServerLink {
 public:
  CServerLink(CEventLoop& loop, CMessageLog& log, uint64_t nSeed);
  ~CServerLink();

  // The TCP listener is left out when bTcp is false. Beside it a door for an
  // upstream proxy takes CONNECT requests on a port of its own and serves
  // the server link through the tunnel.
  bool Open(const sockaddr_in& udpAddress, const sockaddr_in& tcpAddress, bool bTcp, std::string& strError);
  void AddHandler(std::unique_ptr<IMessageHandler> pHandler);
  // The SAR layer's trace lines go into the message log.
  void TraceSar(bool bOn);

  // Encodes the message and sends it to the client, its body enciphered
  // when bEncrypt and the session has a key, with the session's id.
  bool Send(TClientSession& session, CVoipSignalingMessageV2& message, bool bEncrypt);
  // Every session that has a key; every one with a user logged on.
  std::vector<TClientSession*> KeyedSessions();
  std::vector<TClientSession*> LoggedOnSessions();
  // A new session id for a key exchange.
  uint32_t NextSessionId() { return m_nNextSessionId++; }
  // Asks the handlers for the command; false when none knows it.
  bool Command(const std::string& strVerb, std::istream& args, std::vector<std::string>& reply);

  uint16_t UdpPort() const { return m_udp.Port(); }
  uint16_t TcpPort() const { return m_tcp.Port(); }
  uint16_t DoorPort() const { return m_door.Port(); }
  void SetFaults(bool bIncoming, const Zel::LinkSim::TLinkFaults& faults) { m_udp.SetFaults(bIncoming, faults); }
  // The SAR layer forgets every connection, as a restarted server would.
  void ForgetSarState();
  // Ends every TCP connection of the server link.
  void DropTcp();
  // Sends datagrams (frames on TCP) of random bytes to every client.
  void SendJunk(int nCount);
  uint64_t Pump(uint64_t nNowMs) { return m_udp.Pump(nNowMs); }

 private:
  TClientSession& UdpSession(const sockaddr_in& from);
  void OnTcpAccepted(std::unique_ptr<CTcpConnection> pConnection, bool bThroughProxy);
  void OnMessageBytes(TClientSession& session, const uint8_t* pData, uint32_t nLength);
  void ScheduleSarTick();
  static std::string DescribeMessage(const CVoipSignalingMessageV2& message);

  static void OnSarSend(void* pUser, uint64_t nConnection, uint8_t* pPacket, uint32_t nLength);
  static void OnSarClose(void* pUser, uint64_t nConnection, CSarLayer::ECloseReasons eReason);
  static void OnSarDeliver(void* pUser, uint64_t nConnection, uint32_t nContext, const uint8_t* pMessage,
                           uint32_t nLength, bool bFirst);

  CEventLoop& m_loop;
  CMessageLog& m_log;
  CUdpEndpoint m_udp;
  CTcpListener m_tcp;
  CTcpListener m_door;
  CSarLayer m_sar;
  std::map<uint64_t, TClientSession> m_udpSessions;  // by SAR connection id
  std::map<uint64_t, std::unique_ptr<CTcpConnection>> m_tcpConnections;
  std::map<uint64_t, TClientSession> m_tcpSessions;  // by connection id
  std::map<int32_t, IMessageHandler*> m_routes;
  std::vector<std::unique_ptr<IMessageHandler>> m_handlers;
  uint64_t m_nSeed;
  uint64_t m_nNextClientId = 0x0100000001ull;
  std::unique_ptr<CZelBase> m_pSarLog;
  uint32_t m_nNextSessionId = 0x5000;
};

}  // namespace loopop
