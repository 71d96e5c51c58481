// CCaptureFrames: the Core Audio capture's frames, cut into 20 ms.
//
// The capture client hands out packets of its own period (10 ms on most
// endpoints, more on some), and a reader that wakes late finds several
// waiting. The reader asks for frames until none is whole and no packet
// waits, so every packet waiting is taken at each wake: a reader that took
// one packet a wake fell behind the device whenever its wakes came slower
// than the packets, so the device buffer grew by seconds of delay and the
// engine sent fewer than 50 frames a second.
//
// Each frame carries the capture time of its first sample (100 ns units,
// performance-counter time base): the packets' times are taken for their
// first samples and set on the lower edge of their stamps against the
// device's sample count (CCaptureClock), as a client that stamps packets
// when it hands them over leaves them up to a fifth of a second late.
#pragma once

#include <cstdint>
#include <vector>

#include "voice/devices/capture_clock.h"

// One packet of the capture client.
struct TCapturePacket {
  const uint8_t* pData = nullptr;
  uint32_t nFrames = 0;     // sample frames at the mix format
  bool bSilent = false;     // the device flagged it silent: zeros
  bool bTimeValid = false;  // nTime belongs to its first sample
  uint64_t nTime = 0;       // 100 ns
};

// Where the packets come from: the capture client, or a test's device.
class ICapturePacketSource {
 public:
  // The next packet waiting; false when none waits (or the client failed).
  virtual bool GetPacket(TCapturePacket& packet) = 0;
  // Gives the packet GetPacket handed out back to the device.
  virtual void ReleasePacket(uint32_t nFrames) = 0;

 protected:
  ~ICapturePacketSource() = default;
};

class CCaptureFrames {
 public:
  // nRate sample frames a second of nBlockAlign bytes; room for
  // nCapacityFrames of them (the device buffer's size).
  void Init(int nRate, int nBlockAlign, uint32_t nCapacityFrames);
  void Clear();
  // The oldest 20 ms held, once 20 ms are held, taking packets from the
  // source until they are: its bytes and the time of its first sample.
  // The bytes stay valid until the next call. False when the source has
  // no more packets and less than 20 ms is held.
  bool Next(ICapturePacketSource& source, const uint8_t*& pData, int& nBytes, uint64_t& nTime);
  uint32_t GetHeldFrames() const { return m_nHeld - m_nConsumed; }
  uint32_t GetFrameLength() const { return m_nFrameLength; }

 private:
  void Append(const TCapturePacket& packet);

  int m_nRate = 0;
  int m_nBlockAlign = 0;
  uint32_t m_nFrameLength = 0;  // sample frames in 20 ms
  std::vector<uint8_t> m_buffer;
  uint32_t m_nHeld = 0;      // sample frames in the buffer
  uint32_t m_nConsumed = 0;  // of them handed out, removed at the next call
  uint64_t m_nCaptured = 0;  // sample frames the packets held since the start
  uint64_t m_nHeldFirst = 0;  // the buffer's first sample frame, of them
  CCaptureClock m_clock;
};
