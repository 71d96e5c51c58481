// The handler of the contact family: the operator's contact book of every
// user (two groups, two users and a telephone number), pushed after each
// logon, and the answers to the profile, contact, group, presence, search
// and charge requests (logged as "price <kind> for <number> from
// <origin>"), each checked for its elements and answered with the
// request's QueryIdV1. A user's new display picture is logged as
// "picture from <user> sum <checksum>".
//
// Presence passes between the users as the operator's push does: a user's
// logon, each status the user sets and the log-off go as 110 to every
// other logged-on user whose book holds the user (logged "presence <user>
// <status> to <other>"), and a book lists a logged-on user with the
// status that user has now (appearing offline shows as offline).
//
// Commands:
//
//   presence <user> <status>        110 to every logged-on session but the user's own
//   picture <user> <checksum>       35 with the contact's display-picture checksum,
//                                   likewise
//   contact-changed <user> <city>   111 with the contact's new city
//   asks-approval <user>            107 with a user who asks to be approved
//                                   (status 101) and a greeting
//   book-add <user> <contact>       107 with a new contact, to that user alone
#pragma once

#include <map>
#include <set>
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
  // After a logon: the groups (126) and the contacts (107) of the book,
  // then the user's status to those who have the user as a contact.
  void OnLoggedOn(CServerLink& link, TClientSession& session);
  // Before a log-off: the user goes offline to them.
  void OnLoggingOff(CServerLink& link, TClientSession& session);

 private:
  using TUserInfo = Zel::Ng::Signalling::TSignalingValues::IEUserInfoV2;
  static TUserInfo BookEntry(const char* pszName, uint32_t nKind, uint32_t nStatus);
  void PushLists(CServerLink& link, TClientSession& session);
  // Whether the owner's book holds the user.
  bool InBook(const std::string& strOwner, const std::string& strUser) const;
  // The status the owner's book shows for the user: the status of the
  // user's logon, if another than the owner's, else the book's own.
  static uint32_t BookStatus(CServerLink& link, const std::string& strOwner, const std::string& strUser,
                             uint32_t nDefault);
  // 110 with the session's status to every other logged-on user who has
  // the session's user in the book.
  void PassOnPresence(CServerLink& link, const TClientSession& session);
  // The message to every logged-on session but the user's own.
  int ToOthersLoggedOn(CServerLink& link, const std::string& strUser, CVoipSignalingMessageV2& message);
  // The price element the destination kind asks for (1 a number, 4 a
  // phone-to-phone call, 6 an SMS).
  static void PutPrice(CVoipSignalingMessageV2& reply, uint32_t nKind);
  void Answer(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& request);

  CMessageLog& m_log;
  uint16_t m_nNextGroupId = 10;
  // The contacts book-add gave each user, beside the book's own.
  std::map<std::string, std::set<std::string>> m_added;
};

}  // namespace loopop
