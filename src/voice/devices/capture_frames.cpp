/*
 * Gathers packets of varying size in one buffer and hands them out as 20 ms frames. Next first
 * removes the frame given out last time, then pulls packets through Append until a whole frame is
 * held, and asks the clock for the time of its first sample. A call that returns false keeps what
 * is held, so the next one continues from there.
 */
#include "voice/devices/capture_frames.h"

#include <cstring>

void CCaptureFrames::Init(int nRate, int nBlockAlign, uint32_t nCapacityFrames) {
  m_nRate = nRate;
  m_nBlockAlign = nBlockAlign;
  // At 48000 Hz this is 960, which two 10 ms packets of 480 fill.
  m_nFrameLength = uint32_t(nRate / 50);
  // Never less than two frames: a packet arrives while a frame is held.
  if (nCapacityFrames < 2 * m_nFrameLength) nCapacityFrames = 2 * m_nFrameLength;
  m_buffer.assign(size_t(nCapacityFrames) * size_t(nBlockAlign), 0);
  m_clock.Init(nRate);
  Clear();
}

void CCaptureFrames::Clear() {
  m_nHeld = m_nConsumed = 0;
  m_nCaptured = m_nHeldFirst = 0;
  m_clock.Clear();
}

void CCaptureFrames::Append(const TCapturePacket& packet) {
  const uint32_t nCapacity = m_nBlockAlign > 0 ? uint32_t(m_buffer.size() / size_t(m_nBlockAlign)) : 0;
  // Frames beyond the room are dropped rather than written past it.
  const uint32_t nRoom = nCapacity - m_nHeld;
  const uint32_t nTaken = packet.nFrames < nRoom ? packet.nFrames : nRoom;
  uint8_t* pTarget = m_buffer.data() + size_t(m_nHeld) * size_t(m_nBlockAlign);
  if (packet.bSilent || !packet.pData)
    memset(pTarget, 0, size_t(nTaken) * size_t(m_nBlockAlign));
  else
    memcpy(pTarget, packet.pData, size_t(nTaken) * size_t(m_nBlockAlign));
  // Stamped before m_nCaptured advances, because the time belongs to the packet's first sample.
  if (packet.bTimeValid) m_clock.AddStamp(m_nCaptured, packet.nTime);
  // The frames held before the packet were captured just before it.
  m_nHeldFirst = m_nCaptured - m_nHeld;
  m_nCaptured += packet.nFrames;
  m_nHeld += nTaken;
}

bool CCaptureFrames::Next(ICapturePacketSource& source, const uint8_t*& pData, int& nBytes, uint64_t& nTime) {
  if (m_nFrameLength == 0) return false;
  if (m_nConsumed > 0) {
    // The ranges can overlap, hence memmove: with 2400 held and 960 consumed, 1440 move down by
    // only 960.
    memmove(m_buffer.data(), m_buffer.data() + size_t(m_nConsumed) * size_t(m_nBlockAlign),
            size_t(m_nHeld - m_nConsumed) * size_t(m_nBlockAlign));
    m_nHeld -= m_nConsumed;
    m_nHeldFirst += m_nConsumed;
    m_nConsumed = 0;
  }
  while (m_nHeld < m_nFrameLength) {
    TCapturePacket packet;
    if (!source.GetPacket(packet)) return false;
    // Copied before the release, since the device may reuse the packet's memory once it has it
    // back.
    Append(packet);
    source.ReleasePacket(packet.nFrames);
  }
  m_nConsumed = m_nFrameLength;
  pData = m_buffer.data();
  nBytes = int(m_nFrameLength) * m_nBlockAlign;
  nTime = m_clock.TimeOf(m_nHeldFirst);
  return true;
}
