/*
 * Checks the rules behind the modify-contact dialog without opening a window. A contact is turned
 * into a set of fields, the fields are edited as a user would edit them, and they are applied back
 * to the contact. Between those steps the same fields decide whether OK is enabled and which
 * number is malformed. Phone contacts and users of the service take different paths: a phone
 * contact edits its own numbers, a user only a second set beside the supplied ones. The title, its
 * shortening and the report on a proposal are checked on their own.
 */
#include "dialogs/modify_contact_rules.h"

#include <gtest/gtest.h>

namespace {

// The same fields are filled twice, first from a user and then from a phone contact, so a fill
// that merely skipped phone contacts would leave the user's number behind.
TEST(ModifyContactRules, SuppliedNumbersOfAPhoneContactAreCleared) {
  TModifyContactFields fields;
  CContact user;
  user.m_eKind = eContactUser;
  user.m_astrNumbers[0] = "+31151234567";
  FillSuppliedNumbers(user, fields);
  EXPECT_EQ(fields.astrSupplied[0], "+31151234567");
  CContact phone;
  phone.m_eKind = eContactPhone;
  phone.m_astrNumbers[0] = "+4930123456";
  FillSuppliedNumbers(phone, fields);
  for (const CString& strNumber : fields.astrSupplied) EXPECT_EQ(strNumber, "") << "left over from the user";
}

// A missing name is flagged for both kinds, a missing number just disables OK for a phone contact.
// In these cases the last name alone is enough as a name.
TEST(ModifyContactRules, OkNeedsANameAndForAPhoneContactANumber) {
  struct TCase {
    int32_t nKind;
    const char* pszNumber;
    const char* pszLast;
    bool bOk;
    bool bNameMissing;
  };
  const TCase cases[] = {
      {eContactPhone, "+4930123456", "Meier", true, false},
      {eContactPhone, "   ", "Meier", false, false},  // blanks are no number, and no balloon for it
      {eContactPhone, "+4930123456", "", false, true},
      {eContactUser, "", "Meier", true, false},
      {eContactUser, "", "", false, true},
  };
  for (const TCase& c : cases) {
    TModifyContactFields fields;
    fields.nKind = c.nKind;
    // The number goes into the third field with the others empty, so the rule has to look beyond
    // the first one.
    fields.astrEditable[2] = c.pszNumber;
    fields.strLastName = c.pszLast;
    const TModifyContactOkState state = ModifyContactOkState(fields);
    EXPECT_EQ(state.bOkEnabled, c.bOk) << c.nKind << " '" << c.pszNumber << "' '" << c.pszLast << "'";
    EXPECT_EQ(state.bNameMissing, c.bNameMissing);
  }
}

TEST(ModifyContactRules, OnlyEditableNumbersAreChecked) {
  TModifyContactFields fields;
  fields.astrSupplied[0] = "not a number";  // read-only: the user cannot mend it
  fields.astrEditable[0] = " +31151234567 ";
  // The result is -1 when nothing is wrong. Blanks around a number are accepted and empty fields
  // are passed over.
  EXPECT_EQ(FirstInvalidEditableNumber(fields, 528), -1);
  fields.astrEditable[3] = "abc";
  // The result is the zero-based index of the field, which lets the caller point at the right
  // control.
  EXPECT_EQ(FirstInvalidEditableNumber(fields, 528), 3);
}

// A title comes from the formatted name first, then the user name, and last the display name. In
// the third case "Annie" therefore loses to "ann77".
TEST(ModifyContactRules, Titles) {
  struct TCase {
    const char* pszUser;
    const char* pszDisplay;
    const char* pszFirst;
    const char* pszCompany;
    const char* pszTitle;
  };
  const TCase cases[] = {
      {"ann77", "", "Ann", "", "Ann"},         // the formatted name differs from the user name
      {"Ann", "", "Ann", "", "Ann"},           // equal: the user name
      {"ann77", "Annie", "", "", "ann77"},     // no name: the user name
      {"", "Annie", "", "", "Annie"},          // nor a user name: the display name
      {"ann77", "", "", "Acme", "Acme"},       // the company counts
  };
  for (const TCase& c : cases) {
    CContact contact;
    contact.m_strUserName = c.pszUser;
    contact.m_strDisplayName = c.pszDisplay;
    contact.m_strFirstName = c.pszFirst;
    contact.m_strCompany = c.pszCompany;
    EXPECT_EQ(ModifyContactTitle(contact), c.pszTitle) << c.pszUser << "/" << c.pszDisplay << "/" << c.pszFirst;
  }
}

TEST(ModifyContactRules, AUserEditsOnlyItsSecondNumbers) {
  CContact user;
  user.m_eKind = eContactUser;
  user.m_strUserName = "ann77";
  user.m_strDisplayName = "Annie";
  user.m_astrNumbers[0] = "+31151234567";
  user.m_astrSecondNumbers[1] = "+4930111";
  user.m_anSecondNumberTypes[1] = 3;
  user.m_strCity = "Delft";
  // For a user the contact's own numbers become the read-only supplied ones, and the second
  // numbers with their types become the editable ones at the same index.
  TModifyContactFields fields = ModifyContactFieldsFrom(user);
  EXPECT_EQ(fields.strFirstName, "ann77") << "no first name: the title";
  EXPECT_EQ(fields.astrSupplied[0], "+31151234567");
  EXPECT_EQ(fields.astrEditable[1], "+4930111");
  EXPECT_EQ(fields.anTypes[1], 3u);
  fields.astrEditable[2] = " +4940222 ";
  fields.anTypes[2] = 1;
  fields.strCity = "Gouda";
  // Just the second numbers are taken over, trimmed of blanks. The city was changed in the fields
  // too, to show that the edit is dropped for a user.
  ApplyModifyContactFields(fields, user);
  EXPECT_EQ(user.m_astrSecondNumbers[2], "+4940222");
  EXPECT_EQ(user.m_anSecondNumberTypes[2], 1u);
  EXPECT_EQ(user.m_astrNumbers[0], "+31151234567") << "the supplied numbers stay";
  EXPECT_EQ(user.m_strCity, "Delft");
  EXPECT_EQ(user.m_strUserName, "ann77");
}

TEST(ModifyContactRules, APhoneContactIsRenamedWithoutItsCompany) {
  CContact phone;
  phone.m_eKind = eContactPhone;
  phone.m_strUserName = "Ann Lee";
  phone.m_strFirstName = "Ann";
  phone.m_strLastName = "Lee";
  phone.m_astrNumbers[0] = "+4930123456";
  phone.m_anNumberTypes[0] = 3;
  TModifyContactFields fields = ModifyContactFieldsFrom(phone);
  EXPECT_EQ(fields.astrEditable[0], "+4930123456");
  fields.strLastName = "Ma";
  fields.strCompany = "Acme";
  fields.nCountry = 276;
  // The user name is built again from first and last name, giving "Ann Ma". The company is stored
  // but stays out of the name, although it was set in the same edit.
  ApplyModifyContactFields(fields, phone);
  EXPECT_EQ(phone.m_strUserName, "Ann Ma");
  EXPECT_EQ(phone.m_strCompany, "Acme");
  EXPECT_EQ(phone.m_nCountry, 276);
}

// The width divided by the character width gives the room in characters, and 6 of these are held
// back. With 130 and 10 that leaves 13 - 6 = 7. A longer title keeps that many characters and gets
// three dots.
TEST(ModifyContactRules, BannerTitleIsCutToFit) {
  EXPECT_EQ(FitBannerTitle("Ann Lee", 130, 10), "Ann Lee");      // 6 + 7 characters fit exactly
  EXPECT_EQ(FitBannerTitle("Ann Leeman", 130, 10), "Ann Lee...");  // 13 - 6 = 7 characters kept
  // Counted as 1, the width gives room for 8 characters, and 8 - 6 = 2 of the three letters stay.
  EXPECT_EQ(FitBannerTitle("Ann", 8, 0), "An...") << "a zero character width counts as 1";
}

}  // namespace

