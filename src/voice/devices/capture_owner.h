// What a capture device (the wave-in microphone, the Core Audio capture)
// needs of the engine that owns it: a log, the calibration profile store,
// and the two calls through which captured frames and the sound
// insertion's notifications leave the device.
#pragma once

#include <cstdint>

class CCalibrationProfile;
class CZelBase;

class ICaptureOwner {
 public:
  virtual CZelBase* GetCaptureLog() = 0;
  virtual CCalibrationProfile* GetCaptureProfile() = 0;
  // One frame of 16-bit samples at the engine rate with its capture time
  // (100 ns units, split in halves), on the capture thread with the frame
  // lock held. The samples may be processed in place.
  virtual void OnMicFrame(int16_t* pSamples, int nBytes, uint32_t nTimeLow, uint32_t nTimeHigh, bool bReplaced) = 0;
  // The stream left out nFrames the device lost, too many to fill with
  // silence (on the capture thread, frame lock held, before the next
  // frame): whatever follows the microphone's stream, rather than its
  // clock, is to be set again from the devices.
  virtual void OnMicFramesSkipped(int nFrames) { (void)nFrames; }
  // A sound insertion's start, end or removal (CSoundInsertion kinds).
  virtual void OnSoundInsertionEnd(int nKind, uint32_t nCookie) = 0;

 protected:
  ~ICaptureOwner() = default;
};
