/*
 * Passes a stored number through the dial text, where it loses its callto prefix, into a call,
 * then a stored SMS into a send; each value is cleared only after its use.
 */
#include "mainwnd/protocol_handover.h"

CString StripCalltoPrefix(const CString& strText) {
  if (strText.Find("callto:\\\\") == 0 || strText.Find("callto://") == 0) return strText.Mid(9);
  if (strText.Find("callto:") == 0) return strText.Mid(7);
  return strText;
}

void CarryOutHandover(IProtocolHandover& host) {
  host.SetDialText(host.ReadValue("TempNumber"));
  host.SetDialText(StripCalltoPrefix(host.GetDialText()));
  host.UpdateControls();
  const CString strNumber = host.GetDialText();
  if (!strNumber.IsEmpty()) {
    host.ShowMainWindow();
    host.StartCall(strNumber);
    host.ClearValue("TempNumber");
  }
  const CString strSmsNumber = host.ReadValue("TempSmsNumber");
  const CString strSmsText = host.ReadValue("TempSmsMessage");
  if (!strSmsNumber.IsEmpty() && !strSmsText.IsEmpty()) {
    host.ShowMainWindow();
    host.SendSms(strSmsNumber, strSmsText);
    host.ClearValue("TempSmsNumber");
    host.ClearValue("TempSmsMessage");
  }
}
