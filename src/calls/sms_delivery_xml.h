// The status of an SMS delivery notification: the XML text the server
// sends as a queued message, whose node
// //smsdc-notify/notification/Status holds the status (8 = delivered).
//
// The text comes from the network, so the MSXML document that reads it
// neither validates it, resolves external references, takes a DTD nor runs
// script: a notification with a document type declaration is refused.
// Needs COM on the calling thread.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"

// True only when the document was created, the text loaded, the Status node
// found and its text read; only then is nStatus written. The status is the
// node's text as a decimal number: leading blanks and a sign allowed,
// reading stops at the first other character, no digit gives 0, and a value
// beyond 32 bits stops at the limit.
bool ParseSmsDeliveryNotification(const CString& strXml, int32_t& nStatus);
