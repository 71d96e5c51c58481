#include "dialogs/modify_contact_rules.h"

#include <gtest/gtest.h>

namespace {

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
  EXPECT_EQ(FirstInvalidEditableNumber(fields, 528), -1);
  fields.astrEditable[3] = "abc";
  EXPECT_EQ(FirstInvalidEditableNumber(fields, 528), 3);
}

}  // namespace
