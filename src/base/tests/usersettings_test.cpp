// Per-user settings against the registry: what Save writes is compared with
// golden exports of the registry editor, and a golden import is loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/afxwinapp.h"
#include "base/registry.h"
#include "base/stringcrypt.h"
#include "base/usersettings.h"
#include "base/zelbase.h"
#include "regfiles.h"

namespace {

// The registry functions take the hive as a separate handle, while the export helper wants it
// spelled out in the path. This path must name the same key that the fixture's application object
// leads to, or the tests would look beside what Save writes.
const std::string kAppKey = std::string(regtest::kTestRoot) + "\\UserSettings";
const std::string kFullAppKey = "HKEY_CURRENT_USER\\" + kAppKey;

// A re-entrant lock that counts how often it is taken.
class CCountingLock : public CSyncObject {
 public:
  // The counters change only while the inner lock is held, so plain integers are enough. The
  // timeout is ignored and the call waits as long as it must.
  BOOL Lock(DWORD) override {
    m_inner.Lock();
    ++m_nDepth;
    ++m_nTaken;
    return TRUE;
  }
  BOOL Unlock() override {
    // This has to come before the inner unlock; afterwards another thread could be changing the
    // same counter.
    --m_nDepth;
    m_inner.Unlock();
    return TRUE;
  }
  // Back at 0 after a call, it proves that each Lock had its Unlock.
  int m_nDepth = 0;
  int m_nTaken = 0;

 private:
  CCriticalSection m_inner;
};

// The registry editor's form of the enciphered password, for the golden files.
std::string EncipheredHex(const char* pszPassword) {
  // EncryptString allocates the buffer and the caller frees it with delete[]. Comparing with a
  // golden file works only because enciphering the same text again gives the same bytes.
  BYTE* pCipher = nullptr;
  DWORD dwCipher = 0;
  EXPECT_TRUE(EncryptString(GetProxyKeyPhrase(), pszPassword, pCipher, dwCipher));
  std::string hex;
  // Room for a comma, two hex digits and the terminating zero. The first byte has no comma, so 0A
  // FF becomes "0a,ff".
  char sz[4];
  for (DWORD i = 0; i < dwCipher; ++i) {
    snprintf(sz, sizeof(sz), "%s%02x", i ? "," : "", pCipher[i]);
    hex += sz;
  }
  delete[] pCipher;
  return hex;
}

// The cipher text is made at run time, so the golden file holds a marker in its place. Only the
// first marker is replaced, and a file without one is returned as it is.
std::string Golden(const char* pszName, const char* pszPassword) {
  std::string text = regtest::ReadTextFile(regtest::DataPath(pszName));
  const std::string marker = "@PROXYPASSWORD@";
  const size_t nPos = text.find(marker);
  if (nPos != std::string::npos) text.replace(nPos, marker.size(), EncipheredHex(pszPassword));
  return text;
}

// The log lines written while a test listens.
std::vector<std::string> s_logLines;
// The callback gets no context pointer of the test's own, so the lines go into a global that a
// test must clear before listening. A null text is kept as an empty one.
void KeepLogLine(CZelBase*, const char*, int, int, ESeverity eSeverity, const char* pszText) {
  s_logLines.push_back(std::string("[") + GetSeverityName(eSeverity, true) + "] " + (pszText ? pszText : ""));
}

class UserSettingsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(SetUpDefaultKeyContainer()); }
  void SetUp() override {
    // Deleting before the test as well as after it removes what an interrupted run may have left
    // behind.
    regtest::DeleteTree(kAppKey);
    m_app.SetRegistryKey("PhonaroTest");
  }
  void TearDown() override { regtest::DeleteTree(kAppKey); }

  // The path is relative to the application key. Any failure to open counts as absent, a refused
  // access included.
  static bool KeyExists(const std::string& path) {
    HKEY hKey;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, (kAppKey + "\\" + path).c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
      return false;
    RegCloseKey(hKey);
    return true;
  }

  // The settings find their registry key through this object, which AfxGetApp returns, so it has
  // to exist before a test loads anything.
  CWinApp m_app{"UserSettings"};
  // Settings objects are locals of the test bodies and are destroyed before the fixture, so the
  // lock outlives them.
  CCountingLock m_lock;
};

