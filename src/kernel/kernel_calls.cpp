// Calls, call groups, P2P sessions and click-to-calls through the kernel:
// the lookups in the channel table, the windows' operations by id, the
// counts, the release of a finished call, and the small queries. An id
// names a call or click-to-call (channels 0 to 63) or a call group (65 on).
#include "kernel/kernel.h"
#include "kernel/user_file_names.h"

namespace {

// Bounds both the lookups and the loops over all calls. Id 64 lies between the channels and the
// first group id and names neither.
constexpr int32_t kChannels = 64;
// Refusing a ringing call gives cause 24 from this version of the caller on.
const CVersionNumber kRejectCauseVersion(2, 7, 238, -1);

// This is a range test, so it depends on the order of the state values. A state added between
// these two limits becomes active without any change here.
bool IsActiveState(int32_t nState) { return nState >= eCallLocalStarting && nState <= eCallLocalAndRemoteHeld; }

}  // namespace

// The lookup takes no lock itself. Callers hold the kernel lock for as long as they use the
// pointer, because ReleaseCall deletes the object under that same lock. The channel table holds
// calls, sessions and click-to-calls alike, so the kind is checked before the cast; an id of
// another kind gives null, just like a free channel.
IKernelCall* CKernel::FindCall(int32_t nId) {
  if (nId < 0 || nId >= kChannels) return nullptr;
  CSignalingObject* pObject = m_pTransport->GetChannelObject(nId);
  return pObject && pObject->m_nKind == eObjectCall ? static_cast<IKernelCall*>(pObject) : nullptr;
}

// The same rules as FindCall, for sessions. An operation on a session that is given a call's id
// finds nothing and does nothing.
IP2PSessionObject* CKernel::FindSession(int32_t nId) {
  if (nId < 0 || nId >= kChannels) return nullptr;
  CSignalingObject* pObject = m_pTransport->GetChannelObject(nId);
  return pObject && pObject->m_nKind == eObjectSession ? static_cast<IP2PSessionObject*>(pObject) : nullptr;
}

// The same rules as FindCall. Since a channel holds one object of one kind, an id that FindCall
// accepts is never found here.
IKernelClick2Call* CKernel::FindClick2Call(int32_t nId) {
  if (nId < 0 || nId >= kChannels) return nullptr;
  CSignalingObject* pObject = m_pTransport->GetChannelObject(nId);
  return pObject && pObject->m_nKind == eObjectClick2Call ? static_cast<IKernelClick2Call*>(pObject) : nullptr;
}

// Groups live in their own list and not in the channel table, so the channel range is not checked
// here. Without a list there are no groups, and each id gives null.
IKernelCallGroup* CKernel::FindCallGroup(int32_t nId) { return m_pCallGroups ? m_pCallGroups->Find(nId) : nullptr; }

// 0 stands for a free channel and for an id out of range. A call group also gives 0, as only the
// channel table is asked.
int32_t CKernel::GetObjectKind(int32_t nId) {
  CSingleLock lock(m_pLock, TRUE);
  if (nId < 0 || nId >= kChannels) return 0;
  CSignalingObject* pObject = m_pTransport->GetChannelObject(nId);
  return pObject ? pObject->m_nKind : 0;
}

// The id alone does not say what it names, so the lookups are tried in turn: call, group,
// click-to-call. Most operations below follow the same pattern. An id that names none of them
// gives an empty text.
CString CKernel::GetStateText(int32_t nId) {
  CSingleLock lock(m_pLock, TRUE);
  if (IKernelCall* pCall = FindCall(nId)) return pCall->GetStateText();
  if (IKernelCallGroup* pGroup = FindCallGroup(nId)) return pGroup->GetStateText();
  if (IKernelClick2Call* pClick2Call = FindClick2Call(nId)) return pClick2Call->GetStateText();
  return CString();
}

