// CHistoryCallReader: the history page's reader over the objects the
// program's history store holds, the calls' own CCall, CSmsMessage and
// CClick2Call (a store filled by the calls' history factory holds nothing
// else). Each fact comes from the object's own getters, so the rows say
// what the calls' texts say; the dates are formatted with the calls' texts
// and calendar clock.
#pragma once

#include <functional>

#include "calls/call_services.h"
#include "pages/history_entry_reader.h"

class CHistoryCallReader final : public IHistoryEntryReader {
 public:
  // The display name of the contact known by the name (a user of the
  // service first, else a phone-number contact); empty when none is.
  using TDisplayNameLookup = std::function<CString(const CString& strName)>;

  CHistoryCallReader(const TCallServices& services, TDisplayNameLookup fnDisplayName)
      : m_services(services), m_fnDisplayName(std::move(fnDisplayName)) {}

  THistoryCallFacts ReadCall(IHistoryCall& call) override;
  THistorySmsFacts ReadSms(IHistorySms& sms) override;
  THistoryClick2CallFacts ReadClick2Call(IHistoryClick2Call& click2Call) override;
  void GetSmsParty(IHistorySms& sms, CString& strNumber, CString& strName) override;
  CString GetSmsText(IHistorySms& sms) override;
  void SetCallOtherPartyName(IHistoryCall& call, const CString& strName) override;
  void SetSmsOtherPartyName(IHistorySms& sms, const CString& strName) override;
  CString FormatTime(int64_t nTime) override;

 private:
  const TCallServices& m_services;
  TDisplayNameLookup m_fnDisplayName;
};
