// The display-picture exchange on the program's kernel: CDisplayPictureFetch
// fetches a contact's picture over a session of kind 5 and tells the window
// with the message (wParam 1, lParam a heap CString with the user name that
// the window frees), and answers a contact's session asking for the own
// picture. The exchange's objects free themselves when their sessions end,
// so the fetch object itself may go at once.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include "dialogs/display_picture_exchange.h"

class CKernel;

class CDisplayPictureFetch {
 public:
  CDisplayPictureFetch(CKernel& kernel, IP2PSessionHost& sessions, HWND hWnd, UINT nMessage);

  // Starts fetching the user's picture; false when the session did not start.
  bool Start(const CString& strUserName);
  // Answers an inbound picture session: accepted (the own picture is sent)
  // when bAccept, else refused with the reason; false when the session is gone.
  bool Answer(int32_t nSessionId, bool bAccept, int32_t nReason);

  const TDisplayPictureServices& Services() const { return m_services; }

 private:
  TDisplayPictureServices m_services;
};
