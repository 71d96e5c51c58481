/*
 * Transfers display pictures between users, with one object per peer-to-peer session on either
 * side. The download opens a session, waits for the peer's file offer and accepts or rejects it;
 * the upload accepts an incoming session and sends the user's own picture once the connection has
 * settled. Neither object is deleted by its creator after a successful start: a finished or failed
 * transfer closes the session, and the session's change to eStateNone deletes the object. Sessions
 * are looked up by id at each use, because they free themselves.
 */
#include "dialogs/display_picture_exchange.h"

#include "base/versionnumber.h"
#include "signalling/message_types.h"

namespace {

constexpr uint32_t kPictureSession = CP2PSession::eTypePictures;
constexpr int32_t kCloseReason = 1;
constexpr int32_t kSendAcceptTimeoutMs = 2000;

// A session calls its state observers in the order they were added, from a
// copy of the list, and frees itself after the last call for state 0. An
// object that frees its transfer on state 0 must therefore be called after
// the transfer's own observer: it moves itself to the end of the list once
// the transfer has attached.
void ObserveLast(CP2PSession* pSession, CP2PSession::TStateObserver pfn, void* pContext) {
  // Removing the observer first turns the add into a move to the end, with no second entry that
  // would call the object twice.
  pSession->RemoveStateObserver(pfn, pContext);
  pSession->AddStateObserver(pfn, pContext);
}

}  // namespace

// --- Download -----------------------------------------------------------------------

CDisplayPictureDownload::CDisplayPictureDownload(const TDisplayPictureServices& services, const CString& strUserName)
    : m_services(services),
      m_strUserName(strUserName),
      m_pTransfer(std::make_unique<CFileTransfer>(nullptr, services.pHost, OnTransferEvent, this)) {
  m_pTransfer->SetMaxOfferSize(kMaxPictureBytes - 1);
}

CDisplayPictureDownload::~CDisplayPictureDownload() = default;

// Returns null when the session cannot be started. Otherwise the object belongs to the session's
// life and the returned pointer is good only until the session reaches eStateNone.
CDisplayPictureDownload* CDisplayPictureDownload::Start(const TDisplayPictureServices& services,
                                                        const CString& strUserName) {
  // Held during the whole set-up, so another thread that takes the session lock finds the
  // observers and the id in place.
  CP2PLockScope lock(services.pHost->SessionLock());
  auto* pSelf = new CDisplayPictureDownload(services, strUserName);
  // No window: the session reports only to this object.
  auto* pSession = new CP2PSession(services.pHost, nullptr, 0);
  // The observers are added before StartOutbound, so nothing reported while the session starts is
  // missed.
  pSession->AddMessageObserver(OnSessionMessage, pSelf);
  pSession->AddStateObserver(OnSessionState, pSelf);
  pSession->SetMinimumPeerVersion(MinimumPicturePeerVersion());
  int32_t nId = -1;
  if (!pSession->StartOutbound(kPictureSession, strUserName, "", nId, 0)) {
    // A session that did not start will not end by itself, so both objects are freed here.
    delete pSession;
    delete pSelf;
    return nullptr;
  }
  pSelf->m_nSessionId = nId;
  return pSelf;
}

void CDisplayPictureDownload::CloseSession() {
  // The session may already be gone, in which case there is nothing left to close.
  if (CP2PSession* pSession = m_services.pHost->FindSession(m_nSessionId)) pSession->Close(kCloseReason);
}

void CDisplayPictureDownload::OnSessionMessage(void* pContext, int32_t nSessionId,
                                               const CVoipSignalingMessageV2& message) {
  auto* pSelf = static_cast<CDisplayPictureDownload*>(pContext);
  if (message.m_ieHeaderV2.nMessageType != MT_FILE_START) return;
  // A transfer that has left eNull is already handling an offer, so further start messages are
  // ignored.
  if (pSelf->m_pTransfer->GetState() != CFileTransfer::eNull) return;  // one picture a session
  pSelf->m_nSessionId = nSessionId;
  pSelf->m_pTransfer->OnRemoteStart(nSessionId, message);
}

void CDisplayPictureDownload::OnSessionState(void* pContext, int32_t, int32_t, int32_t nNewState) {
  // The object is gone after this, and with it the transfer it owns; nothing may touch pSelf
  // afterwards.
  if (nNewState == CP2PSession::eStateNone) delete static_cast<CDisplayPictureDownload*>(pContext);
}