// True only says that the id was found. On false, strText keeps what the caller had in it.
bool CKernel::GetDurationText(int32_t nId, CString& strText) {
  CSingleLock lock(m_pLock, TRUE);
  if (IKernelCall* pCall = FindCall(nId)) strText = pCall->GetDurationText();
  else if (IKernelCallGroup* pGroup = FindCallGroup(nId)) strText = pGroup->GetDurationText();
  else if (IKernelClick2Call* pClick2Call = FindClick2Call(nId)) strText = pClick2Call->GetDurationText();
  else return false;
  return true;
}

bool CKernel::GetDateText(int32_t nId, CString& strText, int32_t nWhich) {
  CSingleLock lock(m_pLock, TRUE);
  if (IKernelCall* pCall = FindCall(nId)) strText = pCall->GetDateText(nWhich);
  else if (IKernelCallGroup* pGroup = FindCallGroup(nId)) strText = pGroup->GetDateText(nWhich);
  else if (IKernelClick2Call* pClick2Call = FindClick2Call(nId)) strText = pClick2Call->GetDateText(nWhich);
  else return false;
  return true;
}

// 0 stands for an id that names nothing, the same value that SendCallStatistics reads as no time
// at all.
int64_t CKernel::GetStartTime(int32_t nId) {
  CSingleLock lock(m_pLock, TRUE);
  if (IKernelCall* pCall = FindCall(nId)) return pCall->Fields().nStartTime;
  if (IKernelCallGroup* pGroup = FindCallGroup(nId)) return pGroup->GetStartTime();
  if (IKernelClick2Call* pClick2Call = FindClick2Call(nId)) return pClick2Call->GetStartTime();
  return 0;
}

bool CKernel::GetCallChargeText(int32_t nId, CString& strText) {
  CSingleLock lock(m_pLock, TRUE);
  if (IKernelCall* pCall = FindCall(nId)) strText = pCall->GetChargeText();
  else if (IKernelCallGroup* pGroup = FindCallGroup(nId)) strText = pGroup->GetChargeText();
  else if (IKernelClick2Call* pClick2Call = FindClick2Call(nId)) strText = pClick2Call->GetChargeText();
  else return false;
  return true;
}

// Only a single call has a rate. A group or click-to-call returns false here, although
// GetCallChargeText serves both.
bool CKernel::GetCallRateText(int32_t nId, CString& strText) {
  CSingleLock lock(m_pLock, TRUE);
  IKernelCall* pCall = FindCall(nId);
  if (pCall) strText = pCall->GetRateText();
  return pCall != nullptr;
}

bool CKernel::IsCallActive(int32_t nId) {
  CSingleLock lock(m_pLock, TRUE);
  // The range test alone decides here, while GetActiveCalls also rules out eCallLocalEnding. The
  // two can therefore disagree about a call that is being ended.
  if (IKernelCall* pCall = FindCall(nId)) return IsActiveState(pCall->Fields().nState);
  if (IKernelCallGroup* pGroup = FindCallGroup(nId)) return pGroup->IsActive();
  if (IKernelClick2Call* pClick2Call = FindClick2Call(nId)) return pClick2Call->IsActive();
  return false;
}

// An id may name a call, a group or a click-to-call, and one that names nothing is ignored. The
// cleanup delay reaches a single call only.
void CKernel::HangupCall(int32_t nId, const CString& strText, int32_t nEndCause, int32_t nCleanupDelayMs) {
  CSingleLock lock(m_pLock, TRUE);
  if (IKernelCall* pCall = FindCall(nId)) {
    int32_t nDirection = 0;
    // Only the plain "user ended" cause is reworded, and only for an incoming call (direction 1)
    // that is still being set up. A caller that passes any other cause has it sent on unchanged.
    if (nEndCause == eEndCauseUserEnded && pCall->IsSettingUp(nDirection) && nDirection == 1) {
      // Refusing a ringing call: busy when another call is connected, else
      // "rejected" for callers that know that cause.
      bool bOtherConnected = false;
      // The call being refused is skipped, and the search stops at the first hit. Only
      // eCallConnected counts, so another call that is on hold does not make the line busy.
      for (int32_t nOther = 0; nOther < kChannels && !bOtherConnected; ++nOther)
        if (IKernelCall* pOther = nOther != nId ? FindCall(nOther) : nullptr)
          bOtherConnected = pOther->Fields().nState == eCallConnected;
      const TKernelCallFields& fields = pCall->Fields();
      if (bOtherConnected)
        nEndCause = eEndCauseBusy;
      else if (fields.bVersionKnown && fields.otherVersion >= kRejectCauseVersion)
        nEndCause = eEndCauseRejected;
    }
    pCall->Hangup(nEndCause, strText, nCleanupDelayMs);
  } else if (IKernelCallGroup* pGroup = FindCallGroup(nId)) {
    pGroup->Hangup(nEndCause, strText);
  } else if (IKernelClick2Call* pClick2Call = FindClick2Call(nId)) {
    pClick2Call->End(strText, nEndCause);
  }
}

