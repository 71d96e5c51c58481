// The DNS resolvers' platform-free half on arbitrary input: a record list
// (types, sections, addresses and CNAME texts carrying port lists) turned
// into an answer list in every port mode, and the rest of the input read
// as the reply page of the DNS-over-HTTP resolver.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_reader.h"
#include "net/dns_answer.h"

using Zel::Net::TDnsEndpoint;
using Zel::Net::TDnsRecord;

namespace {

std::string Text(Zel::Fuzz::CFuzzReader& reader, size_t nMax) {
  const std::vector<uint8_t> bytes = reader.Bytes(nMax);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  Zel::Fuzz::CFuzzReader reader(pData, nSize);
  const std::string host = Text(reader, 32);
  const std::string domain = Text(reader, 32);
  const uint32_t nPortMode = reader.Below(8);
  const uint16_t nPort = reader.U16();
  std::vector<TDnsRecord> records(reader.Below(12));
  for (TDnsRecord& record : records) {
    const uint16_t aTypes[] = {TDnsRecord::eA, TDnsRecord::eCname, TDnsRecord::ePtr, TDnsRecord::eText, 99};
    record.nType = aTypes[reader.Below(5)];
    record.nSection = uint8_t(reader.Below(3));
    record.nAddress = reader.U32();
    record.strText = Text(reader, 200);
  }
  bool bCname = false;
  const std::string ports = Zel::Net::ExtractPortText(records, host, domain, bCname);
  if (Zel::Net::PortsOfText(ports, nPortMode, nPort).size() > Zel::Net::kMaxCnamePorts) abort();
  (void)Zel::Net::CountPorts(ports);
  std::vector<TDnsEndpoint> answers;
  if (Zel::Net::BuildAnswers(records, host, domain, nPortMode, nPort, answers)) {
    if (answers.size() > Zel::Net::kMaxAnswers) abort();
    if (!answers.empty()) {
      const TDnsEndpoint former{reader.U32(), reader.U16()};
      (void)Zel::Net::PickAnswer(answers, reader.Below(uint32_t(answers.size())), former);
    }
  }
  uint32_t nAddress = 0;
  if (Zel::Net::ParseDottedQuad(host, nAddress) && Zel::Net::FormatDottedQuad(nAddress) != host) {
    // Leading zeros may read; the text written back must read the same.
    uint32_t nAgain = 0;
    if (!Zel::Net::ParseDottedQuad(Zel::Net::FormatDottedQuad(nAddress), nAgain) || nAgain != nAddress) abort();
  }
  (void)Zel::Net::MakeSearchName(host, domain);

  const std::vector<uint8_t> page = reader.Rest();
  Zel::Net::THttpDnsReply reply;
  Zel::Net::ParseHttpDnsReply(std::string(page.begin(), page.end()), reply);
  Zel::Net::TProxyEntry proxy;
  (void)Zel::Net::ParseProxyList(std::string(page.begin(), page.end()), proxy);
  return 0;
}
