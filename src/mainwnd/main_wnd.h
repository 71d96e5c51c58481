// CPhonaroDlg: the program's main window, a skinned dialog on template 137.
// It is the target of every notification the kernel, the calls and the
// worker threads post; its message map routes each message and command to
// a handler, and each handler forwards to the part of the window that owns
// the concern (settings, exit sequence, tray icon, timers, hand-over, ...),
// most of which decide without a window (mainwnd_core). UI thread only.
//
// The program's composition root builds the kernel and the other services
// and hands them over in TMainWindowServices; the window initialises the
// kernel with its own handle and messages and logs on.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <vector>

#include "afx/afxcmn.h"
#include "afx/afxmenu.h"
#include "afx/afxmt.h"
#include "kernel/contact.h"
#include "mainwnd/exit_sequence.h"
#include "mainwnd/main_settings.h"
#include "mainwnd/page_order.h"
#include "mainwnd/ports/logon_dialog_port.h"
#include "mainwnd/ports/shell_port.h"
#include "pages/charge_texts.h"
#include "pages/main_window_pages.h"
#include "skin/skin_dialog.h"
#include "skin/skin_text.h"

class CBusyDlg;
class CKernel;
class CKernelSessionHost;
class CMainWndChats;
class CMainWndContactDialogs;
class CMainWndLanguage;
class CMainExitSteps;
class CMainWndApiParts;
class CVoipApiServer;
class IApiPermissionStore;
class IRelogonDialogPort;
class ILiveUpdatePort;
class IGettingStartedPort;
class IVerifyWizardPort;
class IBandwidthTestPort;
class IPasswordDialogPort;
class ICreditMessagePort;
class IDiagnosticsPort;
class CMainWndCallParts;
class CMainWndImportParts;
class CMainWndOutlook;
class ICallKernel;
class CHistoryHandover;
class CServerMessageRouter;
class CTaskbarWnd;
class CTaskbarWndV2;
class CTrayIcon;
class CMixerVolume;
class CDashboard;
class IDashboardSource;
struct TDialKey;
struct TAccountInfo;
struct TSmsOptions;

// What the rest of the program gives the main window.
class IMainWindowSystem {
 public:
  // Starts the thread that ends the process after the time, whatever the
  // exit sequence is doing.
  virtual void StartExitWatchdog(uint32_t nMilliseconds) = 0;
  // Counts a start or stop in the usage statistics ("ManStops", ...).
  virtual void CountUsage(const char* pszCounter) = 0;
  // The start of the usage statistics' period, in seconds since 1970; and
  // a new period, begun once the kernel has sent the weekly report.
  virtual int64_t GetUsagePeriodStart() = 0;
  virtual void ResetUsage() = 0;
  // Restarts the program (the command line's switches kept); false when the
  // new process could not be started.
  virtual bool RestartProgram() = 0;
  // Ends the process at once with the code (fatal start-up failures).
  virtual void EndProcess(int nExitCode) = 0;
  // The command line's switches.
  virtual bool HasSwitch(const char* pszName) = 0;
  virtual bool GetSwitchValue(const char* pszName, CString& strValue) = 0;

 protected:
  ~IMainWindowSystem() = default;
};

