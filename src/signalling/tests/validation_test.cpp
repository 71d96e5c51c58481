// The mandatory elements of the message types, checked as one table of
// messages: which flags are set, the context, sending or receiving, the
// peer flag and the result code.
#include "signalling/message.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "signalling/tests/wire_bytes.h"

using namespace SigTest;

namespace {

struct TCase {
  const char* pszName;
  int32_t nType;
  int32_t nContext;
  bool bSending;
  bool bPeer;
  uint32_t nResult;  // 0: no ResultV1
  std::vector<M::EIeType> members;
  std::vector<M::EIeType> lists;
  bool bPasses;
};

constexpr bool kSend = true;
constexpr bool kRecv = false;

const M::EIeType kLogonSet[] = {M::ePasswordV1, M::eUserstatusV2, M::eProductInfoV1, M::eProcessVersionV1};

std::vector<M::EIeType> With(std::initializer_list<M::EIeType> a, std::initializer_list<M::EIeType> b = {}) {
  std::vector<M::EIeType> v(a);
  v.insert(v.end(), b);
  return v;
}
std::vector<M::EIeType> Logon(std::initializer_list<M::EIeType> more = {}) {
  std::vector<M::EIeType> v(std::begin(kLogonSet), std::end(kLogonSet));
  v.insert(v.end(), more);
  return v;
}

const std::vector<M::EIeType> kPeerSetup = {M::eDestinationV1, M::eSourceV3, M::eMediaInfoV2, M::eUsernameV1,
                                            M::eCryptoKeyV1};
const std::vector<M::EIeType> kServerSetup = {M::eDestinationV1, M::eSourceV3, M::eMediaInfoV2};

}  // namespace

