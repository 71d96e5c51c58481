// The settings in the profile: the defaults of an empty profile against a
// golden registry export, a round trip of a full profile, the two reading
// rules, the device defaults, the legacy language values and the window
// positions.
#include <gtest/gtest.h>

#include <fstream>

#include "profile_export.h"
#include "mainwnd/window_positions.h"

namespace {

// Plays the machine around the settings: its audio devices, the callto: link and the Windows start
// entry. Each test changes the fields before LoadSettings and reads the recorded effects
// afterwards.
class CFakeHost : public IMainSettingsHost {
 public:
  std::vector<CString> EnumWaveInDevices() override { return waveIn; }
  std::vector<CString> EnumWaveOutDevices() override { return waveOut; }
  bool IsCalltoProtocolRegistered() override { return bCalltoRegistered; }
  bool RegisterCalltoProtocol(bool bRegister) override {
    // Counts requests, also those that fail or ask to unregister; success is reported just for a
    // registration while bRegisterWorks is set.
    nRegisterCalls++;
    return bRegister && bRegisterWorks;
  }
  // Adding the bool counts the calls that switch the entry on; a call with false leaves no trace.
  void SetRunAtWindowsStart(bool bOn) override { nRunAtStart += bOn; }
  void SetAutoPhonebook(bool bOn) override { bAutoPhonebook = bOn; }
  CString GetProgramFolder() override { return "C:\\Program Files\\Phonaro\\"; }
  // Writes the flag that GetKeepChatHistory reads, so a value set during a load is what later
  // callers get back.
  void SetKeepChatHistory(bool bKeep) override { bKeepChatHistory = bKeep; }
  bool GetKeepChatHistory() override { return bKeepChatHistory; }
  void SetConnectionSpeed(int32_t nSpeed) override { nSpeedSet = nSpeed; }

