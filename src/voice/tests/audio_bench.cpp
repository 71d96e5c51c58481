#include "voice/tests/audio_bench.h"

#include <audioclient.h>
#include <mmdeviceapi.h>
#include <mmreg.h>
#include <propidl.h>
#include <propsys.h>

#include <cmath>
#include <cstring>

namespace VoiceTest {

int FindWaveIn(const char* pszName) {
  const UINT nCount = waveInGetNumDevs();
  for (UINT i = 0; i < nCount; ++i) {
    WAVEINCAPSA caps = {};
    if (waveInGetDevCapsA(i, &caps, sizeof(caps)) == MMSYSERR_NOERROR && strcmp(caps.szPname, pszName) == 0)
      return int(i);
  }
  return -1;
}

int FindWaveOut(const char* pszName) {
  const UINT nCount = waveOutGetNumDevs();
  for (UINT i = 0; i < nCount; ++i) {
    WAVEOUTCAPSA caps = {};
    if (waveOutGetDevCapsA(i, &caps, sizeof(caps)) == MMSYSERR_NOERROR && strcmp(caps.szPname, pszName) == 0)
      return int(i);
  }
  return -1;
}

bool AudioBenchPresent() {
  return FindWaveOut(kSpeakerName) >= 0 && FindWaveOut(kMicFeedName) >= 0 && FindWaveIn(kMicName) >= 0 &&
         FindWaveIn(kSpeakerMonitorName) >= 0 && FindWaveIn(kEchoMicName) >= 0;
}

bool RunsOnCoreAudio() { return UsesCoreAudio(); }

double NowSeconds() {
  LARGE_INTEGER counter = {}, frequency = {};
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  return double(counter.QuadPart) / double(frequency.QuadPart);
}

// The bench's endpoints through Core Audio -------------------------------

namespace {

const PROPERTYKEY kFriendlyName = {
    {0xa45c254e, 0xdf1c, 0x4efd, {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0}}, 14};

// An audio client on the active endpoint of the flow with the name.
IAudioClient* ActivateByName(const char* pszName, EDataFlow flow) {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  IMMDeviceEnumerator* pEnumerator = nullptr;
  if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                              reinterpret_cast<void**>(&pEnumerator))))
    return nullptr;
  IMMDeviceCollection* pDevices = nullptr;
  IAudioClient* pClient = nullptr;
  UINT nCount = 0;
  if (SUCCEEDED(pEnumerator->EnumAudioEndpoints(flow, DEVICE_STATE_ACTIVE, &pDevices)) &&
      SUCCEEDED(pDevices->GetCount(&nCount))) {
    wchar_t szWanted[256];
    MultiByteToWideChar(CP_ACP, 0, pszName, -1, szWanted, 256);
    for (UINT i = 0; i < nCount && !pClient; ++i) {
      IMMDevice* pDevice = nullptr;
      IPropertyStore* pStore = nullptr;
      PROPVARIANT value;
      PropVariantInit(&value);
      if (SUCCEEDED(pDevices->Item(i, &pDevice)) && SUCCEEDED(pDevice->OpenPropertyStore(STGM_READ, &pStore)) &&
          SUCCEEDED(pStore->GetValue(kFriendlyName, &value)) && value.vt == VT_LPWSTR &&
          wcscmp(value.pwszVal, szWanted) == 0)
        pDevice->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&pClient));
      PropVariantClear(&value);
      if (pStore) pStore->Release();
      if (pDevice) pDevice->Release();
    }
    pDevices->Release();
  }
  pEnumerator->Release();
  return pClient;
}

bool IsFloat(const WAVEFORMATEX* pFormat) {
  if (pFormat->wFormatTag == WAVE_FORMAT_IEEE_FLOAT) return true;
  if (pFormat->wFormatTag != WAVE_FORMAT_EXTENSIBLE) return false;
  const auto* pExtensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(pFormat);
  return pExtensible->SubFormat.Data1 == WAVE_FORMAT_IEEE_FLOAT;
}

}  // namespace

