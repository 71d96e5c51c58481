#include "net/dns_api.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// Set once any query of the process named its servers.
std::atomic<bool> g_bServersNamed{false};
// The system's servers as they were before any query named others (after
// that, Wine reports the named ones as the system's).
std::once_flag g_systemServersOnce;
std::vector<BYTE> g_systemServers;

void ReadSystemServers(CDnsApi::TDnsQueryConfig pfnQueryConfig) {
  DWORD dwLength = 0;
  if (pfnQueryConfig == nullptr ||
      pfnQueryConfig(DnsConfigDnsServerList, 0, nullptr, nullptr, nullptr, &dwLength) != 0 ||
      dwLength < sizeof(IP4_ARRAY)) {
    return;
  }
  std::vector<BYTE> list(dwLength);
  if (pfnQueryConfig(DnsConfigDnsServerList, 0, nullptr, nullptr, list.data(), &dwLength) == 0 &&
      reinterpret_cast<PIP4_ARRAY>(list.data())->AddrCount > 0) {
    g_systemServers.swap(list);
  }
}

}  // namespace

bool CDnsApi::Load(const char* pszLibrary, EMissing* peMissing) {
  Unload();
  EMissing eMissing = eNothing;
  if (peMissing == nullptr) peMissing = &eMissing;
  *peMissing = eLibrary;
  m_hLibrary = LoadLibraryA(pszLibrary);
  if (m_hLibrary == nullptr) return false;
  m_pfnQuery = reinterpret_cast<TDnsQuery>(reinterpret_cast<void*>(GetProcAddress(m_hLibrary, "DnsQuery_A")));
  m_pfnFree = reinterpret_cast<TDnsRecordListFree>(
      reinterpret_cast<void*>(GetProcAddress(m_hLibrary, "DnsRecordListFree")));
  if (m_pfnQuery == nullptr || m_pfnFree == nullptr) {
    *peMissing = m_pfnQuery == nullptr ? eQueryEntry : eFreeEntry;
    const DWORD dwError = GetLastError();
    Unload();
    SetLastError(dwError);
    return false;
  }
  m_pfnQueryConfig = reinterpret_cast<TDnsQueryConfig>(
      reinterpret_cast<void*>(GetProcAddress(m_hLibrary, "DnsQueryConfig")));
  std::call_once(g_systemServersOnce, ReadSystemServers, m_pfnQueryConfig);
  *peMissing = eNothing;
  return true;
}

bool CDnsApi::IsWindows2000() {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof info;
  return GetVersionExA(&info) && info.dwMajorVersion == 5 && info.dwMinorVersion == 0;
}

void CDnsApi::Unload() {
  if (m_hLibrary != nullptr) FreeLibrary(m_hLibrary);
  m_hLibrary = nullptr;
  m_pfnQuery = nullptr;
  m_pfnFree = nullptr;
  m_pfnQueryConfig = nullptr;
}

DNS_STATUS CDnsApi::Query(const char* pszName, WORD wType, DWORD dwOptions, const std::vector<DWORD>* pServers,
                          PDNS_RECORD* ppRecords) const {
  *ppRecords = nullptr;
  if (m_pfnQuery == nullptr) return DNS_ERROR_NO_DNS_SERVERS;
  std::vector<BYTE> serverList;
  PIP4_ARRAY pArray = nullptr;
  if (pServers != nullptr && !pServers->empty()) {
    g_bServersNamed = true;
    serverList.resize(sizeof(IP4_ARRAY) + sizeof(IP4_ADDRESS) * pServers->size());
    pArray = reinterpret_cast<PIP4_ARRAY>(serverList.data());
    pArray->AddrCount = DWORD(pServers->size());
    for (size_t i = 0; i < pServers->size(); ++i) pArray->AddrArray[i] = (*pServers)[i];
  } else if (g_bServersNamed && !g_systemServers.empty()) {
    serverList = g_systemServers;
    pArray = reinterpret_cast<PIP4_ARRAY>(serverList.data());
  }
  return m_pfnQuery(pszName, wType, dwOptions, pArray, ppRecords, nullptr);
}

void CDnsApi::Free(PDNS_RECORD pRecords) const {
  if (pRecords != nullptr && m_pfnFree != nullptr) m_pfnFree(pRecords, DnsFreeRecordList);
}

std::vector<Zel::Net::TDnsRecord> CDnsApi::ToRecords(const DNS_RECORD* pRecords) {
  using Zel::Net::TDnsRecord;
  std::vector<TDnsRecord> records;
  for (const DNS_RECORD* p = pRecords; p != nullptr; p = p->pNext) {
    TDnsRecord record;
    record.nType = p->wType;
    record.nSection = uint8_t(p->Flags.S.Section);
    switch (p->wType) {
      case DNS_TYPE_A:
        record.nAddress = ntohl(p->Data.A.IpAddress);
        records.push_back(record);
        break;
      case DNS_TYPE_CNAME:
      case DNS_TYPE_PTR:
        if (p->Data.PTR.pNameHost != nullptr) record.strText = reinterpret_cast<const char*>(p->Data.PTR.pNameHost);
        records.push_back(record);
        break;
      case DNS_TYPE_TEXT:
        // One record per string, so a TXT answer with no string adds none.
        for (DWORD i = 0; i < p->Data.TXT.dwStringCount; ++i) {
          const char* psz = reinterpret_cast<const char*>(p->Data.TXT.pStringArray[i]);
          record.strText = psz != nullptr ? psz : "";
          records.push_back(record);
        }
        break;
      default:
        break;
    }
  }
  return records;
}
