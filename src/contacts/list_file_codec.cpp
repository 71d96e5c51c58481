// The list sides of CContactFileCodec: the program's own contact list
// (.pnc) and the messenger contact list (.ctt). Both put every element on a
// line of its own with fixed indentation, and the readers tell the lines
// apart by their text: a line indented otherwise keeps its tag in the value.
#include "contacts/contact_file_codec.h"

namespace {

// Both frames have seven lines, four that open the file and three that close it. The header, the
// footer and IsFrameLine count on this split, so a line added to one frame means changing their
// loop bounds and the other frame.
const char* const kPncFrame[] = {
    "<?xml version=\"1.0\"?>", "<voip>",  "  <service name=\"Voip Service\">", "    <contactlist>",
    "    </contactlist>",       "  </service>", "</voip>"};
const char* const kCttFrame[] = {
    "<?xml version=\"1.0\"?>", "<messenger>", "  <service name=\".NET Messenger Service\">", "    <contactlist>",
    "    </contactlist>",       "  </service>",  "</messenger>"};

const char* const* Frame(EListFile eFile) { return eFile == eListPnc ? kPncFrame : kCttFrame; }

bool Contains(const CString& strLine, const char* pszText) { return strLine.Find(pszText) >= 0; }

// Looks for the frame text anywhere in the line, so trailing characters or deeper indentation do
// no harm, but a line with less indentation than the frame is not recognised.
bool IsFrameLine(const CString& strLine, const char* const* ppszFrame) {
  for (int i = 0; i < 7; ++i)
    if (Contains(strLine, ppszFrame[i])) return true;
  return false;
}

// The .pnc phone type N and the contact's number type; 4 and 5 are swapped,
// and N 6 stands for an untyped number or a type the file has no N for.
uint32_t PncPhoneType(uint32_t nNumberType) {
  switch (nNumberType) {
    case eNumberHome:
    case eNumberOffice:
    case eNumberMobile:
      return nNumberType;
    case eNumberFax:
      return 4;
    case eNumberVoip:
      return 5;
    default:
      return 6;
  }
}

// Undoes PncPhoneType: a fax number is written as 4 and read back as fax. Types 1 to 3 pass
// through unchanged, and a number whose type had no N of its own comes back untyped.
uint32_t NumberTypeFromPnc(uint32_t nPhoneType) {
  switch (nPhoneType) {
    case 4:
      return eNumberFax;
    case 5:
      return eNumberVoip;
    case 6:
      return eNumberUntyped;
    default:
      return nPhoneType;
  }
}

}  // namespace

// The opening four lines; the entries follow them, and ContactListFooter closes what is opened
// here.
CString ContactListHeader(EListFile eFile) {
  const char* const* ppszFrame = Frame(eFile);
  CString text;
  for (int i = 0; i < 4; ++i) {
    text += ppszFrame[i];
    text += "\r\n";
  }
  return text;
}

CString ContactListFooter(EListFile eFile) {
  const char* const* ppszFrame = Frame(eFile);
  CString text;
  for (int i = 4; i < 7; ++i) {
    text += ppszFrame[i];
    text += "\r\n";
  }
  return text;
}

// Replaces whatever strOut held; it stays empty when the contact has nothing to write. A phone
// contact without a first number is not lost if it has a user name: it falls through to the second
// branch and is written as type 1.
void CContactFileCodec::WritePncEntry(CString& strOut, const CContact& contact) const {
  strOut.Empty();
  if (contact.m_eKind == eContactPhone && !contact.m_astrNumbers[0].IsEmpty()) {
    strOut = "      <contact type=\"2\">" + contact.m_strUserName + "\r\n";
    // The first empty slot ends the list, so a number behind a gap is not written: with slots 0
    // and 2 filled, only slot 0 reaches the file.
    for (int i = 0; i < kContactNumbers && !contact.m_astrNumbers[i].IsEmpty(); ++i) {
      strOut.AppendFormat("        <phone type=\"%u\">", unsigned(PncPhoneType(contact.m_anNumberTypes[i])));
      strOut += contact.m_astrNumbers[i] + "</phone>\r\n";
    }
    strOut += "      </contact>\r\n";
  } else if (!contact.m_strUserName.IsEmpty()) {
    strOut = "      <contact type=\"1\">" + contact.m_strUserName + "\r\n      </contact>\r\n";
  }
}

