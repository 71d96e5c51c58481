/*
 * Turns main-window events into finished API lines. Each public function maps a numeric code or a
 * text to printf-style patterns, which Line and CallLine fill in. A code without a mapping gives
 * an empty list, so nothing is sent for it. Contact user names and partner handles go through
 * EncodeName first; display names, device names and the other texts go out as given. No state is
 * kept between calls.
 */
#include "desktopapi/notification_lines.h"

#include "desktopapi/name_codec.h"

namespace {

// The pattern needs exactly one %s. The text is an argument and not part of the pattern, so a
// percent sign in it is copied as it stands.
CString Line(const char* pszFormat, const CString& strText) {
  CString strLine;
  strLine.Format(pszFormat, strText.GetString());
  return strLine;
}

// The pattern takes %d first and, where it has one, %s second; without %s the extra argument is
// ignored. The id is printed as signed, so 4294967295 would read -1.
CString CallLine(const char* pszFormat, uint32_t nCallId, const CString& strText = CString()) {
  CString strLine;
  strLine.Format(pszFormat, int32_t(nCallId), strText.GetString());
  return strLine;
}

}  // namespace

TApiLines UserStatusLines(int32_t nStatus) {
  static const char* const kWords[] = {"OFFLINE", "ONLINE", "AWAY", "NA", "BUSY", "APPEAROFFLINE"};
  // The words start at status 2, so 5 gives kWords[3], "NA". The check keeps the index within 0 to
  // 5; status 8 gives no line.
  if (nStatus < 2 || nStatus > 7) return {};
  return {Line("USERSTATUS %s", kWords[nStatus - 2])};
}

// The name is a copy, so encoding it leaves the caller's text alone. The status line comes first,
// then BUDDYSTATUS if there is one, and CONTACTTYPE last.
TApiLines ContactStatusLines(CString strUserName, int32_t nKind, int32_t nStatus, bool bRemoved) {
  EncodeName(strUserName);
  TApiLines lines;
  auto add = [&](const char* pszFormat) { lines.push_back(Line(pszFormat, strUserName)); };
  // Removal outweighs nStatus: a contact removed while at status 3 is still reported as OFFLINE.
  if (bRemoved) {
    add("USER %s ONLINESTATUS OFFLINE");
    add("USER %s BUDDYSTATUS 1");
  } else {
    switch (nStatus) {
      case 0:
      case 1:
        // Kind 2 has no BUDDYSTATUS line here, just VOIPOUT.
        if (nKind == 2) {
          add("USER %s ONLINESTATUS VOIPOUT");
        } else {
          add("USER %s ONLINESTATUS UNKNOWN");
          add("USER %s BUDDYSTATUS 0");
        }
        break;
      case 3:
      case 8:
        add("USER %s ONLINESTATUS ONLINE");
        break;
      case 4:
        add("USER %s ONLINESTATUS AWAY");
        break;
      case 5:
        add("USER %s ONLINESTATUS NOT AVAILABLE");
        break;
      case 6:
        add("USER %s ONLINESTATUS BUSY");
        break;
      case 100:
        add("USER %s ONLINESTATUS WAITING FOR APPROVAL");
        add("USER %s BUDDYSTATUS 2");
        break;
      case 101:
        add("USER %s ONLINESTATUS SHOULD BE APPROVED");
        add("USER %s BUDDYSTATUS 2");
        break;
      // Statuses 2 and 7 land here, as does every number without a case above.
      default:
        add("USER %s ONLINESTATUS OFFLINE");
    }
  }
  add(nKind == 1 ? "USER %s CONTACTTYPE P2P" : nKind == 2 ? "USER %s CONTACTTYPE PSTN" : "USER %s CONTACTTYPE UNKNOWN");
  return lines;
}

// The message name goes to the trace and the status word to the client. Events 10 and 12 differ in
// the trace but both read RINGING on the wire.
TApiLines CallInfoLines(uint32_t nCallId, int32_t nEvent, CString& strTrace) {
  const char* pszMessage = nullptr;
  const char* pszStatus = nullptr;
  switch (nEvent) {
    case eApiCallFailed:
      pszMessage = "msgCallFailed", pszStatus = "FAILED";
      break;
    case eApiCallConnected:
      pszMessage = "msgConnected", pszStatus = "INPROGRESS";
      break;
    case eApiCallEnded:
      pszMessage = "msgCallEnded", pszStatus = "FINISHED";
      break;
    case eApiCallRinging:
      pszMessage = "msgStartRing", pszStatus = "RINGING";
      break;
    case eApiCallRingback:
      pszMessage = "msgStartRingback", pszStatus = "RINGING";
      break;
    case eApiCallLocalHold:
      pszMessage = "msgLocalHeld", pszStatus = "LOCALHOLD";
      break;
    default:
      // Clears what an earlier event may have left in a string the caller uses again.
      strTrace.Empty();
      return {};
  }
  strTrace.Format("::NotifyCallInfo - RECEIVED %s FROM APPLICATION", pszMessage);
  return {CallLine("CALL %d STATUS %s", nCallId, pszStatus)};
}

TApiLines CallPropertyLines(uint32_t nCallId, int32_t nItem, const CString& strText) {
  switch (nItem) {
    case eApiItemPartnerHandle: {
      // EncodeName works in place, so the const text is copied first.
      CString strHandle = strText;
      EncodeName(strHandle);
      return {CallLine("CALL %d PARTNER_HANDLE %s", nCallId, strHandle)};
    }
    case eApiItemPartnerDispName:
      return {CallLine("CALL %d PARTNER_DISPNAME %s", nCallId, strText)};
    case eApiItemType:
      return {CallLine("CALL %d TYPE %s", nCallId, strText)};
    case eApiItemActiveCalls:
      // The call id plays no part in this line; an empty text means that no call is active.
      return {Line("CALLS %s", strText.IsEmpty() ? CString("NO ACTIVECALLS") : strText)};
    case eApiItemStatus:
      return {CallLine("CALL %d STATUS %s", nCallId, strText)};
    // The status is fixed, so strText is ignored.
    case eApiItemRemoteHold:
      return {CallLine("CALL %d STATUS REMOTEHOLD", nCallId)};
    default:
      return {};
  }
}

TApiLines DialTextLines(const CString& strText) { return {Line("DIALTEXT %s", strText)}; }

TApiLines GroupLines(const CString& strText) { return {Line("GROUP %s", strText)}; }

TApiLines SmsResponseLines(const CString& strState) { return {Line("SMS RESPONSE %s", strState)}; }

TApiLines AudioDeviceLines(const CString& strInput, const CString& strOutput, bool bSpeakerPhone, int32_t nProtocol) {
  // Both conditions are needed: a speaker phone at protocol 5 still gets the plain AUDIO_IN and
  // AUDIO_OUT lines.
  if (bSpeakerPhone && nProtocol == 6)
    return {Line("AUDIO_IN_SP %s", strInput), Line("AUDIO_OUT_SP %s", strOutput)};
  return {Line("AUDIO_IN %s", strInput), Line("AUDIO_OUT %s", strOutput)};
}
