// Sockets of the diagnostics lab on loopback. Under Wine a second socket on
// one port of another address of 127/8 is refused as in use, so a lab server
// inside a Windows test takes 127.0.0.1 and a port of the system's choice
// (servers that need addresses of their own run as Linux programs).
#pragma once

#include <winsock2.h>

#include <cstdint>
#include <string>

namespace diaglab {

// A socket of the type bound to 127.0.0.1 and a free port; the address
// (network order) and port it got. INVALID_SOCKET when none could be had.
SOCKET BindLoopback(int nType, uint32_t& nAddress, uint16_t& nBoundPort);
std::string AddressText(uint32_t nAddress);

}  // namespace diaglab