  std::vector<CString> waveIn{"Microphone (HD Audio)", "USB Headset Microphone"};
  std::vector<CString> waveOut{"Speakers (HD Audio)", "USB Headset Earphone"};
  bool bCalltoRegistered = true;
  bool bRegisterWorks = true;
  int nRegisterCalls = 0;
  int nRunAtStart = 0;
  bool bAutoPhonebook = false;
  bool bKeepChatHistory = false;
  // -1 stands for "never set", which lets a test tell a speed of 0 from no call at all.
  int32_t nSpeedSet = -1;
};

// Saving an empty profile's settings writes the defaults; the export is
// the golden file (regenerated with MAINWND_WRITE_GOLDEN=1 for review).
void ExpectGolden(const CExportedProfile& profile, const char* pszName) {
  const std::string exported = profile.Export();
  // The temporary stream is closed at the end of this statement, so the file is complete before it
  // is read below. With the variable set, the file is rewritten from the current export before the
  // comparison, so check the difference in the file itself.
  if (getenv("MAINWND_WRITE_GOLDEN")) std::ofstream(std::string(MAINWND_TEST_DATA) + "/" + pszName) << exported;
  EXPECT_EQ(exported, ReadTestFile(pszName));
}

// With a headset and a sound card present, the plain input and output take the headset, while the
// loudspeaker output and the ring device take the speakers. Saving comes last, so the golden file
// also holds the values LoadSettings chose.
TEST(SettingsTest, AnEmptyProfileGivesTheDefaultsAndSavesThemAsTheGoldenExport) {
  CExportedProfile profile;
  CFakeHost host;
  TMainSettings settings;
  LoadSettings(settings, profile, host);
  EXPECT_EQ(settings.m_strInputDevice, "USB Headset Microphone");
  EXPECT_EQ(settings.m_strOutputDevice, "USB Headset Earphone");
  EXPECT_EQ(settings.m_strInputDeviceSP, "USB Headset Microphone");
  EXPECT_EQ(settings.m_strOutputDeviceSP, "Speakers (HD Audio)");
  EXPECT_EQ(settings.m_strRingDevice, "Speakers (HD Audio)");
  EXPECT_TRUE(settings.m_passwordData.empty());
  EXPECT_TRUE(settings.m_bHotKeysEnabled);
  EXPECT_TRUE(settings.m_HotKeys[eHotKeyClipboard].Enabled);
  EXPECT_EQ(settings.m_HotKeys[eHotKeyClipboard].VKCode, 0x7Bu);
  EXPECT_EQ(settings.m_HotKeys[eHotKeyClipboard].Modifiers, 0u);
  // The clipboard key is the one enabled by default. The others start switched off but already
  // have their modifiers set to 6.
  for (int i = eHotKeyDial; i < kHotKeyCount; ++i) {
    EXPECT_FALSE(settings.m_HotKeys[i].Enabled);
    EXPECT_EQ(settings.m_HotKeys[i].Modifiers, 6u);
  }
  EXPECT_EQ(settings.m_nOwnerPort, 3830);
  EXPECT_EQ(host.nSpeedSet, 0);
  // The callto: link is registered already; the Run entry and the phone
  // book flag are set at load.
  EXPECT_EQ(host.nRegisterCalls, 0);
  EXPECT_EQ(host.nRunAtStart, 1);
  EXPECT_TRUE(host.bAutoPhonebook);
  SaveSettings(settings, profile, host);
  ExpectGolden(profile, "default_settings.reg");
}

TEST(SettingsTest, AFullProfileSurvivesLoadAndSaveUnchanged) {
  CExportedProfile profile;
  // ASSERT, because after a failed import the rest would run on a partly filled profile.
  ASSERT_TRUE(profile.Import(ReadTestFile("full_settings.reg")));
  CFakeHost host;
  host.bKeepChatHistory = true;
  TMainSettings settings;
  LoadSettings(settings, profile, host);
  EXPECT_EQ(settings.m_strUserName, "anna");
  // The bytes must come back unchanged, also one above 0x7f such as 0xfe.
  EXPECT_EQ(settings.m_passwordData, (std::vector<uint8_t>{0x01, 0x02, 0xfe}));
  // A missing value would have been replaced by a default device, as in the empty profile; a
  // stored empty text is the user's choice and must not be.
  EXPECT_EQ(settings.m_strInputDevice, "");  // present and empty: kept
  EXPECT_EQ(settings.m_nAwayMinutes, 7);
  EXPECT_EQ(settings.m_HotKeys[eHotKeyDial].VKCode, 0x50u);
  // Saving goes into the profile that was imported, so values SaveSettings does not write stay
  // from the import and still match.
  SaveSettings(settings, profile, host);
  // Everything but the account and the language written back as it was.
  EXPECT_EQ(profile.Export(), ReadTestFile("full_settings.reg"));
}

// The same stored 2 gives false for a bool setting, where AllowCalls keeps it as 2. Other values
// here check the master switch of the hot keys, the password method and the trimming of device
// names.
TEST(SettingsTest, StoredNumbersFollowTheirReadingRule) {
  CExportedProfile profile;
  // 2 is "on" for values taken as stored, "off" for the bool ones.
  profile.WriteNumber("View", "ShowOnIncomingCall", 2);
  profile.WriteNumber("General", "AllowMultiCalls", 2);
  profile.WriteNumber("Privacy", "AllowCalls", 2);
  profile.WriteNumber("Privacy", "KeepChatHistory", 2);
  profile.WriteNumber("Hotkeys", "Enabled", 0);
  profile.WriteNumber("Accounts", "PasswordMethod", 1);
  profile.SetBinary("Accounts", "Password", "xyz");
  // The spaces around the name must go, or it would not match the name the system lists for the
  // device.
  profile.WriteText("AudioDevices", "Output", "  Speakers (HD Audio) ");
  CFakeHost host;
  // Starts as true so that the false expected after the load can come from nothing but the stored
  // 2.
  host.bKeepChatHistory = true;
  TMainSettings settings;
  LoadSettings(settings, profile, host);
  EXPECT_FALSE(settings.m_bShowOnIncomingCall);
  EXPECT_FALSE(settings.m_bAllowMultiCalls);
  EXPECT_EQ(settings.m_nAllowCalls, 2);
  EXPECT_FALSE(host.bKeepChatHistory);
  EXPECT_FALSE(settings.m_bHotKeysEnabled);
  // The clipboard key is enabled by default, but the master switch stored as 0 keeps it from being
  // registered.
  EXPECT_FALSE(IsHotKeyRegistered(settings.m_bHotKeysEnabled, settings.m_HotKeys[eHotKeyClipboard]));
  // A password of an unknown method is not read.
  EXPECT_TRUE(settings.m_passwordData.empty());
  EXPECT_EQ(settings.m_strOutputDevice, "Speakers (HD Audio)");
}

// LoadSettings must cope with a machine without a microphone, with no loudspeaker but the headset,
// and with a failing callto: registration.
TEST(SettingsTest, DeviceDefaultsAndSideEffectsOnOtherMachines) {
  CExportedProfile profile;
  CFakeHost host;
  // Only a headset to play on: it rings too. No microphone: nothing changes.
  host.waveIn.clear();
  host.waveOut = {"Headset Earphone"};
  host.bCalltoRegistered = false;
  host.bRegisterWorks = false;
  TMainSettings settings;
  // Set before the load to show that, with no input device to choose from, the field is left
  // untouched instead of being emptied.
  settings.m_strInputDevice = "kept";
  LoadSettings(settings, profile, host);
  EXPECT_EQ(settings.m_strInputDevice, "kept");
  EXPECT_EQ(settings.m_strRingDevice, "Headset Earphone");
  EXPECT_EQ(host.nRegisterCalls, 1);
  // The link was missing, so one registration was tried; as it failed, the setting must end up as
  // 0.
  EXPECT_EQ(settings.m_nOtherAssociate, 0);
}

// Types 2 and 3 become a file in the program folder, and -1 takes the path from LanguageFile. For
// 0 and 9 the newer SelectedLanguageFile stands. The two old values are deleted in each case, so a
// later load cannot convert again and override a newer choice.
TEST(SettingsTest, LegacyLanguageValuesAreConvertedOnceAndDeleted) {
  const struct {
    int32_t nType;
    const char* pszExpected;
  } aCases[] = {{2, "C:\\Program Files\\Phonaro\\german.lang"},
                {3, "C:\\Program Files\\Phonaro\\french.lang"},
                {-1, "D:\\my.lang"},
                {0, "stored.lang"},
                {9, "stored.lang"}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nType);
    CExportedProfile profile;
    CFakeHost host;
    profile.WriteText("Settings", "SelectedLanguageFile", "stored.lang");
    // The profile stores unsigned numbers, so -1 goes in as 0xffffffff and must be read back as
    // signed.
    profile.WriteNumber("Settings", "LanguageType", uint32_t(c.nType));
    profile.WriteText("Settings", "LanguageFile", "D:\\my.lang");
    TMainSettings settings;
    LoadSettings(settings, profile, host);
    EXPECT_EQ(settings.m_strSelectedLanguageFile, c.pszExpected);
    EXPECT_FALSE(profile.Has("Settings", "LanguageType"));
    EXPECT_FALSE(profile.Has("Settings", "LanguageFile"));
  }
  // An empty choice is saved as "english".
  CExportedProfile profile;
  CFakeHost host;
  TMainSettings settings;
  // Saved without a load, so the language is still empty as constructed.
  SaveSettings(settings, profile, host);
  CString strSaved;
  ASSERT_TRUE(profile.ReadText("Settings", "SelectedLanguageFile", strSaved));
  EXPECT_EQ(strSaved, "english");
}

