#include "p2p/file_transfer.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "base/md5.h"
#include "base/zelbase.h"
#include "p2p/file_names.h"
#include "p2p/p2p_session.h"

namespace {

// Transfer ids of the senders of this process.
std::atomic<uint32_t> g_nNextTransferId{0};

constexpr uint32_t kAccepted = 1;
constexpr uint32_t kRefused = 45;
constexpr uint32_t kRefusalCause = 24;

const char* StateText(int32_t nState) {
  static const char* const apszNames[] = {"Null",    "WaitForRmtAccept", "WaitForLclAccept",
                                          "Sending", "Receiving",        "Finished"};
  return nState >= 0 && nState <= 5 ? apszNames[nState] : "Unknown";
}

const char* EventText(int32_t nEvent) {
  static const char* const apszNames[] = {"Lcl_Start,", "Lcl_Cancel,",  "Lcl_Reject,", "Lcl_Accept,",
                                          "Rmt_Start,", "Rmt_Accept,",  "Rmt_Reject,", "Rmt_Cancel,",
                                          "Rmt_Data,",  "Rmt_DataAck,", "Disconnect,", "AcceptTimeout,"};
  return nEvent >= 0 && nEvent <= 11 ? apszNames[nEvent] : "Unknown";
}

}  // namespace

CFileTransfer::CFileTransfer(CZelBase* pTrace, IP2PSessionHost* pHost, FileTransferCallback pfnCompletion,
                             void* pContext)
    : m_pfnCompletion(pfnCompletion), m_pContext(pContext), m_pHost(pHost), m_pTrace(pTrace) {}

CFileTransfer::~CFileTransfer() {
  CP2PLockScope lock(m_pHost->SessionLock());
  if (m_bTimerSet) m_pHost->KillTransferTimer(this);
  if (m_nState != eFinished && m_nState != eNull) {
    // Deleted while running: the session forgets it, a partial file goes.
    if (CP2PSession* pSession = m_pHost->FindSession(m_nSessionId)) {
      pSession->RemoveStateObserver(OnSessionState, this);
      pSession->RemoveMessageObserver(OnSessionMessage, this);
    }
    CloseFile();
    if (!m_bOutbound) DeleteTempFile();
  }
}

// --- Entry points -----------------------------------------------------------------

void CFileTransfer::Start(int32_t nSessionId, const CString& strPath, int32_t nAcceptTimeoutMs) {
  CP2PLockScope lock(m_pHost->SessionLock());
  m_bOutbound = true;
  m_nTransferId = g_nNextTransferId++;
  m_nSessionId = nSessionId;
  m_strPath = strPath;
  m_nAcceptTimeoutMs = nAcceptTimeoutMs;
  OnEvent(Lcl_Start);
}

void CFileTransfer::OnRemoteStart(int32_t nSessionId, const CVoipSignalingMessageV2& message) {
  CP2PLockScope lock(m_pHost->SessionLock());
  m_nSessionId = nSessionId;
  // The completion function may delete the transfer: nothing follows the event.
  m_pCurrentMessage = &message;
  OnEvent(Rmt_Start);
}

void CFileTransfer::Cancel() {
  CP2PLockScope lock(m_pHost->SessionLock());
  OnEvent(Lcl_Cancel);
}

void CFileTransfer::Reject() {
  CP2PLockScope lock(m_pHost->SessionLock());
  OnEvent(Lcl_Reject);
}

void CFileTransfer::Accept(const CString& strTargetPath) {
  CP2PLockScope lock(m_pHost->SessionLock());
  m_strPath = strTargetPath;
  OnEvent(Lcl_Accept);
}

void CFileTransfer::OnAcceptTimeout() {
  CP2PLockScope lock(m_pHost->SessionLock());
  m_bTimerSet = false;
  OnEvent(AcceptTimeout);
}

void CFileTransfer::OnSessionState(void* pContext, int32_t, int32_t, int32_t nNewState) {
  auto* pSelf = static_cast<CFileTransfer*>(pContext);
  if (nNewState < CP2PSession::eConnectedViaServer || nNewState > CP2PSession::eConnectedProbeFailed)
    pSelf->OnEvent(Disconnect);
}

