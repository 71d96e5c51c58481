/*
 * Grows a transcript string by one line, using the sender and minute kept in the state to choose
 * between continuing the last block and opening a new one.
 */
#include "dialogs/chat_transcript.h"

void AppendChatLine(CString& strTranscript, TTranscriptState& state, const CString& strUserName,
                    const CString& strShownName, const CString& strText, int64_t nNowSeconds, const tm& local) {
  // Seconds 119 and 120 give minutes 1 and 2, so one second can split a block.
  const int64_t nMinute = nNowSeconds / 60;
  if (nMinute == state.nLastMinute && strUserName == state.strLastSender) {
    strTranscript += "\r\n" + strText;
  } else {
    char szTime[16];
    std::strftime(szTime, sizeof(szTime), "%H:%M", &local);
    const CString strHeading = strShownName + " (" + szTime + "):\r\n";
    if (!strTranscript.IsEmpty()) strTranscript += "\r\n\r\n";
    strTranscript += strHeading + strText;
  }
  state.strLastSender = strUserName;
  state.nLastMinute = nMinute;
}