// The calls pass 400 x 700 as the default size and 300 x 500 as the minimum. A stored size of 100
// x 900 becomes 300 x 900, so the right edge is 10 + 300 = 310 and the bottom 20 + 900 = 920. In
// view mode 4 the stored 500 x 900 is ignored and the default size used: 410 and 720.
TEST(WindowPositionsTest, RestoreMigratesRaisesToTheMinimumOrCentres) {
  const struct {
    const char* pszName;
    std::vector<std::pair<const char*, int32_t>> stored;
    uint32_t nViewMode;
    bool bCentre;
    TWindowRect rcExpected;
  } aCases[] = {
      {"first start", {}, 0, true, {}},
      {"position only", {{"MainWindowX", 10}, {"MainWindowY", 0}}, 0, false, {10, 0, 410, 700}},
      {"small size raised", {{"MainWindowX", 10}, {"MainWindowY", 20}, {"MainWindowWidth", 100}, {"MainWindowHeight", 900}},
       0, false, {10, 20, 310, 920}},
      {"shaped window keeps its size",
       {{"MainWindowX", 10}, {"MainWindowY", 20}, {"MainWindowWidth", 500}, {"MainWindowHeight", 900}}, 4, false,
       {10, 20, 410, 720}},
      {"old pair migrated", {{"MainWindowXX", 33}, {"MainWindowYY", 44}}, 0, false, {33, 44, 433, 744}},
      {"negative edges", {{"MainWindowX", -1200}, {"MainWindowY", -5}}, 0, false, {-1200, -5, -800, 695}},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszName);
    CExportedProfile profile;
    // Negative edges, as on a monitor left of the main one, are stored as wrapped unsigned
    // numbers; -1200 must come back as -1200.
    for (const auto& value : c.stored) profile.WriteNumber(kWindowPositionsSection, value.first, uint32_t(value.second));
    const TRestoredPosition position = RestoreWindowPosition(profile, 400, 700, c.nViewMode, 300, 500);
    EXPECT_EQ(position.bCentre, c.bCentre);
    // A window to be centred has no position to compare, so its rectangle is not checked.
    if (c.bCentre) continue;
    EXPECT_EQ(position.rcNormal.nLeft, c.rcExpected.nLeft);
    EXPECT_EQ(position.rcNormal.nTop, c.rcExpected.nTop);
    EXPECT_EQ(position.rcNormal.nRight, c.rcExpected.nRight);
    EXPECT_EQ(position.rcNormal.nBottom, c.rcExpected.nBottom);
    // The old pair must be gone after a restore, so that it cannot compete with the current values
    // later.
    EXPECT_FALSE(profile.Has(kWindowPositionsSection, "MainWindowXX"));
    EXPECT_FALSE(profile.Has(kWindowPositionsSection, "MainWindowYY"));
  }
  // Saving writes the normal rectangle's edges and size.
  CExportedProfile profile;
  SaveWindowPosition(profile, TWindowRect{-20, 30, 380, 730});
  // The default size of 1 x 1 makes the stored one visible: 30 + 700 gives the bottom edge 730,
  // where the default would give 31.
  const TRestoredPosition position = RestoreWindowPosition(profile, 1, 1, 0, 0, 0);
  EXPECT_EQ(position.rcNormal.nLeft, -20);
  EXPECT_EQ(position.rcNormal.nBottom, 730);
}

}  // namespace
