/*
 * Keeps one user's settings in memory and carries them to and from a registry key named after that
 * user, with a subkey for each group of values. Load chooses the key name and reads the groups;
 * the setters change members through Set, which raises the dirty flag; Save writes everything back
 * when the flag is up and a key name is chosen. SetDefaults is the step between two users: it
 * saves what is pending, then resets the values and forgets the key name. One optional lock,
 * shared by all these calls, guards the members, the key name and the flag.
 */
#include "base/usersettings.h"

#include "base/registry.h"
#include "base/stringcrypt.h"
#include "base/zelbase.h"

namespace {

// Sections of the application profile: a user key may not take one's name.
const char* const kProfileSections[] = {
    "Accounts",      "ActiveSkin",      "Advanced",     "AudioDevices",    "CallHistory",  "Click2Call",
    "Connection",    "Contacts",        "General",      "GettingStarted",  "Hotkeys",      "MessageBoxMemory",
    "Notifications", "Privacy",         "Settings",     "Skins",           "SoundAlerts",  "SoundDevices",
    "SpeedDial",     "Stats",           "Usernames",    "Verification",    "View",         "WindowPositions",
};

// The longest key name the registry takes.
constexpr int kMaxKeyName = 255;

// Holds the settings' lock for one scope. Settings that only one thread
// uses (read, changed and saved in one go) are made without a lock.
class CSettingsLock {
 public:
  explicit CSettingsLock(CSyncObject* pLock) : m_pLock(pLock) {
    if (m_pLock) m_pLock->Lock();
  }
  ~CSettingsLock() {
    if (m_pLock) m_pLock->Unlock();
  }
  CSettingsLock(const CSettingsLock&) = delete;
  CSettingsLock& operator=(const CSettingsLock&) = delete;

 private:
  CSyncObject* m_pLock;
};

DWORD Flag(bool b) { return b ? 1 : 0; }

}  // namespace

// ---- CSettingsBase ----

template <class T>
T CSettingsBase::Get(const T& member) {
  // The return value is copied before the lock is released, so the caller keeps a whole value even
  // if another thread sets the member right after.
  CSettingsLock lock(m_pLock);
  return member;
}

template <class T>
bool CSettingsBase::Set(T& member, const T& value) {
  CSettingsLock lock(m_pLock);
  // An equal value leaves the dirty flag alone, which spares a needless write. Text is compared
  // with regard to case, and a NaN never equals itself, so setting one counts as a change each
  // time.
  if (member == value) return false;
  member = value;
  m_bDirty = true;
  return true;
}

bool CSettingsBase::IsDirty() { return Get(m_bDirty); }

void CSettingsBase::ClearDirty() {
  CSettingsLock lock(m_pLock);
  m_bDirty = false;
}

CString CSettingsBase::GetString(const CString& strMember) { return Get(strMember); }
bool CSettingsBase::SetString(CString& strMember, LPCTSTR pszValue) { return Set(strMember, CString(pszValue)); }
// The getters take the member by reference so that it is read only once Get holds the lock; a
// parameter by value would be read before the call.
bool CSettingsBase::GetBool(const bool& bMember) { return Get(bMember); }
bool CSettingsBase::SetBool(bool& bMember, bool bValue) { return Set(bMember, bValue); }
int CSettingsBase::GetInt(const int& nMember) { return Get(nMember); }
bool CSettingsBase::SetInt(int& nMember, int nValue) { return Set(nMember, nValue); }
double CSettingsBase::GetDouble(const double& dMember) { return Get(dMember); }
bool CSettingsBase::SetDouble(double& dMember, double dValue) { return Set(dMember, dValue); }

// ---- CUserSettings ----

CUserSettings::CUserSettings(CSyncObject* pLock) : CSettingsBase(pLock) { SetDefaults(); }

CString CUserSettings::MakeUserKeyName(LPCTSTR pszUserName) {
  CString strName(pszUserName);
  // The registry ignores case in key names, so "general" must be refused just like "General". An
  // empty result means refusal to the caller.
  for (const char* pszSection : kProfileSections)
    if (strName.CompareNoCase(pszSection) == 0) return CString();
  // A backslash would separate key names in a registry path, so it is escaped. The percent sign
  // has to go first: "a\b%" becomes "a%5Cb%25", whereas the other order would escape the new "%5C"
  // again and give "a%255Cb%25".
  strName.Replace("%", "%25");
  strName.Replace("\\", "%5C");
  // The length is checked after escaping, which can triple it: 100 backslashes make 300 characters
  // and are refused.
  if (strName.GetLength() > kMaxKeyName) return CString();
  return strName;
}

CString CUserSettings::GetUserKeyName() { return GetString(m_strUserKeyName); }

