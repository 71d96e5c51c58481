// CAudioComputation: the per-frame signal chain between the microphone and
// the encoder. For every 20 ms frame it finds the frame the speaker was
// playing when the microphone captured (brought to the microphone's clock
// by the resampling control), removes its echo (or, with echo cancellation
// off, filters and levels the frame), runs the microphone mixer's gain
// control, limits the samples softly and sends the frame; it keeps peak and
// power levels for the meters and feeds two recordings and four dumps.
//
// Dumps and recordings are switched from other threads; each switches and
// writes under a lock of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "afx/afxstr.h"
#include "voice/devices/wave_dump.h"
#include "voice/dsp/dc_filter.h"
#include "voice/dsp/echo_canceler.h"
#include "voice/dsp/echo_delay_estimator.h"
#include "voice/dsp/reader_lock.h"
#include "voice/dsp/reference_reader.h"
#include "voice/dsp/resampling_control.h"
#include "voice/dsp/spectral_vad.h"
#include "voice/dsp/take_back_check.h"
#include "voice/dsp/tap_clock.h"

class IAudioTransport;
class CCalibrationProfile;

// The soft limiter: samples beyond the knee are compressed towards the
// ceiling; samples at or beyond full scale become the ceiling.
struct CSoftLimiter {
  float fKnee = 27700.0f / 32768.0f;
  float fCeiling = 28400.0f / 32768.0f;
  float fSlope = (28400.0f - 27700.0f) / (32768.0f - 27700.0f);
  void Set(float fKnee16, float fCeiling16);
  void Apply(float* pSamples, int nCount) const;
};

// The microphone mixer's automatic gain control: raises the recording
// volume (and the boost) until the peaks reach -10 dB, lowers it quickly on
// overload and, once lowered, settles and never raises it again.
class CMixerAgc {
 public:
  enum EState { eRaising = 0, eLowered = 1, eSettled = 2 };
  void Init(IAudioTransport* pTransport, CCalibrationProfile* pProfile, bool bBoostAvailable, const CString& key,
            float fOverloadDb);
  void Close();
  // One level in dB; true when the volume or the boost changed.
  bool Process(float fLevelDb, uint16_t& nVolume, bool& bBoost);
  uint16_t GetVolume() const { return uint16_t(m_nVolume); }
  bool GetBoost() const { return m_bBoost; }
  int GetState() const { return m_nState; }

 private:
  void Step(int nDelta, uint16_t& nVolume, bool& bBoost);

  bool m_bInitialized = false;
  bool m_bBoostAvailable = false;
  IAudioTransport* m_pTransport = nullptr;
  CCalibrationProfile* m_pProfile = nullptr;
  int m_nState = eRaising;
  int m_nRaiseStep = 50;
  int m_nFastLowerStep = -300;
  int m_nLowerStep = -50;
  float m_fTargetDb = -10.0f;
  float m_fOverloadDb = -4.0f;
  int m_nMinVolume = 100;
  int m_nMaxVolume = 65000;
  int m_nBoostVolume = 45000;
  uint16_t m_nLastVolume = 0;
  int m_nFramesLowered = 0;
  CString m_key;
  int m_nVolume = 45000;
  bool m_bBoost = false;
};

class CAudioComputation : public CResamplingControl {
 public:
  explicit CAudioComputation(ITickSource* pTicks = nullptr) : m_echo(pTicks) {}
  CAudioComputation(const CAudioComputation&) = delete;
  CAudioComputation& operator=(const CAudioComputation&) = delete;
  ~CAudioComputation() override;

