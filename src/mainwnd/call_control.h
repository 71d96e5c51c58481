// The main window's entrance to telephony: StartCall turns what the user
// or another part asked to call (a dialled text, a number, a user, a
// speed-dial key, a contact's name, the echo test) into exactly one new
// call or click-to-call, or reports why not; answering a ringing call,
// ending calls, the call buttons' state and the taskbar popups' buttons.
#pragma once

#include <cstdint>
#include <vector>

#include "afx/afxstr.h"
#include "mainwnd/account_state.h"
#include "mainwnd/profile.h"
#include "mainwnd/texts.h"
#include "mainwnd/tone_players.h"

// What a new call is asked to be.
struct TOutgoingCall {
  bool bPstn = false;             // a telephone number, else a user of the service
  bool bEcho = false;             // the operator's echo test
  bool bSip = false;              // a user reached through SIP
  CString strDestination;
  int32_t nCountry = 0;
  bool bHideNumber = false;
  CString strCallerId;
  bool bJoinConference = false;
  int32_t nWanRoute = -1;
  bool bKnownContact = false;
  bool bQuiet = false;
};

// Makes and starts the call objects (the calls' library behind it).
class IOutgoingCallStarter {
 public:
  virtual ~IOutgoingCallStarter() = default;
  // The new call's id, and its other party's name and number; false with
  // the call's end-cause text when it did not start (the object is gone).
  virtual bool StartCall(const TOutgoingCall& call, int32_t& nCallId, CString& strOtherParty, CString& strNumber,
                         CString& strError) = 0;
  virtual bool StartClick2Call(const CString& strOwnNumber, const CString& strNumber, int32_t nCountry, bool bHide,
                               int32_t& nId, bool bKnownContact) = 0;
};

// What the call start asks of the kernel, its stores and its conference.
class ICallControlKernel {
 public:
  virtual ~ICallControlKernel() = default;
  virtual bool IsLoggedOn() = 0;
  virtual bool IsCallSettingUp(int32_t nId, int32_t& nDirection) = 0;
  virtual bool IsCallActive(int32_t nId) = 0;
  virtual bool IsCallRinging(int32_t nId, int32_t& nDirection) = 0;
  virtual int32_t GetActiveCallCount() = 0;
  virtual int32_t GetConnectedCallId() = 0;
  virtual void HoldCall(int32_t nId) = 0;
  virtual void AnswerCall(int32_t nId) = 0;
  virtual void HangupCall(int32_t nId, const CString& strReason, int32_t nCause) = 0;
  virtual void SetCallOtherPartyName(int32_t nId, const CString& strName) = 0;
  // The conference: its size, joining the connected call, membership.
  virtual int32_t GetConferenceCallCount() = 0;
  virtual void AddCallToConference(int32_t nId) = 0;
  virtual bool IsCallInConference(int32_t nId) = 0;
  // Resolution of a dialled text: a speed-dial key or a contact's key
  // (kind 0: a user contact, then a phone contact), a number, a name.
  virtual bool FindSpeedDialContact(const CString& strKey, CContact& contact) = 0;
  virtual bool GetContact(const CString& strKey, CContact& contact) = 0;
  virtual bool IsValidPhoneNumber(const CString& strText, int32_t nCountry) = 0;
  // False with bAmbiguous when several contacts have the name.
  virtual bool FindContactByName(const CString& strText, CContact& contact, bool& bAmbiguous) = 0;
  // The owner of a number: its name and kind, or false (bAmbiguous when
  // several own it).
  virtual bool FindNumberOwner(const CString& strNumber, int32_t nCountry, CString& strName, int32_t& nKind,
                               bool& bAmbiguous) = 0;
  virtual bool FindContactKind(const CString& strName, int32_t& nKind, int32_t& nCountry) = 0;
  // The caller ID chosen for calls when the operator allows a custom one
  // (empty otherwise), and the route the WAN test found best, or the stored
  // one.
  virtual CString GetAllowedCallerId() = 0;
  virtual int32_t TakeBestWanRoute() = 0;
};

// The window's side of calls being started and ended.
class ICallControlWindow {
 public:
  virtual ~ICallControlWindow() = default;
  virtual int32_t MessageBox(const CString& strText, uint32_t nStyle) = 0;
  // The error popup with the title "Error:", replacing what it shows.
  virtual void ShowErrorPopup(const CString& strText) = 0;
  virtual void ShowPage(int32_t nPage) = 0;
  virtual void KillTimer(uint32_t nTimer) = 0;
  virtual void AddToDialHistory(const CString& strText) = 0;
  // The phone-to-phone own number asked of the user; false on cancel.
  virtual bool AskOwnNumber(CString& strNumber) = 0;
  virtual void EnableDirectCallInput() = 0;
  // The contacts page calls the contact by its own choice of destination.
  virtual void CallContact(const CContact& contact) = 0;
  virtual std::vector<int32_t> GetCallRowIds() = 0;
  virtual std::vector<int32_t> GetSelectedCallRowIds() = 0;
  virtual void UpdateCallRow(int32_t nId) = 0;
  virtual void RecordMostUsed(const CString& strName, int32_t nCountry, int32_t nKind) = 0;
  virtual void CountUsage(const char* pszCounter) = 0;
};

class CCallControl {
 public:
  enum EKind : int32_t { eResolve = 0, eUser = 1, eNumber = 2, eUserBySip = 3 };

  CCallControl(TAccountState& account, ICallControlWindow& window, ICallControlKernel& kernel, IOutgoingCallStarter& factory,
               CTonePlayers& tones, IProfile& profile, ITexts& texts, const CString& strProductName)
      : m_account(account), m_window(window), m_kernel(kernel), m_factory(factory), m_tones(tones),
        m_profile(profile), m_texts(texts), m_strProductName(strProductName) {}

  // True when the request was carried out; a call that joined a
  // conference counts as started. The call id slot gets -1 at once and the
  // new call's id when one starts.
  bool StartCall(int32_t nKind, CString strText, bool bKnownContact, bool bQuiet, int32_t* pCallId,
                 bool bSkipSetupCheck, bool bPhoneToPhone, const CString* pCallerNumber);
  bool StartEchoTestCall(bool bQuiet, int32_t* pCallId);
  void AnswerIncomingCall(int32_t nCallId);
  void HangUpCalls(const CString& strReason, int32_t nCause);
  // A button of a taskbar call popup: 0 answer, 1 end, 2 call the user.
  void OnPopupButton(int32_t nAction, int32_t nCallId, const CString& strText);

 private:
  void Report(bool bQuiet, const CString& strText, uint32_t nStyle);
  void HoldOthers(int32_t nCallId);
  void AfterStart(int32_t nCallId, const CString& strText);

  TAccountState& m_account;
  ICallControlWindow& m_window;
  ICallControlKernel& m_kernel;
  IOutgoingCallStarter& m_factory;
  CTonePlayers& m_tones;
  IProfile& m_profile;
  ITexts& m_texts;
  CString m_strProductName;
};

// The telephone number as dialled, cleaned: a leading '#' hides the own
// number (when the profile does not already), "(0)" and "( 0 )" go once,
// and only digits and '+' stay.
CString CleanDialledNumber(CString strText, bool& bHideNumber);
