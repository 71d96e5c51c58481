// The main window object: construction and destruction, the message map,
// data exchange and the handlers that need no part of their own.
#include "mainwnd/main_wnd.h"

#include "afx/afxdd.h"
#include "afx/afxmsgmap.h"
#include "kernel/kernel.h"
#include "mainwnd/exit_steps.h"
#include "mainwnd/main_wnd_api.h"
#include "mainwnd/main_wnd_calls.h"
#include "mainwnd/main_wnd_chats.h"
#include "mainwnd/main_wnd_contact_dialogs.h"
#include "mainwnd/main_wnd_diagnostics.h"
#include "mainwnd/main_wnd_import.h"
#include "mainwnd/main_wnd_outlook.h"
#include "mainwnd/main_wnd_language.h"
#include "mainwnd/main_wnd_test_call.h"
#include "mainwnd/main_wnd_verification.h"
#include "mainwnd/main_wnd_wan_test.h"
#include "mainwnd/ports/main_window_messages.h"
#include "mainwnd/ports/registered_messages.h"
#include "mainwnd/taskbar_wnd.h"
#include "mainwnd/tray_icon.h"
#include "pages/dashboard.h"
#include "voice/devices/mixer_volume.h"
#include "mainwndres.h"
#include "version.h"

namespace {

// The registered messages the main window receives.
const UINT g_nTaskbarCreated = RegisterWindowMessageA(RegisteredMessages::kTaskbarCreated);
// Windows gives the same number to every program that registers the same string, which lets
// another process address this window. The number is known only at run time, so these are
// variables used with ON_REGISTERED_MESSAGE, not constants for ON_MESSAGE.
const UINT g_nSecondStart = RegisterWindowMessageA(RegisteredMessages::kSecondStart);
// Both second-start messages lead to OnSecondApplicationStart.
const UINT g_nSecondStartPlain = RegisterWindowMessageA(RegisteredMessages::kSecondStartPlain);
const UINT g_nProtocol = RegisterWindowMessageA(RegisteredMessages::kProtocol);
const UINT g_nAudioDeviceChange = RegisterWindowMessageA(RegisteredMessages::kAudioDeviceChange);

// OnKickIdle answers this with 0, so the window asks for no further idle work.
constexpr UINT kKickIdle = 0x036A;
constexpr UINT kIdleUpdateCmdUI = 0x0363;

}  // namespace

