// Feeds arbitrary proxy replies, split into reads, to the three handshakes,
// checking that no handshake claims more of a read than it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "net/proxy_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  if (nSize < 1) return 0;
  const size_t nStep = size_t(pData[0] % 16) + 1;
  Zel::Net::CSocks4Handshake socks4;
  Zel::Net::CSocks5Handshake socks5({0x7F000001, 443}, "user", "password");
  Zel::Net::CHttpsConnectHandshake https;
  bool bSocks4 = true, bSocks5 = true, bHttps = true;
  for (size_t nPos = 1; nPos < nSize; nPos += nStep) {
    const size_t nChunk = nSize - nPos < nStep ? nSize - nPos : nStep;
    using Zel::Net::EProxyStep;
    if (bSocks4) {
      bSocks4 = socks4.OnReply(pData + nPos, nChunk) == EProxyStep::eWait;
      if (socks4.Used() > nChunk) std::abort();
    }
    if (bSocks5) {
      const EProxyStep eStep = socks5.OnReply(pData + nPos, nChunk);
      bSocks5 = eStep == EProxyStep::eSend || eStep == EProxyStep::eWait;
      if (socks5.Used() > nChunk) std::abort();
    }
    if (bHttps) {
      bHttps = https.OnReply(pData + nPos, nChunk) == EProxyStep::eWait;
      if (https.Used() > nChunk) std::abort();
    }
  }
  (void)Zel::Net::Base64Decode(std::string_view(reinterpret_cast<const char*>(pData), nSize));
  return 0;
}
