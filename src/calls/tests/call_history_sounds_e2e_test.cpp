// What a finished call leaves behind, under Wine against the loopback
// operator: the entry in the user's history file, which the main window
// makes from the calls' and click-to-calls' hand-overs, and the sound the
// call plays at its end on the speaker, which stops when the call goes.
// The calls notify a real window of this test, as they notify the main
// window; the voice engine is the calls' stand-in.
#include <gtest/gtest.h>

// winsock2.h goes before anything that brings windows.h.
#include <winsock2.h>
#include <windows.h>

#include <mmsystem.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "calls/call.h"
#include "calls/click2call.h"
#include "calls/history_handover.h"
#include "calls/system_call_sounds.h"
#include "calls/tests/call_e2e_client.h"
#include "kernel/testing/fake_services.h"
#include "voice/devices/sound_recorder.h"

namespace Zel::Calls::Testing {
namespace {

// The test's own WAVE resources (call_sounds_test.rc).
constexpr uint32_t kTextResource = 7001;
constexpr uint32_t kEightBitResource = 7002;

class CallHistoryAndSounds : public testing::Test, protected CCallClient {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartOperator(m_operator));
    neighbours.m_platform.m_fnWindow = [](TCallWindow hWnd, uint32_t nMessage, uintptr_t wParam, intptr_t lParam) {
      return SendNotifyMessageA(static_cast<HWND>(hWnd), nMessage, WPARAM(wParam), LPARAM(lParam)) != FALSE;
    };
  }

  void TearDown() override {
    if (HasFailure()) {
      for (const std::string& strLine : m_operator.Log()) std::printf("operator: %s\n", strLine.c_str());
      for (const std::string& strLine : neighbours.m_platform.m_log) std::printf("calls: %s\n", strLine.c_str());
    }
    Shutdown();
    m_pHandover.reset();
    Close();
  }

  // The kernel made with the calls' factory and the program's sound set,
  // logged on to the operator; the user's history is read at the logon.
  void LogOn() {
    Connect(m_operator, false);
    TCallKernelSetup setup;
    setup.fnSounds = CallSoundResourceLoader(neighbours.m_platform);
    MakeKernel(setup);
    m_pHandover = std::make_unique<CHistoryHandover>(*m_pKernel, m_pFactory->HistoryObjects());
    ASSERT_NO_FATAL_FAILURE(Init());
    Logon();
    ASSERT_TRUE(WaitFor([&] { return m_bLoggedOn; }));
  }

  // The main window's part: the kernel's payloads are freed and the logon
  // reads the user's history; the calls' and click-to-calls' hand-overs go
  // into it, and they are released once cleaned up.
  bool OnWindowMessage(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) override {
    const int32_t nCode = int32_t(wParam);
    switch (nMsg) {
      case kKernelMessage: {
        Zel::Kernel::Testing::TWindowMessage message{hWnd, nMsg, wParam, lParam, std::string()};
        Zel::Kernel::Testing::TakeKernelPayload(message);
        if (nCode == eNotifyLoggedOn) {
          m_pHandover->OnLoggedOn(m_pKernel->GetUserName());
          m_bLoggedOn = true;
        }
        return true;
      }
      case kCallMessage:
        if (!m_pHandover->OnCallNotification(nCode, intptr_t(lParam)) && nCode == eCallCodeCleanedUp)
          Release(int32_t(lParam));
        return true;
      case kClick2CallMessage:
        if (!m_pHandover->OnClick2CallNotification(nCode, intptr_t(lParam)) && nCode == CClick2Call::eCodeCleanedUp)
          Release(int32_t(lParam));
        return true;
      default:
        return false;
    }
  }

  void Command(const std::string& strLine) { ASSERT_TRUE(m_operator.Ok(strLine)) << strLine; }

