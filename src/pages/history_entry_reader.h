// IHistoryEntryReader: what the history page reads of the objects of the
// history store. The calls, SMS and click-to-calls are the calls' classes;
// the page sees them only through this reader, which gives their facts as
// the rows need them.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "pages/history_rows.h"
#include "records/history_object.h"

class IHistoryEntryReader {
 public:
  virtual ~IHistoryEntryReader() = default;
  // The call's facts, with the display name of the contact its other party
  // is called after.
  virtual THistoryCallFacts ReadCall(IHistoryCall& call) = 0;
  virtual THistorySmsFacts ReadSms(IHistorySms& sms) = 0;
  virtual THistoryClick2CallFacts ReadClick2Call(IHistoryClick2Call& click2Call) = 0;
  // The SMS's number and the other party's name (empty when not known), and
  // its text with the line breaks kept.
  virtual void GetSmsParty(IHistorySms& sms, CString& strNumber, CString& strName) = 0;
  virtual CString GetSmsText(IHistorySms& sms) = 0;
  virtual void SetCallOtherPartyName(IHistoryCall& call, const CString& strName) = 0;
  virtual void SetSmsOtherPartyName(IHistorySms& sms, const CString& strName) = 0;
  // A time as the date lines show it ("Today, ...").
  virtual CString FormatTime(int64_t nTime) = 0;
};
