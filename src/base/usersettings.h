// CUserSettings: the settings of one user of the service (not of the
// installation), kept in memory behind the kernel lock and stored below the
// application key in a key named after the user:
//
//   <application key>\<user>\Connection      ProxyAuthentication, ProxyUsername,
//                                             ProxyPassword (RC4 under the proxy phrase)
//                           \VoiceMail       Enabled, Delay, NotifyBySms, NotifyNumbers,
//                                             RemotePlayback, RemotePlaybackNumbers,
//                                             UseCustomWelcomeMessage
//                           \CallerId        CallerIdForSMS, CallerIdForCalls
//                           \DisplayPicture  MyDisplayPicture
//                           \GroupStatus     ExpandedGroups
//                           \Revision        ChatHistoryStyleSheet
//                           \View            ShowMostUsedContactList, ShowYourOutlookContacts
//                           \Advanced        MaxMostUsedContactListItems
//                           \Misc            CashedBestWanNumber
//
// Flags are stored as 1 or 0 and read as true for any nonzero number. The
// user name becomes one key name: "%" and "\" are written as "%25" and
// "%5C", and a name that equals a section of the application profile or
// is longer than a key name may be is refused: Load reports it with false
// and a MAJOR log line, and nothing is loaded or saved for that user.
//
// Setters change memory only and mark the settings dirty when the value
// changed; Save writes everything when dirty, and keeps them dirty (and
// returns false) when some value could not be written. Every accessor takes the lock, which must be
// re-entrant (Load holds it while the accessors take it again).
#pragma once

#include "afx/afxmt.h"
#include "afx/afxstr.h"

class CRegistryKey;

// The lock, the dirty flag and the locked accessors of a settings object.
// Without a lock (a null one) the settings belong to the one thread that
// uses them.
class CSettingsBase {
 public:
  CSettingsBase() = default;
  explicit CSettingsBase(CSyncObject* pLock) : m_pLock(pLock) {}
  CSettingsBase(const CSettingsBase&) = delete;
  CSettingsBase& operator=(const CSettingsBase&) = delete;
  virtual ~CSettingsBase() = default;

  void SetLock(CSyncObject* pLock) { m_pLock = pLock; }
  bool IsDirty();
  void ClearDirty();

 protected:
  // Getters copy the member under the lock; setters store a different value
  // (texts compared exactly, case included), mark the settings dirty and
  // return whether the value changed.
  CString GetString(const CString& strMember);
  bool SetString(CString& strMember, LPCTSTR pszValue);
  bool GetBool(const bool& bMember);
  bool SetBool(bool& bMember, bool bValue);
  int GetInt(const int& nMember);
  bool SetInt(int& nMember, int nValue);
  double GetDouble(const double& dMember);
  bool SetDouble(double& dMember, double dValue);

  CSyncObject* m_pLock = nullptr;
  bool m_bDirty = false;

 private:
  template <class T>
  T Get(const T& member);
  template <class T>
  bool Set(T& member, const T& value);
};

class CUserSettings : public CSettingsBase {
 public:
  explicit CUserSettings(CSyncObject* pLock);
  ~CUserSettings() override = default;

  // Reads every value of the user; values that are missing keep their
  // member (or take their default where read with one). An empty name
  // changes nothing. Afterwards the settings are clean. False when the name
  // is refused or the user's key cannot be opened.
  bool Load(LPCTSTR pszUserName);
  // Writes every value when dirty and a user is loaded. False when a value
  // could not be written: the settings then stay dirty.
  bool Save();
  // Saves, then resets every value to its default and forgets the user.
  void SetDefaults();

  // The key name the user's settings are kept under; empty when no user is
  // loaded. Exposed for tests and diagnostics.
  CString GetUserKeyName();
  // The key name for a user name, or empty when the name is refused.
  static CString MakeUserKeyName(LPCTSTR pszUserName);

  bool GetProxyAuthentication() { return GetBool(m_proxy.bAuthentication); }
  bool SetProxyAuthentication(bool b) { return SetBool(m_proxy.bAuthentication, b); }
  CString GetProxyUsername() { return GetString(m_proxy.strUsername); }
  bool SetProxyUsername(LPCTSTR psz) { return SetString(m_proxy.strUsername, psz); }
  CString GetProxyPassword() { return GetString(m_proxy.strPassword); }
  bool SetProxyPassword(LPCTSTR psz) { return SetString(m_proxy.strPassword, psz); }

