// The modify-contact dialog's rules on its fields, without the window: the
// numbers a user of the service supplies are shown read-only and are not
// checked (the user cannot change them); a phone contact has none, so those
// fields are cleared; OK needs a name, and for a phone contact a number.
// The fields come from the contact and go back into it, and the title is
// cut to fit the banner.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "dialogs/contact_name_fields.h"
#include "kernel/contact.h"

struct TModifyContactFields : TContactNameFields {
  int32_t nKind = 0;
  CString astrEditable[kContactNumbers];  // the numbers the user edits
  uint32_t anTypes[kContactNumbers] = {};  // their types, 0 none
  CString astrSupplied[kContactNumbers];  // read-only: supplied by a user of the service
};

// The title of the contact: its formatted name (first, middle, last name
// and company), else its display name, when that differs from the user
// name; otherwise the user name.
CString ModifyContactTitle(const CContact& contact);

// The fields for the contact: a user of the service edits its private
// second set of numbers beside the ones it supplies; a phone contact its
// own numbers, names and address. A contact with no first or middle name
// and no company shows its title as the first name.
TModifyContactFields ModifyContactFieldsFrom(const CContact& contact);

// Writes the edited fields back: a user of the service takes only its
// second set of numbers; a phone contact the numbers, names (its user name
// made from them before the company is set) and address.
void ApplyModifyContactFields(const TModifyContactFields& fields, CContact& contact);

// The title cut to a banner nWidth wide, in characters nCharWidth wide:
// when it does not fit with six characters to spare, its first
// nWidth / nCharWidth - 6 characters and "...".
CString FitBannerTitle(const CString& strTitle, int nWidth, int nCharWidth);

// The read-only numbers for the contact: a user's own numbers, none for a
// phone contact (whatever an earlier contact left there is cleared).
void FillSuppliedNumbers(const CContact& contact, TModifyContactFields& fields);

struct TModifyContactOkState {
  bool bOkEnabled = false;
  bool bNameMissing = false;  // the name markers and the balloon show
};

TModifyContactOkState ModifyContactOkState(const TModifyContactFields& fields);

// The index of the first editable number (trimmed) that is not a valid
// phone number for the country, -1 when all are valid or empty. The
// read-only numbers are not checked.
int FirstInvalidEditableNumber(const TModifyContactFields& fields, int32_t nOwnCountry);

// The report on a proposed change, when the dialog was opened to propose
// one: its kind (1 cancelled, 2 accepted) and four flags, bit 0 "Don't ask
// me again", and on acceptance bit 1 a changed e-mail, bit 2 more numbers
// than before (both sets counted) and bit 3 a changed name or address
// (first, middle or last name, user name, company, address, zip code,
// city, state or country).
struct TModifyProposalReport {
  uint32_t nKind = 0;
  uint32_t nFlags = 0;
};
TModifyProposalReport ModifyProposalReport(bool bAccepted, bool bDontAsk, const CContact& before,
                                           const CContact& after);
