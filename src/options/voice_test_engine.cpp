/*
 * Runs the audio test's calls on the voice engine and keeps the sound that the next playback
 * inserts. Init makes an engine when there is none and Stop destroys it, while a loaded sound
 * stays for a later engine. Encoded frames go straight to the sink, but sound events are
 * translated, queued and delivered by a second thread that lives as long as the object.
 */
#include "options/voice_test_engine.h"

#include "voice/callback_events.h"
#include "voice/devices/audio_device_list.h"

namespace {

// The engine's sound events as the audio test counts them.
constexpr int kPlaybackFinished = 1;
constexpr int kPlaybackAborted = 4;
// The cookie of the test's sounds.
constexpr uint32_t kSoundCookie = 2;

}  // namespace

// The thread may use the mutex, the queue and the stop flag at once. That works because
// m_eventThread is declared last in the class, so the others are already built.
CVoiceTestEngine::CVoiceTestEngine(CZelBase* pLog, CSyncObject* pLock, IAudioTestEngineSink* pSink)
    : m_pLog(pLog), m_pLock(pLock), m_pSink(pSink), m_eventThread([this] { DeliverEvents(); }) {}

// Joins the event thread before stopping the engine, so no queued event reaches the sink during
// the rest of the teardown. It must not run on the event thread, which cannot join itself.
CVoiceTestEngine::~CVoiceTestEngine() {
  {
    std::lock_guard<std::mutex> lock(m_eventMutex);
    m_bStopEvents = true;
  }
  m_eventReady.notify_all();
  m_eventThread.join();
  Stop();
}

void CVoiceTestEngine::DeliverEvents() {
  std::unique_lock<std::mutex> lock(m_eventMutex);
  for (;;) {
    m_eventReady.wait(lock, [this] { return m_bStopEvents || !m_events.empty(); });
    // Tested before the queue is read, so events still waiting at the end are dropped.
    if (m_bStopEvents) return;
    const int nEvent = m_events.front();
    m_events.pop_front();
    // Unlocked during the sink's call, so that OnEvent can queue further events without waiting
    // for it.
    lock.unlock();
    m_pSink->OnEngineEvent(nEvent);
    lock.lock();
  }
}

bool CVoiceTestEngine::Init(int nInputDevice, int nOutputDevice) {
  // The engine takes the speaker's wave-out mixer; no calibration profile.
  if (!m_pEngine) m_pEngine = std::make_unique<CVoiceEngine>();
  return m_pEngine->Init(m_pLog, m_pLock, nullptr, "", 0, 0, nInputDevice, nOutputDevice, this,
                       &CVoiceTestEngine::OnEvent, &CVoiceTestEngine::OnFrame, true);
}

void CVoiceTestEngine::Stop() {
  if (!m_pEngine) return;
  m_pEngine->Stop();
  m_pEngine.reset();
}

void CVoiceTestEngine::EnableProcessing(bool bOn) {
  if (!m_pEngine) return;
  m_pEngine->EnableEchoCancellation(bOn);
  m_pEngine->SetEchoSwitch2(bOn);
  m_pEngine->SetEchoSwitch3(bOn);
  m_pEngine->SetEchoSwitch4(bOn);
  m_pEngine->SetEchoSwitch5(bOn);
}

bool CVoiceTestEngine::LoadSoundFile(const char* pszPath) {
  auto pSound = std::make_unique<CWaveSound>();
  // m_pSound changes after full success, so a file that does not load leaves the earlier sound in
  // place.
  if (!pSound->LoadFromFile(pszPath) || !pSound->GetFormat()) return false;
  m_pSound = std::move(pSound);
  return true;
}

bool CVoiceTestEngine::LoadSoundResource(uint32_t nResourceId) {
  auto pSound = std::make_unique<CWaveSound>();
  if (!pSound->LoadFromResource(int(nResourceId)) || !pSound->GetFormat()) return false;
  m_pSound = std::move(pSound);
  return true;
}

bool CVoiceTestEngine::InsertSound(uint32_t nFlag) {
  if (!m_pSound) return false;
  return m_pEngine && m_pEngine->InsertSound(m_pSound->GetData(), int(m_pSound->GetSize()), m_pSound->GetFormat(),
                                             nFlag != 0, kSoundCookie);
}

CString CVoiceTestEngine::DeviceName(int nKind, int nDevice) { return GetAudioDeviceName(nKind, nDevice); }

void CVoiceTestEngine::OnEvent(void* pUser, int nEvent, uint32_t) {
  auto* pThis = static_cast<CVoiceTestEngine*>(pUser);
  int nTestEvent;
  if (nEvent == CCallbackEvents::eSoundReleased)
    nTestEvent = kPlaybackFinished;
  else if (nEvent == CCallbackEvents::eSoundRemoved)
    nTestEvent = kPlaybackAborted;
  else
    return;
  {
    std::lock_guard<std::mutex> lock(pThis->m_eventMutex);
    pThis->m_events.push_back(nTestEvent);
  }
  pThis->m_eventReady.notify_one();
}

void CVoiceTestEngine::OnFrame(void* pUser, uint8_t* pData, int nLength) {
  static_cast<CVoiceTestEngine*>(pUser)->m_pSink->OnEncodedFrame(pData, nLength);
}
