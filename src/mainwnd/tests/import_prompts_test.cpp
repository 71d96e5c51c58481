#include "mainwnd/import_prompts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mainwnd/tests/fake_profile.h"
#include "mainwnd/tests/fake_texts.h"
#include "mainwnd/tests/recording_import_host.h"

namespace {

// The window's menu, timers and questions, written down in the import
// host's list so that the order of everything shows.
class CRecordingPromptsHost final : public IImportPromptsHost {
 public:
  explicit CRecordingPromptsHost(CRecordingImportHost& log) : m_log(log) {}
  void ShowImportCommand(EImportWizard eSource, bool bShow) override {
    m_log.Note(std::string(bShow ? "command " : "no command ") + WizardName(eSource));
  }
  void ArmWait(EImportWizard eSource, uint32_t nMs) override {
    m_log.Note(std::string("wait ") + WizardName(eSource) + " " + std::to_string(nMs));
  }
  bool AskYesNo(const CString& strText) override {
    m_log.Note(std::string("ask ") + strText.GetString());
    const bool bYes = !answers.empty() && answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    return bYes;
  }
  TLocalDate Today() override { return today; }

  std::vector<bool> answers;  // the Yes/No answers, in turn
  TLocalDate today{2026, 12, 14};

 private:
  CRecordingImportHost& m_log;
};

struct TFixture {
  CRecordingImportHost import;
  CRecordingPromptsHost host{import};
  CFakeProfile profile;
  CFakeTexts texts;
  CImportResults results{import, profile, texts};
  CImportPrompts prompts{host, import, results, profile, texts};
  TWebConfigValues config;
  TFixture() {
    import.strUser = "alice";
    // No waits unless a test asks for them.
    config.anInts[eCfgMsnImportTimeout] = 0;
    config.anInts[eCfgSkypeImportTimeout] = 0;
    config.anInts[eCfgOutlookImportTimeout] = 0;
  }
  std::vector<std::string> Change() {
    import.calls.clear();
    prompts.OnWebConfigChanged(config);
    return import.calls;
  }
  int32_t Stored(const char* pszName) { return profile.GetInt("Contacts", pszName, -1); }
};

using Calls = std::vector<std::string>;

// Each source's mode puts its command in or takes it out; the command-only
// modes never ask, and mark the user as dealt with.
TEST(ImportPrompts, TheModesGiveTheCommandsAndOnlyModeTwoAsks) {
  const struct {
    int32_t nMessenger, nSkype, nOutlook;
    Calls calls;
  } aCases[] = {
      {1, 1, 1, {"command messenger", "command skype", "command outlook"}},
      {0, 3, 0, {"no command messenger", "no command skype", "no command outlook"}},
      {4, 2, 2, {"no command messenger", "command skype", "ask [766]", "command outlook"}},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nMessenger);
    TFixture f;
    f.config.anInts[eCfgMsnImportModeV2] = c.nMessenger;
    f.config.anInts[eCfgSkypeImportMode] = c.nSkype;
    f.config.anInts[eCfgOutlookImportMode] = c.nOutlook;
    // The other messenger is not installed: nothing to ask about it.
    EXPECT_EQ(c.calls, f.Change());
    EXPECT_EQ(1, f.Stored("DoNotAskSkypeContactsAgain_alice"));
    EXPECT_EQ(c.nOutlook == 2 ? -1 : 1, f.Stored("DoNotAskOutlookContactsAgain_alice"));
  }
}

// The first change only arms the waits (given in seconds); when a wait is
// over its step acts. The messenger's step waits again at the next change,
// the others act at once from then on.
TEST(ImportPrompts, TheFirstChangeWaitsThenEachStepActsWhenItsWaitIsOver) {
  TFixture f;
  f.import.bSkypeForUser = true;
  f.config.anInts[eCfgMsnImportModeV2] = 2;
  f.config.anInts[eCfgMsnImportDelay] = 1;
  f.config.anInts[eCfgMsnImportTimeout] = 30;
  f.config.anInts[eCfgSkypeImportMode] = 2;
  f.config.anInts[eCfgSkypeImportTimeout] = 40;
  f.config.anInts[eCfgOutlookImportMode] = 2;
  f.config.anInts[eCfgOutlookImportTimeout] = 50;
  EXPECT_EQ((Calls{"command messenger", "wait messenger 30000", "wait skype 40000", "command skype",
                   "wait outlook 50000", "command outlook"}),
            f.Change());

  f.import.calls.clear();
  f.prompts.OnWaitOver(EImportWizard::eMessenger, f.config);
  f.prompts.OnWaitOver(EImportWizard::eSkype, f.config);
  EXPECT_EQ((Calls{"command messenger", "read messenger", "ask [601]", "command skype"}), f.import.calls);
  // No: the question comes again with the next change, at once.
  EXPECT_EQ(-1, f.Stored("DoNotAskSkypeContactsAgain_alice"));
  f.host.answers = {true, true};
  EXPECT_EQ((Calls{"command messenger", "wait messenger 30000", "ask [601]", "open skype 8", "command skype",
                   "wait outlook 50000", "command outlook"}),
            f.Change());
  EXPECT_EQ(1, f.Stored("DoNotAskSkypeContactsAgain_alice"));

  // Yes while the mail program's wizard shows already: it is only marked
  // opened, and the user may be asked again.
  f.import.bShowing = true;
  f.import.calls.clear();
  f.prompts.OnWaitOver(EImportWizard::eOutlook, f.config);
  EXPECT_EQ((Calls{"ask [766]", "command outlook"}), f.import.calls);
  EXPECT_EQ(-1, f.Stored("DoNotAskOutlookContactsAgain_alice"));
}

// With a delay of 5 the first four steps only count and the fifth reads;
// then a read needs a whole day since the stored date, which forgets the
// user's refusal of the messenger's contacts.
TEST(ImportPrompts, TheMessengerIsReadAtTheDelayThenOncePerInterval) {
  TFixture f;
  f.config.anInts[eCfgMsnImportModeV2] = 2;
  f.config.anInts[eCfgMsnImportDelay] = 5;
  f.config.anInts[eCfgMsnImportInterval] = 1;
  f.config.anInts[eCfgSkypeImportMode] = 1;
  f.config.anInts[eCfgOutlookImportMode] = 1;
  std::vector<bool> reads;
  auto step = [&] {
    const Calls calls = f.Change();
    reads.push_back(calls.size() > 1 && calls[1] == "read messenger");
  };
  for (int i = 0; i < 7; ++i) step();
  EXPECT_EQ((std::vector<bool>{false, false, false, false, true, false, false}), reads);
  f.profile.SetInt("Contacts", "DoNotImportMsnContactsAgain_alice", 1);
  f.host.today = {2026, 12, 15};
  reads.clear();
  step();
  step();
  EXPECT_EQ((std::vector<bool>{true, false}), reads);
  EXPECT_EQ(0, f.Stored("DoNotImportMsnContactsAgain_alice"));
}

}  // namespace