TEST_F(UserSettingsTest, FirstLoadCreatesTheUserKeyAndSaveWritesEveryValue) {
  CUserSettings settings(&m_lock);
  // A backslash would start a subkey, so it is escaped as %5C, and the percent sign itself as %25.
  // The user name thus stays a single key.
  EXPECT_TRUE(settings.Load("dom\\bob%"));
  EXPECT_EQ(CString("dom%5Cbob%25"), settings.GetUserKeyName());
  EXPECT_TRUE(KeyExists("dom%5Cbob%25"));
  EXPECT_FALSE(settings.IsDirty());
  EXPECT_EQ(25, settings.GetVoiceMailDelay());
  EXPECT_TRUE(settings.GetShowMostUsedContactList());
  EXPECT_EQ(-1, settings.GetCashedBestWanNumber());

  // One changed value is enough: Save then writes the unchanged defaults too, which the golden
  // export shows.
  EXPECT_TRUE(settings.SetCallerIdForCalls("+4930123"));
  EXPECT_TRUE(settings.IsDirty());
  EXPECT_TRUE(settings.Save());
  EXPECT_FALSE(settings.IsDirty());
  EXPECT_EQ(Golden("usersettings_saved.reg", ""), regtest::ExportKey(kFullAppKey));
}

TEST_F(UserSettingsTest, LoadReadsStoredValuesMovesTheOldCallerIdAndDropsCallSettings) {
  ASSERT_TRUE(regtest::ImportFile(regtest::DataPath("usersettings_load.reg")));
  BYTE* pCipher = nullptr;
  DWORD dwCipher = 0;
  ASSERT_TRUE(EncryptString(GetProxyKeyPhrase(), "pa55 word", pCipher, dwCipher));
  CRegistryKey connection;
  ASSERT_TRUE(connection.Open(HKEY_CURRENT_USER, (kAppKey + "\\alice\\Connection").c_str(), false));
  // The password is added after the import because its enciphered bytes are only known at run
  // time.
  ASSERT_TRUE(connection.SetBinary("ProxyPassword", pCipher, dwCipher));
  delete[] pCipher;

  CUserSettings settings(&m_lock);
  settings.SetMyDisplayPicture("kept.png");  // no DisplayPicture key: the member stays
  EXPECT_TRUE(settings.Load("alice"));
  // The setter before Load had marked the object dirty; a successful load clears that mark even
  // though the picture name was kept.
  EXPECT_FALSE(settings.IsDirty());
  EXPECT_TRUE(settings.GetProxyAuthentication());
  EXPECT_EQ(CString("proxyuser"), settings.GetProxyUsername());
  EXPECT_EQ(CString("pa55 word"), settings.GetProxyPassword());
  EXPECT_TRUE(settings.GetVoiceMailEnabled());
  EXPECT_EQ(15, settings.GetVoiceMailDelay());
  EXPECT_FALSE(settings.GetNotifyBySms());
  EXPECT_EQ(CString("+4930111;+4930222"), settings.GetNotifyNumbers());
  EXPECT_TRUE(settings.GetRemotePlayback());
  EXPECT_EQ(CString("+4930333"), settings.GetRemotePlaybackNumbers());
  EXPECT_TRUE(settings.GetUseCustomWelcomeMessage());
  EXPECT_EQ(CString("+4930444"), settings.GetSmsOriginator());
  EXPECT_EQ(CString("+4930555"), settings.GetCallerIdForCalls());
  EXPECT_EQ(CString("kept.png"), settings.GetMyDisplayPicture());
  EXPECT_EQ(CString("Family;Work"), settings.GetExpandedGroups());
  EXPECT_EQ(3, settings.GetChatHistoryStyleSheet());
  EXPECT_TRUE(settings.GetShowMostUsedContactList());
  EXPECT_TRUE(settings.GetShowYourOutlookContacts());
  EXPECT_EQ(10, settings.GetMaxMostUsedContactListItems());
  EXPECT_EQ(-1, settings.GetCashedBestWanNumber());
  // No Save has run yet, so this export shows what Load itself changed in the registry.
  EXPECT_EQ(Golden("usersettings_loaded.reg", "pa55 word"), regtest::ExportKey(kFullAppKey));

  // A change writes every value back in its canonical form: flags as 1 or 0.
  EXPECT_TRUE(settings.SetCashedBestWanNumber(-2));
  EXPECT_TRUE(settings.Save());
  EXPECT_EQ(Golden("usersettings_resaved.reg", "pa55 word"), regtest::ExportKey(kFullAppKey));
}