bool CWaveRecorder::Start(const char* pszEndpoint) {
  Stop();
  m_samples.clear();
  m_fStart = 0.0;
  auto* pClient = ActivateByName(pszEndpoint, eCapture);
  if (!pClient) return false;
  m_pClient = pClient;
  WAVEFORMATEX* pFormat = nullptr;
  IAudioCaptureClient* pCapture = nullptr;
  if (FAILED(pClient->GetMixFormat(&pFormat)) || (pFormat->wBitsPerSample != 32 && pFormat->wBitsPerSample != 16) ||
      FAILED(pClient->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, 10000000, 0, pFormat, nullptr)) ||
      FAILED(pClient->GetService(__uuidof(IAudioCaptureClient), reinterpret_cast<void**>(&pCapture)))) {
    CoTaskMemFree(pFormat);
    Stop();
    return false;
  }
  m_pCapture = pCapture;
  m_nRate = int(pFormat->nSamplesPerSec);
  m_nChannels = pFormat->nChannels;
  m_bFloat = IsFloat(pFormat);
  CoTaskMemFree(pFormat);
  m_bStop = false;
  m_hThread = CreateThread(nullptr, 0, &CWaveRecorder::ThreadProc, this, 0, nullptr);
  return SUCCEEDED(pClient->Start());
}

void CWaveRecorder::Stop() {
  if (m_hThread) {
    m_bStop = true;
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread = nullptr;
  }
  if (m_pClient) static_cast<IAudioClient*>(m_pClient)->Stop();
  if (m_pCapture) static_cast<IAudioCaptureClient*>(m_pCapture)->Release();
  if (m_pClient) static_cast<IAudioClient*>(m_pClient)->Release();
  m_pCapture = m_pClient = nullptr;
}

DWORD WINAPI CWaveRecorder::ThreadProc(void* pArg) {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  static_cast<CWaveRecorder*>(pArg)->Run();
  CoUninitialize();
  return 0;
}

void CWaveRecorder::Run() {
  auto* pCapture = static_cast<IAudioCaptureClient*>(m_pCapture);
  std::vector<int16_t> frames;
  while (!m_bStop) {
    Sleep(5);
    UINT32 nNext = 0;
    while (!m_bStop && SUCCEEDED(pCapture->GetNextPacketSize(&nNext)) && nNext > 0) {
      BYTE* pData = nullptr;
      UINT32 nFrames = 0;
      DWORD dwFlags = 0;
      UINT64 nPosition = 0, nCounter = 0;
      if (FAILED(pCapture->GetBuffer(&pData, &nFrames, &dwFlags, &nPosition, &nCounter))) break;
      const size_t nValues = size_t(nFrames) * size_t(m_nChannels);
      frames.assign(nValues, 0);
      if (!(dwFlags & AUDCLNT_BUFFERFLAGS_SILENT)) {
        for (size_t n = 0; n < nValues; ++n) {
          const double f = m_bFloat ? reinterpret_cast<const float*>(pData)[n] * 32767.0
                                    : double(reinterpret_cast<const int16_t*>(pData)[n]);
          frames[n] = int16_t(f > 32767 ? 32767 : f < -32768 ? -32768 : std::lround(f));
        }
      }
      pCapture->ReleaseBuffer(nFrames);
      std::lock_guard<std::mutex> guard(m_lock);
      if (m_samples.empty() && nFrames > 0) m_fStart = double(nCounter) / 1e7;
      m_samples.insert(m_samples.end(), frames.begin(), frames.end());
    }
  }
}

std::vector<int16_t> CWaveRecorder::Samples(int nChannel) {
  std::lock_guard<std::mutex> guard(m_lock);
  const size_t nStep = size_t(m_nChannels > 0 ? m_nChannels : 1);
  std::vector<int16_t> out(m_samples.size() / nStep);
  for (size_t f = 0; f < out.size(); ++f) {
    if (nChannel >= 0) {
      out[f] = m_samples[f * nStep + size_t(nChannel)];
      continue;
    }
    int nSum = 0;
    for (size_t c = 0; c < nStep; ++c) nSum += m_samples[f * nStep + c];
    out[f] = int16_t(nSum / int(nStep));
  }
  return out;
}

size_t CWaveRecorder::Count() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_samples.size() / size_t(m_nChannels > 0 ? m_nChannels : 1);
}

double CWaveRecorder::StartSeconds() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_fStart;
}

