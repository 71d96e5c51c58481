// The audio test's engine on the program's voice engine, with the sound
// object of its next playback.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "afx/afxmt.h"
#include "options/audio_test_engine.h"
#include "voice/devices/wave_sound.h"
#include "voice/voice_engine.h"

class CZelBase;

// The engine's sound events reach the sink from a thread of this object's
// own: a test that ends on such an event stops the engine, which waits for
// the engine's own callback thread.
class CVoiceTestEngine : public IAudioTestEngine {
 public:
  CVoiceTestEngine(CZelBase* pLog, CSyncObject* pLock, IAudioTestEngineSink* pSink);
  ~CVoiceTestEngine() override;

  bool Init(int nInputDevice, int nOutputDevice) override;
  bool IsInitialized() const override { return m_pEngine && m_pEngine->IsInitialized(); }
  bool IsStarted() const override { return m_pEngine && m_pEngine->IsStarted(); }
  bool Start(int nCodec) override { return m_pEngine && m_pEngine->Start(nCodec, this); }
  // The engine object goes with the stop, so that the next start
  // initialises a fresh one on the devices of that test.
  void Stop() override;
  bool ChangeDevice(int nInputDevice, int nOutputDevice) override {
    return m_pEngine && m_pEngine->ChangeDevice(nInputDevice, nOutputDevice);
  }
  void WriteFrame(const uint8_t* pFrame, int nSize, uint16_t nSequence) override {
    if (m_pEngine) m_pEngine->WriteFrame(pFrame, nSize, nSequence);
  }
  void MuteMicrophone(bool bMute) override {
    if (m_pEngine) m_pEngine->MuteMicrophone(bMute);
  }
  void MuteSpeaker(bool bMute) override {
    if (m_pEngine) m_pEngine->MuteSpeaker(bMute);
  }
  void EnableEchoCancellation(bool bOn) override {
    if (m_pEngine) m_pEngine->EnableEchoCancellation(bOn);
  }
  void EnableProcessing(bool bOn) override;
  bool StartRecordingToFile(const char* pszPath) override {
    return m_pEngine && m_pEngine->StartRecordingToFile(pszPath);
  }
  void StopRecordingToFile() override {
    if (m_pEngine) m_pEngine->StopRecordingToFile();
  }
  bool LoadSoundFile(const char* pszPath) override;
  bool LoadSoundResource(uint32_t nResourceId) override;
  bool HasSound() const override { return m_pSound != nullptr; }
  bool InsertSound(uint32_t nFlag) override;
  void StopSoundInsertion() override {
    if (m_pEngine) m_pEngine->StopSoundInsertion();
  }
  void GetLevels(float& fMicPeak, float& fMicPower, float& fSpeakerPeak, float& fSpeakerPower) override {
    if (m_pEngine) m_pEngine->GetLevels(&fMicPeak, &fMicPower, &fSpeakerPeak, &fSpeakerPower);
  }
  CString DeviceName(int nKind, int nDevice) override;

 private:
  static void OnEvent(void* pUser, int nEvent, uint32_t nValue);
  static void OnFrame(void* pUser, uint8_t* pData, int nLength);
  void DeliverEvents();

  CZelBase* m_pLog;
  CSyncObject* m_pLock;
  IAudioTestEngineSink* m_pSink;
  std::unique_ptr<CVoiceEngine> m_pEngine;
  std::unique_ptr<CWaveSound> m_pSound;
  std::mutex m_eventMutex;
  std::condition_variable m_eventReady;
  std::deque<int> m_events;
  bool m_bStopEvents = false;
  std::thread m_eventThread;
};

// Makes one per audio test.
class CVoiceTestEngineFactory : public IAudioTestEngineFactory {
 public:
  CVoiceTestEngineFactory(CZelBase* pLog, CSyncObject* pLock) : m_pLog(pLog), m_pLock(pLock) {}
  IAudioTestEngine* CreateEngine(IAudioTestEngineSink* pSink) override {
    return new CVoiceTestEngine(m_pLog, m_pLock, pSink);
  }

 private:
  CZelBase* m_pLog;
  CSyncObject* m_pLock;
};