bool CUserSettings::Load(LPCTSTR pszUserName) {
  // ClearDirty takes the same lock again further down, so the object passed to the constructor
  // must let one thread lock it repeatedly, as a critical section does.
  CSettingsLock lock(m_pLock);
  // Without a name the call succeeds and leaves the values and the key name as they were.
  if (!pszUserName || !*pszUserName) return true;
  m_strUserKeyName = MakeUserKeyName(pszUserName);
  if (m_strUserKeyName.IsEmpty()) {
    // Such a name would overwrite a section of the profile or cannot name a
    // key: the user's settings are neither read nor stored.
    CZelBase log;
    log.Log(SEVERITY_MAJOR,
            "CUserSettings::Load - the user name \"%s\" cannot name a registry key; "
            "the user's settings are not loaded or saved",
            pszUserName);
    ClearDirty();
    return false;
  }

  CRegistryKey userKey;
  // A group whose subkey does not open keeps the values it held, so SetDefaults has to run before
  // another user is loaded or that user would inherit them.
  const bool bOpened = userKey.OpenAppSubKey(m_strUserKeyName);
  if (bOpened) {
    CRegistryKey key;
    if (key.OpenSubKey(userKey, "Connection", false)) {
      m_proxy.bAuthentication = key.GetDword("ProxyAuthentication", 0) != 0;
      m_proxy.strUsername = key.GetString("ProxyUsername", "");
      BYTE* pCipher = nullptr;
      DWORD dwCipher = 0;
      // The cipher buffer is allocated by the query and belongs to this code, which frees it once
      // the password is deciphered.
      if (key.QueryBinaryAlloc("ProxyPassword", pCipher, dwCipher)) {
        DecryptString(GetProxyKeyPhrase(), pCipher, dwCipher, m_proxy.strPassword);
        delete[] pCipher;
      }
    }
    // Loading also removes this subtree, which is neither read here nor written by WriteAll.
    userKey.DeleteSubKeyTree("CallSettings");
    if (key.OpenSubKey(userKey, "VoiceMail", false)) {
      m_voiceMail.bEnabled = key.GetDword("Enabled", 0) != 0;
      m_voiceMail.nDelay = int(key.GetDword("Delay", 25));
      m_voiceMail.bNotifyBySms = key.GetDword("NotifyBySms", 0) != 0;
      m_voiceMail.strNotifyNumbers = key.GetString("NotifyNumbers", "");
      m_voiceMail.bRemotePlayback = key.GetDword("RemotePlayback", 0) != 0;
      m_voiceMail.strRemotePlaybackNumbers = key.GetString("RemotePlaybackNumbers", "");
      m_voiceMail.bUseCustomWelcomeMessage = key.GetDword("UseCustomWelcomeMessage", 0) != 0;
    }
    // When CallerIdForSMS can be read, the chain below stops at its first test and
    // LastSelectedCallerId is left untouched.
    if (key.OpenSubKey(userKey, "CallerId", false)) {
      // An older version kept the SMS caller ID as LastSelectedCallerId: it
      // moves to its new name, and the old value goes only once the new one
      // is stored.
      if (!key.QueryString("CallerIdForSMS", m_callerId.strForSms) &&
          key.QueryString("LastSelectedCallerId", m_callerId.strForSms) &&
          key.SetString("CallerIdForSMS", m_callerId.strForSms))
        key.DeleteValue("LastSelectedCallerId");
      m_callerId.strForCalls = key.GetString("CallerIdForCalls", "");
    }
    if (key.OpenSubKey(userKey, "DisplayPicture", false)) key.QueryString("MyDisplayPicture", m_strMyDisplayPicture);
    if (key.OpenSubKey(userKey, "GroupStatus", false)) key.QueryString("ExpandedGroups", m_strExpandedGroups);
    if (key.OpenSubKey(userKey, "Revision", false))
      m_nChatHistoryStyleSheet = int(key.GetDword("ChatHistoryStyleSheet", 1));
    if (key.OpenSubKey(userKey, "View", false)) {
      m_bShowMostUsedContactList = key.GetDword("ShowMostUsedContactList", 1) != 0;
      m_bShowYourOutlookContacts = key.GetDword("ShowYourOutlookContacts", 0) != 0;
    }
    if (key.OpenSubKey(userKey, "Advanced", false))
      m_nMaxMostUsedContactListItems = int(key.GetDword("MaxMostUsedContactListItems", 10));
    if (key.OpenSubKey(userKey, "Misc", false))
      m_nCashedBestWanNumber = int(key.GetDword("CashedBestWanNumber", DWORD(-1)));
  }
  ClearDirty();
  // False also when the user's key did not open; the key name stays chosen even so, and a later
  // change is saved under it.
  return bOpened;
}

