#include "net/local_addresses.h"

#include <cstdlib>

MIB_IPADDRTABLE* BuildLocalAddressTable() {
  ULONG nSize = 0;
  if (GetIpAddrTable(nullptr, &nSize, FALSE) != ERROR_INSUFFICIENT_BUFFER) return nullptr;
  auto* pTable = static_cast<MIB_IPADDRTABLE*>(malloc(nSize));
  auto* pCopy = static_cast<MIB_IPADDRTABLE*>(malloc(nSize));
  if (pTable == nullptr || pCopy == nullptr || GetIpAddrTable(pTable, &nSize, FALSE) != NO_ERROR) {
    free(pTable);
    free(pCopy);
    return nullptr;
  }
  pCopy->dwNumEntries = 0;
  for (DWORD i = 0; i < pTable->dwNumEntries; ++i) {
    const DWORD dwAddress = ntohl(pTable->table[i].dwAddr);
    if (dwAddress != 0 && dwAddress != INADDR_LOOPBACK) pCopy->table[pCopy->dwNumEntries++] = pTable->table[i];
  }
  free(pTable);
  return pCopy;
}