TEST(SignallingValidation, MandatoryElementsByTypeAndContext) {
  using V = std::vector<M::EIeType>;
  const TCase aCases[] = {
      // No per-type check in contexts 0, 15 and 16; types without a rule pass.
      {"logon, context 0", MT_LOGON, 0, kSend, false, 0, {}, {}, true},
      {"logon, context 15", MT_LOGON, 15, kRecv, false, 0, {}, {}, true},
      {"logon, context 16", MT_LOGON, 16, kRecv, false, 0, {}, {}, true},
      {"unlisted type 999", 999, 2, kRecv, false, 0, {}, {}, true},
      {"unlisted type 119", 119, 1, kSend, false, 0, {}, {}, true},
      {"unlisted type 413", 413, 2, kRecv, false, 0, {}, {}, true},
      {"type without rule 310", MT_SESSION_DATA, 12, kSend, true, 0, {}, {}, true},
      // Rules that ask more of a message being sent.
      {"logon received without media info", MT_LOGON, 2, kRecv, false, 0, Logon(), {}, true},
      {"logon sent without media info", MT_LOGON, 1, kSend, false, 0, Logon(), {}, false},
      {"logon sent with media info", MT_LOGON, 1, kSend, false, 0, Logon({M::eLogonMediaInfoV1}), {}, true},
      {"logon with the older status", MT_LOGON, 2, kRecv, false, 0,
       V{M::ePasswordV1, M::eUserstatusV1, M::eProductInfoV1, M::eProcessVersionV1}, {}, true},
      {"logon without a password", MT_LOGON, 2, kRecv, false, 0,
       V{M::eUserstatusV2, M::eProductInfoV1, M::eProcessVersionV1}, {}, false},
      {"register sent without media info", MT_REGISTER, 1, kSend, false, 0,
       V{M::ePasswordV1, M::eProductInfoV1, M::eProcessVersionV1}, {}, false},
      {"register in context 10", MT_REGISTER, 10, kSend, false, 0, V{M::ePasswordV1, M::eProductInfoV1}, {}, true},
      {"set profile sent without forwarding", MT_SET_PROFILE, 1, kSend, false, 0, V{M::eUserInfoV2}, {}, false},
      {"set profile received without forwarding", MT_SET_PROFILE, 2, kRecv, false, 0, V{M::eUserInfoV2}, {}, true},
      // One element against one or several.
      {"add contact with one user name", MT_ADD_CONTACT, 1, kSend, false, 0, V{M::eUsernameV1}, {}, true},
      {"add contact with a list of user names", MT_ADD_CONTACT, 2, kRecv, false, 0, {}, V{M::eUsernameV1}, false},
      {"add contact with one user record", MT_ADD_CONTACT, 1, kSend, false, 0, V{M::eUserInfoV2}, {}, true},
      {"send contacts with several records", MT_SEND_CONTACTS, 1, kSend, false, 0, {}, V{M::eUserInfoV2}, true},
      {"send contacts with nothing", MT_SEND_CONTACTS, 1, kSend, false, 0, {}, {}, false},
      {"contact info with a list", MT_CONTACT_INFO, 2, kRecv, false, 0, {}, V{M::eUserInfoV2}, true},
      {"group list with one group", MT_GROUP_LIST, 2, kRecv, false, 0, V{M::eContactGroupV1}, {}, true},
      {"modify group with a list", MT_MODIFY_GROUP, 1, kSend, false, 0, {}, V{M::eContactGroupV1}, false},
      {"remove group with one group", MT_REMOVE_GROUP, 1, kSend, false, 0, V{M::eContactGroupV1}, {}, true},
      {"move contact missing its type", MT_MOVE_CONTACT, 1, kSend, false, 0,
       V{M::eUsernameV1, M::eContactGroupNrV1}, {}, false},
      {"search with the oldest criteria", MT_SEARCH_USERS, 2, kRecv, false, 0, V{M::eSearchInfoV1}, {}, true},
      // Result codes.
      {"logon reply, result 2 alone", MT_LOGON_REPLY, 2, kRecv, false, 2, {}, {}, true},
      {"logon reply, result 1 alone", MT_LOGON_REPLY, 2, kRecv, false, 1, {}, {}, false},
      {"logon reply, result 1 complete", MT_LOGON_REPLY, 2, kRecv, false, 1,
       V{M::eUserInfoV2, M::eWxxInfoV1, M::eHeartbeatIntervalV1}, {}, true},
      {"logon reply without a result", MT_LOGON_REPLY, 2, kRecv, false, 0,
       V{M::eUserInfoV2, M::eWxxInfoV1, M::eHeartbeatIntervalV1}, {}, false},
      {"register reply as logon reply", MT_REGISTER_REPLY, 2, kRecv, false, 1, V{M::eUserInfoV2, M::eWxxInfoV1}, {},
       false},
      {"modify contact reply needs a record on any result", MT_MODIFY_CONTACT_REPLY, 2, kRecv, false, 2, {}, {},
       false},
      {"balance with a result only", MT_BALANCE, 2, kRecv, false, 3, {}, {}, true},
      {"balance with BalanceV3 only", MT_BALANCE, 2, kRecv, false, 0, V{M::eBalanceV3}, {}, true},
      {"balance with nothing", MT_BALANCE, 2, kRecv, false, 0, {}, {}, false},
      {"password reply on result 1", MT_CHANGE_PASSWORD_REPLY, 2, kRecv, false, 1, {}, {}, false},
      {"queued message ack without result", MT_QUEUED_MESSAGE_ACK, 1, kSend, false, 0, V{M::eQueuedMessageV2}, {},
       false},
      {"queued message ack with result", MT_QUEUED_MESSAGE_ACK, 1, kSend, false, 1, V{M::eQueuedMessageV1}, {}, true},
      // Call set-up by route and context.
      {"setup peer to peer, context 12", MT_CALL_SETUP, 12, kSend, true, 0, kPeerSetup, {}, true},
      {"setup peer to peer, context 1", MT_CALL_SETUP, 1, kSend, true, 0, kPeerSetup, {}, false},
      {"setup peer to peer, context 1 with call id", MT_CALL_SETUP, 1, kSend, true, 0,
       With({M::eDestinationV1, M::eSourceV3, M::eMediaInfoV2, M::eUsernameV1, M::eCryptoKeyV1, M::eCallIdV1}), {},
       true},
      {"setup peer to peer without a key", MT_CALL_SETUP, 12, kSend, true, 0,
       V{M::eDestinationV1, M::eSourceV3, M::eMediaInfoV2, M::eUsernameV1}, {}, false},
      {"setup to server, context 1, call id only", MT_CALL_SETUP, 1, kSend, false, 0,
       With({M::eDestinationV1, M::eSourceV3, M::eMediaInfoV2}, {M::eCallIdV1}), {}, false},
      {"setup to server, context 1, with date", MT_CALL_SETUP, 1, kSend, false, 0,
       With({M::eDestinationV1, M::eSourceV3, M::eMediaInfoV2}, {M::eCallIdV1, M::eDateTimeV1}), {}, true},
      {"setup received, call id without date", MT_CALL_SETUP, 2, kRecv, false, 0,
       With({M::eDestinationV1, M::eSourceV2, M::eMediaInfoV2}, {M::eCallIdV1}), {}, true},
      {"setup received without call id", MT_CALL_SETUP, 2, kRecv, false, 0, kServerSetup, {}, false},
      {"setup received with only SourceV1", MT_CALL_SETUP, 2, kRecv, false, 0,
       V{M::eDestinationV1, M::eSourceV1, M::eMediaInfoV2, M::eCallIdV1}, {}, false},
      {"setup in context 6", MT_CALL_SETUP, 6, kRecv, false, 0,
       With({M::eDestinationV1, M::eSourceV3, M::eMediaInfoV2},
            {M::eCallIdV1, M::eDateTimeV1, M::eProductInfoV1, M::eWxxInfoV1}),
       {}, false},
      // Call reply by result code and context.
      {"call reply result 3", MT_CALL_REPLY, 2, kRecv, false, 3, V{M::eCallIdV1}, {}, true},
      {"call reply result 1 without media", MT_CALL_REPLY, 2, kRecv, false, 1, V{M::eCallIdV1}, {}, false},
      {"call reply result 31 without forward info", MT_CALL_REPLY, 2, kRecv, false, 31, V{M::eCallIdV1}, {}, false},
      {"call reply result 31 with forward info", MT_CALL_REPLY, 2, kRecv, false, 31,
       V{M::eCallIdV1, M::eStartForwardInfoV1}, {}, true},
      {"call reply result 31 in context 4", MT_CALL_REPLY, 4, kRecv, false, 31,
       V{M::eCallIdV1, M::eForwardInfoV1, M::eUserstatusV1}, {}, true},
      {"call reply result 31 sent peer to peer", MT_CALL_REPLY, 12, kSend, true, 31, V{M::eCallIdV1}, {}, true},
      {"release without call id", MT_CALL_RELEASE, 2, kRecv, false, 0, V{M::eEndCauseV1}, {}, false},
      {"release without call id, context 7", MT_CALL_RELEASE, 7, kRecv, false, 0, V{M::eEndCauseV1}, {}, true},
      {"connect without key", MT_CONNECT, 1, kSend, false, 0, {}, {}, false},
      {"type known by its rule only", MT_502, 2, kRecv, false, 1,
       V{M::eUserInfoV2, M::ePasswordV1, M::eProductInfoV1, M::eWxxInfoV1}, {}, true},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszName);
    M m;
    m.m_ieHeaderV2.nMessageType = c.nType;
    m.m_ieHeaderV2.bPeerToPeer = c.bPeer;
    m.SetPresent(M::eHeaderV2);
    if (c.nResult) {
      m.m_ieResultV1.nCode = c.nResult;
      m.SetPresent(M::eResultV1);
    }
    for (auto e : c.members) m.SetPresent(e);
    for (auto e : c.lists) m.SetListPresent(e);
    EXPECT_EQ(c.bPasses, m.ValidateMandatoryIEs(c.bSending, c.nContext));
    EXPECT_EQ(c.bPasses ? 0u : uint32_t(eSigMandatoryMissing), m.GetErrorCode());
  }
}