bool CUserSettings::WriteAll(CRegistryKey& userKey) {
  // Gathers the results with &=, which evaluates its right side even after a failure, so one group
  // that cannot be written does not keep the later ones from being stored.
  bool bAll = true;
  CRegistryKey key;
  if (key.OpenSubKey(userKey, "Connection", true)) {
    bAll &= key.SetDword("ProxyAuthentication", Flag(m_proxy.bAuthentication));
    bAll &= key.SetString("ProxyUsername", m_proxy.strUsername);
    BYTE* pCipher = nullptr;
    DWORD dwCipher = 0;
    const bool bEnciphered = EncryptString(GetProxyKeyPhrase(), m_proxy.strPassword, pCipher, dwCipher);
    // The && skips the write when enciphering failed, which leaves the stored password as it was.
    bAll &= bEnciphered && key.SetBinary("ProxyPassword", pCipher, dwCipher);
    delete[] pCipher;
  } else {
    bAll = false;
  }
  if (key.OpenSubKey(userKey, "VoiceMail", true)) {
    bAll &= key.SetDword("Enabled", Flag(m_voiceMail.bEnabled));
    bAll &= key.SetDword("Delay", DWORD(m_voiceMail.nDelay));
    bAll &= key.SetDword("NotifyBySms", Flag(m_voiceMail.bNotifyBySms));
    bAll &= key.SetString("NotifyNumbers", m_voiceMail.strNotifyNumbers);
    bAll &= key.SetDword("RemotePlayback", Flag(m_voiceMail.bRemotePlayback));
    bAll &= key.SetString("RemotePlaybackNumbers", m_voiceMail.strRemotePlaybackNumbers);
    bAll &= key.SetDword("UseCustomWelcomeMessage", Flag(m_voiceMail.bUseCustomWelcomeMessage));
  } else {
    bAll = false;
  }
  if (key.OpenSubKey(userKey, "CallerId", true)) {
    bAll &= key.SetString("CallerIdForSMS", m_callerId.strForSms);
    bAll &= key.SetString("CallerIdForCalls", m_callerId.strForCalls);
  } else {
    bAll = false;
  }
  // Here && keeps the value from being written through a key that did not open.
  bAll &= key.OpenSubKey(userKey, "DisplayPicture", true) && key.SetString("MyDisplayPicture", m_strMyDisplayPicture);
  bAll &= key.OpenSubKey(userKey, "GroupStatus", true) && key.SetString("ExpandedGroups", m_strExpandedGroups);
  bAll &= key.OpenSubKey(userKey, "Revision", true) &&
          key.SetDword("ChatHistoryStyleSheet", DWORD(m_nChatHistoryStyleSheet));
  if (key.OpenSubKey(userKey, "View", true)) {
    bAll &= key.SetDword("ShowMostUsedContactList", Flag(m_bShowMostUsedContactList));
    bAll &= key.SetDword("ShowYourOutlookContacts", Flag(m_bShowYourOutlookContacts));
  } else {
    bAll = false;
  }
  bAll &= key.OpenSubKey(userKey, "Advanced", true) &&
          key.SetDword("MaxMostUsedContactListItems", DWORD(m_nMaxMostUsedContactListItems));
  // The default of -1 is stored as 0xFFFFFFFF, and the cast to int in Load turns it back into -1.
  bAll &= key.OpenSubKey(userKey, "Misc", true) && key.SetDword("CashedBestWanNumber", DWORD(m_nCashedBestWanNumber));
  return bAll;
}

bool CUserSettings::Save() {
  // The lock is held for the whole write, so no change slips in between
  // writing the values and clearing the dirty flag.
  CSettingsLock lock(m_pLock);
  // An empty key name means that no user is loaded or the name was refused; there is nowhere to
  // write, and that counts as success.
  if (m_strUserKeyName.IsEmpty() || !m_bDirty) return true;
  CRegistryKey userKey;
  // On failure the dirty flag stays up, so the next Save writes every group again, including those
  // that were already stored.
  if (!userKey.OpenAppSubKey(m_strUserKeyName) || !WriteAll(userKey)) return false;
  m_bDirty = false;
  return true;
}

void CUserSettings::SetDefaults() {
  // Must come before the reset, while the old values and their key name are still there. In the
  // constructor the key name is still empty, so nothing is written.
  Save();
  CSettingsLock lock(m_pLock);
  m_proxy = TProxy();
  m_voiceMail = TVoiceMail();
  m_callerId = TCallerId();
  m_nMaxMostUsedContactListItems = 10;
  m_strMyDisplayPicture.Empty();
  m_strExpandedGroups.Empty();
  m_nChatHistoryStyleSheet = 1;
  m_bShowMostUsedContactList = true;
  m_bShowYourOutlookContacts = false;
  m_nCashedBestWanNumber = -1;
  // With the name gone, Save writes nothing until Load chooses a key again, so the defaults cannot
  // replace the previous user's stored values.
  m_strUserKeyName.Empty();
}
