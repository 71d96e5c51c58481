// The SMS page's text rules: the recipients list (entries separated by the
// locale's list separator or a line break, each a number or "name
// <number>"), its check while the user types, its reading into numbers and
// names when the message is sent, the merging of recipients picked from the
// contacts, and the counter of characters left.
#pragma once

#include <vector>

#include "afx/afxstr.h"

// The characters the SMS text may hold at most, and the text the free-trial
// trailer formats into.
constexpr int kSmsTextLimit = 160;

// One entry's number (between the first "<" and the first ">" when the
// entry has a "<", else the whole entry) and name (what stands before the
// blank in front of the "<").
void SplitRecipientEntry(const CString& strEntry, CString& strNumber, CString& strName);

// True when every entry reduces to no number or a number of at least four
// characters and the reduced numbers, joined, are longer than three
// characters. CR LF separates like the separator.
bool IsRecipientListValid(const CString& strRecipients, const CString& strSeparator);

// The recipients as the send step reads them: CR LF and "," separate like
// the separator, one separator at the end is dropped, every number is
// reduced to its digits (and a leading "+"); numbers and names are joined
// with the separator and pair up by position (an empty name for an entry
// without one).
struct TSmsRecipients {
  CString strNumbers;
  CString strNames;
};
TSmsRecipients ReadRecipientsForSending(const CString& strRecipients, const CString& strSeparator);

// The first character of the numbers that is neither a digit, "+" nor a
// character of the separator; 0 when there is none.
char FindInvalidRecipientChar(const CString& strNumbers, const CString& strSeparator);

// The recipients box after a pick: the picked text without doubled or
// leading separators, appended to the current text (after a line break
// unless the current text ends with the separator), then every CR LF
// turned into the separator.
CString MergePickedRecipients(const CString& strCurrent, const CString& strPicked, const CString& strSeparator);

// The recipients text for several contacts: one "name <number>" entry each,
// joined with the separator the page splits on, so each number gets a
// message of its own. Names and numbers pair up by position; a contact
// without a number is left out.
CString ComposeRecipients(const std::vector<CString>& names, const std::vector<CString>& numbers,
                          const CString& strSeparator);

// The list separator of the locale, "," when it gives none.
CString ListSeparatorOrComma(const CString& strLocaleSeparator);
