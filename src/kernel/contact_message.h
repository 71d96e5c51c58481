// The mapping between a contact and the user-information part of a
// signalling message: the UserInfoV2 element and the six name elements
// beside it.
#pragma once

#include "kernel/contact.h"
#include "signalling/message.h"

using TUserInfoElement = Zel::Ng::Signalling::TSignalingValues::IEUserInfoV2;

void ContactToUserInfo(const CContact& contact, TUserInfoElement& element);
// Into the element when one is given, else into the message's own
// UserInfoV2 member (its present flag is the caller's); then the six name
// elements are set and marked present, empty texts included.
void ContactToMessage(const CContact& contact, CVoipSignalingMessageV2& message, TUserInfoElement* pElement = nullptr);
void ContactFromUserInfo(const TUserInfoElement& element, CContact& contact);
// From the element when one is given, else from the message's own member;
// then the name elements the message carries and the display-picture
// checksum. Fields the message does not carry keep their values.
void ContactFromMessage(const CVoipSignalingMessageV2& message, CContact& contact,
                        const TUserInfoElement* pElement = nullptr);
