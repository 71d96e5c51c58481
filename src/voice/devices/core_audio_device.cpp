/*
 * Finds the active Core Audio endpoint that carries a wave device's name and moves sound through
 * it in shared mode, inside the session whose GUID the caller gives. OpenByName must succeed
 * first, since it leaves the audio client that SetupRender and SetupCapture initialise; their
 * ready flags in turn let WriteRender, RenderPositionAt and ReadCapturePacket work. Both paths
 * keep pairs of stream position and counter time, from which ClockFigures measures the device's
 * real rate. The session's notifications come in through a reference-counted event object that
 * holds a bare pointer to the device, so Release unregisters it before the interfaces go.
 */
#include "voice/devices/core_audio_device.h"

#include <propidl.h>
#include <propsys.h>

#include <cstring>
#include <cwctype>
#include <string>

#include "dsp/core/memory.h"
#include "voice/devices/audio_api.h"

namespace {

// The endpoint's friendly name: {a45c254e-df1c-4efd-8020-67d146a850e0}, 14.
const PROPERTYKEY kFriendlyNameKey = {
    {0xa45c254e, 0xdf1c, 0x4efd, {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0}}, 14};

// Strips white space at both ends but not inside. A text of nothing but blanks moves nBegin up to
// nEnd and gives an empty string; " Mic " gives nBegin 1 and nEnd 4, hence "Mic".
std::wstring Trimmed(const std::wstring& text) {
  size_t nBegin = 0, nEnd = text.size();
  while (nBegin < nEnd && std::iswspace(text[nBegin])) ++nBegin;
  while (nEnd > nBegin && std::iswspace(text[nEnd - 1])) --nEnd;
  return text.substr(nBegin, nEnd - nBegin);
}

// The format must hold exactly one %d. A failed HRESULT has its top bit set and so prints as a
// negative decimal: 0x88890008 appears as -2004287480.
CString Reason(const char* pszFormat, HRESULT hr) {
  CString text;
  text.Format(pszFormat, int(hr));
  return text;
}

}  // namespace

// CAudioSessionEvents ----------------------------------------------------

