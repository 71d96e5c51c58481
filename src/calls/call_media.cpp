// The call's media: its voice engine from creation to stop, the encoded
// frames that leave and the received frames that enter it, the engine's
// events, the call's sounds, the switching of audio devices, the
// calibration profile the engine starts with and saves, and the diagnostic
// recordings.
#include <atomic>
#include <string>

#include "afx/afxmt.h"
#include "calls/call.h"
#include "calls/call_conference.h"

namespace {

// The process-wide switch of the engines' diagnostic recordings.
std::atomic<bool> g_bWaveTrace{false};

constexpr const char* kCalibrationFile = "VoiceEngine.xml";
// The limit is inclusive: 30719 bytes are accepted, 30720 are refused.
constexpr size_t kMaxCalibrationBytes = 30719;
constexpr const char* kCalibrationReportTitle = "SupplyConfiguration error";

// Every line followed by CR LF, as the engine's profile reader expects.
CString WithCrLfLines(const std::string& contents) {
  // A CR before the LF is dropped first, so lines that already end in CR LF do not get a second
  // CR. For "a\r\nb" the first pass finds the LF at 2, cuts the length from 2 to 1 and goes on at
  // 3; the second finds no LF and takes "b" up to the end. The result is "a\r\nb\r\n"; empty
  // contents stay empty.
  CString strText;
  size_t nStart = 0;
  while (nStart < contents.size()) {
    size_t nEnd = contents.find('\n', nStart);
    const size_t nNext = nEnd == std::string::npos ? contents.size() : nEnd + 1;
    if (nEnd == std::string::npos) nEnd = contents.size();
    size_t nLength = nEnd - nStart;
    if (nLength > 0 && contents[nStart + nLength - 1] == '\r') --nLength;
    strText.Append(contents.data() + nStart, int(nLength));
    strText += "\r\n";
    nStart = nNext;
  }
  return strText;
}

}  // namespace

bool CCall::GetWaveTraceSwitch() { return g_bWaveTrace; }

// ---- The engine ------------------------------------------------------------------

bool CCall::InitVoiceEngine() {
  ICallPlatform& platform = *m_pServices->pPlatform;
  m_pEngine = platform.CreateVoiceEngine();
  if (!m_pEngine) return false;
  // The name is resolved to a number and then read back from it, so the members hold the device
  // really chosen. ChangeAudioDevices compares against these names.
  m_nOutputDevice = platform.ResolveAudioDevice(ICallPlatform::eDeviceOutput, m_strOutputDevice);
  m_strOutputDevice = platform.GetAudioDeviceName(ICallPlatform::eDeviceOutput, m_nOutputDevice);
  m_nInputDevice = platform.ResolveAudioDevice(ICallPlatform::eDeviceInput, m_strInputDevice);
  m_strInputDevice = platform.GetAudioDeviceName(ICallPlatform::eDeviceInput, m_nInputDevice);
  m_strCalibration = LoadCalibrationProfile();
  ICallEngine::TSetup setup;
  setup.pLogSink = m_pLogSink;
  setup.pFrameLock = m_pKernel ? m_pKernel->GetLock() : nullptr;
  // The setup takes a bare pointer into the text, so the text is kept in a member that outlives
  // this function.
  setup.pszProfile = m_strCalibration.GetString();
  setup.nHeaderRoom = 12;
  setup.nOverhead = 0;
  setup.nMicDevice = m_nInputDevice;
  setup.nSpeakerDevice = m_nOutputDevice;
  setup.pEventUser = this;
  setup.pfnEvent = &CCall::OnEngineEvent;
  setup.bMixerControl = m_bMixerControl;
  if (!m_pEngine->Init(setup, &CCall::OnEncodedFrame)) {
    // Dropping the failed engine leaves the call as if none had been made, and the next
    // StartVoiceEngine begins afresh.
    m_pEngine.reset();
    return false;
  }
  // The engine starts with its speaker muted; UnmuteEngine opens it later.
  m_pEngine->MuteSpeaker(true);
  // Applies a recording switch that was set before this engine existed.
  ApplyWaveTrace(g_bWaveTrace);
  return true;
}

