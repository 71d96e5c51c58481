// Starting and ending calls: what the pages, the lists and the dialogs ask
// of the main window's telephony.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"

class CContact;

// How the destination of a call is read.
enum class ECallDestination : int32_t {
  eResolve = 0,      // a text: a speed-dial key, a contact's name, a number or a user name
  eUser = 1,         // a user of the service by user name
  eNumber = 2,       // a telephone number
  eUserBySip = 3,    // a user of the service through SIP
};

class ICallPort {
 public:
  virtual ~ICallPort() = default;

  // Starts one outgoing call; its id, or -1 when none was started (another
  // call is being set up, the text names no one, the user cancelled).
  virtual int32_t StartCall(ECallDestination eKind, const CString& strDestination) = 0;
  // Calls the contact as the contacts page does: by its user name (through
  // SIP when it is online there), else by one of its numbers.
  virtual void CallContact(const CContact& contact) = 0;
  // A call from the first-leg number (the own number for phone-to-phone
  // calls when empty) to the destination; false when none was started.
  virtual bool StartClickToCall(const CString& strDestination, const CString& strFirstLeg) = 0;
  // Answers the ringing call.
  virtual void AnswerCall(int32_t nCallId) = 0;
  // Ends the call.
  virtual void HangUpCall(int32_t nCallId) = 0;
  // Ends every call.
  virtual void HangUpAllCalls() = 0;
  // Sends the key ('0' to '9', '*', '#') as DTMF to the connected call and
  // plays its tone.
  virtual void PlayDtmfKey(char chKey) = 0;
};
