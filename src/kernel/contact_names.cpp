// The name operations of the contact record.
#include "kernel/contact.h"
#include "kernel/kernel_strings.h"

using Zel::Kernel::KernelString;

// Joins the parts with single spaces and falls back to the user name when all four are empty.
CString CContact::GetFullName() const {
  if (m_strFirstName.IsEmpty() && m_strMiddleName.IsEmpty() && m_strLastName.IsEmpty() && m_strCompany.IsEmpty())
    return m_strUserName;
  CString strName = m_strFirstName;
  for (const CString* pPart : {&m_strMiddleName, &m_strLastName, &m_strCompany})
    if (!pPart->IsEmpty()) strName.AppendFormat(" %s", pPart->GetString());
  // With no first name the text starts with a space, as in " Smith Acme"; the trim removes it.
  return strName.Trim();
}

// Each part brings its own leading separator, and the final trim removes the one in front. Pattern
// "LFC" with Ann, Smith and Acme builds " Smith, Ann (Acme)" and returns "Smith, Ann (Acme)". If
// the pattern names none of the filled parts, the result is empty.
CString CContact::FormatName(const CString& strPattern) const {
  const bool bNoPersonalName = m_strFirstName.IsEmpty() && m_strMiddleName.IsEmpty() && m_strLastName.IsEmpty();
  CString strName;
  if (bNoPersonalName && m_strCompany.IsEmpty()) {
    strName = m_strUserName;
  } else {
    for (int i = 0; i < strPattern.GetLength(); ++i) {
      switch (strPattern[i]) {
        case 'F':
          if (!m_strFirstName.IsEmpty()) strName.AppendFormat(", %s", m_strFirstName.GetString());
          break;
        case 'M':
          if (!m_strMiddleName.IsEmpty()) strName.AppendFormat(" %s", m_strMiddleName.GetString());
          break;
        case 'L':
          if (!m_strLastName.IsEmpty()) strName.AppendFormat(" %s", m_strLastName.GetString());
          break;
        case 'C':
          // The company stands in brackets beside a personal name and bare when it is the only
          // name.
          if (!m_strCompany.IsEmpty())
            strName.AppendFormat(bNoPersonalName ? "%s" : " (%s)", m_strCompany.GetString());
          break;
        default:
          break;
      }
    }
  }
  return strName.Trim(" ,");
}

CString FormatContactName(const CContact& contact, CString strPattern) { return contact.FormatName(strPattern); }

void SetContactNamesFromText(const CString& strText, CContact& contact, int32_t nKind) {
  // A text of one line leaves the contact's names untouched.
  if (strText.Find("\r\n") < 0) return;
  // The pieces before the first separators; the last field takes the rest.
  const int nFields = nKind == eContactPhone ? 4 : 3;
  CString astrPieces[4];
  int nStart = 0;
  for (int i = 0; i < nFields; ++i) {
    const int nEnd = i + 1 < nFields ? strText.Find("\r\n", nStart) : -1;
    if (nEnd < 0) {
      // Once the text is used up, nStart lies past its end and the remaining fields become empty:
      // "A\r\nB" gives first name A, middle name B and an empty last name.
      astrPieces[i] = nStart <= strText.GetLength() ? strText.Mid(nStart) : CString();
      nStart = strText.GetLength() + 1;
    } else {
      astrPieces[i] = strText.Mid(nStart, nEnd - nStart);
      nStart = nEnd + 2;
    }
    // Matters for the last field: for a user "A\r\nB\r\nC\r\nD" gives the last name "C D"; for a
    // telephone number D is the company.
    astrPieces[i].Replace("\r\n", " ");
  }
  contact.m_strFirstName = astrPieces[0];
  contact.m_strMiddleName = astrPieces[1];
  contact.m_strLastName = astrPieces[2];
  if (nFields == 4) contact.m_strCompany = astrPieces[3];
}

CString NumberTypeName(uint32_t nType) {
  using namespace Zel::Kernel;
  switch (nType) {
    case eNumberHome:
      return KernelString(eStrHome);
    case eNumberOffice:
      return KernelString(eStrOffice);
    case eNumberMobile:
      return KernelString(eStrMobile);
    case eNumberVoip:
      return KernelString(eStrVoip);
    case eNumberFax:
      return KernelString(eStrFax);
    default:
      return KernelString(eStrPhone);
  }
}
