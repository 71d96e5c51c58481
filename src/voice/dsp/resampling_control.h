// CResamplingControl: keeps the speaker reference of the echo canceller on
// the microphone's clock. Every 25 frames it compares the speaker read
// position with the device's real playout position, moves the read
// position when they drifted apart, and decides whether the reference must
// be resampled by a ratio (kept within 0.975 .. 1.025). Seven states,
// starting from the correction remembered for the device pair:
// Start_* for the first 3000 frames, Probing_* up to 6000, Running_* after.
#pragma once

#include <cstdint>

class CZelBase;

class CResamplingControl {
 public:
  enum EState {
    eStartNoHistory = 0,
    eStartNormal = 1,
    eStartResampling = 2,
    eProbingNormal = 3,
    eProbingResampling = 4,
    eRunningNormal = 5,
    eRunningResampling = 6,
  };
  static const char* GetStateName(int nState);
  // Frames between two comparisons of the reader with the device: half a
  // second, in which a device 2 % off moves 10 ms, what the canceller's
  // taps can follow (every 5 s it would be 100 ms off, far beyond the
  // echo's own delay).
  static constexpr int kCheckFrames = 25;

  virtual ~CResamplingControl() = default;

  // bFineThreshold: compare position differences with N / 4 bytes instead
  // of N (the Core Audio systems).
  void Init(CZelBase* pLog, int nFrameLength, double fCorrection, int nFrames, bool bFineThreshold);
  void Stop();
  double GetRatio() const { return m_fRatio; }
  // The speaker read position for the next frame.
  uint32_t Process(uint32_t nPosition, double fEstimatedRatio, uint64_t nCaptureTime);
  int GetState() const { return m_nState; }
  int GetFrameCounter() const { return m_nCounter; }
  int GetMovedCount() const { return m_nMoved; }

  // The ratio history: settled when its 200 values vary by less than 4e-5
  // around a mean within (0.99999, 1.000001).
  void PushHistory(double fValue);
  bool IsHistorySettled(double* pDeviation = nullptr, double* pMean = nullptr) const;
  void ClearHistory() { m_nHistory = 0; }

 protected:
  virtual uint32_t GetPlayOutPosition(uint64_t nCaptureTime) = 0;
  // The device's position the periodic check compares the reader with:
  // the device's own by default.
  virtual uint32_t GetCheckedPosition(uint32_t nReader, uint64_t nCaptureTime) {
    (void)nReader;
    return GetPlayOutPosition(nCaptureTime);
  }
  virtual bool GetMicrophoneRate(double& fRate) = 0;
  virtual bool GetSpeakerRate(double& fRate) = 0;
  virtual void OnPositionMoved(int nDifference, bool bResetDrift) = 0;
  virtual void StoreCorrection(double fRatio, int nFrames) = 0;

 private:
  uint32_t Move(int nDifference, bool bResetDrift, uint32_t nDevice);
  bool StartResampling(int nDifference);

  bool m_bInitialized = false;
  CZelBase* m_pLog = nullptr;
  int m_nThreshold = 0;
  int m_nFrame = 0;
  double m_fRatio = 1.0;
  int m_nCounter = 0;
  int m_nResamplingStart = 0;
  int m_nMoved = 0;
  int m_nState = eStartNoHistory;
  int m_nHistory = 0;
  double m_afHistory[200] = {};
};
