// What each row of the history list says: the name line, the date line
// with its sort time, the description line (in the list's small HTML
// subset, with a "more info" link to the operator's error page) and the
// icon, computed from the facts of one history entry. The history page
// gathers the facts from the store's objects; everything here is plain
// text work.
#pragma once

#include <cstdint>
#include <vector>

#include "afx/afxstr.h"

// Icon indexes of the history list's image table.
enum EHistoryIcon : int {
  eHistoryIconNone = -1,
  eHistoryIconIncoming = 0,
  eHistoryIconOutgoing = 1,
  eHistoryIconMissed = 2,
  eHistoryIconOutgoingUnanswered = 3,
  eHistoryIconBusy = 4,
  eHistoryIconFailed = 6,
  eHistoryIconRejected = 8,
  eHistoryIconMessageUnread = 10,
  eHistoryIconMessageRead = 11,
  eHistoryIconClick2Call = 14,
  eHistoryIconSmsReceived = 15,
  eHistoryIconSmsPending = 16,
  eHistoryIconSmsDelivered = 18,
  eHistoryIconSmsFailed = 19,
  eHistoryIconNewVoicemail = 21,
  eHistoryIconRecording = 22,
};

// The texts the rows take from the string table and the facts of the
// error-page link.
struct THistoryRowTexts {
  CString strPrivateNumber = "private number";           // 456
  CString strMoreInfo = "more info";                     // 681
  CString strDuration = "duration";                      // 597
  CString strClick2CallFormat = "Phone-to-phone (%s to %s)";  // 617
  CString strErrorPageUrl;  // the operator's error page
  CString strUserName;      // the logged-on user
  int nLanguageId = 0;
};

// A row's texts; a line whose flag is false is left as the row had it.
struct THistoryRow {
  bool bNameSet = false;
  CString strName;
  CString strTimeText;
  int64_t nTime = 0;
  bool bDescriptionSet = false;
  CString strDescription;
  int nIcon = eHistoryIconNone;
};

struct THistoryCallFacts {
  CString strNumber;          // N
  CString strName;            // M, the other party's name
  CString strDisplayName;     // D, the display name of the contact called M
  CString strDateText;
  CString strDurationText;    // empty for a call of no length
  int64_t nStartTime = 0;
  int32_t nEndCause = 0;
  CString strEndCauseText;
  int32_t nEndLocation = 0;
  int32_t nCallType = 0;
  int32_t nDirection = 0;     // 1 incoming, 2 outgoing
  bool bHasRecording = false;  // a recording file that exists
  bool bNewVoicemail = false;
};

struct THistorySmsFacts {
  CString strOtherPartyText;  // the number, or "name (number)"
  CString strTimeText;
  int64_t nTime = 0;
  uint32_t nDirection = 0;    // 2 sent
  uint32_t nState = 0;        // 3 failed, 4 delivered, 7 cancelled
  CString strStatusText;
  int32_t nEndCause = 0;
};

struct THistoryClick2CallFacts {
  CString strANumber;
  CString strBNumber;
  CString strDateText;
  CString strDurationText;
  int64_t nStartTime = 0;
  int32_t nEndCause = 0;
  CString strEndText;
  int32_t nEndLocation = 0;
};

struct THistoryQueuedMessageFacts {
  CString strSender;
  CString strText;
  CString strTimeText;
  int64_t nTime = 0;
  bool bRead = false;
};

THistoryRow MakeCallRow(const THistoryCallFacts& facts, const THistoryRowTexts& texts);
THistoryRow MakeSmsRow(const THistorySmsFacts& facts, const THistoryRowTexts& texts);
THistoryRow MakeClick2CallRow(const THistoryClick2CallFacts& facts, const THistoryRowTexts& texts);
THistoryRow MakeQueuedMessageRow(const THistoryQueuedMessageFacts& facts);

// The icon of a call by its direction, end cause and recording.
int GetCallIcon(int32_t nDirection, int32_t nEndCause, bool bHasRecording, bool bNewVoicemail);

// "<a href=...>more info</a>" to the error page; the user name is
// percent-encoded.
CString MakeErrorPageLink(const THistoryRowTexts& texts, int32_t nCallType, int32_t nCause, int32_t nEndLocation);

// An outside text made safe for the list's HTML subset: angle brackets
// become look-alike quotation marks, so the text can open no tag or link.
CString NeutralizeMarkup(const CString& strText);

// What "Call..." does for an entry.
struct THistoryCallAction {
  enum EKind { eNothing, eCallContact, eCallUser, eCallNumber, eClick2Call } eKind = eNothing;
  CString strTarget;  // the contact or user name, or the number
  CString strFirstLeg;  // click-to-call: the first number
};
// A call: a call without number or between users (call types 3, 4, 7 and
// 12) goes to the other party by name, as a contact when the store knows
// one (bNameIsContact), else as a user; every other call to its number.
THistoryCallAction DecideCallBack(const CString& strNumber, const CString& strName, int32_t nCallType,
                                  bool bNameIsContact);
// A click-to-call starts a new one from A to B (nothing without B); an SMS
// calls its stored number, never digits read out of the shown text.
THistoryCallAction DecideClick2CallBack(const CString& strANumber, const CString& strBNumber);
THistoryCallAction DecideSmsCallBack(const CString& strNumber);

// The row menu: which commands stay and which is the default.
enum EHistoryEntryKind : int { eHistoryEntryCall = 0, eHistoryEntryMessage = 1, eHistoryEntrySms = 2,
                               eHistoryEntryClick2Call = 3 };
constexpr unsigned kCmdHistoryView = 33112;
constexpr unsigned kCmdHistoryCall = 32781;
constexpr unsigned kCmdHistoryPlayback = 33125;
constexpr unsigned kCmdHistoryDelete = 32782;
constexpr unsigned kCmdHistoryClear = 32948;
constexpr unsigned kCmdHistoryAddContact = 32783;
constexpr unsigned kCmdHistoryCancelSms = 33163;
struct THistoryMenu {
  bool bShow = false;
  unsigned nDefault = 0;  // 0: no default item
  // The items in order; 0 stands for a separator.
  std::vector<unsigned> items;
};
THistoryMenu BuildHistoryMenu(int nSelected, int nKind, bool bHasRecording);