// Ties window messages and commands to handlers; what has no entry here goes on to the map of
// CSkinDialog. Several commands may share a handler: the three options entries all reach
// OnOptions, and choosing the offline status is the same as logging off. The language commands are
// a block of 100 numbers starting at ID_LANGUAGE_ENGLISH, so other commands must stay out of that
// block. An ON_UPDATE_COMMAND_UI entry only sets how an item looks and does not replace its
// ON_COMMAND entry.
BEGIN_MESSAGE_MAP(CPhonaroDlg, CSkinDialog)
  // The window's own messages.
  ON_MESSAGE(WM_QUERYDRAGICON, OnQueryDragIcon)
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_CONTEXTMENU()
  ON_WM_KEYDOWN()
  ON_WM_PAINT()
  ON_MESSAGE(WM_DEVICECHANGE, OnDeviceChange)
  ON_WM_INITMENUPOPUP()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_MESSAGE(MM_MIXM_CONTROL_CHANGE, OnMixerControlChange)
  ON_REGISTERED_MESSAGE(g_nAudioDeviceChange, OnAudioDeviceChange)
  ON_WM_TIMER()
  ON_MESSAGE(kKickIdle, OnKickIdle)
  ON_MESSAGE(kIdleUpdateCmdUI, OnIdleUpdateCmdUI)
  ON_WM_DESTROY()
  ON_MESSAGE(WM_DISPLAYCHANGE, OnDisplayChange)
  ON_WM_CLOSE()
  ON_WM_NCLBUTTONDOWN()
  ON_WM_SIZE()
  ON_WM_SYSCOMMAND()
  // Second start, taskbar, hand-over.
  ON_REGISTERED_MESSAGE(g_nTaskbarCreated, OnTaskbarCreated)
  ON_REGISTERED_MESSAGE(g_nSecondStart, OnSecondApplicationStart)
  ON_REGISTERED_MESSAGE(g_nSecondStartPlain, OnSecondApplicationStart)
  ON_REGISTERED_MESSAGE(g_nProtocol, OnProtocolMessage)
  // The notification-area icon and the update notice.
  ON_MESSAGE(MainWindowMessages::kTrayIcon, OnTrayNotify)
  ON_MESSAGE(MainWindowMessages::kUpdateNoticeClick, OnUpdateNoticeClick)
  ON_MESSAGE(MainWindowMessages::kUpdateAvailable, OnUpdateAvailable)
  ON_MESSAGE(MainWindowMessages::kVersionAnswer, OnVersionAnswer)
  ON_MESSAGE(MainWindowMessages::kCallPartyName, OnCallPartyName)
  ON_MESSAGE(MainWindowMessages::kKernel, OnKernelEvent)
  ON_MESSAGE(MainWindowMessages::kSession, OnSessionEvent)
  ON_MESSAGE(MainWindowMessages::kDisplayPictureArrived, OnDisplayPictureArrived)
  ON_MESSAGE(MainWindowMessages::kAddContactResult, OnAddContactResult)
  ON_MESSAGE(MainWindowMessages::kCall, OnCallEvent)
  ON_MESSAGE(MainWindowMessages::kPopupButton, OnPopupButton)
  ON_MESSAGE(MainWindowMessages::kChargeInfoAnswer, OnChargeInfoAnswer)
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFFFFFF, OnToolTipNeedText)
  ON_MESSAGE(MainWindowMessages::kApiRequest, OnVoipApiRequest)
  ON_MESSAGE(MainWindowMessages::kDialTonesDone, OnDtmfToonjesDone)
  ON_MESSAGE(MainWindowMessages::kClick2Call, OnClick2CallEvent)
  // The desktop control API's server thread.
  ON_MESSAGE(MainWindowMessages::kApiUiCall, OnApiUiCall)
  ON_MESSAGE(MainWindowMessages::kApiPermissionQuestion, OnApiPermissionQuestion)
  ON_MESSAGE(WM_POWERBROADCAST, OnPowerBroadcast)
  ON_MESSAGE(MainWindowMessages::kStartLogon, OnStartLogon)
  ON_MESSAGE(MainWindowMessages::kWanTestFinished, OnWanTestFinished)
  ON_MESSAGE(MainWindowMessages::kVerificationOffer, OnVerificationOffer)
  ON_MESSAGE(MainWindowMessages::kWebConfigChanged, OnWebConfigChanged)
  ON_MESSAGE(MainWindowMessages::kMessengerContacts, OnMessengerContacts)
  ON_MESSAGE(MainWindowMessages::kSkypeContacts, OnSkypeContacts)
  ON_MESSAGE(MainWindowMessages::kOutlookContacts, OnOutlookContacts)
  ON_MESSAGE(MainWindowMessages::kContactFile, OnContactFileEvent)
  ON_MESSAGE(MainWindowMessages::kOutlookContactEvent, OnOutlookContactEvent)
  // Commands.
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
  ON_COMMAND(IDC_CLOSE_BUTTON, OnCloseButton)
  ON_COMMAND(IDC_MINIMIZE_BUTTON, OnMinimizeButton)
  ON_COMMAND(IDC_MAXIMIZE_BUTTON, OnMaximizeButton)
  ON_COMMAND_RANGE(IDC_SHOW_START, IDC_SHOW_ACTIVECALLS, OnPageButton)
  ON_CBN_EDITCHANGE(IDC_DIAL_BOX, OnDialEditChange)
  ON_CBN_SELCHANGE(IDC_DIAL_BOX, OnDialSelChange)
  ON_COMMAND(ID_SELECT_SKIN, OnSelectSkin)
  ON_COMMAND(ID_REACTIVATE_SKIN, OnReactivateSkin)
  ON_COMMAND(ID_SHOW, OnShow)
  ON_COMMAND(ID_EXIT, OnExit)
  ON_COMMAND(ID_RESTART, OnRestart)
  ON_COMMAND(IDC_LIVEUPDATE_BUTTON, OnLiveUpdate)
  ON_COMMAND(ID_ABOUT, OnAbout)
  ON_COMMAND(ID_CHECK_FOR_UPDATE, OnCheckForUpdate)
  ON_COMMAND(IDC_OFFHOOK_BUTTON, OnOffHook)
  ON_COMMAND(IDC_PHONE_TO_PHONE_BUTTON, OnPhoneToPhone)
  ON_COMMAND(IDC_ONHOOK_BUTTON, OnOnHook)
  ON_COMMAND(IDC_OPTIONS_BUTTON, OnOptions)
  ON_COMMAND(ID_OPTIONS, OnOptions)
  ON_COMMAND(ID_OPTIONS_TOOLS, OnOptions)
  ON_COMMAND(ID_LOGON, OnLogon)
  ON_COMMAND(ID_LOGOFF, OnLogoff)
  ON_COMMAND(ID_STATUS_ONLINE, OnStatusOnline)
  ON_COMMAND(ID_STATUS_OFFLINE, OnLogoff)
  ON_COMMAND(ID_IMPORT_MSN, OnImportMessenger)
  ON_COMMAND(ID_IMPORT_SKYPE, OnImportSkype)
  ON_COMMAND(ID_IMPORT_OUTLOOK, OnImportOutlook)
  ON_COMMAND(ID_BACKUP_CONTACTS, OnBackupContacts)
  ON_COMMAND(ID_RESTORE_CONTACTS, OnRestoreContacts)
  ON_UPDATE_COMMAND_UI(ID_BACKUP_CONTACTS, OnUpdateLoggedOnCommand)
  ON_UPDATE_COMMAND_UI(ID_RESTORE_CONTACTS, OnUpdateLoggedOnCommand)
  ON_COMMAND(ID_SHOW_OUTLOOK_CONTACTS, OnToggleOutlookContacts)
  ON_UPDATE_COMMAND_UI(ID_SHOW_OUTLOOK_CONTACTS, OnUpdateToggleOutlookContacts)
  ON_COMMAND(ID_SEARCH_CONTACT, OnSearchContact)
  ON_COMMAND(IDC_SEARCH_BUTTON, OnSearchContact)
  ON_COMMAND(ID_PERSONAL_PROFILE, OnPersonalProfile)
  ON_COMMAND(ID_CHANGE_PASSWORD, OnChangePassword)
  ON_UPDATE_COMMAND_UI(ID_PERSONAL_PROFILE, OnUpdateLoggedOnCommand)
  ON_COMMAND(ID_CHANGE_DISPLAY_PICTURE, OnChangeDisplayPicture)
  ON_UPDATE_COMMAND_UI(ID_CHANGE_DISPLAY_PICTURE, OnUpdateLoggedOnCommand)
  ON_COMMAND(ID_SEND_CONTACTS, OnSendContacts)
  ON_UPDATE_COMMAND_UI(ID_SEND_CONTACTS, OnUpdateLoggedOnCommand)
  ON_COMMAND(ID_LOGON_NEW_USER, OnLogonAsNewUser)
  ON_COMMAND(ID_LOGON_OTHER_USER, OnLogonAsAnotherUser)
  ON_COMMAND(IDC_SPEAKERPHONE_BUTTON, OnSpeakerPhone)
  ON_COMMAND(ID_START_AUDIO_WIZARD, OnStartAudioWizard)
  ON_COMMAND(ID_BANDWIDTH_TEST, OnBandwidthTest)
  ON_COMMAND(ID_VERIFICATION_CODE, OnReceivedVerificationCode)
  ON_COMMAND(ID_GETTING_STARTED, OnGettingStarted)
  ON_COMMAND_RANGE(ID_LANGUAGE_ENGLISH, ID_LANGUAGE_ENGLISH + 99, OnSelectLanguage)
  ON_UPDATE_COMMAND_UI_RANGE(ID_LANGUAGE_ENGLISH, ID_LANGUAGE_ENGLISH + 99, OnUpdateSelectLanguage)
  ON_COMMAND(ID_LOAD_CUSTOM_LANGUAGE, OnLoadCustomLanguage)
  ON_COMMAND(ID_EDIT_LANGUAGE_FILE, OnEditLanguageFile)
  ON_UPDATE_COMMAND_UI(ID_EDIT_LANGUAGE_FILE, OnUpdateEditLanguageFile)
  ON_COMMAND(ID_DASHBOARD, OnDashboard)
  ON_UPDATE_COMMAND_UI(ID_DASHBOARD, OnUpdateDashboard)
