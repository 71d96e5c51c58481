/*
 * Checks what the import code does with the outcome of reading contacts from the messenger, Skype
 * and Outlook, and how an interrupted invitation is taken up again. Each case sets the answers and
 * states of a recording host, feeds a result code into CImportResults and compares the host's
 * whole call list, so an extra call fails as surely as a missing one or a wrong order. Whether the
 * user asked for the read is state kept between calls, which is why several cases call the import
 * command before they deliver a result.
 */
#include "mainwnd/import_results.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mainwnd/tests/fake_profile.h"
#include "mainwnd/tests/fake_texts.h"
#include "mainwnd/tests/recording_import_host.h"

namespace {

// The results object is built from the host, profile and texts, so these must stay declared before
// it. The two addresses are the 2 in the expected "lines" entries.
struct TFixture {
  CRecordingImportHost host;
  CFakeProfile profile;
  CFakeTexts texts;
  CImportResults results{host, profile, texts};
  CStringArray lines;
  TFixture() {
    lines.Add("ann@example.org");
    lines.Add("bob@example.org");
    // Replaces the "[603]" the fake would give, so that the code put into the text shows: 7
    // becomes "Error 7: Could not connect".
    texts.m_texts[603] = "Error %d: Could not connect";
  }
};

using TCalls = std::vector<std::string>;

// A result ends the user's request, so the flag is down afterwards. With a wizard already showing,
// the contacts of the same request are dropped: neither an open nor a lines call follows the read.
TEST(ImportResults, TheUsersMessengerReadOpensTheWizardUnlessItShows) {
  TFixture f;
  f.results.ImportMessenger();
  f.results.OnMessengerResult(1, &f.lines);
  EXPECT_EQ((TCalls{"read messenger", "open messenger 2", "lines messenger 2 ''"}), f.host.calls);
  EXPECT_FALSE(f.results.IsMessengerImportByUser());

  TFixture showing;
  showing.host.bShowing = true;
  showing.results.ImportMessenger();
  showing.results.OnMessengerResult(1, &showing.lines);
  EXPECT_EQ((TCalls{"read messenger"}), showing.host.calls);
}

// The answers are used in turn. The first outcome 2 asks, gets true and reads again, still for the
// user; the second asks, gets false and ends the request. That makes two reads and two questions.
TEST(ImportResults, OkOnNotRunningReadsAgainAndReportsTheNextOutcomeCancelGivesUp) {
  TFixture f;
  f.host.answers = {true, false};
  f.results.ImportMessenger();
  f.results.OnMessengerResult(2, nullptr);
  f.results.OnMessengerResult(2, nullptr);
  EXPECT_EQ((TCalls{"read messenger", "ask [554]", "read messenger", "ask [554]"}), f.host.calls);
  EXPECT_FALSE(f.results.IsMessengerImportByUser());

  // A later timed read's contacts are unasked: the user declined them.
  f.host.calls.clear();
  // No user name was set on this host, so the value's name has no suffix.
  f.profile.SetInt("Contacts", "DoNotImportMsnContactsAgain", 1);
  f.results.OnMessengerResult(1, &f.lines);
  f.results.OnMessengerResult(2, nullptr);
  EXPECT_TRUE(f.host.calls.empty());

  TFixture notInstalled;
  // The first outcome 4 is told and ends the request. The second one then counts as unasked and
  // stays silent, hence a single inform.
  notInstalled.results.ImportMessenger();
  notInstalled.results.OnMessengerResult(4, nullptr);
  notInstalled.results.OnMessengerResult(4, nullptr);
  EXPECT_EQ((TCalls{"read messenger", "inform [586]"}), notInstalled.host.calls);
}

// No import command comes first, so the contacts count as unasked and the mode alone decides: 1
// does nothing, 2 and 3 open the wizard with different numbers, 0 and 4 take the command away.
TEST(ImportResults, UnaskedMessengerContactsFollowTheWebConfigurationsMode) {
  const struct {
    int32_t nMode;
    TCalls calls;
  } aCases[] = {
      {1, {}},
      {2, {"open messenger 1", "lines messenger 2 ''"}},
      {3, {"open messenger 9", "lines messenger 2 ''"}},
      {0, {"remove command"}},
      {4, {"remove command"}},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nMode);
    TFixture f;
    f.host.nMessengerMode = c.nMode;
    f.results.OnMessengerResult(1, &f.lines);
    EXPECT_EQ(c.calls, f.host.calls);
  }
}