  // A call to the number, notifying the test's window; its id, or -1.
  int32_t StartCall(const char* pszNumber, const char* pszSpeaker = "") {
    CSingleLock lock(&m_lock, TRUE);
    auto* pCall =
        new CCall(nullptr, "creation", Window(), kCallMessage, m_pFactory->Host(), false, pszSpeaker, "", false, 0, 0);
    int32_t nId = -1;
    if (!pCall->StartOutboundPstn(pszNumber, 0, false, "", nId, nullptr, -1, false)) {
      delete pCall;
      return -1;
    }
    return nId;
  }
  int32_t CallState(int32_t nId) {
    CCall* pCall = dynamic_cast<CCall*>(m_pKernel->FindCall(nId));
    return pCall ? pCall->GetState() : -1;
  }
  uint32_t HistoryCount(EHistoryEntryType eType) { return m_pKernel->GetHistoryStore().CountEntries(eType); }
  int ObjectsLeft() {
    int nCount = 0;
    for (int32_t nId = 0; nId < 64; ++nId) nCount += (m_pKernel->FindCall(nId) || m_pKernel->FindClick2Call(nId)) ? 1 : 0;
    return nCount;
  }

  loopoperator::COperatorProcess m_operator;
  bool m_bLoggedOn = false;
  std::unique_ptr<CHistoryHandover> m_pHandover;
};

TEST_F(CallHistoryAndSounds, FinishedCallsAndClickToCallsAreInTheHistoryFile) {
  LogOn();
  // The user's file (in the data folder of the test's prefix) starts empty.
  m_pKernel->GetHistoryStore().Clear(false);
  ASSERT_TRUE(m_pKernel->GetHistoryStore().Save());
  // A call that is connected for 65 seconds of the calls' clock and ended here.
  const int32_t nConnected = StartCall("31201234567");
  ASSERT_GE(nConnected, 0);
  ASSERT_TRUE(WaitFor([&] { return CallState(nConnected) == eCallConnected; }));
  {
    CSingleLock lock(&m_lock, TRUE);
    neighbours.m_platform.m_ticks.m_nNow += 65000;
    m_pKernel->HangupCall(nConnected, "", eCauseUserEnded, 500);
  }
  ASSERT_TRUE(WaitFor([&] { return HistoryCount(eHistoryCall) == 1; }));
  // A call that the server refuses.
  Command("pstn busy 17");
  ASSERT_GE(StartCall("31201234568"), 0);
  ASSERT_TRUE(WaitFor([&] { return HistoryCount(eHistoryCall) == 2; }));
  // A click-to-call that the server refuses.
  Command("c2c busy 17");
  {
    CSingleLock lock(&m_lock, TRUE);
    auto* pClick2Call = new CClick2Call("demo", Window(), kClick2CallMessage, m_pFactory->Host());
    int32_t nId = -1;
    ASSERT_TRUE(pClick2Call->Start("31201111111", "31202222222", 528, false, &nId, false));
  }
  ASSERT_TRUE(WaitFor([&] { return HistoryCount(eHistoryClick2Call) == 1; }));
  // Every object is released after its clean-up, as the main window does.
  ASSERT_TRUE(WaitFor([&] { return ObjectsLeft() == 0; }));

  // The user's history file, read by a store of its own.
  CHistoryStore store(&m_lock, m_pFactory->HistoryObjects(), m_pServices->Services().files);
  store.SetUserName("demo");
  store.LoadUserHistory();
  ASSERT_EQ(2u, store.CountEntries(eHistoryCall));
  ASSERT_EQ(1u, store.CountEntries(eHistoryClick2Call));
  const struct {
    const char* pszNumber;
    int32_t nEndCause;
    const char* pszDuration;  // null: none
  } aCalls[] = {{"31201234567", eCauseUserEnded, "00:01:05"}, {"31201234568", 17, nullptr}};
  uint32_t nEntry = 0;
  ASSERT_TRUE(store.GetFirstEntry(nEntry));
  for (const auto& expected : aCalls) {
    SCOPED_TRACE(expected.pszNumber);
    auto* pCall = dynamic_cast<CCall*>(store.GetCall(nEntry));
    ASSERT_NE(nullptr, pCall);
    EXPECT_EQ(expected.pszNumber, pCall->GetNumber().Std());
    EXPECT_EQ(eOutboundPstn, pCall->GetCallType());
    EXPECT_EQ(expected.nEndCause, pCall->GetEndCause());
    CString strDuration;
    EXPECT_EQ(expected.pszDuration != nullptr, pCall->GetDurationText(strDuration));
    if (expected.pszDuration) {
      EXPECT_EQ(expected.pszDuration, strDuration.Std());
    }
    ASSERT_TRUE(store.GetNextEntry(nEntry));
  }
  auto* pClick2Call = dynamic_cast<CClick2Call*>(store.GetClick2Call(nEntry));
  ASSERT_NE(nullptr, pClick2Call);
  CString strA, strB;
  pClick2Call->GetNumbers(strA, strB);
  EXPECT_EQ("31201111111", strA.Std());
  EXPECT_EQ("31202222222", strB.Std());
  EXPECT_EQ(17, pClick2Call->GetEndCause());
}