TEST_F(UserSettingsTest, SettersMarkDirtyOnlyWhenTheValueChanges) {
  CUserSettings settings(&m_lock);
  EXPECT_TRUE(settings.Load("carol"));
  // These three set the default values again, so they report no change.
  EXPECT_FALSE(settings.SetExpandedGroups(""));
  EXPECT_FALSE(settings.SetVoiceMailDelay(25));
  EXPECT_FALSE(settings.SetShowMostUsedContactList(true));
  EXPECT_FALSE(settings.IsDirty());
  EXPECT_TRUE(settings.SetExpandedGroups("Work"));
  EXPECT_TRUE(settings.SetExpandedGroups("work"));  // case counts
  EXPECT_TRUE(settings.IsDirty());
  // Only the mark is dropped; the member still holds "work", which the later save writes along
  // with the new delay.
  settings.ClearDirty();

  // A clean object writes nothing, even when the registry differs.
  EXPECT_TRUE(settings.Save());
  EXPECT_FALSE(KeyExists("carol\\GroupStatus"));
  EXPECT_TRUE(settings.SetVoiceMailDelay(30));
  EXPECT_TRUE(settings.Save());
  EXPECT_EQ(CString("work"), RegGetString(HKEY_CURRENT_USER, (kAppKey + "\\carol\\GroupStatus").c_str(),
                                          "ExpandedGroups", ""));
  // The registry is changed behind the object's back. It is clean after its save, so the next Save
  // must leave the 99 alone.
  RegSetDword(HKEY_CURRENT_USER, (kAppKey + "\\carol\\VoiceMail").c_str(), "Delay", DWORD(99));
  EXPECT_TRUE(settings.Save());
  EXPECT_EQ(99u, RegGetDword(HKEY_CURRENT_USER, (kAppKey + "\\carol\\VoiceMail").c_str(), "Delay", DWORD(0)));
}

TEST_F(UserSettingsTest, ResetSavesFirstThenForgetsTheUser) {
  CUserSettings settings(&m_lock);
  EXPECT_TRUE(settings.Load("dave"));
  settings.SetExpandedGroups("Friends");
  settings.SetProxyPassword("secret");
  // No explicit Save comes before this: SetDefaults writes the pending changes under the old
  // user's key and only then resets the members and the key name.
  settings.SetDefaults();
  EXPECT_EQ(CString("Friends"), RegGetString(HKEY_CURRENT_USER, (kAppKey + "\\dave\\GroupStatus").c_str(),
                                             "ExpandedGroups", ""));
  EXPECT_EQ(CString(""), settings.GetUserKeyName());
  EXPECT_EQ(CString(""), settings.GetExpandedGroups());
  EXPECT_EQ(CString(""), settings.GetProxyPassword());
  EXPECT_EQ(25, settings.GetVoiceMailDelay());

  // Without a user, Save writes nowhere.
  settings.SetExpandedGroups("Nobody");
  // With no user key there is nothing to write to, and that counts as success, not as a failure.
  EXPECT_TRUE(settings.Save());
  EXPECT_EQ(CString("Friends"), RegGetString(HKEY_CURRENT_USER, (kAppKey + "\\dave\\GroupStatus").c_str(),
                                             "ExpandedGroups", ""));

  // The next user starts from the defaults, not from the last user's values.
  settings.SetDefaults();
  EXPECT_TRUE(settings.Load("erin"));
  EXPECT_EQ(CString(""), settings.GetExpandedGroups());
  EXPECT_TRUE(settings.Load("dave"));
  EXPECT_EQ(CString("Friends"), settings.GetExpandedGroups());
  // The password survives the whole way: enciphered by the save inside SetDefaults, and deciphered
  // by this load.
  EXPECT_EQ(CString("secret"), settings.GetProxyPassword());
}

