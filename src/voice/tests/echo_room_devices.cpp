/*
 * Simulates a Windows waveOut speaker and waveIn microphone in one room: what is written to the
 * speaker comes back, delayed and convolved with the room's response, in the microphone's buffers.
 * Install puts static entry points into the API table, which reach the room through s_pCurrent,
 * and starts the room's thread. Time is a sample count, m_nNow, which AdvanceToNow moves on one
 * sample at a time, called by the thread and by the calls that need the present state. m_state
 * guards that state. Finished buffers become events, which Deliver hands to the callbacks under
 * m_callbacks but outside m_state; a thread that needs both locks takes m_callbacks first.
 */
#include "voice/tests/echo_room_devices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace VoiceTest {

namespace {

// Arbitrary values that are only compared, never dereferenced; they differ so that an entry point
// can refuse the other device's handle.
const HWAVEOUT kOutHandle = reinterpret_cast<HWAVEOUT>(0x0EC0);
const HWAVEIN kInHandle = reinterpret_cast<HWAVEIN>(0x0EC1);
// The echo sum reads back as far as delay + response length - 1 samples, so those two together
// must not exceed this size, or newer samples would be heard in place of the old ones.
constexpr size_t kPlayedRing = size_t(1) << 17;  // 2.7 s at 48000 Hz

// Holds a critical section for a scope, so early returns release it too. The same thread may enter
// again, which lets a callback that runs under m_callbacks call a reset or close.
class CLock {
 public:
  explicit CLock(CRITICAL_SECTION& section) : m_section(section) { EnterCriticalSection(&m_section); }
  ~CLock() { LeaveCriticalSection(&m_section); }
  CLock(const CLock&) = delete;
  CLock& operator=(const CLock&) = delete;

 private:
  CRITICAL_SECTION& m_section;
};

}  // namespace

CEchoRoomDevices* CEchoRoomDevices::s_pCurrent = nullptr;

// The delay is kept at 1 or more: a negative one would turn into a huge number where AdvanceToNow
// casts it to uint64_t.
CEchoRoomDevices::CEchoRoomDevices(int nDelaySamples, std::vector<float> response, int nRate)
    : m_nRate(nRate), m_nDelay(std::max(1, nDelaySamples)), m_response(std::move(response)) {
  InitializeCriticalSection(&m_callbacks);
  InitializeCriticalSection(&m_state);
  m_played.assign(kPlayedRing, 0.0f);
}

// The thread is stopped and waited for before anything it uses goes away, the critical sections
// last. s_pCurrent is cleared only if it is still this room, so a room installed later stays
// current. The entry points must not be called once the current room is gone, as they go through
// s_pCurrent.
CEchoRoomDevices::~CEchoRoomDevices() {
  if (m_hThread) {
    SetEvent(m_hStop);
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
  }
  if (m_hStop) CloseHandle(m_hStop);
  if (s_pCurrent == this) s_pCurrent = nullptr;
  DeleteCriticalSection(&m_state);
  DeleteCriticalSection(&m_callbacks);
}

// One room is current at a time, the last installed. UsePacedClock has to come before this, since
// the tick source is handed over here and the thread starts here.
void CEchoRoomDevices::Install(TAudioApi& api) {
  s_pCurrent = this;
  api.waveOutGetNumDevs = &OutCount;
  api.waveOutGetDevCapsA = &OutCaps;
  api.waveOutOpen = &OutOpen;
  api.waveOutClose = &OutClose;
  api.waveOutPrepareHeader = &OutPrepare;
  api.waveOutUnprepareHeader = &OutUnprepare;
  api.waveOutWrite = &OutWrite;
  api.waveOutReset = &OutReset;
  api.waveOutRestart = &OutRestart;
  api.waveOutGetPosition = &OutPosition;
  api.waveInGetNumDevs = &InCount;
  api.waveInGetDevCapsA = &InCaps;
  api.waveInOpen = &InOpen;
  api.waveInClose = &InClose;
  api.waveInPrepareHeader = &InPrepare;
  api.waveInUnprepareHeader = &InUnprepare;
  api.waveInAddBuffer = &InAddBuffer;
  api.waveInStart = &InStart;
  api.waveInStop = &InStop;
  api.waveInReset = &InReset;
  if (m_bPaced) api.pTicks = &m_ticks;
  // The clock's frequency and start are set before the thread exists, as its first step in
  // TargetSample divides by the one and counts from the other.
  QueryPerformanceFrequency(&m_frequency);
  QueryPerformanceCounter(&m_start);
  m_lastStep = m_start;
  // Manual reset: once set, the stop event stays set for every later wait.
  m_hStop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  m_hThread = CreateThread(nullptr, 0, &ThreadProc, this, 0, nullptr);
  SetThreadPriority(m_hThread, THREAD_PRIORITY_TIME_CRITICAL);
}

