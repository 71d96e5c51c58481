// The Core Audio device layer (Windows versions above 5).
//
// CWmAudioDevice finds the active endpoint whose friendly name is the name
// of the wave device the user chose, activates an audio client on it inside
// the program's own audio session (a session GUID the caller passes), sets
// it up in shared mode for playing or capturing, watches the session, and
// offers the session's volume and mute. Nothing here logs: failures come
// back as false with a reason in the caller's error text.
//
// CAudioSessionEvents passes the session's notifications on: volume changes
// made by someone else, and disconnections.
//
// CAudioImplementer is a minimal render session that only carries the
// volume; CSessionVolumeControl holds one for a volume slider.
#pragma once

#include <windows.h>

#include <audioclient.h>
#include <audiopolicy.h>
#include <mmdeviceapi.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "afx/afxstr.h"
#include "base/com_ref.h"
#include "voice/devices/capture_frames.h"
#include "voice/devices/render_position_top.h"

class CWmAudioDevice;

class CAudioSessionEvents : public IAudioSessionEvents {
 public:
  CAudioSessionEvents(CWmAudioDevice* pDevice, const GUID& session) : m_pDevice(pDevice), m_session(session) {}
  virtual ~CAudioSessionEvents() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE OnDisplayNameChanged(LPCWSTR, LPCGUID) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnIconPathChanged(LPCWSTR, LPCGUID) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnSimpleVolumeChanged(float fVolume, BOOL bMute, LPCGUID pContext) override;
  HRESULT STDMETHODCALLTYPE OnChannelVolumeChanged(DWORD, float*, DWORD, LPCGUID) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnGroupingParamChanged(LPCGUID, LPCGUID) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnStateChanged(AudioSessionState) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnSessionDisconnected(AudioSessionDisconnectReason eReason) override;

 private:
  std::atomic<LONG> m_nReferences{1};
  CWmAudioDevice* m_pDevice;
  GUID m_session;
};

// A (device position, performance-counter time) pair; time in 100 ns units.
struct TClockPair {
  uint64_t nPosition = 0;
  uint64_t nTime = 0;
  bool bSet = false;
};

class CWmAudioDevice {
 public:
  enum EDataFlowKind { eRender = 0, eCapture = 1 };

  CWmAudioDevice() = default;
  CWmAudioDevice(const CWmAudioDevice&) = delete;
  CWmAudioDevice& operator=(const CWmAudioDevice&) = delete;
  virtual ~CWmAudioDevice();

  // The session's volume was changed by someone else (volume 0 .. 1).
  virtual void OnSimpleVolumeChanged(float fVolume, bool bMute) = 0;
  virtual void OnSessionDisconnected(int nReason) = 0;

  bool OpenByName(const GUID* pSession, const char* pszWaveDeviceName, int nDataFlow, CString& error);
  void Release();
  bool GetFriendlyName(wchar_t* pszName, size_t nCapacity);
  bool SetupRender(int nBufferMs, const WAVEFORMATEX** ppMixFormat, int* pLatencyMs, CString& error);
  bool SetupCapture(int nPacketMs, int nBufferMs, const WAVEFORMATEX** ppMixFormat, CString& error);
  bool SetVolume(float fVolume);
  bool GetVolume(float& fVolume);
  bool SetSessionMute(bool bMute);
  bool GetSessionMute(bool& bMuted);
  bool IsOpened() const { return m_bOpened; }

  // The periodicity a client is set up with: the device's minimum period,
  // at least nFloor (both in 100 ns units).
  static REFERENCE_TIME ChoosePeriod(REFERENCE_TIME nMinimum, REFERENCE_TIME nFloor) {
    return nMinimum > nFloor ? nMinimum : nFloor;
  }

