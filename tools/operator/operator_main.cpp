// The loopback operator: a test server that plays the operator's side for
// the client's tests, built from the client's own platform-free protocol
// code (signalling codec, SAR layer, media framing) with OpenSSL for the
// key exchange. It listens on loopback addresses only.
//
//   phonaro_operator --address 127.a.b.c [--media-address 127.a.b.d]
//                    [--udp-port 11113] [--tcp-port 443|off] [--media-tcp-port 443] [--http-port 0]
//                    [--control 127.0.0.1:<port>] [--log <file>] [--seed <n>]
//                    [--zstun-port 6901] [--lab on]
//
// With --lab on (the NAT lab, inside a network namespace of its own) it may
// listen on the lab's private addresses in 10/8 as well.
//
// Beside the server link it runs the Z-Stun server on UDP ports P to P + 15
// (P = --zstun-port) and the SIP echo on port 5060 of the server address,
// with a scriptable model of the client's NAT (nat_model.h).
//
// With --tcp-port off nothing listens on the server's TCP port: a client
// then reaches the server link only through a proxy (the tinyproxy command
// starts one whose upstream is the operator's CONNECT door).
//
// With --control it connects back to the test's port and takes commands
// (control_channel.h), ending when that connection closes; without it runs
// until it is stopped.
#include <arpa/inet.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "blob_keys.h"
#include "operator/account_handler.h"
#include "operator/connection_handler.h"
#include "operator/contacts_handler.h"
#include "operator/control_channel.h"
#include "operator/echo_user.h"
#include "operator/media_stub.h"
#include "operator/p2p_proxy.h"
#include "operator/pstn_handler.h"
#include "operator/relay_handler.h"
#include "operator/upstream_proxy.h"
#include "operator/server_link.h"
#include "operator/session_handler.h"
#include "operator/sms_handler.h"
#include "operator/web_server.h"
#include "operator/zstun_server.h"

namespace {

volatile sig_atomic_t g_bStop = 0;
void OnSignal(int) { g_bStop = 1; }

struct TOptions {
  std::string strAddress = "127.0.0.1";
  std::string strMediaAddress;
  uint16_t nUdpPort = 11113;
  uint16_t nTcpPort = 443;
  bool bTcp = true;
  uint16_t nMediaTcpPort = 443;
  uint16_t nHttpPort = 0;
  std::string strControl;
  std::string strLog;
  uint64_t nSeed = 1;
  uint16_t nZStunPort = 6901;
  bool bLab = false;
};

bool ParseOptions(int argc, char** argv, TOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string strName = argv[i];
    if (i + 1 >= argc) return false;
    const std::string strValue = argv[++i];
    if (strName == "--address") options.strAddress = strValue;
    else if (strName == "--media-address") options.strMediaAddress = strValue;
    else if (strName == "--udp-port") options.nUdpPort = uint16_t(std::stoul(strValue));
    else if (strName == "--tcp-port" && strValue == "off") options.bTcp = false;
    else if (strName == "--tcp-port") options.nTcpPort = uint16_t(std::stoul(strValue));
    else if (strName == "--media-tcp-port") options.nMediaTcpPort = uint16_t(std::stoul(strValue));
    else if (strName == "--http-port") options.nHttpPort = uint16_t(std::stoul(strValue));
    else if (strName == "--control") options.strControl = strValue;
    else if (strName == "--log") options.strLog = strValue;
    else if (strName == "--seed") options.nSeed = std::stoull(strValue);
    else if (strName == "--zstun-port") options.nZStunPort = uint16_t(std::stoul(strValue));
    else if (strName == "--lab") options.bLab = strValue == "on";
    else return false;
  }
  if (options.strMediaAddress.empty()) options.strMediaAddress = options.strAddress;
  return true;
}

bool IsLoopback(const sockaddr_in& address) { return (ntohl(address.sin_addr.s_addr) >> 24) == 127; }
bool IsLabAddress(const sockaddr_in& address) { return (ntohl(address.sin_addr.s_addr) >> 24) == 10; }

class COperator {
 public:
  COperator(const TOptions& options)
      : m_options(options),
        m_server(m_loop, m_log, options.nSeed),
        m_media(m_loop, m_log, Address(options.strMediaAddress, 0), options.nSeed * 7919),
        m_web(m_loop, m_log),
        m_zstun(m_loop, m_log, options.nZStunPort),
        m_p2pProxy(m_loop, m_log, Address(options.strMediaAddress, 0), options.nSeed * 104729),
        m_echo(m_loop, m_log, Address(options.strMediaAddress, 0), options.nSeed * 15485863),
        m_control(m_loop) {}

