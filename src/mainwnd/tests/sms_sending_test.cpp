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

}  // namespace