void CEchoRoomDevices::UsePacedClock() { m_bPaced = true; }

// Holds the paced clock at nSample until a later call moves the limit; the free-running clock does
// not look at it.
void CEchoRoomDevices::HoldAt(uint64_t nSample) {
  CLock state(m_state);
  // The time up to now is simulated under the old setting before the new one is stored; the other
  // setters that change what the room does follow the same order.
  AdvanceToNow();
  m_nHoldAt = nSample;
}

uint64_t CEchoRoomDevices::NowSample() {
  CLock state(m_state);
  AdvanceToNow();
  return m_nNow;
}

// Reads the atomic copy of the sample count, so the engine can ask for the time without waiting
// for m_state. Sample 72000 at 48000 Hz gives 1500 ms. While the paced clock is held, this time
// stands still too.
uint32_t CEchoRoomDevices::CTicks::GetTickMs() {
  return uint32_t(m_room.m_nNowShared.load() * 1000 / uint64_t(m_room.m_nRate));
}

uint64_t CEchoRoomDevices::CTicks::GetFineUs() {
  return m_room.m_nNowShared.load() * 1000000 / uint64_t(m_room.m_nRate);
}

// Gives the sample the room should have reached. Must be called under m_state, as the paced clock
// changes m_lastStep on each call. The free-running clock counts from m_start each time, so its
// rounding does not add up.
uint64_t CEchoRoomDevices::TargetSample() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  if (!m_bPaced)
    return uint64_t(double(now.QuadPart - m_start.QuadPart) * m_nRate / double(m_frequency.QuadPart));
  // Real time since the last step, at most 4 ms of it, so a room thread
  // that slept long does not jump; what is left over stays for the next.
  const uint64_t nSteps = uint64_t(double(now.QuadPart - m_lastStep.QuadPart) * m_nRate / double(m_frequency.QuadPart));
  // At 48000 Hz the step is at most 192 samples. After 10 ms (480 samples) it is 192 and the other
  // 288 are given up, as m_lastStep becomes now. After 1.01 ms (48.48 samples) it is 48, and
  // m_lastStep moves by just those 48, which keeps the 0.48 for the next call.
  const uint64_t nStep = std::min<uint64_t>(nSteps, uint64_t(m_nRate / 250));
  m_lastStep.QuadPart = nSteps > nStep ? now.QuadPart
                                       : m_lastStep.QuadPart + LONGLONG(double(nStep) * double(m_frequency.QuadPart) / m_nRate);
  return m_nNow + nStep;
}

// Sample 0 is heard at the present sample, and the samples are added to the echo at 16-bit scale.
// A second call replaces what was still to be heard.
void CEchoRoomDevices::SetNearEnd(std::vector<int16_t> samples) {
  CLock state(m_state);
  AdvanceToNow();
  m_nearEnd = std::move(samples);
  m_nNearEndStart = m_nNow;
}

// Counts as of the clock's last step; it does not move the clock on. Silence before the first
// sample played since an open or reset is not counted.
uint64_t CEchoRoomDevices::SpeakerUnderrunSamples() {
  CLock state(m_state);
  return m_nUnderrun;
}

uint64_t CEchoRoomDevices::MicrophoneLostSamples() {
  CLock state(m_state);
  return m_nLost;
}

// Lists the stretches that have ended; one still going on is added only when the speaker plays
// again.
std::string CEchoRoomDevices::UnderrunStretches() {
  CLock state(m_state);
  std::string text;
  char szStretch[64];
  for (const auto& stretch : m_underruns) {
    snprintf(szStretch, sizeof(szStretch), "%sat %.2f s for %.1f ms", text.empty() ? "" : ", ",
             double(stretch.first) / m_nRate, 1000.0 * double(stretch.second) / m_nRate);
    text += szStretch;
  }
  return text;
}