// Kind 1 is a cancelled proposal and kind 2 an accepted one. The flags add up: 1 for not asking
// again, 2 for a changed e-mail address, 4 for more numbers than before, 8 for a changed country.
TEST(ModifyContactRules, TheProposalReportNamesWhatChanged) {
  CContact before;
  before.m_strUserName = "anna";
  before.m_strEmail = "anna@example.org";
  before.m_astrNumbers[0] = "+31201234567";
  before.m_strCity = "Delft";
  CContact moreNumbers(before);
  // The contact now has two numbers instead of one, counted over both sets.
  moreNumbers.m_astrSecondNumbers[2] = "+31209999999";
  CContact swapped(before);  // a number moved to the other set: not more
  // One number leaves the first set and one enters the second, so the total stays at one and no
  // flag is raised.
  swapped.m_astrNumbers[0].Empty();
  swapped.m_astrSecondNumbers[0] = "+31201234567";
  CContact newMail(before);
  newMail.m_strEmail = "anna@example.net";
  CContact newCountry(before);
  newCountry.m_nCountry = 528;
  const struct {
    const char* pszCase;
    bool bAccepted, bDontAsk;
    const CContact* pAfter;
    uint32_t nKind, nFlags;
  } kCases[] = {
      {"cancelled", false, false, &newMail, 1, 0},
      {"cancelled, not again", false, true, &newMail, 1, 1},
      {"unchanged", true, false, &before, 2, 0},
      {"more numbers", true, false, &moreNumbers, 2, 4},
      {"numbers moved", true, false, &swapped, 2, 0},
      {"e-mail, not again", true, true, &newMail, 2, 3},
      {"country", true, false, &newCountry, 2, 8},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszCase);
    // After a cancel the edited contact is ignored: the new e-mail address in the first two cases
    // adds no flag, just the ticked box does.
    const TModifyProposalReport report = ModifyProposalReport(c.bAccepted, c.bDontAsk, before, *c.pAfter);
    EXPECT_EQ(report.nKind, c.nKind);
    EXPECT_EQ(report.nFlags, c.nFlags);
  }
}
