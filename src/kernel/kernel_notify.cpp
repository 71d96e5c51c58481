// How the kernel tells the windows: the kernel message to the main window,
// the state message to the observers, the answers of pending requests and
// of account requests. Heap objects in lparam belong to the receiver once
// sent; when a send fails, the kernel deletes what it made.
#include "kernel/kernel.h"

namespace {

constexpr uint16_t kLastRequestId = 59999;

uint16_t NextRequestId(uint16_t nId) { return nId >= kLastRequestId ? 1 : uint16_t(nId + 1); }

}  // namespace

void TAccountRequestState::Answer(IKernelWindows& windows, const CVoipSignalingMessageV2& reply) {
  if (hWindow == nullptr || !windows.IsWindow(hWindow) || !windows.IsWindowVisible(hWindow)) return;
  auto* pCopy = new CVoipSignalingMessageV2(reply);
  if (!windows.SendNotify(hWindow, nMessage, 0, reinterpret_cast<intptr_t>(pCopy))) delete pCopy;
}

bool CKernel::Notify(int32_t nCode) { return NotifyValue(nCode, 0); }

bool CKernel::NotifyValue(int32_t nCode, intptr_t nValue) {
  const TWindowHandle hWindow = m_hMainWindow;
  if (hWindow == nullptr || !m_pWindows->IsWindow(hWindow)) return false;
  return m_pWindows->SendNotify(hWindow, m_nKernelMessage, uintptr_t(nCode), nValue);
}

template <class T>
bool CKernel::NotifyObject(int32_t nCode, T* pObject) {
  const bool bSent = NotifyValue(nCode, reinterpret_cast<intptr_t>(pObject));
  if (!bSent) delete pObject;
  return bSent;
}

bool CKernel::NotifyMessage(int32_t nCode, const CVoipSignalingMessageV2* pMessage) {
  if (m_hMainWindow == nullptr || !m_pWindows->IsWindow(m_hMainWindow)) return false;
  if (pMessage == nullptr) return NotifyValue(nCode, 0);
  return NotifyObject(nCode, new CVoipSignalingMessageV2(*pMessage));
}

bool CKernel::NotifyText(int32_t nCode, const CString& strText) {
  if (m_hMainWindow == nullptr || !m_pWindows->IsWindow(m_hMainWindow)) return false;
  return NotifyObject(nCode, new CString(strText));
}

bool CKernel::NotifyCell(int32_t nCode, int32_t nValue) {
  if (m_hMainWindow == nullptr || !m_pWindows->IsWindow(m_hMainWindow)) return false;
  return NotifyObject(nCode, new int32_t(nValue));
}

// The records the server-message handler sends.
template bool CKernel::NotifyObject<TPresenceChange>(int32_t, TPresenceChange*);
template bool CKernel::NotifyObject<TContactChange>(int32_t, TContactChange*);
template bool CKernel::NotifyObject<CContact>(int32_t, CContact*);
template bool CKernel::NotifyObject<CContactGroup>(int32_t, CContactGroup*);

void CKernel::RegisterObserver(bool bAdd, TWindowHandle hWindow, uint32_t nMessage) {
  CSingleLock lock(m_pLock, TRUE);
  if (bAdd) {
    m_observerWindows.push_back(hWindow);
    m_observerMessages.push_back(nMessage);
    return;
  }
  for (size_t i = 0; i < m_observerWindows.size(); ++i) {
    if (m_observerWindows[i] != hWindow) continue;
    m_observerWindows.erase(m_observerWindows.begin() + ptrdiff_t(i));
    m_observerMessages.erase(m_observerMessages.begin() + ptrdiff_t(i));
    return;
  }
}

void CKernel::NotifyObservers(EConnectionState eState) {
  for (size_t i = 0; i < m_observerWindows.size(); ++i)
    if (m_pWindows->IsWindow(m_observerWindows[i]))
      m_pWindows->SendNotify(m_observerWindows[i], m_observerMessages[i], uintptr_t(eState), 0);
}

// Takes the first id from the counter on that no request holds; after a
// whole round of held ids there is none.
bool CKernel::RegisterRequest(TWindowHandle hWindow, uint32_t nMessage, uint32_t nTimeoutMs, int32_t nAnswersExpected,
                              uint32_t& nRequestId) {
  uint16_t nId = m_nNextRequestId;
  Zel::Tables::TPendingRequest* pHeld = nullptr;
  for (uint32_t nTried = 0; m_requests.FindDataPtr(nId, pHeld); nId = NextRequestId(nId))
    if (++nTried >= kLastRequestId) return false;
  const Zel::Tables::TPendingRequest request{nId, hWindow, nMessage, nTimeoutMs, nAnswersExpected};
  if (!m_requests.Insert(nId, request, 1)) return false;
  ArmRequestTimer(nId, nTimeoutMs);
  nRequestId = nId;
  m_nNextRequestId = NextRequestId(nId);
  return true;
}

