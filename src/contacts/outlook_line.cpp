/*
 * Formats one contact as a marked text line and decides whether it is worth a line. Names and the
 * e-mail address stand behind their mark, numbers in front of it. The mark table and the property
 * table both run parallel to EOutlookNumber, so a new kind needs an entry at the same position in
 * each; a shorter table would end in null pointers.
 */
#include "contacts/outlook_line.h"

namespace {

// The mark after each number.
const char* const kNumberMarks[eOutlookNumbers] = {
    "<#VOIPOUTHOME1#>",   "<#VOIPOUTHOME2#>",   "<#VOIPOUTOFFICE1#>", "<#VOIPOUTOFFICE2#>", "<#VOIPOUTMOBILE1#>",
    "<#VOIPOUTFAX1#>",    "<#VOIPOUTFAX2#>",    "<#VOIPOUTOFFICE3#>", "<#VOIPOUTOFFICE3#>", "<#VOIPOUTMOBILE2#>",
    "<#VOIPOUTOFFICE3#>", "<#VOIPOUTHOME3#>",   "<#VOIPOUTFAX3#>",    "<#VOIPOUTOFFICE3#>", "<#VOIPOUTOFFICE3#>",
    "<#VOIPOUTOFFICE3#>", "<#VOIPOUTOFFICE3#>", "<#VOIPOUTOFFICE3#>", "<#VOIPOUTOFFICE3#>"};

// A line carries at most this many numbers.
constexpr int kMaxLineNumbers = 5;

// An empty value adds nothing, not even its mark.
void AppendMarked(CString& strLine, const char* pszMark, const CString& strValue) {
  if (strValue.IsEmpty()) return;
  strLine += pszMark;
  strLine += "<" + strValue + ">";
}

}  // namespace

const wchar_t* const kOutlookNumberProperties[eOutlookNumbers] = {
    L"HomeTelephoneNumber",       L"Home2TelephoneNumber",     L"BusinessTelephoneNumber",
    L"Business2TelephoneNumber",  L"MobileTelephoneNumber",    L"HomeFaxNumber",
    L"BusinessFaxNumber",         L"AssistantTelephoneNumber", L"CallbackTelephoneNumber",
    L"CarTelephoneNumber",        L"CompanyMainTelephoneNumber", L"ISDNNumber",
    L"OtherFaxNumber",            L"OtherTelephoneNumber",     L"PrimaryTelephoneNumber",
    L"PagerNumber",               L"RadioTelephoneNumber",     L"TelexNumber",
    L"TTYTDDTelephoneNumber"};

CString BuildNameFields(const TOutlookContact& contact) {
  CString line;
  AppendMarked(line, "<#FIRSTNAME#>", contact.strFirstName);
  AppendMarked(line, "<#MIDDLENAME#>", contact.strMiddleName);
  AppendMarked(line, "<#LASTNAME#>", contact.strLastName);
  AppendMarked(line, "<#COMPANYNAME#>", contact.strCompanyName);
  return line;
}

CString BuildOutlookLine(const TOutlookContact& contact) {
  CString line = BuildNameFields(contact);
  AppendMarked(line, "<#EMAILADDRESS#>", contact.strEmail);
  int nNumbers = 0;
  // Empty fields use up none of the five places. With seven numbers filled, the first five in enum
  // order are written and the last two dropped.
  for (int i = 0; i < eOutlookNumbers && nNumbers < kMaxLineNumbers; ++i) {
    if (contact.astrNumbers[i].IsEmpty()) continue;
    line += "<" + contact.astrNumbers[i] + ">" + kNumberMarks[i];
    ++nNumbers;
  }
  return line;
}

// Names alone do not count: without an address or a number the contact is skipped.
bool IsUsableOutlookContact(const TOutlookContact& contact) {
  if (!contact.strEmail.IsEmpty()) return true;
  for (const CString& number : contact.astrNumbers)
    if (!number.IsEmpty()) return true;
  return false;
}
