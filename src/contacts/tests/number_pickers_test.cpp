// The number pickers' lists: names, cleaned numbers listed once, the SMS
// recipient already chosen, and the joined choice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contacts/number_pickers.h"

namespace {

CContact Contact(const char* pszUser, const char* pszFirst, std::initializer_list<std::pair<uint32_t, const char*>> numbers) {
  CContact contact;
  contact.m_eKind = eContactUser;
  contact.m_strUserName = pszUser;
  contact.m_strFirstName = pszFirst;
  int i = 0;
  for (const auto& number : numbers) {
    contact.m_anNumberTypes[i] = number.first;
    contact.m_astrNumbers[i++] = number.second;
  }
  return contact;
}

std::vector<std::string> Texts(const std::vector<TPickerItem>& items) {
  std::vector<std::string> texts;
  for (const TPickerItem& item : items) texts.push_back(item.strText.Std());
  return texts;
}

TEST(NumberPickers, PhonebookListsEachNumberOnce) {
  const std::vector<CContact> contacts = {
      Contact("ann", "Ann", {{eNumberHome, "+31 20 123"}, {eNumberMobile, "+3120-123"}, {eNumberFax, "+319"}}),
      Contact("Bob.Smith", "", {{eNumberOffice, "12"}, {eNumberMobile, "0612 345"}}),
      Contact("", "", {{eNumberHome, "5551234"}}),
      Contact("4930", "", {{eNumberHome, "+4930 1"}})};
  const std::vector<TPickerItem> items = PhonebookNumbers(contacts);
  // The fax is not offered, "12" is too short, the mobile that cleans to
  // Ann's home number is listed once; a user name is shown lower-cased, a
  // contact without a name by its number.
  EXPECT_EQ((std::vector<std::string>{"Ann <+3120123>", "Bob.Smith <0612345>", "5551234", "4930 <+49301>"}),
            Texts(items));
  EXPECT_EQ(ePickerLandline, items[0].eImage);
  EXPECT_EQ(ePickerMobile, items[1].eImage);
  EXPECT_FALSE(items[0].bChecked);
}

TEST(NumberPickers, SmsListTakesMobilesAndAddsTheChosenRecipient) {
  CContact module;
  module.m_eKind = eContactModule;
  module.m_strFirstName = "Mod";
  module.m_astrNumberList.Add(" 12 ");  // offered whatever its length
  module.m_anNumberListTypes.Add(eNumberMobile);
  std::vector<TPickerItem> items = SmsRecipientNumbers(
      {Contact("ann", "Ann", {{eNumberHome, "+3120"}, {eNumberMobile, "+316 1"}}), module});
  EXPECT_EQ((std::vector<std::string>{"Ann <+3161>", "Mod <12>"}), Texts(items));
  EXPECT_FALSE(AddSmsRecipient(items, "Annie", "+316-1"));  // the same number
  EXPECT_FALSE(AddSmsRecipient(items, "Ann", "+3161"));     // the same text
  EXPECT_FALSE(AddSmsRecipient(items, "Short", "12"));
  EXPECT_TRUE(AddSmsRecipient(items, "Cy", "+44 7700"));
  EXPECT_EQ("Cy <+447700>", items[0].strText.Std());
  EXPECT_TRUE(items[0].bChecked);
}

TEST(NumberPickers, JoinStopsAtAnEmptyPick) {
  CStringArray picks;
  for (const char* pszPick : {"Ann <+3161>", "Cy <+447700>", "", "Bo <+1>"}) picks.Add(pszPick);
  EXPECT_EQ("Ann <+3161>;Cy <+447700>", JoinPicks(picks, ';').Std());
}

}  // namespace

// The add-contact dialog's answer offers the new contact's mobile numbers:
// named by the answer's user name with its number element, else by its
// user-information element; nothing from a refusal.
TEST(NumberPickers, AnAddAnswerOffersTheNewContactsMobiles) {
  using M = CVoipSignalingMessageV2;
  struct TCase {
    const char* pszName;
    bool bUserName;
    uint32_t nResult;
    std::vector<std::string> expected;  // name first, then the numbers
  };
  const TCase cases[] = {
      {"by user name", true, 1, {"ann", "+316111", "+316333"}},
      {"by user information", false, 1, {"ann", "+316111", "+316333"}},
      {"refused", true, 2, {""}},
  };
  for (const TCase& test : cases) {
    M answer;
    answer.m_ieResultV1.nCode = test.nResult;
    answer.SetPresent(M::eResultV1);
    M::TPhoneNumber* pNumbers = nullptr;
    if (test.bUserName) {
      answer.m_ieUsernameV1.strText = "ann";
      answer.SetPresent(M::eUsernameV1);
      answer.SetPresent(M::ePhoneNrInfoV1);
      pNumbers = answer.m_iePhoneNrInfoV1.aNumbers;
      // A user-information element beside the user name is not read.
      answer.m_ieUserInfoV2.strUserName = "other";
      answer.m_ieUserInfoV2.aNumbers[0] = {eNumberMobile, "+310000"};
      answer.SetPresent(M::eUserInfoV2);
    } else {
      answer.m_ieUserInfoV2.strUserName = "ann";
      answer.SetPresent(M::eUserInfoV2);
      pNumbers = answer.m_ieUserInfoV2.aNumbers;
    }
    pNumbers[0] = {eNumberMobile, "+316111"};
    pNumbers[1] = {eNumberHome, "+3120222"};
    pNumbers[4] = {eNumberMobile, "+316333"};
    const TAddedMobiles added = AddedContactMobiles(answer);
    std::vector<std::string> got{added.strName.Std()};
    for (const CString& number : added.numbers) got.push_back(number.Std());
    EXPECT_EQ(test.expected, got) << test.pszName;
  }
}