bool CCall::StartVoiceEngine() {
  CLock lock(*this);
  // An engine already initialized is reused. False also comes back when it is already running, so
  // the result means that this call started it, not that it runs.
  if ((!m_pEngine || !m_pEngine->IsInitialized()) && !InitVoiceEngine()) return false;
  if (m_pEngine->IsStarted()) return false;
  return m_pEngine->Start(m_nChosenCodec, this);
}

void CCall::StopVoiceEngine() {
  CLock lock(*this);
  if (!m_pEngine || !m_pEngine->IsInitialized()) return;
  // The state must be read before Stop. It limits saving to an engine that was running, so
  // stopping one that is already stopped does not write the profile again.
  const bool bWasStarted = m_pEngine->IsStarted();
  m_pEngine->Stop();
  if (bWasStarted) SaveCalibrationProfile();
}

void CCall::OnEncodedFrame(void* pUser, uint8_t* pData, int nLength) {
  CCall& call = *static_cast<CCall*>(pUser);
  // The user pointer is the call itself, as passed to Start. Without a kernel the frame is
  // dropped. Otherwise it goes through the state machine under the lock, so the state decides
  // whether it is sent; a connected call passes it to SendLocalFrame. The arguments only borrow
  // the engine's buffer.
  if (!call.m_pKernel) return;
  CLock lock(call);
  TEventArgs args;
  args.pData = pData;
  args.nSize = nLength;
  call.Dispatch(evtLocalData, args);
}

bool CCall::WriteRemoteFrame(const uint8_t* pData, int32_t nSize, uint16_t nSequence) {
  // A frame that arrives without an engine is dropped and still counts as handled. In a conference
  // the frame goes to the conference under this call's slot, and the call's own engine does not
  // get it. No lock is taken here; the state machine calls this with it held.
  if (!m_pEngine) return true;
  if (IsInConference())
    m_pConference->OnRemoteData(m_nConferenceSlot, pData, nSize, nSequence);
  else
    m_pEngine->WriteFrame(pData, nSize, nSequence);
  return true;
}

void CCall::OnEngineEvent(void* pUser, int nEvent, uint32_t nValue) {
  CCall& call = *static_cast<CCall*>(pUser);
  CLock lock(call);
  switch (nEvent) {
    case ICallEngine::eEventSoundReleased:
      // The posted event carries no value, so the value must be in the member before the event is
      // posted.
      call.m_nPlayCompleteKind = int32_t(nValue);
      call.PostEvent(evtPlayComplete);
      break;
    case ICallEngine::eEventDtmf:
      call.m_cLastDtmf = char(nValue);
      call.Log("DTMF: %c", call.m_cLastDtmf);
      call.PostEvent(evtDtmf);
      break;
    case ICallEngine::eEventSoundRemoved:
      call.m_nPlayCompleteKind = int32_t(nValue);
      call.PostEvent(evtPlayCanceled);
      break;
    default:
      break;
  }
}

bool CCall::InsertTone(int32_t nTone) {
  CLock lock(*this);
  const char cTone = char(nTone);
  // If the conference has no engine, the tone falls back to the call's own.
  if (IsInConference() && m_pConference->GetEngine()) return m_pConference->GetEngine()->InsertTone(cTone, 0);
  return m_pEngine && m_pEngine->InsertTone(cTone, 0);
}

bool CCall::GetLevels(float afLevels[4]) {
  CLock lock(*this);
  // Unlike InsertTone, this has no fallback: a conference without an engine gives false, even if
  // the call has one of its own.
  ICallEngine* pEngine = IsInConference() ? m_pConference->GetEngine() : m_pEngine.get();
  if (!pEngine) return false;
  pEngine->GetLevels(afLevels[0], afLevels[1], afLevels[2], afLevels[3]);
  return true;
}