TEST_F(UserSettingsTest, UserNamesBecomeOneKeyOrAreRefused) {
  struct TCase {
    std::string name;
    std::string key;  // empty: refused
  };
  // The 255-character limit applies after escaping: 254 letters plus "%25" make 257. Escaping the
  // percent sign keeps the names "%5C" and "\" apart, as "%255C" and "%5C". Section names are
  // refused in any case because registry keys ignore case.
  const TCase aCases[] = {
      {"frank", "frank"},
      {"dom\\frank", "dom%5Cfrank"},
      {"100%", "100%25"},
      {"%5C", "%255C"},
      {"Accounts", ""},  // a section of the profile, in any case
      {"connection", ""},
      {std::string(255, 'a'), std::string(255, 'a')},
      {std::string(256, 'a'), ""},
      {std::string(254, 'a') + "%", ""},  // 257 characters once escaped
  };
  for (const TCase& c : aCases)
    EXPECT_EQ(c.key, CUserSettings::MakeUserKeyName(c.name.c_str()).Std()) << c.name;

  // A refused name loads nothing, creates no key and is reported; an empty
  // name changes nothing at all.
  CUserSettings settings(&m_lock);
  settings.SetVoiceMailDelay(40);
  s_logLines.clear();
  SetLogCallback(KeepLogLine);
  // The result is kept and checked later, so that the callback is removed before any check can log
  // or leave the test.
  const bool bLoaded = settings.Load("Accounts");
  SetLogCallback(nullptr);
  EXPECT_FALSE(bLoaded);
  // Stops the test here if the count is wrong, since the next check reads the first element.
  ASSERT_EQ(1u, s_logLines.size());
  EXPECT_EQ(
      "[MAJOR] CUserSettings::Load - the user name \"Accounts\" cannot name a registry key; the user's settings are "
      "not loaded or saved",
      s_logLines[0]);
  EXPECT_FALSE(KeyExists("Accounts"));
  EXPECT_EQ(40, settings.GetVoiceMailDelay());
  // The refused load clears the dirty mark set by the delay of 40, although the value itself
  // stays. The empty name below differs: it leaves the mark standing.
  EXPECT_FALSE(settings.IsDirty());
  EXPECT_EQ(CString(""), settings.GetUserKeyName());
  settings.SetVoiceMailDelay(41);
  EXPECT_TRUE(settings.Load(""));
  EXPECT_TRUE(settings.IsDirty());
  EXPECT_EQ(41, settings.GetVoiceMailDelay());
}

TEST_F(UserSettingsTest, SaveKeepsChangesItCouldNotWrite) {
  CUserSettings settings(&m_lock);
  EXPECT_TRUE(settings.Load("gina"));
  settings.SetNotifyNumbers("+4930999");
  {
    // Without the application object the user key cannot be opened.
    CWinApp* pApp = AfxGetApp();
    pApp->SetRegistryKey("");
    EXPECT_FALSE(settings.Save());
    EXPECT_TRUE(settings.IsDirty());
    pApp->SetRegistryKey("PhonaroTest");
  }
  // The number is not set again: the failed save kept both the value and the dirty mark, so this
  // save writes it.
  EXPECT_TRUE(settings.Save());
  EXPECT_FALSE(settings.IsDirty());
  EXPECT_EQ(CString("+4930999"), RegGetString(HKEY_CURRENT_USER, (kAppKey + "\\gina\\VoiceMail").c_str(),
                                              "NotifyNumbers", ""));
}