// The timer is for PSTN calls and click-to-calls while the automatic phonebook is on. For anything
// else, groups and P2P calls included, the method returns without setting one.
void CKernel::StartCallUiTimer(int32_t nId, uint32_t nMs) {
  CSingleLock lock(m_pLock, TRUE);
  if (!m_pHost->IsAutoPhonebookEnabled()) return;
  // Both are left unset here because each branch below either fills in both or returns.
  uint32_t nOwner;
  uint32_t nTimer;
  if (IKernelCall* pCall = FindCall(nId)) {
    if (pCall->Fields().nType != eInboundPstn && pCall->Fields().nType != eOutboundPstn) return;
    nOwner = tmrCall;
    nTimer = 7;
  } else if (FindClick2Call(nId)) {
    nOwner = tmrClick2Call;
    nTimer = 4;
  } else {
    return;
  }
  // A timer that already exists for this id is resumed, and nMs is then ignored. The delay counts
  // only when the timer is first set.
  if (m_timers.IsTimerSet(nOwner, uint32_t(nId), nTimer, 0))
    m_timers.ResumeTimer(nOwner, uint32_t(nId), nTimer, 0);
  else
    m_timers.SetTimer(nOwner, uint32_t(nId), nTimer, 0, nMs, false);
}

// A click-to-call cannot be held from here: its id matches neither lookup and the request is
// dropped.
void CKernel::HoldCall(int32_t nId, bool bHold, int32_t nValue) {
  CSingleLock lock(m_pLock, TRUE);
  if (IKernelCall* pCall = FindCall(nId)) pCall->Hold(bHold, nValue);
  else if (IKernelCallGroup* pGroup = FindCallGroup(nId)) pGroup->Hold(bHold, nValue);
}

// False can mean an unknown id as well as a tone that the call or group did not take.
bool CKernel::InsertCallTone(int32_t nId, int32_t nTone) {
  CSingleLock lock(m_pLock, TRUE);
  if (IKernelCall* pCall = FindCall(nId)) return pCall->InsertTone(nTone);
  if (IKernelCallGroup* pGroup = FindCallGroup(nId)) return pGroup->InsertTone(nTone);
  return false;
}

CString CKernel::GetCallDisplayName(int32_t nId) {
  CSingleLock lock(m_pLock, TRUE);
  if (IKernelCall* pCall = FindCall(nId)) return pCall->GetDisplayName();
  if (IKernelCallGroup* pGroup = FindCallGroup(nId)) return pGroup->GetDisplayName();
  return CString();
}

// Only a single call is given pDestinationText. For a group it stays untouched, so a caller that
// reads it should set it beforehand.
bool CKernel::GetCallNumberAndName(int32_t nId, CString& strNumber, CString& strName, CString* pDestinationText) {
  CSingleLock lock(m_pLock, TRUE);
  if (IKernelCall* pCall = FindCall(nId)) return pCall->GetNumberAndName(strNumber, strName, pDestinationText);
  if (IKernelCallGroup* pGroup = FindCallGroup(nId)) return pGroup->GetNumberAndName(strNumber, strName);
  return false;
}