struct TMainWindowServices {
  CKernel* pKernel = nullptr;  // initialised by the window; none in some tests
  IMainProfile* pProfile = nullptr;
  IMainSettingsHost* pSettingsHost = nullptr;
  IMainWindowSystem* pSystem = nullptr;
  // The calls' side of the kernel and the history's hand-over; without
  // them no call starts and finished calls are not recorded.
  ICallKernel* pCallKernel = nullptr;
  CHistoryHandover* pHistory = nullptr;
  // Queued messages and SMS replies to the history; without it they are
  // dropped (and not acknowledged).
  CServerMessageRouter* pMessages = nullptr;
  // The desktop control API's server, started on the window unless the
  // novoipapi switch is given, and where the programs the user always
  // allows are kept; without a server (or a kernel) the window runs
  // without the API.
  CVoipApiServer* pApiServer = nullptr;
  IApiPermissionStore* pApiPermissions = nullptr;
  // The account's logon dialog; without it a logon needs a stored user
  // name and password.
  ILogonDialogPort* pLogonDialog = nullptr;
  // The account's reconnect countdown (the "rd" switch); none: not shown.
  IRelogonDialogPort* pRelogonDialog = nullptr;
  // The account's live update (the Update button); none: the button does nothing.
  ILiveUpdatePort* pLiveUpdate = nullptr;
  // The account's getting-started wizard; none: a start without an account
  // opens the logon dialog.
  IGettingStartedPort* pGettingStarted = nullptr;
  // The account's caller-ID verification wizard; none: "Verify now!" does
  // nothing.
  IVerifyWizardPort* pVerifyWizard = nullptr;
  // The stand-alone bandwidth test (Help menu); none: the command does nothing.
  IBandwidthTestPort* pBandwidthTest = nullptr;
  // The account's password change (File menu); none: the command does
  // nothing.
  IPasswordDialogPort* pPasswordDialog = nullptr;
  // The account's credit message after a call the server ended for want of
  // credit; none: not shown.
  ICreditMessagePort* pCreditMessage = nullptr;
  // The program's e-mail address check (the contact dialogs take it); none:
  // no address passes.
  bool (*pfnIsEmailAddress)(LPCTSTR pszText) = nullptr;
  // The operator's web page of an id (the options' explanations link to
  // them); none: the links have no address.
  CString (*pfnWebPageUrl)(int nPageId) = nullptr;
  // The pages' services; without them the window shows no pages.
  const TMainWindowPageServices* pPages = nullptr;
  // The application shell's about box, firewall exception and update
  // check; without it the window has none of them.
  IShellPort* pShell = nullptr;
  // The P2P sessions' host on the kernel; without it no chat starts here.
  CKernelSessionHost* pSessions = nullptr;
};

class CWindowDiagnostics;
class CWindowTestCallHost;
class CMainWndWanTest;
class CMainWndVerification;
class CWanRoute;
class IDiagnosticsPort;
class ITestCallHost;

class CPhonaroDlg : public CSkinDialog {
 public:
  explicit CPhonaroDlg(const TMainWindowServices& services, CWnd* pParent = nullptr);
  ~CPhonaroDlg() override;

  // Creates the window (modeless) from template 137.
  BOOL CreateMainWindow();
  const TMainWindowServices& Services() const { return m_services; }

  // Exit sequence.
  bool ExitApplication(int32_t nReason, const CString& strText, bool bAsk);
  const CExitSequence& GetExitSequence() const { return m_exit; }

  // Settings.
  void LoadSettings();
  void SaveSettings();
  // Binds the window's and the active-calls page's volume sliders to the
  // output device; the slider's position becomes the device's volume.
  void ChangeMixer(const CString& strDevice);
  void ApplySliderVolume(CWnd* pSlider);
  // The output device of the pair in use (speaker phone or the usual one).
  const CString& OutputDeviceInUse() const;
  // Safe on any thread.
  CString GetAccountPassword();
  void SetAccountPassword(CString& strPassword);
  void FreeAccountPassword();
  TMainSettings& Settings() { return m_settings; }

  // Window positions.
  void SaveWindowPosition();
  void RestoreWindowPosition();

  // Skin.
  void ApplyMainSkin(bool bInitial);
  void SetAddCreditsLink(const CString& strUserName, const CString& strUnused);

