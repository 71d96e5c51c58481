/*
 * Turns separated lists of numbers and names into single SMS recipients or into the text of the
 * SMS page. Both ways start by splitting the lists and pair the entries by position, so an empty
 * entry has to keep its place.
 */
#include "mainwnd/sms_sending.h"

// Empty entries are kept: with ';' the text "a;;b" gives "a", "" and "b", and "a;" gives "a" and
// "".
std::vector<CString> SplitSmsList(const CString& strText, char cSeparator) {
  std::vector<CString> entries;
  if (strText.IsEmpty()) return entries;
  int nStart = 0;
  for (;;) {
    const int nEnd = strText.Find(cSeparator, nStart);
    if (nEnd < 0) {
      entries.push_back(strText.Mid(nStart));
      return entries;
    }
    entries.push_back(strText.Mid(nStart, nEnd - nStart));
    nStart = nEnd + 1;
  }
}

std::vector<TSmsRecipient> PlanSmsRecipients(const CString& strNumbers, const CString& strNames, char cSeparator,
                                             const TNumberOwnerLookup& fnFindOwner) {
  const std::vector<CString> numbers = SplitSmsList(strNumbers, cSeparator);
  std::vector<CString> names = SplitSmsList(strNames, cSeparator);
  if (names.empty()) names.resize(numbers.size());
  std::vector<TSmsRecipient> recipients;
  for (size_t i = 0; i < numbers.size() && i < names.size(); ++i) {
    TSmsRecipient recipient;
    recipient.strNumber = numbers[i];
    recipient.strNumber.Trim();
    recipient.strName = names[i];
    recipient.strName.Trim();
    // Skipped only after the pairing, so later names stay with their numbers: "1;;3" with "A;B;C"
    // gives 1 for A and 3 for C.
    if (recipient.strNumber.IsEmpty()) continue;
    CString strOwner;
    bool bAmbiguous = false;
    recipient.bKnownContact = fnFindOwner && fnFindOwner(recipient.strNumber, strOwner, bAmbiguous);
    // A number that several contacts share still counts as known, but its name stays empty rather
    // than being one of theirs.
    if (recipient.strName.IsEmpty() && recipient.bKnownContact && !bAmbiguous) recipient.strName = strOwner;
    recipients.push_back(recipient);
  }
  return recipients;
}

TSmsPageRecipients SmsPageRecipients(const CString& strNumbers, const CString& strNames, int32_t nValue,
                                     char cSeparator) {
  const std::vector<CString> numbers = SplitSmsList(strNumbers, cSeparator);
  const std::vector<CString> names = SplitSmsList(strNames, cSeparator);
  TSmsPageRecipients page;
  // Lists of different lengths cannot be paired, so they go down to the single line unsplit.
  if (numbers.size() > 1 && names.size() == numbers.size()) {
    for (size_t i = 0; i < names.size(); ++i) {
      CString strLine;
      strLine.Format(i + 1 < names.size() ? "%s <%s>\r\n" : "%s <%s>", names[i].GetString(), numbers[i].GetString());
      page.strText += strLine;
    }
    page.nValue = 0;
    return page;
  }
  page.strText.Format("%s <%s>", strNames.GetString(), strNumbers.GetString());
  page.nValue = nValue;
  return page;
}