bool CKernel::IsCallOnHold(int32_t nId) {
  CSingleLock lock(m_pLock, TRUE);
  if (IKernelCall* pCall = FindCall(nId)) return pCall->IsOnHold();
  if (IKernelCallGroup* pGroup = FindCallGroup(nId)) return pGroup->IsOnHold();
  return false;
}

// The direction is written for a call only when it is ringing: 1 when the ringing is here, 2 when
// it is at the other side. In any other state it keeps the caller's value, so the return value has
// to be checked first.
bool CKernel::IsCallRinging(int32_t nId, int32_t& nDirection) {
  CSingleLock lock(m_pLock, TRUE);
  if (IKernelCall* pCall = FindCall(nId)) {
    const int32_t nState = pCall->Fields().nState;
    if (nState == eCallLocalRinging) nDirection = 1;
    if (nState == eCallRemoteRinging) nDirection = 2;
    return nState == eCallLocalRinging || nState == eCallRemoteRinging;
  }
  if (IKernelCallGroup* pGroup = FindCallGroup(nId)) return pGroup->IsRinging(nDirection);
  return false;
}

// Each object decides for itself what counts as setting up, and HangupCall puts the same question
// to the call directly.
bool CKernel::IsCallSettingUp(int32_t nId, int32_t& nDirection) {
  CSingleLock lock(m_pLock, TRUE);
  if (IKernelCall* pCall = FindCall(nId)) return pCall->IsSettingUp(nDirection);
  if (IKernelCallGroup* pGroup = FindCallGroup(nId)) return pGroup->IsSettingUp(nDirection);
  return false;
}

bool CKernel::IsCallEstablished(int32_t nId) {
  CSingleLock lock(m_pLock, TRUE);
  if (IKernelCall* pCall = FindCall(nId)) return pCall->IsEstablished();
  if (IKernelCallGroup* pGroup = FindCallGroup(nId)) return pGroup->IsEstablished();
  return false;
}

// The array parameter is really a pointer, so the compiler does not check its size. The caller
// must provide room for four floats.
bool CKernel::GetCallLevels(int32_t nId, float afLevels[4]) {
  CSingleLock lock(m_pLock, TRUE);
  if (IKernelCall* pCall = FindCall(nId)) return pCall->GetLevels(afLevels);
  if (IKernelCallGroup* pGroup = FindCallGroup(nId)) return pGroup->GetLevels(afLevels);
  return false;
}

void CKernel::SetCallWaveTrace(int32_t nId, bool bOn) {
  CSingleLock lock(m_pLock, TRUE);
  if (IKernelCall* pCall = FindCall(nId)) pCall->SetWaveTrace(bOn);
  else if (IKernelCallGroup* pGroup = FindCallGroup(nId)) pGroup->SetWaveTrace(bOn);
}

// 0 means that no single call has this id. Groups and click-to-calls give 0 as well.
int32_t CKernel::GetCallType(int32_t nId) {
  CSingleLock lock(m_pLock, TRUE);
  IKernelCall* pCall = FindCall(nId);
  return pCall ? pCall->Fields().nType : 0;
}

int32_t CKernel::GetCallDirection(int32_t nId) {
  CSingleLock lock(m_pLock, TRUE);
  IKernelCall* pCall = FindCall(nId);
  return pCall ? pCall->Fields().nDirection : 0;
}

// False covers both an unknown id and a call outside any group, and nGroupId is then left alone.
bool CKernel::GetCallGroupId(int32_t nId, int32_t& nGroupId) {
  CSingleLock lock(m_pLock, TRUE);
  IKernelCall* pCall = FindCall(nId);
  if (pCall == nullptr || pCall->Fields().pGroup == nullptr) return false;
  nGroupId = pCall->Fields().pGroup->GetId();
  return true;
}

void CKernel::SetCallOtherPartyName(int32_t nId, const CString& strName) {
  CSingleLock lock(m_pLock, TRUE);
  if (IKernelCall* pCall = FindCall(nId)) pCall->SetOtherPartyName(strName);
}

bool CKernel::IsCallRecording(int32_t nId) {
  CSingleLock lock(m_pLock, TRUE);
  IKernelCall* pCall = FindCall(nId);
  return pCall && pCall->Fields().bRecording;
}