bool CWavePlayer::Play(const char* pszEndpoint, int nRate, const std::vector<int16_t>& samples) {
  Stop();
  auto* pClient = ActivateByName(pszEndpoint, eRender);
  if (!pClient) return false;
  m_pClient = pClient;
  WAVEFORMATEX* pFormat = nullptr;
  if (FAILED(pClient->GetMixFormat(&pFormat))) return false;
  const int nOutRate = int(pFormat->nSamplesPerSec);
  m_nRate = nRate;
  m_nOutRate = nOutRate;
  const int nChannels = pFormat->nChannels;
  const bool bFloat = IsFloat(pFormat);
  const UINT32 nFrames = UINT32(uint64_t(samples.size()) * nOutRate / nRate);
  const REFERENCE_TIME nDuration = REFERENCE_TIME(nFrames) * 10000000 / nOutRate + 5000000;
  IAudioRenderClient* pRender = nullptr;
  BYTE* pData = nullptr;
  UINT32 nBuffer = 0;
  bool bOk = SUCCEEDED(pClient->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, nDuration, 0, pFormat, nullptr)) &&
             SUCCEEDED(pClient->GetBufferSize(&nBuffer)) && nBuffer >= nFrames &&
             SUCCEEDED(pClient->GetService(__uuidof(IAudioRenderClient), reinterpret_cast<void**>(&pRender))) &&
             SUCCEEDED(pRender->GetBuffer(nFrames, &pData));
  if (bOk) {
    // Linear interpolation to the endpoint's rate, on every channel.
    for (UINT32 f = 0; f < nFrames; ++f) {
      const double fPosition = double(f) * nRate / nOutRate;
      const size_t i = size_t(fPosition);
      const double fNext = i + 1 < samples.size() ? samples[i + 1] : 0.0;
      const double fValue = i < samples.size() ? samples[i] + (fNext - samples[i]) * (fPosition - double(i)) : 0.0;
      for (int c = 0; c < nChannels; ++c) {
        const size_t n = size_t(f) * nChannels + c;
        if (bFloat)
          reinterpret_cast<float*>(pData)[n] = float(fValue / 32768.0);
        else
          reinterpret_cast<int16_t*>(pData)[n] = int16_t(fValue);
      }
    }
    bOk = SUCCEEDED(pRender->ReleaseBuffer(nFrames, 0)) && SUCCEEDED(pClient->Start());
  }
  if (pRender) pRender->Release();
  CoTaskMemFree(pFormat);
  return bOk;
}

double CWavePlayer::SampleSeconds(int nSample) {
  if (!m_pClient || m_nRate == 0) return 0.0;
  IAudioClock* pClock = nullptr;
  if (FAILED(static_cast<IAudioClient*>(m_pClient)->GetService(__uuidof(IAudioClock),
                                                                reinterpret_cast<void**>(&pClock))))
    return 0.0;
  UINT64 nFrequency = 0, nPosition = 0, nCounter = 0;
  double fSeconds = 0.0;
  // A position past the start ties the endpoint's frames to the counter.
  for (int i = 0; i < 2000 && fSeconds == 0.0; ++i) {
    if (SUCCEEDED(pClock->GetFrequency(&nFrequency)) && SUCCEEDED(pClock->GetPosition(&nPosition, &nCounter)) &&
        nPosition > 0 && nFrequency > 0) {
      const double fPlayedSeconds = double(nPosition) / double(nFrequency);
      fSeconds = double(nCounter) / 1e7 - fPlayedSeconds + double(nSample) / m_nRate;
    } else {
      Sleep(1);
    }
  }
  pClock->Release();
  return fSeconds;
}

void CWavePlayer::Stop() {
  if (!m_pClient) return;
  static_cast<IAudioClient*>(m_pClient)->Stop();
  static_cast<IAudioClient*>(m_pClient)->Release();
  m_pClient = nullptr;
}

// Measures -----------------------------------------------------------------

int Onset(const std::vector<int16_t>& samples, int nRate, double fThreshold, int nFrom) {
  const int nBlock = nRate / 200;
  for (size_t i = size_t(nFrom > 0 ? nFrom : 0); i + size_t(nBlock) <= samples.size(); i += size_t(nBlock))
    if (Rms(&samples[i], nBlock) > fThreshold) return int(i);
  return -1;
}