TEST_F(CallHistoryAndSounds, SoundResourcesLoadOrFailClearly) {
  CString strError;
  std::unique_ptr<CCallSound> pBusy = LoadCallSoundResource(182, strError);
  ASSERT_NE(nullptr, pBusy);
  EXPECT_EQ(22050u, pBusy->Sound().nSampleRate);
  EXPECT_EQ(1, pBusy->Sound().nChannels);
  EXPECT_EQ(16, pBusy->Sound().nBitsPerSample);
  EXPECT_GT(pBusy->Sound().nSize, 22050u * 2 * 2);  // more than two seconds

  const struct {
    uint32_t nResource;
    const char* pszError;
  } aFailures[] = {
      {9999, "Sound 9999: the program has no such WAVE resource"},
      {kTextResource, "Sound 7001: the WAVE resource holds no 16-bit PCM samples"},
      {kEightBitResource, "Sound 7002: the WAVE resource holds no 16-bit PCM samples"},
  };
  for (const auto& c : aFailures) {
    strError.Empty();
    EXPECT_EQ(nullptr, LoadCallSoundResource(c.nResource, strError)) << c.nResource;
    EXPECT_EQ(c.pszError, strError.Std());
  }

  // The kernel's set holds every sound the calls play.
  LogOn();
  CKernelCallHost& host = *m_pFactory->Host();
  for (uint32_t nResource : CKernel::kSoundResources) EXPECT_NE(nullptr, host.GetSound(nResource)) << nResource;
  EXPECT_TRUE(neighbours.m_platform.LogLinesWith("Sound ").empty());
}

// ---- The sounds on the audio bench -------------------------------------------------

int FindDevice(bool bInput, const char* pszName) {
  const UINT nCount = bInput ? waveInGetNumDevs() : waveOutGetNumDevs();
  for (UINT i = 0; i < nCount; ++i) {
    if (bInput) {
      WAVEINCAPSA caps = {};
      if (waveInGetDevCapsA(i, &caps, sizeof caps) == MMSYSERR_NOERROR && strcmp(caps.szPname, pszName) == 0)
        return int(i);
    } else {
      WAVEOUTCAPSA caps = {};
      if (waveOutGetDevCapsA(i, &caps, sizeof caps) == MMSYSERR_NOERROR && strcmp(caps.szPname, pszName) == 0)
        return int(i);
    }
  }
  return -1;
}

// The 20 ms blocks of a span that are audible and, with a frequency, hold
// their energy at it (Goertzel share above one half).
int Blocks(const int16_t* pSamples, int nFrom, int nTo, int nRate, double fHz = 0.0) {
  constexpr double kPi = 3.14159265358979323846;
  const int nBlock = nRate / 50;
  const double fCoefficient = 2.0 * std::cos(2.0 * kPi * fHz / nRate);
  int nTone = 0;
  for (int nStart = nFrom; nStart + nBlock <= nTo; nStart += nBlock) {
    double s1 = 0.0, s2 = 0.0, fEnergy = 0.0;
    for (int i = 0; i < nBlock; ++i) {
      const double x = pSamples[nStart + i];
      const double s = x + fCoefficient * s1 - s2;
      s2 = s1;
      s1 = s;
      fEnergy += x * x;
    }
    const double fPower = s1 * s1 + s2 * s2 - fCoefficient * s1 * s2;
    if (fEnergy > nBlock * 300.0 * 300.0 && (fHz <= 0.0 || 2.0 * fPower / nBlock / fEnergy > 0.5)) ++nTone;
  }
  return nTone;
}

