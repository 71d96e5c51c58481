// The main window's connection, call and sound parts on Windows: the
// window side, the kernel side and the sound players that the window-free
// parts (connection view, kernel and call notifications, call start, tone
// players, the desktop API's call requests) take through their interfaces.
// CPhonaroDlg owns one and forwards its messages to it. UI thread only.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "dialogs/contact_dialogs.h"
#include "mainwnd/account_info.h"
#include "mainwnd/api_call_requests.h"
#include "mainwnd/call_control.h"
#include "mainwnd/call_notifications.h"
#include "mainwnd/call_port_requests.h"
#include "mainwnd/connection_view.h"
#include "mainwnd/incoming_calls.h"
#include "mainwnd/kernel_notifications.h"
#include "mainwnd/power_events.h"
#include "mainwnd/tone_players.h"
#include "voice/devices/sound_player.h"

// Joins the main window to its connection, call and sound parts in both directions. A window
// message or timer enters through an On method and goes to a member part, as OnPowerBroadcast goes
// to m_power and OnCallWaitingTimer to m_tones. The parts in turn act on the window, the kernel
// and the sound players through the interface overrides of this class. The overrides share m_rows,
// the calls with a row on the page, and m_account. The members depend on their declaration order,
// because C++ builds them from top to bottom and destroys them in reverse.
class CPhonaroDlg;
class CKernel;
class ICallKernel;
class CHistoryHandover;
class CServerMessageRouter;
class CCall;
struct TaskbarButtonInfo;