int LastActive(const std::vector<int16_t>& samples, int nRate, double fThreshold) {
  const int nBlock = nRate / 200;
  int nLast = -1;
  for (size_t i = 0; i + size_t(nBlock) <= samples.size(); i += size_t(nBlock))
    if (Rms(&samples[i], nBlock) > fThreshold) nLast = int(i) + nBlock;
  return nLast;
}

int LastActiveAfter(const std::vector<int16_t>& samples, int nRate, double fThreshold, int nFrom) {
  const int nBlock = nRate / 200;
  size_t i = size_t(nFrom > 0 ? nFrom : 0);
  while (i + size_t(nBlock) <= samples.size() && Rms(&samples[i], nBlock) > fThreshold) i += size_t(nBlock);
  return int(i);
}

bool QuietBefore(const std::vector<int16_t>& samples, int nRate, double fThreshold, int nAt, int nQuiet) {
  const int nBlock = nRate / 200;
  for (int i = nAt - nQuiet; i + nBlock <= nAt; i += nBlock)
    if (i >= 0 && Rms(&samples[size_t(i)], nBlock) > fThreshold) return false;
  return true;
}

std::vector<TBurst> FindBursts(const std::vector<int16_t>& fed, const std::vector<int16_t>& heard, int R,
                               int nToneSamples, double fHz) {
  std::vector<TBurst> bursts;
  int nFrom = 0;
  for (;;) {
    const int nFed = Onset(fed, R, 1500.0, nFrom);
    if (nFed < 0) break;
    nFrom = LastActiveAfter(fed, R, 1500.0, nFed) + R / 2;
    int nHeard = Onset(heard, R, 1500.0, nFed);
    while (nHeard >= 0 && nHeard - nFed <= R && !QuietBefore(heard, R, 1500.0, nHeard, 3 * R / 10))
      nHeard = Onset(heard, R, 1500.0, LastActiveAfter(heard, R, 1500.0, nHeard));
    if (nHeard < 0 || nHeard - nFed > R || nHeard + nToneSamples > int(heard.size())) continue;
    TBurst burst;
    burst.nFed = nFed;
    burst.nHeard = nHeard;
    burst.heard = CountToneBlocks(heard, nHeard, nHeard + nToneSamples, R, fHz, 1000.0);
    bursts.push_back(burst);
  }
  return bursts;
}

MMRESULT WINAPI RefuseWaveOutOpen(LPHWAVEOUT, UINT, LPCWAVEFORMATEX, DWORD_PTR, DWORD_PTR, DWORD) {
  return MMSYSERR_ALLOCATED;
}

// CFakeMixer ---------------------------------------------------------------

CFakeMixer* CFakeMixer::s_pCurrent = nullptr;

DWORD CFakeMixer::AddDestination(DWORD dwComponentType, const char* pszName) {
  TFakeLine line;
  line.dwId = m_dwNextLine++;
  line.dwComponentType = dwComponentType;
  line.name = line.shortName = pszName;
  line.bDestination = true;
  DWORD nDestinations = 0;
  for (const TFakeLine& other : m_lines) nDestinations += other.bDestination ? 1 : 0;
  line.dwDestination = nDestinations;
  m_lines.push_back(line);
  return line.dwId;
}

DWORD CFakeMixer::AddSource(DWORD dwDestination, DWORD dwComponentType, const char* pszName, const char* pszShort) {
  TFakeLine line;
  line.dwId = m_dwNextLine++;
  line.dwComponentType = dwComponentType;
  line.name = pszName;
  line.shortName = pszShort ? pszShort : pszName;
  for (const TFakeLine& other : m_lines)
    if (other.bDestination && other.dwId == dwDestination) line.dwDestination = other.dwDestination;
  m_lines.push_back(line);
  return line.dwId;
}

DWORD CFakeMixer::AddControl(DWORD dwLine, DWORD dwType, const char* pszName, LONG nValue) {
  TFakeControl control;
  control.dwId = m_dwNextControl++;
  control.dwType = dwType;
  control.name = pszName;
  control.values = {nValue};
  m_controls[control.dwId] = control;
  for (TFakeLine& line : m_lines)
    if (line.dwId == dwLine) line.controls.push_back(control.dwId);
  return control.dwId;
}