// A refusal stored without a name does not bind alice, so the wizard opens. Only the value ending
// in "_alice" silences her contacts.
TEST(ImportResults, TheUsersRefusalIsReadUnderTheLoggedOnName) {
  TFixture f;
  f.host.strUser = "alice";
  f.profile.SetInt("Contacts", "DoNotImportMsnContactsAgain", 1);
  f.results.OnMessengerResult(1, &f.lines);
  EXPECT_EQ((TCalls{"open messenger 1", "lines messenger 2 ''"}), f.host.calls);

  f.host.calls.clear();
  f.profile.SetInt("Contacts", "DoNotImportMsnContactsAgain_alice", 1);
  f.results.OnMessengerResult(1, &f.lines);
  EXPECT_TRUE(f.host.calls.empty());
}

// The order of the checks shows in the rows: the bar wins even where Skype is installed, and an
// installation for the machine alone gets another text (596) than none at all (595).
TEST(ImportResults, TheSkypeCommandOpensTheWizardOnlyWhereItIsInstalledForTheUser) {
  const struct {
    bool bBarred, bForUser, bForMachine, bShowing;
    TCalls calls;
  } aCases[] = {
      {true, true, true, false, {"inform [594]"}},
      {false, true, false, false, {"open skype 8"}},
      {false, true, false, true, {}},
      {false, false, true, false, {"inform [596]"}},
      {false, false, false, false, {"inform [595]"}},
  };
  for (const auto& c : aCases) {
    TFixture f;
    f.host.bSkypeBarred = c.bBarred;
    f.host.bSkypeForUser = c.bForUser;
    f.host.bSkypeForMachine = c.bForMachine;
    f.host.bShowing = c.bShowing;
    f.results.ImportSkype();
    EXPECT_EQ(c.calls, f.host.calls);
  }
}

// Code 1 delivers the contacts, opening the wizard first unless it was noted as opened; a busy
// host gets nothing. The other codes stop the import: 11 and 12 without a word, 3 with its own
// text, and 7 with the general text 603 that carries the code.
TEST(ImportResults, SkypeOutcomes) {
  const struct {
    int32_t nCode;
    bool bBusy;
    bool bOpenedBefore;
    TCalls calls;
  } aCases[] = {
      {1, false, false, {"open skype 8", "skype lines 2"}},
      {1, false, true, {"skype lines 2"}},
      {1, true, false, {}},
      {3, false, false, {"stop skype", "show skype", "inform [194]"}},
      {11, false, false, {"stop skype"}},
      {12, false, false, {"stop skype"}},
      {7, false, false, {"stop skype", "show skype", "inform Error 7: Could not connect"}},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nCode);
    TFixture f;
    f.host.bBusy = c.bBusy;
    if (c.bOpenedBefore) f.results.NoteSkypeWizardOpened();
    f.results.OnSkypeResult(c.nCode, &f.lines);
    EXPECT_EQ(c.calls, f.host.calls);
  }
}

TEST(ImportResults, OutlookCommandAndOutcomes) {
  TFixture showing;
  showing.host.bShowing = true;
  showing.results.ImportOutlook();
  showing.results.OnOutlookResult(1, &showing.lines);
  // The command only noted the wizard as opened: the contacts go to it.
  EXPECT_EQ((TCalls{"lines outlook 2 'No contacts folder'"}), showing.host.calls);

  // A new fixture for each row keeps the opened mark of one outcome from reaching the next, so
  // code 1 has to open the wizard itself.
  const struct {
    int32_t nCode;
    bool bBusy;
    TCalls calls;
  } aCases[] = {
      {1, false, {"open outlook 10", "lines outlook 2 'No contacts folder'"}},
      {1, true, {}},
      {2, false, {"show outlook", "inform No contacts folder / Mail"}},
      {0, false, {"show outlook", "inform [600]"}},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nCode);
    TFixture f;
    f.host.bBusy = c.bBusy;
    f.results.OnOutlookResult(c.nCode, &f.lines);
    EXPECT_EQ(c.calls, f.host.calls);
  }
}

// The stored user name is the sign of an interrupted invitation: without it nothing opens, and
// with it the name is handed to the inviter.
TEST(ImportResults, ALogonResumesAnInterruptedInvitation) {
  TFixture f;
  f.results.ResumeTellAFriend();
  EXPECT_TRUE(f.host.calls.empty());
  f.profile.SetString("TellAFriend", "Username", "carol");
  f.results.ResumeTellAFriend();
  EXPECT_EQ((TCalls{"open inviter 4", "inviter carol"}), f.host.calls);
}

}  // namespace