  // Pages, the window, the dial box.
  void ShowPage(int32_t nId);
  int32_t GetCurrentPage() const { return m_nCurrentPage; }
  void ShowNextPage();
  void ShowPreviousPage();
  void ShowMainWindow();
  void HideToTray();
  CString GetDialText();
  void SetDialText(const CString& strText);
  void AppendDialChar(char c);
  void ClearDialText();
  void DialBackspace();
  void OnDialTextChanged(bool bNotify);
  // Keys typed into the window are never the window's keyboard shortcuts
  // (the contacts page's search box and name editors).
  void AddNoShortcutWindow(HWND hWnd);
  // The pages; null when the window was given no page services.
  CMainWindowPages* Pages() const { return m_pPages.get(); }
  // The connection, account and call parts the kernel's and the calls'
  // notifications go to.
  CMainWndCallParts* CallParts() const { return m_pCallParts.get(); }
  // The account's free-trial SMS flag and the SMS page's mode
  // (main_wnd_account_view.cpp).
  void SetSmsFreeTrialMode(bool bOn);
  // The kernel's contact, group and presence news for the pages.
  void OnPagesKernelContent(int32_t nCode, intptr_t lParam);
  // The start page's account lines, link and contact count; the pages'
  // lists emptied at log-off.
  void UpdateStartPageAccount(const TAccountInfo& info, const CVoipSignalingMessageV2::TDateTime* pDate);
  void SetStartPageNotice(const CString& strUserName, const CString& strText, int32_t nAction);
  void SetPagesContactCount(int32_t nTotal, int32_t nOnline);
  void ClearPagesLists();
  // The user's most-used destinations, read afresh, in their group.
  void LoadPagesMostUsed(const CString& strUserName);
  // The history page (main_wnd_history.cpp): the user's history loaded at
  // log-on (false without the page), emptied at log-off, and rows for what
  // the hand-overs put into the kernel's history store.
  bool LoadPagesHistory();
  void ClearPagesHistory();
  void ShowPagesHistoryAdditions();
  void OnPagesHistoryMessage(int32_t nCode, const CVoipSignalingMessageV2* pMessage);
  // The user's speed-dial list (main_wnd_speed_dial.cpp): loaded at log-on,
  // emptied at log-off, and the contact of a slot typed into the dial box.
  void LoadPagesSpeedDial(const CString& strUserName);
  void ClearPagesSpeedDial();
  bool FindSpeedDialContact(const CString& strText, CContact& contact);

  // Hot keys, notification-area icon, status bar.
  void RegisterHotKeys();
  void AddTrayIcon();
  void RemoveTrayIcon();
  void SetTrayIconState(int32_t nStatus);
  void SetTrayIconFrame(int32_t nFrame);
  void SetStatusIcon(int32_t nStatus);
  void SetStatusText(const CString* pText);
  void ShowTrayMenu();
  void ShowStatusMenu();
  void AddCallMenuItems(CMenu& menu);
  // Shows the first unread queued message in the message notice.
  void ShowNextQueuedMessage();

  // The options sheet on the start page given (-1 for its own choice).
  void ShowOptions(int nStartPage);

  // Audio devices.
  LRESULT OnAudioDeviceChange(WPARAM wParam, LPARAM lParam);

  // Sends one SMS to each number of the list (separated by the user's list
  // separator), paired with the names; the result of the last send.
  bool SendSms(const CString& strNumbers, const CString& strNames, const CString& strOriginator,
               const CString& strText, const TSmsOptions* pOptions = nullptr);

  CKernel* GetKernel() const { return m_pKernel; }
  // The call buttons enabled when they can act; the price of the dial
  // box's number asked for the call button's tooltip
  // (main_wnd_call_buttons.cpp).
  void UpdateCallButtons();
  void RequestChargeInfo();
  // The program as the echo test call page sees it (main_wnd_test_call.cpp).
  ITestCallHost& TestCallHost();
  // The program as the options' and the wizard's tests see it, with the
  // socket engine (main_wnd_diagnostics.cpp).
  IDiagnosticsPort& Diagnostics();
  // The WAN quality test and the route calls take (main_wnd_wan_test.cpp).
  CWanRoute& WanRoute();
  LRESULT OnWanTestFinished(WPARAM wParam, LPARAM lParam);
  // The verification wizard's offers and the Help menu's "Received
  // Verification Code..." (main_wnd_verification.cpp).
  LRESULT OnVerificationOffer(WPARAM wParam, LPARAM lParam);
  void OnReceivedVerificationCode();
  void AddVerificationMenuItem();
  // A changed web configuration: the verification item, the contact-import
  // prompts and the online contacts' timer (main_wnd_web_config.cpp).
  LRESULT OnWebConfigChanged(WPARAM wParam, LPARAM lParam);
  // Puts a command the start took out back into the popup of that
  // position, with the menu resource's text, translated: after the first
  // items and those of the commands given that are there. Nothing when it
  // is there already or the resource has no text for it.
  void InsertMenuCommand(int nPopup, UINT nId, UINT nFirstItems, const std::vector<UINT>& precedingIds);

