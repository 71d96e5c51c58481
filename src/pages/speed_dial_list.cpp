/*
 * Keeps a user's speed-dial slots in two maps, one from slot to contact and one from contact to
 * slot, and mirrors them in a text file. Load fills the maps from the registry's slots, or from
 * the user's file and an older one, and must come first, since Save needs the user name it sets.
 * Changes go through SetSlot, RemoveSlot and RemoveContactSlot, which touch both maps; AssignSlot
 * builds the user's choice from them. Lookups read the maps without touching the file.
 */
#include "pages/speed_dial_list.h"

#include <cstdlib>

#include "kernel/contact.h"
#include "kernel/contact_store.h"

namespace {

constexpr int kLegacySlots = 100;

// The decimal value at the start of the text, leading blanks skipped; 0
// when it has no digits.
int32_t LeadingNumber(const CString& strText) { return int32_t(std::atoi(strText.GetString())); }

}  // namespace

bool CSpeedDialList::GetFilePath(const CString& strUserName, CString& strPath) const {
  // The user name becomes part of a path: one that could reach outside the
  // data folder gets no file.
  if (!Zel::Calls::IsSafeFileNamePart(strUserName)) return false;
  CString strFolder;
  if (!m_services.fnDataFolder || !m_services.fnDataFolder(strFolder)) return false;
  strPath = Zel::Calls::JoinPath(strFolder, "SpeedDial_" + strUserName + ".dat");
  return true;
}

void CSpeedDialList::Load(const CString& strUserName) {
  // Without a user name the list in memory stays as it was; otherwise Clear runs first so that no
  // slot of the previous user remains.
  if (strUserName.IsEmpty()) return;
  Clear();
  m_strUserName = strUserName;
  if (m_pLegacy && m_pLegacy->Exists()) {
    // The registry's slots replace whatever the user's file held.
    MigrateRegistry();
    return;
  }
  CString strPath;
  if (!GetFilePath(m_strUserName, strPath)) return;
  ReadFile(strPath);
  const CString strRootPath =
      Zel::Calls::JoinPath(m_services.strLegacyHistoryFolder, "SpeedDial_" + m_strUserName + ".dat");
  // The old file's lines are read last, so they win where both files name a slot. It is removed
  // only after Save has written the merged list; if that fails, the next Load takes it over again.
  if (m_services.pFiles->IsFile(strRootPath) && ReadFile(strRootPath) && Save())
    m_services.pFiles->RemoveFile(strRootPath);
}

bool CSpeedDialList::MigrateRegistry() {
  for (int i = 0; i < kLegacySlots; ++i) {
    const CString strValue = m_pLegacy->ReadSlot(i);
    if (strValue.IsEmpty()) continue;
    CString strSlot;
    strSlot.Format("%d", i);
    // "ann;2" gives the name "ann" with kind 2; a bare "ann" gets kind 0, which GetSlotOfContact
    // falls back to.
    const int nSemicolon = strValue.Find(';');
    if (nSemicolon >= 0)
      SetSlot(strValue.Left(nSemicolon), LeadingNumber(strValue.Mid(nSemicolon + 1)), strSlot, false);
    else
      SetSlot(strValue, 0, strSlot, false);
  }
  // The old storage goes only once the slots are safe in the file.
  if (!Save()) return false;
  m_pLegacy->Delete();
  return true;
}

void CSpeedDialList::Clear() {
  m_slots.clear();
  m_contacts.clear();
  m_strUserName.Empty();
}

bool CSpeedDialList::ReadFile(const CString& strPath) {
  std::string contents;
  if (!m_services.pFiles->ReadWholeFile(strPath, contents)) return false;
  size_t nStart = 0;
  while (nStart < contents.size()) {
    size_t nEnd = contents.find('\n', nStart);
    if (nEnd == std::string::npos) nEnd = contents.size();
    CString strLine(contents.substr(nStart, nEnd - nStart));
    nStart = nEnd + 1;
    // Save ends lines with CR LF and the search above stops at the LF, so this also takes the CR
    // off.
    strLine.Trim();
    const int p = strLine.Find('=');
    if (p <= 0) continue;
    const CString strSlot = strLine.Left(p);
    CString strName;
    int32_t nKind = 0;
    const int q = strLine.Find(';');
    if (q < 0) {
      strName = strLine.Mid(p + 1);
    } else {
      // For "7=ann;2" p is 1 and q is 5, so the name is the three characters from position 2. A
      // ";" before the "=" leaves the name empty, and the line is dropped.
      if (q > p) strName = strLine.Mid(p + 1, q - p - 1);
      nKind = LeadingNumber(strLine.Mid(q + 1));
    }
    if (!strSlot.IsEmpty() && !strName.IsEmpty()) SetSlot(strName, nKind, strSlot, false);
  }
  return true;
}