HRESULT CAudioSessionEvents::QueryInterface(REFIID riid, void** ppv) {
  // Follows the COM contract: a known interface is handed out with a reference added for the
  // caller, and for an unknown one the out pointer is nulled.
  if (!ppv) return E_POINTER;
  if (riid == __uuidof(IUnknown) || riid == __uuidof(IAudioSessionEvents)) {
    *ppv = static_cast<IAudioSessionEvents*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG CAudioSessionEvents::AddRef() { return ULONG(++m_nReferences); }

// The count starts at 1 for the creator, so the object deletes itself only after the device has
// dropped that reference and other holders have dropped theirs. The count left is copied to a
// local because members may not be touched after the delete.
ULONG CAudioSessionEvents::Release() {
  const LONG nLeft = --m_nReferences;
  if (nLeft == 0) delete this;
  return ULONG(nLeft);
}

HRESULT CAudioSessionEvents::OnSimpleVolumeChanged(float fVolume, BOOL bMute, LPCGUID pContext) {
  // Changes this program made carry its session GUID as their context.
  if (!pContext || !IsEqualGUID(*pContext, m_session)) m_pDevice->OnSimpleVolumeChanged(fVolume, bMute == 1);
  return S_OK;
}

HRESULT CAudioSessionEvents::OnSessionDisconnected(AudioSessionDisconnectReason eReason) {
  m_pDevice->OnSessionDisconnected(int(eReason));
  return S_OK;
}

// CWmAudioDevice ---------------------------------------------------------

CWmAudioDevice::~CWmAudioDevice() {
  // Release keeps the enumerator so that the device can be opened again; only destruction lets it
  // go.
  Release();
  m_enumerator.Release();
}

// Turns the ANSI wave name into the wide one by asking the same device index for both forms, since
// endpoint names are wide. Inputs are searched before outputs whatever the data flow, and outputs
// only when no input matched. Within a list the last match wins, as the loop does not stop at the
// first. An unknown name gives an empty string, which OpenByName treats as no match.
std::wstring CWmAudioDevice::FindWideName(const char* pszWaveDeviceName) {
  TAudioApi& api = AudioApi();
  std::wstring wide;
  const UINT nInputs = api.waveInGetNumDevs();
  for (UINT i = 0; i < nInputs; ++i) {
    WAVEINCAPSA caps = {};
    WAVEINCAPSW wideCaps = {};
    if (api.waveInGetDevCapsA(i, &caps, sizeof(caps)) == MMSYSERR_NOERROR &&
        strcmp(caps.szPname, pszWaveDeviceName) == 0 &&
        api.waveInGetDevCapsW(i, &wideCaps, sizeof(wideCaps)) == MMSYSERR_NOERROR)
      wide.assign(wideCaps.szPname);
  }
  if (!wide.empty()) return wide;
  const UINT nOutputs = api.waveOutGetNumDevs();
  for (UINT i = 0; i < nOutputs; ++i) {
    WAVEOUTCAPSA caps = {};
    WAVEOUTCAPSW wideCaps = {};
    if (api.waveOutGetDevCapsA(i, &caps, sizeof(caps)) == MMSYSERR_NOERROR &&
        strcmp(caps.szPname, pszWaveDeviceName) == 0 &&
        api.waveOutGetDevCapsW(i, &wideCaps, sizeof(wideCaps)) == MMSYSERR_NOERROR)
      wide.assign(wideCaps.szPname);
  }
  return wide;
}

bool CWmAudioDevice::OpenByName(const GUID* pSession, const char* pszWaveDeviceName, int nDataFlow,
                                CString& error) {
  // The enumerator is created on the first open and reused later. Creating it needs COM
  // initialised on the calling thread, which is why the error text mentions it.
  if (!m_enumerator && FAILED(AudioApi().CreateDeviceEnumerator(m_enumerator.Receive()))) {
    m_enumerator.Release();
    error = "No devices present (or CoInitializeEx was not called)";
    return false;
  }
  if (!pSession) {
    error = "You may not specify NULL as a service Guid value";
    return false;
  }
  m_session = *pSession;
  m_nDataFlow = nDataFlow;
  // The class has its own eRender and eCapture, which hide the system's enumerators of the same
  // names, so the latter need the leading colons. A value other than eCapture opens a render
  // endpoint.
  if (FAILED(m_enumerator->EnumAudioEndpoints(nDataFlow == eCapture ? ::eCapture : ::eRender, DEVICE_STATE_ACTIVE,
                                              m_collection.Receive())) ||
      !m_collection) {
    m_collection.Release();
    error = "No (active) devices present";
    return false;
  }
  const std::wstring wanted = FindWideName(pszWaveDeviceName ? pszWaveDeviceName : "");
  UINT nCount = 0;
  if (FAILED(m_collection->GetCount(&nCount)) || nCount == 0) {
    m_collection.Release();
    error = "No devices present";
    return false;
  }
  bool bFound = false;
  // Stops at the first endpoint that matches, leaving it in m_endpoint. An endpoint that cannot be
  // fetched is passed over.
  for (UINT i = 0; i < nCount && !bFound; ++i) {
    if (FAILED(m_collection->Item(i, m_endpoint.Receive()))) continue;
    // The 256 characters are enough for whatever GetFriendlyName produces: it cuts a name to 254
    // characters plus the terminator, and its fallback text is shorter. A smaller buffer could
    // make it return false with szName unwritten.
    wchar_t szName[256];
    GetFriendlyName(szName, 256);
    const std::wstring name(szName);
    // The exact comparison comes first, then one that ignores blanks at the ends. An empty wanted
    // name is refused beforehand, so it cannot match an endpoint whose name is empty or blank.
    bFound = !wanted.empty() && (name == wanted || Trimmed(name) == Trimmed(wanted));
  }
  if (!bFound) {
    m_endpoint.Release();
    m_collection.Release();
    error = "No matching device present";
    return false;
  }
  if (!Activate(error)) {
    m_endpoint.Release();
    m_collection.Release();
    return false;
  }
  m_bOpened = true;
  return true;
}

// Gets the audio client, then the control of the session named by m_session, and registers for its
// notifications. Each failure releases what the earlier steps obtained, so the caller has only the
// endpoint and the collection to give back. The session manager is needed just to reach the
// session control and is not kept.
bool CWmAudioDevice::Activate(CString& error) {
  HRESULT hr = m_endpoint->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, m_client.ReceiveVoid());
  if (FAILED(hr)) {
    m_client.Release();
    error = Reason("Could not retrieve client interface [%d]", hr);
    return false;
  }
  CComRef<IAudioSessionManager> manager;
  hr = m_endpoint->Activate(__uuidof(IAudioSessionManager), CLSCTX_ALL, nullptr, manager.ReceiveVoid());
  if (FAILED(hr)) {
    manager.Release();
    m_client.Release();
    error = Reason("Could not retrieve session manager [%d]", hr);
    return false;
  }
  hr = manager->GetAudioSessionControl(&m_session, 0, m_sessionControl.Receive());
  manager.Release();
  if (FAILED(hr) || !m_sessionControl) {
    m_sessionControl.Release();
    m_client.Release();
    error = Reason("Could not retrieve session control [%d]", hr);
    return false;
  }
  // The new object already carries one reference, which belongs to this device and is given back
  // in Release, or below if the registration fails.
  m_pEvents = new CAudioSessionEvents(this, m_session);
  hr = m_sessionControl->RegisterAudioSessionNotification(m_pEvents);
  if (FAILED(hr)) {
    m_sessionControl.Release();
    m_client.Release();
    m_pEvents->Release();
    m_pEvents = nullptr;
    error = Reason("Could not retrieve session control [%d]", hr);
    return false;
  }
  return true;
}

// Brings the render side back to its state before setup. The mix format was allocated by COM, so
// CoTaskMemFree has to free it; a pointer that SetupRender handed out through ppMixFormat is dead
// from here on.
void CWmAudioDevice::ClearRenderState() {
  m_render.bReady = false;
  m_render.client.Release();
  m_render.clock.Release();
  if (m_render.pMixFormat) CoTaskMemFree(m_render.pMixFormat);
  m_render.pMixFormat = nullptr;
  m_render.nBufferFrames = 0;
  m_render.nFrameBytes = 0;
  m_render.nClockFrequency = 0;
  m_render.nFramesWritten = 0;
  m_render.bSilent = false;
  m_render.first = m_render.latest = TClockPair{};
  m_render.top.Clear();
}

void CWmAudioDevice::ClearCaptureState() {
  m_capture.bReady = false;
  m_capture.client.Release();
  if (m_capture.pMixFormat) CoTaskMemFree(m_capture.pMixFormat);
  m_capture.pMixFormat = nullptr;
  m_capture.nBufferFrames = 0;
  m_capture.nFrameBytes = 0;
  m_capture.nPacketFrames = 0;
  m_capture.nPacketMs = 0;
  m_capture.first = m_capture.latest = TClockPair{};
  m_capture.frames.Clear();
}

// May be called repeatedly or on a device that was never opened, because each pointer is tested or
// nulled. Unregistering comes first, while the session control and the event object both still
// exist.
void CWmAudioDevice::Release() {
  m_bOpened = false;
  if (m_sessionControl && m_pEvents) m_sessionControl->UnregisterAudioSessionNotification(m_pEvents);
  // The client must be stopped before Reset, which refuses a running stream and otherwise drops
  // the sound still queued. Only a client set up for rendering gets this.
  if (m_client && m_render.bReady) {
    m_client->Stop();
    m_client->Reset();
    m_render.nFramesWritten = 0;
    m_render.bSilent = false;
    m_render.top.Clear();
  }
  m_volume.Release();
  m_sessionControl.Release();
  m_client.Release();
  m_collection.Release();
  m_endpoint.Release();
  if (m_pEvents) m_pEvents->Release();
  m_pEvents = nullptr;
  ClearRenderState();
  ClearCaptureState();
}

// Without an endpoint or a readable property the name is a fixed placeholder and the call still
// succeeds. It returns false only if the name and its terminator do not fit, and then leaves
// pszName untouched.
bool CWmAudioDevice::GetFriendlyName(wchar_t* pszName, size_t nCapacity) {
  std::wstring name = L"<Device not available>";
  CComRef<IPropertyStore> store;
  if (m_endpoint && SUCCEEDED(m_endpoint->OpenPropertyStore(STGM_READ, store.Receive()))) {
    PROPVARIANT value;
    PropVariantInit(&value);
    if (SUCCEEDED(store->GetValue(kFriendlyNameKey, &value)) && value.vt == VT_LPWSTR && value.pwszVal) {
      name.assign(value.pwszVal);
      if (name.size() > 254) name.resize(254);  // 255 characters with the terminator
    }
    // Frees the string inside the value, which is why the name was copied out before.
    PropVariantClear(&value);
  }
  if (nCapacity < name.size() + 1) return false;
  wcscpy(pszName, name.c_str());
  return true;
}

// Needs the client from OpenByName. bReady is set last, once every required step has succeeded, so
// the render methods never run on a half-built state; a failure clears what was gathered but
// leaves the device open.
bool CWmAudioDevice::SetupRender(int nBufferMs, const WAVEFORMATEX** ppMixFormat, int* pLatencyMs, CString& error) {
  ClearRenderState();
  if (!m_client) {
    error = "No device opened";
    return false;
  }
  HRESULT hr = m_client->GetMixFormat(&m_render.pMixFormat);
  if (FAILED(hr) || !m_render.pMixFormat) {
    m_render.pMixFormat = nullptr;
    error = Reason("Failed retrieving mix format [%d]", hr);
    return false;
  }
  // Bytes of one frame over all channels: 2 channels of 32 bits give 8.
  m_render.nFrameBytes = m_render.pMixFormat->nChannels * m_render.pMixFormat->wBitsPerSample / 8;
  REFERENCE_TIME nDefault = 0, nMinimum = 0;
  hr = m_client->GetDevicePeriod(&nDefault, &nMinimum);
  if (FAILED(hr)) {
    ClearRenderState();
    error = Reason("Failed retrieving device period [%d]", hr);
    return false;
  }
  // The floor is 10 ms in 100 ns units: a device minimum of 30000 (3 ms) gives 100000, one of
  // 200000 stays as it is.
  const REFERENCE_TIME nPeriod = ChoosePeriod(nMinimum, 100000);
  hr = m_client->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, REFERENCE_TIME(nBufferMs) * 10000, nPeriod,
                            m_render.pMixFormat, &m_session);
  if (FAILED(hr)) {
    ClearRenderState();
    error = Reason("Failed Initializing device [%d]", hr);
    return false;
  }
  // The volume service exists only once the client is initialised. Its failure does not fail the
  // setup; the volume and mute methods then return false because m_volume is empty.
  m_volume.Release();
  m_client->GetService(__uuidof(ISimpleAudioVolume), m_volume.ReceiveVoid());
  REFERENCE_TIME nLatency = 0;
  // If the client cannot tell its latency, the chosen period stands in for it, 10 ms for a period
  // of 100000.
  if (pLatencyMs) *pLatencyMs = SUCCEEDED(m_client->GetStreamLatency(&nLatency)) ? int(nLatency / 10000)
                                                                                  : int(nPeriod / 10000);
  hr = m_client->GetService(__uuidof(IAudioRenderClient), m_render.client.ReceiveVoid());
  if (FAILED(hr)) {
    ClearRenderState();
    error = Reason("Failed retrieving renderingclient interface [%d]", hr);
    return false;
  }
  hr = m_client->GetService(__uuidof(IAudioClock), m_render.clock.ReceiveVoid());
  if (FAILED(hr)) {
    ClearRenderState();
    error = Reason("Failed retrieving audioclock interface [%d]", hr);
    return false;
  }
  UINT64 nFrequency = 0;
  hr = m_render.clock->GetFrequency(&nFrequency);
  if (FAILED(hr)) {
    ClearRenderState();
    error = Reason("Failed retrieving stream frequency [%d]", hr);
    return false;
  }
  m_render.nClockFrequency = nFrequency;
  // The clock's counter is in 100 ns units.
  m_render.top.SetRate(double(m_render.pMixFormat->nSamplesPerSec) / 10000000.0,
                       CRenderPositionTop::DropFrames(double(m_render.pMixFormat->nSamplesPerSec)));
  hr = m_client->GetBufferSize(&m_render.nBufferFrames);
  if (FAILED(hr)) {
    ClearRenderState();
    error = Reason("Failed retrieving buffersize [%d]", hr);
    return false;
  }
  m_render.bReady = true;
  // The format is lent, not given: this object keeps ownership and frees it at the next setup or
  // Release.
  if (ppMixFormat) *ppMixFormat = m_render.pMixFormat;
  return true;
}