// Writes one line per contact, for a phone contact only its first number. Without that number the
// e-mail address is tried, and without either strOut stays empty.
void CContactFileCodec::WriteCttEntry(CString& strOut, const CContact& contact) const {
  strOut.Empty();
  if (contact.m_eKind == eContactPhone && !contact.m_astrNumbers[0].IsEmpty())
    strOut = "      <contact type=\"4\">tel:" + contact.m_astrNumbers[0] + "</contact>\r\n";
  else if (!contact.m_strEmail.IsEmpty())
    strOut = "      <contact type=\"1\">" + contact.m_strEmail + "</contact>\r\n";
}

// Reads one contact over several calls. m_nCurrentType and m_nPhoneIndex carry the state between
// them, so the lines must come in file order and with the same contact until a complete code is
// returned. For a phone contact the opening line gives the name, each phone line fills a slot, and
// the closing line returns ePncPhoneComplete.
int32_t CContactFileCodec::ReadPncLine(CString strLine, CContact& contact) {
  ConvertUtf8Characters(strLine);
  if (Contains(strLine, "</contact>")) {
    strLine.Replace("</contact>", "");
    // The closing line does not tell the kind of contact; the type kept from the last opening line
    // does.
    if (m_nCurrentType == 1) return ePncUserComplete;
    if (m_nCurrentType == 2) return ePncPhoneComplete;
  }
  if (Contains(strLine, "<contact type=\"1\">") || Contains(strLine, "<contact type=\"2\">")) {
    const bool bUser = Contains(strLine, "<contact type=\"1\">");
    strLine.Replace(bUser ? "      <contact type=\"1\">" : "      <contact type=\"2\">", "");
    if (strLine.IsEmpty()) return ePncUnknown;
    contact.m_strUserName = strLine;
    // For type 2 the kind is left alone here; the first phone line that holds a number sets it.
    if (bUser) contact.m_eKind = eContactUser;
    // The next contact fills its numbers from slot 0 again.
    m_nPhoneIndex = 0;
    m_nCurrentType = bUser ? 1 : 2;
    return ePncPart;
  }
  // Tries the six phone types the writer can produce. A line with type 4 and "123" puts "123" into
  // the next slot as a fax number; a type outside 1 to 6 matches nothing and ends as unknown.
  for (uint32_t nPhoneType = 1; nPhoneType <= 6; ++nPhoneType) {
    CString tag;
    tag.Format("<phone type=\"%u\">", unsigned(nPhoneType));
    if (!Contains(strLine, tag)) continue;
    strLine.Replace("        " + tag, "");
    strLine.Replace("</phone>", "");
    if (strLine.IsEmpty()) return ePncUnknown;
    contact.m_eKind = eContactPhone;
    // A contact holds five numbers; further phone lines are read and dropped.
    if (m_nPhoneIndex < kContactNumbers) {
      contact.m_anNumberTypes[m_nPhoneIndex] = NumberTypeFromPnc(nPhoneType);
      contact.m_astrNumbers[m_nPhoneIndex] = strLine;
      ++m_nPhoneIndex;
    }
    return ePncPart;
  }
  // Header and footer lines count as part of the file although they change nothing in the contact.
  return IsFrameLine(strLine, kPncFrame) ? ePncPart : ePncUnknown;
}

