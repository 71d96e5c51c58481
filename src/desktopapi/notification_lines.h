// The lines the desktop API pushes to every allowed client when something
// changes in the main window: the own status, a contact's status, a call's
// progress and properties, the dial text, a contact group, the audio
// devices and a sent SMS. Each function gives the lines of one event in the
// order they are sent; no line means nothing is sent.
#pragma once

#include <cstdint>
#include <vector>

#include "afx/afxstr.h"

typedef std::vector<CString> TApiLines;

// Call events of the main window that clients hear of.
enum EApiCallEvent : int32_t {
  eApiCallFailed = 5,
  eApiCallConnected = 7,
  eApiCallEnded = 9,
  eApiCallRinging = 10,
  eApiCallRingback = 12,
  eApiCallLocalHold = 15,
};

// Items of NotifyCallProperty.
enum EApiCallItem : int32_t {
  eApiItemPartnerHandle = 4,
  eApiItemPartnerDispName = 5,
  eApiItemType = 6,
  eApiItemActiveCalls = 8,
  eApiItemStatus = 9,
  eApiItemRemoteHold = 10,
};

TApiLines UserStatusLines(int32_t nStatus);
TApiLines ContactStatusLines(CString strUserName, int32_t nKind, int32_t nStatus, bool bRemoved);
// strTrace receives the trace text of a known event.
TApiLines CallInfoLines(uint32_t nCallId, int32_t nEvent, CString& strTrace);
TApiLines CallPropertyLines(uint32_t nCallId, int32_t nItem, const CString& strText);
TApiLines DialTextLines(const CString& strText);
TApiLines GroupLines(const CString& strText);
TApiLines SmsResponseLines(const CString& strState);
TApiLines AudioDeviceLines(const CString& strInput, const CString& strOutput, bool bSpeakerPhone, int32_t nProtocol);
