/*
 * Keeps one user's history as numbered entries in a table and mirrors them in a text file. Reading
 * goes from LoadUserHistory or Load through ReadHistoryFile to ReadRecords, which makes an object
 * for a record of a known kind and passes it to AddEntry if it is kept. Adding an object or
 * marking one read or heard writes the whole file again through Save, while Clear and RemoveEntry
 * leave saving to the caller. The table owns the objects, and the type stored beside a pointer
 * decides which cast is valid.
 */
#include "records/history_store.h"

#include "records/record_file.h"

using Zel::Calls::CRecordFileReader;
using Zel::Calls::CRecordFileWriter;
using Zel::Calls::JoinPath;
using Zel::Tables::THistoryEntry;

namespace {

// The TYPE= lines of the record kinds, by entry type.
const char* const kTypeLines[] = {"TYPE=CALL", "TYPE=QUEUEDMESSAGE", "TYPE=SMS", "TYPE=CLICK2CALL"};
// Indexed by entry type like kTypeLines: ReadRecords turns the index of the matching name into an
// EHistoryEntryType, and Save picks the line by the stored type. Both arrays must keep the order
// of that enum, and a new kind needs the limit 4 in ReadRecords raised.
const char* const kTypeNames[] = {"CALL", "QUEUEDMESSAGE", "SMS", "CLICK2CALL"};

IHistoryObject* ObjectOf(const THistoryEntry& entry) { return static_cast<IHistoryObject*>(entry.m_pObject); }

bool IsDigits(const CString& strText, int nFirst, int nCount) {
  for (int i = nFirst; i < nFirst + nCount; ++i)
    if (strText[i] < '0' || strText[i] > '9') return false;
  return true;
}

}  // namespace

CHistoryStore::CHistoryStore(CSyncObject* pKernelLock, IHistoryObjectFactory& factory,
                             const Zel::Calls::TUserFileServices& services)
    : m_pKernelLock(pKernelLock), m_factory(factory), m_services(services), m_table(1) {}

CHistoryStore::~CHistoryStore() { Clear(false); }

bool CHistoryStore::GetDataPaths(const CString& strUserName, CString& strPath, CString& strOlderPath) {
  if (!Zel::Calls::IsSafeFileNamePart(strUserName)) return false;
  CString strData;
  if (!m_services.fnDataFolder || !m_services.fnDataFolder(strData)) return false;
  strPath = JoinPath(strData, "History_" + strUserName + ".dat");
  // For a user named History_<name> the older name is the current file of
  // the user <name>, for SpeedDial_<name> that user's speed dial: neither
  // is taken over.
  if (strUserName.Left(8).CompareNoCase("History_") == 0 || strUserName.Left(10).CompareNoCase("SpeedDial_") == 0) {
    strOlderPath.Empty();
  } else {
    strOlderPath = JoinPath(strData, strUserName + ".dat");
  }
  return true;
}

bool CHistoryStore::GetHistoryFilePath(const CString& strUserName, CString& strPath) {
  CString strOlderPath;
  return GetDataPaths(strUserName, strPath, strOlderPath);
}

// Puts the user name into the path unchecked: LoadLegacyFile tests it first, and LoadUserHistory
// comes here only after LoadLegacyFile has returned true.
CString CHistoryStore::GetLegacyPath() const {
  return JoinPath(m_services.strLegacyHistoryFolder, "History_" + m_strUserName + ".dat");
}

