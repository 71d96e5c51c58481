// The SIP probe of the NAT detector: a SIP INVITE with an SDP body that
// advertises a socket's local address and port, sent to port 5060 of the
// Z-Stun server (or of a peer), which echoes it back with the address and
// port it saw. Building the text and reading numbers out of an echo; no
// socket, no timer.
#pragma once

#include <cstdint>
#include <string>

#include "afx/afxstr.h"

struct TSipProbeText {
  uint32_t nLocalAddress = 0;  // the advertised address, host order (first octet most significant)
  int32_t nPort = 0;           // the advertised socket's local port
  uint32_t nCallId = 0;
  uint32_t nSequence = 1;  // 1 for the detector's own probe, the channel index for a channel's
  CString strServer;       // dotted text of the server (or peer) addressed
  CString strProductName;
  CString strProductVersion;
};

// The INVITE, every line ending in CR LF, without a terminating NUL.
std::string BuildSipProbe(const TSipProbeText& probe);

// The dotted text of an address given in host order.
CString DottedText(uint32_t nHostOrder);

// The first number after the keyword: characters up to the first digit are
// skipped, digits accumulate (modulo 2^32) until the first non-digit. Not
// found when the keyword is missing or the digits run to the end of the text.
bool ParseNumberAfter(const std::string& strText, const char* pszKeyword, uint32_t& nNumber);