bool CSpeedDialList::Save() {
  CString strPath;
  if (m_strUserName.IsEmpty() || !GetFilePath(m_strUserName, strPath)) return false;
  std::string contents;
  for (const auto& slot : m_slots) {
    CString strLine;
    strLine.Format("%s=%s;%d\r\n", slot.first.GetString(), slot.second.strName.GetString(), int(slot.second.nKind));
    contents += strLine.Std();
  }
  return Zel::Calls::WriteFileReplacing(*m_services.pFiles, strPath, contents);
}

bool CSpeedDialList::CanKeep(const CString& strName, const CString& strSlot) {
  if (strName.IsEmpty() || strSlot.IsEmpty()) return false;
  // A name may hold "=", because ReadFile splits at the first one and a kept slot has none:
  // "7=a=b;2" reads back as "a=b".
  return strSlot.FindOneOf("=;\r\n") < 0 && strName.FindOneOf(";\r\n") < 0;
}

bool CSpeedDialList::SetSlot(const CString& strName, int32_t nKind, const CString& strSlot, bool bSave) {
  if (!CanKeep(strName, strSlot)) return false;
  // An existing key takes the new data (and the new spelling).
  m_slots.erase(strSlot);
  m_slots[strSlot] = TSlotContact{strName, nKind};
  const TContactKey key{strName, nKind};
  // Assigning to an existing map entry would keep the key's old letter case, so the entry is
  // erased first. A contact with several slots is listed here with the one set last.
  m_contacts.erase(key);
  m_contacts[key] = strSlot;
  if (bSave) Save();
  return true;
}

void CSpeedDialList::RemoveSlot(const CString& strSlot) {
  auto it = m_slots.find(strSlot);
  if (it != m_slots.end()) {
    m_contacts.erase(TContactKey{it->second.strName, it->second.nKind});
    m_slots.erase(it);
  }
  Save();
}

void CSpeedDialList::RemoveContactSlot(const CString& strName, int32_t nKind) {
  auto it = m_contacts.find(TContactKey{strName, nKind});
  if (it != m_contacts.end()) {
    // The slot text lives in the contact's entry, so it is used before that entry is erased.
    m_slots.erase(it->second);
    m_contacts.erase(it);
  }
  Save();
}

bool CSpeedDialList::GetSlotContact(const CString& strSlot, CString& strName, int32_t& nKind) const {
  auto it = m_slots.find(strSlot);
  if (it == m_slots.end()) return false;
  strName = it->second.strName;
  nKind = it->second.nKind;
  return true;
}

CString CSpeedDialList::GetSlotOfContact(const CString& strName, int32_t nKind) const {
  auto it = m_contacts.find(TContactKey{strName, nKind});
  if (it == m_contacts.end()) it = m_contacts.find(TContactKey{strName, 0});
  return it == m_contacts.end() ? CString() : it->second;
}

bool CSpeedDialList::ResolveSlot(CContactStore& store, const CString& strText, CContact& contact) const {
  CString strName;
  int32_t nKind = 0;
  if (!GetSlotContact(strText, strName, nKind)) return false;
  return store.GetContact(strName, nKind, contact);
}

bool CSpeedDialList::AssignSlot(const CString& strName, int32_t nKind, const CString& strOldSlot,
                                const CString& strNewSlot, TFormerHolder* pFormer) {
  if (strNewSlot.CompareNoCase(strOldSlot) == 0) return false;
  // A slot the file could not keep takes nothing from its holder.
  if (!strNewSlot.IsEmpty() && !CanKeep(strName, strNewSlot)) return false;
  TFormerHolder former;
  // The former holder is copied out before it is removed. RemoveSlot also clears that contact's
  // entry in m_contacts, which SetSlot alone would leave pointing at the slot.
  if (!strNewSlot.IsEmpty() && GetSlotContact(strNewSlot, former.strName, former.nKind)) RemoveSlot(strNewSlot);
  if (pFormer) *pFormer = former;
  if (strNewSlot.IsEmpty())
    RemoveContactSlot(strName, nKind);
  else
    SetSlot(strName, nKind, strNewSlot, true);
  return true;
}

CString SpeedDialPromptName(const CString& strUserName, const CString& strDisplayName, int32_t nKind) {
  if (strDisplayName.IsEmpty()) return strUserName;
  if (nKind == eContactPhone) return strDisplayName;
  return strDisplayName + " (" + strUserName + ")";
}