DWORD WINAPI CEchoRoomDevices::ThreadProc(void* pArg) {
  static_cast<CEchoRoomDevices*>(pArg)->Run();
  return 0;
}

// Wakes about every millisecond until the stop event is set. m_callbacks is held from the step
// through the delivery, so a reset or close on another thread cannot come between a buffer's
// finish here and its callback.
void CEchoRoomDevices::Run() {
  while (WaitForSingleObject(m_hStop, 1) == WAIT_TIMEOUT) {
    CLock callbacks(m_callbacks);
    {
      CLock state(m_state);
      AdvanceToNow();
    }
    Deliver();
  }
}

// Simulates the samples up to the target: first what the speaker plays, then what the microphone
// hears. The caller holds m_state. Buffers that finish are only put in m_events, as no callback
// may run under this lock. A continue still counts the sample as passed; the break of the paced
// clock does not.
void CEchoRoomDevices::AdvanceToNow() {
  const uint64_t nTo = TargetSample();
  for (; m_nNow < nTo; ++m_nNow, m_nNowShared = m_nNow) {
    // The paced clock waits for the engine to take what the microphone
    // filled, and for the far end.
    if (m_bPaced && ((m_bRecording && m_nMicrophoneOut > 0) || m_nNow >= m_nHoldAt)) break;
    float fPlayed = 0.0f;
    bool bStalled = false;
    if (m_bStalls && m_nNow >= m_nStallStart) {
      bStalled = m_nNow < m_nStallEnd;
      if (!bStalled) {
        // The next stall is drawn once this one is over, its start counted from the old end and
        // its end from the new start. With an old end at sample 96000 and a gap of 250 ms at 48000
        // Hz, it starts at 108000.
        m_nStallStart = m_nStallEnd + uint64_t(NextStallRandom(m_anStall[0], m_anStall[1])) * m_nRate / 1000;
        m_nStallEnd = m_nStallStart + uint64_t(NextStallRandom(m_anStall[2], m_anStall[3])) * m_nRate / 1000;
      }
    }
    // A stalled speaker plays silence and takes nothing from its queue, so its position stands
    // still, and this is not an underrun.
    if (!bStalled && m_out.bOpen) {
      // The phase gathers m_fSpeed per room sample, and each whole unit takes one sample from the
      // queue. At 1.001 two are taken about once in 1000 room samples and the last is heard; at
      // 0.5 each is held for two.
      m_fSpeakerPhase += m_fSpeed;
      bool bPlayed = true;
      for (; m_fSpeakerPhase >= 1.0 && bPlayed; m_fSpeakerPhase -= 1.0) bPlayed = PlaySpeakerSample(m_fHeld);
      if (bPlayed) {
        fPlayed = m_fHeld;
        if (m_nUnderrunStart) m_underruns.emplace_back(m_nUnderrunStart, m_nNow - m_nUnderrunStart);
        m_nUnderrunStart = 0;
      } else {
        m_fSpeakerPhase = 0.0;
        m_fHeld = 0.0f;
        // Only once something has played since the open or reset is an empty queue an underrun.
        // m_nUnderrunStart at 0 means that no stretch is open.
        if (m_out.nBytes > 0) {
          ++m_nUnderrun;
          if (!m_nUnderrunStart) m_nUnderrunStart = m_nNow;
        }
      }
    }
    m_played[m_nNow % kPlayedRing] = fPlayed;

    // A stalled microphone driver: what it cannot keep is lost, what it
    // fills is returned when the stall ends.
    bool bMicStalled = false;
    // The stall is the end of each cycle. With a cycle of 1000 ms, a stall of 100 and 40 kept, the
    // samples from 900 to 960 ms are dropped, and those from 960 to 1000 are recorded but their
    // full buffers held back. A cycle of 0 turns stalls off and keeps the modulo from dividing by
    // zero.
    if (m_anMicStall[0] > 0) {
      const uint64_t nInCycle = (m_nNow - m_nMicStallFrom) % m_anMicStall[0];
      bMicStalled = nInCycle >= m_anMicStall[0] - m_anMicStall[1];
      if (bMicStalled && m_anMicStall[0] - nInCycle > m_anMicStall[2] && m_in.bOpen && m_bRecording) {
        ++m_nMicDropped;
        continue;
      }
    }
    // Held buffers go out at the first sample after the stall, before any buffer that fills later,
    // so the order of recording is kept.
    if (!bMicStalled && !m_heldIn.empty()) {
      m_events.insert(m_events.end(), m_heldIn.begin(), m_heldIn.end());
      m_heldIn.clear();
    }
    if (!m_in.bOpen || !m_bRecording) continue;
    // What plays at sample n is heard at n + delay + k with weight h[k].
    double fHeard = 0.0;
    // Wraps around while m_nNow is below the delay, but then nTaps is 0 and it is not used. After
    // that nTaps grows by one per sample up to the response's length, so nothing from before
    // sample 0 is read.
    const uint64_t nEcho = m_nNow - uint64_t(m_nDelay);
    const size_t nTaps = std::min(m_response.size(), size_t(m_nNow >= uint64_t(m_nDelay) ? nEcho + 1 : 0));
    for (size_t k = 0; k < nTaps; ++k) fHeard += double(m_response[k]) * m_played[(nEcho - k) % kPlayedRing];
    if (m_nNow >= m_nNearEndStart && m_nNow - m_nNearEndStart < m_nearEnd.size())
      fHeard += m_nearEnd[size_t(m_nNow - m_nNearEndStart)];
    // With no buffer queued the sample is gone and counted as lost; m_nMicDropped counts those
    // that a stall took instead.
    if (m_in.queue.empty()) {
      ++m_nLost;
      continue;
    }
    WAVEHDR& header = *m_in.queue.front();
    // Echo and near end together can exceed 16 bits, so the sum is clipped before it is rounded;
    // casting it unclipped would wrap a loud sample to the other sign.
    const int16_t nSample = int16_t(std::lround(std::max(-32768.0, std::min(32767.0, fHeard))));
    memcpy(header.lpData + m_in.nOffset, &nSample, 2);
    m_in.nOffset += 2;
    m_in.nBytes += 2;
    header.dwBytesRecorded = m_in.nOffset;
    if (m_in.nOffset + 2 > header.dwBufferLength) {
      Finish(m_in, kInHandle, WIM_DATA);
      // Counts buffers filled and not yet queued again. The paced clock stands still while it is
      // above 0, so a slow engine loses no samples to an empty queue.
      ++m_nMicrophoneOut;
      if (bMicStalled) {
        // Finish has just put this buffer's event last in m_events, so that is the one to move
        // over to the held ones.
        m_heldIn.push_back(m_events.back());
        m_events.pop_back();
      }
    }
  }
  m_nNowShared = m_nNow;
}

