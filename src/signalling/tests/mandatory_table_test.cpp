// The whole mandatory-element table of the protocol as data, checked rule
// by rule: for every type, context, direction, route and result code the
// message with what its rule asks passes, each alternative of a choice
// passes on its own, and leaving out any one asked-for element (or giving a
// list where one element is asked for) makes it fail.
#include "signalling/message.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using M = CVoipSignalingMessageV2;

// One or several: the member or the list; one: the member only.
enum class ECount { ePresent, eOne, eSome };
struct TNeed {
  M::EIeType e;
  ECount count;
};
TNeed P(M::EIeType e) { return {e, ECount::ePresent}; }
TNeed One(M::EIeType e) { return {e, ECount::eOne}; }
TNeed Some(M::EIeType e) { return {e, ECount::eSome}; }

// When a requirement applies.
struct TWhen {
  bool bSendingOnly = false;
  uint32_t nResult = 0;              // 0: whatever the result
  std::vector<int32_t> contexts;     // empty: every context
  bool bOtherContexts = false;       // every context but the listed ones
  int nPeer = -1;                    // -1 either route, 0 through the server, 1 peer to peer
};
TWhen Always() { return {}; }
TWhen Sending() { return {true}; }
TWhen OnResult(uint32_t n, std::vector<int32_t> contexts = {}) { return {false, n, std::move(contexts)}; }
TWhen InContext(std::vector<int32_t> contexts, int nPeer = -1) { return {false, 0, std::move(contexts), false, nPeer}; }
TWhen OutsideContext(std::vector<int32_t> contexts, bool bSendingOnly = false) {
  return {bSendingOnly, 0, std::move(contexts), true};
}
TWhen PeerToPeer() { return {false, 0, {}, false, 1}; }

// Each alternative is a set of elements that must all be there.
struct TRequirement {
  TWhen when;
  std::vector<std::vector<TNeed>> anyOf;
};
TRequirement All(std::vector<TNeed> needs, TWhen when = Always()) { return {when, {std::move(needs)}}; }
TRequirement Either(std::vector<std::vector<TNeed>> anyOf, TWhen when = Always()) {
  return {when, std::move(anyOf)};
}

struct TRule {
  int32_t nType;
  std::vector<TRequirement> requirements;
};

const TRequirement kStatus = Either({{P(M::eUserstatusV1)}, {P(M::eUserstatusV2)}});
const TRequirement kResult = All({P(M::eResultV1)});

