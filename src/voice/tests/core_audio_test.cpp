// The Core Audio interfaces the voice engine uses on newer systems: the
// device enumerator finds render and capture endpoints, and an audio client
// on each initialises in shared mode with the endpoint's mix format.
#include <gtest/gtest.h>
#include <windows.h>
#include <audioclient.h>
#include <mmdeviceapi.h>

#include "audio_env.h"
#include "base/com_ref.h"

namespace {

class CoreAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ASSERT_EQ(S_OK, CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                     __uuidof(IMMDeviceEnumerator),
                                     reinterpret_cast<void**>(&m_enumerator)));
  }
  void TearDown() override {
    if (m_enumerator) m_enumerator->Release();
    CoUninitialize();
  }

  UINT CountEndpoints(EDataFlow flow) {
    CComRef<IMMDeviceCollection> devices;
    if (m_enumerator->EnumAudioEndpoints(flow, DEVICE_STATE_ACTIVE, devices.Receive()) != S_OK) return 0;
    UINT nCount = 0;
    devices->GetCount(&nCount);
    return nCount;
  }

  void ExpectSharedClientInitialises(EDataFlow flow) {
    CComRef<IMMDevice> device;
    ASSERT_EQ(S_OK, m_enumerator->GetDefaultAudioEndpoint(flow, eConsole, device.Receive()));
    CComRef<IAudioClient> client;
    ASSERT_EQ(S_OK, device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                     client.ReceiveVoid()));
    WAVEFORMATEX* pFormat = nullptr;
    ASSERT_EQ(S_OK, client->GetMixFormat(&pFormat));
    const REFERENCE_TIME kBufferDuration = 200 * 10000;  // 200 ms in 100 ns units
    EXPECT_EQ(S_OK, client->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, kBufferDuration, 0, pFormat, nullptr));
    UINT32 nFrames = 0;
    EXPECT_EQ(S_OK, client->GetBufferSize(&nFrames));
    EXPECT_GT(nFrames, 0u);
    CoTaskMemFree(pFormat);
  }

  IMMDeviceEnumerator* m_enumerator = nullptr;
};

TEST_F(CoreAudio, RenderAndCaptureEndpointsInitialiseInSharedMode) {
  if (CountEndpoints(eRender) == 0 || CountEndpoints(eCapture) == 0) {
    if (voice_test::AudioDevicesPromised()) FAIL() << "the test environment has no audio endpoints";
    GTEST_SKIP() << "no audio endpoints on this machine";
  }
  ExpectSharedClientInitialises(eRender);
  ExpectSharedClientInitialises(eCapture);
}

}  // namespace