  // Chats (main_wnd_chats.cpp): brings the user's chat window to the front,
  // making it when there is none.
  void OpenChat(const CString& strUserName, bool bSupport);
  // Display pictures (main_wnd_display_pictures.cpp): fetches the user's
  // picture when the user shows somewhere and the stored copy is outdated.
  void RequestDisplayPicture(const CString& strUserName);

  // Languages (main_wnd_language.cpp): every open window shown again in
  // the program-wide set's language; the Select Language menu built from
  // the language list; a custom language file made the active language
  // (false, with a message, when it cannot be read).
  void TranslateMainWindow();
  void BuildLanguageMenu();
  bool LoadCustomLanguage(const CString& strPath);

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnOK() override {}
  void OnCancel() override {}

  // Window messages.
  LRESULT OnQueryDragIcon(WPARAM wParam, LPARAM lParam);
  void OnPaint();
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnContextMenu(CWnd* pWnd, CPoint point);
  void OnTimer(UINT_PTR nIDEvent);
  void OnClose();
  void OnDestroy();
  void OnSize(UINT nType, int cx, int cy);
  void OnSysCommand(UINT nID, LPARAM lParam);
  void OnNcLButtonDown(UINT nHitTest, CPoint point);
  LRESULT OnKickIdle(WPARAM wParam, LPARAM lParam);
  LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  LRESULT OnDisplayChange(WPARAM wParam, LPARAM lParam);
  LRESULT OnDeviceChange(WPARAM wParam, LPARAM lParam);
  void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
  void OnHScroll(UINT nCode, UINT nPos, CWnd* pScrollBar);
  void OnVScroll(UINT nCode, UINT nPos, CWnd* pScrollBar);
  LRESULT OnMixerControlChange(WPARAM wParam, LPARAM lParam);
  // Registered messages.
  LRESULT OnTaskbarCreated(WPARAM wParam, LPARAM lParam);
  LRESULT OnSecondApplicationStart(WPARAM wParam, LPARAM lParam);
  LRESULT OnProtocolMessage(WPARAM wParam, LPARAM lParam);
  // Application messages.
  LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
  LRESULT OnUpdateNoticeClick(WPARAM wParam, LPARAM lParam);
  LRESULT OnCallPartyName(WPARAM wParam, LPARAM lParam);
  // The kernel's, the calls' and the sounds' messages (main_wnd_calls.cpp).
  LRESULT OnKernelEvent(WPARAM wParam, LPARAM lParam);
  // The P2P sessions' notices (main_wnd_chats.cpp).
  LRESULT OnSessionEvent(WPARAM wParam, LPARAM lParam);
  // A contact's display picture has arrived (main_wnd_display_pictures.cpp).
  LRESULT OnDisplayPictureArrived(WPARAM wParam, LPARAM lParam);
  // The answer to an add-contact request (main_wnd_contact_dialogs.cpp).
  LRESULT OnAddContactResult(WPARAM wParam, LPARAM lParam);
  LRESULT OnCallEvent(WPARAM wParam, LPARAM lParam);
  // A ringing call's popup button (main_wnd_call_view.cpp).
  LRESULT OnPopupButton(WPARAM wParam, LPARAM lParam);
  LRESULT OnChargeInfoAnswer(WPARAM wParam, LPARAM lParam);
  BOOL OnToolTipNeedText(UINT nId, NMHDR* pHeader, LRESULT* pResult);
  LRESULT OnClick2CallEvent(WPARAM wParam, LPARAM lParam);
  LRESULT OnDtmfToonjesDone(WPARAM wParam, LPARAM lParam);
  LRESULT OnVoipApiRequest(WPARAM wParam, LPARAM lParam);
  // The desktop control API's server thread (main_wnd_api.cpp).
  LRESULT OnApiUiCall(WPARAM wParam, LPARAM lParam);
  LRESULT OnApiPermissionQuestion(WPARAM wParam, LPARAM lParam);
  LRESULT OnPowerBroadcast(WPARAM wParam, LPARAM lParam);
  // The logon dialog the start asked for (main_wnd_account.cpp).
  LRESULT OnStartLogon(WPARAM wParam, LPARAM lParam);
  // The contact import's readers and commands (main_wnd_import.cpp).
  LRESULT OnMessengerContacts(WPARAM wParam, LPARAM lParam);
  LRESULT OnSkypeContacts(WPARAM wParam, LPARAM lParam);
  LRESULT OnOutlookContacts(WPARAM wParam, LPARAM lParam);
  void OnImportMessenger();
  void OnImportSkype();
  void OnImportOutlook();
  // The mail program's contacts in the list (main_wnd_outlook.cpp).
  void OnToggleOutlookContacts();
  void OnUpdateToggleOutlookContacts(CCmdUI* pCmdUI);
  LRESULT OnOutlookContactEvent(WPARAM wParam, LPARAM lParam);
  // The contact backup and restore (main_wnd_contact_files.cpp).
  LRESULT OnContactFileEvent(WPARAM wParam, LPARAM lParam);
  void OnBackupContacts();
  void OnRestoreContacts();
  // The Help menu's audio wizard (main_wnd_diagnostics.cpp).
  void OnStartAudioWizard();
  void OnBandwidthTest();
  // The getting-started wizard: at a start without an account, and from
  // the Help menu (main_wnd_account.cpp).
  void RunGettingStarted(bool bFirstRun);
  void OnGettingStarted() { RunGettingStarted(false); }