// Merges up to three files by reading them in turn into the same table, so entry numbers follow
// the reading order. In an empty store, 2 entries of the older file, 3 of the current and 1 of the
// legacy file become 0 and 1, 2 to 4, and 5.
void CHistoryStore::LoadUserHistory() {
  m_bFileKept = false;
  CString strPath, strOlderPath;
  bool bOlder = false, bRewrite = false;
  if (GetDataPaths(m_strUserName, strPath, strOlderPath)) {
    Zel::Calls::RemoveStaleTemporary(*m_services.pFiles, strPath);
    const TFileRead older = strOlderPath.IsEmpty() ? TFileRead{EFileRead::eMissing, 0} : ReadHistoryFile(strOlderPath);
    const TFileRead current = ReadHistoryFile(strPath);
    // A file of another kind may carry the older name: only history that
    // read whole and holds entries is taken over (and later removed).
    bOlder = (older.eResult == EFileRead::eRead || older.eResult == EFileRead::eReadVersion1) && older.nEntries > 0;
    bRewrite = current.eResult == EFileRead::eReadVersion1;
    // When the unreadable file cannot be moved, the flag makes the Save below fail, which also
    // keeps the older files in place.
    if (current.eResult == EFileRead::eUnreadable) m_bFileKept = !MoveUnreadableAside(strPath);
  }
  const bool bLegacy = LoadLegacyFile();
  if (!bOlder && !bLegacy && !bRewrite) return;
  // The older files go only once the merged history is safe in the new one.
  if (!Save()) return;
  if (bOlder) m_services.pFiles->RemoveFile(strOlderPath);
  if (bLegacy) m_services.pFiles->RemoveFile(GetLegacyPath());
}

// Tries the suffix .unreadable, then .unreadable.2 up to .unreadable.999, and gives up when they
// are taken. Looking for a free name first keeps copies set aside earlier.
bool CHistoryStore::MoveUnreadableAside(const CString& strPath) {
  CString strAside = strPath + ".unreadable";
  for (int nCopy = 2; m_services.pFiles->IsFile(strAside); ++nCopy) {
    if (nCopy > 999) return false;
    strAside.Format("%s.unreadable.%d", strPath.GetString(), nCopy);
  }
  const bool bMoved = m_services.pFiles->RenameOver(strPath, strAside);
  CString strLine;
  if (bMoved) {
    strLine.Format("The history file %s cannot be read by this version; it was kept as %s", strPath.GetString(),
                   strAside.GetString());
  } else {
    strLine.Format("The history file %s cannot be read by this version and could not be renamed; the history "
                   "is not saved, so that the file stays as it is",
                   strPath.GetString());
  }
  if (m_services.fnLog) m_services.fnLog(strLine);
  return bMoved;
}

bool CHistoryStore::LoadLegacyFile() {
  if (!Zel::Calls::IsSafeFileNamePart(m_strUserName)) return false;
  const EFileRead eRead = ReadHistoryFile(GetLegacyPath()).eResult;
  return eRead == EFileRead::eRead || eRead == EFileRead::eReadVersion1;
}

void CHistoryStore::Load(const CString& strPath) {
  if (ReadHistoryFile(strPath).eResult == EFileRead::eReadVersion1) Save();
}

// Treats the file as one unit: the next number is noted before reading, so that the entries added
// since can be dropped on failure, which makes the count 0. With 5 entries before and 3 read,
// nFirst is 5, m_nNextEntry 8 and nEntries 3.
CHistoryStore::TFileRead CHistoryStore::ReadHistoryFile(const CString& strPath) {
  std::string contents;
  if (!m_services.pFiles->ReadWholeFile(strPath, contents)) return TFileRead{EFileRead::eMissing, 0};
  CRecordFileReader file(contents, *m_services.pClock);
  const uint32_t nFirst = m_nNextEntry;
  const EFileRead eResult = ReadRecords(file);
  if (eResult == EFileRead::eUnreadable) ForgetEntriesFrom(nFirst);
  return TFileRead{eResult, m_nNextEntry - nFirst};
}

