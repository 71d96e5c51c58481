// CEchoMoveFinder: finds how far the echo moved under the canceller's
// filter from the sound itself. Once armed (the speaker stood still, and
// what it played may have stood longer or shorter than its position
// showed), it correlates the microphone with the echo the filter estimated
// as it stood then, over lags of up to 40 ms, in frames where the far end
// talks; after a few hundred milliseconds of them, a lag that clearly wins
// over the others and over staying is how far the echo moved: later
// (positive) or earlier, unless the kept taps, moved by it, would have
// left clearly more of the echo in those frames than the filter did as it
// learnt on. Near-end speech in those frames matches no lag.
#pragma once

#include "voice/dsp/fft_pair.h"

class CEchoMoveFinder {
 public:
  CEchoMoveFinder() = default;
  CEchoMoveFinder(const CEchoMoveFinder&) = delete;
  CEchoMoveFinder& operator=(const CEchoMoveFinder&) = delete;
  ~CEchoMoveFinder() { Close(); }

  bool Init(int nSampleRate, int nFrameLength);
  void Close();
  // Looks for a move in the frames from the next one on.
  void Arm();
  // Armed, looks again from the next frame on, forgetting the frames
  // summed so far (a move may lie among them); it gives up as long after
  // the first arming as before.
  void LookAgain();
  void Disarm() { m_nArmedFrames = -1; }
  bool IsArmed() const { return m_nArmedFrames >= 0; }
  // One frame of the microphone, of the kept taps' echo estimate and of
  // what the filter left of the echo, and whether the far end talked in
  // it. True when a lag clearly won: nMove gets it in samples, and the
  // finder is disarmed (as it is when it gave up). Unarmed, it takes
  // nothing.
  bool Add(const float* pMic, const float* pEcho, const float* pLeft, bool bFarEnd, int& nMove);

  // Frames of the far end the correlation is judged over.
  static constexpr int kWindowFrames = 20;

 private:
  void ForgetSums();
  bool Decide(int& nMove);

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
  double m_fMicEnergy = 0.0;
  double m_fEchoEnergy = 0.0;
  double m_fLeftEnergy = 0.0;
  int m_nSummed = 0;
  int m_nArmedFrames = -1;  // frames since armed (-1: not armed)
  int m_nBins = 0;
  CFft m_fft;
};
