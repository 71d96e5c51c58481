// The modify-contact dialog's rules on its fields, without the window: the
// numbers a user of the service supplies are shown read-only and are not
// checked (the user cannot change them); a phone contact has none, so those
// fields are cleared; OK needs a name, and for a phone contact a number.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "kernel/contact.h"

struct TModifyContactFields {
  int32_t nKind = 0;
  CString astrEditable[kContactNumbers];  // the numbers the user edits
  CString astrSupplied[kContactNumbers];  // read-only: supplied by a user of the service
  CString strFirstName;
  CString strMiddleName;
  CString strLastName;
  CString strCompany;
};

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