// Adds through AddEntry and not AddAndSave, because a save in the middle would write a half-read
// history over the user's file. An object passes to the table when its record is kept and is
// deleted here otherwise.
CHistoryStore::EFileRead CHistoryStore::ReadRecords(CRecordFileReader& file) {
  const int32_t nVersion = ReadHistoryFileVersion(file);

  if (nVersion == 1) {
    // Version 1 has no TYPE= lines: a file that has them holds records of
    // later kinds that this reading would lose.
    while (file.ReadLine())
      if (file.IsKey("TYPE=")) return EFileRead::eUnreadable;
    file.Rewind();
    // A run of CALL records; one without a number ends the file.
    for (;;) {
      // The end shows only when a record fails to read, so one extra object is made: a file of 3
      // calls makes 4, and the last is deleted.
      IHistoryCall* pCall = m_factory.CreateCall();
      if (!pCall->ReadHistoryRecord(file)) {
        delete pCall;
        return EFileRead::eReadVersion1;
      }
      AddEntry(eHistoryCall, pCall);
    }
  }
  if (nVersion != 2) return EFileRead::eUnreadable;
  while (file.ReadLine()) {
    if (!file.IsKey("TYPE=")) continue;
    // Ends as the index of the matching name, 2 for SMS, or as 4 when none matches, which leads to
    // the default case.
    int32_t nType = 0;
    while (nType < 4 && !file.ValueEqualsNoCase(kTypeNames[nType])) ++nType;
    IHistoryObject* pObject;
    switch (nType) {
      case eHistoryCall:
        pObject = m_factory.CreateCall();
        break;
      case eHistoryQueuedMessage:
        pObject = new CQueuedMessage;
        break;
      case eHistorySms:
        pObject = m_factory.CreateSms();
        break;
      case eHistoryClick2Call:
        pObject = m_factory.CreateClick2Call();
        break;
      default:
        continue;  // a kind this program does not know: its lines are skipped
    }
    // A record that is not kept takes its values with it: the next record
    // of its kind starts from a fresh object.
    if (pObject->ReadHistoryRecord(file)) {
      AddEntry(EHistoryEntryType(nType), pObject);
    } else {
      delete pObject;
    }
  }
  return EFileRead::eRead;
}

// Steps the counter back as it goes, so the numbers are given out again: from 8 with nFirst 5 it
// destroys 7, 6 and 5. Recordings stay, because the file that was read stays too.
void CHistoryStore::ForgetEntriesFrom(uint32_t nFirst) {
  while (m_nNextEntry > nFirst) {
    const uint32_t nEntry = --m_nNextEntry;
    THistoryEntry entry{};
    if (!m_table.Find(nEntry, entry)) continue;
    m_table.Delete(nEntry);
    DestroyObject(entry, false);
  }
}

// Refuses while m_bFileKept is set, since replacing the file would destroy content that could not
// be read. Entry numbers are not written: a store left with 0, 2 and 3 comes back as 0, 1 and 2
// when loaded into an empty store.
bool CHistoryStore::Save() {
  CString strPath;
  if (m_bFileKept || m_strUserName.IsEmpty() || !GetHistoryFilePath(m_strUserName, strPath)) return false;
  CRecordFileWriter file(*m_services.pClock, *m_services.pFiles);
  file.Reserve(size_t(m_table.GetCount()) * 320 + 32);
  file.Line("FILEVERSION=2");
  file.Separator();
  uint32_t nEntry = 0;
  THistoryEntry entry{};
  for (int bOk = m_table.GetLowest(nEntry, entry); bOk; bOk = m_table.FindNextKey(nEntry, entry)) {
    file.Line(kTypeLines[entry.m_nType]);
    ObjectOf(entry)->WriteHistoryRecord(file);
  }
  return Zel::Calls::WriteFileReplacing(*m_services.pFiles, strPath, file.Contents());
}

// The time is copied here, so a later change inside the object does not reach GetEntryTime or the
// order of the voicemail list. RemoveEntry leaves the counter alone, so the number of a removed
// entry is not reused before Clear.
uint32_t CHistoryStore::AddEntry(EHistoryEntryType eType, IHistoryObject* pObject) {
  const uint32_t nEntry = m_nNextEntry++;
  m_table.Insert(nEntry, THistoryEntry{uint32_t(eType), pObject, pObject->GetHistoryTime()}, 1);
  return nEntry;
}

uint32_t CHistoryStore::AddAndSave(EHistoryEntryType eType, IHistoryObject* pObject) {
  const uint32_t nEntry = AddEntry(eType, pObject);
  Save();
  return nEntry;
}

uint32_t CHistoryStore::AddCall(IHistoryCall* pCall) { return AddAndSave(eHistoryCall, pCall); }
uint32_t CHistoryStore::AddQueuedMessage(CQueuedMessage* pMessage) { return AddAndSave(eHistoryQueuedMessage, pMessage); }
uint32_t CHistoryStore::AddSms(IHistorySms* pSms) { return AddAndSave(eHistorySms, pSms); }
uint32_t CHistoryStore::AddClick2Call(IHistoryClick2Call* pClick2Call) {
  return AddAndSave(eHistoryClick2Call, pClick2Call);
}

