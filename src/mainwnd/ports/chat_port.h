// Opening chats and messages: the chat windows, the SMS page and the
// display pictures of other users.
#pragma once

#include "afx/afxstr.h"

class IChatPort {
 public:
  virtual ~IChatPort() = default;

  // Brings the user's chat window to the front, making it when there is
  // none; bSupport for the operator's support chat.
  virtual void OpenChat(const CString& strUserName, bool bSupport) = 0;
  // Shows the SMS page addressed to the numbers and names (";"-separated
  // lists), with an empty text.
  virtual void OpenSmsPage(const CString& strNumbers, const CString& strNames, int nContactKind) = 0;
  // Adds a recipient to the SMS being written, while the SMS area shows.
  virtual void AddSmsRecipient(const CString& strNumber, const CString& strName) = 0;
  // Sends the text to the numbers (";"-separated); false when no message
  // was started.
  virtual bool SendSms(const CString& strNumbers, const CString& strNames, const CString& strText) = 0;
  // Starts the download of the user's display picture when the stored one
  // is not up to date.
  virtual void RequestDisplayPicture(const CString& strUserName) = 0;
};