void CFileTransfer::OnSessionMessage(void* pContext, int32_t, const CVoipSignalingMessageV2& message) {
  using M = CVoipSignalingMessageV2;
  auto* pSelf = static_cast<CFileTransfer*>(pContext);
  if (!message.IsPresent(M::eFileIdV2) || message.m_ieFileIdV2.bOutbound == pSelf->m_bOutbound ||
      message.m_ieFileIdV2.nTransferId != pSelf->m_nTransferId)
    return;
  EEvent eEvent;
  switch (message.m_ieHeaderV2.nMessageType) {
    case MT_FILE_ANSWER:
      eEvent = message.IsPresent(M::eResultV1) && message.m_ieResultV1.nCode == kAccepted ? Rmt_Accept : Rmt_Reject;
      break;
    case MT_FILE_CANCEL:
      eEvent = Rmt_Cancel;
      break;
    case MT_FILE_DATA:
      if (!message.IsPresent(M::eBinaryDataV1)) return;
      eEvent = Rmt_Data;
      break;
    case MT_FILE_DATA_ACK:
      eEvent = Rmt_DataAck;
      break;
    default:
      return;
  }
  pSelf->m_pCurrentMessage = &message;
  pSelf->OnEvent(eEvent);
}

// --- The state machine ------------------------------------------------------------

void CFileTransfer::OnEvent(EEvent eEvent) {
  if (m_pTrace != nullptr)
    m_pTrace->Trace("FILETRANSFER[%d]: event=%s state=%s", int(m_nTransferId), EventText(eEvent), StateText(m_nState));
  if (m_nState == eFinished) return;
  if (!HandleEvent(eEvent) && m_pTrace != nullptr)
    m_pTrace->Trace("FILETRANSFER[%d]: previous event %s not handled in state", int(m_nTransferId), EventText(eEvent));
}

void CFileTransfer::SetState(int32_t nState) {
  if (nState == m_nState) return;
  if (m_pTrace != nullptr)
    m_pTrace->Trace("FILETRANSFER[%d]: statechange old=%s new=%s", int(m_nSessionId), StateText(m_nState),
                    StateText(nState));
  m_nState = nState;
  if (nState != eFinished) return;
  if (CP2PSession* pSession = m_pHost->FindSession(m_nSessionId)) {
    pSession->RemoveStateObserver(OnSessionState, this);
    pSession->RemoveMessageObserver(OnSessionMessage, this);
  }
}

void CFileTransfer::Complete(int32_t nCode, const void* pData) {
  if (m_pfnCompletion != nullptr) m_pfnCompletion(m_pContext, nCode, pData);
}

void CFileTransfer::Finish(int32_t nCode) {
  SetState(eFinished);
  Complete(nCode, nullptr);
}

void CFileTransfer::AbortSend() {
  SendFileMessage(MT_FILE_CANCEL);
  CloseFile();
  Finish(eCodeFailed);
}

void CFileTransfer::AbortReceive(bool bSendCancel) {
  if (bSendCancel) SendFileMessage(MT_FILE_CANCEL);
  CloseFile();
  DeleteTempFile();
  Finish(eCodeFailed);
}

