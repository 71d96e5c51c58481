// What the main window shows of the server connection and the account,
// following the kernel's connection notifications: connecting, logging on,
// logged on (and everything set up for the user then), logging off,
// disconnected, logged on elsewhere, a refused logon with its message and
// the logon dialog, and the reconnect countdown.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "mainwnd/account_state.h"
#include "mainwnd/logon_refusal.h"
#include "mainwnd/profile.h"
#include "mainwnd/texts.h"
#include "signalling/message.h"

// The main window's timers this part arms and stops.
enum EConnectionTimer : uint32_t {
  kTimerBlinkConnecting = 4,
  kTimerBlinkLoggingOff = 5,
  kTimerIdleWatch = 6,
  kTimerWebConfigRefresh = 28,
  kTimerOnlineContacts = 40,
  kTimerWanTestStart = 42,
};

// The pages by their tab buttons.
constexpr int32_t kPageNone = 0;
constexpr int32_t kPageStart = 1050;

// The window's side: its texts, its skin, its pages and lists, its popups
// and its modal dialogs.
class IConnectionWindow {
 public:
  virtual ~IConnectionWindow() = default;

  virtual CString GetWindowTitle() = 0;
  virtual void SetWindowTitle(const CString& strTitle) = 0;
  virtual void SetStatusText(const CString& strText) = 0;
  // Painted on the window while the skin's controls are hidden.
  virtual void SetNoticeText(const CString& strText) = 0;
  virtual void SetStatusIcon(int32_t nStatus) = 0;
  virtual void SetTrayIconState(int32_t nState) = 0;
  virtual void ShowSkinControls(bool bShow) = 0;
  // The credit, free-days and buy-credit elements, as far as the skin and
  // the web configuration show them.
  virtual void ShowAccountElements() = 0;
  virtual void ShowPage(int32_t nPage) = 0;
  virtual void SetTimer(uint32_t nTimer, uint32_t nMs) = 0;
  virtual void KillTimer(uint32_t nTimer) = 0;

  // The notice that the account was logged on at another computer.
  virtual void ShowLogonNotice(const CString& strText) = 0;
  virtual void HideLogonNotice() = 0;
  virtual bool IsMessagePopupVisible() = 0;
  virtual void ShowMissedCallsPopup(const CString& strText, const CString& strSecondText) = 0;
  // The missed-call, message and history popups.
  virtual void HideNoticePopups() = 0;

  virtual void SetSmsFreeTrialMode(bool bFreeTrial) = 0;
  virtual void SetAddCreditsLink(const CString& strUserName) = 0;
  virtual void SetAccountNotice(const CString& strUserName, const CString& strText, int32_t nKind) = 0;
  virtual void SetContactCount(int32_t nCount, int32_t nOnline) = 0;
  virtual void ClearContactList() = 0;
  virtual void ShowContactFilter(bool bShow) = 0;
  // The per-user lists: the most-used contacts, the history page, speed
  // dial and the dial box's history; empty user name: emptied.
  virtual void LoadUserLists(const CString& strUserName) = 0;
  virtual void ClearUserLists() = 0;
  // The account flags cleared and the account information shown without a
  // message; the banner without values.
  virtual void ClearAccountInfo() = 0;
  virtual void UpdateBanner(const CString& strUserName) = 0;
  virtual void ResumeTellAFriend() = 0;
  virtual void OpenOwnProfileDialog() = 0;
  // The mail-program contacts module: stopped, or loaded and started;
  // false with the error's name and number when it could not start.
  virtual void StopContactsModule() = 0;
  virtual bool StartContactsModule(CString& strErrorName, uint32_t& nError) = 0;
  virtual bool IsContactsModuleWanted() = 0;
  virtual void SwitchOffContactsModule() = 0;
  virtual void BroadcastLoggedOff() = 0;
  virtual void CountUsage(const char* pszCounter) = 0;