// Goes through the same steps as SetupRender, with the capture service in place of the render and
// clock services. The wanted packet length is the floor of the period, and bReady again comes last
// so that ReadCapturePacket waits for a complete state.
bool CWmAudioDevice::SetupCapture(int nPacketMs, int nBufferMs, const WAVEFORMATEX** ppMixFormat, CString& error) {
  ClearCaptureState();
  if (!m_client) {
    error = "No device opened";
    return false;
  }
  HRESULT hr = m_client->GetMixFormat(&m_capture.pMixFormat);
  if (FAILED(hr) || !m_capture.pMixFormat) {
    m_capture.pMixFormat = nullptr;
    error = Reason("Failed retrieving mix format [%d]", hr);
    return false;
  }
  m_capture.nFrameBytes = m_capture.pMixFormat->nChannels * m_capture.pMixFormat->wBitsPerSample / 8;
  REFERENCE_TIME nDefault = 0, nMinimum = 0;
  hr = m_client->GetDevicePeriod(&nDefault, &nMinimum);
  if (FAILED(hr)) {
    ClearCaptureState();
    error = Reason("Failed retrieving device period [%d]", hr);
    return false;
  }
  const REFERENCE_TIME nPeriod = ChoosePeriod(nMinimum, REFERENCE_TIME(nPacketMs) * 10000);
  m_capture.nPacketMs = nPacketMs;
  // Widened to 64 bits before multiplying: 20 ms at 48000 Hz gives 960000 / 1000 = 960 frames.
  m_capture.nPacketFrames = UINT32(uint64_t(nPacketMs) * m_capture.pMixFormat->nSamplesPerSec / 1000);
  hr = m_client->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, REFERENCE_TIME(nBufferMs) * 10000, nPeriod,
                            m_capture.pMixFormat, &m_session);
  if (FAILED(hr)) {
    ClearCaptureState();
    error = Reason("Failed Initializing device [%d]", hr);
    return false;
  }
  m_volume.Release();
  m_client->GetService(__uuidof(ISimpleAudioVolume), m_volume.ReceiveVoid());
  hr = m_client->GetService(__uuidof(IAudioCaptureClient), m_capture.client.ReceiveVoid());
  if (FAILED(hr)) {
    ClearCaptureState();
    error = Reason("Failed retrieving captureclient interface [%d]", hr);
    return false;
  }
  hr = m_client->GetBufferSize(&m_capture.nBufferFrames);
  if (FAILED(hr)) {
    ClearCaptureState();
    error = Reason("Failed retrieving buffersize [%d]", hr);
    return false;
  }
  // Room for the whole device buffer, in whole frames.
  m_capture.frames.Init(int(m_capture.pMixFormat->nSamplesPerSec), int(m_capture.pMixFormat->nBlockAlign),
                        m_capture.nBufferFrames);
  m_capture.bReady = true;
  if (ppMixFormat) *ppMixFormat = m_capture.pMixFormat;
  return true;
}

