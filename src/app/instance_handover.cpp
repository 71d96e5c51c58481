/*
 * Passes a call or SMS request to the running instance through the registry and wakes it with a
 * broadcast. The message carries no data, so the values must be written before it goes out.
 */
#include "app/instance_handover.h"

#include "base/identity.h"
#include "base/registry.h"
#include "shell/switches.h"

namespace {

// For windows of other threads this returns without waiting, so a hung program cannot hold up the
// start.
void Broadcast(UINT nMessage) { SendNotifyMessageA(HWND_BROADCAST, nMessage, 0, 0); }

}  // namespace

// Windows returns the same number for the same text in every process, which lets two instances
// recognise each other's message.
UINT GetProtocolMessage() {
  static const UINT nMessage = RegisterWindowMessageA("phonaro protocol");
  return nMessage;
}

UINT GetSecondStartMessage() {
  static const UINT nMessage = RegisterWindowMessageA(GetBrandProductName() + "SecondApplicationStart");
  return nMessage;
}

CString GetHandOverKeyPath() { return "SOFTWARE\\" + GetBrandCompanyName() + "\\" + GetBrandProductName(); }

bool HandOverToRunningInstance(LPCTSTR pszArguments) {
  CString number;
  if (GetSwitchValueIn(pszArguments, "callto", number) || GetSwitchValueIn(pszArguments, "call", number)) {
    // Strips the slashes of a link from both ends: "//12345/" becomes "12345".
    number.Trim('/');
    RegSetString(HKEY_CURRENT_USER, GetHandOverKeyPath(), "TempNumber", number);
    Broadcast(GetProtocolMessage());
    return true;
  }
  CString smsNumber;
  CString smsText;
  const bool bNumber =
      GetSwitchValueIn(pszArguments, "sms", smsNumber) || GetSwitchValueIn(pszArguments, "smsnumber", smsNumber);
  if (bNumber && GetSwitchValueIn(pszArguments, "smstext", smsText)) {
    smsNumber.Trim('/');
    RegSetString(HKEY_CURRENT_USER, GetHandOverKeyPath(), "TempSmsNumber", smsNumber);
    RegSetString(HKEY_CURRENT_USER, GetHandOverKeyPath(), "TempSmsMessage", smsText);
    Broadcast(GetProtocolMessage());
    return true;
  }
  return false;
}