// The record is filled under the lock, so the call cannot be released halfway through. Without a
// call it stays as the caller passed it.
bool CKernel::CopyCallRecord(int32_t nId, IHistoryCall& record) {
  CSingleLock lock(m_pLock, TRUE);
  IKernelCall* pCall = FindCall(nId);
  if (pCall) pCall->CopyCallRecord(record);
  return pCall != nullptr;
}

// -1 says that there is no such call, which is different from the cause of a call that exists.
int32_t CKernel::GetCallEndCause(int32_t nId) {
  CSingleLock lock(m_pLock, TRUE);
  IKernelCall* pCall = FindCall(nId);
  return pCall ? pCall->Fields().nEndCause : -1;
}

bool CKernel::GetCallStatistics(int32_t nId, TCallStatisticsRecord& statistics) {
  CSingleLock lock(m_pLock, TRUE);
  IKernelCall* pCall = FindCall(nId);
  return pCall && pCall->GetMediaStatistics(statistics);
}

bool CKernel::GetCallEchoData(int32_t nId, float* pBuffer, uint32_t nLength, uint32_t& nCount) {
  CSingleLock lock(m_pLock, TRUE);
  IKernelCall* pCall = FindCall(nId);
  if (pCall == nullptr) return false;
  // For a call in a conference, the data comes from the conference instead of from the call
  // itself.
  if (pCall->IsInConference() && m_pConference) return m_pConference->GetEchoData(pBuffer, nLength, nCount);
  return pCall->GetEchoData(pBuffer, nLength, nCount);
}

bool CKernel::IsCallInConference(int32_t nId) {
  CSingleLock lock(m_pLock, TRUE);
  IKernelCall* pCall = FindCall(nId);
  return pCall && pCall->IsInConference();
}

// Needs both the call and a conference object. If either is missing the result is false and
// nothing changes.
bool CKernel::AddCallToConference(int32_t nId) {
  CSingleLock lock(m_pLock, TRUE);
  IKernelCall* pCall = FindCall(nId);
  return pCall && m_pConference && m_pConference->AddCall(*pCall);
}

bool CKernel::RemoveCallFromConference(int32_t nId) {
  CSingleLock lock(m_pLock, TRUE);
  IKernelCall* pCall = FindCall(nId);
  return pCall && m_pConference && m_pConference->RemoveCall(*pCall);
}

void CKernel::AnswerCall(int32_t nId) {
  CSingleLock lock(m_pLock, TRUE);
  IKernelCall* pCall = FindCall(nId);
  // Only an incoming call can be answered, so an outgoing one is ignored. The answer is handed to
  // the call as event 12 and not carried out here, so no result comes back.
  if (pCall && pCall->Fields().nDirection == 1) pCall->PostEvent(12);
}

// Pass null to get just the count. Ids are added behind what the vector already holds, so a caller
// that wants only these must pass it empty. They come in rising channel order.
int32_t CKernel::GetActiveCalls(std::vector<int32_t>* pIds) {
  CSingleLock lock(m_pLock, TRUE);
  int32_t nCount = 0;
  for (int32_t nId = 0; nId < kChannels; ++nId) {
    IKernelCall* pCall = FindCall(nId);
    if (pCall == nullptr) continue;
    const int32_t nState = pCall->Fields().nState;
    // A call that is already being ended on this side is not counted, although its object still
    // occupies the channel.
    if (!IsActiveState(nState) || nState == eCallLocalEnding) continue;
    ++nCount;
    if (pIds) pIds->push_back(nId);
  }
  return nCount;
}

int32_t CKernel::GetServerCallCount() {
  CSingleLock lock(m_pLock, TRUE);
  std::vector<int32_t> ids;
  // The outer lock covers both the collecting and the loop below. No call can be released in
  // between, which is why the result of FindCall is used there without a null test.
  GetActiveCalls(&ids);
  int32_t nCount = 0;
  for (int32_t nId : ids) {
    const int32_t nType = FindCall(nId)->Fields().nType;
    if (nType == 1 || nType == 2 || nType == 5 || nType == 6) ++nCount;
  }
  return nCount;
}