// One subkey that cannot be made: the user key is volatile, and a volatile
// key takes no lasting subkey. Every other subkey exists (volatile), so the
// write fails partway and the changes stay pending until a save succeeds.
TEST_F(UserSettingsTest, SaveThatFailsPartwayKeepsTheSettingsDirty) {
  const std::string userKey = kAppKey + "\\ivy";
  // ASSERT_EQ needs a function returning void, which this lambda is; a failure leaves the lambda,
  // not the test.
  auto createVolatile = [](const std::string& path) {
    HKEY hKey;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                                             KEY_ALL_ACCESS, nullptr, &hKey, nullptr));
    RegCloseKey(hKey);
  };
  // This must come first. If the volatile creation below had to make the application key on its
  // way, that key would be volatile too, and the final save could not create a lasting user key
  // under it.
  RegSetDword(HKEY_CURRENT_USER, kAppKey.c_str(), "Marker", DWORD(1));  // the application key lasts
  createVolatile(userKey);
  // Misc is missing from the list on purpose: it is the one subkey Save must create itself, and it
  // holds the WAN number changed below.
  for (const char* pszSub :
       {"Connection", "VoiceMail", "CallerId", "DisplayPicture", "GroupStatus", "Revision", "View", "Advanced"})
    createVolatile(userKey + "\\" + pszSub);

  CUserSettings settings(&m_lock);
  EXPECT_TRUE(settings.Load("ivy"));
  settings.SetCashedBestWanNumber(3);
  settings.SetVoiceMailDelay(30);
  EXPECT_FALSE(settings.Save());
  EXPECT_TRUE(settings.IsDirty()) << "Misc could not be written";
  // The sections that could be written stay written; a failed save is not rolled back.
  EXPECT_EQ(30u, RegGetDword(HKEY_CURRENT_USER, (userKey + "\\VoiceMail").c_str(), "Delay", DWORD(0)));
  EXPECT_FALSE(KeyExists("ivy\\Misc"));

  // Once the key takes subkeys again, the pending changes are written.
  regtest::DeleteTree(userKey);
  EXPECT_TRUE(settings.Save());
  EXPECT_FALSE(settings.IsDirty());
  EXPECT_EQ(3u, RegGetDword(HKEY_CURRENT_USER, (userKey + "\\Misc").c_str(), "CashedBestWanNumber", DWORD(0)));
}

TEST_F(UserSettingsTest, EveryAccessorTakesTheLockAndReleasesIt) {
  CUserSettings settings(&m_lock);
  EXPECT_TRUE(settings.Load("hank"));
  int nTaken = m_lock.m_nTaken;
  auto expectLocked = [&](const char* pszWhat) {
    // Greater-than rather than an exact count, because one call may take the re-entrant lock
    // several times. The count is then stored as the base for the next check.
    EXPECT_GT(m_lock.m_nTaken, nTaken) << pszWhat;
    EXPECT_EQ(0, m_lock.m_nDepth) << pszWhat;
    nTaken = m_lock.m_nTaken;
  };
  settings.GetProxyUsername();
  expectLocked("getter");
  settings.SetSmsOriginator("+4930");
  expectLocked("setter");
  settings.IsDirty();
  expectLocked("IsDirty");
  settings.ClearDirty();
  expectLocked("ClearDirty");
  // A value different from the last makes the object dirty again after ClearDirty, so that Save
  // really has something to write.
  settings.SetSmsOriginator("+4931");
  EXPECT_TRUE(settings.Save());
  expectLocked("Save");
  EXPECT_TRUE(settings.Load("hank"));
  expectLocked("Load");
}

// Settings read, changed and saved by one thread are made without a lock.
TEST_F(UserSettingsTest, SettingsWithoutALockLoadChangeAndSave) {
  {
    CUserSettings settings(nullptr);
    EXPECT_TRUE(settings.Load("ivy"));
    EXPECT_TRUE(settings.SetSmsOriginator("+4930"));
    EXPECT_TRUE(settings.IsDirty());
    EXPECT_TRUE(settings.Save());
    EXPECT_FALSE(settings.IsDirty());
  }
  // A second object has to read the value from the registry, so the match proves that the save
  // without a lock reached it.
  CUserSettings reread(&m_lock);
  EXPECT_TRUE(reread.Load("ivy"));
  EXPECT_EQ(CString("+4930"), reread.GetSmsOriginator());
}

}  // namespace
