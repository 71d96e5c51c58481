/*
 * Feeds account messages to CAccountInfo and checks what reaches the user: the credits text, the
 * free-trial mode, the low-credit notice and the banner address. A fake window turns what it is
 * told into text lines, keeping banner addresses and the currency apart, while a fake profile
 * holds the remembered state of the notice. Amounts come in 1/100000 of the currency unit, and a
 * negative balance is credit. The lines pile up during a test, so they are cleared where an
 * earlier step could satisfy or spoil a later check.
 */
#include "mainwnd/account_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mainwnd/tests/fake_profile.h"
#include "mainwnd/tests/fake_texts.h"

namespace {

using M = CVoipSignalingMessageV2;

class CAccountWindow final : public IAccountInfoWindow {
 public:
  void SetCreditsText(const CString& strText, bool bShow) override {
    m_lines.push_back("Credits(" + std::string(strText) + "," + (bShow ? "shown" : "as is") + ")");
  }
  bool IsCreditsElementVisible() override { return true; }
  CString FormatCurrencyAmount(const CString& strCurrency, const CString& strAmount) override {
    return strAmount + " " + strCurrency;
  }
  void SetAccountCurrency(const CString& strCurrency) override { m_strCurrency = strCurrency; }
  void SetSmsFreeTrialMode(bool bFreeTrial) override { m_lines.push_back(bFreeTrial ? "FreeTrial(1)" : "FreeTrial(0)"); }
  void SetAccountNotice(const CString& strUser, const CString& strText, int32_t nKind) override {
    m_lines.push_back("Notice(" + std::string(strUser) + "|" + std::string(strText) + "|" + std::to_string(nKind) + ")");
  }
  void UpdateStartBalance(const M::TDateTime* pDate) override { m_lines.push_back(pDate ? "Balance(date)" : "Balance()"); }
  // 25 cents is 25000 in message units, which puts the edge of the notice between -24999 and
  // -25000.
  int32_t GetLowBalanceMessageCents() override { return 25; }
  uint32_t GetLanguageId() override { return 0x656E; }
  bool IsExiting() override { return m_bExiting; }
  CString GetClientUrl() override { return "http://127.0.0.1:8080"; }
  bool NavigateBanner(const CString& strUrl) override {
    m_urls.push_back(strUrl.GetString());
    return true;
  }