// Takes one sample from the front buffer, or returns false and leaves fPlayed alone if nothing is
// queued. A buffer is done when fewer than 2 bytes remain, so the last byte of an odd length is
// not played.
bool CEchoRoomDevices::PlaySpeakerSample(float& fPlayed) {
  if (m_out.queue.empty()) return false;
  WAVEHDR& header = *m_out.queue.front();
  int16_t nSample = 0;
  memcpy(&nSample, header.lpData + m_out.nOffset, 2);
  fPlayed = float(nSample);
  m_out.nOffset += 2;
  m_out.nBytes += 2;
  if (m_out.nOffset + 2 > header.dwBufferLength) Finish(m_out, kOutHandle, WOM_DONE);
  return true;
}

// A linear congruential generator, so the same seed gives the same stalls. The upper bits are used
// because the low ones repeat after short periods. The result lies in nFrom to nTo, both included:
// 200 and 500 give 200 + r % 301. nTo must not be below nFrom.
uint32_t CEchoRoomDevices::NextStallRandom(int nFrom, int nTo) {
  m_nStallSeed = m_nStallSeed * 1103515245u + 12345u;
  return uint32_t(nFrom) + (m_nStallSeed >> 16) % uint32_t(nTo - nFrom + 1);
}

// Cycles are counted from this call, so the first stall begins nEveryMs - nStallMs after it.
void CEchoRoomDevices::SetMicrophoneStalls(int nEveryMs, int nStallMs, int nKeepMs) {
  CLock state(m_state);
  AdvanceToNow();
  m_nMicStallFrom = m_nNow;
  m_anMicStall[0] = uint64_t(nEveryMs) * uint64_t(m_nRate) / 1000;
  m_anMicStall[1] = uint64_t(nStallMs) * uint64_t(m_nRate) / 1000;
  m_anMicStall[2] = uint64_t(nKeepMs) * uint64_t(m_nRate) / 1000;
}

