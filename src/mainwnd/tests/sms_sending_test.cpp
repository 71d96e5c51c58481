#include "mainwnd/sms_sending.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Two contacts share +31600000002; +31600000001 is Anna's alone.
bool FindOwner(const CString& strNumber, CString& strName, bool& bAmbiguous) {
  bAmbiguous = strNumber == "+31600000002";
  if (strNumber == "+31600000001") strName = "Anna";
  else if (bAmbiguous) strName = "Ben";
  else return false;
  return true;
}

std::string Describe(const std::vector<TSmsRecipient>& recipients) {
  std::string strText;
  for (const TSmsRecipient& r : recipients)
    strText += std::string(r.strNumber.GetString()) + "=" + r.strName.GetString() + (r.bKnownContact ? "*" : "") + ";";
  return strText;
}

TEST(SmsSending, RecipientsPairNumbersWithNames) {
  const struct {
    const char* pszNumbers;
    const char* pszNames;
    const char* pszExpected;
  } cases[] = {
      // Three numbers, two names: two SMS, to the first two numbers.
      {"+31611111111, +31622222222 ,+31633333333", "Carl, Dora", "+31611111111=Carl;+31622222222=Dora;"},
      // A lone number takes the name of its one contact, not of a shared one.
      {"+31600000001,+31600000002", ",", "+31600000001=Anna*;+31600000002=*;"},
      // A named number keeps the name given.
      {"+31600000001", "Mum", "+31600000001=Mum*;"},
      // An empty number is skipped, its name with it.
      {"+31611111111,,+31622222222", "a,b,c", "+31611111111=a;+31622222222=c;"},
      // Numbers handed over alone (the API, a second start) are all sent.
      {"+31611111111,+31600000001", "", "+31611111111=;+31600000001=Anna*;"},
      {"", "Carl", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.pszExpected, Describe(PlanSmsRecipients(c.pszNumbers, c.pszNames, ',', FindOwner)))
        << c.pszNumbers << " / " << c.pszNames;
}

TEST(SmsSending, SmsPageRecipientLines) {
  TSmsPageRecipients two = SmsPageRecipients("+311;+312", "Anna;Ben", 7, ';');
  EXPECT_STREQ("Anna <+311>\r\nBen <+312>", two.strText);
  EXPECT_EQ(0, two.nValue);
  TSmsPageRecipients whole = SmsPageRecipients("+311", "Anna;Ben", 7, ';');
  EXPECT_STREQ("Anna;Ben <+311>", whole.strText);
  EXPECT_EQ(7, whole.nValue);
}

TEST(SmsSending, ChargeTexts) {
  const TChargeTexts texts{"FREE", "Minute", "connection fee:", "per call", "expired", "fair use"};
  const auto money = [](int64_t n) {
    CString s;
    s.Format("$%lld", static_cast<long long>(n));
    return s;
  };
  const struct {
    TChargeInfo info;
    const char* pszExpected;
  } cases[] = {
      {{false, 5, 5, false, 0}, ""},
      {{true, 0, 0, false, 0}, "FREE"},
      {{true, 0, 0, true, 1}, "FREE (expired)"},
      {{true, 0, 3, true, 2}, "$3 / Minute (fair use)"},
      {{true, 9, 0, true, 7}, "$9 per call"},
      {{true, 9, 3, false, 0}, "$3 / Minute (connection fee: $9)"},
  };
  for (const auto& c : cases) EXPECT_STREQ(c.pszExpected, FormatChargeInfo(c.info, texts, money)) << c.pszExpected;
}

}  // namespace
