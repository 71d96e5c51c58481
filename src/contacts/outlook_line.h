// The found line of one contact of the mail program: its names and first
// e-mail address behind their marks, then up to five telephone numbers each
// followed by the mark of its kind (the marked-line syntax the import
// wizard parses). Values are taken as they are, without escaping.
#pragma once

#include "afx/afxstr.h"

// The telephone numbers of a contact item, in the order they are taken.
enum EOutlookNumber {
  eOutlookHome,
  eOutlookHome2,
  eOutlookBusiness,
  eOutlookBusiness2,
  eOutlookMobile,
  eOutlookHomeFax,
  eOutlookBusinessFax,
  eOutlookAssistant,
  eOutlookCallback,
  eOutlookCar,
  eOutlookCompanyMain,
  eOutlookIsdn,
  eOutlookOtherFax,
  eOutlookOther,
  eOutlookPrimary,
  eOutlookPager,
  eOutlookRadio,
  eOutlookTelex,
  eOutlookTtyTdd,
  eOutlookNumbers
};

struct TOutlookContact {
  CString strFirstName;
  CString strMiddleName;
  CString strLastName;
  CString strCompanyName;
  CString strEmail;
  CString astrNumbers[eOutlookNumbers];
};

// The object model's property name of each number, in EOutlookNumber order.
extern const wchar_t* const kOutlookNumberProperties[eOutlookNumbers];

// The name parts of the line.
CString BuildNameFields(const TOutlookContact& contact);
CString BuildOutlookLine(const TOutlookContact& contact);
// True when the line is worth offering: it holds a number or the contact has
// an e-mail address.
bool IsUsableOutlookContact(const TOutlookContact& contact);
