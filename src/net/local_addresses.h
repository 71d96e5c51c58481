// The host's interface addresses as the platform lists them, without the
// unspecified address and 127.0.0.1.
#pragma once

#include <winsock2.h>
#include <iphlpapi.h>

// A table in the platform's layout that the caller frees with free(); null
// when the platform cannot list its addresses.
MIB_IPADDRTABLE* BuildLocalAddressTable();
