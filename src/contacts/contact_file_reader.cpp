#include "contacts/contact_file_reader.h"

namespace {

// An import stops after this many contacts, and when this many lines pass
// without one.
constexpr uint32_t kMaxContacts = 1000;
constexpr uint32_t kMaxLinesWithoutContact = 50;

}  // namespace

CContactFileReader::CContactFileReader(CContactFileCodec& codec, const CString& strFileType,
                                       const CString& strOwnUserName, IContactImportTarget& target)
    : m_codec(codec), m_eType(eTypeNone), m_strOwnUserName(strOwnUserName), m_target(target) {
  if (strFileType == "vcf")
    m_eType = eTypeVCard;
  else if (strFileType == "pnc")
    m_eType = eTypePnc;
  else if (strFileType == "ctt")
    m_eType = eTypeCtt;
}

bool CContactFileReader::ReadLine(const CString& strLine) {
  switch (m_eType) {
    case eTypeVCard:
      ReadVCard(strLine);
      break;
    case eTypePnc:
      ReadPnc(strLine);
      break;
    case eTypeCtt:
      ReadCtt(strLine);
      break;
    case eTypeNone:
      return true;
  }
  if (m_nCards > kMaxContacts || m_nLines > kMaxLinesWithoutContact || m_bCorrupt) {
    m_bCorrupt = true;
    m_eResult = eFileOpenFailed;
    return false;
  }
  return true;
}

bool CContactFileReader::ReadText(const std::string& text) {
  size_t nStart = 0;
  while (nStart < text.size()) {
    size_t nEnd = text.find('\n', nStart);
    if (nEnd == std::string::npos) nEnd = text.size();
    size_t nLength = nEnd - nStart;
    if (nLength > 0 && text[nStart + nLength - 1] == '\r') --nLength;
    if (nLength > 0 && !ReadLine(CString(text.substr(nStart, nLength)))) return false;
    nStart = nEnd + 1;
  }
  return true;
}

bool CContactFileReader::RepeatsPrevious() {
  if (m_current == m_previous) {
    m_bCorrupt = true;
    return true;
  }
  return false;
}

void CContactFileReader::HandOn() {
  if (!m_target.HasContact(m_current.m_strUserName)) {
    m_target.AddContact(m_current);
    // A messenger list's e-mail result outranks the added one.
    if (m_eResult != eFileEmailsFound) m_eResult = eFileContactsAdded;
  }
}

void CContactFileReader::ReadVCard(const CString& strLine) {
  switch (m_codec.ReadVCardLine(strLine, m_current, m_currentGroup)) {
    case eVCardBegin:
      m_current.Clear();
      m_currentGroup.Clear();
      if (m_bInCard) {
        m_bCorrupt = true;
      } else {
        ++m_nCards;
        m_bAfterEnd = false;
        m_bInCard = true;
      }
      break;
    case eVCardEnd:
      m_target.Pause();
      m_nLines = 0;
      if (m_bAfterEnd || (m_current == m_previous && m_currentGroup == m_previousGroup)) {
        m_bCorrupt = true;
        break;
      }
      if (m_current.m_strUserName != m_strOwnUserName) HandOn();
      m_previous.Assign(m_current);
      m_previousGroup = m_currentGroup;
      m_bInCard = false;
      m_bAfterEnd = true;
      break;
    default:
      ++m_nLines;
      m_bInCard = false;
      m_bAfterEnd = false;
      break;
  }
}

void CContactFileReader::ReadPnc(const CString& strLine) {
  switch (m_codec.ReadPncLine(strLine, m_current)) {
    case ePncPart:
      ++m_nLines;
      break;
    case ePncUserComplete:
    case ePncPhoneComplete:
      m_target.Pause();
      m_nLines = 0;
      ++m_nCards;
      if (RepeatsPrevious()) break;
      HandOn();
      m_previous.Assign(m_current);
      m_current.Clear();
      break;
    default:
      m_current.Clear();
      m_bCorrupt = true;
      break;
  }
}

void CContactFileReader::ReadCtt(const CString& strLine) {
  switch (m_codec.ReadCttLine(strLine, m_current)) {
    case eCttEmail:
      m_nLines = 0;
      ++m_nCards;
      if (!RepeatsPrevious()) {
        m_eResult = eFileEmailsFound;
        m_found.Add(m_current.m_strEmail);
        m_previous.Assign(m_current);
      }
      break;
    case eCttPhone:
      m_target.Pause();
      m_nLines = 0;
      ++m_nCards;
      if (!RepeatsPrevious()) {
        HandOn();
        m_previous.Assign(m_current);
      }
      break;
    case eCttOther:
      m_nLines = 0;
      ++m_nCards;
      if (!RepeatsPrevious()) m_previous.Assign(m_current);
      break;
    case eCttFrame:
      ++m_nLines;
      break;
    default:
      m_bCorrupt = true;
      break;
  }
  // A messenger contact is always one line.
  m_current.Clear();
}

std::string WriteContactFile(const CContactFileCodec& codec, const CString& strFileType, const CContact& own,
                             const std::vector<CContact>& contacts) {
  std::string text;
  CString entry;
  if (strFileType == "vcf") {
    codec.WriteVCard(entry, own);
    text += entry.Std();
    for (const CContact& contact : contacts) {
      if (contact.m_eKind == eContactModule) continue;
      codec.WriteVCard(entry, contact);
      text += entry.Std();
    }
  } else if (strFileType == "pnc") {
    text += ContactListHeader(eListPnc).Std();
    for (const CContact& contact : contacts) {
      if (contact.m_eKind == eContactModule) continue;
      codec.WritePncEntry(entry, contact);
      text += entry.Std();
    }
    text += ContactListFooter(eListPnc).Std();
  } else if (strFileType == "ctt") {
    text += ContactListHeader(eListCtt).Std();
    // The messenger list has one entry per address: a contact whose address
    // repeats the store's contact before it is left out.
    CString previousEmail;
    bool bFirst = true;
    for (const CContact& contact : contacts) {
      const bool bRepeats = !bFirst && !contact.m_strEmail.IsEmpty() && contact.m_strEmail == previousEmail;
      previousEmail = contact.m_strEmail;
      bFirst = false;
      if (contact.m_eKind == eContactModule || bRepeats) continue;
      codec.WriteCttEntry(entry, contact);
      text += entry.Std();
    }
    text += ContactListFooter(eListCtt).Std();
  }
  return text;
}
