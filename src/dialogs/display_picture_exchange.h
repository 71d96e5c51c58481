// Display pictures travel directly between two clients: the client that
// wants a contact's picture opens a session of kind 5 to the contact
// (CDisplayPictureDownload), and the contact's client answers by sending
// its own picture file over it (CDisplayPictureUpload).
//
// Both objects free themselves when their session is gone, whatever ended
// it. A received picture must be smaller than kMaxPictureBytes; the offer
// is refused above that, and the transfer itself never takes more bytes
// than the offer announced.
#pragma once

// winsock2.h goes before anything that brings windows.h.
#include <winsock2.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "afx/afxstr.h"
#include "p2p/file_transfer.h"
#include "p2p/p2p_session.h"
#include "p2p/p2p_session_host.h"

struct TDisplayPictureServices {
  IP2PSessionHost* pHost = nullptr;
  // ALLOWDISPLAYPICTURETHROUGHCS: a picture may travel over a session that
  // runs through the connection server; else only over a direct one.
  std::function<bool()> fnThroughServerAllowed;
  // Where a contact's picture is stored; false when there is no data
  // folder or the name is not one safe path component.
  std::function<bool(const CString& strUserName, CString& strPath)> fnContactPicturePath;
  // The own picture that is sent; false when there is none.
  std::function<bool(CString& strPath)> fnOwnPicturePath;
  // The user is in the contact store as a user of the service.
  std::function<bool(const CString& strUserName)> fnIsUserContact;
  // A contact's new picture is on disk (the main window shows it).
  std::function<void(const CString& strUserName)> fnPictureArrived;
};

class CDisplayPictureDownload {
 public:
  static constexpr uint32_t kMaxPictureBytes = 51200;  // received pictures are smaller

  // Starts fetching the user's picture. The object lives until its session
  // is gone and then frees itself; null when the session did not start.
  static CDisplayPictureDownload* Start(const TDisplayPictureServices& services, const CString& strUserName);

 private:
  CDisplayPictureDownload(const TDisplayPictureServices& services, const CString& strUserName);
  ~CDisplayPictureDownload();

  static void OnTransferEvent(void* pContext, int32_t nCode, const void* pData);
  static void OnSessionState(void* pContext, int32_t nSessionId, int32_t nOldState, int32_t nNewState);
  static void OnSessionMessage(void* pContext, int32_t nSessionId, const CVoipSignalingMessageV2& message);
  void CloseSession();

  TDisplayPictureServices m_services;
  CString m_strUserName;
  int32_t m_nSessionId = -1;
  std::unique_ptr<CFileTransfer> m_pTransfer;
};

class CDisplayPictureUpload {
 public:
  // Answers the incoming picture session: accepts it and sends the own
  // picture once it is up, or refuses it. The object frees itself when the
  // session is gone; null when there is no such session.
  static CDisplayPictureUpload* Accept(const TDisplayPictureServices& services, int32_t nSessionId);
  static bool Reject(const TDisplayPictureServices& services, int32_t nSessionId, int32_t nReason);

 private:
  explicit CDisplayPictureUpload(const TDisplayPictureServices& services);
  ~CDisplayPictureUpload();

  static void OnTransferEvent(void* pContext, int32_t nCode, const void* pData);
  static void OnSessionState(void* pContext, int32_t nSessionId, int32_t nOldState, int32_t nNewState);
  void SendPicture();
  void CloseSession();

  TDisplayPictureServices m_services;
  int32_t m_nSessionId = -1;
  bool m_bSent = false;
  std::unique_ptr<CFileTransfer> m_pTransfer;
};