// The table, type by type, as the protocol gives it.
std::vector<TRule> Rules() {
  const auto logonLike = [](int32_t nType) {
    return TRule{nType, {All({P(M::ePasswordV1)}), kStatus, All({P(M::eProductInfoV1)}), All({P(M::eProcessVersionV1)})}};
  };
  TRule logon = logonLike(MT_LOGON);
  logon.requirements.push_back(All({P(M::eLogonMediaInfoV1)}, Sending()));
  const auto logonReply = [](int32_t nType) {
    return TRule{nType, {kResult, All({One(M::eUserInfoV2), P(M::eWxxInfoV1), P(M::eHeartbeatIntervalV1)}, OnResult(1))}};
  };
  const auto resultThen = [](int32_t nType, std::vector<TNeed> onSuccess) {
    return TRule{nType, {kResult, All(std::move(onSuccess), OnResult(1))}};
  };
  const auto only = [](int32_t nType, std::vector<TNeed> needs) { return TRule{nType, {All(std::move(needs))}}; };
  const TRequirement userOrRecord = Either({{One(M::eUsernameV1)}, {One(M::eUserInfoV2)}});

  return {
      logon,
      {MT_REGISTER,
       {All({P(M::ePasswordV1), P(M::eProductInfoV1)}, InContext({10})),
        All({P(M::ePasswordV1), P(M::eProductInfoV1), P(M::eProcessVersionV1)}, OutsideContext({10})),
        All({P(M::eLogonMediaInfoV1)}, OutsideContext({10}, true))}},
      {MT_ADD_CONTACT, {userOrRecord}},
      only(MT_REMOVE_CONTACT, {One(M::eUserInfoV2)}),
      only(MT_APPROVE_CONTACT, {One(M::eUsernameV1)}),
      {MT_SEARCH_USERS, {Either({{P(M::eSearchInfoV1)}, {P(M::eSearchInfoV2)}, {P(M::eSearchInfoV3)}})}},
      {MT_SET_PROFILE, {All({One(M::eUserInfoV2)}), All({P(M::eForwardInfoV1)}, Sending())}},
      only(MT_MODIFY_CONTACT, {One(M::eUserInfoV2), One(M::eUsernameV1)}),
      only(MT_CHANGE_PASSWORD, {P(M::ePasswordV1)}),
      {MT_SET_STATUS, {kStatus}},
      only(MT_18, {One(M::eUsernameV1)}),
      {MT_SUBMIT_EMAIL, {Either({{P(M::eEmailAddressV1)}, {P(M::eEmailAddressV2)}})}},
      only(MT_MAIL_REQUEST, {P(M::eMailRequestV1)}),
      {MT_SEND_CONTACTS, {Either({{Some(M::eUsernameV1)}, {Some(M::eUserInfoV2)}})}},
      only(MT_ADD_GROUP, {One(M::eContactGroupV1)}),
      only(MT_MODIFY_GROUP, {One(M::eContactGroupV1)}),
      only(MT_REMOVE_GROUP, {One(M::eContactGroupV1)}),
      only(MT_RENAME_CONTACT, {One(M::eUsernameV1), P(M::eDisplayNameV1)}),
      only(MT_VERIFY_NUMBER, {P(M::ePhoneNrInfoV1)}),
      only(MT_MOVE_CONTACT, {One(M::eUsernameV1), P(M::eContactTypeV1), P(M::eContactGroupNrV1)}),
      only(MT_VERIFY_NUMBER_CODE, {P(M::ePhoneNrInfoV1)}),
      only(MT_GUID, {P(M::eGuidV1)}),
      logonReply(MT_LOGON_REPLY),
      logonReply(MT_REGISTER_REPLY),
      {MT_ADD_CONTACT_REPLY, {kResult, userOrRecord}},
      only(MT_REMOVE_CONTACT_REPLY, {P(M::eResultV1), One(M::eUserInfoV2)}),
      only(MT_CONTACT_INFO, {Some(M::eUserInfoV2)}),
      only(MT_SEARCH_USERS_REPLY, {P(M::eResultV1)}),
      resultThen(MT_SET_PROFILE_REPLY, {One(M::eUserInfoV2)}),
      {MT_CONTACT_STATUS, {All({One(M::eUsernameV1)}), kStatus}},
      only(MT_CONTACT_MODIFIED, {One(M::eUserInfoV2)}),
      only(MT_MODIFY_CONTACT_REPLY, {P(M::eResultV1), One(M::eUserInfoV2)}),
      resultThen(MT_CHANGE_PASSWORD_REPLY, {P(M::ePasswordV1)}),
      {MT_BALANCE, {Either({{P(M::eBalanceV2)}, {P(M::eBalanceV3)}, {P(M::eBalanceV4)}, {P(M::eResultV1)}})}},
      {MT_SET_STATUS_REPLY, {kResult, kStatus}},
      resultThen(MT_117, {P(M::ePasswordV1)}),
      resultThen(MT_118, {One(M::eUserInfoV2)}),
      {MT_SUBMIT_EMAIL_REPLY,
       {kResult, Either({{P(M::eEmailAddressV1)}, {P(M::eEmailAddressV2)}}, OnResult(1))}},
      resultThen(MT_MAIL_REQUEST_REPLY, {P(M::eMailRequestV1)}),
      only(MT_SEND_CONTACTS_REPLY, {P(M::eResultV1)}),
      only(MT_ADD_GROUP_REPLY, {P(M::eResultV1), One(M::eContactGroupV1)}),
      only(MT_MODIFY_GROUP_REPLY, {P(M::eResultV1), One(M::eContactGroupV1)}),
      only(MT_REMOVE_GROUP_REPLY, {P(M::eResultV1), One(M::eContactGroupV1)}),
      only(MT_GROUP_LIST, {Some(M::eContactGroupV1)}),
      only(MT_RENAME_CONTACT_REPLY, {One(M::eUsernameV1), P(M::eDisplayNameV1), P(M::eResultV1)}),
      only(MT_VERIFY_NUMBER_REPLY, {P(M::ePhoneNrInfoV1), P(M::eResultV1)}),
      only(MT_MOVE_CONTACT_REPLY,
           {One(M::eUsernameV1), P(M::eContactTypeV1), P(M::eContactGroupNrV1), P(M::eResultV1)}),
      only(MT_VERIFY_NUMBER_CODE_REPLY, {P(M::ePhoneNrInfoV1), P(M::eResultV1)}),
      only(MT_GUID_REPLY, {P(M::eGuidV1), P(M::eResultV1)}),
      only(MT_ERROR, {P(M::eResultV1)}),
      only(MT_CONNECT, {P(M::eCryptoKeyV1)}),
      {MT_CALL_SETUP,
       {All({P(M::eDestinationV1)}), Either({{P(M::eSourceV2)}, {P(M::eSourceV3)}}), All({P(M::eMediaInfoV2)}),
        All({One(M::eUsernameV1), P(M::eCryptoKeyV1)}, PeerToPeer()),
        All({P(M::eCallIdV1)}, InContext({1})),
        All({P(M::eDateTimeV1)}, InContext({1}, 0)),
        All({P(M::eCallIdV1)}, InContext({2})),
        All({P(M::eCallIdV1), P(M::eDateTimeV1), P(M::eProductInfoV1), P(M::eWxxInfoV1), P(M::ePublicAddressV1)},
            InContext({6}))}},
      {MT_CALL_REPLY,
       {All({P(M::eCallIdV1), P(M::eResultV1)}), All({P(M::eMediaInfoV2)}, OnResult(1)),
        All({P(M::eStartForwardInfoV1)}, OnResult(31, {2, 7})), All({P(M::eForwardInfoV1)}, OnResult(31, {4, 6})),
        Either({{P(M::eUserstatusV1)}, {P(M::eUserstatusV2)}}, OnResult(31, {4, 6}))}},
      only(MT_CALL_RINGING, {P(M::eCallIdV1)}),
      only(MT_CALL_CONNECT, {P(M::eCallIdV1)}),
      {MT_CALL_RELEASE, {All({P(M::eEndCauseV1)}), All({P(M::eCallIdV1)}, OutsideContext({7}))}},
      only(MT_CALL_RELEASE_COMPLETE, {P(M::eCallIdV1)}),
      only(MT_CALL_HOLD, {P(M::eCallIdV1)}),
      only(MT_CALL_RESUME, {P(M::eCallIdV1)}),
      only(MT_CALL_MEDIA_UPDATE, {P(M::eCallIdV1)}),
      logonLike(MT_401),
      {MT_402, {kStatus}},
      only(MT_403, {One(M::eUserInfoV2)}),
      only(MT_404, {P(M::eSessionInfoV1)}),
      only(MT_405, {One(M::eUsernameV1)}),
      resultThen(MT_406, {One(M::eUserInfoV2)}),
      only(MT_408, {P(M::eRavlinPhoneNrV1)}),
      {MT_409, {userOrRecord}},
      {MT_410, {kResult, Either({{One(M::eUserInfoV2)}, {One(M::eUsernameV1)}})}},
      only(MT_411, {One(M::eUsernameV1)}),
      only(MT_412, {One(M::eUsernameV1)}),
      only(MT_414, {P(M::eRavlinPhoneNrV1)}),
      resultThen(MT_502, {One(M::eUserInfoV2), P(M::ePasswordV1), P(M::eProductInfoV1), P(M::eWxxInfoV1)}),
      only(MT_504, {P(M::eResultV1)}),
      only(MT_505, {P(M::eWxxInfoV1)}),
      only(MT_506, {P(M::eResultV1)}),
      only(MT_507, {P(M::eRavlinPhoneNrV1)}),
      only(MT_508, {P(M::eResultV1)}),
      {MT_QUEUED_MESSAGE, {Either({{P(M::eQueuedMessageV1)}, {P(M::eQueuedMessageV2)}})}},
      {MT_QUEUED_MESSAGE_ACK, {Either({{P(M::eQueuedMessageV1)}, {P(M::eQueuedMessageV2)}}), kResult}},
  };
}

