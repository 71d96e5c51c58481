// The lists from which the SMS page picks its recipients and the direct
// call page a number to call: one item per number of the user's contacts
// ("name <number>"), each cleaned number once, and the joined choice that
// goes back to the page.
#pragma once

#include <cstdint>
#include <vector>

#include "afx/afxcoll.h"
#include "afx/afxstr.h"
#include "kernel/contact.h"
#include "signalling/message.h"

// The images of the picker items.
enum EPickerImage : int32_t { ePickerLandline = 7, ePickerMobile = 8 };

struct TPickerItem {
  CString strText;
  EPickerImage eImage;
  bool bChecked;
};

// The number as the lists show it: cleaned (digits, a leading "+" kept),
// trimmed, without blanks. Listed only when longer than 2 characters.
CString PickerNumber(const CString& strNumber);

// "%s <%s>" with the contact's name (its "FMLC" name; in the SMS list then
// its first name; then its user name when it holds a letter, lower-cased in
// the phonebook) and the cleaned number; the number alone without a name.
CString PickerItemText(const CContact& contact, const CString& strCleaned, bool bSmsList);

// The direct call page's phonebook: home, office and mobile numbers.
std::vector<TPickerItem> PhonebookNumbers(const std::vector<CContact>& contacts);
// The SMS page's list: mobile numbers (a mail-program contact's mobile
// number).
std::vector<TPickerItem> SmsRecipientNumbers(const std::vector<CContact>& contacts);
// Adds the recipient the SMS page has already, checked, unless an item has
// the same text or the same number; true when it was added.
bool AddSmsRecipient(std::vector<TPickerItem>& items, const CString& strName, const CString& strNumber);
// The picks joined with the separator, up to the first empty one.
CString JoinPicks(const CStringArray& picks, char chSeparator);

// The contact an add-contact answer names, as the SMS list offers it: its
// name and its mobile numbers in slot order. The name and numbers come
// from the answer's UsernameV1 and PhoneNrInfoV1 elements when it carries
// a user name, else from its UserInfoV2 element. Nothing unless the answer
// is a success (result 1).
struct TAddedMobiles {
  CString strName;
  std::vector<CString> numbers;
};
TAddedMobiles AddedContactMobiles(const CVoipSignalingMessageV2& answer);