// Needs no state between calls, unlike ReadPncLine, because a contact fits on one line. An e-mail
// line fills only the address and leaves the contact's kind as it was.
int32_t CContactFileCodec::ReadCttLine(CString strLine, CContact& contact) const {
  ConvertUtf8Characters(strLine);
  if (Contains(strLine, "<contact type=\"1\">")) {
    strLine.Replace("      <contact type=\"1\">", "");
    strLine.Replace("</contact>", "");
    if (strLine.IsEmpty()) return eCttUnknown;
    contact.m_strEmail = strLine;
    return eCttEmail;
  }
  if (Contains(strLine, "<contact type=\"4\">")) {
    strLine.Replace("      <contact type=\"4\">tel:", "");
    strLine.Replace("</contact>", "");
    if (strLine.IsEmpty()) return eCttUnknown;
    // The file has no name for a phone contact, so its number serves as user name too.
    contact.m_strUserName = strLine;
    contact.m_eKind = eContactPhone;
    contact.m_anNumberTypes[0] = eNumberUntyped;
    contact.m_astrNumbers[0] = strLine;
    return eCttPhone;
  }
  // Must come after the two tests above, as this shorter text is also found in their lines. It
  // keeps contacts of other types apart from unknown lines.
  if (Contains(strLine, "<contact type=")) return eCttOther;
  return IsFrameLine(strLine, kCttFrame) ? eCttFrame : eCttUnknown;
}

// The comparison is exact: "male" gives 0 just like an empty name.
int32_t CContactFileCodec::GenderFromName(const CString& strName) {
  if (strName == "Male") return 1;
  if (strName == "Female") return 2;
  return 0;
}

void CContactFileCodec::ConvertUtf8Characters(CString& strLine) {
  // The two UTF-8 bytes of a character and its Windows-1252 byte, replaced in
  // this order (ë comes twice).
  static const unsigned char kPairs[][3] = {
      {0xC3, 0xAB, 0xEB}, {0xC3, 0xA9, 0xE9}, {0xC3, 0xA2, 0xE2}, {0xC3, 0xA4, 0xE4}, {0xC3, 0xA0, 0xE0},
      {0xC3, 0xA5, 0xE5}, {0xC3, 0xA7, 0xE7}, {0xC3, 0xAA, 0xEA}, {0xC3, 0xAB, 0xEB}, {0xC3, 0xA8, 0xE8},
      {0xC3, 0xAF, 0xEF}, {0xC3, 0xAE, 0xEE}, {0xC3, 0xAC, 0xEC}, {0xC3, 0x84, 0xC4}, {0xC3, 0x85, 0xC5},
      {0xC3, 0x89, 0xC9}, {0xC3, 0xA6, 0xE6}, {0xC3, 0x86, 0xC6}, {0xC3, 0xB4, 0xF4}, {0xC3, 0xB6, 0xF6},
      {0xC3, 0xB2, 0xF2}, {0xC3, 0xBB, 0xFB}, {0xC3, 0xB9, 0xF9}, {0xC3, 0xBF, 0xFF}, {0xC3, 0x96, 0xD6},
      {0xC3, 0x9C, 0xDC}, {0xC2, 0xA2, 0xA2}, {0xC2, 0xA3, 0xA3}, {0xC2, 0xA5, 0xA5}, {0xC3, 0xA1, 0xE1},
      {0xC3, 0xBC, 0xFC}, {0xC3, 0x87, 0xC7}, {0xC6, 0x92, 0x83}};
  // Every pair in the table starts with one of these three bytes, so a line without them is spared
  // all the replacements.
  if (strLine.FindOneOf("\xC2\xC3\xC6") < 0) return;
  // Works in place and shortens the line by one byte per hit: 0xC3 0xA9 becomes 0xE9. Characters
  // that are not in the table keep both bytes.
  for (const unsigned char* pair : kPairs) {
    const char szFrom[3] = {char(pair[0]), char(pair[1]), 0};
    const char szTo[2] = {char(pair[2]), 0};
    strLine.Replace(szFrom, szTo);
  }
}
