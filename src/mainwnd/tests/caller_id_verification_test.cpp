#include "mainwnd/caller_id_verification.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mainwnd/tests/fake_profile.h"

namespace {

using M = CVoipSignalingMessageV2;

class CVerificationHost final : public IVerificationHost {
 public:
  bool SendVerificationRequest(M&, uint32_t& nRequestId) override {
    nRequestId = 0x42;
    return true;
  }
  void CancelRequest(uint32_t nRequestId) override { m_lines.push_back("Cancel(" + std::to_string(nRequestId) + ")"); }
  void SendToAnswerWindow(void*, uintptr_t wParam, intptr_t lParam) override {
    m_lines.push_back("Send(" + std::to_string(wParam) + "," + std::to_string(lParam) + ")");
  }
  void PostToAnswerWindow(void*, uintptr_t wParam, intptr_t lParam) override {
    m_lines.push_back("Post(" + std::to_string(wParam) + "," + std::to_string(lParam) + ")");
  }
  void RunVerifyWizard(int32_t nKind, const CString& strNumber, uint32_t nValue) override {
    m_lines.push_back("Wizard(" + std::to_string(nKind) + "," + strNumber.GetString() + "," + std::to_string(nValue) +
                      ")");
  }
  std::vector<std::string> m_lines;
};

M* Answer(uint32_t nResult, const char* pszCode = "", int32_t nDetail = 0, int nEndCause = -1) {
  auto* pReply = new M;
  pReply->m_ieHeaderV2.nMessageType = 131;
  pReply->m_ieResultV1.nCode = nResult;
  pReply->m_ieResultV1.nDetail = uint32_t(nDetail);
  pReply->SetPresent(M::eResultV1);
  pReply->m_ieVerificationCodeV1.strText = pszCode;
  if (nEndCause >= 0) {
    pReply->m_ieEndCauseV1.nCause = uint32_t(nEndCause);
    pReply->SetPresent(M::eEndCauseV1);
  }
  return pReply;
}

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
  void Start() {
    M request;
    m_verification.MakeCode("+31201234567", 4);
    m_verification.RequestVerification(&m_hWindow, request, "+31201234567");
  }
  TAccountState m_account;
  CVerificationHost m_host;
  CFakeProfile m_profile;
  CCallerIdVerification m_verification{m_account, m_host, m_profile};
  int m_hWindow = 0;
};

TEST_F(VerificationTest, AnswersReachTheWaitingWindowAndEndOrKeepTheRequest) {
  const uintptr_t kAnswer = 0x42u << 16;
  const struct {
    M* pReply;
    uintptr_t wParam;
    std::vector<std::string> lines;
  } aCases[] = {
      {Answer(1, "0067"), kAnswer, {"Cancel(66)", "Send(1,0)"}},
      {Answer(1, "9999"), kAnswer, {"Cancel(66)"}},
      {Answer(4, "", 0, 17), kAnswer, {"Cancel(66)", "Send(45,17)"}},
      {Answer(4), kAnswer, {"Cancel(66)", "Send(4,0)"}},
      {Answer(45, "", -7), kAnswer, {"Cancel(66)", "Send(45,-7)"}},
      {Answer(45, "", -5), kAnswer, {"Send(45,-5)"}},
      {Answer(9), kAnswer, {"Cancel(66)", "Send(9,0)"}},
      {Answer(9, "", 0, 3), kAnswer, {"Cancel(66)", "Send(45,3)"}},
      {nullptr, kAnswer | 1, {"Post(14,0)"}},
      {Answer(1, "0067"), 0x43u << 16, {}},  // another request's answer
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.lines.empty() ? "other" : c.lines.back());
    Start();
    m_host.m_lines.clear();
    m_verification.OnVerificationAnswer(c.wParam, c.pReply);
    EXPECT_EQ(c.lines, m_host.m_lines);
  }
}

TEST_F(VerificationTest, AutomaticOffersStopAfterTheThirdAndNeedRoomForANumber) {
  m_profile.SetString("Click2Call\\alice", "Cli", "+31611111111");
  for (int i = 0; i < 4; ++i) m_verification.OnVerificationOffer(9, 0);
  m_verification.OnVerificationOffer(4, 3);  // the Help command: not counted
  EXPECT_EQ((std::vector<std::string>{"Wizard(7,+31611111111,0)", "Wizard(7,+31611111111,0)",
                                      "Wizard(7,+31611111111,0)", "Wizard(4,,3)"}),
            m_host.m_lines);
  EXPECT_EQ(3, m_profile.GetInt("Verification\\alice", "Count", 0));

  m_host.m_lines.clear();
  m_profile.SetInt("Verification\\alice", "Count", 0);
  for (int i = 0; i < kContactNumbers; ++i) m_account.ownProfile.m_astrNumbers[i] = "+3120000000";
  m_verification.OnVerificationOffer(8, 0);
  EXPECT_TRUE(m_host.m_lines.empty());
  m_account.ownProfile.m_astrNumbers[4].Empty();
  m_account.ownProfile.m_abVerified[0] = 1;
  m_verification.OnVerificationOffer(8, 0);
  EXPECT_TRUE(m_host.m_lines.empty());
  m_account.ownProfile.m_abVerified[0] = 0;
  m_verification.OnVerificationOffer(8, 0);
  EXPECT_EQ((std::vector<std::string>{"Wizard(7,,0)"}), m_host.m_lines);
}

}  // namespace