bool CCall::GetMediaStatistics(TCallMediaStatistics& statistics) {
  CLock lock(*this);
  // In a conference the figures are the conference's, not those of this call's engine.
  if (IsInConference()) return m_pConference->GetStatistics(statistics);
  if (!m_pEngine) return false;
  m_pEngine->GetStatistics(statistics);
  return true;
}

bool CCall::GetEchoData(float* pBuffer, uint32_t nLength, uint32_t& nCount) {
  CLock lock(*this);
  if (IsInConference()) return m_pConference->GetEchoData(pBuffer, nLength, nCount);
  if (!m_pEngine) return false;
  // The engine counts in int, so a local takes the count. On failure without an engine nCount is
  // left as it was.
  int nFilled = 0;
  m_pEngine->GetEchoFilter(pBuffer, int(nLength), nFilled);
  nCount = uint32_t(nFilled);
  return true;
}

// Both conditions are needed: a conference pointer without a slot does not count as taking part.
bool CCall::IsInConference() { return m_pConference != nullptr && m_nConferenceSlot != -1; }

// ---- Sounds ----------------------------------------------------------------------

void CCall::PlaySound(int nSlot, uint32_t nResource) {
  const TCallSound* pSound = m_pKernel ? m_pKernel->GetSound(nResource) : nullptr;
  if (!pSound || nSlot < 0 || nSlot >= int(m_apSoundPlayers.size())) return;
  // A reference, so that a player created on first use stays in its slot for later sounds.
  std::unique_ptr<ICallSoundPlayer>& pPlayer = m_apSoundPlayers[size_t(nSlot)];
  if (!pPlayer) pPlayer = m_pServices->pPlatform->CreateSoundPlayer();
  // Opening before each play uses the current output device, so a device change takes effect with
  // the next sound. Failure only means silence.
  if (pPlayer && pPlayer->Open(m_nOutputDevice, m_strOutputDevice, *pSound)) pPlayer->Play(*pSound);
}

void CCall::StopSound(int nSlot) {
  if (nSlot >= 0 && nSlot < int(m_apSoundPlayers.size()) && m_apSoundPlayers[size_t(nSlot)])
    m_apSoundPlayers[size_t(nSlot)]->Stop();
}

void CCall::InsertSound(uint32_t nResource, bool bRepeat) {
  const TCallSound* pSound = m_pKernel ? m_pKernel->GetSound(nResource) : nullptr;
  // The sound goes into the call's own engine, not to one of the players.
  if (pSound && m_pEngine) m_pEngine->InsertSound(*pSound, bRepeat, 0);
}

// ---- Devices and diagnostics -----------------------------------------------------