// One override serves every base that declares the same signature, so a change made for one part
// also changes what the others get. Where two interfaces use a name with different parameters, as
// with HoldCall, HangupCall and FindNumberOwner, the class carries an overload for each. Each base
// may sit at its own address within the object, so convert between them with the compiler's own
// casts and never through void*.
class CMainWndCallParts final : public IConnectionWindow, public IConnectionKernel, public IKernelNotificationTarget,
                                public IKernelContentHandler, public ICallWindow, public ICallQueries,
                                public ITonePlatform, public IToneCalls, public ITexts, public IProfile,
                                public ICallControlWindow, public ICallControlKernel, public IOutgoingCallStarter,
                                public IApiCallKernel, public IApiCallWindow, public IAccountInfoWindow,
                                public IIncomingCallHost, public IPowerEventHost, public IChatPort {
 public:
  // The kernel, the calls' side of it and the history may be none (tests
  // of the window alone): their parts then do nothing.
  CMainWndCallParts(CPhonaroDlg& window, CKernel* pKernel, ICallKernel* pCallKernel, CHistoryHandover* pHistory,
                    CServerMessageRouter* pMessages);
  // Has to be defined where CPcRinger is a complete type: m_pPcRinger deletes one, and this header
  // only declares the class. An inline or defaulted destructor here would not compile in files
  // that see nothing but the declaration.
  ~CMainWndCallParts() override;

  // The window's messages.
  void OnKernelEvent(WPARAM wParam, LPARAM lParam);
  void OnCallEvent(WPARAM wParam, LPARAM lParam);
  void OnClick2CallEvent(WPARAM wParam, LPARAM lParam);
  void OnDialTonesDone(WPARAM wParam);
  void OnApiRequest(WPARAM wParam, LPARAM lParam);
  LRESULT OnPowerBroadcast(WPARAM wParam, LPARAM lParam) { return LRESULT(m_power.OnPowerBroadcast(uint32_t(wParam), uintptr_t(lParam))); }
  // The call-waiting timer.
  void OnCallWaitingTimer() { m_tones.OnCallWaitingTimer(); }
  // The online-contacts timer: asks the server again while logged on, else
  // stops.
  void OnOnlineContactsTimer();
  // The title after the options changed (built again while logged on).
  void RefreshWindowTitle() { m_connection.RefreshWindowTitle(); }
  // A button of a taskbar call popup; the record stays the popup's.
  void OnPopupButton(const TaskbarButtonInfo& button);

  // Hands out the member itself, so the reference is good only as long as this object lives. The
  // window's commands test their m_pCallParts pointer before each use for that reason.
  CCallControl& Calls() { return m_calls; }
  // What the dialogs and the chat windows ask of telephony.
  ICallPort& CallPort() { return m_callPort; }
  // OnSpeakerPhone calls CloseKeyTones through this before it switches devices, so that the next
  // key tone opens the device then in use.
  CTonePlayers& Tones() { return m_tones; }
  // A reference and not a copy: what a caller changes here is seen at once by everything else that
  // reads m_account.
  TAccountState& Account() { return m_account; }
  // Starts a direct call of the account to the user with its notifications
  // going to the window as the message (main_wnd_test_call.cpp).
  bool StartTestCall(const CString& strUser, HWND hNotify, UINT nMessage, int32_t& nCallId, CString& strError);
  // Dereferences the pointer without a test, so it may be called only while m_pContactDialogs is
  // set. The window's commands check just that these parts exist.
  CContactDialogs& ContactDialogs() { return *m_pContactDialogs; }

  // IConnectionWindow
  CString GetWindowTitle() override;
  void SetWindowTitle(const CString& strTitle) override;
  void SetStatusText(const CString& strText) override;
  void SetNoticeText(const CString& strText) override;
  void SetStatusIcon(int32_t nStatus) override;
  void SetTrayIconState(int32_t nState) override;
  void ShowSkinControls(bool bShow) override;
  // The credit elements the skin gives and the web configuration allows
  // (main_wnd_account_view.cpp).
  void ShowAccountElements() override;
  void ShowPage(int32_t nPage) override;
  // Within this class a plain SetTimer or KillTimer call finds these members and not the Windows
  // functions of the same names; write ::SetTimer to reach those. The period is in milliseconds.
  void SetTimer(uint32_t nTimer, uint32_t nMs) override;
  void KillTimer(uint32_t nTimer) override;
  void ShowLogonNotice(const CString& strText) override;
  void HideLogonNotice() override;
  bool IsMessagePopupVisible() override;
  void ShowMissedCallsPopup(const CString& strText, const CString& strSecondText) override;
  void HideNoticePopups() override;
  void SetSmsFreeTrialMode(bool bFreeTrial) override;
  void SetAddCreditsLink(const CString& strUserName) override;
  void SetAccountNotice(const CString& strUserName, const CString& strText, int32_t nKind) override;
  void SetContactCount(int32_t nTotal, int32_t nOnline) override;
  void ClearContactList() override;
  void ShowContactFilter(bool bShow) override;
  void LoadUserLists(const CString& strUserName) override;
  void ClearUserLists() override;
  void ClearAccountInfo() override;
  void UpdateBanner(const CString& strUserName) override;
  void ResumeTellAFriend() override;
  void OpenOwnProfileDialog() override;
  // IChatPort: the contact dialogs' chats and display pictures.
  void OpenChat(const CString& strUserName, bool bSupport) override;
  void RequestDisplayPicture(const CString& strUserName) override;

  // The mail program's contacts module (main_wnd_outlook.cpp).
  void StopContactsModule() override;
  bool StartContactsModule(CString& strErrorName, uint32_t& nError) override;
  bool IsContactsModuleWanted() override;
  void SwitchOffContactsModule() override;
  void BroadcastLoggedOff() override;
  void CountUsage(const char* pszCounter) override;
  // windows.h defines MessageBox as a macro, so the preprocessor renames this method, too. The
  // override matches its interface only if both were read with the macro in the same state, which
  // is a reason to keep windows.h as the first include above.
  int32_t MessageBox(const CString& strText, const CString& strCaption, uint32_t nStyle) override;
  int32_t UpdateOfferBox(const CString& strText, const CString& strButtons) override;
  bool RunLogonDialog(CString& strUserName, CString& strPassword) override;
  bool StartVersionRequest() override;
  // The account's dialogs (main_wnd_account.cpp).
  bool IsRelogonDialogOpen() override;
  void SetRelogonCountdown(uint32_t nDelayMs, int32_t nAttempts) override;
  void RunRelogonDialog(uint32_t nDelayMs, int32_t nAttempts) override;
  void EndRelogonDialog() override;

  // IConnectionKernel
  int32_t GetReconnectAttempts() override;
  void SetConnectionSpeed() override;
  uint32_t GetWebConfigInterval() override;
  bool GetShowOnlineContacts(uint32_t& nIntervalMs) override;
  void RequestOnlineContacts() override;
  bool HasSwitch(const char* pszSwitch) override;
  CString GetCallerIdForCalls() override;
  // Returned by value, so the password lives on in the caller's string. OnChangePassword shows the
  // handling for the window's own getter: it notes whether the string is empty, then overwrites it
  // with WipeText at once.
  CString GetAccountPassword() override;
  void SetAccountPassword(const CString& strPassword) override;
  void FreeAccountPassword() override;
  // Saving is a step apart from setting the password. The window's password and logon commands
  // follow that order: they loop until the input is complete and save once, after the loop.
  void SaveSettings() override;

  // IKernelNotificationTarget, IKernelContentHandler
  bool IsKernelInitialised() override;
  bool IsWindowAlive() override;
  // lParam is intptr_t and not int32_t so that a pointer passed in it keeps all its bits in a
  // 64-bit build. AddCallToHistory takes its lParam the same way.
  void OnKernelContent(int32_t nCode, intptr_t lParam) override;

  // ICallWindow
  TCallViewSettings CallViewSettings() override;
  bool HasCallRow(int32_t nId) override;
  int32_t GetCallRowCount() override { return int32_t(m_rows.size()); }
  // GetCallRowCount, GetCallRowIds and GetCallRowId read m_rows directly, so a row counts for them
  // only once its call id is in that vector.
  void AddCallRow(int32_t nId) override;
  void RemoveCallRow(int32_t nId) override;
  void UpdateCallRow(int32_t nId) override;
  int32_t GetCurrentPage() override;
  bool IsActiveCallsTabAutoHidden() override;
  void ShowActiveCallsTab(bool bShow) override;
  void SetHighPriority(bool bHigh) override;
  bool AddCallToHistory(int32_t nCode, intptr_t lParam) override;
  bool AddClick2CallToHistory(int32_t nId) override;
  void ShowMainWindow() override;
  void HideMainWindow() override;
  void SetTopMost(bool bTopMost) override;
  void ShowOwnStatusIcon() override;
  void ShowIncomingCallPopup(int32_t nCallId, const CString& strText) override;
  int32_t MessageBox(const CString& strText, uint32_t nStyle) override;
  int32_t RememberedMessageBox(const char* pszKey, const CString& strText, uint32_t nStyle) override;
  void ShowSearchDialog(const CString& strText) override;
  void OpenAddContactDialog(const CString& strNumber) override;
  void PostVerificationOffer(uint32_t nKind, uint32_t nValue) override;
  void ShowAccountPage(int32_t nMode) override;
  void EnableDirectCallInput() override;
  void SendSms(const CString& strNumbers, const CString& strText) override;
  void UpdateBannerForNumber(const CString& strNumber) override;
  void StartWanTest() override;
  void NotifyApiCallStatus(int32_t nCallId, int32_t nCode) override;
  void NotifyApiCallProperty(int32_t nCallId, int32_t nProperty, const CString& strValue) override;

  // ICallQueries
  CSyncObject* KernelLock() override;
  bool GetCallGroupId(int32_t nId, int32_t& nGroupId) override;
  void ReleaseCall(int32_t nId, int32_t& nGroupId) override;
  // pIds may be null when only the number matters: GetActiveCallCount passes nullptr and uses the
  // return value as the count. An implementation must therefore test pIds before filling it, and
  // return the count either way.
  int32_t GetActiveCalls(std::vector<int32_t>* pIds) override;
  int32_t GetHeldCallCount() override;
  int32_t GetFirstHeldCallId() override;
  void ResumeHeldCall(int32_t nId) override;
  int32_t GetRingingCallCount() override;
  bool IsCallRinging(int32_t nId, int32_t& nDirection) override;
  int32_t GetCallType(int32_t nId) override;
  int32_t GetCallDirection(int32_t nId) override;
  int32_t GetCallEndCause(int32_t nId) override;
  bool GetDurationText(int32_t nId, CString& strText) override;
  CString GetCallDisplayName(int32_t nId) override;
  bool GetCallNumberAndName(int32_t nId, CString& strNumber, CString& strName, CString& strAccepted) override;
  void StartCallUiTimer(int32_t nId, uint32_t nMs) override;
  bool GetClick2CallNumbers(int32_t nId, CString& strOwn, CString& strDestination) override;
  bool GetClick2CallEndCause(int32_t nId, int32_t& nCause) override;
  void SendBonusRequest() override;
  bool IsNumberOfOneContact(const CString& strNumber) override;
  bool IsNumberOfNoContact(const CString& strNumber) override;
  TWebConfigValues WebConfig() override;
  bool GetVoiceMailSmsNotice(CString& strNumbers) override;

  // ITonePlatform, IToneCalls (and the connected call of ICallQueries)
  TToneDevices Devices() override;
  int32_t ResolveWaveOut(const CString& strDevice) override;
  // Returns a reference, so there is no way to answer that a player is missing; each ETonePlayer
  // value asked for needs an object behind it.
  ITonePlayer& Player(ETonePlayer ePlayer) override;
  void AcquireMixer(int32_t nDevice) override;
  void ReleaseMixer(int32_t nDevice) override;
  void StartPcSpeakerRing() override;
  void StopPcSpeakerRing() override;
  void LogLine(const CString& strLine) override;
  int32_t GetConnectedCallId() override;
  int32_t GetEstablishedCallCount() override;
  void SendDtmf(int32_t nCallId, char chKey) override;

  // ITexts, IProfile
  CString Load(uint32_t nId) override;
  int32_t GetInt(const CString& strSection, const CString& strName, int32_t nDefault) override;
  void SetInt(const CString& strSection, const CString& strName, int32_t nValue) override;
  CString GetString(const CString& strSection, const CString& strName, const CString& strDefault) override;
  void SetString(const CString& strSection, const CString& strName, const CString& strValue) override;

  // ICallControlWindow
  void ShowErrorPopup(const CString& strText) override;
  void AddToDialHistory(const CString& strText) override;
  bool AskOwnNumber(CString& strNumber) override;
  void CallContact(const CContact& contact) override;
  // Returns a copy, so a caller can end calls while it walks the list. With rows 7, 9 and 12, a
  // loop that hangs up 7 still reaches 9 and 12 even if the row of 7 has left m_rows by then.
  std::vector<int32_t> GetCallRowIds() override { return m_rows; }
  std::vector<int32_t> GetSelectedCallRowIds() override;
  void RecordMostUsed(const CString& strName, int32_t nCountry, int32_t nKind) override;

  // ICallControlKernel
  bool IsLoggedOn() override;
  bool IsCallSettingUp(int32_t nId, int32_t& nDirection) override;
  bool IsCallActive(int32_t nId) override;
  // Passes no list, as only the number is wanted; the ids come from GetActiveCalls with a vector.
  int32_t GetActiveCallCount() override { return GetActiveCalls(nullptr); }
  void HoldCall(int32_t nId) override;
  void AnswerCall(int32_t nId) override;
  // The form with an end cause. Leaving out the last argument still compiles, but picks the
  // two-argument HangupCall of the API requests.
  void HangupCall(int32_t nId, const CString& strReason, int32_t nCause) override;
  void SetCallOtherPartyName(int32_t nId, const CString& strName) override;
  int32_t GetConferenceCallCount() override;
  void AddCallToConference(int32_t nId) override;
  bool IsCallInConference(int32_t nId) override;
  bool FindSpeedDialContact(const CString& strKey, CContact& contact) override;
  bool GetContact(const CString& strKey, CContact& contact) override;
  bool IsValidPhoneNumber(const CString& strText, int32_t nCountry) override;
  bool FindContactByName(const CString& strText, CContact& contact, bool& bAmbiguous) override;
  // Unlike the three-argument overload for incoming calls, this one also reports the owner's kind
  // and whether the match was ambiguous. The number of arguments alone decides which one runs.
  bool FindNumberOwner(const CString& strNumber, int32_t nCountry, CString& strName, int32_t& nKind,
                       bool& bAmbiguous) override;
  bool FindContactKind(const CString& strName, int32_t& nKind, int32_t& nCountry) override;
  CString GetAllowedCallerId() override;
  int32_t TakeBestWanRoute() override;

  // IPowerEventHost
  bool AllowSuspendDuringCall() override;
  void Logoff() override;
  void Logon() override;

  // IIncomingCallHost
  bool CallsOnlyFromContacts() override;
  bool AllowMultipleCalls() override;
  bool IsContact(const CString& strName) override;
  bool StartInboundCall(const CVoipSignalingMessageV2& offer, bool bP2P, int32_t nCause, bool bRefuse,
                        int32_t nPartyType, int32_t& nCallId) override;
  bool FindNumberOwner(const CString& strNumber, int32_t nCountry, CString& strName) override;

  // IOutgoingCallStarter
  bool StartCall(const TOutgoingCall& call, int32_t& nCallId, CString& strOtherParty, CString& strNumber,
                 CString& strError) override;
  bool StartClick2Call(const CString& strOwnNumber, const CString& strNumber, int32_t nCountry, bool bHide,
                       int32_t& nId, bool bKnownContact) override;

  // IApiCallKernel, IApiCallWindow
  void HoldCall(int32_t nId, bool bHold) override;
  void HangupCall(int32_t nId, const CString& strReason) override;
  // Input device first, then output, the order NotifyAudioDevices and the kernel's
  // ChangeAudioDevices also use. Both are plain strings, so the compiler does not notice a swap.
  void ChangeAudioDevices(const CString& strInput, const CString& strOutput) override;
  bool IsCallOnHold(int32_t nId) override;
  // nRow counts from 0 and must be below GetCallRowCount(), as the vector's index is not checked;
  // a negative value turns into a huge size_t. With rows 7, 9 and 12, row 1 gives call 9. It reads
  // the live list, so once call 7's row is gone, row 1 gives 12.
  int32_t GetCallRowId(int32_t nRow) override { return m_rows[size_t(nRow)]; }

  // IAccountInfoWindow
  void SetCreditsText(const CString& strText, bool bShow) override;
  bool IsCreditsElementVisible() override;
  CString FormatCurrencyAmount(const CString& strCurrency, const CString& strAmount) override;
  void SetAccountCurrency(const CString& strCurrency) override;
  void UpdateStartBalance(const CVoipSignalingMessageV2::TDateTime* pDate) override;
  int32_t GetLowBalanceMessageCents() override;
  uint32_t GetLanguageId() override;
  bool IsExiting() override;
  CString GetClientUrl() override;
  bool NavigateBanner(const CString& strUrl) override;

 private:
  // Keeps the settings' user name and the account's in step around a
  // notification.
  void TakeUserName();
  // The counterpart of TakeUserName; a path that runs only one of the two can leave the names
  // apart. The window's logon command writes the settings' name directly, so that side can change
  // without the account's.
  void GiveUserName();
  // The caller owns the new call, and it is deleted if the pointer is dropped without being handed
  // on. CCall is only declared in this header, so code that uses the result needs its full
  // definition.
  std::unique_ptr<CCall> NewCall(bool bQuiet);
  void RemoveActiveCallsPageRow(int32_t nId);

  // Points back to the owner of this object. Being a reference it cannot be set again, which also
  // rules out assigning one CMainWndCallParts to another.
  CPhonaroDlg& m_window;
  // May be null, like m_pCallKernel and m_pHistory below, so test each before use. The raw
  // pointers do not delete what they point to.
  CKernel* m_pKernel;
  ICallKernel* m_pCallKernel;
  CHistoryHandover* m_pHistory;
  CServerMessageRouter* m_pMessages;
  // The calls with a row on the active calls page.
  std::vector<int32_t> m_rows;
  // Owns the players. Declared before m_tones, so the players are still there while m_tones is
  // being destroyed; the same goes for m_pPcRinger.
  std::vector<std::unique_ptr<ITonePlayer>> m_players;
  class CPcRinger;
  std::unique_ptr<CPcRinger> m_pPcRinger;

  // Stands before the parts so that it is built before them and destroyed after them; a part may
  // keep a reference to it for its whole life.
  TAccountState m_account;
  // While this and the parts below are being built, the members further down do not exist yet. A
  // part's constructor may store an interface of this object, but must not call through it into a
  // later member.
  CConnectionView m_connection;
  CKernelNotifications m_kernelNotifications;
  CTonePlayers m_tones;
  CCallNotifications m_callNotifications;
  // Must stay above m_callPort, which starts its calls through it and so has to be built later and
  // destroyed earlier.
  CCallControl m_calls;
  // What the contact dialogs ask: calls started through m_calls.
  CCallPortRequests m_callPort;
  CAccountInfo m_accountInfo;
  CApiCallRequests m_apiRequests;
  CIncomingCalls m_incoming;
  // OnPowerBroadcast narrows wParam to 32 bits, enough for the event code, but passes lParam at
  // pointer width, because for a power setting change Windows puts the address of a structure
  // there.
  CPowerEvents m_power;
  // Null until it is assigned. Declared after the parts, so the dialogs are destroyed while
  // m_calls and m_callPort still exist.
  std::unique_ptr<CContactDialogs> m_pContactDialogs;
  // This string and the next are declared last and so are destroyed first; nothing that runs from
  // another member's destructor may use them.
  CString m_strApiInput;
  CString m_strApiOutput;
};