void CKernel::ArmRequestTimer(uint32_t nRequestId, uint32_t nTimeoutMs) {
  m_timers.SetTimer(tmrRequest, nRequestId, 0, 0, nTimeoutMs + m_services.timings.nRequestGraceMs, false);
}

bool CKernel::SendRequest(TWindowHandle hWindow, uint32_t nMessage, uint32_t& nRequestId,
                          CVoipSignalingMessageV2& request, uint32_t nTimeoutMs, int32_t nAnswersExpected) {
  CSingleLock lock(m_pLock, TRUE);
  if (m_eState != eStateLoggedOn) return false;
  if (!RegisterRequest(hWindow, nMessage, nTimeoutMs, nAnswersExpected, nRequestId)) return false;
  request.m_ieQueryIdV1.nValue = nRequestId;
  request.SetPresent(CVoipSignalingMessageV2::eQueryIdV1);
  return SendOwn(request);
}

bool CKernel::IsRequestPending(uint32_t nRequestId) {
  CSingleLock lock(m_pLock, TRUE);
  Zel::Tables::TPendingRequest* pRequest = nullptr;
  return m_requests.FindDataPtr(nRequestId, pRequest) != 0;
}

bool CKernel::CancelRequest(uint32_t nRequestId) {
  CSingleLock lock(m_pLock, TRUE);
  m_timers.KillTimer(tmrRequest, nRequestId, 0, 0);
  return m_requests.Delete(nRequestId) != 0;
}

void CKernel::AnswerRequest(uint32_t nRequestId, const CVoipSignalingMessageV2& reply) {
  m_timers.KillTimer(tmrRequest, nRequestId, 0, 0);
  Zel::Tables::TPendingRequest* pRequest = nullptr;
  if (!m_requests.FindDataPtr(nRequestId, pRequest)) return;
  const TWindowHandle hWindow = pRequest->m_hWindow;
  if (hWindow != nullptr && m_pWindows->IsWindow(hWindow)) {
    auto* pCopy = new CVoipSignalingMessageV2(reply);
    if (m_pWindows->SendNotify(hWindow, pRequest->m_nMessage, uintptr_t(nRequestId) << 16,
                               reinterpret_cast<intptr_t>(pCopy))) {
      // Only an answer that reached its window counts.
      if (pRequest->m_nRetries != -1) --pRequest->m_nRetries;
    } else {
      delete pCopy;
    }
  }
  if (pRequest->m_nRetries == 0)
    CancelRequest(nRequestId);
  else
    ArmRequestTimer(nRequestId, pRequest->m_nTimeoutMs);
}

void CKernel::AnswerRequestTimeout(uint32_t nRequestId) {
  Zel::Tables::TPendingRequest* pRequest = nullptr;
  if (!m_requests.FindDataPtr(nRequestId, pRequest)) return;
  if (pRequest->m_hWindow != nullptr && m_pWindows->IsWindow(pRequest->m_hWindow))
    m_pWindows->SendNotify(pRequest->m_hWindow, pRequest->m_nMessage, (uintptr_t(nRequestId) << 16) + 1, 0);
  m_requests.Delete(nRequestId);
}

bool CKernel::ChangeEmail(TWindowHandle hWindow, uint32_t nMessage, const CString& strEmail) {
  CSingleLock lock(m_pLock, TRUE);
  if (m_eState != eStateLoggedOn) return false;
  m_account.Await(m_account.bEmailChangePending, hWindow, nMessage);
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_SUBMIT_EMAIL;
  message.m_ieEmailAddressV1.strText = strEmail;
  message.SetPresent(CVoipSignalingMessageV2::eEmailAddressV1);
  FillMachineFields(message, nullptr);
  SendOwn(message);
  StartTimer(tmrEmailChange);
  return true;
}

bool CKernel::SendMailRequest(TWindowHandle hWindow, uint32_t nMessage,
                              const Zel::Ng::Signalling::TSignalingValues::IEMailRequestV1& request) {
  CSingleLock lock(m_pLock, TRUE);
  if (m_eState != eStateLoggedOn) return false;
  m_account.Await(m_account.bMailRequestPending, hWindow, nMessage);
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_MAIL_REQUEST;
  message.m_ieMailRequestV1 = request;
  message.SetPresent(CVoipSignalingMessageV2::eMailRequestV1);
  return SendOwn(message);
}

void CKernel::CancelMailRequest() {
  CSingleLock lock(m_pLock, TRUE);
  m_account.bMailRequestPending = false;
}