  bool Init(IAudioTransport* pTransport, int nSampleRate, int nFrameBytes, const char* pszMicDeviceName,
            const CString& deviceKey, bool bVadAndAgc);
  void Stop();
  void ChangeDevice(const CString& deviceKey);
  void ProcessFrame(int16_t* pSamples, int nBytes, uint32_t nTimeLow, uint32_t nTimeHigh, bool bReplaced);
  // The microphone's stream left out nFrames the device lost: the next
  // frame's capture time lies that far ahead of the reader.
  void MicrophoneFramesSkipped(int nFrames);
  void GetLevels(float* pMicPeak, float* pMicPower, float* pSpeakerPeak, float* pSpeakerPower);
  void StartSilenceTicker();
  void StopSilenceTicker() { m_bSilenceTicker = false; }
  bool StartRecordingToFile(const char* pszFileName);
  void StopRecordingToFile();
  bool StartConversationRecording(const char* pszFileName);
  void StopConversationRecording();
  void EnableEchoCancellation(bool bOn) { m_bEchoCancellation = bOn; }
  bool IsEchoCancellationEnabled() const { return m_bEchoCancellation; }
  CEchoCanceler& GetEchoCanceler() { return m_echo; }
  double GetEffectiveSampleRate() const { return double(m_nSampleRate) * m_lock.GetRatio(); }
  // The speaker's clock the canceller's taps are turned against.
  double GetTapClock() const { return m_tapClock.GetClock(); }
  void GetEchoFilter(float* pBuffer, int nMaxCount, int* pCount) const { m_echo.GetEchoFilter(pBuffer, nMaxCount, pCount); }
  void DumpMicSpeaker(bool bOn, const char* pszFile) { m_dumpMicSpeaker.Switch(bOn, pszFile, StereoFormat()); }
  void DumpEcPerform(bool bOn, const char* pszFile) { m_dumpEcPerform.Switch(bOn, pszFile, StereoFormat()); }
  void DumpEcStates(bool bOn, const char* pszFile) { m_dumpEcStates.Switch(bOn, pszFile, StereoFormat()); }
  void DumpEcDtd(bool bOn, const char* pszFile) { m_dumpEcDtd.Switch(bOn, pszFile, StereoFormat()); }
  uint32_t GetSpeakerPosition() const { return m_nSpeakerPosition; }
  // The last frame may have lain in a stall of the speaker: the reader's
  // lock and the canceller's learning were held.
  bool HoldsForStall() const { return m_bAroundStall; }
  const CMixerAgc& GetMixerAgc() const { return m_agc; }
  bool IsInitialized() const { return m_nSampleRate != 0; }

 protected:
  uint32_t GetPlayOutPosition(uint64_t nCaptureTime) override;
  // The reader lock's line where it has one (the device's position read
  // at a capture time jitters by up to tens of milliseconds on a loaded
  // sound server, its line does not); the device's own otherwise.
  uint32_t GetCheckedPosition(uint32_t nReader, uint64_t nCaptureTime) override;
  bool GetMicrophoneRate(double& fRate) override;
  bool GetSpeakerRate(double& fRate) override;
  void OnPositionMoved(int nDifference, bool bResetDrift) override;
  void StoreCorrection(double fRatio, int nFrames) override;

