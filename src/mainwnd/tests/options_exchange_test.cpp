// The options exchange on a fake sheet and host: nothing changes on
// Cancel; on OK the values come back with their side effects, the port
// change with its new logon, the callto: link's state, and the profile
// sent only when it changed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mainwnd/options_exchange.h"

namespace {

// Plays both the user at the options sheet and the program behind it. Side effects the tests look
// for are written down as text lines; the remaining setters do nothing, so a change in those is
// not seen here.
class CFakeOptionsHost : public IOptionsHost {
 public:
  bool RunOptionsSheet(TOptionsSheetValues& values) override {
    // The edit is made on the values before the answer is given, even when that answer is Cancel,
    // so a test can prove that edited values are thrown away.
    if (edit) edit(values);
    return bOk;
  }
  bool GetKeepChatHistory() override { return false; }
  void SetKeepChatHistory(bool) override {}
  TUserOptionValues GetUserOptions() override { return user; }
  void SetUserOptions(const TUserOptionValues& values) override { user = values; }
  void SaveUserSettings() override { Record("save user"); }
  void DropTopMost() override { Record("not topmost"); }
  void RegisterHotKeys() override { Record("hot keys"); }
  void SetConnectionSpeed(int32_t) override {}
  void SetLocalPort(int32_t nPort) override { Record("port " + std::to_string(nPort)); }
  void Logoff(int32_t nReason, const CString& strText) override {
    Record("logoff " + std::to_string(nReason) + " " + strText.GetString());
  }
  void SetSmsFreeTrialMode(bool bOn) override { Record(bOn ? "sms free trial" : "sms paid"); }
  void Logon(const CString& strUser) override { Record(std::string("logon ") + strUser.GetString()); }
  bool IsCalltoProtocolRegistered() override { return bRegistered; }
  bool RegisterCalltoProtocol(bool bRegister) override {
    Record(bRegister ? "register" : "unregister");
    // The answer is set by the test and bRegistered stays as it was, so a refused change can be
    // played without touching the system.
    return bRegisterWorks;
  }
  void SetRunAtWindowsStart(bool bOn) override { Record(bOn ? "run on" : "run off"); }
  void SetAutoPhonebook(bool) override {}
  void ShowMostUsedGroup(bool, int32_t) override {}
  void RefreshMostUsedSoon() override {}
  void UseAudioDevices(const CString&, const CString&, bool) override {}
  void RefreshTitle() override {}
  void SendUserInfo(CContact&) override { Record("profile sent"); }
  void SaveSettings() override { Record("save"); }

  void Record(const std::string& line) { lines.push_back(line); }
  bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

