#pragma once

#include <cstdint>

#include "afx/afxstr.h"

// A contact's names and postal address as the contact dialogs edit them.
struct TContactNameFields {
  CString strFirstName;
  CString strMiddleName;
  CString strLastName;
  CString strCompany;
  CString strEmail;
  CString strAddress;
  CString strZipCode;
  CString strCity;
  CString strState;
  int32_t nCountry = 0;
};