  static sockaddr_in Address(const std::string& strAddress, uint16_t nPort) {
    sockaddr_in address;
    loopop::ParseAddress(strAddress, nPort, address);
    return address;
  }

  bool Start(std::string& strError) {
    if (!m_options.strLog.empty() && !m_log.OpenFile(m_options.strLog)) {
      strError = "cannot write " + m_options.strLog;
      return false;
    }
    const sockaddr_in server = Address(m_options.strAddress, 0), media = Address(m_options.strMediaAddress, 0);
    const auto Allowed = [this](const sockaddr_in& address) {
      return IsLoopback(address) || (m_options.bLab && IsLabAddress(address));
    };
    if (!Allowed(server) || !Allowed(media)) {
      strError = "the operator listens on loopback addresses only (and in the NAT lab on 10/8)";
      return false;
    }
    m_server.AddHandler(std::make_unique<loopop::CConnectionHandler>(m_log));
    auto pContacts = std::make_unique<loopop::CContactsHandler>(m_log);
    loopop::CContactsHandler* pBook = pContacts.get();
    m_server.AddHandler(std::make_unique<loopop::CSessionHandler>(
        m_log, [pBook](loopop::CServerLink& link, loopop::TClientSession& session) { pBook->OnLoggedOn(link, session); },
        [pBook](loopop::CServerLink& link, loopop::TClientSession& session) { pBook->OnLoggingOff(link, session); }));
    m_server.AddHandler(std::move(pContacts));
    // Call messages of peers go through the relay; the PSTN handler takes
    // the call types and hands it those that are not its own.
    auto pRelay = std::make_unique<loopop::CRelayHandler>(m_log, &m_p2pProxy, &m_echo, &m_media);
    loopop::IMessageHandler* pPeerCalls = pRelay.get();
    m_server.AddHandler(std::move(pRelay));
    m_server.AddHandler(std::make_unique<loopop::CPstnHandler>(m_log, m_media, pPeerCalls));
    m_server.AddHandler(std::make_unique<loopop::CSmsHandler>(m_log));
    m_server.AddHandler(std::make_unique<loopop::CAccountHandler>(m_log));
    if (!m_server.Open(Address(m_options.strAddress, m_options.nUdpPort),
                       Address(m_options.strAddress, m_options.nTcpPort), m_options.bTcp, strError) ||
        !m_media.Open(m_options.nMediaTcpPort, strError) ||
        !m_web.Open(Address(m_options.strAddress, m_options.nHttpPort), m_options.strAddress, strError) ||
        !m_zstun.Open(Address(m_options.strAddress, 0), strError))
      return false;
    if (!m_options.strControl.empty() &&
        !m_control.Connect(m_options.strControl, [this](const std::string& strLine) { return Command(strLine); },
                           strError))
      return false;
    return true;
  }

  void Run() {
    m_loop.Run([this] {
      if (g_bStop) m_loop.Stop();
      const uint64_t nNow = loopop::NowMs();
      const uint64_t nServer = m_server.Pump(nNow);
      const uint64_t nMedia = m_media.Pump(nNow);
      const uint64_t nZStun = m_zstun.Pump(nNow);
      const uint64_t nPeers = std::min(m_p2pProxy.Pump(nNow), m_echo.Pump(nNow));
      return std::min({nPeers, nZStun, nServer, nMedia});
    });
  }

  std::string Ready() const {
    return "ok udp=" + std::to_string(m_server.UdpPort()) + " tcp=" + std::to_string(m_server.TcpPort()) +
           " door=" + std::to_string(m_server.DoorPort()) + " media=" + m_options.strMediaAddress +
           " http=" + std::to_string(m_web.Port()) + " zstun=" + std::to_string(m_zstun.BasePort());
  }