// Counts connected calls and those held by either side or by both. Calls that are still ringing or
// already ending are left out.
int32_t CKernel::GetEstablishedCallCount() {
  CSingleLock lock(m_pLock, TRUE);
  int32_t nCount = 0;
  for (int32_t nId = 0; nId < kChannels; ++nId) {
    IKernelCall* pCall = FindCall(nId);
    // A channel without a call is given state 0, so it needs no branch of its own.
    const int32_t nState = pCall ? pCall->Fields().nState : 0;
    if (nState == eCallLocalHeld || nState == eCallConnected || nState == eCallRemoteHeld ||
        nState == eCallLocalAndRemoteHeld)
      ++nCount;
  }
  return nCount;
}

// Counts only calls that ring on this side. Outgoing calls ringing at the other end have a
// different state and are not included.
int32_t CKernel::GetRingingCallCount() {
  CSingleLock lock(m_pLock, TRUE);
  int32_t nCount = 0;
  for (int32_t nId = 0; nId < kChannels; ++nId) {
    IKernelCall* pCall = FindCall(nId);
    if (pCall && pCall->Fields().nState == eCallLocalRinging) ++nCount;
  }
  return nCount;
}

int32_t CKernel::GetHeldCallCount() {
  CSingleLock lock(m_pLock, TRUE);
  int32_t nCount = 0;
  for (int32_t nId = 0; nId < kChannels; ++nId) {
    IKernelCall* pCall = FindCall(nId);
    // The call itself is asked, so this count follows the same rule as IsCallOnHold.
    if (pCall && pCall->IsOnHold()) ++nCount;
  }
  return nCount;
}

int32_t CKernel::GetFirstHeldCallId() {
  CSingleLock lock(m_pLock, TRUE);
  for (int32_t nId = 0; nId < kChannels; ++nId) {
    IKernelCall* pCall = FindCall(nId);
    if (pCall && pCall->IsOnHold()) return nId;
  }
  return 0;
}

// With several connected calls the lowest channel wins. -1 means none, because 0 is a valid
// channel.
int32_t CKernel::GetConnectedCallId() {
  CSingleLock lock(m_pLock, TRUE);
  for (int32_t nId = 0; nId < kChannels; ++nId) {
    IKernelCall* pCall = FindCall(nId);
    if (pCall && pCall->Fields().nState == eCallConnected) return nId;
  }
  return -1;
}

// The name must match exactly, and the call's state is not looked at, so a call that is ending can
// be found too. With two calls to the same party the lower channel is returned.
int32_t CKernel::FindCallByOtherPartyName(const CString& strName) {
  CSingleLock lock(m_pLock, TRUE);
  for (int32_t nId = 0; nId < kChannels; ++nId) {
    IKernelCall* pCall = FindCall(nId);
    if (pCall && pCall->Fields().strOtherPartyName == strName) return nId;
  }
  return -1;
}

// Goes to each single call in the table, whatever its state, and not just to the connected one.
void CKernel::ChangeAudioDevices(const CString& strInput, const CString& strOutput) {
  CSingleLock lock(m_pLock, TRUE);
  for (int32_t nId = 0; nId < kChannels; ++nId)
    if (IKernelCall* pCall = FindCall(nId)) pCall->ChangeAudioDevices(strInput, strOutput);
}

// The return value says whether the id is a click-to-call. If it is not, both texts keep their old
// contents.
bool CKernel::GetClick2CallNumbers(int32_t nId, CString& strA, CString& strB) {
  CSingleLock lock(m_pLock, TRUE);
  IKernelClick2Call* pClick2Call = FindClick2Call(nId);
  if (pClick2Call) pClick2Call->GetNumbers(strA, strB);
  return pClick2Call != nullptr;
}

bool CKernel::CopyClick2Call(int32_t nId, IHistoryClick2Call& record) {
  CSingleLock lock(m_pLock, TRUE);
  IKernelClick2Call* pClick2Call = FindClick2Call(nId);
  if (pClick2Call) pClick2Call->CopyRecord(record);
  return pClick2Call != nullptr;
}