bool CWmAudioDevice::SetVolume(float fVolume) {
  // The session GUID goes along as the change's context, by which CAudioSessionEvents recognises
  // the change as the program's own and does not report it back.
  return m_volume && SUCCEEDED(m_volume->SetMasterVolume(fVolume, &m_session));
}

bool CWmAudioDevice::GetVolume(float& fVolume) { return m_volume && SUCCEEDED(m_volume->GetMasterVolume(&fVolume)); }

bool CWmAudioDevice::SetSessionMute(bool bMute) {
  // With a null context the notification passes the filter in CAudioSessionEvents, so a mute set
  // here is also reported through OnSimpleVolumeChanged.
  return m_volume && SUCCEEDED(m_volume->SetMute(bMute ? TRUE : FALSE, nullptr));
}

bool CWmAudioDevice::GetSessionMute(bool& bMuted) {
  if (!m_volume) return false;
  BOOL bState = FALSE;
  m_volume->GetMute(&bState);
  bMuted = bState == 1;
  return true;
}

// The capture and render paths -------------------------------------------

namespace {

// The capture client as the frames' packet source. It keeps the clock
// pairs the capture's rate is measured from, and a client that fails
// stops the capture until the device is set up again.
class CCaptureClientPackets final : public ICapturePacketSource {
 public:
  // The pairs are held by reference because this object lives for one read only, while they must
  // last from read to read in m_capture.
  CCaptureClientPackets(IAudioCaptureClient* pClient, double fRate, TClockPair& first, TClockPair& latest)
      : m_pClient(pClient), m_fRate(fRate), m_first(first), m_latest(latest) {}

