// Opening chats and the display pictures of other users.
#pragma once

#include "afx/afxstr.h"

class IChatPort {
 public:
  virtual ~IChatPort() = default;

  // Brings the user's chat window to the front, making it when there is
  // none; bSupport for the operator's support chat.
  virtual void OpenChat(const CString& strUserName, bool bSupport) = 0;
  // Starts the download of the user's display picture when the stored one
  // is not up to date.
  virtual void RequestDisplayPicture(const CString& strUserName) = 0;
};
