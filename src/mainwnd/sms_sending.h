// What the main window decides about SMS before any is sent: which number
// gets which name (from the lists the SMS page, the desktop API and a
// second start hand over) and the SMS page's recipient text for a choice
// of contacts.
// Platform-free; the window creates and sends the SMS objects.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "afx/afxstr.h"
#include "signalling/message.h"

// The list entries between separators; an empty text is an empty list.
std::vector<CString> SplitSmsList(const CString& strText, char cSeparator);

// What the SMS page may add to a send: a time to send at, or a contact
// card in place of the text.
struct TSmsOptions {
  bool bSchedule = false;
  CVoipSignalingMessageV2::TDateTime schedule{};
  bool bVcard = false;
  CVoipSignalingMessageV2::IESmsVcardV1 vcard{};
};

// One SMS of a send.
struct TSmsRecipient {
  CString strNumber;
  CString strName;
  bool bKnownContact = false;  // the number belongs to a contact
};

// Finds the contact a number belongs to; ambiguous when it belongs to more
// than one.
using TNumberOwnerLookup = std::function<bool(const CString& strNumber, CString& strName, bool& bAmbiguous)>;

// Pairs the numbers with the names, entry by entry, both trimmed; a number
// without a name or a name without a number is not sent, and an empty
// number is skipped. An empty list of names gives every number an empty
// name (the API and a second start hand over numbers alone). A number with
// no name takes its contact's name when exactly one contact has it.
std::vector<TSmsRecipient> PlanSmsRecipients(const CString& strNumbers, const CString& strNames, char cSeparator,
                                             const TNumberOwnerLookup& fnFindOwner);

// The SMS page's recipients for a choice of contacts (both lists separated
// by the same character): one line "name <number>" a pair when several names come with as
// many numbers (the page's recipient value is then 0), else the whole
// texts on one line with the value given.
struct TSmsPageRecipients {
  CString strText;
  int32_t nValue = 0;
};
TSmsPageRecipients SmsPageRecipients(const CString& strNumbers, const CString& strNames, int32_t nValue,
                                     char cSeparator);
