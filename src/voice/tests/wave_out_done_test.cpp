// The speaker's wave-out device on a driver that serves its header calls
// and its done notices on one thread, as Wine's multimedia library serves
// every device of the process: a done notice that waits for the speaker's
// lock keeps that thread, and a header call waits for the thread. A writer
// that made a header call while holding the lock the done notice takes
// would wait for itself, and every other sound of the program (the ring,
// the tones) would wait behind it.
#include <gtest/gtest.h>
#include <windows.h>

#include <mmsystem.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "testkit/wait.h"
#include "voice/devices/wave_out.h"
#include "voice/tests/audio_bench.h"

namespace {

using VoiceTest::CAudioApiScope;

typedef void(CALLBACK* TWaveOutCallback)(HWAVEOUT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);

// The driver's one thread: jobs run one after another in the order given.
class CDriverThread {
 public:
  CDriverThread() { m_hThread = CreateThread(nullptr, 0, &CDriverThread::Run, this, 0, nullptr); }
  ~CDriverThread() {
    Post(nullptr);
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
  }
  void Post(std::function<void()> job) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_jobs.push_back(std::move(job));
  }
  // Runs the job on the thread and waits for it; false when it had not run
  // by the deadline (it still runs once the thread is free).
  bool Call(std::function<void()> job) {
    auto pDone = std::make_shared<std::atomic<bool>>(false);
    Post([job, pDone] {
      job();
      *pDone = true;
    });
    return testkit::WaitUntil([&] { return pDone->load(); });
  }

 private:
  static DWORD WINAPI Run(void* pThis) {
    auto* pDriver = static_cast<CDriverThread*>(pThis);
    for (;;) {
      std::function<void()> job;
      bool bHave = false;
      {
        std::lock_guard<std::mutex> lock(pDriver->m_lock);
        if (!pDriver->m_jobs.empty()) {
          job = std::move(pDriver->m_jobs.front());
          pDriver->m_jobs.pop_front();
          bHave = true;
        }
      }
      if (!bHave) {
        Sleep(1);
        continue;
      }
      if (!job) return 0;
      job();
    }
  }

  HANDLE m_hThread = nullptr;
  std::mutex m_lock;
  std::deque<std::function<void()>> m_jobs;
};

// The device behind the wave-out entry points. Headers written stay
// queued until the test, or a header call, lets the driver finish them.
struct TSerialDevice {
  CDriverThread driver;
  TWaveOutCallback pfnCallback = nullptr;
  DWORD_PTR nInstance = 0;
  std::mutex lock;
  std::vector<WAVEHDR*> queued;
  std::atomic<int> nStuckCalls{0};

  // Done notices for the oldest queued header, or for all of them, from
  // the driver's thread.
  void PostFinish(bool bAll) {
    driver.Post([this, bAll] {
      for (;;) {
        WAVEHDR* pHeader = nullptr;
        {
          std::lock_guard<std::mutex> guard(lock);
          if (queued.empty()) return;
          pHeader = queued.front();
          queued.erase(queued.begin());
        }
        pHeader->dwFlags = (pHeader->dwFlags & ~DWORD(WHDR_INQUEUE)) | WHDR_DONE;
        pfnCallback(reinterpret_cast<HWAVEOUT>(this), WOM_DONE, nInstance, DWORD_PTR(pHeader), 0);
        if (!bAll) return;
      }
    });
  }
  // A header call served by the driver's thread; a call that does not get
  // the thread is counted and fails.
  MMRESULT Serve(std::function<void()> call) {
    if (driver.Call(std::move(call))) return MMSYSERR_NOERROR;
    ++nStuckCalls;
    return MMSYSERR_ERROR;
  }
};

TSerialDevice* g_pDevice = nullptr;

