// The main window's contact import on Windows: its eight import wizards,
// created with the window, the three readers they and the window start,
// and the kernel and window as the wizards see them. The decisions on the
// readers' outcomes and the import commands are CImportResults'; this part
// answers its questions with the wizards' windows and the system.
// UI thread only.
#pragma once

#include <windows.h>

#include <array>
#include <memory>

#include "contacts/contact_file_worker.h"
#include "contacts/kernel_contact_files.h"
#include "contacts/contact_reader_thread.h"
#include "contacts/import_contacts_dlg.h"
#include "contacts/outlook_contact_reader.h"
#include "contacts/skype_import_client.h"
#include "mainwnd/import_prompts.h"
#include "mainwnd/import_results.h"

class CPhonaroDlg;
class CKernel;

class CMainWndImportParts final : public IImportResultsHost, private IImportHost, private IImportPromptsHost {
 public:
  // The wizards by their place: the first is made and translated but never
  // opened.
  enum EPlace : size_t {
    eSpareWizard,
    eMessengerWizard,
    eSkypeWizard,
    eOutlookWizard,
    eInviterWizard,
    eReceivedWizard,
    eTellAddressWizard,
    eContactFileWizard,
    eWizardCount
  };

  // The kernel may be none (tests of the window alone): the wizards then
  // find no one and send nothing.
  CMainWndImportParts(CPhonaroDlg& window, CKernel* pKernel, IProfile& profile, ITexts& texts);
  ~CMainWndImportParts();

  // The window's commands and messages.
  void OnImportMessenger() { m_results.ImportMessenger(); }
  void OnImportSkype() { m_results.ImportSkype(); }
  void OnImportOutlook() { m_results.ImportOutlook(); }
  void OnMessengerResult(WPARAM wParam, LPARAM lParam);
  void OnSkypeResult(WPARAM wParam, LPARAM lParam);
  void OnOutlookResult(WPARAM wParam, LPARAM lParam);
  void ResumeTellAFriend() { m_results.ResumeTellAFriend(); }
  // The timer armed after the other messenger's outcome: ends its client.
  void OnSkypeStopTimer();
  // A changed web configuration starts the import prompts; the timer of a
  // prompt's first wait ends it.
  void OnWebConfigChanged() { m_prompts.OnWebConfigChanged(WebConfig()); }
  void OnPromptWaitOver(uint32_t nTimer);
  void Retranslate();
  // Backing up and restoring the contacts through a contact file
  // (main_wnd_contact_files.cpp).
  void RunContactFileDialog(bool bRestore);
  void OnContactFileResult(WPARAM wParam, LPARAM lParam);
  // The pickers of the SMS page's recipients and the direct call page's
  // number; the choice comes back to the page as the message.
  void OpenSmsPicker(HWND hTarget, UINT nMessage);
  void OpenPhonebookPicker(HWND hTarget, UINT nMessage);
  // The add-contact dialog's answer, seen before the window handles it:
  // the SMS picker, when it shows, lists the new contact's mobiles.
  void OfferAddedContact(const CVoipSignalingMessageV2& answer) { m_pSmsPicker->OfferAddedContact(answer); }
  // Contacts another user sends (main_wnd_received_contacts.cpp): whether
  // a contacts session may be taken now, and what it brought.
  bool CanReceiveContacts();
  void OnContactsReceived(const CString& strSender, const CVoipSignalingMessageV2& message);

  CImportContactsDlg& Wizard(EPlace ePlace) { return *m_wizards[ePlace]; }

  // IImportResultsHost
  bool IsWizardShowing(EImportWizard eWizard, bool bWithInfoPage) override;
  bool IsWizardBusy(EImportWizard eWizard) override;
  void OpenWizard(EImportWizard eWizard, int32_t nMode) override;
  void ShowWizardCentered(EImportWizard eWizard) override;
  void HandFoundLines(EImportWizard eWizard, const CStringArray& lines, const CString& strText) override;
  void HandSkypeLines(const CStringArray& lines) override;
  void FindInviter(const CString& strUserName) override;
  void StartMessengerReader() override;
  bool IsSkypeInstalledForUser() override { return CSkypeImportClient::IsInstalledForUser(); }
  bool IsSkypeInstalledForMachine() override { return CSkypeImportClient::IsInstalledForMachine(); }
  void ArmSkypeStopTimer() override;
  void GetOutlookMessage(CString& strText, CString& strCaption) override { m_outlook.GetMessage(strText, strCaption); }
  void Inform(const CString& strText, const CString& strCaption) override;
  bool AskOkCancel(const CString& strText) override;
  void RemoveMessengerCommand() override;
  CString GetLoggedOnUserName() override;
  int32_t GetMessengerImportMode() override;
  bool IsSkypeImportBarred() override;

 private:
  class CKernelPort;

  // IImportHost
  HWND GetReportWindow() override;
  CContact GetOwnProfile() override;
  void CloseProfileDlg() override;
  void ShowProfile(const CContact& contact, CWnd* pParent) override;
  void ActivateMainWindow() override;
  void OpenAddPhoneContact() override;

  // IImportPromptsHost
  void ShowImportCommand(EImportWizard eSource, bool bShow) override;
  void ArmWait(EImportWizard eSource, uint32_t nMs) override;
  bool AskYesNo(const CString& strText) override;
  TLocalDate Today() override;

  CImportContactsDlg& WizardOf(EImportWizard eWizard);
  // The kernel's web configuration; its defaults without a kernel.
  TWebConfigValues WebConfig();
  // Without a kernel there is no worker and the commands do nothing.
  void CreateContactFileWorker();

  CPhonaroDlg& m_window;
  CKernel* m_pKernel;
  IProfile& m_profile;
  std::unique_ptr<CKernelPort> m_pKernelPort;
  CContactReaderThread m_messengerReader;
  CSkypeImportClient m_skype;
  COutlookContactReader m_outlook;
  std::array<std::unique_ptr<CImportContactsDlg>, eWizardCount> m_wizards;
  CImportResults m_results;
  CImportPrompts m_prompts;
  std::unique_ptr<CImportContactsDlg> m_pSmsPicker;
  std::unique_ptr<CImportContactsDlg> m_pPhonebookPicker;
  std::unique_ptr<CKernelContactFiles> m_pFileKernel;
  std::unique_ptr<CContactFileWorker> m_pFileWorker;
};