  // Modal: the message box's answer (IDOK ...), the extended box's button
  // (23 for the first custom one), the logon dialog (true on OK, with what
  // was entered).
  virtual int32_t MessageBox(const CString& strText, const CString& strCaption, uint32_t nStyle) = 0;
  virtual int32_t UpdateOfferBox(const CString& strText, const CString& strButtons) = 0;
  virtual bool RunLogonDialog(CString& strUserName, CString& strPassword) = 0;
  // The version request of an outdated client, with the busy dialog until
  // it answers; false when it did not start.
  virtual bool StartVersionRequest() = 0;
  // The reconnect countdown: shown modally until the next logon starts.
  virtual bool IsRelogonDialogOpen() = 0;
  virtual void SetRelogonCountdown(uint32_t nDelayMs, int32_t nAttempts) = 0;
  virtual void RunRelogonDialog(uint32_t nDelayMs, int32_t nAttempts) = 0;
  virtual void EndRelogonDialog() = 0;
};

// What the part asks of the kernel and of the account's password.
class IConnectionKernel {
 public:
  virtual ~IConnectionKernel() = default;
  virtual int32_t GetReconnectAttempts() = 0;
  virtual void SetConnectionSpeed() = 0;
  // The web configuration's refresh period and its online-contacts switch
  // and period, in milliseconds.
  virtual uint32_t GetWebConfigInterval() = 0;
  virtual bool GetShowOnlineContacts(uint32_t& nIntervalMs) = 0;
  virtual void RequestOnlineContacts() = 0;
  virtual bool IsLoggedOn() = 0;
  virtual bool HasSwitch(const char* pszSwitch) = 0;
  // The per-user setting of the caller ID that calls show.
  virtual CString GetCallerIdForCalls() = 0;

  virtual CString GetAccountPassword() = 0;
  virtual void SetAccountPassword(const CString& strPassword) = 0;
  virtual void FreeAccountPassword() = 0;
  virtual void SaveSettings() = 0;
};

class CConnectionView {
 public:
  CConnectionView(TAccountState& account, IConnectionWindow& window, IConnectionKernel& kernel, IProfile& profile,
                  ITexts& texts, const CString& strProductName)
      : m_account(account), m_window(window), m_kernel(kernel), m_profile(profile), m_texts(texts),
        m_strProductName(strProductName) {}

  void OnConnecting();
  void OnBeforeLoggingOn();
  void OnLoggingOn();
  void OnLoggedOn(const CVoipSignalingMessageV2* pReply);
  void OnDisconnected(uint32_t nReasonId);
  void OnLoggingOff();
  void OnLoggedOnElsewhere();
  void OnLogonRefused(const CVoipSignalingMessageV2* pReply);
  void OnNatWorking();
  void OnReconnectScheduled(uint32_t nDelayMs);
  // The online-contacts timer: the server is asked again while logged on;
  // otherwise the timer stops.
  void OnOnlineContactsTimer();

  // The title: the product, the user and the caller ID calls show.
  void UpdateWindowTitle();
  // The options changed what the title may show: built again while logged
  // on (offline the title says so and stays).
  void RefreshWindowTitle();
  // The missed-call notice for the count, or only its pending flag while
  // the message popup shows.
  void ShowMissedCalls(int32_t nCount);

 private:
  void ShowOfflineLook();
  void ShowPhase(uint32_t nTextId);
  // The logon dialog until it is cancelled or gives a name and a password.
  void RunLogonDialogLoop();
  void TakeOwnProfile(const CVoipSignalingMessageV2& reply);

  TAccountState& m_account;
  IConnectionWindow& m_window;
  IConnectionKernel& m_kernel;
  IProfile& m_profile;
  ITexts& m_texts;
  CString m_strProductName;
};

// A user name the server gave that can name a registry key and a file:
// not empty, at most 40 characters, without control characters and path
// separators.
bool IsUsableUserName(const CString& strUserName);