 private:
  std::vector<std::string> Command(const std::string& strLine) {
    std::istringstream words(strLine);
    std::string strVerb;
    words >> strVerb;
    std::string strRest;
    std::getline(words, strRest);
    if (!strRest.empty() && strRest[0] == ' ') strRest.erase(0, 1);
    std::istringstream args(strRest);
    if (strVerb == "hello") return {Ready()};
    if (strVerb == "faults") {
      std::string strDirection;
      args >> strDirection;
      std::string strSpec;
      std::getline(args, strSpec);
      Zel::LinkSim::TLinkFaults faults;
      if ((strDirection != "in" && strDirection != "out") || !Zel::LinkSim::ParseFaults(strSpec, faults))
        return {"error bad faults: " + strRest};
      m_server.SetFaults(strDirection == "in", faults);
      m_log.Add("faults " + strDirection + " " + Zel::LinkSim::FaultsText(faults));
      return {"ok"};
    }
    if (strVerb == "trace") {
      m_server.TraceSar(strRest != "off");
      return {"ok"};
    }
    if (strVerb == "forget") {
      m_server.ForgetSarState();
      return {"ok"};
    }
    if (strVerb == "drop") {
      m_server.DropTcp();
      return {"ok"};
    }
    if (strVerb == "junk") {
      int nCount = 0;
      args >> nCount;
      m_server.SendJunk(nCount);
      return {"ok"};
    }
    if (strVerb == "push" || strVerb == "push-clear") {
      int nSent = 0;
      for (loopop::TClientSession* pSession : m_server.KeyedSessions()) {
        CVoipSignalingMessageV2 message;
        message.m_ieHeaderV2.nMessageType = MT_SERVER_TEXT;
        message.SetPresent(CVoipSignalingMessageV2::eGenericTextV1);
        message.m_ieGenericTextV1.strText = strRest.c_str();
        nSent += m_server.Send(*pSession, message, strVerb == "push") ? 1 : 0;
      }
      return {"ok " + std::to_string(nSent)};
    }
    if (strVerb == "gateway") {
      std::string strForm, strTransport, strKey;
      int nChannel = 0, nCodec = 0;
      args >> strForm >> strTransport >> nChannel >> nCodec >> strKey;
      std::string strReply;
      if (!m_media.AddStream(strForm, strTransport, nChannel, nCodec, strKey, strReply)) return {"error " + strReply};
      return {"ok " + strReply};
    }
    if (strVerb == "log") {
      size_t nFrom = 0;
      args >> nFrom;
      std::vector<std::string> lines;
      const std::vector<std::string>& all = m_log.Lines();
      for (size_t i = nFrom; i < all.size(); ++i) lines.push_back("L " + all[i]);
      lines.push_back("ok " + std::to_string(all.size()));
      return lines;
    }
    if (strVerb == "tinyproxy") {
      std::string strError;
      if (!m_proxy.Start(m_options.strAddress, m_server.DoorPort(), strError)) return {"error " + strError};
      m_log.Add("tinyproxy on port " + std::to_string(m_proxy.Port()));
      return {"ok " + std::to_string(m_proxy.Port())};
    }
    if (strVerb == "quit") {
      m_loop.Stop();
      return {"ok"};
    }
    // The message families and the web site answer their own commands.
    std::vector<std::string> reply;
    if (m_server.Command(strVerb, args, reply) || m_web.Command(strVerb, args, reply) ||
        m_zstun.Command(strVerb, args, reply) || m_media.Command(strVerb, args, reply))
      return reply;
    return {"error unknown command " + strVerb};
  }

  TOptions m_options;
  loopop::CEventLoop m_loop;
  loopop::CMessageLog m_log;
  loopop::CServerLink m_server;
  loopop::CMediaStub m_media;
  loopop::CWebServer m_web;
  loopop::CZStunServer m_zstun;
  loopop::CP2PProxy m_p2pProxy;
  loopop::CEchoUser m_echo;
  loopop::CControlChannel m_control;
  loopop::CUpstreamProxy m_proxy;
};

}  // namespace

int main(int argc, char** argv) {
  TOptions options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: phonaro_operator --address 127.x.y.z [--media-address ...] [--udp-port n] "
                         "[--tcp-port n] [--media-tcp-port n] [--http-port n] [--control host:port] [--log file] "
                         "[--seed n] [--zstun-port n] [--lab on]\n");
    return 2;
  }
  if (!blobkeys::LoadRc4()) {
    std::fprintf(stderr, "phonaro_operator: OpenSSL has no RC4\n");
    return 1;
  }
  signal(SIGTERM, OnSignal);
  signal(SIGINT, OnSignal);
  signal(SIGPIPE, SIG_IGN);
  COperator server(options);
  std::string strError;
  if (!server.Start(strError)) {
    std::fprintf(stderr, "phonaro_operator: %s\n", strError.c_str());
    return 1;
  }
  if (options.strControl.empty()) {
    std::printf("%s\n", server.Ready().c_str());
    std::fflush(stdout);
  }
  server.Run();
  return 0;
}