void CCall::ChangeAudioDevices(const CString& strInput, const CString& strOutput) {
  CLock lock(*this);
  if (!m_pEngine || !m_pEngine->IsInitialized()) return;
  ICallPlatform& platform = *m_pServices->pPlatform;
  const int32_t nInput = platform.ResolveAudioDevice(ICallPlatform::eDeviceInput, strInput);
  const int32_t nOutput = platform.ResolveAudioDevice(ICallPlatform::eDeviceOutput, strOutput);
  // A call needs both directions, so one missing device is enough to end it.
  if (nInput == -1 || nOutput == -1) {
    if (nInput == -1) Log("InputDevice   --> not present");
    if (nOutput == -1) Log("OutputDevice  --> not present");
    Hangup(eCauseSoundDevice, "All audio devices where removed", 8000);
    return;
  }
  const CString strInputName = platform.GetAudioDeviceName(ICallPlatform::eDeviceInput, nInput);
  const CString strOutputName = platform.GetAudioDeviceName(ICallPlatform::eDeviceOutput, nOutput);
  // Devices are compared by name, and the engine is left alone when both names are unchanged.
  if (strInputName == m_strInputDevice && strOutputName == m_strOutputDevice) return;
  const bool bChanged = m_pEngine->ChangeDevice(nInput, nOutput);
  const char* pszFailed = bChanged ? "" : " (FAILED)";
  // Logged before the members change, because the lines show the old devices beside the new ones.
  Log("InputDevice   --> old=%s(%d) new=%s(%d)%s", m_strInputDevice.GetString(), m_nInputDevice,
      strInputName.GetString(), nInput, pszFailed);
  Log("OutputDevice  --> old=%s(%d) new=%s(%d)%s", m_strOutputDevice.GetString(), m_nOutputDevice,
      strOutputName.GetString(), nOutput, pszFailed);
  // After a failed switch the members keep describing the old devices, so a later request for the
  // same new ones is tried again.
  if (bChanged) {
    m_strInputDevice = strInputName;
    m_nInputDevice = nInput;
    m_strOutputDevice = strOutputName;
    m_nOutputDevice = nOutput;
  }
  // The conference's engine is separate and is switched too, whatever the result for the call's
  // own engine.
  if (IsInConference() && m_pConference->GetEngine()) m_pConference->GetEngine()->ChangeDevice(nInput, nOutput);
}

void CCall::ApplyWaveTrace(bool bOn) {
  if (!m_pEngine) return;
  m_pEngine->DumpMicSpeaker(bOn, "VE_MicSpeaker.wav");
  m_pEngine->DumpEcPerform(bOn, "VE_ECperform.wav");
  m_pEngine->DumpEcStates(bOn, "VE_ECstates.wav");
  m_pEngine->DumpEcDtd(bOn, "VE_ECdtd.wav");
}

void CCall::SetWaveTrace(bool bOn) {
  CLock lock(*this);
  // Without an engine this does nothing, but the switch is still stored below and InitVoiceEngine
  // applies it to engines made later, in other calls as well.
  ApplyWaveTrace(bOn);
  g_bWaveTrace = bOn;
}

// ---- Calibration profile ---------------------------------------------------------

bool CCall::CalibrationFilePath(CString& strPath) {
  const Zel::Calls::TUserFileServices& files = m_pServices->files;
  CString strFolder;
  if (!files.fnDataFolder || !files.fnDataFolder(strFolder)) return false;
  strPath = Zel::Calls::JoinPath(strFolder, kCalibrationFile);
  return true;
}

// The calibration text the engine starts with; problems are reported and
// give an empty profile, never a failed call.
CString CCall::LoadCalibrationProfile() {
  CString strPath;
  if (!CalibrationFilePath(strPath)) return CString();
  Zel::Calls::IFileSystem& files = *m_pServices->files.pFiles;
  // A missing file is a normal case and is not reported, unlike one that exists but cannot be
  // read.
  if (!files.IsFile(strPath)) return CString();
  std::string contents;
  if (!files.ReadWholeFile(strPath, contents)) {
    m_pServices->pPlatform->SendErrorReport(kCalibrationReportTitle, "Unable to open file\r\n" + strPath);
    return CString();
  }
  if (contents.size() > kMaxCalibrationBytes) {
    CString strText;
    strText.Format("file is too large = %d", int(contents.size()));
    m_pServices->pPlatform->SendErrorReport(kCalibrationReportTitle, strText);
    return CString();
  }
  return WithCrLfLines(contents);
}

// The engine's profile is complete once it has stopped; an empty one
// leaves the file as it is.
void CCall::SaveCalibrationProfile() {
  // The caller must have checked that the engine exists, as StopVoiceEngine does.
  const CString strText = m_pEngine->GetConfiguration();
  CString strPath;
  if (strText.IsEmpty() || !CalibrationFilePath(strPath)) return;
  Zel::Calls::WriteFileReplacing(*m_pServices->files.pFiles, strPath, strText.Std());
}