  // Commands.
  void OnCloseButton();
  void OnMinimizeButton();
  void OnMaximizeButton();
  void OnPageButton(UINT nId);
  void OnDialEditChange();
  void OnDialSelChange();
  void OnSelectSkin();
  void OnReactivateSkin();
  void OnShow();
  void OnExit();
  void OnRestart();
  void OnLiveUpdate();
  // The application shell's parts (main_wnd_shell.cpp): the about box, and
  // the update check and firewall exception the initialisation starts.
  void OnAbout();
  void StartShellServices();
  void StopShellServices();
  // The update notice, the user's update check and its answer, and the
  // live update they start (main_wnd_update.cpp).
  LRESULT OnUpdateAvailable(WPARAM wParam, LPARAM lParam);
  void OnCheckForUpdate();
  // The version request in the user's mode with the busy box until its
  // answer; false when one runs already or none could start.
  bool RunUserVersionRequest();
  LRESULT OnVersionAnswer(WPARAM wParam, LPARAM lParam);
  void StartLiveUpdate(const CString& strReason, unsigned nMode, const CString& strUserName);
  void RunLiveUpdateHere(const CString& strReason, unsigned nMode, const CString& strUserName);
  void ReloadUpdatedLanguage();
  // Whether the active-calls page lists any call.
  bool HasCallRows();
  CString KernelUserName();
  void OnOptions();
  void OnOffHook();
  void OnPhoneToPhone();
  void OnOnHook();
  // Logging on and off (the status commands and the desktop API).
  void OnLogon();
  void OnLogoff();
  void OnStatusOnline();
  // Account and contact commands (main_wnd_commands.cpp).
  void OnSearchContact();
  void OnPersonalProfile();
  void OnChangePassword();
  void OnSendContacts();
  // The menu items of commands that need a connection: enabled while logged on.
  void OnUpdateLoggedOnCommand(CCmdUI* pCmdUI);
  // File > Change Display Picture... (main_wnd_display_pictures.cpp).
  void OnChangeDisplayPicture();
  void OnLogonAsNewUser();
  void OnLogonAsAnotherUser();
  // Runs the logon dialog on the page; after its OK the window keeps the
  // name and password given. False (the password wiped) on Cancel or
  // without a dialog.
  bool RunLogonDialogAndKeep(ILogonDialogPort::EPage ePage, bool bOwnTaskbarButton, CString& strUserName,
                             CString& strPassword);
  void OnSpeakerPhone();
  // The Select Language menu and the language editor's command.
  void OnSelectLanguage(UINT nId);
  void OnUpdateSelectLanguage(CCmdUI* pCmdUI);
  void OnLoadCustomLanguage();
  void OnEditLanguageFile();
  void OnUpdateEditLanguageFile(CCmdUI* pCmdUI);
  // View > Dashboard... (main_wnd_dashboard.cpp): checked while its window
  // is open.
  void OnDashboard();
  void OnUpdateDashboard(CCmdUI* pCmdUI);
  void CreateDashboard();
  void DestroyDashboard();
  bool IsDashboardOpen() const;

