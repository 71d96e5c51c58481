// What the chat history viewer does besides showing a page: it writes the
// stylesheet beside the history files (with the column headings in the
// current language), names the history file of a partner to show, and
// deletes it.
#pragma once

#include <functional>

#include "dialogs/chat_history.h"
#include "dialogs/chat_history_stylesheet.h"

struct TChatHistoryViewerServices {
  TChatHistoryServices files;
  // The per-user setting Revision\ChatHistoryStyleSheet (1 until the
  // stylesheet of this version was written) and its save.
  std::function<int()> fnGetStyleSheetRevision;
  // Sets the revision; true when that changed the stored value.
  std::function<bool(int)> fnSetStyleSheetRevision;
  std::function<void()> fnSaveSettings;
  // The program's stylesheet text; false when it cannot be loaded.
  std::function<bool(CString&)> fnLoadStyleSheet;
  // The five column headings in the current language.
  std::function<TChatHistoryHeadings()> fnHeadings;
};

class CChatHistoryViewerCore {
 public:
  static constexpr int kStyleSheetRevision = 2;

  explicit CChatHistoryViewerCore(TChatHistoryViewerServices services)
      : m_services(std::move(services)), m_history(m_services.files) {}

  // Writes the stylesheet when it is missing, older than this version, or
  // bForce (a language change); true when it was written.
  bool WriteStyleSheet(const CString& strOwnUser, bool bForce);
  // The history file of the partner; false when there is none to name.
  bool HistoryPath(const CString& strOwnUser, const CString& strPartner, CString& strPath) const {
    return m_history.GetFileName(strOwnUser, strPartner, strPath);
  }
  // Deletes the partner's history file (the stylesheet stays).
  bool DeleteHistory(const CString& strOwnUser, const CString& strPartner);

 private:
  TChatHistoryViewerServices m_services;
  CChatHistory m_history;
};
