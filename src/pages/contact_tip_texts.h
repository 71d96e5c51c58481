// The contacts page's tooltip texts: a contact's details, the action of
// the message or chat icon, or the call to a number with its price, and
// the text of a most-used destination that belongs to no contact.
#pragma once

#include <cstdint>
#include <functional>

#include "afx/afxstr.h"

class CContact;

// What lies under the pointer on a contact's row.
enum EContactTipSpot { eTipDetails, eTipMessageIcon, eTipChatIcon, eTipNumber, eTipPhoneToPhone };

struct TContactTipTools {
  std::function<CString(uint32_t nStringId)> fnLoadString;
  std::function<CString(int32_t nCountry)> fnCountryName;
};

// The text for the spot on the contact's row; strCharge is the price of the
// hovered number (empty while unknown). The echo test contact's own row
// shows its name alone; bContactRow is false for a most-used entry.
CString ContactTipText(const CContact& contact, EContactTipSpot eSpot, bool bContactRow, const CString& strCharge,
                       const TContactTipTools& tools);
// A most-used destination of no contact: "Number: <destination>" and the
// price on a second line once known.
CString DestinationTipText(const CString& strDestination, const CString& strCharge);
