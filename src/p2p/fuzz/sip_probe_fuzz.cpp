// The SIP probe's echo on arbitrary bytes: the numbers the detector reads
// out of it, and a probe built with fields taken from the input, whose own
// numbers must read back as they were written.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_reader.h"
#include "p2p/sip_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  const std::string echo(reinterpret_cast<const char*>(pData), nSize);
  uint32_t nNumber = 0;
  for (const char* pszKeyword : {"IN IP4", "m=audio", "CSeq:", "Call-ID:", "rport=", "received="})
    (void)ParseNumberAfter(echo, pszKeyword, nNumber);

  Zel::Fuzz::CFuzzReader reader(pData, nSize);
  TSipProbeText probe;
  probe.nLocalAddress = reader.U32();
  probe.nPort = int32_t(reader.U16());
  probe.nCallId = reader.U32();
  probe.nSequence = reader.U32();
  probe.strServer = DottedText(reader.U32());
  // Letters and digits only, so the name cannot carry a keyword of its own.
  std::string name;
  for (const uint8_t nByte : reader.Bytes(40)) name += "abcdefghijklmnopqrstuvwxyz0123456789"[nByte % 36];
  probe.strProductName = CString(name.c_str());
  const std::string text = BuildSipProbe(probe);
  if (!ParseNumberAfter(text, "m=audio", nNumber) || nNumber != uint32_t(probe.nPort)) abort();
  return 0;
}
