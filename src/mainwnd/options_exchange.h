// The options dialog's exchange with the main window: the sheet is filled
// with copies of the window's settings and of the logged-on user's, runs,
// and only on OK are the values taken back and their side effects applied
// (hot keys, the fixed local port with its new logon, the callto: link,
// the Run entry, the most-used list, the audio devices of running calls,
// the own profile), then everything is saved.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "kernel/contact.h"
#include "mainwnd/main_settings.h"

// The logged-on user's values the sheet edits besides the window's.
struct TUserOptionValues {
  bool bProxyAuthentication = false;
  CString strProxyUserName;
  CString strProxyPassword;
  bool bShowMostUsed = false;
  int32_t nMaxMostUsed = 0;
  bool bVoicemailEnabled = false;
  int32_t nVoicemailDelay = 0;
  bool bVoicemailNotifyBySms = false;
  CString strVoicemailNotifyNumbers;
  bool bVoicemailRemotePlayback = false;
  CString strVoicemailRemoteNumbers;
  bool bVoicemailCustomWelcome = false;
};

// What the sheet shows and the user edits.
struct TOptionsSheetValues {
  TMainSettings settings;        // the window's values (the sheet edits a copy)
  int32_t nKeepChatHistory = 0;
  int32_t nAssociate = 0;        // the callto: link, as the system has it now
  bool bHotKeyTables = true;     // the hot-key page offers its three tables
  TUserOptionValues user;
  CContact ownProfileUntouched;  // kept for the comparison
  CContact ownProfile;           // edited by the sheet
};

class IOptionsHost {
 public:
  // Runs the sheet modally on the values; true when it ended with OK.
  virtual bool RunOptionsSheet(TOptionsSheetValues& values) = 0;
  virtual bool GetKeepChatHistory() = 0;
  virtual void SetKeepChatHistory(bool bKeep) = 0;
  virtual TUserOptionValues GetUserOptions() = 0;
  virtual void SetUserOptions(const TUserOptionValues& values) = 0;
  virtual void SaveUserSettings() = 0;
  virtual void DropTopMost() = 0;
  virtual void RegisterHotKeys() = 0;
  virtual void SetConnectionSpeed(int32_t nSpeed) = 0;
  // The P2P interface's local UDP port; -1 for any.
  virtual void SetLocalPort(int32_t nPort) = 0;
  virtual void Logoff(int32_t nReason, const CString& strText) = 0;
  virtual void SetSmsFreeTrialMode(bool bOn) = 0;
  virtual void Logon(const CString& strUserName) = 0;  // with the stored password
  virtual bool IsCalltoProtocolRegistered() = 0;
  virtual bool RegisterCalltoProtocol(bool bRegister) = 0;
  virtual void SetRunAtWindowsStart(bool bOn) = 0;
  virtual void SetAutoPhonebook(bool bOn) = 0;
  virtual void ShowMostUsedGroup(bool bShow, int32_t nMax) = 0;
  virtual void RefreshMostUsedSoon() = 0;  // timer 39 at 100 ms
  virtual void UseAudioDevices(const CString& strInput, const CString& strOutput, bool bSpeakerPhone) = 0;
  virtual void RefreshTitle() = 0;
  virtual void SendUserInfo(CContact& profile) = 0;
  virtual void SaveSettings() = 0;

 protected:
  ~IOptionsHost() = default;
};

// ShowOptions: false when the sheet was cancelled (nothing changed).
bool ExchangeOptions(TMainSettings& settings, const CContact& ownProfile, bool bSpeakerPhone,
                     IOptionsHost& host);
