// CDeviceLead: whether a wave-out device's reported position runs ahead of
// what it has played, so that the speaker has to be timed by the buffers
// it hands back instead.
//
// Some drivers take the buffers queued to them into a buffer of their own
// as soon as there is room and report what they took as played; under Wine
// the wave-out position runs about 110 ms ahead of the sound that way (its
// device buffer of 100 ms and a period), while each buffer still comes back
// done only once it has sounded. With less queued than that hidden buffer,
// the reported position is simply the bytes written: it follows the
// engine's writes, not the device's clock. Such a position tells neither
// how much sound the speaker holds nor where it plays.
//
// The lead is the reported position less the bytes of the buffers handed
// back, less one buffer (a buffer comes back once its last sample sounded,
// so those bytes lag the sound by up to a buffer). A done notice the machine
// delivers late only makes a read's lead larger, so the lead taken is the
// least over the last two blocks of kBlockReads reads; before the first
// block is full there is none. A device whose lead once reaches kAheadMs
// runs ahead for good (until it is opened again): its lead shrinks to
// nothing whenever it runs dry, which says nothing of its position then.
#pragma once

#include <cstdint>

class CDeviceLead {
 public:
  static constexpr int kBlockReads = 50;  // a second of 20 ms writes
  static constexpr uint32_t kAheadMs = 5;

  // Forgets every read (a device opened again): its stream's bytes per
  // millisecond, and the bytes of each buffer it is given.
  void Reset(uint32_t nBytesPerMs, uint32_t nBufferBytes);
  // One read: the device's reported byte position and the bytes of the
  // buffers it has handed back so far.
  void Add(uint64_t nPosition, uint64_t nDoneBytes);
  // The lead taken (ms).
  uint32_t GetLeadMs() const;
  // Whether the device's position has been seen to run ahead of its sound.
  bool RunsAhead() const { return m_bAhead; }

 private:
  static constexpr uint64_t kNone = ~uint64_t(0);
  uint32_t m_nBytesPerMs = 0;
  uint32_t m_nBufferBytes = 0;
  int m_nReads = 0;                    // in the block in hand
  uint64_t m_nBlockLeast = kNone;      // of the block in hand
  uint64_t m_nLastBlockLeast = kNone;  // of the last full block
  bool m_bAhead = false;
};
