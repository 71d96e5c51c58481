// What the main window makes of the messages of its calls and
// click-to-calls: the rows of the active-calls page and the page switching
// around them, the process priority while calls exist, the ring, ring-back
// and call-waiting sounds, the incoming-call popup, the window's
// visibility and top-most state, the history entries, the missed-call
// counter, the account notices, the offers to add a caller or to verify
// the own number, and the call notifications of the desktop API. Every
// heap payload is freed once, whatever the code does with it.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "afx/afxmt.h"
#include "afx/afxstr.h"
#include "kernel/web_config_values.h"
#include "mainwnd/account_state.h"
#include "mainwnd/connection_view.h"
#include "mainwnd/ports/taken_payload.h"
#include "mainwnd/profile.h"
#include "mainwnd/texts.h"
#include "mainwnd/tone_players.h"

// The page of active calls, by its tab button.
constexpr int32_t kPageActiveCalls = 1056;
// The main window's timer that keeps the system awake during a call.
constexpr uint32_t kTimerKeepAwake = 31;

// The view settings that calls change the window by.
struct TCallViewSettings {
  bool bShowOnIncomingCall = false;
  bool bHideOnConnection = false;
  bool bOnTopWhenConnected = false;
  bool bNotifyCallMe = false;  // the incoming-call popup
};

// The window's side of calls.
class ICallWindow {
 public:
  virtual ~ICallWindow() = default;
  virtual TCallViewSettings CallViewSettings() = 0;
  // The active-calls page: one row per call, call group or click-to-call.
  virtual bool HasCallRow(int32_t nId) = 0;
  virtual int32_t GetCallRowCount() = 0;
  virtual void AddCallRow(int32_t nId) = 0;
  virtual void RemoveCallRow(int32_t nId) = 0;
  virtual void UpdateCallRow(int32_t nId) = 0;
  virtual int32_t GetCurrentPage() = 0;
  virtual void ShowPage(int32_t nPage) = 0;
  // The "show.activecalls" tab shows only while calls exist (a skin's
  // choice).
  virtual bool IsActiveCallsTabAutoHidden() = 0;
  virtual void ShowActiveCallsTab(bool bShow) = 0;
  // The process's priority class: high while any call row exists.
  virtual void SetHighPriority(bool bHigh) = 0;
  // A finished call (code 2 with its id, code 3 with a heap copy) or
  // click-to-call (its id) goes to the history; true when it took the
  // payload.
  virtual bool AddCallToHistory(int32_t nCode, intptr_t lParam) = 0;
  virtual bool AddClick2CallToHistory(int32_t nId) = 0;

  virtual void ShowMainWindow() = 0;
  virtual void HideMainWindow() = 0;
  // Top-most or not, without moving, sizing or activating the window.
  virtual void SetTopMost(bool bTopMost) = 0;
  virtual void SetTimer(uint32_t nTimer, uint32_t nMs) = 0;
  virtual void KillTimer(uint32_t nTimer) = 0;
  virtual void ShowOwnStatusIcon() = 0;
  // The popup with the answer and hang-up buttons of the call.
  virtual void ShowIncomingCallPopup(int32_t nCallId, const CString& strText) = 0;
  virtual int32_t MessageBox(const CString& strText, uint32_t nStyle) = 0;
  // A question the user can ask not to see again, by its memory key.
  virtual int32_t RememberedMessageBox(const char* pszKey, const CString& strText, uint32_t nStyle) = 0;
  virtual void ShowSearchDialog(const CString& strText) = 0;
  virtual void OpenAddContactDialog(const CString& strNumber) = 0;
  virtual void SetAccountNotice(const CString& strUserName, const CString& strText, int32_t nKind) = 0;
  // Posts the caller-ID verification's offer to the window.
  virtual void PostVerificationOffer(uint32_t nKind, uint32_t nValue) = 0;
  virtual void ShowAccountPage(int32_t nMode) = 0;
  // The phone-to-phone page takes input once the own number is known.
  virtual void EnableDirectCallInput() = 0;
  virtual void SendSms(const CString& strNumbers, const CString& strText) = 0;
  // The banner with the account's values and the first digits of a called
  // number.
  virtual void UpdateBannerForNumber(const CString& strNumber) = 0;
  virtual void StartWanTest() = 0;
  // The desktop API's call notices, sent only while the API runs.
  virtual void NotifyApiCallStatus(int32_t nCallId, int32_t nCode) = 0;
  virtual void NotifyApiCallProperty(int32_t nCallId, int32_t nProperty, const CString& strValue) = 0;
};

