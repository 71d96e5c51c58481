// What the audio test needs of a voice engine and its sound object: the
// Windows build puts the program's voice engine behind it, the tests a fake.
// The engine reports to its sink on its own threads.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"

class IAudioTestEngineSink {
 public:
  // Engine events: 1 the inserted sound ended, 4 it was aborted.
  virtual void OnEngineEvent(int nEvent) = 0;
  // One encoded frame of the microphone.
  virtual void OnEncodedFrame(const uint8_t* pFrame, int nSize) = 0;

 protected:
  ~IAudioTestEngineSink() = default;
};

class IAudioTestEngine {
 public:
  virtual ~IAudioTestEngine() = default;

  // Device kinds of DeviceName.
  enum { eInput = 1, eOutput = 2 };

  virtual bool Init(int nInputDevice, int nOutputDevice) = 0;
  virtual bool IsInitialized() const = 0;
  virtual bool IsStarted() const = 0;
  virtual bool Start(int nCodec) = 0;
  // Also ends a recording to file; the engine is uninitialised afterwards.
  virtual void Stop() = 0;
  virtual bool ChangeDevice(int nInputDevice, int nOutputDevice) = 0;
  virtual void WriteFrame(const uint8_t* pFrame, int nSize, uint16_t nSequence) = 0;
  virtual void MuteMicrophone(bool bMute) = 0;
  virtual void MuteSpeaker(bool bMute) = 0;
  // The echo canceller alone.
  virtual void EnableEchoCancellation(bool bOn) = 0;
  // The echo canceller and the four further processing switches together.
  virtual void EnableProcessing(bool bOn) = 0;
  virtual bool StartRecordingToFile(const char* pszPath) = 0;
  virtual void StopRecordingToFile() = 0;
  // The sound of the next playback: a wave file or a WAVE resource.
  virtual bool LoadSoundFile(const char* pszPath) = 0;
  virtual bool LoadSoundResource(uint32_t nResourceId) = 0;
  virtual bool HasSound() const = 0;
  virtual bool InsertSound(uint32_t nFlag) = 0;
  virtual void StopSoundInsertion() = 0;
  virtual void GetLevels(float& fMicPeak, float& fMicPower, float& fSpeakerPeak, float& fSpeakerPower) = 0;
  virtual CString DeviceName(int nKind, int nDevice) = 0;
};

// Makes the engine of one audio test, reporting to the sink.
class IAudioTestEngineFactory {
 public:
  virtual IAudioTestEngine* CreateEngine(IAudioTestEngineSink* pSink) = 0;

 protected:
  ~IAudioTestEngineFactory() = default;
};