bool CKernel::GetClick2CallEndCause(int32_t nId, int32_t& nCause) {
  CSingleLock lock(m_pLock, TRUE);
  IKernelClick2Call* pClick2Call = FindClick2Call(nId);
  if (pClick2Call) nCause = pClick2Call->GetEndCause();
  return pClick2Call != nullptr;
}

// The three session operations return nothing, so an id whose session has already gone is passed
// over without a sign.
void CKernel::AcceptSession(int32_t nId) {
  CSingleLock lock(m_pLock, TRUE);
  if (IP2PSessionObject* pSession = FindSession(nId)) pSession->Accept(0);
}

void CKernel::RejectSession(int32_t nId, int32_t nEndCause) {
  CSingleLock lock(m_pLock, TRUE);
  if (IP2PSessionObject* pSession = FindSession(nId)) pSession->Reject(nEndCause, 0);
}

void CKernel::CloseSession(int32_t nId, int32_t nEndCause) {
  CSingleLock lock(m_pLock, TRUE);
  if (IP2PSessionObject* pSession = FindSession(nId)) pSession->Close(nEndCause);
}

// The caller's message is changed: its type is overwritten with MT_SESSION_DATA, so the caller
// need not set one. If the session is missing or not yet established the message is left as it
// was, and false is returned.
bool CKernel::SendSessionMessage(int32_t nId, CVoipSignalingMessageV2& message) {
  CSingleLock lock(m_pLock, TRUE);
  IP2PSessionObject* pSession = FindSession(nId);
  if (pSession == nullptr || !pSession->IsEstablished(nullptr)) return false;
  message.m_ieHeaderV2.nMessageType = MT_SESSION_DATA;
  return pSession->SendMessage(message);
}

bool CKernel::GetSessionPeerName(int32_t nId, CString& strName) {
  CSingleLock lock(m_pLock, TRUE);
  IP2PSessionObject* pSession = FindSession(nId);
  if (pSession == nullptr) return false;
  strName = pSession->GetDisplayName();
  // The user name stands in when the peer gave no display name, so a window has something to show.
  if (strName.IsEmpty()) strName = pSession->GetPeerUserName();
  return true;
}

// Frees the channel only and does not delete the object in it. ReleaseCall does that for calls and
// click-to-calls.
void CKernel::ReleaseCallId(int32_t nId) {
  CSingleLock lock(m_pLock, TRUE);
  m_pTransport->ReleaseChannel(nId);
  PostEvent(evtSessionEnded);
}

// Deletes the call or click-to-call, so pointers to it must not be used afterwards. nGroupId
// becomes the id of a group that was removed along with its call, and -1 in every other case.
void CKernel::ReleaseCall(int32_t nId, int32_t& nGroupId) {
  CSingleLock lock(m_pLock, TRUE);
  nGroupId = -1;
  IKernelCallGroup* pGroup = nullptr;
  if (IKernelCall* pCall = FindCall(nId)) {
    // The group has to be read now, as the fields go away with the call below.
    pGroup = pCall->Fields().pGroup;
    // The channel is given up before the object is deleted, so the table does not keep a pointer
    // to freed memory.
    ReleaseCallId(nId);
    delete pCall;
  } else if (IKernelClick2Call* pClick2Call = FindClick2Call(nId)) {
    ReleaseCallId(nId);
    delete pClick2Call;
    return;
  }
  // The group hears of the loss only after the call is gone, by its id. When RemoveCall returns
  // true the group itself is finished. For example, if call 3 leaves group 65 and the result is
  // true, nGroupId becomes 65 and that group is taken off the list.
  if (pGroup && pGroup->RemoveCall(nId)) {
    // The id is copied first because the group should not be touched once the list has removed it.
    nGroupId = pGroup->GetId();
    if (m_pCallGroups) m_pCallGroups->Remove(nGroupId);
  }
}