 private:
  TWaveFormat StereoFormat() const { return MakePcmFormat(true, uint32_t(m_nSampleRate ? m_nSampleRate : 8000), 16); }
  void FreeBuffers();
  void RunAgc(float fLevelDb);
  void Raise(float& fMax, float fValue) {
    if (fValue > fMax) fMax = fValue;
  }
  void ToFrame(const float* pSource, int16_t* pFrame);
  void InitResamplingFromProfile();
  // The speaker stood still at stream position nStallAt and did not play
  // nBytes of the stream: the canceller's far-end history gets the silence
  // it played for that time where it was played, and the reader goes back
  // by that stream, so the echo path the filter learnt still holds. False
  // when the reader stood after the stall already and did not go back.
  // bCounted: the device counted the stall (see CEchoMoveFinder::Arm).
  bool TakeBackStall(uint32_t nBytes, uint32_t nStallAt, bool bCounted);
  // The stall at nStallAt was counted nBytes longer than it was (its count
  // is measured again once the device has played on): the reader goes
  // forward by that stream, and that much of the silence leaves the
  // far-end history.
  void GiveBackStall(uint32_t nBytes, uint32_t nStallAt);
  // Whether the reader was put at the device's position after the device
  // had stood still at nStallAt: that position holds the stall already.
  bool PlacedAfterStall(uint32_t nStallAt) const;
  // Where the speaker's last stall began, in samples of the canceller's
  // history before the newest (0: not within it).
  int StallAgo(uint32_t nStallAt) const;
  // Puts the reader at a stream position; the echo reference's reader
  // follows. A forward move of the canceller's filter comes first (the
  // reader fills in what it skipped).
  void SetSpeakerPosition(uint32_t nPosition);
  // The reader goes forward over nStream samples of the stream from its
  // position: it reads them into its stream and the canceller's history.
  void ReadSkipped(int nStream);
  std::vector<int16_t> m_skipped;  // the stream skipped
  std::vector<int16_t> m_gap;      // the reference it makes
  std::vector<float> m_gapSignal;
  // Puts the reader at the device's own position: whatever the device lost
  // to a stall before it reached that position is in it already.
  void PlaceAtDevice(uint32_t nDevicePosition);
  // Records that the reader stands at the device's position.
  void NotePlacement(uint32_t nDevicePosition);
  // Both readers start again from a stream position, with nothing read.
  void RestartReadersAt(uint32_t nPosition);
  // The ratio to read this frame's speaker samples at.
  double LockReader(uint64_t nCaptureTime);
  // The echo was found fLagSamples behind the reference read for it: a lag
  // outside what the filter follows well moves the reader's lead on the
  // device's reported position so that the echo lies early in the filter.
  void LeadReader(double fLagSamples);
  // The reader, leading, stayed beyond what the speaker was given.
  void DropLead();
  // The lead becomes nLead samples. The reader and the device's reported
  // position (with the lead) move together, so the lock's distance between
  // them stays. The filter moves with the reader where it may hold the
  // echo (bKeepFilter), and starts again where it could not follow it.
  void MoveLead(int nLead, bool bKeepFilter);
  // The echo moved with a stall taken back (the position fell, or a count
  // was read off positions that lagged, while the sound played on): that
  // much of it is given back through the lead, which the device's fallen
  // positions now need, and the taps move with the reader to where the
  // echo lay before.
  void UndoTakeBack(const CTakeBackCheck::TUndo& undo);
  // The strongest of the filter's taps, in samples into it, and its share
  // of all the taps' energy.
  int StrongestTap(double& fShare);
  std::vector<float> m_taps;  // its time-domain taps

