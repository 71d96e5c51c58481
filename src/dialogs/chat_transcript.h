// How a chat window's transcript grows: lines of one sender within one
// clock minute form a block under one heading ("name (HH:MM):"); any other
// line starts a new block after a blank line.
#pragma once

#include <cstdint>
#include <ctime>

#include "afx/afxstr.h"

struct TTranscriptState {
  CString strLastSender;     // user name of the last line (case-sensitive)
  int64_t nLastMinute = -1;  // minute of the last line (seconds / 60)
};

// Appends the text to the transcript. The shown name is the display name,
// else the user name; nNowSeconds and the local time are the same instant.
void AppendChatLine(CString& strTranscript, TTranscriptState& state, const CString& strUserName,
                    const CString& strShownName, const CString& strText, int64_t nNowSeconds, const tm& local);