  bool GetPacket(TCapturePacket& packet) override {
    UINT32 nNext = 0;
    // Only a failure here marks the client as failed. No packet waiting, or a failed GetBuffer,
    // merely ends the current read.
    if (FAILED(m_pClient->GetNextPacketSize(&nNext))) {
      m_bFailed = true;
      return false;
    }
    if (nNext == 0) return false;
    BYTE* pPacket = nullptr;
    UINT32 nFrames = 0;
    DWORD dwFlags = 0;
    UINT64 nDevicePosition = 0, nCounter = 0;
    // The data belongs to the client and stays valid until ReleasePacket; a packet obtained here
    // has to be released before the next one can be fetched.
    if (FAILED(m_pClient->GetBuffer(&pPacket, &nFrames, &dwFlags, &nDevicePosition, &nCounter))) return false;
    packet.pData = pPacket;
    packet.nFrames = nFrames;
    packet.bSilent = (dwFlags & AUDCLNT_BUFFERFLAGS_SILENT) != 0;
    if (dwFlags & AUDCLNT_BUFFERFLAGS_TIMESTAMP_ERROR) {
      // No time of its own: it follows the latest pair at the device's rate.
      packet.bTimeValid = m_latest.bSet;
      // Example: 480 frames past the latest pair at 48000 Hz add 480 * 10000000 / 48000 = 100000
      // units, that is 10 ms. Before a first pair exists the time is marked invalid.
      packet.nTime = m_latest.nTime + uint64_t(double(int64_t(nDevicePosition - m_latest.nPosition)) * 10000000.0 / m_fRate);
    } else {
      // The first pair is taken only after two seconds of stream, 96000 frames at 48000 Hz, which
      // keeps the start out of the measured rate. It is the previous packet's pair, so this must
      // run before m_latest is overwritten.
      if (!m_first.bSet && (double(nDevicePosition) > 2.0 * m_fRate || nDevicePosition > 0xFFFFFFFFull))
        m_first = m_latest;
      m_latest.nPosition = nDevicePosition;
      m_latest.nTime = nCounter;
      m_latest.bSet = true;
      packet.bTimeValid = true;
      packet.nTime = nCounter;
    }
    return true;
  }