// Changes only what OutPosition answers, not what is heard, so the clock need not be moved on
// first.
void CEchoRoomDevices::SetReportedPositionLag(int nMs) {
  CLock state(m_state);
  m_nReportLagBytes = 2 * uint64_t(nMs) * uint64_t(m_nRate) / 1000;  // 16-bit mono
}

void CEchoRoomDevices::SetReportedPositionLead(int nMs) {
  CLock state(m_state);
  m_nReportLeadBytes = 2 * uint64_t(nMs) * uint64_t(m_nRate) / 1000;
}

uint64_t CEchoRoomDevices::MicrophoneDroppedSamples() {
  CLock state(m_state);
  AdvanceToNow();
  return m_nMicDropped;
}

void CEchoRoomDevices::SetSpeakerSpeed(double fSpeed) {
  CLock state(m_state);
  AdvanceToNow();
  m_fSpeed = fSpeed;
}

// The first gap is counted from now, and the seed is set before the first draw so that the whole
// series follows from it.
void CEchoRoomDevices::SetSpeakerStalls(int nMinGapMs, int nMaxGapMs, int nMinMs, int nMaxMs, uint32_t nSeed) {
  CLock state(m_state);
  AdvanceToNow();
  m_anStall[0] = nMinGapMs, m_anStall[1] = nMaxGapMs, m_anStall[2] = nMinMs, m_anStall[3] = nMaxMs;
  m_nStallSeed = nSeed;
  m_nStallStart = m_nNow + uint64_t(NextStallRandom(nMinGapMs, nMaxGapMs)) * m_nRate / 1000;
  m_nStallEnd = m_nStallStart + uint64_t(NextStallRandom(nMinMs, nMaxMs)) * m_nRate / 1000;
  m_bStalls = true;
}

double CEchoRoomDevices::SpeakerQueuedMs() {
  CLock state(m_state);
  AdvanceToNow();
  return 1000.0 * double(QueuedBytes(m_out) / 2) / m_nRate;
}

// Bytes still to be played or filled: the lengths of the queued buffers less what is used of the
// front one. The caller holds m_state.
uint64_t CEchoRoomDevices::QueuedBytes(const TDevice& device) {
  uint64_t nBytes = 0;
  for (const WAVEHDR* pHeader : device.queue) nBytes += pHeader->dwBufferLength;
  return nBytes - (device.queue.empty() ? 0 : device.nOffset);
}

// Takes the front buffer off the queue, marks it done and notes its event; the flags therefore
// change before the callback hears of it. The caller holds m_state and has checked that the queue
// is not empty.
void CEchoRoomDevices::Finish(TDevice& device, HANDLE hDevice, UINT uMsg) {
  WAVEHDR* pHeader = device.queue.front();
  device.queue.pop_front();
  device.nOffset = 0;
  pHeader->dwFlags = (pHeader->dwFlags & ~DWORD(WHDR_INQUEUE)) | WHDR_DONE;
  m_events.push_back(TEvent{&device, hDevice, uMsg, pHeader});
}

// The caller holds m_callbacks, which keeps callbacks in order and one at a time, and not m_state.
// The events are swapped out first, so a callback may queue buffers again, and what finishes
// meanwhile waits for the next delivery.
void CEchoRoomDevices::Deliver() {
  std::vector<TEvent> events;
  {
    CLock state(m_state);
    events.swap(m_events);
  }
  for (const TEvent& event : events)
    if (event.pDevice->pCallback)
      event.pDevice->pCallback(event.hDevice, event.uMsg, event.pDevice->dwInstance,
                               reinterpret_cast<DWORD_PTR>(event.pHeader), 0);
}

