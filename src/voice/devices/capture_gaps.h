// CCaptureGaps: finds the frames a wave-in device lost, so that the
// microphone's stream stays on its clock.
//
// A wave-in driver starved of the processor holds its buffers back and
// then returns them in a burst; where it was held up for longer than it
// can keep, the sound of that time is gone and fewer buffers come back than
// the time that passed. A stream that only counted the buffers fell behind
// the device's clock by a frame for each lost one: the engine sent fewer
// than 50 frames a second, and the echo canceller's reader, which moves a
// frame for every microphone frame, fell behind the speaker by as much.
//
// Each buffer comes back at a time (the driver's callback), at least its
// own length after the time its first sample was heard. So the callback
// time minus the stream's time so far (the frames counted, each one frame
// period long) is the stream's start plus how late that callback came; its
// low end over the last frames (the kRank-th least) is the start plus the
// driver's usual latency. A burst that loses nothing falls back to it within the burst; a
// loss raises it for good by the time lost. Once that low end has
// stayed at least kLimitPeriods frame periods above the start for kWindow
// frames that came back over at least kMinWindowShare of their own length
// (not one burst), the frames missing are counted as lost, and the start
// moves on by them. The start is that low end over the first
// kLearnFrames frames, and then follows a device clock a little slower or
// faster than the counter's by moving towards it each frame.
//
// A gap of up to kMaxFill frames is filled with silence ahead of the next
// buffer. A longer one (a driver held up for seconds) is not: its silence
// would reach the encoder and the network in one burst, all under the
// frame lock, and sit in the far end's jitter buffer as delay. The stream
// skips it instead, and the owner resynchronises what follows the
// microphone's clock (the echo canceller's reader) with the device.
#pragma once

#include <cstdint>

class CCaptureGaps {
 public:
  static constexpr int kWindow = 25;  // frames: half a second of 20 ms
  static constexpr double kLimitPeriods = 0.75;
  static constexpr double kMinWindowShare = 0.8;
  static constexpr int kLearnFrames = 2 * kWindow;
  static constexpr int kRank = 2;  // the least but one: the window's low end
  static constexpr int kMaxFill = 15;  // frames: 300 ms of silence at most

  // What goes into the stream ahead of a returned buffer: nFill frames of
  // silence, or, for a gap longer than kMaxFill, none and nSkipped frames
  // left out.
  struct TGap {
    int nFill = 0;
    int nSkipped = 0;
  };

  // nPeriod: one frame's length in the callback times' units.
  void Start(uint64_t nPeriod);
  // One buffer came back at nTime: the frames lost before it.
  TGap Returned(uint64_t nTime);
  // Frames counted as lost since Start, filled or skipped.
  uint64_t GetLost() const { return m_nLost; }

 private:
  uint64_t m_nPeriod = 0;
  uint64_t m_nFrames = 0;  // the stream's frames, lost ones included
  uint64_t m_nLost = 0;
  bool m_bStarted = false;
  double m_fStart = 0.0;  // the stream's start plus the usual latency
  // The last kWindow frames: callback time and its lateness against the
  // stream's clock.
  uint64_t m_anTimes[kWindow] = {};
  double m_afLate[kWindow] = {};
  int m_nCount = 0;
  int m_nNext = 0;
};