  void ReleasePacket(uint32_t nFrames) override { m_pClient->ReleaseBuffer(nFrames); }
  bool Failed() const { return m_bFailed; }

 private:
  IAudioCaptureClient* m_pClient;
  double m_fRate;
  TClockPair& m_first;
  TClockPair& m_latest;
  bool m_bFailed = false;
};

}  // namespace

bool CWmAudioDevice::ReadCapturePacket(uint8_t*& pData, int& nBytes, uint64_t& nTime) {
  if (!m_capture.bReady) return false;
  CCaptureClientPackets packets(m_capture.client.Get(), double(m_capture.pMixFormat->nSamplesPerSec), m_capture.first,
                                m_capture.latest);
  const uint8_t* pFrame = nullptr;
  uint64_t nFrameTime = 0;
  const bool bFrame = m_capture.frames.Next(packets, pFrame, nBytes, nFrameTime);
  if (packets.Failed()) {
    // This also clears bReady, so later calls return at once.
    ClearCaptureState();  // nothing more until the device is set up again
    return false;
  }
  if (!bFrame) return false;
  pData = const_cast<uint8_t*>(pFrame);
  // Adds 2 ms to the time of the first frame, in 100 ns units.
  nTime = nFrameTime + 20000;
  return true;
}

// Takes what fits and never waits; the caller learns from nWritten how many bytes to carry on
// from. Bytes beyond the last whole frame are not taken, and nWritten stays 0 on any failure.
void CWmAudioDevice::WriteRender(const uint8_t* pData, int nBytes, int& nWritten, bool& bUnderrun) {
  nWritten = 0;
  bUnderrun = false;
  if (!m_render.bReady || !m_bOpened || m_render.nFrameBytes <= 0) return;
  const UINT32 nFrames = UINT32(nBytes / m_render.nFrameBytes);
  UINT32 nPadding = 0;
  if (FAILED(m_client->GetCurrentPadding(&nPadding))) return;
  // An empty buffer counts as an underrun only after something was written, not before the first
  // write. The clock pairs start afresh so that no rate is measured across the pause.
  if (nPadding == 0 && m_render.nFramesWritten > 0) {
    m_render.first = m_render.latest = TClockPair{};
    bUnderrun = true;
  }
  const UINT32 nFree = m_render.nBufferFrames > nPadding ? m_render.nBufferFrames - nPadding : 0;
  const UINT32 n = nFrames < nFree ? nFrames : nFree;
  if (n == 0) return;
  BYTE* pBuffer = nullptr;
  if (FAILED(m_render.client->GetBuffer(n, &pBuffer))) return;
  memcpy(pBuffer, pData, size_t(n) * size_t(m_render.nFrameBytes));
  // With the silent flag the device plays silence whatever the buffer holds, yet the frames still
  // count as written and the position stays in step.
  if (SUCCEEDED(m_render.client->ReleaseBuffer(n, m_render.bSilent ? AUDCLNT_BUFFERFLAGS_SILENT : 0))) {
    nWritten = int(n) * m_render.nFrameBytes;
    m_render.nFramesWritten += n;
  }
}