// Gives back the queued buffers, full or not, and has their callbacks run before it returns. The
// caller holds m_callbacks. A microphone buffer cut short tells in dwBytesRecorded how much it
// holds.
void CEchoRoomDevices::ReturnAll(TDevice& device, HANDLE hDevice, UINT uMsg) {
  {
    CLock state(m_state);
    AdvanceToNow();
    if (&device == &m_in) {
      // The count of buffers out goes to 0 with the recording, so that buffers returned by a reset
      // do not hold up the paced clock afterwards.
      m_bRecording = false, m_nMicrophoneOut = 0;
      // A reset returns what a stalled driver held back first.
      m_events.insert(m_events.end(), m_heldIn.begin(), m_heldIn.end());
      m_heldIn.clear();
    }
    while (!device.queue.empty()) Finish(device, hDevice, uMsg);
  }
  Deliver();
}

// Takes only 16-bit mono PCM at the room's own rate, as samples are copied without conversion, and
// only a callback function. A device that is already open is refused; otherwise it starts from a
// fresh state, with its position at 0.
MMRESULT CEchoRoomDevices::Open(TDevice& device, LPCWAVEFORMATEX pFormat, DWORD_PTR dwCallback,
                                DWORD_PTR dwInstance, DWORD fdwOpen) {
  if (!pFormat || pFormat->wFormatTag != WAVE_FORMAT_PCM || pFormat->nChannels != 1 ||
      pFormat->wBitsPerSample != 16 || pFormat->nSamplesPerSec != DWORD(m_nRate))
    return WAVERR_BADFORMAT;
  if ((fdwOpen & CALLBACK_TYPEMASK) != CALLBACK_FUNCTION) return MMSYSERR_NOTSUPPORTED;
  CLock state(m_state);
  if (device.bOpen) return MMSYSERR_ALLOCATED;
  AdvanceToNow();
  device = TDevice{};
  device.bOpen = true;
  device.pCallback = reinterpret_cast<TCallback>(dwCallback);
  device.dwInstance = dwInstance;
  return MMSYSERR_NOERROR;
}

// Refused while buffers are queued, so a reset has to come first.
MMRESULT CEchoRoomDevices::Close(TDevice& device, HANDLE hDevice, UINT uCloseMsg) {
  CLock callbacks(m_callbacks);
  {
    CLock state(m_state);
    if (!device.bOpen) return MMSYSERR_INVALHANDLE;
    AdvanceToNow();
    if (!device.queue.empty()) return WAVERR_STILLPLAYING;
  }
  // What finished before the close is delivered before it.
  Deliver();
  // The callback is copied out before the device is cleared, and called after m_state is released,
  // with the device already closed.
  TCallback pCallback = nullptr;
  DWORD_PTR dwInstance = 0;
  {
    CLock state(m_state);
    pCallback = device.pCallback;
    dwInstance = device.dwInstance;
    device = TDevice{};
    if (&device == &m_in) m_bRecording = false;
  }
  if (pCallback) pCallback(hDevice, uCloseMsg, dwInstance, 0, 0);
  return MMSYSERR_NOERROR;
}

// The entry points ----------------------------------------------------------

namespace {

// Shared by the speaker and the microphone, whose caps structures have these fields in common.
// Only device 0 exists here; the mapper is accepted by the opens alone. The name must fit szPname
// with its terminator.
template <class TCaps>
MMRESULT FillCaps(UINT_PTR nDevice, TCaps* pCaps, UINT nSize, const char* pszName) {
  if (nDevice != 0) return MMSYSERR_BADDEVICEID;
  if (!pCaps || nSize < sizeof(TCaps)) return MMSYSERR_INVALPARAM;
  *pCaps = TCaps{};
  strcpy(pCaps->szPname, pszName);
  pCaps->wChannels = 1;
  pCaps->dwFormats = WAVE_FORMAT_48M16;
  return MMSYSERR_NOERROR;
}

}  // namespace

