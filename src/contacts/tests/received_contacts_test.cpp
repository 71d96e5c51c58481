// The contacts another user sends: the message's single contact and its
// list are offered, the user's own entry and the contacts already held are
// not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contacts/received_contacts.h"
#include "kernel/contact_message.h"

namespace {

TUserInfoElement Entry(const char* pszUserName, EContactKind eKind) {
  CContact contact;
  contact.Clear();
  contact.m_eKind = eKind;
  contact.m_strUserName = pszUserName;
  TUserInfoElement element;
  ContactToUserInfo(contact, element);
  return element;
}

TEST(ReceivedContacts, OffersTheNewOnesLessTheOwnEntry) {
  CVoipSignalingMessageV2 message;
  message.m_ieUserInfoV2 = Entry("zed", eContactUser);
  message.SetPresent(CVoipSignalingMessageV2::eUserInfoV2);
  // The own user name as a phone contact is someone else's entry.
  for (const auto& entry : {Entry("me", eContactUser), Entry("me", eContactPhone), Entry("known", eContactUser),
                            Entry("pat", eContactPhone)})
    message.AddUserInfo(entry);
  const std::vector<CContact> offered = ReceivedContacts(
      message, "me", eContactUser, [](const CContact& contact) { return contact.m_strUserName == "known"; });
  std::vector<std::string> names;
  for (const CContact& contact : offered)
    names.push_back(contact.m_strUserName.Std() + "/" + std::to_string(int(contact.m_eKind)));
  EXPECT_EQ((std::vector<std::string>{"zed/1", "me/2", "pat/2"}), names);
}

TEST(ReceivedContacts, AMessageWithoutContactsOffersNone) {
  CVoipSignalingMessageV2 message;
  EXPECT_TRUE(ReceivedContacts(message, "me", eContactUser, nullptr).empty());
}

}  // namespace