END_MESSAGE_MAP()

CPhonaroDlg::CPhonaroDlg(const TMainWindowServices& services, CWnd* pParent)
    : CSkinDialog(IDD_MAIN_WINDOW, true, pParent),
      m_services(services),
      m_pKernel(services.pKernel),
      m_pExitSteps(std::make_unique<CMainExitSteps>(*this)),
      m_exit(*m_pExitSteps),
      m_pTrayIcon(std::make_unique<CTrayIcon>()),
      m_pMissedCallsPopup(std::make_unique<CTaskbarWnd>()),
      m_pMessagePopup(std::make_unique<CTaskbarWnd>()),
      m_pErrorPopup(std::make_unique<CTaskbarWnd>()),
      m_pHistoryPopup(std::make_unique<CTaskbarWnd>()),
      m_pLogonNoticePopup(std::make_unique<CTaskbarWndV2>()) {
  // Made in the body, when the members in the list above are already built, since it is given the
  // window itself.
  m_pLanguage = std::make_unique<CMainWndLanguage>(*this);
}

CPhonaroDlg::~CPhonaroDlg() {
  FreeAccountPassword();
  // The window has to go while this object is still whole: destroying it sends WM_DESTROY, and
  // OnDestroy uses the icons and the mixer. Left to a base class destructor, that handler would no
  // longer be reached. The handle is null when the window was not created or is already gone.
  if (GetSafeHwnd()) DestroyWindow();
}