// Types the table lists without mandatory elements.
const int32_t kTypesWithoutRule[] = {
    MT_HEARTBEAT,        MT_LOGOFF,          MT_17,          MT_STATISTICS,      MT_SMS,
    MT_SMS_REPLY,        MT_CHARGE_INFO,     MT_DISPLAY_PICTURE, MT_HEARTBEAT_REPLY, MT_LOGOFF_REPLY,
    MT_LOGGED_ON_ELSEWHERE, MT_SERVER_TEXT,  MT_KEEPALIVE,   MT_CHARGE_INFO_REPLY, MT_SESSION_DATA,
    MT_CALL_SESSION_INFO, MT_FILE_START,     MT_FILE_ANSWER, MT_FILE_CANCEL,     MT_FILE_DATA,
    MT_FILE_DATA_ACK,    MT_407,             MT_USER_LOOKUP, MT_503,             MT_601,
    MT_BONUS_QUERY,      MT_BONUS_REPLY};

struct TScenario {
  int32_t nContext;
  bool bSending;
  bool bPeer;
  uint32_t nResult;  // the code ResultV1 carries when the message has one
};

std::string Describe(const TRule& rule, const TScenario& s) {
  return "type " + std::to_string(rule.nType) + ", context " + std::to_string(s.nContext) +
         (s.bSending ? ", sending" : ", receiving") + (s.bPeer ? ", peer to peer" : "") + ", result " +
         std::to_string(s.nResult);
}