bool CFileTransfer::HandleEvent(EEvent eEvent) {
  switch (m_nState) {
    case eNull:
      if (eEvent == Lcl_Start) {
        if (AttachToSession() && OpenSourceFile()) {
          SendStart();
          if (m_nAcceptTimeoutMs != -1) {
            m_pHost->SetTransferTimer(this, uint32_t(m_nAcceptTimeoutMs));
            m_bTimerSet = true;
          }
          SetState(eWaitForRmtAccept);
        } else {
          CloseFile();
          Finish(eCodeFailed);
        }
        return true;
      }
      if (eEvent == Rmt_Start) {
        if (TakeOffer()) {
          SetState(eWaitForLclAccept);
          const TFileOffer offer{m_strFileName.GetString(), m_nFileSize};
          Complete(eCodeOffer, &offer);
        } else {
          SendAnswer(false);
          Finish(eCodeFailed);
        }
        return true;
      }
      return false;
    case eWaitForRmtAccept:
      switch (eEvent) {
        case Lcl_Cancel:
        case AcceptTimeout:
          SendFileMessage(MT_FILE_CANCEL);
          [[fallthrough]];
        case Rmt_Reject:
        case Disconnect:
          if (m_bTimerSet) m_pHost->KillTransferTimer(this);
          m_bTimerSet = false;
          CloseFile();
          Finish(eCodeFailed);
          return true;
        case Rmt_Accept:
          if (m_bTimerSet) m_pHost->KillTransferTimer(this);
          m_bTimerSet = false;
          SetState(eSending);
          if (!SendData()) {
            AbortSend();
          }
          return true;
        default:
          return false;
      }
    case eWaitForLclAccept:
      switch (eEvent) {
        case Lcl_Reject:
          SendAnswer(false);
          Finish(eCodeFailed);
          return true;
        case Lcl_Accept:
          if (OpenTempFile()) {
            SendAnswer(true);
            SetState(eReceiving);
          } else {
            SendAnswer(false);
            Finish(eCodeFailed);
          }
          return true;
        case Rmt_Cancel:
        case Disconnect:
          Finish(eCodeFailed);
          return true;
        default:
          return false;
      }
    case eSending:
      switch (eEvent) {
        case Lcl_Cancel:
          SendFileMessage(MT_FILE_CANCEL);
          [[fallthrough]];
        case Rmt_Cancel:
        case Disconnect:
          CloseFile();
          Finish(eCodeFailed);
          return true;
        case Rmt_DataAck:
          if (IsComplete()) {
            CloseFile();
            Finish(eCodeCompleted);
          } else if (SendData()) {
            Complete(eCodeBlock, nullptr);
          } else {
            AbortSend();
          }
          return true;
        default:
          return false;
      }
    case eReceiving:
      switch (eEvent) {
        case Lcl_Cancel:
          AbortReceive(true);
          return true;
        case Rmt_Cancel:
        case Disconnect:
          AbortReceive(false);
          return true;
        case Rmt_Data:
          // The block is on disk before it is acknowledged; one that cannot
          // be written, or runs past the announced size, ends the transfer.
          if (!WriteData()) {
            AbortReceive(true);
            return true;
          }
          if (!IsComplete()) {
            SendFileMessage(MT_FILE_DATA_ACK);
            Complete(eCodeBlock, nullptr);
            return true;
          }
          // The last block: the file is in place before the sender hears
          // that it arrived, so that a failed move is no success there.
          CloseFile();
          if (!MoveToTarget()) {
            AbortReceive(true);
            return true;
          }
          SendFileMessage(MT_FILE_DATA_ACK);
          Finish(eCodeCompleted);
          return true;
        default:
          return false;
      }
    default:
      return false;
  }
}

// --- Steps ------------------------------------------------------------------------

bool CFileTransfer::AttachToSession() {
  CP2PSession* pSession = m_pHost->FindSession(m_nSessionId);
  if (pSession == nullptr || !pSession->IsEstablished()) return false;
  pSession->AddStateObserver(OnSessionState, this);
  pSession->AddMessageObserver(OnSessionMessage, this);
  return true;
}

bool CFileTransfer::OpenSourceFile() {
  if (!m_file.Open(m_strPath, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary)) return false;
  const ULONGLONG nLength = m_file.GetLength();
  if (nLength == ULONGLONG(-1) || nLength > UINT32_MAX) return false;  // the offer counts in 32 bits
  m_nFileSize = uint32_t(nLength);
  const int nSlash = std::max(m_strPath.ReverseFind('\\'), m_strPath.ReverseFind('/'));
  m_strFileName = m_strPath.Mid(nSlash + 1);
  return true;
}

bool CFileTransfer::TakeOffer() {
  using M = CVoipSignalingMessageV2;
  CP2PSession* pSession = m_pHost->FindSession(m_nSessionId);
  const M* pMessage = m_pCurrentMessage;
  if (pSession == nullptr || !pSession->IsEstablished() || pMessage == nullptr ||
      pMessage->m_ieHeaderV2.nMessageType != MT_FILE_START || !pMessage->IsPresent(M::eFileIdV2))
    return false;
  m_bOutbound = false;
  m_nTransferId = pMessage->m_ieFileIdV2.nTransferId;
  if (!pMessage->IsPresent(M::eFileSizeV1) || !pMessage->IsPresent(M::eFilenameV1)) return false;
  m_nFileSize = pMessage->m_ieFileSizeV1.nValue;
  if (m_nFileSize > m_nMaxOfferSize) return false;
  m_strFileName = SanitizedBaseName(pMessage->m_ieFilenameV1.strText);
  pSession->AddStateObserver(OnSessionState, this);
  pSession->AddMessageObserver(OnSessionMessage, this);
  return true;
}