// Create makes a modeless dialog and returns at once, so the object must live on after this call.
// The result is FALSE when the window could not be made.
BOOL CPhonaroDlg::CreateMainWindow() { return Create(IDD_MAIN_WINDOW, nullptr); }

void CPhonaroDlg::DoDataExchange(CDataExchange* pDX) {
  CSkinDialog::DoDataExchange(pDX);
  // The first exchange attaches the member to the control in the dialog; before that it has no
  // window to work on.
  DDX_Control(pDX, IDC_CREDITS_TEXT, m_creditsText);
  DDX_Control(pDX, IDC_FREEDAYS_TEXT, m_freeDaysText);
}

// The icon is only lent out: the window keeps it and destroys it in OnDestroy.
LRESULT CPhonaroDlg::OnQueryDragIcon(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(m_hIcon); }

void CPhonaroDlg::OnPaint() { CSkinDialog::OnPaint(); }

void CPhonaroDlg::OnMouseMove(UINT nFlags, CPoint point) { CSkinDialog::OnMouseMove(nFlags, point); }

// Default hands the message being handled, with its original parameters, to the window procedure,
// which is why the arguments need no names. The handler of the base class is passed over.
void CPhonaroDlg::OnKeyDown(UINT, UINT, UINT) { Default(); }

// The window is dragged by any point of its body; while the not-logged-on
// screen shows, a click there logs on.
void CPhonaroDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  CSkinDialog::OnLButtonDown(nFlags, point);
  if (IsOnline()) {
    // A press on the caption is what starts a window move, so the click is passed off as one. It
    // is posted, not sent, so the move loop starts after this handler has returned;
    // OnNcLButtonDown then leaves it to Windows.
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
  } else {
    // Takes the same road as the menu command, through the message map to OnStatusOnline.
    PostMessage(WM_COMMAND, ID_STATUS_ONLINE, 0);
  }
}

