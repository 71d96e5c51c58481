// CFileTransfer: one file sent to another user, or received from one, over
// an established P2P session. The file travels in blocks of at most 8,192
// bytes, each acknowledged before the next goes (stop and wait). The offer
// carries the file's name and size; the receiver writes each block into a
// temporary file before it acknowledges it, and moves the file to the
// target path once the announced size has arrived. A receive that does not
// complete leaves no temporary file behind.
//
// The user learns of progress, an offer, failure and completion through the
// completion function; failure and completion come once, after the state
// became Finished, and the user deletes the object after them. Every event
// runs under the kernel's lock.
#pragma once

#include <winsock2.h>

#include <windows.h>

#include <cstdint>

#include "afx/afxfile.h"
#include "afx/afxstr.h"
#include "p2p/p2p_session_host.h"
#include "signalling/message.h"

class CZelBase;

// Codes: 0 a block went or came (data null); 1 an offer came (data points
// to a TFileOffer); 2 failed, refused or cancelled; 3 completed.
typedef void (*FileTransferCallback)(void* pContext, int32_t nCode, const void* pData);

struct TFileOffer {
  const char* pszFileName;  // a sanitised base name
  uint32_t nFileSize;
};

class CFileTransfer {
 public:
  enum EState : int32_t { eNull = 0, eWaitForRmtAccept, eWaitForLclAccept, eSending, eReceiving, eFinished };
  enum ECode : int32_t { eCodeBlock = 0, eCodeOffer = 1, eCodeFailed = 2, eCodeCompleted = 3 };
  static constexpr uint32_t kBlockBytes = 8192;

  CFileTransfer(CZelBase* pTrace, IP2PSessionHost* pHost, FileTransferCallback pfnCompletion, void* pContext);
  ~CFileTransfer();
  CFileTransfer(const CFileTransfer&) = delete;
  CFileTransfer& operator=(const CFileTransfer&) = delete;

  // Offers the file on the session; -1: no accept time-out.
  void Start(int32_t nSessionId, const CString& strPath, int32_t nAcceptTimeoutMs);
  // An MT_FILE_START that arrived on the session.
  void OnRemoteStart(int32_t nSessionId, const CVoipSignalingMessageV2& message);
  void Cancel();
  void Reject();
  void Accept(const CString& strTargetPath);
  // Offers larger than this are refused (receiver).
  void SetMaxOfferSize(uint32_t nBytes) { m_nMaxOfferSize = nBytes; }
  // The kernel's accept timer (kind 17) expired.
  void OnAcceptTimeout();

  // Registered on the session.
  static void OnSessionState(void* pContext, int32_t nSessionId, int32_t nOldState, int32_t nNewState);
  static void OnSessionMessage(void* pContext, int32_t nSessionId, const CVoipSignalingMessageV2& message);

  int32_t GetState() const { return m_nState; }
  uint32_t GetTransferId() const { return m_nTransferId; }
  const CString& GetFileName() const { return m_strFileName; }
  uint32_t GetFileSize() const { return m_nFileSize; }
  const CString& GetTemporaryFilePath() const { return m_strTempPath; }

 private:
  enum EEvent : int32_t {
    Lcl_Start = 0,
    Lcl_Cancel,
    Lcl_Reject,
    Lcl_Accept,
    Rmt_Start,
    Rmt_Accept,
    Rmt_Reject,
    Rmt_Cancel,
    Rmt_Data,
    Rmt_DataAck,
    Disconnect,
    AcceptTimeout,
  };

  void OnEvent(EEvent eEvent);
  bool HandleEvent(EEvent eEvent);
  void SetState(int32_t nState);
  void Finish(int32_t nCode);
  // A send whose file cannot be read: the peer is told, the file closed.
  void AbortSend();
  // A receive that does not complete: cancelled, its temporary file deleted.
  void AbortReceive(bool bSendCancel);
  void Complete(int32_t nCode, const void* pData);

  bool AttachToSession();
  bool OpenSourceFile();
  bool TakeOffer();
  bool OpenTempFile();
  bool SendData();
  bool WriteData();
  bool IsComplete() const { return m_nBytesDone >= m_nFileSize; }
  bool MoveToTarget();
  void CloseFile() { m_file.Close(); }
  void DeleteTempFile();

  bool SendFileMessage(CVoipSignalingMessageV2& message);
  void SendFileMessage(int32_t nType);
  void SendStart();
  void SendAnswer(bool bAccept);

  FileTransferCallback m_pfnCompletion;
  void* m_pContext;
  // The message of the event being handled (read only while it is).
  const CVoipSignalingMessageV2* m_pCurrentMessage = nullptr;
  int32_t m_nAcceptTimeoutMs = -1;
  int32_t m_nState = eNull;
  IP2PSessionHost* m_pHost;
  CZelBase* m_pTrace;
  int32_t m_nSessionId = -1;
  CString m_strPath;
  CString m_strFileName;
  CString m_strTempPath;
  CFile m_file;
  uint32_t m_nFileSize = 0;
  uint32_t m_nBytesDone = 0;
  uint8_t m_abBlock[kBlockBytes];
  bool m_bOutbound = false;
  uint32_t m_nTransferId = 0;
  uint32_t m_nMaxOfferSize = UINT32_MAX;
  bool m_bTimerSet = false;
};
