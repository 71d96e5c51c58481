/*
 * Turns codes and raw text from the server and the system into strings to show, send or log. The
 * functions keep no state; those that need a translated text load it by number through the ITexts
 * they are given.
 */
#include "mainwnd/notice_texts.h"

CString QueuedMessageText(const CString& strText) {
  CString strOut;
  for (int i = 0; i < strText.GetLength();) {
    // Near the end Mid gives fewer than four characters, which can't match, so no bounds check is
    // needed. "a<BR>b" copies "a", skips four characters for the line break and goes on at "b".
    if (strText.Mid(i, 4).CompareNoCase("<br>") == 0) {
      strOut += "\r\n";
      i += 4;
    } else {
      strOut.AppendChar(strText[i++]);
    }
  }
  return strOut;
}

const char* SmsApiResponse(int32_t nState) {
  switch (nState) {
    case 1:
      return "REQUESTING";
    case 3:
      return "FAILED";
    case 4:
      return "DELIVERED";
    case 5:
      return "SCHEDULED";
    default:
      return nullptr;
  }
}

// A timeout is judged first, and nResult then plays no part. A result without a text of its own is
// shown by its number in text 559.
CString AddContactResultText(ITexts& texts, bool bTimedOut, uint32_t nResult, const CString& strName) {
  if (bTimedOut) return texts.Load(574);
  switch (nResult) {
    case 1:
      return FormatText(texts, 570, strName.GetString());
    case 2:
      return texts.Load(572);
    case 3:
      return texts.Load(573);
    case 4:
      return texts.Load(557);
    case 7:
      return texts.Load(558);
    case 8:
      return texts.Load(571);
    default:
      return FormatText(texts, 559, int(nResult));
  }
}

// The table is indexed by the event number, so its order must not change. Event 7 with data 1
// gives "POWEREVENT PBT_APMRESUMESUSPEND 7(+PBTF_APMRESUMEFROMFAILURE )"; with data 0 the brackets
// are empty. Event 18 lies past the table's 12 entries and is named separately.
CString PowerEventLogLine(uint32_t nEvent, uintptr_t nData) {
  static const char* const kNames[] = {
      "PBT_APMQUERYSUSPEND",     "PBT_APMQUERYSTANDBY",  "PBT_APMQUERYSUSPENDFAILED", "PBT_APMQUERYSTANDBYFAILED",
      "PBT_APMSUSPEND",          "PBT_APMSTANDBY",       "PBT_APMRESUMECRITICAL",     "PBT_APMRESUMESUSPEND",
      "PBT_APMRESUMESTANDBY",    "PBT_APMBATTERYLOW",    "PBT_APMPOWERSTATUSCHANGE",  "PBT_APMOEMEVENT"};
  const char* pszName = nEvent < sizeof(kNames) / sizeof(kNames[0]) ? kNames[nEvent]
                        : nEvent == 18                               ? "PBT_APMRESUMEAUTOMATIC"
                                                                     : "PBT_UNKNOWN";
  CString strLine;
  strLine.Format("POWEREVENT %s %d(%s)", pszName, int(nEvent), nData == 1 ? "+PBTF_APMRESUMEFROMFAILURE " : "");
  return strLine;
}