  DECLARE_MESSAGE_MAP()

 private:
  friend class CMainExitSteps;
  friend class CMainWndCallParts;
  friend class CMainWndApiParts;
  friend class CMainWndImportParts;
  friend class CWindowTestCallHost;
  friend class CMainWndWanTest;
  friend class CMainWndContactDialogs;
  friend class CWindowPictureViews;
  friend class CMainWndOutlook;

  // A click on the missed-call or history notice; true when it was one.
  bool HandleNoticeClick(MSG* pMsg);
  void OnNoticeClicked();
  bool HandleKeyboardShortcut(MSG* pMsg);
  bool HandleApiKeyPress(MSG* pMsg);
  bool ApplyDialKey(const TDialKey& key, HWND hTarget, bool bFromApi);
  void DoHotKey(int nId);
  // The first incoming call that rings here; -1 for none.
  int32_t GetRingingCallId();
  // A call button pressed within 2 s of the last accepted one is dropped.
  bool AcceptCallButtonPress();
  void StartDialledCall(int32_t nKind, bool bPhoneToPhone);
  void LoadSizeButtonSkin();
  void BuildMenus();
  void InitKernel();
  void InitSocketEngine();
  // A core part could not start: the user may restart; the program ends.
  void WarnOfTotalRecorder();
  void EndAfterCriticalError(const CString& strCaption, int nExitCode);
  // Starts the desktop control API on the window, unless switched off.
  void StartDesktopApi();
  void DecideLogon();
  void CreateChats();
  void ForwardKernelEventToChats(WPARAM wParam, LPARAM lParam);
  // The contacts module's part, made when first needed.
  CMainWndOutlook& Outlook();
  // A contact's client asks for the own display picture over the session.
  void AnswerPictureSession(int32_t nSessionId);
  void CreatePopups();
  bool IsStartTabHidden();
  // Makes the pages as views of the window, before its skin is loaded.
  void CreatePages();
  void BindWindowPageServices(TMainWindowPageServices& services);
  void BindHistoryPageServices(THistoryPageServices& history);
  // The pages' price requests and the own profile's numbers.
  void BindPagePriceServices(TMainWindowPageServices& services);
  // Whether a contact holds the number (a price request tells the server).
  bool IsContactNumber(const CString& strNumber, bool bWantUserName);
  // The SMS and direct call pages' connection state, the SMS page's
  // counting, contact offer and sender verification.
  void BindSmsPageServices(TMainWindowPageServices& services);
  // The history page once it has its window; else null.
  CChildDlgHistory* HistoryPage();
  // The contacts page's send-contacts and message-history commands.
  void BindContactDialogServices(TContactsPageServices& contacts);
  void LoadPagesSkin();
  void PrepareSmsToContacts(const CString& strNumbers, const CString& strNames, int32_t nValue,
                            const CString& strSeparator);
  // Whether the key's target keeps its keys: a window handed to
  // AddNoShortcutWindow, or an input field or button of the SMS and
  // direct call pages.
  bool IsNoShortcutWindow(HWND hTarget);
  // Insert and Delete on the contacts and history pages; true when taken.
  bool HandlePageEditKey(const MSG& msg, bool bControl, bool bShift);
  bool PostApiArrowKey(const MSG& msg);
  void IdleTick();
  void SendWeeklyUsageReport();
  void CreateToolTips();
  // The contact of the contacts page's selected row while that page shows.
  bool GetSelectedContact(CContact& contact, CString* pUserName);
  CString GetToolTipText(UINT nControlId);
  CString GetVolumeSliderToolTip() const;
  void OnPointerMoved(const MSG& msg);
  void KeepAwakeTick();
  void SizeTabsTick();
  static void WipeText(CString& strText);

