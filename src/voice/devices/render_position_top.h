// CRenderPositionTop: a speaker's play position from the highest of its
// last few reads, for a device that reports it in whole periods at times
// of its own.
//
// Some render clients (Wine's, for one) move the position they report only
// when their mixer wakes, in whole periods (10 ms), and stamp it with the
// time of the call. Under load the mixer wakes late and at no regular time,
// so a read lies from nothing to a few periods short of where the speaker
// plays; no grid of steps holds for long. Each read set against the nominal
// rate gives an offset of the line the speaker plays on; the reads that lie
// nearest the truth are the highest, so a read is put up to the highest
// offset of the last kReads reads of its stretch.
//
// A stretch ends where a read falls more than a drop (15 ms) below its top: the
// speaker stood still or the stream started again, and the position is
// taken as read at once, so such a stall is not hidden. A shorter stall
// shows when the reads before it have passed out of the window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class CRenderPositionTop {
 public:
  // fFramesPerTick: the nominal play rate in frames per unit of time;
  // fDropFrames: how far a read must fall below the top to end a stretch.
  CRenderPositionTop() = default;
  CRenderPositionTop(double fFramesPerTick, double fDropFrames) { SetRate(fFramesPerTick, fDropFrames); }
  void SetRate(double fFramesPerTick, double fDropFrames);
  void Clear() { m_nCount = 0; }
  // The play position at nTime, from the position nPosition the device
  // reported at that time.
  uint64_t Refine(uint64_t nPosition, uint64_t nTime);

  static constexpr size_t kReads = 5;
  // The drop that ends a stretch, for a device's rate in frames a second.
  static double DropFrames(double fFramesPerSecond) { return fFramesPerSecond * 0.015; }

 private:
  double m_fFramesPerTick = 0.0;
  double m_fDropFrames = 0.0;
  uint64_t m_nOrigin = 0;  // the time the offsets are taken from
  std::array<double, kReads> m_offsets{};
  size_t m_nCount = 0;  // reads of the stretch, up to kReads kept
};