// Empty unless logged on, even if a name is stored. GetOwnDisplayName makes no such check and
// returns its text in any state.
CString CKernel::GetUserName() {
  CSingleLock lock(m_pLock, TRUE);
  return m_eState == eStateLoggedOn ? m_strUserName : CString();
}

CString CKernel::GetOwnDisplayName() {
  CSingleLock lock(m_pLock, TRUE);
  return m_strOwnDisplayName;
}

uint32_t CKernel::GetServerSessionId() {
  CSingleLock lock(m_pLock, TRUE);
  return m_nSessionId;
}

// Sessions are tried before calls. A call gives its other party's name only for the four types
// listed, and with any other type the result is false and strName is untouched.
bool CKernel::GetPeerUserName(int32_t nId, CString& strName) {
  CSingleLock lock(m_pLock, TRUE);
  if (IP2PSessionObject* pSession = FindSession(nId)) {
    strName = pSession->GetPeerUserName();
    return true;
  }
  if (IKernelCall* pCall = FindCall(nId)) {
    const int32_t nType = pCall->Fields().nType;
    if (nType != 3 && nType != 4 && nType != 7 && nType != 12) return false;
    strName = pCall->Fields().strOtherPartyName;
    return true;
  }
  if (IKernelCallGroup* pGroup = FindCallGroup(nId)) return pGroup->GetPeerUserName(strName);
  return false;
}

// Finds the greeting of the logged-on user and first moves one left at the old place. strPath is
// written only when the file exists, so true means there is something to play.
bool CKernel::GetVoicemailGreetingFile(CString& strPath) {
  CSingleLock lock(m_pLock, TRUE);
  if (m_eState != eStateLoggedOn) return false;
  const Zel::Calls::TUserFileServices& files = m_services.files;
  // The user name passes through SafeFileNamePart because it becomes part of a file name.
  const CString strName = "Welcome_" + Zel::Kernel::SafeFileNamePart(m_strUserName) + ".wav";
  CString strFolder;
  // The folder function may not be set, so it is tested before it is called.
  if (!files.fnDataFolder || !files.fnDataFolder(strFolder)) return false;
  const CString strNewPath = Zel::Calls::JoinPath(strFolder, strName);
  // Old versions wrote the greeting next to the folder, its name glued to
  // the folder's.
  const CString strOldPath = strFolder + strName;
  if (files.pFiles->IsFile(strOldPath)) files.pFiles->RenameOver(strOldPath, strNewPath);
  // Checked after the move, so a rename that failed with no file at the new place ends in false
  // and not in a path to nothing.
  if (!files.pFiles->IsFile(strNewPath)) return false;
  strPath = strNewPath;
  return true;
}

uint8_t CKernel::GetP2PStatusByte() {
  CSingleLock lock(m_pLock, TRUE);
  return m_pTransport->GetStatusByte();
}

void CKernel::GetConnectionInfo(int32_t& nMethod, CString& strAddress, bool& bFlag, CString& strPublicAddress,
                                uint32_t& nValue) {
  // The outputs are cleared before the state is checked, so a caller gets defined values when
  // logged off as well.
  nMethod = 0;
  strAddress.Empty();
  bFlag = false;
  strPublicAddress.Empty();
  nValue = 0;
  CSingleLock lock(m_pLock, TRUE);
  if (m_eState != eStateLoggedOn) return;
  nMethod = m_pTransport->GetCommunicationMethod();
  const TTransportAddressRecord record = m_pTransport->GetAddressRecord();
  strAddress = record.strText;
  nValue = record.nNatType;
  // The flag and the public address are filled in for TCP only. With any other method they stay
  // false and empty, while the address text and NAT type are already set.
  if (nMethod != IKernelTransport::eTcp) return;
  bFlag = m_pTransport->GetConnectionFlag();
  // The address is read byte by byte as it lies in memory, and the first byte is printed first.
  // That is right for an address kept in network order, whatever the byte order of the machine.
  const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(&record.nPublicAddress);
  strPublicAddress.Format("%u.%u.%u.%u", pBytes[0], pBytes[1], pBytes[2], pBytes[3]);
}
