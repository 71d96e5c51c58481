/*
 * Mixes several calls through one voice engine, driven by a small state machine with the states
 * null and running. The public methods take the kernel lock, pack their arguments into a
 * TEventArgs and pass it to HandleEvent, which alone decides what an event does in the current
 * state. Sound made by the engine comes in through OnFrame, which finds the call by stream number
 * and sends the frame on that call's channel; received sound goes the other way through
 * OnRemoteData. Join and Leave change the member list, the stream table and the call's slot and
 * back pointer together, so these must stay in step.
 */
#include "calls/call_conference.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "afx/afxmt.h"
#include "calls/call.h"

namespace {

// The names are indexed by EEvent, so their order must follow that enum: eLocalData is 2 and gives
// "LOCALDATA".
const char* ConferenceEventName(int32_t nEvent) {
  static const char* const kNames[] = {"ADDCALL", "REMOVECALL", "LOCALDATA", "REMOTEDATA"};
  return nEvent >= 0 && nEvent < 4 ? kNames[nEvent] : "UNKNOWN";
}

const char* ConferenceStateName(int32_t nState) {
  return nState == 0 ? "NULL" : nState == 1 ? "RUNNING" : "UNKNOWN";
}

// The states in which a call can join.
bool CanJoin(int32_t nState) {
  return nState == eCallLocalHeld || nState == eCallLocalRinging || nState == eCallRemoteRinging ||
         nState == eCallConnected || nState == eCallRemoteHeld || nState == eCallLocalAndRemoteHeld;
}

}  // namespace

CCallConference::CCallConference(ICallKernel* pKernel)
    : m_pLock(pKernel->GetLock()),
      m_pKernel(pKernel),
      m_pEngine(pKernel->Services().pPlatform->CreateVoiceEngine()) {}

CCallConference::~CCallConference() {
  // The list does not own the calls, so clearing it deletes none of them.
  m_members.clear();
  // Without this reset the engine would be destroyed after m_streams, which is declared later and
  // which OnFrame searches.
  m_pEngine.reset();
}

void CCallConference::Log(const char* pszFormat, ...) {
  char szLine[512];
  va_list args;
  va_start(args, pszFormat);
  // A longer line is cut to 511 characters and stays terminated.
  vsnprintf(szLine, sizeof szLine, pszFormat, args);
  va_end(args);
  m_pKernel->Services().pPlatform->LogLine(szLine);
}

int32_t CCallConference::GetCallCount() {
  CSingleLock lock(m_pLock, TRUE);
  return int32_t(m_members.size());
}

int32_t CCallConference::GetState() {
  CSingleLock lock(m_pLock, TRUE);
  return m_nState;
}

bool CCallConference::AddCall(CCall& call) {
  CSingleLock lock(m_pLock, TRUE);
  if (!CanJoin(call.m_nState)) return true;
  TEventArgs args;
  args.pCall = &call;
  HandleEvent(eAddCall, args);
  return true;
}

bool CCallConference::AddCall(IKernelCall& call) {
  CCall* pCall = dynamic_cast<CCall*>(&call);
  return pCall ? AddCall(*pCall) : false;
}

bool CCallConference::RemoveCall(IKernelCall& call) {
  CCall* pCall = dynamic_cast<CCall*>(&call);
  if (pCall) RemoveCall(*pCall);
  return pCall != nullptr;
}

bool CCallConference::AddCallById(int32_t nCallId) {
  // Held over both the lookup and the join; AddCall takes it again, which works because the lock
  // is recursive.
  CSingleLock lock(m_pLock, TRUE);
  CCall* pCall = m_pKernel->FindCall(nCallId);
  return pCall ? AddCall(*pCall) : false;
}

void CCallConference::RemoveCall(CCall& call) {
  CSingleLock lock(m_pLock, TRUE);
  TEventArgs args;
  args.pCall = &call;
  // Makes Leave restart the call's own engine and hold it. OnCallEnded leaves this false, since an
  // ended call needs no engine.
  args.bResume = true;
  HandleEvent(eRemoveCall, args);
}