void CPhonaroDlg::OnContextMenu(CWnd*, CPoint point) {
  // Loaded anew for each click, so the deletions below affect this copy alone. The menu is
  // destroyed with this variable on return.
  CMenu menu;
  if (!menu.LoadMenu(IDR_POPUP_MENUS)) return;
  CMenu* pPopup = menu.GetSubMenu(POPUP_MAIN);
  if (!pPopup) return;
  pPopup->DeleteMenu(ID_RESTART, MF_BYCOMMAND);
  // The skin commands stay when either switch is given. Without a system service neither switch
  // can be asked for, and they are removed.
  if (!m_services.pSystem || (!m_services.pSystem->HasSwitch("editskin") && !m_services.pSystem->HasSwitch("skinedit"))) {
    pPopup->DeleteMenu(ID_SELECT_SKIN, MF_BYCOMMAND);
    pPopup->DeleteMenu(ID_REACTIVATE_SKIN, MF_BYCOMMAND);
    // Counted in the menu as the deletions above have left it. Moving this line, or changing the
    // items before it in the resource, would remove a different entry.
    pPopup->DeleteMenu(3, MF_BYPOSITION);
  }
  pPopup->DeleteMenu(ID_LOGON, MF_BYCOMMAND);
  pPopup->DeleteMenu(ID_LOGOFF, MF_BYCOMMAND);
  // Comes after the deletion by position, so items added here cannot shift what that one hits.
  AddCallMenuItems(*pPopup);
  // The point is in screen coordinates, as WM_CONTEXTMENU delivers it. With this window as owner,
  // the chosen command arrives as WM_COMMAND and finds its handler in the map above.
  pPopup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

// Closing hides the window and the program keeps running; ID_EXIT has its own handler.
void CPhonaroDlg::OnCloseButton() { HideToTray(); }

void CPhonaroDlg::OnMinimizeButton() { ShowWindow(SW_MINIMIZE); }

// The base handler is not called, because the default answer to WM_CLOSE would destroy the window.
void CPhonaroDlg::OnClose() { HideToTray(); }

void CPhonaroDlg::OnSize(UINT nType, int cx, int cy) { CSkinDialog::OnSize(nType, cx, cy); }

// Calls CWnd directly, going past CSkinDialog.
void CPhonaroDlg::OnSysCommand(UINT nID, LPARAM lParam) { CWnd::OnSysCommand(nID, lParam); }

// Windows does the dragging itself, so the caption press posted by OnLButtonDown must reach the
// default procedure, or the window would not move.
void CPhonaroDlg::OnNcLButtonDown(UINT, CPoint) { Default(); }

LRESULT CPhonaroDlg::OnKickIdle(WPARAM, LPARAM) { return 0; }

LRESULT CPhonaroDlg::OnIdleUpdateCmdUI(WPARAM, LPARAM) { return 0; }

void CPhonaroDlg::OnDestroy() {
  // Taken by reference, so the null below lands in the array and not in a copy.
  for (HICON& hIcon : m_hStatusIcons) {
    if (hIcon) DestroyIcon(hIcon);
    // Cleared so that later code cannot use or destroy a handle that is already gone.
    hIcon = nullptr;
  }
  if (m_hIcon) DestroyIcon(m_hIcon);
  // From here on OnQueryDragIcon answers with null.
  m_hIcon = nullptr;
  // Released while the window still has its handle, since this runs inside WM_DESTROY and before
  // the base class handles it.
  m_pVolume.reset();  // closes the mixer
  CSkinDialog::OnDestroy();
  // Runs last, after the base class has done its own clean-up, so it must not count on the icons
  // or the mixer released above.
  StopShellServices();
}