  TMainWindowServices m_services;
  CKernel* m_pKernel;
  TMainSettings m_settings;
  // Guards m_settings.m_passwordData, which the kernel's threads read.
  CCriticalSection m_passwordLock;
  std::unique_ptr<CMainExitSteps> m_pExitSteps;
  CExitSequence m_exit;
  std::unique_ptr<CTrayIcon> m_pTrayIcon;
  std::unique_ptr<CMainWndCallParts> m_pCallParts;
  std::unique_ptr<CMainWndChats> m_pChats;
  // The contact dialogs' side of the window and its account port.
  std::unique_ptr<CMainWndContactDialogs> m_pContactDialogParts;
  // The desktop control API, while its server runs.
  std::unique_ptr<CMainWndApiParts> m_pApiParts;
  // The import wizards and the readers of other programs' contacts.
  std::unique_ptr<CMainWndImportParts> m_pImportParts;
  // The mail program's contacts module, once used.
  std::unique_ptr<CMainWndOutlook> m_pOutlook;
  // The language list and the language editor's owner.
  std::unique_ptr<CMainWndLanguage> m_pLanguage;
  std::unique_ptr<CWindowTestCallHost> m_pTestCallHost;
  std::unique_ptr<CWindowDiagnostics> m_pDiagnostics;
  std::unique_ptr<CMainWndWanTest> m_pWanTest;
  std::unique_ptr<CMainWndVerification> m_pVerification;
  std::unique_ptr<CMainWindowPages> m_pPages;
  std::vector<HWND> m_noShortcutWindows;
  std::unique_ptr<CMixerVolume> m_pVolume;
  std::unique_ptr<IDashboardSource> m_pDashboardSource;
  std::unique_ptr<CDashboard> m_pDashboard;
  // The notices above the taskbar: missed calls, queued messages, errors,
  // history events, and the logon at another computer.
  std::unique_ptr<CTaskbarWnd> m_pMissedCallsPopup;
  std::unique_ptr<CTaskbarWnd> m_pMessagePopup;
  std::unique_ptr<CTaskbarWnd> m_pErrorPopup;
  std::unique_ptr<CTaskbarWnd> m_pHistoryPopup;
  std::unique_ptr<CTaskbarWndV2> m_pLogonNoticePopup;

  CMenu m_mainMenu;
  // The controls' tooltips, the text being shown (the control reads its
  // buffer) and the call button's price request.
  CToolTipCtrl m_toolTip;
  CString m_strToolTipText;
  CChargeInfoRequest m_charge;
  CSkinText m_creditsText;
  CSkinText m_freeDaysText;
  TSkinElement m_skinTaskBarWnd[4];
  HICON m_hIcon = nullptr;
  HICON m_hStatusIcons[6] = {};

  bool m_bVoipApiEnabled = false;
  bool m_bSpeakerPhone = false;
  bool m_bSleepAllowed = true;
  // The display-picture dialog of the command is open.
  bool m_bChangingDisplayPicture = false;
  // The last call-button press, for dropping a second press within 2000 ms;
  // it starts that far back, so the first press counts however soon it comes.
  DWORD m_dwLastCallButtonTick = GetTickCount() - 2000;
  int32_t m_nOwnStatus = 2;
  int32_t m_nCurrentPage = ePageNone;
  int32_t m_nPageBeforeCall = -1;
  int32_t m_nShownMessageId = 0;
  bool m_bMissedCallsPending = false;
  CString m_strStatusText;
  CPoint m_ptTrayClick;
  int32_t m_nTrayMenuCallIds[10] = {};

  // Skin.
  CString m_strSkinSource;
  int32_t m_nSkinSource = 0;
  int32_t m_nInternalSkin = 2;
  bool m_bSizeButtonAutoHide = false;
  CSize m_sizeButtonSmall{-1, -1};
  CSize m_sizeButtonLarge{-1, -1};
  bool m_bActiveCallsAutoHide = false;

  // The update notice's balloon, the user's version request under way and
  // the busy box shown while it runs (main_wnd_update.cpp).
  HWND m_hUpdateNotice = nullptr;
  HANDLE m_hVersionRequestThread = nullptr;
  CBusyDlg* m_pBusyDlg = nullptr;
};
