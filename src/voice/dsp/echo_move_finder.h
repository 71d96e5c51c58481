// CEchoMoveFinder: finds how far the echo moved under the canceller's
// filter from the sound itself. Once armed (the speaker stood still, and
// what it played may have stood longer or shorter than its position
// showed; or the filter suddenly took far less of the echo), it correlates
// the microphone with the echo the filter estimated as it stood then, over
// lags of up to 40 ms, in frames where the far end talks; a lag that
// clearly wins over the others and over staying is how far the echo moved:
// later (positive) or earlier, unless the kept taps, moved by it, would
// have left clearly more of the echo in those frames than the filter did
// as it learnt on. It judges after kWindowFrames of them; armed on a loss
// of the echo or on a stall the device counted, it also takes a winner
// beyond doubt from kQuickFrames on.
// Near-end speech in those frames matches no lag.
#pragma once

#include <vector>

#include "voice/dsp/fft_pair.h"

class CEchoMoveFinder {
 public:
  CEchoMoveFinder() = default;
  CEchoMoveFinder(const CEchoMoveFinder&) = delete;
  CEchoMoveFinder& operator=(const CEchoMoveFinder&) = delete;
  ~CEchoMoveFinder() { Close(); }

  bool Init(int nSampleRate, int nFrameLength);
  void Close();
  // Looks for a move in the frames from the next one on; with
  // nFramesBack, from as many frames before the next one on (the frames
  // in which the filter lost the echo: the finder keeps the last frames
  // and the filter's own echo estimate of them while unarmed), judging
  // quickly too; with bQuick, judging quickly from the next frame on. A
  // stall taken back from the positions alone keeps to the whole window:
  // quickly, its search followed the size errors of such stalls, which
  // their checks then read as the echo's own moves. A stall the device
  // counted is judged quickly: a wave-out's count, read off done notices
  // whose phase against the sound shifts, is often longer than the
  // speaker stood, and over the whole window the echo lay off the taps by
  // the rest for half a second or more before the take-back's check gave
  // the rest back.
  void Arm(int nFramesBack = 0, bool bQuick = false);
  // Armed, looks again from the next frame on, forgetting the frames
  // summed so far (a move may lie among them); it gives up as long after
  // the first arming as before.
  void LookAgain();
  void Disarm() { m_nArmedFrames = -1; }
  bool IsArmed() const { return m_nArmedFrames >= 0; }
  // One frame of the microphone, of the echo estimate (armed: the kept
  // taps'; unarmed: the filter's own) and of what the filter left of the
  // echo, and whether the far end talked in it. True when a lag clearly
  // won: nMove gets it in samples, and the finder is disarmed (as it is
  // when it gave up). Unarmed, it only keeps the frame.
  bool Add(const float* pMic, const float* pEcho, const float* pLeft, bool bFarEnd, int& nMove);

  // Frames of the far end the correlation is judged over: quickly from
  // kQuickFrames on (looking back), at last after kWindowFrames.
  static constexpr int kQuickFrames = 5;
  static constexpr int kWindowFrames = 20;

 private:
  void ForgetSums();
  bool Decide(int& nMove);
  bool DecideQuickly(int& nMove);

  int m_nFrame = 0;
  int m_nMaxLag = 0;
  int m_nMarginFrames = 0;  // frames on either side of the one correlated
  int m_nRingFrames = 0;
  float* m_pMic = nullptr;   // the last m_nRingFrames frames
  float* m_pEcho = nullptr;
  bool* m_pFarEnd = nullptr;
  float* m_pLeftEnergy = nullptr;  // each frame's of what the filter left
  float* m_pPadded = nullptr;  // a microphone frame with zeros after it
  TComplex32f* m_pMicSpectrum = nullptr;
  TComplex32f* m_pEchoSpectrum = nullptr;
  TComplex32f* m_pCross = nullptr;  // the cross spectrum summed over the frames
  float* m_pCorrelation = nullptr;  // at k: the estimate read k - max samples later
  // At k: the energy summed of the estimate read k - max samples later.
  std::vector<double> m_echoEnergyAt;
  std::vector<double> m_spanEnergy;  // running sums of a frame's estimate squared
  double m_fMicEnergy = 0.0;
  double m_fEchoEnergy = 0.0;
  double m_fLeftEnergy = 0.0;
  int m_nSummed = 0;
  int m_nArmedFrames = -1;  // frames since armed (-1: not armed)
  int m_nFirstFrames = 0;   // frames armed before the first one summed
  bool m_bQuick = false;    // judged quickly too (armed looking back)
  int m_nBins = 0;
  CFft m_fft;
};
