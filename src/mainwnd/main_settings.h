// The main window's machine-wide preferences: the values it keeps as
// members and persists in the application profile (audio devices, hot keys,
// view, idle times, privacy, notifications, sound alerts, connection,
// advanced switches, language), loaded with their defaults and their load
// side effects, and saved back. The account name and the enciphered
// password are loaded here but written only by the logon dialog.
//
// Two ways of reading a stored number: "bool" values are true only when
// the number is exactly 1; the others are taken as stored (0 off, any
// other value on). Registry failures are silent: a value that cannot be
// read takes its default, a failed write is ignored.
#pragma once

#include <cstdint>
#include <vector>

#include "afx/afxstr.h"
#include "mainwnd/hot_keys.h"

// The application profile, by section and value name.
class IMainProfile {
 public:
  // False when the value is missing (or of another type); the out-value is
  // then left alone.
  virtual bool ReadNumber(const char* pszSection, const char* pszValue, uint32_t& nValue) = 0;
  virtual bool ReadText(const char* pszSection, const char* pszValue, CString& strValue) = 0;
  virtual bool ReadBinary(const char* pszSection, const char* pszValue, std::vector<uint8_t>& data) = 0;
  virtual void WriteNumber(const char* pszSection, const char* pszValue, uint32_t nValue) = 0;
  virtual void WriteText(const char* pszSection, const char* pszValue, const CString& strValue) = 0;
  // False when the section cannot be opened or created.
  virtual bool OpenSection(const char* pszSection) = 0;
  virtual void DeleteValue(const char* pszSection, const char* pszValue) = 0;

 protected:
  ~IMainProfile() = default;
};

// What loading and saving touch besides the profile.
class IMainSettingsHost {
 public:
  virtual std::vector<CString> EnumWaveInDevices() = 0;
  virtual std::vector<CString> EnumWaveOutDevices() = 0;
  virtual bool IsCalltoProtocolRegistered() = 0;
  virtual bool RegisterCalltoProtocol(bool bRegister) = 0;
  virtual void SetRunAtWindowsStart(bool bOn) = 0;
  virtual void SetAutoPhonebook(bool bOn) = 0;
  virtual CString GetProgramFolder() = 0;  // with its trailing backslash
  virtual void SetKeepChatHistory(bool bKeep) = 0;
  virtual bool GetKeepChatHistory() = 0;
  virtual void SetConnectionSpeed(int32_t nSpeed) = 0;

 protected:
  ~IMainSettingsHost() = default;
};

constexpr int kSoundAlertCount = 8;

// The members, named as the main window's other parts use them.
struct TMainSettings {
  CString m_strUserName;
  std::vector<uint8_t> m_passwordData;  // enciphered account password; empty when none

  CString m_strInputDevice;
  CString m_strOutputDevice;
  CString m_strRingDevice;
  CString m_strInputDeviceSP;
  CString m_strOutputDeviceSP;

  HotKeySetting m_HotKeys[kHotKeyCount];
  bool m_bHotKeysEnabled = false;

  bool m_bShowWizard = false;
  bool m_bAllowMultiCalls = true;
  bool m_bShowOnIncomingCall = false;
  bool m_bShowOnOutgoingCall = false;
  bool m_bHideOnConnection = false;
  bool m_bShowOnError = false;
  bool m_bOnTopWhenConnected = false;

  int32_t m_nAwayMinutes = 0;
  int32_t m_nNotAvailableMinutes = 0;
  int32_t m_nAllowCalls = 0;
  int32_t m_nAllowChats = 0;
  int32_t m_nNotifyAuthorizesMe = 0;
  int32_t m_nNotifyCallMe = 0;
  int32_t m_nNotifyComesOnline = 0;
  // Busy, CallResumed, ContactsOnline, Hangup, ICallSomeone,
  // MessageArrives, OnHold, SomebodyIsCalling.
  int32_t m_nSoundAlerts[kSoundAlertCount] = {};
  int32_t m_nAutoVolumeControl = 1;
  int32_t m_nPcSpeaker = 0;
  int32_t m_nEnterWill = 0;
  int32_t m_nAlternatives = 0;
  int32_t m_nUsePortSetting = 0;
  int32_t m_nOwnerPort = 0;
  int32_t m_nDetection = 0;
  int32_t m_nPort = 0;
  int32_t m_nSpeed = 0;
  int32_t m_nChatPopup = 0;
  int32_t m_nChatShowTime = 0;
  int32_t m_nOtherAssociate = 0;
  int32_t m_nOtherWinamp = 0;
  int32_t m_nStartupOnWindows = 0;
  int32_t m_nStartupUpdates = 0;
  int32_t m_nChatHistory = 0;  // written on every save, never changed
  int32_t m_nChatStyle = 0;
  int32_t m_nAutoPhonebook = 0;
  int32_t m_nSortMethod = 0;

  CString m_strSelectedLanguageFile;  // empty: the built-in English
  CString m_strCustomLanguageFile;
};

// Fills every member from the profile, with the load side effects.
void LoadSettings(TMainSettings& settings, IMainProfile& profile, IMainSettingsHost& host);
// Writes every value back except the account and the legacy language values.
void SaveSettings(const TMainSettings& settings, IMainProfile& profile, IMainSettingsHost& host);