MMRESULT WINAPI FakeCaps(UINT_PTR, LPWAVEOUTCAPSA pCaps, UINT) {
  *pCaps = WAVEOUTCAPSA();
  lstrcpynA(pCaps->szPname, "Serial speaker", sizeof(pCaps->szPname));
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeOpen(LPHWAVEOUT phWaveOut, UINT, LPCWAVEFORMATEX, DWORD_PTR dwCallback, DWORD_PTR dwInstance,
                         DWORD) {
  g_pDevice->pfnCallback = reinterpret_cast<TWaveOutCallback>(dwCallback);
  g_pDevice->nInstance = dwInstance;
  *phWaveOut = reinterpret_cast<HWAVEOUT>(g_pDevice);
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakePrepare(HWAVEOUT, LPWAVEHDR pHeader, UINT) {
  return g_pDevice->Serve([pHeader] { pHeader->dwFlags |= WHDR_PREPARED; });
}
// While the speaker unprepares a played header, the driver finishes the
// next one: its done notice comes first on the driver's thread.
MMRESULT WINAPI FakeUnprepare(HWAVEOUT, LPWAVEHDR pHeader, UINT) {
  g_pDevice->PostFinish(true);
  return g_pDevice->Serve([pHeader] { pHeader->dwFlags &= ~DWORD(WHDR_PREPARED); });
}
MMRESULT WINAPI FakeWrite(HWAVEOUT, LPWAVEHDR pHeader, UINT) {
  pHeader->dwFlags = (pHeader->dwFlags & ~DWORD(WHDR_DONE)) | WHDR_INQUEUE;
  std::lock_guard<std::mutex> guard(g_pDevice->lock);
  g_pDevice->queued.push_back(pHeader);
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeReset(HWAVEOUT) {
  g_pDevice->PostFinish(true);
  return g_pDevice->Serve([] {});
}
MMRESULT WINAPI FakeClose(HWAVEOUT) {
  g_pDevice->driver.Post(
      [] { g_pDevice->pfnCallback(reinterpret_cast<HWAVEOUT>(g_pDevice), WOM_CLOSE, g_pDevice->nInstance, 0, 0); });
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeRestart(HWAVEOUT) { return MMSYSERR_NOERROR; }
MMRESULT WINAPI FakePosition(HWAVEOUT, LPMMTIME pTime, UINT) {
  pTime->u.cb = 0;
  return MMSYSERR_NOERROR;
}

TEST(WaveOutDoneNotices, ADoneNoticeDuringTheWritersHeaderCallsDelaysNeither) {
  CAudioApiScope scope;
  TSerialDevice device;
  g_pDevice = &device;
  TAudioApi& api = scope.Api();
  api.waveOutGetDevCapsA = &FakeCaps;
  api.waveOutOpen = &FakeOpen;
  api.waveOutPrepareHeader = &FakePrepare;
  api.waveOutUnprepareHeader = &FakeUnprepare;
  api.waveOutWrite = &FakeWrite;
  api.waveOutReset = &FakeReset;
  api.waveOutClose = &FakeClose;
  api.waveOutRestart = &FakeRestart;
  api.waveOutGetPosition = &FakePosition;

  CWaveOut speaker;
  // 22050 Hz plays as it is: one engine frame is one device header.
  ASSERT_TRUE(speaker.Open(nullptr, nullptr, 0, 22050, 20, 200));
  const std::vector<uint8_t> frame(size_t(speaker.GetDeviceFrameBytes()), 0x11);
  // Two frames queued; the driver plays the first.
  ASSERT_TRUE(speaker.WriteToDevice(frame.data(), int(frame.size())));
  ASSERT_TRUE(speaker.WriteToDevice(frame.data(), int(frame.size())));
  device.PostFinish(false);
  ASSERT_TRUE(device.driver.Call([] {}));
  // The third write takes the played header back; the second one's done
  // notice arrives meanwhile, and then a few more rounds.
  for (int i = 0; i < 6 && device.nStuckCalls == 0; ++i) {
    EXPECT_TRUE(speaker.WriteToDevice(frame.data(), int(frame.size()))) << i;
    device.PostFinish(false);
  }
  EXPECT_EQ(0, device.nStuckCalls.load()) << "a header call waited for a done notice that waited for the writer";
  speaker.Close();
  g_pDevice = nullptr;
}

}  // namespace
