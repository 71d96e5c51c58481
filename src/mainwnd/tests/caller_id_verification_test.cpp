/*
 * Checks how verification codes are made from a user name and a number, and when an offer opens
 * the verify wizard. Offers go into CCallerIdVerification, which consults the account's own
 * numbers and a count in the profile; the host records each wizard it is asked to run.
 */
#include "mainwnd/caller_id_verification.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mainwnd/tests/fake_profile.h"

namespace {

class CVerificationHost final : public IVerificationHost {
 public:
  void RunVerifyWizard(int32_t nKind, const CString& strNumber, uint32_t nValue) override {
    m_lines.push_back("Wizard(" + std::to_string(nKind) + "," + strNumber.GetString() + "," + std::to_string(nValue) +
                      ")");
  }
  std::vector<std::string> m_lines;
};

// The four-digit code is the start of the six-digit one, the user name's case makes no difference,
// and an empty number gives zeros.
TEST(CallerIdVerification, CodesComeFromTheUserNameAndTheNumber) {
  const struct {
    const char* pszUser;
    const char* pszNumber;
    int nDigits;
    const char* pszCode;
  } aCases[] = {{"alice", "+31201234567", 4, "0067"}, {"alice", "+31201234567", 6, "006785"},
                {"ALICE", "+31201234567", 4, "0067"}, {"Bob", "0612345678", 4, "5006"},
                {"x", "", 4, "0000"}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszUser);
    EXPECT_STREQ(c.pszCode, MakeVerificationCode(c.pszUser, c.pszNumber, c.nDigits));
  }
}

class VerificationTest : public ::testing::Test {
 protected:
  VerificationTest() { m_account.strUserName = "alice"; }
  TAccountState m_account;
  CVerificationHost m_host;
  CFakeProfile m_profile;
  CCallerIdVerification m_verification{m_account, m_host, m_profile};
};

TEST_F(VerificationTest, AutomaticOffersStopAfterTheThirdAndNeedRoomForANumber) {
  m_profile.SetString("Click2Call\\alice", "Cli", "+31611111111");
  // Four offers give three wizards: the count stops at 3 and the fourth is dropped. The wizard
  // gets the stored click-to-call number.
  for (int i = 0; i < 4; ++i) m_verification.OnVerificationOffer(9, 0);
  m_verification.OnVerificationOffer(4, 3);  // the Help command: not counted
  EXPECT_EQ((std::vector<std::string>{"Wizard(7,+31611111111,0)", "Wizard(7,+31611111111,0)",
                                      "Wizard(7,+31611111111,0)", "Wizard(4,,3)"}),
            m_host.m_lines);
  EXPECT_EQ(3, m_profile.GetInt("Verification\\alice", "Count", 0));

  m_host.m_lines.clear();
  // Left at 3, the count alone would keep the wizard away and hide the reason tested here.
  m_profile.SetInt("Verification\\alice", "Count", 0);
  for (int i = 0; i < kContactNumbers; ++i) m_account.ownProfile.m_astrNumbers[i] = "+3120000000";
  m_verification.OnVerificationOffer(8, 0);
  EXPECT_TRUE(m_host.m_lines.empty());
  // There is room now, but the verified flag on number 0 still holds the offer back until it is
  // cleared.
  m_account.ownProfile.m_astrNumbers[4].Empty();
  m_account.ownProfile.m_abVerified[0] = 1;
  m_verification.OnVerificationOffer(8, 0);
  EXPECT_TRUE(m_host.m_lines.empty());
  m_account.ownProfile.m_abVerified[0] = 0;
  m_verification.OnVerificationOffer(8, 0);
  EXPECT_EQ((std::vector<std::string>{"Wizard(7,,0)"}), m_host.m_lines);
}

}  // namespace
