#include "diaglab/loopback.h"

namespace diaglab {

SOCKET BindLoopback(int nType, uint32_t& nAddress, uint16_t& nBoundPort) {
  static bool s_bStarted = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!s_bStarted) return INVALID_SOCKET;
  SOCKET s = socket(AF_INET, nType, nType == SOCK_DGRAM ? IPPROTO_UDP : IPPROTO_TCP);
  if (s == INVALID_SOCKET) return s;
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int nLength = sizeof address;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &nLength) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  nAddress = address.sin_addr.s_addr;
  nBoundPort = ntohs(address.sin_port);
  return s;
}

std::string AddressText(uint32_t nAddress) {
  const uint32_t n = ntohl(nAddress);
  return std::to_string(n >> 24) + "." + std::to_string(n >> 16 & 255) + "." + std::to_string(n >> 8 & 255) + "." +
         std::to_string(n & 255);
}

}  // namespace diaglab