MMRESULT CEchoRoomDevices::Prepare(HANDLE hDevice, HANDLE hExpected, LPWAVEHDR pHeader) {
  if (hDevice != hExpected) return MMSYSERR_INVALHANDLE;
  CLock state(m_state);
  pHeader->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

// A buffer still in the queue cannot be unprepared, as the room goes on using its memory until
// Finish takes it off.
MMRESULT CEchoRoomDevices::Unprepare(HANDLE hDevice, HANDLE hExpected, LPWAVEHDR pHeader) {
  if (hDevice != hExpected) return MMSYSERR_INVALHANDLE;
  CLock state(m_state);
  if (pHeader->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  pHeader->dwFlags &= ~DWORD(WHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

// Buffers under 2 bytes are refused because the room moves whole 16-bit samples and looks for a
// buffer's end only after each one.
MMRESULT CEchoRoomDevices::Queue(TDevice& device, LPWAVEHDR pHeader) {
  CLock state(m_state);
  if (!(pHeader->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  if (pHeader->dwBufferLength < 2) return MMSYSERR_INVALPARAM;
  // Time up to now passes before the buffer joins the queue, so it is not played or filled for
  // moments when it was not there.
  AdvanceToNow();
  pHeader->dwFlags = (pHeader->dwFlags & ~DWORD(WHDR_DONE)) | WHDR_INQUEUE;
  pHeader->dwBytesRecorded = 0;
  device.queue.push_back(pHeader);
  // A microphone buffer coming back lets the paced clock go on once none is out. Those queued
  // before the recording starts leave the count at 0.
  if (&device == &m_in && m_nMicrophoneOut > 0) --m_nMicrophoneOut;
  return MMSYSERR_NOERROR;
}

// Stopping leaves the queued buffers and a partly filled one where they are; a later start fills
// on from there.
void CEchoRoomDevices::SetRecording(bool bRecording) {
  CLock state(m_state);
  AdvanceToNow();
  m_bRecording = bRecording;
}

UINT WINAPI CEchoRoomDevices::OutCount() { return 1; }

MMRESULT WINAPI CEchoRoomDevices::OutCaps(UINT_PTR nDevice, LPWAVEOUTCAPSA pCaps, UINT nSize) {
  return FillCaps(nDevice, pCaps, nSize, "Echo Room Speaker");
}

MMRESULT WINAPI CEchoRoomDevices::OutOpen(LPHWAVEOUT phOut, UINT nDevice, LPCWAVEFORMATEX pFormat,
                                          DWORD_PTR dwCallback, DWORD_PTR dwInstance, DWORD fdwOpen) {
  if (nDevice != 0 && nDevice != WAVE_MAPPER) return MMSYSERR_BADDEVICEID;
  const MMRESULT nResult = s_pCurrent->Open(s_pCurrent->m_out, pFormat, dwCallback, dwInstance, fdwOpen);
  if (nResult == MMSYSERR_NOERROR && phOut) *phOut = kOutHandle;
  return nResult;
}

MMRESULT WINAPI CEchoRoomDevices::OutClose(HWAVEOUT hOut) {
  if (hOut != kOutHandle) return MMSYSERR_INVALHANDLE;
  return s_pCurrent->Close(s_pCurrent->m_out, hOut, WOM_CLOSE);
}

MMRESULT WINAPI CEchoRoomDevices::OutPrepare(HWAVEOUT hOut, LPWAVEHDR pHeader, UINT) {
  return s_pCurrent->Prepare(hOut, kOutHandle, pHeader);
}

MMRESULT WINAPI CEchoRoomDevices::OutUnprepare(HWAVEOUT hOut, LPWAVEHDR pHeader, UINT) {
  return s_pCurrent->Unprepare(hOut, kOutHandle, pHeader);
}

MMRESULT WINAPI CEchoRoomDevices::OutWrite(HWAVEOUT hOut, LPWAVEHDR pHeader, UINT) {
  if (hOut != kOutHandle) return MMSYSERR_INVALHANDLE;
  return s_pCurrent->Queue(s_pCurrent->m_out, pHeader);
}

// m_callbacks is held throughout, so the room's thread delivers nothing between the returned
// buffers' callbacks and the new position.
MMRESULT WINAPI CEchoRoomDevices::OutReset(HWAVEOUT hOut) {
  if (hOut != kOutHandle) return MMSYSERR_INVALHANDLE;
  CLock callbacks(s_pCurrent->m_callbacks);
  s_pCurrent->ReturnAll(s_pCurrent->m_out, hOut, WOM_DONE);
  CLock state(s_pCurrent->m_state);
  s_pCurrent->m_out.nBytes = 0;  // a reset sets the position back to 0
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI CEchoRoomDevices::OutRestart(HWAVEOUT hOut) {
  return hOut == kOutHandle ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;  // it never pauses
}

// Reports the bytes played, shifted by the set lead and lag. The lead is cut to what is queued, so
// the position never passes what was written. With 9600 bytes played, 1920 queued and a lead of 40
// ms at 48000 Hz (3840 bytes), it answers 11520. A lag greater than that gives 0 rather than
// wrapping.
MMRESULT WINAPI CEchoRoomDevices::OutPosition(HWAVEOUT hOut, LPMMTIME pTime, UINT nSize) {
  if (hOut != kOutHandle) return MMSYSERR_INVALHANDLE;
  if (!pTime || nSize < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
  CLock state(s_pCurrent->m_state);
  s_pCurrent->AdvanceToNow();
  // Bytes only, as a driver that knows no other format answers.
  pTime->wType = TIME_BYTES;
  const uint64_t nQueued = QueuedBytes(s_pCurrent->m_out);
  const uint64_t nLead = nQueued < s_pCurrent->m_nReportLeadBytes ? nQueued : s_pCurrent->m_nReportLeadBytes;
  const uint64_t nPlayed = s_pCurrent->m_out.nBytes + nLead, nLag = s_pCurrent->m_nReportLagBytes;
  pTime->u.cb = DWORD(nPlayed > nLag ? nPlayed - nLag : 0);
  return MMSYSERR_NOERROR;
}

UINT WINAPI CEchoRoomDevices::InCount() { return 1; }

MMRESULT WINAPI CEchoRoomDevices::InCaps(UINT_PTR nDevice, LPWAVEINCAPSA pCaps, UINT nSize) {
  return FillCaps(nDevice, pCaps, nSize, "Echo Room Microphone");
}

MMRESULT WINAPI CEchoRoomDevices::InOpen(LPHWAVEIN phIn, UINT nDevice, LPCWAVEFORMATEX pFormat,
                                         DWORD_PTR dwCallback, DWORD_PTR dwInstance, DWORD fdwOpen) {
  if (nDevice != 0 && nDevice != WAVE_MAPPER) return MMSYSERR_BADDEVICEID;
  const MMRESULT nResult = s_pCurrent->Open(s_pCurrent->m_in, pFormat, dwCallback, dwInstance, fdwOpen);
  if (nResult == MMSYSERR_NOERROR && phIn) *phIn = kInHandle;
  return nResult;
}

MMRESULT WINAPI CEchoRoomDevices::InClose(HWAVEIN hIn) {
  if (hIn != kInHandle) return MMSYSERR_INVALHANDLE;
  return s_pCurrent->Close(s_pCurrent->m_in, hIn, WIM_CLOSE);
}

MMRESULT WINAPI CEchoRoomDevices::InPrepare(HWAVEIN hIn, LPWAVEHDR pHeader, UINT) {
  return s_pCurrent->Prepare(hIn, kInHandle, pHeader);
}

MMRESULT WINAPI CEchoRoomDevices::InUnprepare(HWAVEIN hIn, LPWAVEHDR pHeader, UINT) {
  return s_pCurrent->Unprepare(hIn, kInHandle, pHeader);
}

MMRESULT WINAPI CEchoRoomDevices::InAddBuffer(HWAVEIN hIn, LPWAVEHDR pHeader, UINT) {
  if (hIn != kInHandle) return MMSYSERR_INVALHANDLE;
  return s_pCurrent->Queue(s_pCurrent->m_in, pHeader);
}

MMRESULT WINAPI CEchoRoomDevices::InStart(HWAVEIN hIn) {
  if (hIn != kInHandle) return MMSYSERR_INVALHANDLE;
  s_pCurrent->SetRecording(true);
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI CEchoRoomDevices::InStop(HWAVEIN hIn) {
  if (hIn != kInHandle) return MMSYSERR_INVALHANDLE;
  s_pCurrent->SetRecording(false);
  return MMSYSERR_NOERROR;
}

// Unlike InStop, this also returns the queued buffers, through their callbacks, before it comes
// back; the microphone has to be started again to record.
MMRESULT WINAPI CEchoRoomDevices::InReset(HWAVEIN hIn) {
  if (hIn != kInHandle) return MMSYSERR_INVALHANDLE;
  CLock callbacks(s_pCurrent->m_callbacks);
  s_pCurrent->ReturnAll(s_pCurrent->m_in, hIn, WIM_DATA);
  return MMSYSERR_NOERROR;
}

}  // namespace VoiceTest