// Reads the clock once, converts its position to frames and moves that from the counter's time to
// nTime at the nominal rate. It returns 0 when the clock cannot be read, after one retry, or has
// not moved yet.
uint64_t CWmAudioDevice::RenderPositionAt(uint64_t nTime) {
  if (!m_render.bReady || !m_render.clock || m_render.nClockFrequency == 0) return 0;
  UINT64 nPosition = 0, nCounter = 0;
  HRESULT hr = m_render.clock->GetPosition(&nPosition, &nCounter);
  if (FAILED(hr)) hr = m_render.clock->GetPosition(&nPosition, &nCounter);
  if (FAILED(hr)) return 0;
  const double fRate = double(m_render.pMixFormat->nSamplesPerSec);
  // The clock counts in its own units per second (bytes in shared mode).
  const uint64_t P = uint64_t(double(nPosition) * fRate / double(m_render.nClockFrequency));
  if (P == 0) return 0;
  if (m_render.first.bSet && P == m_render.nFramesWritten) {  // everything was played
    m_render.first = m_render.latest = TClockPair{};
    m_render.top.Clear();  // the stream starts again from here
    return P;
  }
  if (!m_render.first.bSet) {
    if (P != m_render.nFramesWritten && (double(P) > 2.0 * fRate || P > 0xFFFFFFFFull))
      m_render.first = TClockPair{P, nCounter, true};
  } else {
    m_render.latest = TClockPair{P, nCounter, true};
  }
  // The position where the clock stood at its counter: a read may lie a
  // few of the device's steps short of it.
  const uint64_t nAtCounter = m_render.top.Refine(P, nCounter);
  // The time difference is signed, as nTime may lie before the read: 50000 units (5 ms) later adds
  // 240 frames at 48000 Hz, 5 ms earlier takes 240 off. A result below the stream's start becomes
  // 0.
  const int64_t nResult = int64_t(nAtCounter) + int64_t(double(int64_t(nTime - nCounter)) * fRate / 10000000.0);
  return nResult < 0 ? 0 : uint64_t(nResult);
}

