// What another user's contacts session brings: the contacts its message
// offers, read as the message gives them, for the import wizard's
// received-contacts list.
#pragma once

#include <functional>
#include <vector>

#include "kernel/contact.h"
#include "signalling/message.h"

// The message's single contact (its UserInfoV2 element) and every entry of
// its contact list, in that order, less the user's own entry (the logged-on
// user name with the kind of the own profile) and those the store holds
// already (by name and kind).
std::vector<CContact> ReceivedContacts(const CVoipSignalingMessageV2& message, const CString& strOwnUserName,
                                       EContactKind eOwnKind, const std::function<bool(const CContact&)>& fnHeld);
