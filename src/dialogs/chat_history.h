// CChatHistory: appends every chat text a chat window sends or receives to
// an XML file per chat partner, <data folder>\<own user>\ChatHistory_<partner>.xml,
// which names the stylesheet the history viewer shows it through.
//
// Each message loads, changes and rewrites the whole file; no handle stays
// open. A file that exists but cannot be read as a history is moved aside
// under a new name and a new history is started, so nothing the user kept
// is ever overwritten.
#pragma once

#include <functional>

#include "afx/afxstr.h"
#include "records/calendar_clock.h"
#include "records/file_system.h"

struct TChatHistoryServices {
  Zel::Calls::IFileSystem* pFiles = &Zel::Calls::SystemFileSystem();
  Zel::Calls::ICalendarClock* pClock = &Zel::Calls::SystemCalendarClock();
  // The program's per-user data folder; false when it cannot be had.
  std::function<bool(CString&)> fnDataFolder;
};

// The own user's subfolder of the data folder, created when missing. False
// when the data folder cannot be had, the user name is not one safe path
// component, or the folder cannot be created.
bool GetAppDataSubfolder(const TChatHistoryServices& services, const CString& strUserName, CString& strFolder);

class CChatHistory {
 public:
  explicit CChatHistory(TChatHistoryServices services) : m_services(std::move(services)) {}

  void SetKeepHistory(bool bKeep) { m_bKeepHistory = bKeep; }
  bool GetKeepHistory() const { return m_bKeepHistory; }

  // The history file of the pair. False when either name is empty or not
  // one safe path component (partner names come from the server), or the
  // data subfolder cannot be had.
  bool GetFileName(const CString& strOwnUser, const CString& strPartner, CString& strPath) const;

  // Appends one message. A history id of -1 takes the file's next id and
  // keeps it, so all messages of one chat share it. With the switch off,
  // an unusable name or no data folder, nothing is written.
  void AddMessage(int& nHistoryId, const CString& strOwnUser, const CString& strPartner,
                  const CString& strFromDisplayName, const CString& strToDisplayName, const CString& strText);

 private:
  // Moves an unreadable history out of the way; false when it could not.
  bool MoveAside(const CString& strPath);

  TChatHistoryServices m_services;
  bool m_bKeepHistory = false;
};

// The text a history file begins with.
extern const char kChatHistoryHeader[];