void CCallConference::OnCallEnded(CCall& call) {
  CSingleLock lock(m_pLock, TRUE);
  TEventArgs args;
  args.pCall = &call;
  HandleEvent(eRemoveCall, args);
}

// The caller names the stream itself, so no table lookup is made and pCall stays null; the
// eRemoteData case does not read it.
void CCallConference::OnRemoteData(int32_t nStream, const uint8_t* pData, int32_t nLength, uint16_t nSequence) {
  CSingleLock lock(m_pLock, TRUE);
  TEventArgs args;
  args.nStream = nStream;
  args.pData = pData;
  args.nLength = nLength;
  args.nSequence = nSequence;
  HandleEvent(eRemoteData, args);
}

void CCallConference::OnFrame(void* pUser, int nStream, uint8_t* pData, int nLength) {
  CCallConference& conference = *static_cast<CCallConference*>(pUser);
  CSingleLock lock(conference.m_pLock, TRUE);
  void* pCall = nullptr;
  // A stream that is not in the table, such as one whose call has just left, has its frame dropped
  // here.
  if (!conference.m_streams.Find(nStream, pCall)) return;
  TEventArgs args;
  args.pCall = static_cast<CCall*>(pCall);
  args.pData = pData;
  args.nLength = nLength;
  conference.HandleEvent(eLocalData, args);
}

void CCallConference::OnEngineEvent(void* pUser, int, uint32_t) {
  CCallConference& conference = *static_cast<CCallConference*>(pUser);
  CSingleLock lock(conference.m_pLock, TRUE);
}

bool CCallConference::GetStatistics(TCallMediaStatistics& statistics) {
  CSingleLock lock(m_pLock, TRUE);
  if (m_nState != eConferenceRunning || !m_pEngine) return false;
  m_pEngine->GetStatistics(statistics);
  return true;
}

bool CCallConference::GetEchoData(float* pBuffer, uint32_t nLength, uint32_t& nCount) {
  CSingleLock lock(m_pLock, TRUE);
  if (m_nState != eConferenceRunning || !m_pEngine) return false;
  int nFilled = 0;
  m_pEngine->GetEchoFilter(pBuffer, int(nLength), nFilled);
  nCount = uint32_t(nFilled);
  return true;
}

void CCallConference::SetState(int32_t nState) {
  // Setting the same state again logs nothing, as when the first call's stream cannot be added and
  // the state is still null.
  if (nState == m_nState) return;
  Log("CONFERENCE: statechange old=%s new=%s", ConferenceStateName(m_nState), ConferenceStateName(nState));
  m_nState = nState;
}

// Stores the slot only on success. Join relies on it, so this must come first.
bool CCallConference::AddStream(CCall& call) {
  int nStream = -1;
  if (!m_pEngine->AddConferenceStream(this, call.m_nChosenCodec, nStream)) return false;
  call.m_nConferenceSlot = nStream;
  return true;
}

// The call becomes a participant: its frames go through the conference
// engine from now on.
void CCallConference::Join(CCall& call) {
  // Entered before the stream is activated, so that OnFrame can find the call from the first frame
  // on.
  m_streams.Insert(call.m_nConferenceSlot, &call);
  call.Hold(false, 0);
  if (call.m_pEngine) call.m_pEngine->Stop();
  m_pEngine->ActivateConferenceStream(call.m_nConferenceSlot);
  m_members.push_back(&call);
  call.m_pConference = this;
  // A join takes the whole conference off hold: when C joins A and B, all three get Hold(false,
  // 0), C for the second time.
  for (CCall* pMember : m_members) pMember->Hold(false, 0);
}