// The codec runs the check on both ends: a refused message is not written,
// and a received one that fails is not completed by the later fills.
TEST(SignallingValidation, CodecChecksBothWays) {
  M noHeader;
  const Bytes onlyTick = Bytes{0} + Ie(M::eTickCountV1, U32(5));
  for (int32_t nContext : {0, 15, 16, 2}) {
    EXPECT_FALSE(noHeader.Decode(nContext, onlyTick.data(), uint32_t(onlyTick.size()), true));
    EXPECT_EQ(uint32_t(eSigMandatoryMissing), noHeader.GetErrorCode());
  }

  const Bytes setupWithMediaV1 = Frame(MT_CALL_SETUP, Ie(M::eDestinationV1, U16(2) + Text("123")) +
                                                          Ie(M::eSourceV2, U16(1) + Text("me") + Hex("00 0000")) +
                                                          Ie(M::eMediaInfoV1, Bytes(44, 0)) +
                                                          Ie(M::eCallIdV1, Hex("01 00000004")));
  M received;
  EXPECT_TRUE(received.Decode(eContextReceived, setupWithMediaV1.data(), uint32_t(setupWithMediaV1.size()), true));

  const Bytes setupWithSourceV1 = Frame(MT_CALL_SETUP, Ie(M::eDestinationV1, U16(2) + Text("123")) +
                                                           Ie(M::eSourceV1, U16(1) + Text("me") + Hex("00")) +
                                                           Ie(M::eMediaInfoV2, Bytes(48, 0)) +
                                                           Ie(M::eCallIdV1, Hex("01 00000004")));
  M refused;
  EXPECT_FALSE(refused.Decode(eContextReceived, setupWithSourceV1.data(), uint32_t(setupWithSourceV1.size()), true));
  EXPECT_EQ(uint32_t(eSigMandatoryMissing), refused.GetErrorCode());
  EXPECT_FALSE(refused.IsPresent(M::eSourceV3));
  EXPECT_TRUE(refused.IsPresent(M::eSourceV1));  // kept for the dump
}