// Limits which files DestroyObject deletes, because the path comes from the call object and may
// name some other file.
bool CHistoryStore::IsVoicemailRecording(const CString& strPath) {
  CString strData;
  if (!m_services.fnDataFolder || !m_services.fnDataFolder(strData)) return false;
  // <data folder><separator>vm_YYYYMMDD-HHMMSS-mmm.wav
  const int nFolder = strData.GetLength();
  // The name has 3 + 8 + 1 + 6 + 1 + 3 + 4 = 26 characters, and the separator adds one. Testing
  // the exact length first keeps the indexed reads below, here and in IsDigits, within the text.
  if (strPath.GetLength() != nFolder + 1 + 26 || strPath.Left(nFolder).CompareNoCase(strData) != 0) return false;
  const char chSeparator = strPath[nFolder];
  if (chSeparator != '\\' && chSeparator != '/') return false;
  const CString strName = strPath.Mid(nFolder + 1);
  return strName.Left(3).CompareNoCase("vm_") == 0 && IsDigits(strName, 3, 8) && strName[11] == '-' &&
         IsDigits(strName, 12, 6) && strName[18] == '-' && IsDigits(strName, 19, 3) &&
         strName.Mid(22).CompareNoCase(".wav") == 0;
}

// The call holds the recording's path, so the file is removed before the object. The entry's
// pointer is dead afterwards: the caller must have taken the entry out of the table or empty the
// table next.
void CHistoryStore::DestroyObject(const THistoryEntry& entry, bool bDeleteRecording) {
  IHistoryObject* pObject = ObjectOf(entry);
  if (bDeleteRecording && entry.m_nType == eHistoryCall) {
    CString strRecording;
    if (static_cast<IHistoryCall*>(pObject)->GetRecordingFile(&strRecording) && IsVoicemailRecording(strRecording))
      m_services.pFiles->RemoveFile(strRecording);
  }
  delete pObject;
}

// The objects are destroyed while the table still lists them; the walk needs only the keys, and
// RemoveAll then drops the dead pointers.
void CHistoryStore::Clear(bool bDeleteRecordings) {
  uint32_t nEntry = 0;
  THistoryEntry entry{};
  for (int bOk = m_table.GetLowest(nEntry, entry); bOk; bOk = m_table.FindNextKey(nEntry, entry))
    DestroyObject(entry, bDeleteRecordings);
  m_table.RemoveAll();
  m_nNextEntry = 0;
}

void CHistoryStore::RemoveEntry(uint32_t nEntry) {
  THistoryEntry entry{};
  if (!m_table.Find(nEntry, entry)) return;
  m_table.Delete(nEntry);
  DestroyObject(entry, true);
}

int32_t CHistoryStore::GetEntryType(uint32_t nEntry) {
  THistoryEntry entry{};
  return m_table.Find(nEntry, entry) ? int32_t(entry.m_nType) : -1;
}

// Serves the typed getters: the test of the stored type is what makes their static_cast valid. The
// store keeps ownership, so the pointer lasts until the entry is removed or the store is cleared.
IHistoryObject* CHistoryStore::FindObject(uint32_t nEntry, EHistoryEntryType eType) {
  THistoryEntry entry{};
  return m_table.Find(nEntry, entry) && entry.m_nType == uint32_t(eType) ? ObjectOf(entry) : nullptr;
}

IHistoryCall* CHistoryStore::GetCall(uint32_t nEntry) {
  return static_cast<IHistoryCall*>(FindObject(nEntry, eHistoryCall));
}

CQueuedMessage* CHistoryStore::GetQueuedMessage(uint32_t nEntry) {
  return static_cast<CQueuedMessage*>(FindObject(nEntry, eHistoryQueuedMessage));
}

IHistorySms* CHistoryStore::GetSms(uint32_t nEntry) { return static_cast<IHistorySms*>(FindObject(nEntry, eHistorySms)); }

IHistoryClick2Call* CHistoryStore::GetClick2Call(uint32_t nEntry) {
  return static_cast<IHistoryClick2Call*>(FindObject(nEntry, eHistoryClick2Call));
}

