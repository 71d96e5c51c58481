/*
 * Checks the rules behind adding a contact as plain functions, without opening a window. A form is
 * filled field by field and passed to the rule under test, so each case starts from a fresh
 * default form. The number rows are the shared thread: how many are visible follows from which are
 * filled, and the contact built from the form takes only visible ones. The last two tests cover
 * the other way in, where a user search is filled in and the server's answer is turned into a
 * string number and flags.
 */
#include "dialogs/add_contact_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(AddContactRules, PrefilledNumberKeepsDigitsAndPlus) {
  // Blanks, brackets and dashes are dropped and the rest closes up in order.
  EXPECT_EQ(CleanPrefillNumber("+49 (30) 123-456"), "+4930123456");
  // Letters are not turned into keypad digits: CALL vanishes and only 0800 is left.
  EXPECT_EQ(CleanPrefillNumber("tel: 0800 CALL"), "0800");
  EXPECT_EQ(CleanPrefillNumber(""), "");
}

TEST(AddContactRules, AddNeedsTheFirstNumberAndAName) {
  struct TCase {
    const char* pszFirst;
    const char* pszCompany;
    const char* pszNumber;
    bool bMay;
  };
  const TCase cases[] = {
      {"", "", "+4930123456", false},     // a number alone
      {"Ann", "", "", false},             // a name alone
      {"", "Acme", "+4930123456", true},  // a company with a number
      {"Ann", "", "+4930123456", true},
  };
  for (const TCase& c : cases) {
    TPhoneContactForm form;
    form.strFirstName = c.pszFirst;
    form.strCompany = c.pszCompany;
    // Only the first row is filled, because the rule asks for that number and not just for a
    // number somewhere.
    form.astrNumbers[0] = c.pszNumber;
    EXPECT_EQ(MayAddPhoneContact(form), c.bMay) << c.pszFirst << "/" << c.pszCompany << "/" << c.pszNumber;
  }
}

TEST(AddContactRules, RowsShowWhileTheRowsBeforeHoldNumbers) {
  TPhoneContactForm form;
  EXPECT_EQ(VisibleNumberRows(form), 1);
  form.astrNumbers[0] = "1";
  EXPECT_EQ(VisibleNumberRows(form), 2);
  form.astrNumbers[1] = "2";
  form.astrNumbers[2] = "3";
  form.astrNumbers[3] = "4";
  form.astrNumbers[4] = "5";
  // The count is one more than the filled rows from the top, but it stops at five: five filled
  // rows give 5, not 6.
  EXPECT_EQ(VisibleNumberRows(form), 5);
  form.astrNumbers[0] = "";
  EXPECT_EQ(VisibleNumberRows(form), 1) << "clearing row 1 hides the rest even with numbers in them";
}

TEST(AddContactRules, ThePhoneContactTakesOnlyShownRowsAndNamesWithoutTheCompany) {
  TPhoneContactForm form;
  form.strFirstName = "Ann";
  form.strLastName = "Lee";
  form.strCompany = "Acme";
  form.nCountry = 276;
  form.astrNumbers[0] = "+4930123456";
  form.astrNumbers[2] = "+4940999";  // row 3 is hidden: row 2 is empty
  form.nGroupId = 4;
  const CContact contact = MakePhoneContact(form);
  EXPECT_EQ(contact.m_eKind, eContactPhone);
  EXPECT_EQ(contact.m_strUserName, "Ann Lee");
  EXPECT_EQ(contact.m_strDisplayName, "Ann Lee");
  EXPECT_EQ(contact.m_strCompany, "Acme");
  EXPECT_EQ(contact.m_nCountry, 276);
  EXPECT_EQ(contact.m_astrNumbers[0], "+4930123456");
  EXPECT_EQ(contact.m_anNumberTypes[0], 3u) << "row 1 defaults to mobile";
  EXPECT_EQ(contact.m_astrNumbers[2], "");
  EXPECT_EQ(contact.m_nGroupId, 4u);

  TPhoneContactForm company;
  company.strCompany = "Acme";
  company.astrNumbers[0] = "+4930123456";
  // With no first or last name both name fields stay empty; the company is not used in their
  // place.
  const CContact onlyCompany = MakePhoneContact(company);
  EXPECT_EQ(onlyCompany.m_strUserName, "");
  EXPECT_EQ(onlyCompany.m_strDisplayName, "");
}

TEST(AddContactRules, TheUserSearchHasNoAgeLimit) {
  Zel::Ng::Signalling::TSignalingValues::IESearchInfoV2 info;
  FillUserSearchInfo("ann@example.org", info);
  EXPECT_EQ(info.strSearchText, "ann@example.org");
  EXPECT_EQ(info.nCriterion1, 0u);
  EXPECT_EQ(info.nLowerBound, 0);
  // The range 0 to 65535 covers every 16-bit value, so the bounds exclude nobody.
  EXPECT_EQ(info.nUpperBound, 65535);
}

}  // namespace

TEST(AddContactRules, EachAnswerHasItsText) {
  // Only result 1 without a time-out counts as added. Results 5 and 0 share text 559, which also
  // shows the code, since the text alone does not tell them apart.
  const struct {
    bool bTimedOut;
    uint32_t nResult;
    uint32_t nString;
    bool bWithUserName, bWithCode, bAdded;
  } kCases[] = {
      {true, 1, 574, false, false, false},  // a time-out, whatever the result field
      {false, 1, 570, true, false, true},   {false, 2, 572, false, false, false},
      {false, 3, 573, false, false, false}, {false, 4, 557, false, false, false},
      {false, 7, 558, false, false, false}, {false, 8, 571, false, false, false},
      {false, 5, 559, false, true, false},  {false, 0, 559, false, true, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.bTimedOut << " " << c.nResult);
    const TAddContactAnswerText answer = AddContactAnswerText(c.bTimedOut, c.nResult);
    EXPECT_EQ(c.nString, answer.nString);
    EXPECT_EQ(c.bWithUserName, answer.bWithUserName);
    EXPECT_EQ(c.bWithCode, answer.bWithCode);
    EXPECT_EQ(c.bAdded, answer.bAdded);
  }
}
