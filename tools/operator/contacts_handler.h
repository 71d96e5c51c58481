// The handler of the contact family: the operator's contact book of every
// user (two groups, two users and a telephone number), pushed after each
// logon, and the answers to the profile, contact, group, presence, search
// and charge requests (logged as "price <kind> for <number> from
// <origin>"), each checked for its elements and answered with the
// request's QueryIdV1. A user's new display picture is logged as
// "picture from <user> sum <checksum>". Commands:
//
//   presence <user> <status>        110 to every logged-on session
//   picture <user> <checksum>       35 with the contact's display-picture checksum
//   contact-changed <user> <city>   111 with the contact's new city
//   asks-approval <user>            107 with a user who asks to be approved
//                                   (status 101) and a greeting
//   book-add <user> <contact>       107 with a new contact, to that user alone
#pragma once

#include <string>
#include <vector>

#include "operator/server_link.h"

namespace loopop {

class CContactsHandler : public IMessageHandler {
 public:
  explicit CContactsHandler(CMessageLog& log) : m_log(log) {}
  std::vector<int32_t> Types() const override;
  void OnMessage(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message) override;
  bool OnCommand(CServerLink& link, const std::string& strVerb, std::istream& args,
                 std::vector<std::string>& reply) override;
  // The groups (126) and the contacts (107) of the book.
  void PushLists(CServerLink& link, TClientSession& session);

 private:
  using TUserInfo = Zel::Ng::Signalling::TSignalingValues::IEUserInfoV2;
  static TUserInfo BookEntry(const char* pszName, uint32_t nKind, uint32_t nStatus);
  int ToLoggedOn(CServerLink& link, CVoipSignalingMessageV2& message);
  // The price element the destination kind asks for (1 a number, 4 a
  // phone-to-phone call, 6 an SMS).
  static void PutPrice(CVoipSignalingMessageV2& reply, uint32_t nKind);
  void Answer(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& request);

  CMessageLog& m_log;
  uint16_t m_nNextGroupId = 10;
};

}  // namespace loopop