  // Matches a whole line wherever it stands and however often it was recorded; a check on order or
  // on extra lines has to compare m_lines itself.
  bool Has(const std::string& s) const {
    for (const auto& line : m_lines)
      if (line == s) return true;
    return false;
  }
  std::vector<std::string> m_lines;
  std::vector<std::string> m_urls;
  CString m_strCurrency;
  bool m_bExiting = false;
};

// SetPresent flags the balance field as carried by the message, separately from the values put in
// it.
M Balance(int64_t llAmount, const char* pszCurrency = "EUR") {
  M message;
  message.m_ieBalanceV4.llBalance = llAmount;
  message.m_ieBalanceV4.strCurrency = pszCurrency;
  message.m_ieBalanceV4.nCondition = 'A';
  message.SetPresent(M::eBalanceV4);
  return message;
}

class AccountInfoTest : public ::testing::Test {
 protected:
  AccountInfoTest() {
    m_account.strUserName = "alice";
    m_account.ownProfile.m_strUserName = "alice";
  }
  TAccountState m_account;
  CAccountWindow m_window;
  CFakeProfile m_profile;
  CFakeTexts m_texts;
  // Declared last because members are built in declaration order and this one is given the four
  // before it.
  CAccountInfo m_info{m_account, m_window, m_profile, m_texts};
};

TEST_F(AccountInfoTest, CreditShowsInTheCurrencyAndEndsTheFreeTrial) {
  m_texts.m_texts[815] = "Credits: %s";
  // -2000000 / 100000 is -20, shown with its sign turned as 20.00; the banner address carries the
  // amount unconverted.
  M message = Balance(-2000000);
  m_info.OnAccountInfo(&message);
  EXPECT_TRUE(m_window.Has("Credits(Credits: 20.00 EUR,shown)"));
  EXPECT_TRUE(m_window.Has("FreeTrial(0)"));
  EXPECT_STREQ("EUR", m_window.m_strCurrency);
  EXPECT_TRUE(m_info.Info().bHasBalance);
  // Ends the test when no address came, so that m_urls[0] is not read from an empty vector.
  ASSERT_EQ(1u, m_window.m_urls.size());
  EXPECT_EQ("http://127.0.0.1:8080/banner/banner.aspx?username=alice&language=25966&curcy=EUR&balance=-2000000&condition=A",
            m_window.m_urls[0]);

  // No credit (or a debt) leaves the mode as it was, and still hands it on.
  m_account.bFreeTrialSms = true;
  m_window.m_lines.clear();
  message = Balance(5000);
  m_info.OnAccountInfo(&message);
  EXPECT_TRUE(m_window.Has("Credits(Credits: -0.05 EUR,as is)"));
  EXPECT_TRUE(m_window.Has("FreeTrial(1)"));

  // Without a balance the flag goes and the credits stay.
  m_window.m_lines.clear();
  m_info.OnAccountInfo(nullptr);
  EXPECT_FALSE(m_info.Info().bHasBalance);
  // Comparing the whole vector also proves that no credits or free-trial line was added.
  EXPECT_EQ((std::vector<std::string>{"Balance()"}), m_window.m_lines);
}

TEST_F(AccountInfoTest, LowCreditNoticeComesUntilTheUserDealtWithItAndIsReArmedAboveTheThreshold) {
  const CString strSection = "alice\\AutoLogon";
  M message = Balance(-24999);
  m_info.OnAccountInfo(&message);
  EXPECT_TRUE(m_window.Has("Notice(alice|[767]|1)"));

  // A stored 1 silences the notice for the same balance that raised it just before.
  m_profile.SetInt(strSection, "LowBalance", 1);
  m_window.m_lines.clear();
  m_info.OnAccountInfo(&message);
  EXPECT_FALSE(m_window.Has("Notice(alice|[767]|1)"));

  message = Balance(-25000);
  m_info.OnAccountInfo(&message);
  // The default of 7 tells a stored 0 from a missing value: at exactly 25 cents the 1 has been
  // written back to 0.
  EXPECT_EQ(0, m_profile.GetInt(strSection, "LowBalance", 7));

  // Free days or a voucher: no notice, and the value is left alone.
  m_profile.SetInt(strSection, "LowBalance", 1);
  // -30000 lies above the threshold and would reset the value to 0 if the message held no free
  // days.
  message = Balance(-30000);
  message.SetPresent(M::eFreeDaysExpirationInfoV1);
  m_info.OnAccountInfo(&message);
  EXPECT_EQ(1, m_profile.GetInt(strSection, "LowBalance", 7));
  message = Balance(-100);
  message.SetPresent(M::eVoucherExpirationInfoV1);
  m_window.m_lines.clear();
  m_info.OnAccountInfo(&message);
  EXPECT_FALSE(m_window.Has("Notice(alice|[767]|1)"));
}

TEST_F(AccountInfoTest, BannerQueriesHoldOnlyTheGivenParts) {
  const CString strUser = "alice";
  const uint32_t nLanguage = 0x656E;
  const CString strNumber = "+31201";
  TBannerQuery twoParts;
  twoParts.pUserName = &strUser;
  twoParts.pLanguageId = &nLanguage;
  EXPECT_STREQ("u/banner/banner.aspx?username=alice&language=25966", BuildBannerUrl("u", twoParts));
  EXPECT_STREQ("u/banner/banner.aspx?", BuildBannerUrl("u", TBannerQuery{}));
  const CString strEmpty;
  TBannerQuery emptyName;
  emptyName.pUserName = &strEmpty;
  emptyName.pNumber = &strNumber;
  // An empty name is left out just like a null pointer, and the '+' goes into the address
  // unescaped.
  EXPECT_STREQ("u/banner/banner.aspx?pstnnumber=+31201", BuildBannerUrl("u", emptyName));
  // The balance goes as its low 32 bits.
  const int64_t llAmount = int64_t(1) << 32 | 5;
  TBannerQuery balance;
  balance.pAmount = &llAmount;
  EXPECT_STREQ("u/banner/banner.aspx?balance=5", BuildBannerUrl("u", balance));

  m_window.m_bExiting = true;
  m_info.UpdateBanner(twoParts);
  EXPECT_TRUE(m_window.m_urls.empty());
}

}  // namespace