bool CWmAudioDevice::ClockFigures(const TClockPair& first, const TClockPair& latest, const WAVEFORMATEX* pFormat,
                                  double& fMeasured, double& fNominal) {
  if (!latest.bSet || !pFormat) return false;
  fMeasured = 0.0;
  // Only a span of more than 10 s is measured, since over a short one the jitter of single
  // readings would weigh too much. For example, 960480 frames in 20 s give 48024 frames per
  // second.
  if (first.bSet && latest.nTime > first.nTime && latest.nTime - first.nTime > 100000000ull)
    fMeasured = double(latest.nPosition - first.nPosition) * 10000000.0 / double(latest.nTime - first.nTime);
  fNominal = double(pFormat->nSamplesPerSec);
  return true;
}

// Each text has one %s for the device name. An unknown reason gives null, so the result must be
// tested before it is used as a format.
const char* CWmAudioDevice::DisconnectText(int nReason) {
  switch (nReason) {
    case DisconnectReasonDeviceRemoval: return "Device [%s] has been removed";
    case DisconnectReasonServerShutdown: return "Device [%s] is disconnected, Shutdown requested";
    case DisconnectReasonFormatChanged: return "Device [%s] is disconnected, Format changed";
    case DisconnectReasonSessionLogoff: return "Device [%s] is disconnected, User logged off";
    case DisconnectReasonSessionDisconnected: return "Device [%s] is disconnected, Process shutdown";
    case DisconnectReasonExclusiveModeOverride: return "Device [%s] is disconnected, Exclusive mode override";
    default: return nullptr;
  }
}

// CAudioImplementer and CSessionVolumeControl ----------------------------

void CAudioImplementer::OnSimpleVolumeChanged(float fVolume, bool bMute) {
  if (m_pUser && m_pCallback) m_pCallback(m_pUser, fVolume, bMute);
}

// Closes an earlier session first, so a failed call leaves the control closed. The render setup is
// needed although nothing is played here, because the volume service comes only from an
// initialised client; the 1000 is its buffer length in milliseconds.
bool CSessionVolumeControl::Open(const GUID& session, const char* pszDeviceName, void* pUser,
                                 CAudioImplementer::TVolumeCallback pCallback) {
  Close();
  auto* pImplementer = new CAudioImplementer(pUser, pCallback);
  CString error;
  if (pImplementer->OpenByName(&session, pszDeviceName, CWmAudioDevice::eRender, error) &&
      pImplementer->SetupRender(1000, nullptr, nullptr, error)) {
    pImplementer->m_bImplementerOpened = true;
    m_pImplementer = pImplementer;
    return true;
  }
  pImplementer->Release();
  delete pImplementer;
  return false;
}

// Deleting the implementer runs the base destructor, which unregisters the notifications and
// releases the interfaces. Without an open session this does nothing.
void CSessionVolumeControl::Close() {
  delete m_pImplementer;
  m_pImplementer = nullptr;
}

// These return false while no session is open and leave the caller's variable as it was.
bool CSessionVolumeControl::GetMute(bool& bMuted) { return m_pImplementer && m_pImplementer->GetSessionMute(bMuted); }
bool CSessionVolumeControl::GetVolume(float& fVolume) { return m_pImplementer && m_pImplementer->GetVolume(fVolume); }
bool CSessionVolumeControl::SetVolume(float fVolume) { return m_pImplementer && m_pImplementer->SetVolume(fVolume); }