DWORD CFakeMixer::AddSelector(DWORD dwLine, DWORD dwType, const std::vector<DWORD>& itemLines, int nSelected) {
  const DWORD dwId = AddControl(dwLine, dwType, dwType == MIXERCONTROL_CONTROLTYPE_MUX ? "Mux" : "Mixer");
  TFakeControl& control = m_controls[dwId];
  control.nItems = DWORD(itemLines.size());
  control.values.assign(itemLines.size(), 0);
  if (nSelected >= 0) control.values[size_t(nSelected)] = 1;
  // The item texts carry the line ids, in the order given.
  control.name = "Selector";
  m_items[dwId] = itemLines;
  return dwId;
}

std::vector<DWORD> CFakeMixer::SourcesOf(DWORD dwDestination) {
  std::vector<DWORD> sources;
  for (const TFakeLine& line : m_lines)
    if (!line.bDestination && line.dwDestination == dwDestination) sources.push_back(line.dwId);
  return sources;
}

void CFakeMixer::FillLine(const TFakeLine& line, MIXERLINEA& out) {
  out.dwDestination = line.dwDestination;
  out.dwLineID = line.dwId;
  out.dwComponentType = line.dwComponentType;
  out.cConnections = line.bDestination ? DWORD(SourcesOf(line.dwDestination).size()) : 0;
  out.cControls = DWORD(line.controls.size());
  out.dwSource = 0;
  if (!line.bDestination) {
    const std::vector<DWORD> sources = SourcesOf(line.dwDestination);
    for (size_t i = 0; i < sources.size(); ++i)
      if (sources[i] == line.dwId) out.dwSource = DWORD(i);
  }
  strncpy(out.szName, line.name.c_str(), sizeof(out.szName) - 1);
  strncpy(out.szShortName, line.shortName.c_str(), sizeof(out.szShortName) - 1);
}

void CFakeMixer::Install(TAudioApi& api) {
  s_pCurrent = this;
  api.mixerOpen = &Open;
  api.mixerClose = &Close;
  api.mixerGetDevCapsA = &Caps;
  api.mixerGetLineInfoA = &LineInfo;
  api.mixerGetLineControlsA = &LineControls;
  api.mixerGetControlDetailsA = &GetDetails;
  api.mixerSetControlDetails = &SetDetails;
  api.mixerGetNumDevs = &Count;
}

UINT WINAPI CFakeMixer::Count() { return 1; }

