/*
 * Sorts marked text lines into search entries, phone entries and list items, and keeps a locked
 * table of contacts with unique names. ReadFoundLines sends a line with a number mark to
 * ReadPhoneLine, which also fills the table, and any other line to ReadAddressLine. ReadSkypeLines
 * works separately on its own marks and lists. The readers strip the marks from copies, so the
 * input arrays stay unchanged.
 */
#include "contacts/found_lines.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

#include "contacts/held_lock.h"

namespace {

// The order must match apNames in ReadPhoneLine, which pairs marks and name fields by index.
const char* const kNameMarks[] = {"<#FIRSTNAME#>", "<#MIDDLENAME#>", "<#LASTNAME#>", "<#COMPANYNAME#>"};
const char kEmailMark[] = "<#EMAILADDRESS#>";

struct TNumberMark {
  const char* pszMark;
  uint32_t nType;
};
// In the order in which a phone line's marks are taken.
const TNumberMark kNumberMarks[] = {
    {"<#VOIPOUTHOME1#>", eNumberHome},     {"<#VOIPOUTHOME2#>", eNumberHome},     {"<#VOIPOUTHOME3#>", eNumberHome},
    {"<#VOIPOUTOFFICE1#>", eNumberOffice}, {"<#VOIPOUTOFFICE2#>", eNumberOffice}, {"<#VOIPOUTOFFICE3#>", eNumberOffice},
    {"<#VOIPOUTMOBILE1#>", eNumberMobile}, {"<#VOIPOUTMOBILE2#>", eNumberMobile}, {"<#VOIPOUTMOBILE3#>", eNumberMobile},
    {"<#VOIPOUTFAX1#>", eNumberFax},       {"<#VOIPOUTFAX2#>", eNumberFax},       {"<#VOIPOUTFAX3#>", eNumberFax}};

bool Contains(const CString& strText, const char* pszPart) { return strText.Find(pszPart) >= 0; }

bool HoldsNumberMark(const CString& strLine) {
  for (const TNumberMark& mark : kNumberMarks)
    if (Contains(strLine, mark.pszMark)) return true;
  return false;
}

bool ArrayHolds(const CStringArray& array, const CString& strText) {
  for (int i = 0; i < array.GetSize(); ++i)
    if (array[i] == strText) return true;
  return false;
}

// The bracketed value that follows the mark: the text between the first
// "<" and the first ">" after the mark's end.
CString ValueAfter(const CString& strLine, int nMarkEnd, int* pOpen = nullptr, int* pClose = nullptr) {
  const int nOpen = strLine.Find('<', nMarkEnd);
  const int nClose = strLine.Find('>', nMarkEnd);
  if (pOpen) *pOpen = nOpen;
  if (pClose) *pClose = nClose;
  // The positions are handed out even when the value is empty, so callers can tell a missing ">"
  // from an empty pair of brackets.
  if (nOpen < 0 || nClose < nOpen) return CString();
  return strLine.Mid(nOpen + 1, nClose - nOpen - 1);
}

// A name mark: its value's two brackets are deleted and every occurrence of
// the mark becomes one blank; the value is returned.
CString TakeNamePart(CString& strLine, const char* pszMark) {
  const int nMark = strLine.Find(pszMark);
  if (nMark < 0) return CString();
  int nOpen = -1, nClose = -1;
  const CString value = ValueAfter(strLine, nMark + int(strlen(pszMark)), &nOpen, &nClose);
  if (nOpen >= 0 && nClose > nOpen) {
    // The closing bracket goes first; deleting the opening one first would shift nClose by one.
    // "<#FIRSTNAME#><Ann>" has its brackets at 13 and 17 and ends up as " Ann" once the mark is
    // replaced.
    strLine.Delete(nClose);
    strLine.Delete(nOpen);
  }
  strLine.Replace(pszMark, " ");
  return value;
}

// Works on its own copy and compares for duplicates only after the marks are gone, so lines that
// differ only in their marks count as one. "<#FIRSTNAME#><Ann><#EMAILADDRESS#><x>" becomes "
// Ann<x>".
void ReadAddressLine(CString line, TFoundLists& found) {
  line.Replace(kEmailMark, "");
  for (const char* pszMark : kNameMarks)
    if (Contains(line, pszMark)) TakeNamePart(line, pszMark);
  if (!ArrayHolds(found.lines, line)) found.lines.Add(line);
}

// Walks the bracketed values from left to right after the e-mail mark and the name parts are taken
// out. The e-mail value itself stays in the line and is met by the walk like a number. Values are
// taken by position but marks in table order, so the types fit only if the line lists its numbers
// in that order.
void ReadPhoneLine(CString line, CImportTable& table, TFoundLists& found) {
  CContact contact;
  contact.Clear();
  const int nEmail = line.Find(kEmailMark);
  if (nEmail >= 0) {
    contact.m_strEmail = ValueAfter(line, nEmail + int(strlen(kEmailMark)));
    line.Replace(kEmailMark, "");
  }
  CString* const apNames[] = {&contact.m_strFirstName, &contact.m_strMiddleName, &contact.m_strLastName,
                              &contact.m_strCompany};
  for (int i = 0; i < 4; ++i)
    if (Contains(line, kNameMarks[i])) *apNames[i] = TakeNamePart(line, kNameMarks[i]);

  int nPosition = 0;
  int nSuffix = 0;
  bool bAddressPassed = false;
  uint32_t nType = eNumberUntyped;
  while (nPosition < line.GetLength()) {
    // While an e-mail address is still expected, the next value has no number mark to take. Once
    // it has been passed, or when there is none, each value needs a mark, and the walk ends when
    // the marks run out.
    if (contact.m_strEmail.IsEmpty() || bAddressPassed) {
      const TNumberMark* pFound = nullptr;
      for (const TNumberMark& mark : kNumberMarks) {
        if (Contains(line, mark.pszMark)) {
          pFound = &mark;
          break;
        }
      }
      if (!pFound) break;
      // Removing the mark moves the following text left, so nPosition, just behind the previous
      // ">", now stands before this number's bracket.
      line.Replace(pFound->pszMark, "");
      nType = pFound->nType;
    }
    int nOpen = -1, nClose = -1;
    const CString value = ValueAfter(line, nPosition, &nOpen, &nClose);
    if (nClose < 0) break;
    nPosition = nClose + 1;
    CString display = FormatContactName(contact, "FMLC");
    // The first entry carries the plain name and later ones a counter: numbers 111 and 222 give
    // name<111> and name1<222>.
    if (nSuffix > 0) display.AppendFormat("%d", nSuffix);
    display += "<" + value + ">";
    ++nSuffix;
    if (value != contact.m_strEmail) {
      // The table entry is to carry only the number. Emptying the address also makes every further
      // pass require a number mark.
      contact.m_strEmail.Empty();
      contact.m_eKind = eContactPhone;
      contact.m_strUserName = FormatContactName(contact, "FMLC");
      contact.m_astrNumbers[0] = value;
      contact.m_anNumberTypes[0] = nType;
      // Add may change the user name to make it unique, so it works on a copy.
      CContact copy = contact;
      table.Add(copy);
      found.items.push_back({display, eImagePhone, true});
      found.phoneEntries.Add(display);
    } else {
      // The address entry does not count towards the numbering, so the first phone number after it
      // gets the plain name again.
      nSuffix = 0;
      bAddressPassed = true;
    }
    found.lines.Add(display);
  }
}

}  // namespace