// What the handlers ask of the kernel about its calls; each takes the
// kernel lock itself.
class ICallQueries {
 public:
  virtual ~ICallQueries() = default;
  virtual CSyncObject* KernelLock() = 0;
  virtual bool GetCallGroupId(int32_t nId, int32_t& nGroupId) = 0;
  // Deletes the call or click-to-call; the group id when its group ended.
  virtual void ReleaseCall(int32_t nId, int32_t& nGroupId) = 0;
  // The active calls' count (and ids).
  virtual int32_t GetActiveCalls(std::vector<int32_t>* pIds) = 0;
  virtual int32_t GetHeldCallCount() = 0;
  virtual int32_t GetFirstHeldCallId() = 0;
  virtual void ResumeHeldCall(int32_t nId) = 0;
  virtual int32_t GetConnectedCallId() = 0;
  virtual int32_t GetRingingCallCount() = 0;
  virtual bool IsCallRinging(int32_t nId, int32_t& nDirection) = 0;
  virtual int32_t GetCallType(int32_t nId) = 0;
  virtual int32_t GetCallDirection(int32_t nId) = 0;
  virtual int32_t GetCallEndCause(int32_t nId) = 0;
  virtual bool GetDurationText(int32_t nId, CString& strText) = 0;
  virtual CString GetCallDisplayName(int32_t nId) = 0;
  // The dialled number, the other party's name and the number the server
  // returned with its acceptance.
  virtual bool GetCallNumberAndName(int32_t nId, CString& strNumber, CString& strName, CString& strAccepted) = 0;
  virtual void StartCallUiTimer(int32_t nId, uint32_t nMs) = 0;
  virtual bool GetClick2CallNumbers(int32_t nId, CString& strOwn, CString& strDestination) = 0;
  virtual bool GetClick2CallEndCause(int32_t nId, int32_t& nCause) = 0;
  virtual void SendBonusRequest() = 0;
  // True when exactly one contact owns the number (none and several: false).
  virtual bool IsNumberOfOneContact(const CString& strNumber) = 0;
  // True when no contact owns the number and it is not ambiguous.
  virtual bool IsNumberOfNoContact(const CString& strNumber) = 0;
  virtual TWebConfigValues WebConfig() = 0;
  // The per-user voice-mail notice by SMS and its numbers.
  virtual bool GetVoiceMailSmsNotice(CString& strNumbers) = 0;
};

class CCallNotifications {
 public:
  CCallNotifications(TAccountState& account, ICallWindow& window, ICallQueries& kernel, CTonePlayers& tones,
                     CConnectionView& connection, IProfile& profile, ITexts& texts, CCodedPayload::TDeleter pfnDeleteCall,
                     CCodedPayload::TDeleter pfnDeleteClick2Call)
      : m_account(account), m_window(window), m_kernel(kernel), m_tones(tones), m_connection(connection),
        m_profile(profile), m_texts(texts), m_pfnDeleteCall(pfnDeleteCall), m_pfnDeleteClick2Call(pfnDeleteClick2Call) {}

  // The messages' wParam and lParam; the window procedure returns 0.
  //
  // The calls send their notices without waiting for the window, which
  // can be handed the next notice while it handles one (whenever a step
  // talks to a window of another thread, such as the taskbar's icon). Such
  // a notice waits until the one in hand is done, so the steps, the desktop
  // API's among them, follow the order in which the calls sent the
  // notices. Only while a notice's handling may show a modal window (a
  // message box, a dialog) are the next ones handled at once, so that a
  // call arriving meanwhile still rings.
  void OnCallEvent(uintptr_t nCode, intptr_t lParam);
  void OnClick2CallEvent(uintptr_t nCode, intptr_t lParam);

  // The add-contact dialog was opened for the other party of a call.
  bool IsAddContactFromCall() const { return m_bAddContactFromCall; }
  void ClearAddContactFromCall() { m_bAddContactFromCall = false; }

 private:
  struct TNotice {
    bool bClick2Call;
    uintptr_t nCode;
    intptr_t lParam;
  };
  void Deliver(const TNotice& notice);
  static bool MayShowModalWindow(const TNotice& notice);
  void HandleCallEvent(uintptr_t nCode, intptr_t lParam);
  void HandleClick2CallEvent(uintptr_t nCode, intptr_t lParam);
  void AddRow(int32_t nId, bool bGroupRow);
  void RemoveRow(int32_t nId);
  void OnLastRowGone();
  void OnConnected(int32_t nId, const char* const* ppszNoticeFlags);
  // The first steps of a call's end: resume the one held call, ring for a
  // waiting call, and when no call is active the idle look.
  // True when no call is active any more.
  bool OnFinalCommon();
  void CountMissedCall();
  void OfferToAddContact(const CString& strNumber, const CString& strName);
  void ShowAccountNotice(uint32_t nTextId, int32_t nKind, const CString* pArgument);
  void OnFreeTrialCallsUsed(int32_t nKind);

  TAccountState& m_account;
  ICallWindow& m_window;
  ICallQueries& m_kernel;
  CTonePlayers& m_tones;
  CConnectionView& m_connection;
  IProfile& m_profile;
  ITexts& m_texts;
  CCodedPayload::TDeleter m_pfnDeleteCall;
  CCodedPayload::TDeleter m_pfnDeleteClick2Call;
  // The page that showed when the first call row came, shown again when
  // the last one goes; -1 when none.
  int32_t m_nPageBeforeCall = -1;
  bool m_bAddContactFromCall = false;
  // Notices that came while another was handled, oldest first, and
  // whether one that came now has to wait.
  std::deque<TNotice> m_waiting;
  bool m_bHolding = false;
};
