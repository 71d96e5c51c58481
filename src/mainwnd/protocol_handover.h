// A second start's request, carried out by the running main window: the
// number to call (possibly a callto: link) and the SMS to send that the
// second start left in the registry before it broadcast "phonaro protocol".
// Values are cleared by writing an empty text once they were used.
#pragma once

#include "afx/afxstr.h"

// The dial text without a leading "callto://", "callto:\\" or "callto:"
// (case-sensitive).
CString StripCalltoPrefix(const CString& strText);

// The hand-over values and what the main window does with them.
class IProtocolHandover {
 public:
  virtual CString ReadValue(const char* pszName) = 0;   // empty when missing or not REG_SZ
  virtual void ClearValue(const char* pszName) = 0;     // written as an empty text
  virtual void SetDialText(const CString& strText) = 0;
  virtual CString GetDialText() = 0;
  virtual void UpdateControls() = 0;
  virtual void ShowMainWindow() = 0;
  virtual void StartCall(const CString& strNumber) = 0;
  virtual void SendSms(const CString& strNumber, const CString& strText) = 0;

 protected:
  ~IProtocolHandover() = default;
};

// OnProtocolMessage's work.
void CarryOutHandover(IProtocolHandover& host);