bool CHistoryStore::GetEntryTime(uint32_t nEntry, int64_t& nTime) {
  THistoryEntry entry{};
  if (!m_table.Find(nEntry, entry)) return false;
  nTime = entry.m_nTime;
  return true;
}

bool CHistoryStore::GetFirstEntry(uint32_t& nEntry) {
  THistoryEntry entry{};
  return m_table.GetLowest(nEntry, entry) != 0;
}

bool CHistoryStore::GetNextEntry(uint32_t& nEntry) {
  THistoryEntry entry{};
  return m_table.FindNextKey(nEntry, entry) != 0;
}

uint32_t CHistoryStore::CountEntries(int32_t nType) {
  uint32_t nCount = 0, nEntry = 0;
  THistoryEntry entry{};
  for (int bOk = m_table.GetLowest(nEntry, entry); bOk; bOk = m_table.FindNextKey(nEntry, entry))
    if (int32_t(entry.m_nType) == nType) ++nCount;
  return nCount;
}

IHistorySms* CHistoryStore::FindSmsByGuid(const CString& strGuid) {
  uint32_t nEntry = 0;
  THistoryEntry entry{};
  for (int bOk = m_table.GetLowest(nEntry, entry); bOk; bOk = m_table.FindNextKey(nEntry, entry)) {
    if (entry.m_nType != eHistorySms) continue;
    IHistorySms* pSms = static_cast<IHistorySms*>(ObjectOf(entry));
    if (pSms->GetGuid().CompareNoCase(strGuid) == 0) return pSms;
  }
  return nullptr;
}

// nEntry is written only on success, so the walk runs on a key of its own.
CQueuedMessage* CHistoryStore::GetFirstUnreadQueuedMessage(uint32_t& nEntry) {
  uint32_t nKey = 0;
  THistoryEntry entry{};
  for (int bOk = m_table.GetLowest(nKey, entry); bOk; bOk = m_table.FindNextKey(nKey, entry)) {
    if (entry.m_nType != eHistoryQueuedMessage) continue;
    CQueuedMessage* pMessage = static_cast<CQueuedMessage*>(ObjectOf(entry));
    if (!pMessage->m_bRead) {
      nEntry = nKey;
      return pMessage;
    }
  }
  return nullptr;
}

void CHistoryStore::MarkQueuedMessageRead(uint32_t nEntry) {
  CQueuedMessage* pMessage = GetQueuedMessage(nEntry);
  if (!pMessage) return;
  pMessage->m_bRead = true;
  Save();
}

void CHistoryStore::MarkVoicemailHeard(uint32_t nEntry) {
  IHistoryCall* pCall = GetCall(nEntry);
  if (!pCall || !pCall->IsNewVoicemail()) return;
  pCall->SetNewVoicemail(false);
  Save();
}

// The lock covers the whole walk, since the table and its objects are read throughout. The loop is
// left by break and not by return, so that Unlock is reached.
bool CHistoryStore::BuildVoicemailList(CVoicemailList* pList, bool bIncludeNew, bool bIncludeHeard) {
  if (m_pKernelLock) m_pKernelLock->Lock();
  bool bFound = false;
  uint32_t nEntry = 0;
  THistoryEntry entry{};
  for (int bOk = m_table.GetLowest(nEntry, entry); bOk; bOk = m_table.FindNextKey(nEntry, entry)) {
    if (entry.m_nType != eHistoryCall) continue;
    IHistoryCall* pCall = static_cast<IHistoryCall*>(ObjectOf(entry));
    CString strPath;
    if (!pCall->GetRecordingFile(&strPath)) continue;
    const bool bNew = pCall->IsNewVoicemail();
    // With both flags a call passes whatever its state, with only bIncludeNew a heard one is
    // skipped, and with neither flag nothing passes.
    if (!((bIncludeNew && bIncludeHeard) || (bIncludeNew && bNew) || (bIncludeHeard && !bNew))) continue;
    bFound = true;
    if (!pList) break;
    pList->InsertByTime(nEntry, uint32_t(uint64_t(entry.m_nTime)), strPath);
  }
  if (m_pKernelLock) m_pKernelLock->Unlock();
  return bFound;
}