void CCallConference::Leave(CCall& call, bool bResume) {
  auto it = std::find(m_members.begin(), m_members.end(), &call);
  // A call that is not a member is left as it is, so a second removal does no harm.
  if (it == m_members.end()) return;
  // The slot is the key for both the table and the engine, so both removals must come before it is
  // reset to -1.
  m_streams.Delete(call.m_nConferenceSlot);
  m_pEngine->RemoveConferenceStream(call.m_nConferenceSlot);
  call.m_nConferenceSlot = -1;
  call.m_pConference = nullptr;
  m_members.erase(it);
  // By now the call is out of the list and its back pointer is null, so it restarts as a call
  // outside the conference.
  if (bResume) {
    call.StartVoiceEngine();
    call.Hold(true, 1);
  }
}

void CCallConference::HandleEvent(int32_t nEvent, const TEventArgs& args) {
  // Media events come once per frame and would flood the log, so only joins and leaves are
  // written.
  if (nEvent == eAddCall || nEvent == eRemoveCall)
    Log("CONFERENCE: event=%s state=%s", ConferenceEventName(nEvent), ConferenceStateName(m_nState));
  if (!m_pEngine) {
    Log("CONFERENCE: Event %s not handled in state %s", ConferenceEventName(nEvent), ConferenceStateName(m_nState));
    return;
  }
  // The first call supplies the devices, profile, log sink and mixer setting for the whole
  // conference; later calls only add a stream to the engine set up here.
  if (m_nState == eConferenceNull && nEvent == eAddCall) {
    CCall& call = *args.pCall;
    ICallEngine::TSetup setup;
    setup.pLogSink = call.m_pLogSink;
    setup.pFrameLock = m_pLock;
    setup.pszProfile = call.m_strCalibration.GetString();
    setup.nHeaderRoom = 12;
    setup.nOverhead = 0;
    setup.nMicDevice = call.m_nInputDevice;
    setup.nSpeakerDevice = call.m_nOutputDevice;
    setup.pEventUser = this;
    setup.pfnEvent = &CCallConference::OnEngineEvent;
    setup.bMixerControl = call.m_bMixerControl;
    // On failure the state stays null and the call is untouched, so the next add starts again from
    // here.
    if (!m_pEngine->InitConference(setup, &CCallConference::OnFrame)) return;
    if (AddStream(call)) {
      Join(call);
      SetState(eConferenceRunning);
    } else {
      // The engine was already initialised, so it is stopped to let the next add begin afresh.
      m_pEngine->Stop();
      SetState(eConferenceNull);
    }
    return;
  }
  if (m_nState == eConferenceRunning) {
    switch (nEvent) {
      case eAddCall:
        // Without the membership check a repeated add would give the call a second stream and a
        // second list entry.
        if (args.pCall->m_pConference != this && AddStream(*args.pCall)) Join(*args.pCall);
        return;
      case eRemoveCall:
        Leave(*args.pCall, args.bResume);
        // Checked after Leave: with two members the first removal leaves one and the engine runs
        // on, the second leaves none and stops it.
        if (m_members.empty()) {
          m_pEngine->Stop();
          SetState(eConferenceNull);
        }
        return;
      case eLocalData: {
        CCall& call = *args.pCall;
        CString strError;
        // Only the low 16 bits are sent, so a count of 65535 is followed by 0 on the wire.
        m_pKernel->Channels().SendMedia(call.m_nId, uint16_t(call.m_nMediaSequence & 0xFFFF),
                                        const_cast<uint8_t*>(args.pData), args.nLength, strError);
        ++call.m_nMediaSequence;
        return;
      }
      case eRemoteData:
        m_pEngine->WriteConferenceFrame(args.nStream, args.pData, args.nLength, args.nSequence);
        return;
      default:
        break;
    }
  }
  // Reached in the null state by anything but an add, for example a received frame that comes
  // after the last call left.
  Log("CONFERENCE: Event %s not handled in state %s", ConferenceEventName(nEvent), ConferenceStateName(m_nState));
}
