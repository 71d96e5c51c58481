// The main window's languages: the list of language files the Select
// Language menu offers, and the window as the language editor's owner.
// The menu's commands and the re-translation of every open window are the
// window's own handlers (main_wnd_language.cpp). UI thread only.
#pragma once

#include <utility>
#include <vector>

#include "mainwnd/ports/shell_port.h"
#include "shell/language_list.h"

class CPhonaroDlg;

class CMainWndLanguage final : public ITranslationEditorOwner {
 public:
  explicit CMainWndLanguage(CPhonaroDlg& window) : m_window(window) {}
  CMainWndLanguage(const CMainWndLanguage&) = delete;
  CMainWndLanguage& operator=(const CMainWndLanguage&) = delete;

  // Rebuilds the list from the program folder's language files and the
  // custom file of the window's settings.
  void LoadList();
  const CLanguageList& List() const { return m_list; }

  // ITranslationEditorOwner.
  std::vector<std::pair<CString, CString>> Languages() override;
  void RetranslateAll() override;
  void SetSelectedLanguageFile(const CString& strPath) override;

 private:
  CPhonaroDlg& m_window;
  CLanguageList m_list;
};