MMRESULT WINAPI CFakeMixer::Open(LPHMIXER phMixer, UINT, DWORD_PTR, DWORD_PTR, DWORD) {
  if (s_pCurrent->m_nOpenResult != MMSYSERR_NOERROR) return s_pCurrent->m_nOpenResult;
  ++s_pCurrent->m_nOpen;
  *phMixer = reinterpret_cast<HMIXER>(uintptr_t(0x4D58));
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI CFakeMixer::Close(HMIXER) {
  ++s_pCurrent->m_nClose;
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI CFakeMixer::Caps(UINT_PTR, LPMIXERCAPSA pCaps, UINT) {
  *pCaps = MIXERCAPSA{};
  strncpy(pCaps->szPname, s_pCurrent->m_name.c_str(), sizeof(pCaps->szPname) - 1);
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI CFakeMixer::LineInfo(HMIXEROBJ, LPMIXERLINEA pLine, DWORD dwFlags) {
  CFakeMixer& self = *s_pCurrent;
  const DWORD dwQuery = dwFlags & MIXER_GETLINEINFOF_QUERYMASK;
  for (const TFakeLine& line : self.m_lines) {
    bool bMatch = false;
    if (dwQuery == MIXER_GETLINEINFOF_COMPONENTTYPE) bMatch = line.dwComponentType == pLine->dwComponentType;
    if (dwQuery == MIXER_GETLINEINFOF_LINEID) bMatch = line.dwId == pLine->dwLineID;
    if (dwQuery == MIXER_GETLINEINFOF_DESTINATION) bMatch = line.bDestination && line.dwDestination == pLine->dwDestination;
    if (dwQuery == MIXER_GETLINEINFOF_SOURCE) {
      const std::vector<DWORD> sources = self.SourcesOf(pLine->dwDestination);
      bMatch = pLine->dwSource < sources.size() && sources[pLine->dwSource] == line.dwId;
    }
    if (bMatch) {
      self.FillLine(line, *pLine);
      return MMSYSERR_NOERROR;
    }
  }
  return MIXERR_INVALLINE;
}

MMRESULT WINAPI CFakeMixer::LineControls(HMIXEROBJ, LPMIXERLINECONTROLSA pControls, DWORD dwFlags) {
  CFakeMixer& self = *s_pCurrent;
  const TFakeLine* pLine = nullptr;
  for (const TFakeLine& line : self.m_lines)
    if (line.dwId == pControls->dwLineID) pLine = &line;
  if (!pLine) return MIXERR_INVALLINE;
  auto fill = [&](const TFakeControl& control, MIXERCONTROLA& out) {
    out = MIXERCONTROLA{};
    out.cbStruct = sizeof(out);
    out.dwControlID = control.dwId;
    out.dwControlType = control.dwType;
    out.cMultipleItems = control.nItems;
    out.Bounds.dwMinimum = 0;
    out.Bounds.dwMaximum = 65535;
    strncpy(out.szName, control.name.c_str(), sizeof(out.szName) - 1);
    strncpy(out.szShortName, control.name.c_str(), sizeof(out.szShortName) - 1);
  };
  if ((dwFlags & MIXER_GETLINECONTROLSF_QUERYMASK) == MIXER_GETLINECONTROLSF_ONEBYTYPE) {
    for (DWORD dwId : pLine->controls) {
      if (self.m_controls[dwId].dwType == pControls->dwControlType) {
        fill(self.m_controls[dwId], *pControls->pamxctrl);
        return MMSYSERR_NOERROR;
      }
    }
    return MIXERR_INVALCONTROL;
  }
  if (pControls->cControls != pLine->controls.size() || pLine->controls.empty()) return MMSYSERR_INVALPARAM;
  for (size_t i = 0; i < pLine->controls.size(); ++i) fill(self.m_controls[pLine->controls[i]], pControls->pamxctrl[i]);
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI CFakeMixer::GetDetails(HMIXEROBJ, LPMIXERCONTROLDETAILS pDetails, DWORD dwFlags) {
  CFakeMixer& self = *s_pCurrent;
  auto it = self.m_controls.find(pDetails->dwControlID);
  if (it == self.m_controls.end()) return MIXERR_INVALCONTROL;
  TFakeControl& control = it->second;
  if (control.nGetFailure != MMSYSERR_NOERROR) return control.nGetFailure;
  if ((dwFlags & MIXER_GETCONTROLDETAILSF_QUERYMASK) == MIXER_GETCONTROLDETAILSF_LISTTEXT) {
    auto items = self.m_items.find(control.dwId);
    if (items == self.m_items.end() || pDetails->cMultipleItems != control.nItems) return MMSYSERR_INVALPARAM;
    auto* pTexts = static_cast<MIXERCONTROLDETAILS_LISTTEXTA*>(pDetails->paDetails);
    for (size_t i = 0; i < items->second.size(); ++i) {
      pTexts[i] = MIXERCONTROLDETAILS_LISTTEXTA{};
      pTexts[i].dwParam1 = items->second[i];
      for (const TFakeLine& line : self.m_lines)
        if (line.dwId == items->second[i]) strncpy(pTexts[i].szName, line.name.c_str(), sizeof(pTexts[i].szName) - 1);
    }
    return MMSYSERR_NOERROR;
  }
  auto* pValues = static_cast<LONG*>(pDetails->paDetails);
  const size_t nCount = control.nItems ? control.nItems : 1;
  for (size_t i = 0; i < nCount; ++i) pValues[i] = control.values[i];
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI CFakeMixer::SetDetails(HMIXEROBJ, LPMIXERCONTROLDETAILS pDetails, DWORD) {
  CFakeMixer& self = *s_pCurrent;
  auto it = self.m_controls.find(pDetails->dwControlID);
  if (it == self.m_controls.end()) return MIXERR_INVALCONTROL;
  TFakeControl& control = it->second;
  if (control.nSetFailure != MMSYSERR_NOERROR) return control.nSetFailure;
  const auto* pValues = static_cast<const LONG*>(pDetails->paDetails);
  const size_t nCount = control.nItems > 1 ? control.nItems : 1;
  for (size_t i = 0; i < nCount; ++i) control.values[i] = pValues[i];
  return MMSYSERR_NOERROR;
}

}  // namespace VoiceTest
