// CEchoDelayEstimator: where the echo lies against the canceller's
// reference, from the signals themselves.
//
// The reader finds the reference by the speaker's reported play position.
// Where that position is not what is really heard (a sound server that
// reports it tens of milliseconds behind its output), the echo reaches the
// microphone before the reader reads what caused it, or lies beyond the
// filter's span: no adaptive filter can cancel it. So the envelopes of the
// microphone and the reference (mean magnitude over 2 ms blocks, which a
// room's response and its phase do not change much) are kept for a few
// seconds, and once per window their normalised cross-correlation over
// the lags from kMaxLeadMs before the reference to kMaxLagMs behind it is
// searched for its peak. A peak that stands out and agrees with the window
// before it is the echo's lag; windows in which the far end was quiet tell
// nothing.
//
// The echo moves under the reader whenever the speaker's reported position
// moves against its sound (a sound server's clock that falls back by a
// period while the sound plays on is taken back as a stall): each window
// searches the whole history, so the new lag wins once most of it lies
// after the move, and is given at the window after that: the shorter the
// window, the sooner. A window of a second gives it some 3.5 s after the
// move, where the echo had lain before the reference, uncancelled.
//
// The work is a few hundred thousand multiplications a window, done once a
// window, not per frame.
#pragma once

#include <vector>

class CEchoDelayEstimator {
 public:
  static constexpr int kBlockMs = 2;
  static constexpr int kMaxLeadMs = 250;  // echo heard this long before it is read
  static constexpr int kMaxLagMs = 250;   // or this long after
  static constexpr int kWindowMs = 1000;  // one estimate per window
  static constexpr int kHistoryMs = 4000;
  // The first estimates, at the start or after a reset, are made once this
  // much is kept: waiting for the whole history left an echo that lay
  // before the reference at a call's start uncancelled for its first 5 s.
  static constexpr int kLeastHistoryMs = 2000;
  // The peak's correlation must reach this, and stand this far above the
  // mean of the lags more than 20 ms away from it.
  static constexpr double kMinPeak = 0.35;
  static constexpr double kMinProminence = 2.0;
  // Two windows agree when their lags are this close.
  static constexpr int kAgreeMs = 4;

  // nFrame samples per frame at nRate.
  void Init(int nRate, int nFrame);
  // Forgets what was kept: the reference moved, or the devices changed.
  void Reset();
  // One frame of the microphone and of the reference read for it, on one
  // scale. True when a window closed with an agreed estimate, given as the
  // echo's lag behind the reference in samples (negative: it leads).
  bool Add(const float* pMic, const float* pReference, double& fLagSamples);

 private:
  bool EstimateLag(int& nLagBlocks) const;

  int m_nBlock = 16;       // samples a block
  int m_nBlocksFrame = 10; // blocks a frame
  int m_nHistory = 0;      // blocks kept
  int m_nWindow = 0;       // blocks a window
  std::vector<float> m_mic;  // envelopes, oldest first
  std::vector<float> m_ref;
  int m_nSinceEstimate = 0;
  bool m_bHaveLast = false;
  int m_nLastLag = 0;
};