  // Stands in for the user's changes on the sheet. It stays set between exchanges until a test
  // replaces it, and may be empty, which means nothing was edited.
  std::function<void(TOptionsSheetValues&)> edit;
  bool bOk = true;
  bool bRegistered = true;
  bool bRegisterWorks = true;
  TUserOptionValues user;
  // Has() compares whole lines and ignores their order, so the tests prove that a call was made,
  // not when. Clear the list between exchanges, or older lines still match.
  std::vector<std::string> lines;
};

// Settings, profile and host last for one test, so several exchanges in a test build on each
// other's results, while each test starts with new ones.
struct OptionsFixture : testing::Test {
  bool Exchange() { return ExchangeOptions(settings, profile, false, host); }
  TMainSettings settings;
  CContact profile;
  CFakeOptionsHost host;
};

TEST_F(OptionsFixture, CancelChangesNothingAndOkSavesWithoutANewLogon) {
  host.bOk = false;
  host.edit = [](TOptionsSheetValues& values) { values.settings.m_nAwayMinutes = 9; };
  EXPECT_FALSE(Exchange());
  EXPECT_EQ(settings.m_nAwayMinutes, 0);
  EXPECT_TRUE(host.lines.empty());

  host.bOk = true;
  // The user name must be set, or the check below for a missing "logon anna" would prove nothing.
  // The edit from the cancelled round is still in place and now gets through.
  settings.m_strUserName = "anna";
  EXPECT_TRUE(Exchange());
  EXPECT_EQ(settings.m_nAwayMinutes, 9);
  EXPECT_TRUE(host.Has("save"));
  EXPECT_TRUE(host.Has("save user"));
  EXPECT_FALSE(host.Has("logon anna"));
  EXPECT_FALSE(host.Has("profile sent"));
  EXPECT_TRUE(host.Has("not topmost"));  // OnTopWhenConnected is off
}

// A new logon is expected when the use of a fixed port is switched on or off, or when the port
// changes while it is in use. The row 0 to 0 with port 5000 changes a port nobody uses, so nothing
// happens; switching off hands -1 to the host instead of a number.
TEST_F(OptionsFixture, AChangedFixedPortLogsOffAndOnAgain) {
  settings.m_strUserName = "anna";
  settings.m_nOwnerPort = 3830;
  const struct {
    int32_t nUseBefore, nUseAfter, nPortAfter;
    bool bRelogon;
    const char* pszPort;
  } aCases[] = {{0, 1, 3830, true, "port 3830"}, {1, 1, 3830, false, nullptr}, {1, 1, 4000, true, "port 4000"},
                {0, 0, 5000, false, nullptr},    {1, 0, 5000, true, "port -1"}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.nUseBefore << "->" << c.nUseAfter << " port " << c.nPortAfter);
    settings.m_nUsePortSetting = c.nUseBefore;
    // Set back for each row, because a row with a new logon leaves its own port in the settings:
    // the third would leave 4000 behind.
    settings.m_nOwnerPort = 3830;
    host.lines.clear();
    host.edit = [&](TOptionsSheetValues& values) {
      values.settings.m_nUsePortSetting = c.nUseAfter;
      values.settings.m_nOwnerPort = c.nPortAfter;
    };
    EXPECT_TRUE(Exchange());
    EXPECT_EQ(host.Has("logoff 2 Port settings changed in the options screen"), c.bRelogon);
    EXPECT_EQ(host.Has("logon anna"), c.bRelogon);
    EXPECT_EQ(host.Has("sms free trial"), c.bRelogon);
    if (c.pszPort) {
      EXPECT_TRUE(host.Has(c.pszPort));
    }
    // The edited port is kept only along with a new logon. In the fourth row the sheet says 5000,
    // yet 3830 stays.
    EXPECT_EQ(settings.m_nOwnerPort, c.bRelogon ? c.nPortAfter : 3830);
  }
}

// What is stored is the state after the attempt, not the wish: a failed unregister leaves 1, a
// failed register leaves 0.
TEST_F(OptionsFixture, TheCalltoLinkFollowsTheSheetAndRecordsAFailedChange) {
  const struct {
    bool bRegistered, bWanted, bWorks;
    int32_t nStored;
    const char* pszCall;
  } aCases[] = {{true, false, true, 0, "unregister"}, {true, false, false, 1, "unregister"},
                {false, true, true, 1, "register"},   {false, true, false, 0, "register"},
                {true, true, true, 1, nullptr}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.bRegistered << c.bWanted << c.bWorks);
    host.lines.clear();
    host.bRegistered = c.bRegistered;
    host.bRegisterWorks = c.bWorks;
    host.edit = [&](TOptionsSheetValues& values) { values.nAssociate = c.bWanted ? 1 : 0; };
    EXPECT_TRUE(Exchange());
    EXPECT_EQ(settings.m_nOtherAssociate, c.nStored);
    // A null in the table means that the sheet agrees with the registered state, so neither call
    // may appear.
    EXPECT_EQ(host.Has("register") || host.Has("unregister"), c.pszCall != nullptr);
  }
}

// The counterpart of the first test, where a save with an untouched profile sends nothing.
TEST_F(OptionsFixture, OnlyAnEditedProfileIsSentToTheServer) {
  host.edit = [](TOptionsSheetValues& values) { values.ownProfile.m_strDisplayName = "Anna S."; };
  EXPECT_TRUE(Exchange());
  EXPECT_TRUE(host.Has("profile sent"));
}

}  // namespace
