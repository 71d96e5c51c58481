/*
 * Turns DNS texts such as 3-1.probe.example.net into a sorted list of WANs with their servers'
 * addresses.
 */
#include "options/wan_config.h"

#include <cstdio>
#include <map>

bool ParseWanText(const char* pszText, uint32_t& nWan, uint32_t& nIndex) {
  if (!pszText || *pszText < '0' || *pszText > '9') return false;
  unsigned nFirst = 0, nSecond = 0;
  int nEnd = 0;
  // %n does not count in the result, so "3.1" also gives 1; nEnd stays 0 there because the hyphen
  // did not match.
  if (std::sscanf(pszText, "%u-%n", &nFirst, &nEnd) != 1 || nEnd == 0) return false;
  if (pszText[nEnd] < '0' || pszText[nEnd] > '9') return false;
  if (std::sscanf(pszText + nEnd, "%u", &nSecond) != 1) return false;
  nWan = nFirst;
  nIndex = nSecond;
  return true;
}

TWanList BuildWanList(const std::vector<CString>& texts, IWanDns& dns) {
  std::map<uint32_t, std::map<uint32_t, uint32_t>> table;  // WAN, index, address
  for (const CString& strText : texts) {
    uint32_t nWan = 0, nIndex = 0;
    if (!ParseWanText(strText, nWan, nIndex)) continue;
    std::vector<uint32_t> addresses;
    if (!dns.ResolveAddresses(strText, addresses) || addresses.empty()) continue;
    // A repeated WAN and index overwrites the earlier address. The index serves for sorting alone:
    // 7-0 and 7-2 end up at positions 0 and 1.
    table[nWan][nIndex] = addresses.front();
  }
  TWanList list;
  for (const auto& wan : table) {
    TWanEntry entry;
    entry.nWan = wan.first;
    for (const auto& server : wan.second) entry.servers.push_back(server.second);
    list.push_back(entry);
  }
  return list;
}
