#include "operator/contacts_handler.h"

#include "operator/message_checks.h"

namespace loopop {

using E = CVoipSignalingMessageV2;

std::vector<int32_t> CContactsHandler::Types() const {
  return {MT_ADD_CONTACT,      MT_REMOVE_CONTACT,    MT_APPROVE_CONTACT, MT_SEARCH_USERS, MT_SET_PROFILE,
          MT_MODIFY_CONTACT,   MT_SET_STATUS,      MT_SUBMIT_EMAIL,
          MT_MAIL_REQUEST,     MT_ADD_GROUP,         MT_MODIFY_GROUP,    MT_REMOVE_GROUP, MT_RENAME_CONTACT,
          MT_MOVE_CONTACT,     MT_CHARGE_INFO,       MT_DISPLAY_PICTURE, MT_USER_LOOKUP,  MT_KEEPALIVE};
}

CContactsHandler::TUserInfo CContactsHandler::BookEntry(const char* pszName, uint32_t nKind, uint32_t nStatus) {
  TUserInfo info;
  info.nKind = nKind;
  info.strUserName = pszName;
  if (nKind == 1) info.strDisplayName = (std::string("Demo ") + pszName).c_str();
  info.nStatus = nStatus;
  if (nKind == 2) info.aNumbers[0] = {3, pszName};
  return info;
}

namespace {

constexpr uint32_t kOffline = 2, kOnline = 3, kAppearOffline = 7;

// The users every book holds, with the status it gives them while they are
// not logged on.
const struct {
  const char* pszName;
  uint32_t nStatus;
} kBookUsers[] = {{"bob", kOnline}, {"carol", kOffline}};

// The status a user's contacts see.
uint32_t ShownStatus(uint32_t nStatus) { return nStatus == kAppearOffline ? kOffline : nStatus; }

}  // namespace

bool CContactsHandler::InBook(const std::string& strOwner, const std::string& strUser) const {
  for (const auto& user : kBookUsers)
    if (strUser == user.pszName) return true;
  auto it = m_added.find(strOwner);
  return it != m_added.end() && it->second.count(strUser) != 0;
}

uint32_t CContactsHandler::BookStatus(CServerLink& link, const std::string& strOwner, const std::string& strUser,
                                      uint32_t nDefault) {
  if (strUser == strOwner) return nDefault;
  for (TClientSession* pSession : link.LoggedOnSessions())
    if (pSession->strUser == strUser) return ShownStatus(pSession->nStatus);
  return nDefault;
}

void CContactsHandler::PassOnPresence(CServerLink& link, const TClientSession& session) {
  CVoipSignalingMessageV2 message;
  InitServerMessage(message, MT_CONTACT_STATUS);
  const uint32_t nStatus = ShownStatus(session.nStatus);
  message.m_ieUserstatusV2.nStatus = nStatus;
  message.SetPresent(E::eUserstatusV2);
  message.m_ieUsernameV1.strText = session.strUser.c_str();
  message.SetPresent(E::eUsernameV1);
  for (TClientSession* pOther : link.LoggedOnSessions()) {
    if (pOther->strUser == session.strUser || !InBook(pOther->strUser, session.strUser)) continue;
    if (link.Send(*pOther, message, true))
      m_log.Add("presence " + session.strUser + " " + std::to_string(nStatus) + " to " + pOther->strUser);
  }
}

void CContactsHandler::OnLoggedOn(CServerLink& link, TClientSession& session) {
  PushLists(link, session);
  PassOnPresence(link, session);
}

void CContactsHandler::OnLoggingOff(CServerLink& link, TClientSession& session) {
  session.nStatus = kOffline;
  PassOnPresence(link, session);
}

void CContactsHandler::PushLists(CServerLink& link, TClientSession& session) {
  CVoipSignalingMessageV2 groups = ServerMessage(MT_GROUP_LIST);
  const struct {
    uint16_t nId;
    const char* pszName;
  } aGroups[] = {{1, "Friends"}, {2, "Work"}};
  for (const auto& group : aGroups) {
    Zel::Ng::Signalling::TSignalingValues::IEContactGroupV1 element;
    element.nId = group.nId;
    element.strName = group.pszName;
    groups.AddContactGroup(element);
  }
  link.Send(session, groups, true);
  CVoipSignalingMessageV2 contacts = ServerMessage(MT_CONTACT_INFO);
  for (const auto& user : kBookUsers)
    contacts.AddUserInfo(BookEntry(user.pszName, 1, BookStatus(link, session.strUser, user.pszName, user.nStatus)));
  contacts.AddUserInfo(BookEntry("+31201234567", 2, 0));
  link.Send(session, contacts, true);
  m_log.Add("pushed the book to " + session.strUser);
}

void CContactsHandler::OnMessage(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message) {
  switch (message.m_ieHeaderV2.nMessageType) {
    case MT_ADD_CONTACT:
      CheckElements(m_log, message, {E::eContactGroupNrV1, E::eQueryIdV1});
      break;
    case MT_REMOVE_CONTACT:
      CheckElements(m_log, message, {E::eUsernameV1, E::eUserInfoV2});
      break;
    case MT_APPROVE_CONTACT:
      CheckElements(m_log, message, {E::eUsernameV1});
      return;
    case MT_DISPLAY_PICTURE:
      CheckElements(m_log, message, {E::eDisplayPictureChecksumV1});
      m_log.Add("picture from " + session.strUser + " sum " +
                std::to_string(message.m_ieDisplayPictureChecksumV1.nValue));
      return;
    case MT_SEARCH_USERS:
      CheckElements(m_log, message, {E::eQueryIdV1});
      break;
    case MT_SET_PROFILE:
      CheckElements(m_log, message, {E::eUserInfoV2, E::eForwardInfoV1, E::eFirstNameV1});
      break;
    case MT_MODIFY_CONTACT:
      CheckElements(m_log, message, {E::eUsernameV1, E::eUserInfoV2, E::eContactGroupNrV1, E::ePhoneNrInfoV1});
      break;
    case MT_SET_STATUS:
      CheckElements(m_log, message, {E::eUserstatusV2});
      Answer(link, session, message);
      if (message.IsPresent(E::eUserstatusV2) && !session.strUser.empty()) {
        session.nStatus = message.m_ieUserstatusV2.nStatus;
        PassOnPresence(link, session);
      }
      return;
    case MT_SUBMIT_EMAIL:
      CheckElements(m_log, message, {E::eEmailAddressV1});
      break;
    case MT_MAIL_REQUEST:
      CheckElements(m_log, message, {E::eMailRequestV1});
      break;
    case MT_ADD_GROUP:
      CheckElements(m_log, message, {E::eContactGroupV1, E::eQueryIdV1});
      break;
    case MT_MODIFY_GROUP:
    case MT_REMOVE_GROUP:
      CheckElements(m_log, message, {E::eContactGroupV1});
      break;
    case MT_RENAME_CONTACT:
      CheckElements(m_log, message, {E::eUsernameV1, E::eDisplayNameV1, E::eContactTypeV1});
      break;
    case MT_MOVE_CONTACT:
      CheckElements(m_log, message, {E::eUsernameV1, E::eContactTypeV1, E::eContactGroupNrV1});
      break;
    case MT_CHARGE_INFO:
      CheckElements(m_log, message, {E::eSessionTypeV1, E::eSourceV3, E::eDestinationV1, E::eQueryIdV1});
      break;
    case MT_USER_LOOKUP:
      CheckElements(m_log, message, {E::eUsernameV1, E::eWindowMsgV1});
      break;
    default:  // keep-alives are only taken note of
      return;
  }
  Answer(link, session, message);
}

// The book's prices, in millionths of the account currency: a call costs a
// connection fee of 0.10 and 0.02 a minute, a phone-to-phone call that on
// each leg, an SMS 0.09.
void CContactsHandler::PutPrice(CVoipSignalingMessageV2& reply, uint32_t nKind) {
  constexpr int64_t kFee = 100000, kRate = 20000, kSms = 90000;
  switch (nKind) {
    case 4:
      for (auto& leg : reply.m_ieClickToCallChargeInfoV1.aLegs) {
        leg.llConnectionFee = kFee;
        leg.llPricePerMinute = kRate;
      }
      reply.SetPresent(E::eClickToCallChargeInfoV1);
      break;
    case 6:
      reply.m_ieSmsChargeInfoV1.llPrice = kSms;
      reply.SetPresent(E::eSmsChargeInfoV1);
      break;
    default:
      reply.m_ieChargeInfoV2.llConnectionFee = kFee;
      reply.m_ieChargeInfoV2.llPricePerMinute = kRate;
      reply.SetPresent(E::eChargeInfoV2);
      break;
  }
}

// Every answer carries the request's QueryIdV1 and what its type must.
void CContactsHandler::Answer(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& request) {
  CVoipSignalingMessageV2 reply;
  const int32_t nType = request.m_ieHeaderV2.nMessageType;
  switch (nType) {
    case MT_ADD_CONTACT:
      InitServerMessage(reply, MT_ADD_CONTACT_REPLY, 1);
      if (request.IsPresent(E::eUserInfoV2))
        EchoElement(request, reply, &E::m_ieUserInfoV2, E::eUserInfoV2);
      else
        PutElement(reply, &E::m_ieUserInfoV2, E::eUserInfoV2, BookEntry(request.m_ieUsernameV1.strText, 1, 2));
      EchoElement(request, reply, &E::m_ieContactGroupNrV1, E::eContactGroupNrV1);
      break;
    case MT_REMOVE_CONTACT:
    case MT_SET_PROFILE:
      InitServerMessage(reply, nType == MT_REMOVE_CONTACT ? MT_REMOVE_CONTACT_REPLY : MT_SET_PROFILE_REPLY, 1);
      EchoElement(request, reply, &E::m_ieUserInfoV2, E::eUserInfoV2);
      break;
    case MT_SEARCH_USERS:
      InitServerMessage(reply, MT_SEARCH_USERS_REPLY, 1);
      reply.AddUserInfo(BookEntry("bob", 1, 3));
      break;
    case MT_MODIFY_CONTACT:
      InitServerMessage(reply, MT_MODIFY_CONTACT_REPLY, 1);
      EchoElement(request, reply, &E::m_ieUserInfoV2, E::eUserInfoV2);
      EchoElement(request, reply, &E::m_ieUsernameV1, E::eUsernameV1);
      break;
    case MT_SET_STATUS:
      InitServerMessage(reply, MT_SET_STATUS_REPLY, 1);
      EchoElement(request, reply, &E::m_ieUserstatusV2, E::eUserstatusV2);
      break;
    case MT_SUBMIT_EMAIL:
      InitServerMessage(reply, MT_SUBMIT_EMAIL_REPLY, 1);
      EchoElement(request, reply, &E::m_ieEmailAddressV1, E::eEmailAddressV1);
      break;
    case MT_MAIL_REQUEST:
      InitServerMessage(reply, MT_MAIL_REQUEST_REPLY, 1);
      EchoElement(request, reply, &E::m_ieMailRequestV1, E::eMailRequestV1);
      break;
    case MT_ADD_GROUP:
    case MT_MODIFY_GROUP:
    case MT_REMOVE_GROUP:
      InitServerMessage(reply, nType == MT_ADD_GROUP      ? MT_ADD_GROUP_REPLY
                               : nType == MT_MODIFY_GROUP ? MT_MODIFY_GROUP_REPLY
                                                          : MT_REMOVE_GROUP_REPLY,
                        1);
      EchoElement(request, reply, &E::m_ieContactGroupV1, E::eContactGroupV1);
      if (nType == MT_ADD_GROUP) reply.m_ieContactGroupV1.nId = m_nNextGroupId++;
      break;
    case MT_RENAME_CONTACT:
    case MT_MOVE_CONTACT:
      InitServerMessage(reply, nType == MT_RENAME_CONTACT ? MT_RENAME_CONTACT_REPLY : MT_MOVE_CONTACT_REPLY, 1);
      EchoElement(request, reply, &E::m_ieUsernameV1, E::eUsernameV1);
      EchoElement(request, reply, &E::m_ieContactTypeV1, E::eContactTypeV1);
      if (nType == MT_RENAME_CONTACT)
        EchoElement(request, reply, &E::m_ieDisplayNameV1, E::eDisplayNameV1);
      else
        EchoElement(request, reply, &E::m_ieContactGroupNrV1, E::eContactGroupNrV1);
      break;
    case MT_CHARGE_INFO:
      InitServerMessage(reply, MT_CHARGE_INFO_REPLY, 1);
      PutPrice(reply, request.m_ieSessionTypeV1.nValue);
      m_log.Add("price " + std::to_string(request.m_ieSessionTypeV1.nValue) + " for " +
                std::string(request.m_ieDestinationV1.strDestination.GetString()) + " from " +
                std::string(request.m_ieSourceV3.strUserName.GetString()));
      break;
    case MT_USER_LOOKUP:
      // The answer goes straight to the asking window: the element returns
      // unchanged.
      InitServerMessage(reply, MT_USER_LOOKUP, 1);
      EchoElement(request, reply, &E::m_ieWindowMsgV1, E::eWindowMsgV1);
      PutElement(reply, &E::m_ieUserInfoV2, E::eUserInfoV2, BookEntry(request.m_ieUsernameV1.strText, 1, 3));
      break;
    default:
      return;
  }
  EchoQueryId(request, reply);
  link.Send(session, reply, true);
}

int CContactsHandler::ToOthersLoggedOn(CServerLink& link, const std::string& strUser,
                                       CVoipSignalingMessageV2& message) {
  int nSent = 0;
  for (TClientSession* pSession : link.LoggedOnSessions())
    if (pSession->strUser != strUser) nSent += link.Send(*pSession, message, true) ? 1 : 0;
  return nSent;
}

bool CContactsHandler::OnCommand(CServerLink& link, const std::string& strVerb, std::istream& args,
                                 std::vector<std::string>& reply) {
  std::string strUser;
  CVoipSignalingMessageV2 message;
  if (strVerb == "presence") {
    uint32_t nStatus = 0;
    args >> strUser >> nStatus;
    InitServerMessage(message, MT_CONTACT_STATUS);
    message.m_ieUserstatusV2.nStatus = nStatus;
    message.SetPresent(E::eUserstatusV2);
  } else if (strVerb == "picture") {
    uint32_t nChecksum = 0;
    args >> strUser >> nChecksum;
    InitServerMessage(message, MT_DISPLAY_PICTURE);
    message.m_ieDisplayPictureChecksumV1.nValue = nChecksum;
    message.SetPresent(E::eDisplayPictureChecksumV1);
  } else if (strVerb == "contact-changed") {
    std::string strCity;
    args >> strUser >> strCity;
    InitServerMessage(message, MT_CONTACT_MODIFIED);
    TUserInfo info = BookEntry(strUser.c_str(), 1, 3);
    info.strCity = strCity.c_str();
    PutElement(message, &E::m_ieUserInfoV2, E::eUserInfoV2, info);
  } else if (strVerb == "asks-approval") {
    args >> strUser;
    InitServerMessage(message, MT_CONTACT_INFO);
    PutElement(message, &E::m_ieUserInfoV2, E::eUserInfoV2, BookEntry(strUser.c_str(), 1, 101));
    message.m_ieApprovalTextV1.strText = "Hello, it is me";
    message.SetPresent(E::eApprovalTextV1);
  } else if (strVerb == "book-add") {
    std::string strContact;
    args >> strUser >> strContact;
    m_added[strUser].insert(strContact);
    InitServerMessage(message, MT_CONTACT_INFO);
    PutElement(message, &E::m_ieUserInfoV2, E::eUserInfoV2,
               BookEntry(strContact.c_str(), 1, BookStatus(link, strUser, strContact, kOffline)));
    message.m_ieUsernameV1.strText = strContact.c_str();
    message.SetPresent(E::eUsernameV1);
    int nSent = 0;
    for (TClientSession* pSession : link.LoggedOnSessions())
      if (pSession->strUser == strUser) nSent += link.Send(*pSession, message, true) ? 1 : 0;
    reply.push_back("ok " + std::to_string(nSent));
    return true;
  } else {
    return false;
  }
  // Every push names the contact it is about.
  message.m_ieUsernameV1.strText = strUser.c_str();
  message.SetPresent(E::eUsernameV1);
  // A user's own presence and picture are news to the others alone.
  const bool bAboutOthers = strVerb == "presence" || strVerb == "picture";
  reply.push_back("ok " + std::to_string(ToOthersLoggedOn(link, bAboutOthers ? strUser : std::string(), message)));
  return true;
}

}  // namespace loopop
