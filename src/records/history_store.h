// CHistoryStore: the logged-on user's history of finished calls, queued
// messages, SMS and finished click-to-calls. Each entry has a number (the
// order of addition), a type, the object it owns and the time taken from
// the object when it was added. The store mirrors its entries in
// History_<user>.dat in the data folder and rewrites the file whole after
// every change the file must hold.
//
// The store runs on the user-interface thread and has no lock of its own;
// only BuildVoicemailList, which calls run under the kernel lock, takes
// that lock itself.
#pragma once

#include <cstdint>

#include "afx/afxmt.h"
#include "afx/afxstr.h"
#include "records/history_object.h"
#include "records/queued_message.h"
#include "records/record_file.h"
#include "records/user_files.h"
#include "records/voicemail_list.h"
#include "tables/tableinstances.h"

class CHistoryStore {
 public:
  // The factory makes the objects the file is read into.
  CHistoryStore(CSyncObject* pKernelLock, IHistoryObjectFactory& factory,
                const Zel::Calls::TUserFileServices& services = Zel::Calls::TUserFileServices());
  // Clears without deleting recordings.
  ~CHistoryStore();
  CHistoryStore(const CHistoryStore&) = delete;
  CHistoryStore& operator=(const CHistoryStore&) = delete;

  // The user whose file is used; empty while nobody is logged on.
  void SetUserName(const CString& strUserName) {
    m_strUserName = strUserName;
    m_bFileKept = false;
  }

  // The data folder's History_<user>.dat; false without a data folder or
  // for a user name that cannot be part of a file name.
  bool GetHistoryFilePath(const CString& strUserName, CString& strPath);
  // Adds the user's history to the store (which the caller empties first):
  // the file of the oldest versions in the data folder (<user>.dat), then
  // History_<user>.dat, then the legacy file at the drive's root. When an
  // older file was read, or a file was of version 1, the merged history is
  // saved, and only once that worked are the older files removed. The
  // oldest file is taken only when it reads whole as history with at least
  // one entry: any other file of that name is left alone. A
  // History_<user>.dat that cannot be read is renamed aside, never
  // overwritten; a temporary file a killed save left behind is removed.
  void LoadUserHistory();
  // Reads the legacy file History_<user>.dat at the root of the drive into
  // the store; true when there was one. It is not removed here.
  bool LoadLegacyFile();
  // Adds one entry per kept record of the file, in file order; a version-1
  // file is then saved at once as version 2.
  void Load(const CString& strPath);
  // Writes every entry in ascending number; true when the file was written
  // (false without a user, a path, or when writing failed).
  bool Save();

  // Each takes ownership of the object, adds the entry, saves, and returns
  // the entry's number.
  uint32_t AddCall(IHistoryCall* pCall);
  uint32_t AddQueuedMessage(CQueuedMessage* pMessage);
  uint32_t AddSms(IHistorySms* pSms);
  uint32_t AddClick2Call(IHistoryClick2Call* pClick2Call);

  // Destroys every entry and starts the numbers at 0 again; with the flag
  // the calls' voicemail recordings are deleted too. Does not save.
  void Clear(bool bDeleteRecordings);
  // Destroys the entry and its object; a call's voicemail recording is
  // deleted with it. Does not save.
  void RemoveEntry(uint32_t nEntry);

  // The entry's type, or -1 when no entry has the number.
  int32_t GetEntryType(uint32_t nEntry);
  // The entry's object when it has that type, else null.
  IHistoryCall* GetCall(uint32_t nEntry);
  CQueuedMessage* GetQueuedMessage(uint32_t nEntry);
  IHistorySms* GetSms(uint32_t nEntry);
  IHistoryClick2Call* GetClick2Call(uint32_t nEntry);
  bool GetEntryTime(uint32_t nEntry, int64_t& nTime);
  // The entry numbers in ascending order.
  bool GetFirstEntry(uint32_t& nEntry);
  bool GetNextEntry(uint32_t& nEntry);
  uint32_t CountEntries(int32_t nType);
  // The first SMS whose GUID equals the text, letter case aside.
  IHistorySms* FindSmsByGuid(const CString& strGuid);
  // The first queued message not read yet, with its entry number.
  CQueuedMessage* GetFirstUnreadQueuedMessage(uint32_t& nEntry);

  // Sets the message's read flag and saves.
  void MarkQueuedMessageRead(uint32_t nEntry);
  // Clears a call's new-voicemail flag and saves; nothing when it is clear.
  void MarkVoicemailHeard(uint32_t nEntry);

  // Under the kernel lock: the calls whose recording exists and is new
  // (with include-new) or heard (with include-heard) go into the list,
  // newest first, after what it holds. Without a list the result only
  // tells whether there is such a recording.
  bool BuildVoicemailList(CVoicemailList* pList, bool bIncludeNew, bool bIncludeHeard);

 private:
  // eUnreadable: a version this program does not know, or records of the
  // later kinds under a version-1 header (or none); nothing of it stays in
  // the store.
  enum class EFileRead { eMissing, eUnreadable, eRead, eReadVersion1 };

  // How a file read and how many entries it added.
  struct TFileRead {
    EFileRead eResult;
    uint32_t nEntries;
  };
  TFileRead ReadHistoryFile(const CString& strPath);
  EFileRead ReadRecords(Zel::Calls::CRecordFileReader& file);
  // Destroys the entries numbered nFirst and above, as if never read.
  void ForgetEntriesFrom(uint32_t nFirst);
  // Renames an unreadable file of the user to a free name that says so,
  // and logs where it went; false when it stays where it is.
  bool MoveUnreadableAside(const CString& strPath);
  bool GetDataPaths(const CString& strUserName, CString& strPath, CString& strOlderPath);
  CString GetLegacyPath() const;
  uint32_t AddEntry(EHistoryEntryType eType, IHistoryObject* pObject);
  uint32_t AddAndSave(EHistoryEntryType eType, IHistoryObject* pObject);
  IHistoryObject* FindObject(uint32_t nEntry, EHistoryEntryType eType);
  // Destroys the object; a call's recording is deleted first when asked.
  void DestroyObject(const Zel::Tables::THistoryEntry& entry, bool bDeleteRecording);
  // True for a voicemail recording of the program: a file named
  // vm_YYYYMMDD-HHMMSS-mmm.wav right inside the data folder.
  bool IsVoicemailRecording(const CString& strPath);

  CSyncObject* m_pKernelLock;
  IHistoryObjectFactory& m_factory;
  Zel::Calls::TUserFileServices m_services;
  CString m_strUserName;
  uint32_t m_nNextEntry = 0;
  Zel::Tables::CHistoryEntryTable m_table;
  // Set while the user's file could be read neither as history nor moved
  // aside: saving would overwrite it, so the store does not save.
  bool m_bFileKept = false;
};