bool CFileTransfer::OpenTempFile() {
  const DWORD dwNeeded = ::GetTempPathA(0, nullptr);
  if (dwNeeded == 0) return false;
  std::vector<char> folder(dwNeeded + 1);
  if (::GetTempPathA(DWORD(folder.size()), folder.data()) != dwNeeded - 1) return false;
  CString strKey;
  strKey.Format("%s_%s_%u", m_pHost->CallDisplayName(m_nSessionId).GetString(), m_strFileName.GetString(),
                m_nTransferId);
  CString strDigest;
  CMD5Checksum::HexDigestOfText(strKey, strDigest);
  m_strTempPath.Format("%s%s.dat", folder.data(), strDigest.GetString());
  if (!m_file.Open(m_strTempPath, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite | CFile::typeBinary)) {
    m_strTempPath.Empty();
    return false;
  }
  m_nBytesDone = 0;
  return true;
}

bool CFileTransfer::SendData() {
  // A read that fails is not a short block: the transfer ends.
  DWORD dwRead = 0;
  if (m_nBytesDone < m_nFileSize && !ReadFile(m_file.m_hFile, m_abBlock, kBlockBytes, &dwRead, nullptr)) return false;
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_FILE_DATA;
  message.m_ieBinaryDataV1.abData.assign(m_abBlock, m_abBlock + dwRead);
  message.SetPresent(CVoipSignalingMessageV2::eBinaryDataV1);
  SendFileMessage(message);
  m_nBytesDone += kBlockBytes;
  return true;
}

bool CFileTransfer::WriteData() {
  const std::vector<uint8_t>& data = m_pCurrentMessage->m_ieBinaryDataV1.abData;
  if (data.size() > kBlockBytes || data.size() > size_t(m_nFileSize - m_nBytesDone)) return false;
  if (!data.empty() && !m_file.Write(data.data(), UINT(data.size()))) return false;
  m_nBytesDone += uint32_t(data.size());
  return true;
}

bool CFileTransfer::MoveToTarget() {
  if (!MoveFileExA(m_strTempPath, m_strPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) return false;
  m_strTempPath.Empty();
  return true;
}

void CFileTransfer::DeleteTempFile() {
  if (m_strTempPath.IsEmpty()) return;
  DeleteFileA(m_strTempPath);
  m_strTempPath.Empty();
}

// --- Messages ---------------------------------------------------------------------

bool CFileTransfer::SendFileMessage(CVoipSignalingMessageV2& message) {
  CP2PSession* pSession = m_pHost->FindSession(m_nSessionId);
  if (pSession == nullptr) return false;
  message.m_ieFileIdV2.bOutbound = m_bOutbound;
  message.m_ieFileIdV2.nTransferId = m_nTransferId;
  message.SetPresent(CVoipSignalingMessageV2::eFileIdV2);
  return pSession->SendMessage(message);
}

void CFileTransfer::SendFileMessage(int32_t nType) {
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = nType;
  SendFileMessage(message);
}

void CFileTransfer::SendStart() {
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_FILE_START;
  message.m_ieFilenameV1.strText = m_strFileName;
  message.SetPresent(CVoipSignalingMessageV2::eFilenameV1);
  message.m_ieFileSizeV1.nValue = m_nFileSize;
  message.SetPresent(CVoipSignalingMessageV2::eFileSizeV1);
  SendFileMessage(message);
}

// The acceptance, or the refusal with its cause.
void CFileTransfer::SendAnswer(bool bAccept) {
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_FILE_ANSWER;
  message.m_ieResultV1.nCode = bAccept ? kAccepted : kRefused;
  message.SetPresent(CVoipSignalingMessageV2::eResultV1);
  if (!bAccept) {
    message.m_ieEndCauseV1.nCause = kRefusalCause;
    message.SetPresent(CVoipSignalingMessageV2::eEndCauseV1);
  }
  SendFileMessage(message);
}
