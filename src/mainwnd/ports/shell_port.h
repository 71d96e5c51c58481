// What the main window asks of the application shell: the about box, the
// firewall exception at start-up, the background update check that tells
// the window when a newer version exists, and the language editor. The
// program hands it to the main window; without it the window does without
// them.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "afx/afxstr.h"

// What the language editor needs of the main window: the languages to
// choose from, the re-translation of every window, and the window's
// language setting.
class ITranslationEditorOwner {
 public:
  // The language list's entries: name and file path.
  virtual std::vector<std::pair<CString, CString>> Languages() = 0;
  // Shows every window in the program-wide set's language again.
  virtual void RetranslateAll() = 0;
  virtual void SetSelectedLanguageFile(const CString& strPath) = 0;

 protected:
  ~ITranslationEditorOwner() = default;
};

class IShellPort {
 public:
  virtual ~IShellPort() = default;

  // Runs the about box modally over the window (an HWND).
  virtual void ShowAbout(void* hParent) = 0;
  // Puts the program among the firewall's allowed programs.
  virtual void AddFirewallException() = 0;
  // Starts the background update check, which posts nMessage to the window
  // when it finds a newer version; stopping waits for a request under way.
  virtual void StartUpdateCheck(void* hWnd, unsigned nMessage) = 0;
  virtual void StopUpdateCheck() = 0;
  // One version request on demand (mode 2 for the user's own check): the
  // answer comes to the window as nMessage with a new'd TCodeText whose
  // code holds the flags below and whose text is the request's error text.
  // The returned thread handle (null when none started) is the caller's to
  // wait for and close.
  enum : int32_t { kVersionAnswerSucceeded = 0x001, kVersionAnswerNewer = 0x100 };
  // The modes of a request or live update: the background check, the
  // user's own check, a click on the update notice.
  enum : unsigned { kUpdateModeBackground = 1, kUpdateModeUser = 2, kUpdateModeNoticeClick = 3 };
  virtual void* StartVersionRequest(void* hWnd, unsigned nMessage, unsigned nMode) = 0;

  // What a live update ended with, for the window to act on.
  enum class ELiveUpdate {
    eNotRun,             // cancelled, failed or not available
    eRestartedElevated,  // an elevated instance was started to run it
    eRestartNeeded,      // files were replaced that take effect on a restart
    eFilesUpdated,       // files were replaced; language files may be newer
  };
  // Runs the live update (mode 2 the user's check, 3 the notice's click)
  // over the window (an HWND) for the user.
  virtual ELiveUpdate RunLiveUpdate(void* hParent, unsigned nMode, const char* pszUserName) = 0;

  // The language editor: the open command creates and shows it for the
  // owner, or closes it when it shows; whether it shows; and its texts
  // and language choice again after a change of language (nothing while
  // it was never opened).
  virtual void ToggleTranslationEditor(ITranslationEditorOwner& owner) = 0;
  virtual bool IsTranslationEditorShown() = 0;
  virtual void RetranslateTranslationEditor() = 0;
};
