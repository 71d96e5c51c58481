// The WAN test's configuration: the operator's media networks (WANs) and
// their probe servers, read from DNS TXT records. Each text names a probe
// server's host and begins "<wan>-<index>"; the hosts are resolved to IPv4
// addresses.
#pragma once

#include <cstdint>
#include <vector>

#include "afx/afxstr.h"

struct TWanEntry {
  uint32_t nWan = 0;
  std::vector<uint32_t> servers;  // IPv4 addresses in network order, by index
};
// In ascending WAN order.
typedef std::vector<TWanEntry> TWanList;

// Synchronous lookups, made on the configuration worker's thread.
class IWanDns {
 public:
  virtual ~IWanDns() = default;
  // The TXT texts of the name, through the system resolver or the
  // operator's name server.
  virtual bool QueryTexts(const char* pszName, bool bOperatorServer, std::vector<CString>& texts) = 0;
  // The A records of a host, in network order, through the system resolver.
  virtual bool ResolveAddresses(const char* pszHost, std::vector<uint32_t>& addresses) = 0;
};

// The WAN number and the server's index of a text; false when the text
// does not begin with two numbers joined by a hyphen.
bool ParseWanText(const char* pszText, uint32_t& nWan, uint32_t& nIndex);
// The list of the texts whose hosts resolve; texts that do not match, or
// whose hosts do not resolve, are left out.
TWanList BuildWanList(const std::vector<CString>& texts, IWanDns& dns);
