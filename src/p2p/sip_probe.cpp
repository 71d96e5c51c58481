#include "p2p/sip_probe.h"

#include <cstring>

CString DottedText(uint32_t nHostOrder) {
  CString str;
  str.Format("%u.%u.%u.%u", (nHostOrder >> 24) & 0xFF, (nHostOrder >> 16) & 0xFF, (nHostOrder >> 8) & 0xFF,
             nHostOrder & 0xFF);
  return str;
}

std::string BuildSipProbe(const TSipProbeText& probe) {
  const std::string strLocal = DottedText(probe.nLocalAddress).Std();
  const std::string strPort = std::to_string(probe.nPort);
  const std::string strServer = probe.strServer.Std();
  const std::string strBody =
      "v=0\r\n"
      "o=- 495564224 495564279 IN IP4 " +
      strLocal +
      "\r\n"
      "s=session\r\n"
      "c=IN IP4 " +
      strLocal +
      "\r\n"
      "t=0 0\r\n"
      "m=audio " +
      strPort +
      " RTP/AVP 0 8\r\n"
      "a=rtpmap:0 pcmu/8000\r\n"
      "a=rtpmap:8 pcma/8000\r\n";
  return "INVITE sip:callednumber@" + strServer +
         " SIP/2.0\r\n"
         "To: <sip:callednumber@" +
         strServer +
         ">\r\n"
         "From: User<sip:username@" +
         strServer + ">;tag=" + std::to_string(probe.nLocalAddress) +
         "\r\n"
         "Via: SIP/2.0/UDP " +
         strLocal + ":" + strPort +
         ";branch=z9hG4bK-d87543-520093765-1--d87543-;rport\r\n"
         "Call-ID: " +
         std::to_string(probe.nCallId) +
         "\r\n"
         "CSeq: " +
         std::to_string(probe.nSequence) +
         " INVITE\r\n"
         "Contact: <sip:username@" +
         strLocal + ":" + strPort +
         ">\r\n"
         "Max-Forwards: 70\r\n"
         "Content-Type: application/sdp\r\n"
         "User-Agent: " +
         probe.strProductName.Std() + " " + probe.strProductVersion.Std() +
         "\r\n"
         "Content-Length: " +
         std::to_string(strBody.size()) +
         "\r\n"
         "\r\n" +
         strBody;
}

bool ParseNumberAfter(const std::string& strText, const char* pszKeyword, uint32_t& nNumber) {
  nNumber = 0;
  const size_t nAt = strText.find(pszKeyword);
  if (nAt == std::string::npos) return false;
  size_t i = nAt + std::strlen(pszKeyword);
  while (i < strText.size() && (strText[i] < '0' || strText[i] > '9')) ++i;
  uint32_t nValue = 0;
  bool bDigits = false;
  for (; i < strText.size(); ++i) {
    const char ch = strText[i];
    if (ch < '0' || ch > '9') {
      if (!bDigits) return false;
      nNumber = nValue;
      return true;
    }
    nValue = nValue * 10 + uint32_t(ch - '0');
    bDigits = true;
  }
  return false;
}
