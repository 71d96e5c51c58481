// The add-contact dialog's rules without the window: how a prefilled number
// is cleaned, when Add Contact may be pressed, how many number rows show,
// the phone contact the form makes and the user page's search.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "dialogs/search_criteria.h"
#include "dialogs/contact_name_fields.h"
#include "kernel/contact.h"

// Why the dialog is opened; the first three come from the main window's
// one-shot flags and lock the dialog to the phone page.
enum class EAddContactOrigin { kPlain, kContactImport, kSms, kCall };

// The phone page's form as its controls hold it.
struct TPhoneContactForm : TContactNameFields {
  int anTypeIndex[kContactNumbers] = {2, 0, 1, 4, 3};  // item index; the number type is one more
  CString astrNumbers[kContactNumbers];
  uint64_t nGroupId = 1;
};

// Keeps only the digits and plus signs of a number handed to the dialog.
CString CleanPrefillNumber(const CString& strNumber);

// Add Contact needs the first number and one of the four name fields.
bool MayAddPhoneContact(const TPhoneContactForm& form);

// The number rows shown: the first always, and each next one while all the
// rows before it hold a number.
int VisibleNumberRows(const TPhoneContactForm& form);

// The phone contact (kind 2) the form makes. Only the shown rows with a
// number are taken. The user name is first, middle and last name joined
// (the company does not count), the display name the same by the "FML"
// pattern.
CContact MakePhoneContact(const TPhoneContactForm& form);

// The user page searches by the text alone, with no limit on the age.
void FillUserSearchInfo(const CString& strText, Zel::Ng::Signalling::TSignalingValues::IESearchInfoV2& info);

// The server's answer to an add-contact request, as the user is told of it:
// the string to show and whether it is formatted with the added user's name
// (success) or with the result code (an unknown result). A time-out gives
// "Unable to add contact".
struct TAddContactAnswerText {
  uint32_t nString = 0;
  bool bWithUserName = false;
  bool bWithCode = false;
  // The contact was added: the pages that show names refresh.
  bool bAdded = false;
};
TAddContactAnswerText AddContactAnswerText(bool bTimedOut, uint32_t nResult);
