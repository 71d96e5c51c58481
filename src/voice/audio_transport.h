// What the send-side processing needs of the engine object that owns it:
// the speaker's reference frames and play position, the device clocks and
// mixer, the calibration profile, the conferencer, the encoder and the
// jitter buffer (which the silence ticker feeds).
#pragma once

#include <cstdint>

class CCalibrationProfile;
class CZelBase;
class IConferenceMixing;

class IAudioTransport {
 public:
  virtual CZelBase* GetLog() = 0;
  // The speaker's byte position in its stream at the capture time.
  virtual uint32_t GetLastSpeakerPlayOutPosition(uint64_t nCaptureTime) = 0;
  virtual bool GetMicClockRatio(double& fRatio) = 0;
  virtual bool GetSpeakerClockRatio(double& fRatio) = 0;
  // Bytes of the speaker's stream it lost standing still, summed (0 where
  // the device's timing does not tell).
  virtual uint32_t GetSpeakerStalledBytes() { return 0; }
  // The stream position the speaker last stood still at (0: never).
  virtual uint32_t GetSpeakerStallPosition() { return 0; }
  // The stall position (as above) the speaker was then seen playing on from
  // with nothing counted for it: it never stood there (0: none).
  virtual uint32_t GetSpeakerPlayedOnFrom() { return 0; }
  // The stall count covers every time the speaker stood still, a speaker
  // that ran dry (played all it was given) included.
  virtual bool TracksSpeakerStalls() { return false; }
  // The frame the speaker played at a stream position: as the engine made it,
  // and as it was played (with the conference mix).
  virtual const int16_t* GetLastSpeakerFrame(uint32_t nPosition, bool* pBeyond, bool* pUnderrunEnded) = 0;
  virtual const int16_t* GetLastSpeakerFrameMix(uint32_t nPosition, bool* pBeyond, bool* pUnderrunEnded) = 0;
  // Whether the speaker was given its stream up to the position (the end
  // of a frame a reader would read there); asks, changes nothing.
  virtual bool SpeakerWasGivenUpTo(uint32_t nPosition) = 0;
  virtual void SetMicVolume(uint16_t nVolume) = 0;
  virtual void SetMicBoost(bool bOn) = 0;
  virtual bool MicHasBoost() = 0;
  virtual void SendEncodedFrame(int16_t* pSamples, int nBytes) = 0;
  virtual void WriteReceivedFrame(const int16_t* pSamples, int nBytes, uint16_t nSequence, int nPayloadLength) = 0;
  virtual IConferenceMixing* GetConferenceMixing() = 0;
  virtual CCalibrationProfile& GetCalibrationProfile() = 0;
  // The Core Audio systems (Windows major version above 5) check the drift
  // against a quarter frame.
  virtual bool UsesFineDriftThreshold() = 0;

 protected:
  ~IAudioTransport() = default;
};
