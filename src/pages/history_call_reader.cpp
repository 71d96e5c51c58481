/*
 * Casts each history entry to its concrete class and copies what the getters return into plain
 * fact structures, so the page needs no knowledge of those classes. An entry of another class is
 * no error: reads give default facts or empty strings, and writes do nothing. The reader holds a
 * reference to the call services, which must outlive it.
 */
#include "pages/history_call_reader.h"

#include "calls/call.h"
#include "calls/call_text_format.h"
#include "calls/click2call.h"
#include "calls/sms_message.h"

THistoryCallFacts CHistoryCallReader::ReadCall(IHistoryCall& entry) {
  THistoryCallFacts facts;
  auto* pCall = dynamic_cast<CCall*>(&entry);
  if (!pCall) return facts;
  pCall->GetNumberAndName(facts.strNumber, facts.strName);
  // The lookup runs only for a named party. Otherwise strDisplayName stays empty, also when no
  // lookup was given.
  if (!facts.strName.IsEmpty() && m_fnDisplayName) facts.strDisplayName = m_fnDisplayName(facts.strName);
  pCall->GetDateText(facts.strDateText, false);
  // When the getter reports no duration, whatever it left in the string is dropped, so the row
  // shows none.
  if (!pCall->GetDurationText(facts.strDurationText)) facts.strDurationText.Empty();
  facts.nStartTime = pCall->GetStartTime();
  facts.nEndCause = pCall->GetEndCause();
  facts.strEndCauseText = pCall->GetEndCauseText();
  facts.nEndLocation = pCall->GetEndLocation();
  facts.nCallType = pCall->GetCallType();
  facts.nDirection = pCall->GetDirection();
  // Null is passed for the file because only the yes or no answer is kept.
  facts.bHasRecording = pCall->GetRecordingFile(nullptr);
  facts.bNewVoicemail = pCall->IsNewVoicemail();
  return facts;
}

THistorySmsFacts CHistoryCallReader::ReadSms(IHistorySms& entry) {
  THistorySmsFacts facts;
  auto* pSms = dynamic_cast<CSmsMessage*>(&entry);
  if (!pSms) return facts;
  facts.strOtherPartyText = pSms->GetOtherPartyText();
  facts.nTime = pSms->GetTime();
  // The enum values are passed on as plain numbers, so the code reading these facts depends on
  // their numeric values.
  facts.nDirection = uint32_t(pSms->GetDirection());
  facts.nState = uint32_t(pSms->GetState());
  facts.strStatusText = pSms->GetStatusText();
  facts.nEndCause = pSms->GetEndCause();
  return facts;
}

THistoryClick2CallFacts CHistoryCallReader::ReadClick2Call(IHistoryClick2Call& entry) {
  THistoryClick2CallFacts facts;
  auto* pClick2Call = dynamic_cast<CClick2Call*>(&entry);
  if (!pClick2Call) return facts;
  pClick2Call->GetNumbers(facts.strANumber, facts.strBNumber);
  pClick2Call->GetDateText(facts.strDateText, false);
  if (!pClick2Call->GetDurationText(facts.strDurationText)) facts.strDurationText.Empty();
  facts.nStartTime = pClick2Call->GetStartTime();
  facts.nEndCause = pClick2Call->GetEndCause();
  facts.strEndText = pClick2Call->GetEndCauseText();
  facts.nEndLocation = pClick2Call->GetEndLocation();
  return facts;
}

// Both outputs are assigned in every case, so no text from an earlier entry survives in the
// caller's strings.
void CHistoryCallReader::GetSmsParty(IHistorySms& entry, CString& strNumber, CString& strName) {
  auto* pSms = dynamic_cast<CSmsMessage*>(&entry);
  strNumber = pSms ? pSms->GetOtherPartyNumber() : CString();
  strName = pSms ? pSms->GetOtherPartyName() : CString();
}

CString CHistoryCallReader::GetSmsText(IHistorySms& entry) {
  auto* pSms = dynamic_cast<CSmsMessage*>(&entry);
  return pSms ? pSms->GetMessageText(true) : CString();
}

void CHistoryCallReader::SetCallOtherPartyName(IHistoryCall& entry, const CString& strName) {
  if (auto* pCall = dynamic_cast<CCall*>(&entry)) pCall->SetOtherPartyName(strName);
}

void CHistoryCallReader::SetSmsOtherPartyName(IHistorySms& entry, const CString& strName) {
  if (auto* pSms = dynamic_cast<CSmsMessage*>(&entry)) pSms->SetOtherPartyName(strName);
}

CString CHistoryCallReader::FormatTime(int64_t nTime) {
  // Both pointers are dereferenced below; without either the date is empty.
  if (!m_services.pTexts || !m_services.files.pClock) return CString();
  return Zel::Calls::FormatCallDate(*m_services.pTexts, *m_services.files.pClock, nTime, false);
}
