// The main window's side of the contact import: the Tools menu's three
// import commands, the outcomes the three readers report (the messenger's,
// the other messenger's and the mail program's), and the tell-a-friend
// invitation resumed after a logon. It decides which wizard opens in which
// mode and what the user is told; the wizards, the readers and the message
// boxes are behind IImportResultsHost. UI thread only.
#pragma once

#include <cstdint>

#include "afx/afxcoll.h"
#include "afx/afxstr.h"
#include "mainwnd/profile.h"
#include "mainwnd/texts.h"

// The main window's wizards that take the readers' outcomes.
enum class EImportWizard { eMessenger, eSkype, eOutlook, eTellAFriend };

class IImportResultsHost {
 public:
  // The wizard's list or message page is visible (with the flag, its info
  // page too, and all three page windows must exist).
  virtual bool IsWizardShowing(EImportWizard eWizard, bool bWithInfoPage) = 0;
  // The user works in the wizard, so a reader's outcome is not taken.
  virtual bool IsWizardBusy(EImportWizard eWizard) = 0;
  virtual void OpenWizard(EImportWizard eWizard, int32_t nMode) = 0;
  virtual void ShowWizardCentered(EImportWizard eWizard) = 0;
  virtual void HandFoundLines(EImportWizard eWizard, const CStringArray& lines, const CString& strText) = 0;
  virtual void HandSkypeLines(const CStringArray& lines) = 0;
  virtual void FindInviter(const CString& strUserName) = 0;

  // The readers.
  virtual void StartMessengerReader() = 0;
  virtual bool IsSkypeInstalledForUser() = 0;
  virtual bool IsSkypeInstalledForMachine() = 0;
  // Arms the timer that closes the other messenger's client.
  virtual void ArmSkypeStopTimer() = 0;
  virtual void GetOutlookMessage(CString& strText, CString& strCaption) = 0;

  // An information box; and one with OK and Cancel, true for OK.
  virtual void Inform(const CString& strText, const CString& strCaption) = 0;
  virtual bool AskOkCancel(const CString& strText) = 0;
  virtual void RemoveMessengerCommand() = 0;

  virtual CString GetLoggedOnUserName() = 0;
  // The web configuration's messenger import mode.
  virtual int32_t GetMessengerImportMode() = 0;
  // The desktop control API is enabled and the "VoipApi" switch given.
  virtual bool IsSkypeImportBarred() = 0;

 protected:
  ~IImportResultsHost() = default;
};

class CImportResults {
 public:
  // The readers' result codes.
  static constexpr int32_t kFound = 1;
  static constexpr int32_t kMailProgramMessage = 2;
  static constexpr int32_t kMessengerNotInstalled = 4;
  static constexpr int32_t kSkypeNotRunning = 3;

  CImportResults(IImportResultsHost& host, IProfile& profile, ITexts& texts)
      : m_host(host), m_profile(profile), m_texts(texts) {}

  // The menu commands.
  void ImportMessenger();
  void ImportSkype();
  void ImportOutlook();
  // The timed prompt opened the other messenger's or the mail program's
  // wizard.
  void NoteSkypeWizardOpened() { m_bSkypeWizardOpened = true; }
  void NoteOutlookWizardOpened() { m_bOutlookWizardOpened = true; }

  // The readers' outcomes; the lines are the reader's, read during the call.
  void OnMessengerResult(int32_t nCode, const CStringArray* pLines);
  void OnSkypeResult(int32_t nCode, const CStringArray* pLines);
  void OnOutlookResult(int32_t nCode, const CStringArray* pLines);

  void ResumeTellAFriend();

  bool IsMessengerImportByUser() const { return m_bMessengerByUser; }

 private:
  void OnUnaskedMessengerContacts(const CStringArray& lines);

  IImportResultsHost& m_host;
  IProfile& m_profile;
  ITexts& m_texts;
  bool m_bMessengerByUser = false;
  bool m_bSkypeWizardOpened = false;
  bool m_bOutlookWizardOpened = false;
};
