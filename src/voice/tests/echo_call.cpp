#include "voice/tests/echo_call.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "testkit/wait.h"
#include "voice/tests/echo_room_devices.h"
#include "voice/voice_engine.h"
#include "voice/voip_transport.h"

namespace VoiceTest {

void TEchoOwner::OnFrame(void* pUser, uint8_t* pData, int nLength) {
  auto* p = static_cast<TEchoOwner*>(pUser);
  int16_t aPcm[320];
  int nBytes = 0;
  p->decoder.Decode(pData + kEchoHeaderRoom, nLength - kEchoHeaderRoom, aPcm, int(sizeof(aPcm)), nBytes);
  double fSum = 0;
  for (int i = 0; i < nBytes / 2; ++i) fSum += double(aPcm[i]) * aPcm[i];
  std::lock_guard<std::mutex> guard(p->lock);
  p->levels.emplace_back(p->nPhase.load(), nBytes > 0 ? fSum / (nBytes / 2) : 0.0);
}

double TEchoOwner::LevelDb(int nPhase, int nFrames) {
  std::lock_guard<std::mutex> guard(lock);
  double fSum = 0;
  int n = 0;
  for (auto it = levels.rbegin(); it != levels.rend() && n < nFrames; ++it)
    if (it->first == nPhase) fSum += it->second, ++n;
  return n ? 10.0 * std::log10(fSum / n + 1.0) : 0.0;
}

double TEchoOwner::MedianSecondDb(int nPhase, int nSeconds) {
  std::vector<double> seconds;
  {
    std::lock_guard<std::mutex> guard(lock);
    double fSum = 0;
    int n = 0;
    for (auto it = levels.rbegin(); it != levels.rend() && int(seconds.size()) < nSeconds; ++it) {
      if (it->first != nPhase) continue;
      fSum += it->second;
      if (++n == 50) {
        seconds.push_back(10.0 * std::log10(fSum / n + 1.0));
        fSum = 0, n = 0;
      }
    }
  }
  if (seconds.empty()) return 0.0;
  std::sort(seconds.begin(), seconds.end());
  return seconds[seconds.size() / 2];
}

size_t TEchoOwner::Frames() {
  std::lock_guard<std::mutex> guard(lock);
  return levels.size();
}

std::string TEchoOwner::Timeline() {
  std::lock_guard<std::mutex> guard(lock);
  std::string text;
  char szLevel[32];
  for (size_t i = 0; i < levels.size(); i += 50) {
    if (i == 0 || levels[i].first != levels[i - 50].first) {
      snprintf(szLevel, sizeof(szLevel), "%sphase %d:", i ? "\n" : "", levels[i].first);
      text += szLevel;
    }
    double fSum = 0;
    const size_t nEnd = std::min(levels.size(), i + 50);
    for (size_t j = i; j < nEnd; ++j) fSum += levels[j].second;
    snprintf(szLevel, sizeof(szLevel), " %.0f", 10.0 * std::log10(fSum / double(nEnd - i) + 1.0));
    text += szLevel;
  }
  return text;
}

bool TEchoEngine::Start(bool bEchoCancellation, int nWaveIn, int nWaveOut) {
  if (!owner.decoder.Init(kEchoCodec, 320, false)) return false;
  if (!engine.Init(nullptr, &frameLock, nullptr, nullptr, kEchoHeaderRoom, 0, nWaveIn, nWaveOut, nullptr, nullptr,
                   &TEchoOwner::OnFrame, false))
    return false;
  engine.EnableEchoCancellation(bEchoCancellation);
  m_bStarted = engine.Start(kEchoCodec, &owner);
  return m_bStarted;
}

void TEchoEngine::EnableEchoCancellation(bool bOn) {
  frameLock.Lock();
  engine.EnableEchoCancellation(bOn);
  frameLock.Unlock();
}

void TEchoEngine::Stop() {
  if (!m_bStarted) return;
  m_bStarted = false;
  frameLock.Lock();
  engine.Stop();
  frameLock.Unlock();
}

bool CFarEnd::Start(CVoiceEngine& engine, CSyncObject& frameLock, const std::vector<int16_t>& speech,
                    CEchoRoomDevices* pRoom) {
  CVocoderPtr encoder;
  if (!encoder.Init(kEchoCodec, 320, false)) return false;
  m_frames.clear();
  for (size_t i = 0; i + 160 <= speech.size(); i += 160) {
    std::vector<uint8_t> frame(320);
    int n = 0;
    encoder.Encode(&speech[i], 320, frame.data(), n);
    frame.resize(size_t(n));
    m_frames.push_back(frame);
  }
  if (m_frames.empty()) return false;
  m_pEngine = &engine;
  m_pLock = &frameLock;
  m_pRoom = pRoom;
  if (pRoom) {
    // The room waits for the first frame.
    m_nStartSample = pRoom->NowSample();
    pRoom->HoldAt(m_nStartSample);
  }
  m_bStop = false;
  m_hThread = CreateThread(nullptr, 0, &CFarEnd::Run, this, 0, nullptr);
  return m_hThread != nullptr;
}

void CFarEnd::Stop() {
  if (!m_hThread) return;
  m_bStop = true;
  WaitForSingleObject(m_hThread, testkit::kDeadlineMs);
  CloseHandle(m_hThread);
  m_hThread = nullptr;
  if (m_pRoom) m_pRoom->HoldAt(CEchoRoomDevices::kNoHold);
}

uint32_t CFarEnd::Received() {
  TJitterStatistics statistics{};
  m_pLock->Lock();
  m_pEngine->GetTransport()->GetJitterBuffer().GetStatistics(statistics);
  m_pLock->Unlock();
  return statistics.nReceived;
}

DWORD WINAPI CFarEnd::Run(void* pArg) {
  auto* p = static_cast<CFarEnd*>(pArg);
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  uint16_t nSequence = 0;
  const uint64_t nFrameSamples = p->m_pRoom ? uint64_t(p->m_pRoom->Rate() / 50) : 0;
  for (size_t i = 0; !p->m_bStop; ++i) {
    const uint64_t nDue = p->m_nStartSample + nFrameSamples * i;
    for (;;) {
      QueryPerformanceCounter(&now);
      if (p->m_bStop) break;
      if (p->m_pRoom ? p->m_pRoom->NowSample() >= nDue
                     : double(now.QuadPart - start.QuadPart) / double(frequency.QuadPart) >= 0.02 * double(i))
        break;
      Sleep(p->m_pRoom ? 1 : 2);
    }
    const std::vector<uint8_t>& frame = p->m_frames[i % p->m_frames.size()];
    const uint32_t nReceived = p->m_pRoom ? p->Received() : 0;
    p->m_pLock->Lock();
    p->m_pEngine->WriteFrame(frame.data(), int(frame.size()), nSequence++);
    p->m_pLock->Unlock();
    if (p->m_pRoom) {
      // The room goes on once the jitter buffer has taken the frame: its
      // thread counts it under the frame lock when it handles it. A frame
      // the buffer drops is never counted, so the wait is bounded.
      testkit::WaitUntil([&] { return p->m_bStop || p->Received() > nReceived; }, 1000);
      p->m_pRoom->HoldAt(nDue + nFrameSamples);
    }
  }
  return 0;
}

}  // namespace VoiceTest