CString FoundLineAddress(const CString& strLine) {
  const int nOpen = strLine.Find('<');
  const int nClose = strLine.Find('>');
  if (nClose < 0 || nClose < nOpen) return CString();
  const int nStart = nOpen < 0 ? 0 : nOpen + 1;
  return strLine.Mid(nStart, nClose - nStart);
}

// The order decides which names the map treats as equal: "ann" and "Ann" are one key. The casts
// are needed because tolower is undefined for negative char values.
bool CImportTable::TNoCase::operator()(const std::string& a, const std::string& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower((unsigned char)x) < std::tolower((unsigned char)y);
  });
}

bool CImportTable::Add(CContact& contact) {
  CHeldLock held(m_lock);
  CString name = contact.m_strUserName;
  // Each try is built from the original name, so suffixes do not pile up: "Ann" taken leads to
  // "Ann1", then "Ann2". When "Ann9" is taken too, nSuffix reaches 10 and the caller's contact is
  // left as it was.
  for (int nSuffix = 1; m_entries.count(name.Std()) != 0; ++nSuffix) {
    if (nSuffix > 9) return false;
    name.Format("%s%d", contact.m_strUserName.GetString(), nSuffix);
  }
  contact.m_strUserName = name;
  m_entries.emplace(name.Std(), contact);
  return true;
}

// The index counts in the map's sorted name order, so an Add or Remove between two calls can shift
// what an index refers to. The contact is copied out under the lock.
bool CImportTable::GetAt(size_t nIndex, CContact& contact) {
  CHeldLock held(m_lock);
  if (nIndex >= m_entries.size()) return false;
  auto it = m_entries.begin();
  std::advance(it, nIndex);
  contact = it->second;
  return true;
}

bool CImportTable::Find(const CString& strUserName, CContact& contact) {
  CHeldLock held(m_lock);
  auto it = m_entries.find(strUserName.Std());
  if (it == m_entries.end()) return false;
  contact = it->second;
  return true;
}

bool CImportTable::Remove(const CString& strUserName) {
  CHeldLock held(m_lock);
  return m_entries.erase(strUserName.Std()) != 0;
}

void CImportTable::Clear() {
  CHeldLock held(m_lock);
  m_entries.clear();
}

size_t CImportTable::GetCount() {
  CHeldLock held(m_lock);
  return m_entries.size();
}

void ReadFoundLines(const CStringArray& lines, CImportTable& table, TFoundLists& found) {
  for (int i = 0; i < lines.GetSize(); ++i) {
    if (HoldsNumberMark(lines[i]))
      ReadPhoneLine(lines[i], table, found);
    else
      ReadAddressLine(lines[i], found);
  }
}

void ReadSkypeLines(const CStringArray& lines, TSkypeLists& found) {
  static const char* const kUserMarks[] = {"<#NA#>", "<#ONLINE#>", "<#OFFLINE#>", "<#AWAY#>"};
  for (int i = 0; i < lines.GetSize(); ++i) {
    const CString raw = lines[i];
    // Duplicates are judged on the raw line, marks included, and seen belongs to the caller's
    // lists, so a repeat in a later call with the same lists is dropped as well.
    if (ArrayHolds(found.seen, raw)) continue;
    found.seen.Add(raw);
    CString line = raw;
    bool bUser = false;
    // The first mark found in this order is removed and ends the search. A line with neither a
    // user mark nor the SkypeOut mark is remembered in seen but gives no item.
    for (const char* pszMark : kUserMarks) {
      if (Contains(line, pszMark)) {
        line.Replace(pszMark, "");
        bUser = true;
        break;
      }
    }
    if (bUser) {
      found.lines.Add(line);
      found.invitations.Add(line);
      found.items.push_back({line, eImageSkypeUser, true});
    } else if (Contains(line, "<#SKYPEOUT#>")) {
      line.Replace("<#SKYPEOUT#>", "");
      found.lines.Add(line);
      found.usersToAdd.Add(line);
      found.items.push_back({line, eImageSkypeOut, true});
    }
  }
}
