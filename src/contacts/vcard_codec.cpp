// The vCard side of CContactFileCodec: one card per contact with the common
// vCard properties and "X-VOIP-" ones for what vCard has no property for;
// the reader also takes the forms other programs write for the same data.
#include "contacts/contact_file_codec.h"
#include "contacts/contact_file_values.h"
#include "kernel/language_codes.h"
#include "records/country_table.h"

namespace {

const char kEol[] = "\r\n";

// The tag brings its own colon and whatever fixed text follows it, as "ADR:;;" does. The value is
// appended as it is.
void AppendLine(CString& strOut, const char* pszTag, const CString& strValue) {
  strOut += pszTag;
  strOut += strValue;
  strOut += kEol;
}

// The vCard property of a number type; null for a type that has none.
const char* NumberTag(uint32_t nType) {
  // WriteVCard leaves a number out of the TEL lines when its type gives null here. An untyped
  // first number of a contact that is not a user still goes out as X-VOIP-PSTNNUMBER.
  switch (nType) {
    case eNumberHome:
      return "TEL;HOME:";
    case eNumberOffice:
      return "TEL;WORK:";
    case eNumberMobile:
      return "TEL;CELL:";
    case eNumberFax:
      return "TEL;FAX:";
    case eNumberVoip:
      return "X-VOIP-TEL;VOIP:";
    default:
      return nullptr;
  }
}

// Each row must fill all four forms, because ReadNumberLine passes every pointer on without a null
// check. Each form ends in its colon, so no form is the beginning of another and their order is
// free. The forms that NumberTag returns have to stay in the table, or written numbers would not
// read back.
struct TNumberTags {
  uint32_t nType;
  const char* apszTags[4];
};

// The forms of the number properties the reader accepts, by the type they
// store.
const TNumberTags kNumberTags[] = {
    {eNumberHome, {"TEL;HOME;VOICE:", "TEL;HOME:", "TEL;TYPE=home,voice:", "TEL;TYPE=home:"}},
    {eNumberOffice, {"TEL;WORK;VOICE:", "TEL;WORK:", "TEL;TYPE=work,voice:", "TEL;TYPE=work:"}},
    {eNumberMobile, {"TEL;CELL;VOICE:", "TEL;CELL:", "TEL;TYPE=cell,voice:", "TEL;TYPE=cell:"}},
    {eNumberFax, {"TEL;FAX;VOICE:", "TEL;FAX:", "TEL;TYPE=fax,voice:", "TEL;TYPE=fax:"}},
    {eNumberVoip,
     {"X-VOIP-TEL;VOIP;VOICE:", "X-VOIP-TEL;VOIP:", "X-VOIP-TEL;TYPE=voip,voice:", "X-VOIP-TEL;TYPE=voip:"}},
};

bool StartsWith(const CString& strLine, const char* pszTag) { return strLine.Find(pszTag) == 0; }

// The line with every occurrence of the tag removed.
CString ValueOf(CString strLine, const char* pszTag) {
  // The parameter is a copy, so the caller's line keeps its tag and can still be compared with
  // others.
  strLine.Replace(pszTag, "");
  return strLine;
}

// A number goes into the first slot that is empty, or that holds the same
// number untyped (as the PSTN-number property leaves it); none such drops it.
void StoreNumber(CContact& contact, uint32_t nType, const CString& strNumber) {
  for (int i = 0; i < kContactNumbers; ++i) {
    const CString& slot = contact.m_astrNumbers[i];
    // After a PSTN line has put "+4930" untyped into slot 0, the line "TEL;HOME:+4930" gives that
    // slot its type instead of taking a second one. Filling the first empty slot also means that
    // gaps between written numbers are not kept.
    if (slot.IsEmpty() || (contact.m_anNumberTypes[i] == eNumberUntyped && slot == strNumber)) {
      contact.m_anNumberTypes[i] = nType;
      contact.m_astrNumbers[i] = strNumber;
      return;
    }
  }
}

// True means that the line has a number form, even if StoreNumber found no slot and dropped the
// number.
bool ReadNumberLine(const CString& strLine, CContact& contact) {
  for (const TNumberTags& row : kNumberTags) {
    for (const char* pszTag : row.apszTags) {
      if (StartsWith(strLine, pszTag)) {
        StoreNumber(contact, row.nType, ValueOf(strLine, pszTag));
        return true;
      }
    }
  }
  return false;
}

// The ADR value's parts between semicolons, numbered from 1: 3 address,
// 4 city, 5 province, 7 country; post office box, extended address and
// postal code are not kept. Empty parts change nothing.
void SplitAddress(CString strLine, CContact& contact) {
  strLine.Replace("ADR:", "");
  // The added semicolon closes the last part, so the loop finds an end for it too. "ADR:;;x"
  // becomes ";;x;": parts 1 and 2 are empty, part 3 is "x", and the next search finds nothing and
  // ends the loop.
  strLine += ";";
  int nStart = 0;
  for (int nPart = 1; nPart <= 7; ++nPart) {
    const int nEnd = strLine.Find(';', nStart);
    if (nEnd < 0) break;
    CString part = strLine.Mid(nStart, nEnd - nStart);
    // The start moves on before an empty part is skipped; otherwise the next round would read the
    // same part again under a higher number.
    nStart = nEnd + 1;
    part.Trim(" ");
    if (part.IsEmpty()) continue;
    switch (nPart) {
      case 3:
        // Here and below, a field that an earlier line has filled keeps its value.
        if (contact.m_strAddress.IsEmpty()) contact.m_strAddress = part;
        break;
      case 4:
        if (contact.m_strCity.IsEmpty()) contact.m_strCity = part;
        break;
      case 5:
        if (contact.m_strProvince.IsEmpty()) contact.m_strProvince = part;
        break;
      case 7:
        if (!IsNamedCountry(contact.m_nCountry)) contact.m_nCountry = CountryCodeFromText(part);
        break;
      default:
        break;
    }
  }
}

// Inactive numbers take a slot too, with flag 0. Unlike StoreNumber, this does not look for the
// same number in the slots; once all are taken, further numbers are dropped.
void StoreForward(CContact& contact, const CString& strNumber, uint8_t bActive) {
  for (int i = 0; i < kForwardNumbers; ++i) {
    if (contact.m_astrForwardNumbers[i].IsEmpty()) {
      contact.m_astrForwardNumbers[i] = strNumber;
      contact.m_abForwardFlags[i] = bActive;
      return;
    }
  }
}

// The property lines that fill the contact's and the group's fields; true
// when the line was one of them.
bool ReadProperty(const CString& strLine, CContact& contact, CContactGroup& group) {
  auto is = [&strLine](const char* pszTag) { return StartsWith(strLine, pszTag); };
  // The tag passed here must be the one that matched, or it would stay in the value.
  auto value = [&strLine](const char* pszTag) { return ValueOf(strLine, pszTag); };

  // The first branch that matches takes the line. Where a branch also asks for an empty field, the
  // first such line of a card wins, and a later one falls through to the end and returns false.
  // The user-name, PSTN and group lines overwrite instead.
  if (is("X-GROUPCOUNT:")) {
    // The count is kept in the id, and type -1 marks it as such: "X-GROUPCOUNT:12" gives id 12 and
    // type -1.
    group.m_nId = LeadingNumber(value("X-GROUPCOUNT:"));
    group.m_nType = -1;
  } else if (is("N:") && contact.m_strUserName.IsEmpty()) {
    contact.m_strUserName = value("N:");
  } else if (is("FN:") && contact.m_strFirstName.IsEmpty()) {
    contact.m_strFirstName = value("FN:");
  } else if (is("MN:") && contact.m_strMiddleName.IsEmpty()) {
    contact.m_strMiddleName = value("MN:");
  } else if (is("LN:") && contact.m_strLastName.IsEmpty()) {
    contact.m_strLastName = value("LN:");
  } else if (is("X-VOIP-USERNAME:") || is("X-SKYPE-USERNAME:")) {
    contact.m_strUserName = value(is("X-VOIP-USERNAME:") ? "X-VOIP-USERNAME:" : "X-SKYPE-USERNAME:");
    contact.m_eKind = eContactUser;
  } else if (is("X-VOIP-PSTNNUMBER:") || is("X-SKYPE-PSTNNUMBER:")) {
    const bool bOwn = is("X-VOIP-PSTNNUMBER:");
    const CString number = value(bOwn ? "X-VOIP-PSTNNUMBER:" : "X-SKYPE-PSTNNUMBER:");
    // The X-VOIP form keeps a user name already read, while the X-SKYPE form replaces it.
    if (!bOwn || contact.m_strUserName.IsEmpty()) contact.m_strUserName = number;
    contact.m_eKind = eContactPhone;
    // This writes slot 0 directly, not through StoreNumber. In a card from WriteVCard the TEL
    // lines come later, so they find the number here and can add its type.
    contact.m_anNumberTypes[0] = eNumberUntyped;
    contact.m_astrNumbers[0] = number;
  } else if ((is("X-VOIP-DISPLAYNAME:") || is("X-SKYPE-DISPLAYNAME:")) && contact.m_strDisplayName.IsEmpty()) {
    contact.m_strDisplayName = value(is("X-VOIP-DISPLAYNAME:") ? "X-VOIP-DISPLAYNAME:" : "X-SKYPE-DISPLAYNAME:");
  } else if (is("X-VOIP-SEX:") && contact.m_nSex == 0) {
    // The X-VOIP form carries the name that GenderName wrote, the X-SKYPE form a number.
    contact.m_nSex = CContactFileCodec::GenderFromName(value("X-VOIP-SEX:"));
  } else if (is("X-SKYPE-SEX:") && contact.m_nSex == 0) {
    contact.m_nSex = LeadingNumber(value("X-SKYPE-SEX:"));
  } else if ((is("X-VOIP-LANGUAGE:") || is("X-SKYPE-LANGUAGE:")) && !IsValidLanguageCode(contact.m_nLanguage)) {
    // Both names and codes are understood: "German" and "de" give the same value, 'd' * 256 + 'e'
    // = 25701.
    contact.m_nLanguage = LanguageCodeFromText(value(is("X-VOIP-LANGUAGE:") ? "X-VOIP-LANGUAGE:" : "X-SKYPE-LANGUAGE:"));
  } else if ((is("X-VOIP-COUNTRY:") || is("X-SKYPE-COUNTRY:")) && !IsNamedCountry(contact.m_nCountry)) {
    contact.m_nCountry = CountryCodeFromText(value(is("X-VOIP-COUNTRY:") ? "X-VOIP-COUNTRY:" : "X-SKYPE-COUNTRY:"));
  } else if ((is("X-VOIP-PROVINCE:") || is("X-SKYPE-PROVINCE:")) && contact.m_strProvince.IsEmpty()) {
    contact.m_strProvince = value(is("X-VOIP-PROVINCE:") ? "X-VOIP-PROVINCE:" : "X-SKYPE-PROVINCE:");
  } else if ((is("X-VOIP-CITY:") || is("X-SKYPE-CITY:")) && contact.m_strCity.IsEmpty()) {
    contact.m_strCity = value(is("X-VOIP-CITY:") ? "X-VOIP-CITY:" : "X-SKYPE-CITY:");
  } else if (is("BDAY:") && contact.m_nBirthYear == 1900) {
    // Only the form yyyymmdd reads as meant.
    const CString date = value("BDAY:");
    // "19750302" is cut at fixed places into "1975", "03" and "02". The year 1900 counts as not
    // yet read, so a card's 19000101 leaves the date open to a later BDAY line.
    contact.m_nBirthYear = uint16_t(LeadingNumber(date.Mid(0, 4)));
    contact.m_nBirthMonth = uint16_t(LeadingNumber(date.Mid(4, 2)));
    contact.m_nBirthDay = uint16_t(LeadingNumber(date.Mid(6, 2)));
  } else if ((is("EMAIL;TYPE=internet,pref:") || is("EMAIL;TYPE=internet:") || is("EMAIL:")) &&
             contact.m_strEmail.IsEmpty()) {
    // The form is determined again because value() removes exactly the tag it is given.
    const char* pszTag = is("EMAIL;TYPE=internet,pref:") ? "EMAIL;TYPE=internet,pref:"
                         : is("EMAIL;TYPE=internet:")    ? "EMAIL;TYPE=internet:"
                                                         : "EMAIL:";
    contact.m_strEmail = value(pszTag);
  } else if (is("URL:") && contact.m_strUrl.IsEmpty()) {
    contact.m_strUrl = value("URL:");
  } else if (is("COMPANY:") && contact.m_strCompany.IsEmpty()) {
    contact.m_strCompany = value("COMPANY:");
  } else if (is("ADR;TYPE=home:") && contact.m_strAddress.IsEmpty()) {
    contact.m_strAddress = value("ADR;TYPE=home:");
  } else if (is("ADR:") && !(!contact.m_strAddress.IsEmpty() && !contact.m_strProvince.IsEmpty() &&
                             !contact.m_strCity.IsEmpty() && IsNamedCountry(contact.m_nCountry))) {
    // One open field among the four is enough to get here; SplitAddress checks each field itself
    // and also removes the tag.
    SplitAddress(strLine, contact);
  } else if (is("X-VOIP-IN:") && contact.m_strIncomingNumber.IsEmpty()) {
    contact.m_strIncomingNumber = value("X-VOIP-IN:");
  } else if (ReadNumberLine(strLine, contact)) {
  } else if (is("X-VOIP-FOWARD;STATUS=1:")) {
    StoreForward(contact, value("X-VOIP-FOWARD;STATUS=1:"), 1);
  } else if (is("X-VOIP-FOWARD;STATUS=0:")) {
    StoreForward(contact, value("X-VOIP-FOWARD;STATUS=0:"), 0);
  } else if (is("X-VOIP-GROUP:")) {
    const CString parent = value("X-VOIP-GROUP:");
    const int nComma = parent.Find(',');
    // Only the number before the comma is kept: "7,friends" gives 7.
    group.m_nType = LeadingNumber(nComma < 0 ? parent : parent.Left(nComma));
  } else if (is("X-VOIP-GROUPNR:")) {
    group.m_nId = LeadingNumber(value("X-VOIP-GROUPNR:"));
  } else if (is("X-VOIP-GROUPNAME:")) {
    group.m_strName = value("X-VOIP-GROUPNAME:");
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Replaces whatever strOut held with one card. The order of the lines matters to ReadProperty,
// which lets some later lines override earlier ones.
void CContactFileCodec::WriteVCard(CString& strOut, const CContact& contact) const {
  const CContact& c = contact;
  const bool bUser = c.m_eKind == eContactUser;
  const bool bHasUserName = !c.m_strUserName.IsEmpty();
  strOut = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
  if (bHasUserName) AppendLine(strOut, "N:", c.m_strUserName);
  // A display name written as FN for want of a first name comes back as the first name.
  if (!c.m_strFirstName.IsEmpty())
    AppendLine(strOut, "FN:", c.m_strFirstName);
  else if (!c.m_strDisplayName.IsEmpty())
    AppendLine(strOut, "FN:", c.m_strDisplayName);
  if (!c.m_strMiddleName.IsEmpty()) AppendLine(strOut, "MN:", c.m_strMiddleName);
  if (!c.m_strLastName.IsEmpty()) AppendLine(strOut, "LN:", c.m_strLastName);
  if (bHasUserName) AppendLine(strOut, "X-VOIP-USERNAME:", c.m_strUserName);
  // This must follow X-VOIP-USERNAME: both lines set the kind when read, and the later one makes
  // the contact a phone contact. A user gets no such line and so stays a user.
  if (!bUser && !c.m_astrNumbers[0].IsEmpty()) AppendLine(strOut, "X-VOIP-PSTNNUMBER:", c.m_astrNumbers[0]);
  if (!bUser && (!c.m_strDisplayName.IsEmpty() || bHasUserName))
    AppendLine(strOut, "X-VOIP-DISPLAYNAME:", c.m_strDisplayName.IsEmpty() ? c.m_strUserName : c.m_strDisplayName);
  if (bHasUserName) AppendLine(strOut, "X-VOIP-SEX:", GenderName(c.m_nSex));
  if (IsValidLanguageCode(c.m_nLanguage))
    AppendLine(strOut, "X-VOIP-LANGUAGE:", LanguageNameFromCode(c.m_nLanguage, CString()));
  const bool bCountry = IsNamedCountry(c.m_nCountry);
  if (bCountry) AppendLine(strOut, "X-VOIP-COUNTRY:", CountryNameFromCode(c.m_nCountry, CString()));
  if (!c.m_strProvince.IsEmpty()) AppendLine(strOut, "X-VOIP-PROVINCE:", c.m_strProvince);
  if (!c.m_strCity.IsEmpty()) AppendLine(strOut, "X-VOIP-CITY:", c.m_strCity);
  if (bHasUserName) {
    CString date;
    // Two digits each for month and day keep the places at which the reader cuts: 1975, 3 and 2
    // give "19750302".
    date.Format("%d%.2d%.2d", int(c.m_nBirthYear), int(c.m_nBirthMonth), int(c.m_nBirthDay));
    AppendLine(strOut, "BDAY:", date);
  }
  if (!c.m_strEmail.IsEmpty()) AppendLine(strOut, "EMAIL:", c.m_strEmail);
  if (!c.m_strUrl.IsEmpty()) AppendLine(strOut, "URL:", c.m_strUrl);
  if (!c.m_strCompany.IsEmpty()) AppendLine(strOut, "COMPANY:", c.m_strCompany);
  if (!c.m_strAddress.IsEmpty() || !c.m_strCity.IsEmpty() || !c.m_strProvince.IsEmpty() || bCountry) {
    // The tag already holds the empty parts 1 and 2, so address, city and province become parts 3
    // to 5. The double semicolon leaves part 6 empty and puts the country in part 7, as
    // SplitAddress counts them.
    AppendLine(strOut, "ADR:;;",
               c.m_strAddress + ";" + c.m_strCity + ";" + c.m_strProvince + ";;" +
                   CountryNameFromCode(c.m_nCountry, "Unknown"));
  }
  if (!c.m_strIncomingNumber.IsEmpty()) AppendLine(strOut, "X-VOIP-IN:", c.m_strIncomingNumber);
  for (int i = 0; i < kContactNumbers; ++i) {
    const char* pszTag = NumberTag(c.m_anNumberTypes[i]);
    if (!c.m_astrNumbers[i].IsEmpty() && pszTag) AppendLine(strOut, pszTag, c.m_astrNumbers[i]);
  }
  for (int i = 0; i < kForwardNumbers; ++i) {
    if (!c.m_astrForwardNumbers[i].IsEmpty() && c.m_abForwardFlags[i])
      AppendLine(strOut, "X-VOIP-FOWARD:", c.m_astrForwardNumbers[i]);
  }
  strOut += "END:VCARD\r\n\r\n";
}

// Takes one line without its line break. What has been read so far lives only in contact and
// group, so the caller passes the same two for a whole card. It also has to supply fresh ones for
// the next card: BEGIN resets nothing, and filled fields would block new values.
int32_t CContactFileCodec::ReadVCardLine(CString strLine, CContact& contact, CContactGroup& group) const {
  // Other programs mark the character set on the property; the value is read
  // as it is.
  strLine.Replace(";CHARSET=UTF-8;ENCODING=8BIT", "");
  ConvertUtf8Characters(strLine);
  // The marks count anywhere in the line, so "xBEGIN:VCARDy" begins a card too.
  if (strLine.Find("BEGIN:VCARD") >= 0) return eVCardBegin;
  if (strLine.Find("END:VCARD") >= 0) return eVCardEnd;
  // The result is not used: an unknown property, or a line that is none at all, is passed over and
  // still returns eVCardProperty.
  ReadProperty(strLine, contact, group);
  return eVCardProperty;
}