// Decides on the offer and ends the session when the transfer is over. Failure and completion both
// close the session, which later leads to the deletion in OnSessionState.
void CDisplayPictureDownload::OnTransferEvent(void* pContext, int32_t nCode, const void* pData) {
  auto* pSelf = static_cast<CDisplayPictureDownload*>(pContext);
  switch (nCode) {
    case CFileTransfer::eCodeOffer: {
      CP2PSession* pSession = pSelf->m_services.pHost->FindSession(pSelf->m_nSessionId);
      // When the offer is reported the transfer has attached itself to the session, so this is the
      // moment to move behind it.
      if (pSession) ObserveLast(pSession, OnSessionState, pSelf);
      int32_t nState = 0;
      // Being established is not enough, as the session may run through the server; only
      // eConnectedDirect counts as direct.
      const bool bDirect = pSession && pSession->IsEstablished(&nState) && nState == CP2PSession::eConnectedDirect;
      // Any other connection needs the user's consent, and a missing callback counts as a refusal.
      const bool bAllowed = bDirect || (pSelf->m_services.fnThroughServerAllowed && pSelf->m_services.fnThroughServerAllowed());
      const auto* pOffer = static_cast<const TFileOffer*>(pData);
      CString strPath;
      // The size limit is exclusive: an offer of exactly kMaxPictureBytes is rejected. The path is
      // asked for last, so that callback runs only for an offer that passed the other tests.
      if (bAllowed && pOffer && pOffer->nFileSize < kMaxPictureBytes && pSelf->m_services.fnContactPicturePath &&
          pSelf->m_services.fnContactPicturePath(pSelf->m_strUserName, strPath)) {
        pSelf->m_pTransfer->Accept(strPath);
      } else {
        pSelf->m_pTransfer->Reject();
      }
      break;
    }
    case CFileTransfer::eCodeFailed:
      pSelf->CloseSession();
      break;
    case CFileTransfer::eCodeCompleted:
      // Asked at completion and not at the offer, so no arrival is announced for someone who is no
      // longer a contact by then.
      if (pSelf->m_services.fnIsUserContact && pSelf->m_services.fnIsUserContact(pSelf->m_strUserName) &&
          pSelf->m_services.fnPictureArrived) {
        pSelf->m_services.fnPictureArrived(pSelf->m_strUserName);
      }
      pSelf->CloseSession();
      break;
    default:
      break;
  }
}

// --- Upload -------------------------------------------------------------------------

CDisplayPictureUpload::CDisplayPictureUpload(const TDisplayPictureServices& services)
    : m_services(services),
      m_pTransfer(std::make_unique<CFileTransfer>(nullptr, services.pHost, OnTransferEvent, this)) {}

CDisplayPictureUpload::~CDisplayPictureUpload() = default;

CDisplayPictureUpload* CDisplayPictureUpload::Accept(const TDisplayPictureServices& services, int32_t nSessionId) {
  CP2PLockScope lock(services.pHost->SessionLock());
  CP2PSession* pSession = services.pHost->FindSession(nSessionId);
  if (!pSession) return nullptr;
  auto* pSelf = new CDisplayPictureUpload(services);
  pSelf->m_nSessionId = nSessionId;
  // Observing before Accept means a state change during the call still reaches this object.
  pSession->AddStateObserver(OnSessionState, pSelf);
  pSession->Accept(0);
  return pSelf;
}

// Turns the session down without creating an upload object; false means the session no longer
// exists.
bool CDisplayPictureUpload::Reject(const TDisplayPictureServices& services, int32_t nSessionId, int32_t nReason) {
  CP2PLockScope lock(services.pHost->SessionLock());
  CP2PSession* pSession = services.pHost->FindSession(nSessionId);
  if (!pSession) return false;
  pSession->Reject(nReason, 0);
  return true;
}

void CDisplayPictureUpload::CloseSession() {
  if (CP2PSession* pSession = m_services.pHost->FindSession(m_nSessionId)) pSession->Close(kCloseReason);
}

void CDisplayPictureUpload::SendPicture() {
  // SendPicture can be reached from two connection states, for instance a direct connection after
  // a failed probe, and the flag limits it to one attempt.
  if (m_bSent) return;
  m_bSent = true;
  CString strPath;
  // Without a picture of the user's own there is nothing to send, so the session is closed instead
  // of left open.
  if (!m_services.fnOwnPicturePath || !m_services.fnOwnPicturePath(strPath)) {
    CloseSession();
    return;
  }
  m_pTransfer->Start(m_nSessionId, strPath, kSendAcceptTimeoutMs);
  // This has to follow Start, which attaches the transfer to the session; moved earlier, this
  // object would be called first on state 0 and free the transfer before the transfer's own
  // observer ran.
  if (CP2PSession* pSession = m_services.pHost->FindSession(m_nSessionId)) ObserveLast(pSession, OnSessionState, this);
}

// Drives the upload by connection state: a direct connection sends at once, a failed probe sends
// only with consent to use the server, and other states are waited out.
void CDisplayPictureUpload::OnSessionState(void* pContext, int32_t, int32_t, int32_t nNewState) {
  auto* pSelf = static_cast<CDisplayPictureUpload*>(pContext);
  switch (nNewState) {
    case CP2PSession::eStateNone:
      delete pSelf;
      break;
    case CP2PSession::eConnectedDirect:
      pSelf->SendPicture();
      break;
    case CP2PSession::eConnectedProbeFailed:  // on through the server
      if (pSelf->m_services.fnThroughServerAllowed && pSelf->m_services.fnThroughServerAllowed()) {
        pSelf->SendPicture();
      } else {
        pSelf->CloseSession();
      }
      break;
    default:
      break;
  }
}

void CDisplayPictureUpload::OnTransferEvent(void* pContext, int32_t nCode, const void*) {
  auto* pSelf = static_cast<CDisplayPictureUpload*>(pContext);
  // Success and failure end alike: closing the session leads to eStateNone, where OnSessionState
  // deletes this object.
  if (nCode == CFileTransfer::eCodeFailed || nCode == CFileTransfer::eCodeCompleted) pSelf->CloseSession();
}
