// One client of the NAT lab: it connects to the operator, detects its NAT,
// and holds a chat session with the other client, either asking for it
// (--call <user>) or waiting for it. It reports each step on a line and
// ends with 0 when the session ran directly between the two clients (the
// probes punched through both NATs) and the chat went both ways over it.
//
//   natlab_client.exe --server <address> --udp-port <n> --zstun-port <n> --user <name> [--call <user>]
#include <winsock2.h>

#include <cstdio>
#include <string>

#include "p2p/tests/session_kernel.h"

namespace {

using p2ptest::CSessionClient;
using p2ptest::TNotification;

void Say(const std::string& strUser, const std::string& strText) {
  std::printf("%s: %s\n", strUser.c_str(), strText.c_str());
  std::fflush(stdout);
}

std::string Endpoint(const sockaddr_in& address) {
  char sz[32];
  inet_ntop(AF_INET, &address.sin_addr, sz, sizeof sz);
  return std::string(sz) + ":" + std::to_string(ntohs(address.sin_port));
}

int Run(const std::string& strServer, uint16_t nUdpPort, uint16_t nZStunPort, const std::string& strUser,
        const std::string& strCall) {
  CSessionClient client(strUser);
  // The record's private address: the client's own adapter.
  uint32_t nAdapter = 0;
  if (CP2PInterface::GetIpAddress(nAdapter)) client.adapterAddress = htonl(nAdapter);
  client.harness.zstunPort = nZStunPort;
  std::string strWhy;
  if (!client.Start(p2ptest::Address(strServer, nUdpPort), strWhy)) {
    Say(strUser, "no link to the operator: " + strWhy);
    return 1;
  }
  int32_t nKind = 0;
  if (!client.WaitForNatResult(nKind)) {
    Say(strUser, "no NAT result");
    return 1;
  }
  client.Locked([&] {
    Say(strUser, "NAT type " + std::to_string(client.harness.itf.GetNatType()) + " public address " +
                     client.harness.itf.GetPublicAddressText().GetString());
  });

  int32_t nSession = -1;
  if (!strCall.empty()) {
    nSession = client.OpenSession(CP2PSession::eTypeChat, strCall);
    if (nSession < 0) return 1;
  } else {
    size_t nFrom = 0;
    TNotification offered;
    if (!client.sink.WaitFor(CP2PSession::eNotifyOffered, nFrom, &offered)) {
      Say(strUser, "no session offered");
      return 1;
    }
    nSession = offered.nSessionId;
    client.Locked([&] {
      if (CP2PSession* pSession = client.Session(nSession)) pSession->Accept(0);
    });
  }
  if (!client.WaitForState(nSession, CP2PSession::eConnectedDirect)) {
    Say(strUser,
        "the session did not reach its peer directly (state " + std::to_string(client.SessionState(nSession)) + ")");
    return 1;
  }
  client.Locked([&] {
    sockaddr_in peer = {};
    if (client.harness.itf.GetPeerAddress(nSession, peer)) Say(strUser, "direct to " + Endpoint(peer));
  });
  size_t nIndex = 0;
  if (!client.SendChat(nSession, "hello from " + strUser)) return 1;
  TNotification chat;
  if (!client.sink.WaitFor(CP2PSession::eNotifyChat, nIndex, &chat, nSession)) {
    Say(strUser, "no chat arrived");
    return 1;
  }
  Say(strUser, std::string("chat arrived: ") + chat.message.m_ieGenericTextV1.strText.GetString());
  Sleep(2000);  // the other side's chat may still be on its way
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string strServer, strUser, strCall;
  uint16_t nUdpPort = 11113, nZStunPort = 6901;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string strName = argv[i], strValue = argv[i + 1];
    if (strName == "--server")
      strServer = strValue;
    else if (strName == "--udp-port")
      nUdpPort = uint16_t(std::stoul(strValue));
    else if (strName == "--zstun-port")
      nZStunPort = uint16_t(std::stoul(strValue));
    else if (strName == "--user")
      strUser = strValue;
    else if (strName == "--call")
      strCall = strValue;
  }
  if (strServer.empty() || strUser.empty()) {
    std::fprintf(stderr,
                 "usage: natlab_client --server <address> --udp-port <n> --zstun-port <n> --user <name> "
                 "[--call <user>]\n");
    return 2;
  }
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  const int nResult = Run(strServer, nUdpPort, nZStunPort, strUser, strCall);
  WSACleanup();
  return nResult;
}
