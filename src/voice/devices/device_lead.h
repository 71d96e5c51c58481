// CDeviceLead: how far a wave-out device's reported position runs ahead of
// what it has played, and the playout delay the speaker's control keeps on
// top of that.
//
// Some drivers take the buffers queued to them into a buffer of their own
// as soon as there is room and report what they took as played; under Wine
// the wave-out position runs about 110 ms ahead of the sound that way (its
// device buffer of 100 ms and a period), while each buffer still comes back
// done only once it has sounded. Bytes queued beyond the reported position
// are then only what lies beyond that hidden buffer, and a speaker held at
// the nominal playout delay by that count holds the hidden buffer besides:
// about 170 ms in all on the test machine's sound server, where the
// nominal delay means 60 to 80.
//
// The lead is the reported position less the bytes of the buffers handed
// back, less one buffer (a buffer comes back once its last sample sounded,
// so those bytes lag the sound by up to a buffer). A done notice the machine
// delivers late only makes a read's lead larger, so the lead taken is the least
// over the last two blocks of kBlockReads reads; before the first block is full
// there is none. The delay is the nominal one less that lead, never below the
// least the jitter buffer keeps: the hidden buffer stands in for the playout
// delay's share it covers, and a device whose position is what it played
// keeps the nominal delay.
//
// The speaker's control can still only see the bytes beyond the reported
// position, so the hidden buffer stays full behind the least delay; below
// it the reported position would follow the writes instead of the device's
// clock, and the echo canceller reads its reference by that position.
#pragma once

#include <cstdint>

class CDeviceLead {
 public:
  static constexpr int kBlockReads = 50;  // a second of 20 ms writes

  // nNominalMs: the delay a device with no lead gets; nLeastMs: the least
  // the delay goes to.
  CDeviceLead(uint32_t nNominalMs, uint32_t nLeastMs) : m_nNominalMs(nNominalMs), m_nLeastMs(nLeastMs) {}

  // Forgets every read (a device opened again): its stream's bytes per
  // millisecond, and the bytes of each buffer it is given.
  void Reset(uint32_t nBytesPerMs, uint32_t nBufferBytes);
  // One read: the device's reported byte position and the bytes of the
  // buffers it has handed back so far.
  void Add(uint64_t nPosition, uint64_t nDoneBytes);
  // The lead taken (ms), and the playout delay it leaves (ms).
  uint32_t GetLeadMs() const;
  uint32_t GetPlayoutDelayMs() const;

 private:
  static constexpr uint64_t kNone = ~uint64_t(0);
  const uint32_t m_nNominalMs;
  const uint32_t m_nLeastMs;
  uint32_t m_nBytesPerMs = 0;
  uint32_t m_nBufferBytes = 0;
  int m_nReads = 0;                    // in the block in hand
  uint64_t m_nBlockLeast = kNone;      // of the block in hand
  uint64_t m_nLastBlockLeast = kNone;  // of the last full block
};