  int m_nFrame = 0;
  int m_nFrameBytes = 0;
  IAudioTransport* m_pTransport = nullptr;
  bool m_bSilenceTicker = false;
  uint16_t m_nSilenceSequence = 0;
  CEchoCanceler m_echo;
  float* m_fMicSignal = nullptr;
  float* m_fSpeakerSignal = nullptr;
  float* m_fErrorSignal = nullptr;
  int16_t* m_phsConfMixBuffer = nullptr;
  CDcFilter m_dcFilter;
  CSpectralVad m_micVad;
  CSoftLimiter m_limiter;
  // The speaker's stream as mixed, read at the ratio for the canceller,
  // and as played, read a frame a frame for a conference's participants.
  CReferenceReader m_reader;
  CReferenceReader m_mixReader;
  CMixerAgc m_agc;
  uint16_t m_nMicVolume = 0;
  bool m_bMicBoost = false;
  float m_fMicPeakMax = -100.0f, m_fMicPowerMax = -100.0f, m_fSpeakerPeakMax = -100.0f,
        m_fSpeakerPowerMax = -100.0f;
  bool m_bEchoCancellation = true;
  uint32_t m_nFrameCounter = 0;
  bool m_bFirstFrame = true;
  bool m_bVadAndAgc = false;
  bool m_bNearEndSeen = false;
  uint32_t m_nSpeakerPosition = 0;
  uint32_t m_nPlainPosition = 0;  // the played stream's reader's
  int m_nConsumed = 0;  // the stream the frame in hand read from m_nSpeakerPosition on
  uint32_t m_nStalledSeen = 0;  // the speaker's stalled bytes already taken back
  // The device's position the reader was last put at (valid once placed).
  uint32_t m_nPlacedAt = 0;
  bool m_bPlaced = false;
  CReaderLock m_lock;
  CTapClock m_tapClock;
  // Where the echo lies against the reference, and the samples the reader
  // reads ahead of the device's reported position for it (negative:
  // behind it).
  CEchoDelayEstimator m_echoDelay;
  int m_nLead = 0;
  double m_fEchoTap = 0.0;  // where the echo lay in the filter, in samples, when last it held it
  int m_nLeadRefused = 0;  // a lead found impossible (0: none)
  int m_nLeadBeyond = 0;   // frames the leading reader read beyond the speaker's sound, weighted
  int m_nLeadSettle = 0;   // frames left in which a dropped lead is not refused (the speaker refills)
  int m_nLockHold = 0;  // frames the lock only reads at its ratio
  uint32_t m_nOnLineDevice = 0;  // the device's last position on the lock's line
  // The device's positions below the line since, and how far below.
  static constexpr int kBelowKept = 8;
  uint32_t m_anBelowDevice[kBelowKept] = {};
  double m_afBelow[kBelowKept] = {};
  int m_nBelowKept = 0;
  uint32_t UncountedStallAt(double fStep) const;
  // The uncounted stall last taken back: where, and how much.
  uint32_t m_nUncountedAt = 0;
  uint32_t m_nUncountedBytes = 0;
  // Whether the echo confirms it.
  CTakeBackCheck m_takeBackCheck;
  // Asks the comparisons the waiting take-backs want of this frame (read
  // with nConsumed samples at step r), each with the reference read ahead,
  // and offers the canceller their held taps over it for the frame's
  // output.
  void CompareTakeBacks(double r, int nConsumed);
  // Counts the frames the held taps cancelled, and tells them once no
  // take-back waits.
  void CountHeldOutput();
  int m_nHeldOutputFrames = 0;
  // The reference a reader nAhead samples further on in the stream would
  // hold after this frame's: a copy of the reader reads on from where it
  // stands (m_ahead), whole frames, up to what the speaker was given. The
  // samples read.
  int ReadAhead(int nAhead, double r, int nConsumed);
  // Walks the speaker's stream from nPosition on, a frame at a time, as
  // far as the speaker was given it: take(pSource) is handed each frame
  // (the first always) and returns how many samples further on the next
  // one begins, or a negative number once it wants no more. An underrun
  // the speaker reports on the way is told to the next frame's read.
  template <typename TTake>
  void WalkStream(uint32_t nPosition, TTake take);
  void LogJudged(const CTakeBackCheck::TJudged& judged);
  CReferenceReader m_aheadReader;
  std::vector<float> m_ahead;
  // A look ahead, or a reader reading what it skips, saw the speaker's
  // underrun flag, which the next frame's read is told of.
  bool m_bAheadUnderrun = false;
  // The speaker began a stall at this position (from its device's count)
  // and frames it may still stand in before the stall is counted.
  uint32_t m_nStallStartSeen = 0;
  int m_nStallOpen = 0;
  // The stall last counted and the bytes counted for it so far: a later
  // count may give back up to that much.
  uint32_t m_nLastStallAt = 0;
  uint32_t m_nLastStallBytes = 0;
  static constexpr int kStallOpenFrames = 10;
  bool m_bAroundStall = false;  // the frame in hand may lie in a stall
  bool m_bCheckedOnLine = false;  // the last check compared with the lock's line
  CString m_deviceKey;
  CWaveDump m_recording;
  CWaveDump m_conversation;
  float* m_pConversationA = nullptr;
  float* m_pConversationB = nullptr;
  CWaveDump m_dumpMicSpeaker;
  CWaveDump m_dumpEcPerform;
  CWaveDump m_dumpEcStates;
  CWaveDump m_dumpEcDtd;
  int16_t* m_fsTracebuffer = nullptr;
  int16_t* m_pCaptured = nullptr;  // the microphone frame as captured, for the dumps
  int m_nSampleRate = 0;
};
