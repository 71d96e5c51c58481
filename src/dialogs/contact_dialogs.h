// CContactDialogs: the contact, profile and search windows the main window
// holds for its whole run, and the way it opens them: the add-contact and
// the search dialog take each other's place, the profile window shows one
// contact at a time, the modify-contact dialog edits one entry, and the
// display-picture dialog picks the user's own picture. The kernel's
// requests go through one adapter; everything else the dialogs need of the
// main window comes through its ports and the functions below.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "dialogs/add_contact_dlg.h"
#include "dialogs/chat_history.h"
#include "dialogs/edit_profile_rules.h"
#include "dialogs/modify_contact_dlg.h"
#include "dialogs/profile_dlg.h"
#include "dialogs/search_dlg.h"
#include "mainwnd/ports/main_window_ports.h"

class CKernel;
struct TEditProfileServices;

struct TContactDialogsServices {
  CKernel* pKernel = nullptr;
  TMainWindowPorts ports;
  // The own profile record the main window keeps.
  std::function<CContact()> fnOwnProfile;
  std::function<bool(const CString& strText)> fnIsEmailAddress;
  // Nobody found by an e-mail address: the import wizard invites it.
  std::function<void(const CString& strAddress)> fnInvite;
  // Reports the outcome of an add-contact request and frees the reply.
  std::function<void(WPARAM wParam, LPARAM lParam)> fnAddContactResult;
  std::function<void(const CString& strText, UINT nIcon)> fnMessageBox;
  std::function<bool(const CString& strUserName, CGdiImage& image)> fnLoadPicture;
  std::function<CString()> fnWwwUrl;
  std::function<CString()> fnProductName;
  // The program's per-user data folder and files (the picture folder).
  TChatHistoryServices files;
  // The registered message that closes the contact dialogs at a logoff.
  UINT nLoggedOffMessage = 0;

  // The edit-profile dialog's settings and helpers: the own incoming
  // number (copies of the profile leave it out), whether custom caller IDs
  // are allowed, the caller ID for calls read and stored, the verification
  // wizard, the profile dialog's shown mark and the own display picture's
  // setting (which also tells the chat windows).
  std::function<CString()> fnVoipInNumber;
  std::function<bool()> fnAllowCustomCallerId;
  std::function<CString()> fnCallerIdSetting;
  std::function<void(const CString& strCallerId)> fnStoreCallerId;
  std::function<int(int nMode, const CString& strNumber, uint32_t nType)> fnRunVerifyWizard;
  std::function<void()> fnMarkProfileShown;
  std::function<CString()> fnOwnPictureSetting;
  std::function<void(const CString& strName)> fnSetOwnPicture;
};

class CContactDialogs {
 public:
  explicit CContactDialogs(TContactDialogsServices services);
  ~CContactDialogs();
  CContactDialogs(const CContactDialogs&) = delete;
  CContactDialogs& operator=(const CContactDialogs&) = delete;

  // Opens the add-contact dialog in the search dialog's place; a message
  // box instead when not logged on.
  void OpenAddContactDialog(const CString& strNumber, const CString& strName, uint64_t nGroupId,
                            EAddContactOrigin eOrigin);
  // Shows the search dialog with the text, in the add-contact dialog's place.
  void ShowSearchDialog(const CString& strText);
  void ShowProfile(const CContact& contact, bool bOfferAdd);
  void CloseProfile();
  bool IsProfileVisible() const;
  void ModifyContact(const CContact& contact);
  // Runs the display-picture dialog with the current picture preselected;
  // true and the chosen name on OK.
  bool ChooseDisplayPicture(CWnd* pParent, const CString& strCurrent, CString& strChosen);
  // Asks for a greeting and sends the request to add the user of the
  // service; the kernel's answer goes to the window as the message. False
  // when the user cancelled or nothing was sent.
  bool AddUserContact(const CContact& contact, HWND hResultWindow, UINT nResultMessage);
  // Asks whether the requester may see the user online, and answers: Yes
  // approves, No sends the contact as the store holds it, a logoff ends
  // the question unanswered. The question's result.
  int AskApproval(const CContact& requester);
  // Lets the user choose the own display picture (ChooseOwnDisplayPicture
  // with the picture of the settings preselected); true when it changed.
  bool ChangeOwnPicture(CWnd* pParent);
  // Runs the edit-profile dialog on the own profile; on OK stores the
  // caller ID and sends the profile when it changed. True on OK.
  bool EditOwnProfile(CWnd* pParent);
  // After a language change.
  void Retranslate();

  CAddContactV4Dlg& AddContactDialog() { return *m_pAddContact; }
  CSearchDlg& SearchDialog() { return *m_pSearch; }
  CProfileDlg& ProfileDialog() { return *m_pProfile; }
  CModifyContactDlg& ModifyContactDialog() { return *m_pModify; }

 private:
  class CKernelRequests;

  TSearchResultsServices ResultsServices();
  bool OwnPicturePath(const CString& strName, CString& strPath);
  // What choosing the own picture needs: the picture dialog, the logon
  // state, the picture folder, the setting, the announcement.
  void AddOwnPictureServices(TEditProfileServices& services, CWnd* pParent);
  void Message(UINT nString);

  TContactDialogsServices m_services;
  std::unique_ptr<CKernelRequests> m_pKernel;
  std::unique_ptr<CProfileDlg> m_pProfile;
  std::unique_ptr<CSearchDlg> m_pSearch;
  std::unique_ptr<CAddContactV4Dlg> m_pAddContact;
  std::unique_ptr<CModifyContactDlg> m_pModify;
};