bool Applies(const TWhen& when, const TScenario& s) {
  if (when.bSendingOnly && !s.bSending) return false;
  if (when.nResult && when.nResult != s.nResult) return false;
  if (when.nPeer >= 0 && bool(when.nPeer) != s.bPeer) return false;
  if (!when.contexts.empty()) {
    bool bListed = false;
    for (int32_t n : when.contexts) bListed |= n == s.nContext;
    if (bListed == when.bOtherContexts) return false;
  }
  return true;
}

// A message of the scenario holding exactly the given elements.
bool Passes(const TRule& rule, const TScenario& s, const std::vector<TNeed>& held) {
  M m;
  m.m_ieHeaderV2.nMessageType = rule.nType;
  m.m_ieHeaderV2.bPeerToPeer = s.bPeer;
  m.SetPresent(M::eHeaderV2);
  m.m_ieResultV1.nCode = s.nResult;
  for (const TNeed& need : held) {
    if (need.count == ECount::eSome)
      m.SetListPresent(need.e);  // several: only the list
    else
      m.SetPresent(need.e);
  }
  const bool bPasses = m.ValidateMandatoryIEs(s.bSending, s.nContext);
  EXPECT_EQ(bPasses ? 0u : uint32_t(eSigMandatoryMissing), m.GetErrorCode());
  return bPasses;
}

TEST(SignallingMandatoryTable, EveryRuleAsksForItsElementsAndNoMore) {
  for (const TRule& rule : Rules()) {
    std::set<int32_t> contexts = {1, 2, 3, 12};
    for (const TRequirement& r : rule.requirements) contexts.insert(r.when.contexts.begin(), r.when.contexts.end());
    for (int32_t nContext : contexts)
      for (bool bSending : {false, true})
        for (bool bPeer : {false, true})
          for (uint32_t nResult : {1u, 2u, 31u}) {
            const TScenario s{nContext, bSending, bPeer, nResult};
            SCOPED_TRACE(Describe(rule, s));
            // The first alternative of every requirement that applies.
            std::vector<const TRequirement*> applied;
            std::vector<TNeed> held;
            for (const TRequirement& r : rule.requirements) {
              if (!Applies(r.when, s)) continue;
              applied.push_back(&r);
              held.insert(held.end(), r.anyOf[0].begin(), r.anyOf[0].end());
            }
            ASSERT_TRUE(Passes(rule, s, held));
            // Each asked-for element counts: without it, or as a list where
            // one is asked for, the message fails. Elements asked for twice
            // are left out together.
            for (const TNeed& need : held) {
              std::vector<TNeed> less;
              for (const TNeed& other : held)
                if (other.e != need.e) less.push_back(other);
              EXPECT_FALSE(Passes(rule, s, less)) << "without " << M::GetIETypeName(need.e).GetString();
              if (need.count == ECount::eOne) {
                less.push_back(Some(need.e));
                EXPECT_FALSE(Passes(rule, s, less)) << "as a list " << M::GetIETypeName(need.e).GetString();
              }
            }
            // Every other alternative meets its requirement alone.
            for (const TRequirement* pRequirement : applied) {
              for (size_t a = 1; a < pRequirement->anyOf.size(); ++a) {
                std::vector<TNeed> swapped;
                for (const TRequirement* pOther : applied) {
                  const auto& chosen = pOther == pRequirement ? pOther->anyOf[a] : pOther->anyOf[0];
                  swapped.insert(swapped.end(), chosen.begin(), chosen.end());
                }
                EXPECT_TRUE(Passes(rule, s, swapped)) << "alternative " << a;
              }
            }
          }
  }
}

TEST(SignallingMandatoryTable, TypesWithoutRulesAndContextsWithoutChecksPassWithTheHeaderAlone) {
  for (int32_t nType : kTypesWithoutRule)
    for (int32_t nContext : {1, 2, 12})
      EXPECT_TRUE(Passes({nType, {}}, {nContext, true, false, 1}, {})) << nType;
  for (const TRule& rule : Rules())
    for (int32_t nContext : {0, 15, 16})
      for (bool bSending : {false, true})
        EXPECT_TRUE(Passes(rule, {nContext, bSending, false, 1}, {})) << rule.nType << " in context " << nContext;
}

}  // namespace