// A call that ends before it was connected plays the busy sound (cause 2)
// or the end-of-call sound on its speaker; when the call is released the
// sound stops, although it would go on for two more seconds.
TEST_F(CallHistoryAndSounds, EndSoundsPlayOnTheSpeakerAndStopWithTheCall) {
  constexpr const char* kSpeaker = "PhonaroSpeaker";
  constexpr const char* kMonitor = "Monitor of PhonaroSpeaker";
  constexpr int kRate = 22050;
  const int nMonitor = FindDevice(true, kMonitor);
  if (nMonitor < 0 || FindDevice(false, kSpeaker) < 0) GTEST_SKIP() << "no audio bench";
  std::vector<std::string> outputs;
  for (UINT i = 0; i < waveOutGetNumDevs(); ++i) {
    WAVEOUTCAPSA caps = {};
    waveOutGetDevCapsA(i, &caps, sizeof caps);
    outputs.emplace_back(caps.szPname);
  }
  neighbours.m_platform.m_outputs = outputs;
  neighbours.m_platform.m_fnSoundPlayers = [this] {
    return std::make_unique<CSystemCallSoundPlayer>(neighbours.m_platform);
  };
  LogOn();

  const struct {
    const char* pszCause;
    double fHeardHz;  // the sound's first tone
    double fOtherHz;  // what the other sound starts with (0: not checked)
  } aCases[] = {{"2", 425.0, 880.0}, {"17", 880.0, 0.0}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszCause);
    CSoundRecorder recorder;
    CString strError;
    ASSERT_TRUE(recorder.Open(nMonitor, kMonitor, false, kRate, 16, nullptr, &strError)) << strError.GetString();
    ASSERT_TRUE(recorder.StartRecording(&strError)) << strError.GetString();
    const DWORD dwStart = GetTickCount();
    Command(std::string("pstn busy ") + c.pszCause);
    const int32_t nId = StartCall("31201234567", kSpeaker);
    ASSERT_GE(nId, 0);
    ASSERT_TRUE(WaitFor([&] { return CallState(nId) == eCallFinal; }));
    // The first tone of either sound lasts half a second.
    Sleep(400);
    DWORD dwReleased = 0;
    {
      CSingleLock lock(&m_lock, TRUE);
      Release(nId);
      dwReleased = GetTickCount();
    }
    Sleep(3000);
    recorder.StopRecording();
    const uint8_t* pData = nullptr;
    uint32_t nSize = 0;
    ASSERT_TRUE(recorder.GetRecording(pData, nSize));
    const auto* pSamples = reinterpret_cast<const int16_t*>(pData);
    const int nCount = int(nSize / 2);
    // The sound is heard before the release, and nothing at all from
    // shortly after it on (the device's latency aside).
    const int nQuietFrom = std::min(nCount, int((dwReleased - dwStart + 700) * uint64_t(kRate) / 1000));
    EXPECT_GE(Blocks(pSamples, 0, nQuietFrom, kRate, c.fHeardHz), 3);
    if (c.fOtherHz > 0.0) {
      EXPECT_EQ(0, Blocks(pSamples, 0, nQuietFrom, kRate, c.fOtherHz));
    }
    EXPECT_GT(nCount - nQuietFrom, kRate);
    EXPECT_EQ(0, Blocks(pSamples, nQuietFrom, nCount, kRate));
  }
}

}  // namespace
}  // namespace Zel::Calls::Testing