 protected:
  struct TRenderState {
    bool bReady = false;
    CComRef<IAudioRenderClient> client;
    CComRef<IAudioClock> clock;
    WAVEFORMATEX* pMixFormat = nullptr;
    UINT32 nBufferFrames = 0;
    int nFrameBytes = 0;
    uint64_t nClockFrequency = 0;
    uint64_t nFramesWritten = 0;
    bool bSilent = false;
    TClockPair first;
    TClockPair latest;
    // The clock's positions put up to the top of its last reads.
    CRenderPositionTop top;
  };
  struct TCaptureState {
    bool bReady = false;
    CComRef<IAudioCaptureClient> client;
    WAVEFORMATEX* pMixFormat = nullptr;
    UINT32 nBufferFrames = 0;
    int nFrameBytes = 0;
    UINT32 nPacketFrames = 0;
    int nPacketMs = 0;
    TClockPair first;
    TClockPair latest;
    CCaptureFrames frames;  // room for the device buffer's frames
  };

  void ClearRenderState();
  void ClearCaptureState();
  IAudioClient* Client() const { return m_client.Get(); }

  // Reads what the capture client has and, once 20 ms are held, hands out
  // the oldest 20 ms: bytes at the mix format, and the time of their first
  // frame plus 2 ms (100 ns units). False when less than 20 ms is held and
  // no packet waits; called again until then, it hands out every frame the
  // device holds.
  bool ReadCapturePacket(uint8_t*& pData, int& nBytes, uint64_t& nTime);
  // Writes as many whole frames as the render buffer has room for; the
  // bytes taken, and whether the device had played everything before.
  void WriteRender(const uint8_t* pData, int nBytes, int& nWritten, bool& bUnderrun);
  // The render position in frames at nTime (100 ns, performance counter).
  uint64_t RenderPositionAt(uint64_t nTime);
  // Frames per second measured between the first and the latest clock
  // pair (0 until 10 s lie between them), and the nominal rate; false
  // while no pair exists.
  static bool ClockFigures(const TClockPair& first, const TClockPair& latest, const WAVEFORMATEX* pFormat,
                           double& fMeasured, double& fNominal);
  // The log line of a disconnection reason, or null for none.
  static const char* DisconnectText(int nReason);

  bool m_bOpened = false;
  int m_nDataFlow = eRender;
  CComRef<IMMDeviceEnumerator> m_enumerator;
  CComRef<IMMDeviceCollection> m_collection;
  CComRef<IMMDevice> m_endpoint;
  CComRef<IAudioClient> m_client;
  CComRef<IAudioSessionControl> m_sessionControl;
  CAudioSessionEvents* m_pEvents = nullptr;
  CComRef<ISimpleAudioVolume> m_volume;
  GUID m_session = {};
  TRenderState m_render;
  TCaptureState m_capture;

 private:
  bool Activate(CString& error);
  std::wstring FindWideName(const char* pszWaveDeviceName);
};

class CAudioImplementer : public CWmAudioDevice {
 public:
  typedef void (*TVolumeCallback)(void* pUser, float fVolume, bool bMuted);
  CAudioImplementer(void* pUser, TVolumeCallback pCallback) : m_pUser(pUser), m_pCallback(pCallback) {}
  void OnSimpleVolumeChanged(float fVolume, bool bMute) override;
  void OnSessionDisconnected(int) override {}

  bool m_bImplementerOpened = false;

 private:
  void* m_pUser;
  TVolumeCallback m_pCallback;
};

class CSessionVolumeControl {
 public:
  CSessionVolumeControl() = default;
  CSessionVolumeControl(const CSessionVolumeControl&) = delete;
  CSessionVolumeControl& operator=(const CSessionVolumeControl&) = delete;
  ~CSessionVolumeControl() { Close(); }

  bool Open(const GUID& session, const char* pszDeviceName, void* pUser, CAudioImplementer::TVolumeCallback pCallback);
  void Close();
  bool GetMute(bool& bMuted);
  bool GetVolume(float& fVolume);
  bool SetVolume(float fVolume);
  bool IsOpen() const { return m_pImplementer != nullptr; }

 private:
  CAudioImplementer* m_pImplementer = nullptr;
};