  bool GetVoiceMailEnabled() { return GetBool(m_voiceMail.bEnabled); }
  bool SetVoiceMailEnabled(bool b) { return SetBool(m_voiceMail.bEnabled, b); }
  int GetVoiceMailDelay() { return GetInt(m_voiceMail.nDelay); }
  bool SetVoiceMailDelay(int n) { return SetInt(m_voiceMail.nDelay, n); }
  bool GetNotifyBySms() { return GetBool(m_voiceMail.bNotifyBySms); }
  bool SetNotifyBySms(bool b) { return SetBool(m_voiceMail.bNotifyBySms, b); }
  CString GetNotifyNumbers() { return GetString(m_voiceMail.strNotifyNumbers); }
  bool SetNotifyNumbers(LPCTSTR psz) { return SetString(m_voiceMail.strNotifyNumbers, psz); }
  bool GetRemotePlayback() { return GetBool(m_voiceMail.bRemotePlayback); }
  bool SetRemotePlayback(bool b) { return SetBool(m_voiceMail.bRemotePlayback, b); }
  CString GetRemotePlaybackNumbers() { return GetString(m_voiceMail.strRemotePlaybackNumbers); }
  bool SetRemotePlaybackNumbers(LPCTSTR psz) { return SetString(m_voiceMail.strRemotePlaybackNumbers, psz); }
  bool GetUseCustomWelcomeMessage() { return GetBool(m_voiceMail.bUseCustomWelcomeMessage); }
  bool SetUseCustomWelcomeMessage(bool b) { return SetBool(m_voiceMail.bUseCustomWelcomeMessage, b); }

  // The SMS originator is the caller ID for SMS.
  CString GetSmsOriginator() { return GetString(m_callerId.strForSms); }
  bool SetSmsOriginator(LPCTSTR psz) { return SetString(m_callerId.strForSms, psz); }
  CString GetCallerIdForCalls() { return GetString(m_callerId.strForCalls); }
  bool SetCallerIdForCalls(LPCTSTR psz) { return SetString(m_callerId.strForCalls, psz); }

  int GetMaxMostUsedContactListItems() { return GetInt(m_nMaxMostUsedContactListItems); }
  bool SetMaxMostUsedContactListItems(int n) { return SetInt(m_nMaxMostUsedContactListItems, n); }
  CString GetMyDisplayPicture() { return GetString(m_strMyDisplayPicture); }
  bool SetMyDisplayPicture(LPCTSTR psz) { return SetString(m_strMyDisplayPicture, psz); }
  CString GetExpandedGroups() { return GetString(m_strExpandedGroups); }
  bool SetExpandedGroups(LPCTSTR psz) { return SetString(m_strExpandedGroups, psz); }
  int GetChatHistoryStyleSheet() { return GetInt(m_nChatHistoryStyleSheet); }
  bool SetChatHistoryStyleSheet(int n) { return SetInt(m_nChatHistoryStyleSheet, n); }
  bool GetShowMostUsedContactList() { return GetBool(m_bShowMostUsedContactList); }
  bool SetShowMostUsedContactList(bool b) { return SetBool(m_bShowMostUsedContactList, b); }
  bool GetShowYourOutlookContacts() { return GetBool(m_bShowYourOutlookContacts); }
  bool SetShowYourOutlookContacts(bool b) { return SetBool(m_bShowYourOutlookContacts, b); }
  int GetCashedBestWanNumber() { return GetInt(m_nCashedBestWanNumber); }
  bool SetCashedBestWanNumber(int n) { return SetInt(m_nCashedBestWanNumber, n); }

 private:
  struct TProxy {
    bool bAuthentication = false;
    CString strUsername;
    CString strPassword;  // plain in memory, enciphered in the registry
  };
  struct TVoiceMail {
    bool bEnabled = false;
    int nDelay = 25;
    bool bNotifyBySms = false;
    CString strNotifyNumbers;
    bool bRemotePlayback = false;
    CString strRemotePlaybackNumbers;
    bool bUseCustomWelcomeMessage = false;
  };
  struct TCallerId {
    CString strForSms;
    CString strForCalls;
  };

  // Writes every value; false when one could not be written.
  bool WriteAll(CRegistryKey& userKey);

  CString m_strUserKeyName;
  TProxy m_proxy;
  TVoiceMail m_voiceMail;
  TCallerId m_callerId;
  int m_nMaxMostUsedContactListItems = 10;
  CString m_strMyDisplayPicture;
  CString m_strExpandedGroups;
  int m_nChatHistoryStyleSheet = 1;
  bool m_bShowMostUsedContactList = true;
  bool m_bShowYourOutlookContacts = false;
  int m_nCashedBestWanNumber = -1;
};
