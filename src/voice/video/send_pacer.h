// CSendPacer: the schedule of the video sender's packets at the rate TFRC
// allows. Each packet moves the next send time on by its share of the rate
// (its bytes and the 42 below it on the wire); the sender sleeps when it
// is ahead of the schedule by more than a millisecond and a little slack,
// and otherwise goes on at once. The schedule never resets, so after a
// pause the queued packets leave back to back until they catch up with it.
#pragma once

#include <cstdint>

class CSendPacer {
 public:
  // A packet of nBytes was sent at nNowUs with the rate at X bytes per
  // second; the microseconds to sleep before the next (whole milliseconds),
  // 0 to go on at once.
  uint64_t OnPacketSent(uint64_t nNowUs, int nBytes, float fRate);
  uint64_t GetNextSendUs() const { return m_nNextSendUs; }

 private:
  uint64_t m_nNextSendUs = 0;  // 0: no schedule yet
};
