/*
 * Turns the text of the recipients box into numbers and names and back again. Reading and checking
 * run the same steps: line breaks become the separator, SplitEntries cuts the text,
 * SplitRecipientEntry parts number from name, and ReducedNumber strips the number down. Composing
 * and merging go the other way and put separators between entries. No state is kept between calls,
 * so a caller must pass the same separator throughout; ListSeparatorOrComma gives one that is not
 * empty.
 */
#include "pages/sms_recipients.h"

#include "afx/afxcoll.h"
#include "base/textutils.h"
#include "records/phone_number.h"

namespace {

CString ReducedNumber(const CString& strNumber) {
  CString strDigits;
  CleanPhoneNumber(strNumber, &strDigits, nullptr, true);
  return strDigits;
}

void SplitEntries(const CString& strText, const CString& strSeparator, CStringArray& entries) {
  SplitString(strText, strSeparator, entries);
}

}  // namespace

CString ListSeparatorOrComma(const CString& strLocaleSeparator) {
  return strLocaleSeparator.IsEmpty() ? CString(",") : strLocaleSeparator;
}

void SplitRecipientEntry(const CString& strEntry, CString& strNumber, CString& strName) {
  const int nOpen = strEntry.Find('<');
  if (nOpen < 0) {
    strNumber = strEntry;
    strName.Empty();
    return;
  }
  const int nClose = strEntry.Find('>');
  // A missing ">", or a first one that stands before the "<", makes the number run to the end of
  // the entry: "Ann <0612" still gives "0612".
  strNumber = nClose > nOpen ? strEntry.Mid(nOpen + 1, nClose - nOpen - 1) : strEntry.Mid(nOpen + 1);
  strName = strEntry.Left(nOpen > 0 ? nOpen - 1 : 0);
}

bool IsRecipientListValid(const CString& strRecipients, const CString& strSeparator) {
  CString strCopy = strRecipients;
  strCopy.Replace("\r\n", strSeparator);
  CStringArray entries;
  SplitEntries(strCopy, strSeparator, entries);
  CString strRebuilt;
  for (int i = 0; i < entries.GetSize(); ++i) {
    CString strNumber, strName;
    SplitRecipientEntry(entries[i], strNumber, strName);
    const CString strReduced = ReducedNumber(strNumber);
    strRebuilt += strReduced;
    if (i + 1 < entries.GetSize()) strRebuilt += strSeparator;
    // An entry without a number passes, so a separator just typed does not fail the list; a number
    // of one to three characters does.
    if (!strReduced.IsEmpty() && strReduced.GetLength() < 4) return false;
  }
  return strRebuilt.GetLength() > 3;
}

TSmsRecipients ReadRecipientsForSending(const CString& strRecipients, const CString& strSeparator) {
  CString strCopy = strRecipients;
  strCopy.Replace("\r\n", strSeparator);
  strCopy.Replace(",", strSeparator);
  if (!strSeparator.IsEmpty() && strCopy.Right(strSeparator.GetLength()) == strSeparator)
    strCopy.Truncate(strCopy.GetLength() - strSeparator.GetLength());
  CStringArray entries;
  SplitEntries(strCopy, strSeparator, entries);
  TSmsRecipients recipients;
  for (int i = 0; i < entries.GetSize(); ++i) {
    CString strNumber, strName;
    SplitRecipientEntry(entries[i], strNumber, strName);
    recipients.strNumbers += ReducedNumber(strNumber);
    recipients.strNames += strName;
    // The separator follows empty names and numbers too, which keeps both texts in step: "Ann
    // <0612>;0613" with ";" gives "0612;0613" and "Ann;".
    if (i + 1 < entries.GetSize()) {
      recipients.strNumbers += strSeparator;
      recipients.strNames += strSeparator;
    }
  }
  return recipients;
}

char FindInvalidRecipientChar(const CString& strNumbers, const CString& strSeparator) {
  const CString strAllowed = "0123456789+" + strSeparator;
  for (int i = 0; i < strNumbers.GetLength(); ++i)
    if (strAllowed.Find(strNumbers[i]) < 0) return strNumbers[i];
  return 0;
}

CString MergePickedRecipients(const CString& strCurrent, const CString& strPicked, const CString& strSeparator) {
  CString strAdded = strPicked;
  if (!strSeparator.IsEmpty()) {
    // One pass turns ";;;" into ";;", so the replacing repeats until no pair is left.
    const CString strDouble = strSeparator + strSeparator;
    while (strAdded.Find(strDouble) >= 0) strAdded.Replace(strDouble, strSeparator);
    if (!strAdded.IsEmpty() && strAdded[0] == strSeparator[0]) strAdded.Delete(0);
  }
  CString strCombined;
  if (!strCurrent.IsEmpty() && !strSeparator.IsEmpty() && strCurrent[strCurrent.GetLength() - 1] == strSeparator[0])
    strCombined = strCurrent + strAdded;
  else if (strCurrent.IsEmpty())
    strCombined = strAdded;
  else
    strCombined = strCurrent + "\r\n" + strAdded;
  // The line break put in above becomes the separator here: "061" and ";062" give "061;062".
  strCombined.Replace("\r\n", strSeparator);
  return strCombined;
}

CString ComposeRecipients(const std::vector<CString>& names, const std::vector<CString>& numbers,
                          const CString& strSeparator) {
  CString strText;
  for (size_t i = 0; i < numbers.size(); ++i) {
    // The skip comes before the separator is added, so a contact without a number does not leave
    // two separators in a row.
    if (numbers[i].IsEmpty()) continue;
    if (!strText.IsEmpty()) strText += strSeparator;
    const CString strName = i < names.size() ? names[i] : CString();
    if (strName.IsEmpty()) {
      strText += numbers[i];
    } else {
      CString strEntry;
      strEntry.Format("%s <%s>", strName.GetString(), numbers[i].GetString());
      strText += strEntry;
    }
  }
  return strText;
}
