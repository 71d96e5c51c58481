// The mandatory elements of each message type, as a table of clauses. A
// clause applies under its condition (always, only when sending, on a
// result code, in some contexts, by the peer-to-peer flag) and then needs
// one of up to four elements. A message passes when every clause that
// applies to its type is met; a type without clauses always passes.
#include <algorithm>
#include <iterator>

#include "signalling/message.h"

namespace {

using M = CVoipSignalingMessageV2;

// How an element counts for a rule: present at all; once (the member flag
// of a repeatable element); once or several times (member or list flag).
enum class EHow : uint8_t { eNone, ePresent, eOne, eSome };

// One acceptable element of a clause. A slot left out of a clause's list is zero-initialised,
// which gives eNone, and Meets never accepts that.
struct TNeed {
  uint16_t nIe;
  EHow eHow;
};
// Has and One lead to the same test in Meets, the element's presence flag. They differ only in
// what the table tells its reader, while Some also accepts the list form.
constexpr TNeed Has(M::EIeType e) { return {e, EHow::ePresent}; }
constexpr TNeed One(M::EIeType e) { return {e, EHow::eOne}; }
constexpr TNeed Some(M::EIeType e) { return {e, EHow::eSome}; }

// Bits that can be combined; each bit that is set adds one more test which must hold. kAlways has
// no bits and so adds none. kResult1 with kResult31, or kPeer with kNotPeer, would make a clause
// that can never apply.
enum EWhen : uint8_t {
  kAlways = 0,
  kSending = 1,
  kResult1 = 2,
  kResult31 = 4,
  kPeer = 8,     // the header's peer-to-peer flag is set
  kNotPeer = 16,
};

// The flags and the contexts must both agree before a clause applies. The helpers below fill the
// fields by position, so their order here matters.
struct TCondition {
  uint8_t fWhen = kAlways;
  int8_t anContexts[2] = {0, 0};  // 0: any context
  bool bExcept = false;           // every context but these
};
constexpr TCondition When(uint8_t fWhen) { return {fWhen, {0, 0}, false}; }
// In(2, 7, kResult31) applies in context 2 or 7, and there only with result code 31. A b of 0
// leaves the second slot unused.
constexpr TCondition In(int8_t a, int8_t b = 0, uint8_t fWhen = kAlways) { return {fWhen, {a, b}, false}; }
// Except(10, kSending) applies when sending in a context other than 10. The flags are not reversed
// by the exception, only the context is.
constexpr TCondition Except(int8_t a, uint8_t fWhen = kAlways) { return {fWhen, {a, 0}, true}; }

// Entries of aAnyOf are alternatives, while separate clauses of one type must all be met.
// MT_LOGON, for example, needs ePasswordV1 and also one of eUserstatusV1 and eUserstatusV2: the
// first is a clause of its own, the other two share one.
struct TClause {
  int32_t nType;
  TCondition condition;
  TNeed aAnyOf[4];
};

// Shorthand for a clause that applies to its type whatever the direction, result, context or peer
// flag.
constexpr TCondition kAny = When(kAlways);

// Sorted by type.
constexpr TClause kClauses[] = {
    {MT_LOGON, kAny, {Has(M::ePasswordV1)}},
    {MT_LOGON, kAny, {Has(M::eUserstatusV1), Has(M::eUserstatusV2)}},
    {MT_LOGON, kAny, {Has(M::eProductInfoV1)}},
    {MT_LOGON, kAny, {Has(M::eProcessVersionV1)}},
    {MT_LOGON, When(kSending), {Has(M::eLogonMediaInfoV1)}},
    {MT_REGISTER, kAny, {Has(M::ePasswordV1)}},
    {MT_REGISTER, kAny, {Has(M::eProductInfoV1)}},
    {MT_REGISTER, Except(10), {Has(M::eProcessVersionV1)}},
    {MT_REGISTER, Except(10, kSending), {Has(M::eLogonMediaInfoV1)}},
    {MT_ADD_CONTACT, kAny, {One(M::eUsernameV1), One(M::eUserInfoV2)}},
    {MT_REMOVE_CONTACT, kAny, {One(M::eUserInfoV2)}},
    {MT_APPROVE_CONTACT, kAny, {One(M::eUsernameV1)}},
    {MT_SEARCH_USERS, kAny, {Has(M::eSearchInfoV1), Has(M::eSearchInfoV2), Has(M::eSearchInfoV3)}},
    {MT_SET_PROFILE, kAny, {One(M::eUserInfoV2)}},
    {MT_SET_PROFILE, When(kSending), {Has(M::eForwardInfoV1)}},
    {MT_MODIFY_CONTACT, kAny, {One(M::eUserInfoV2)}},
    {MT_MODIFY_CONTACT, kAny, {One(M::eUsernameV1)}},
    {MT_CHANGE_PASSWORD, kAny, {Has(M::ePasswordV1)}},
    {MT_SET_STATUS, kAny, {Has(M::eUserstatusV1), Has(M::eUserstatusV2)}},
    {MT_18, kAny, {One(M::eUsernameV1)}},
    {MT_SUBMIT_EMAIL, kAny, {Has(M::eEmailAddressV1), Has(M::eEmailAddressV2)}},
    {MT_MAIL_REQUEST, kAny, {Has(M::eMailRequestV1)}},
    {MT_SEND_CONTACTS, kAny, {Some(M::eUsernameV1), Some(M::eUserInfoV2)}},
    {MT_ADD_GROUP, kAny, {One(M::eContactGroupV1)}},
    {MT_MODIFY_GROUP, kAny, {One(M::eContactGroupV1)}},
    {MT_REMOVE_GROUP, kAny, {One(M::eContactGroupV1)}},
    {MT_RENAME_CONTACT, kAny, {One(M::eUsernameV1)}},
    {MT_RENAME_CONTACT, kAny, {Has(M::eDisplayNameV1)}},
    {MT_VERIFY_NUMBER, kAny, {Has(M::ePhoneNrInfoV1)}},
    {MT_MOVE_CONTACT, kAny, {One(M::eUsernameV1)}},
    {MT_MOVE_CONTACT, kAny, {Has(M::eContactTypeV1)}},
    {MT_MOVE_CONTACT, kAny, {Has(M::eContactGroupNrV1)}},
    {MT_VERIFY_NUMBER_CODE, kAny, {Has(M::ePhoneNrInfoV1)}},
    {MT_GUID, kAny, {Has(M::eGuidV1)}},
    {MT_LOGON_REPLY, kAny, {Has(M::eResultV1)}},
    {MT_LOGON_REPLY, When(kResult1), {One(M::eUserInfoV2)}},
    {MT_LOGON_REPLY, When(kResult1), {Has(M::eWxxInfoV1)}},
    {MT_LOGON_REPLY, When(kResult1), {Has(M::eHeartbeatIntervalV1)}},
    {MT_REGISTER_REPLY, kAny, {Has(M::eResultV1)}},
    {MT_REGISTER_REPLY, When(kResult1), {One(M::eUserInfoV2)}},
    {MT_REGISTER_REPLY, When(kResult1), {Has(M::eWxxInfoV1)}},
    {MT_REGISTER_REPLY, When(kResult1), {Has(M::eHeartbeatIntervalV1)}},
    {MT_ADD_CONTACT_REPLY, kAny, {Has(M::eResultV1)}},
    {MT_ADD_CONTACT_REPLY, kAny, {One(M::eUserInfoV2), One(M::eUsernameV1)}},
    {MT_REMOVE_CONTACT_REPLY, kAny, {Has(M::eResultV1)}},
    {MT_REMOVE_CONTACT_REPLY, kAny, {One(M::eUserInfoV2)}},
    {MT_CONTACT_INFO, kAny, {Some(M::eUserInfoV2)}},
    {MT_SEARCH_USERS_REPLY, kAny, {Has(M::eResultV1)}},
    {MT_SET_PROFILE_REPLY, kAny, {Has(M::eResultV1)}},
    {MT_SET_PROFILE_REPLY, When(kResult1), {One(M::eUserInfoV2)}},
    {MT_CONTACT_STATUS, kAny, {One(M::eUsernameV1)}},
    {MT_CONTACT_STATUS, kAny, {Has(M::eUserstatusV1), Has(M::eUserstatusV2)}},
    {MT_CONTACT_MODIFIED, kAny, {One(M::eUserInfoV2)}},
    {MT_MODIFY_CONTACT_REPLY, kAny, {Has(M::eResultV1)}},
    {MT_MODIFY_CONTACT_REPLY, kAny, {One(M::eUserInfoV2)}},
    {MT_CHANGE_PASSWORD_REPLY, kAny, {Has(M::eResultV1)}},
    {MT_CHANGE_PASSWORD_REPLY, When(kResult1), {Has(M::ePasswordV1)}},
    {MT_BALANCE, kAny, {Has(M::eBalanceV2), Has(M::eBalanceV3), Has(M::eBalanceV4), Has(M::eResultV1)}},
    {MT_SET_STATUS_REPLY, kAny, {Has(M::eResultV1)}},
    {MT_SET_STATUS_REPLY, kAny, {Has(M::eUserstatusV1), Has(M::eUserstatusV2)}},
    {MT_117, kAny, {Has(M::eResultV1)}},
    {MT_117, When(kResult1), {Has(M::ePasswordV1)}},
    {MT_118, kAny, {Has(M::eResultV1)}},
    {MT_118, When(kResult1), {One(M::eUserInfoV2)}},
    {MT_SUBMIT_EMAIL_REPLY, kAny, {Has(M::eResultV1)}},
    {MT_SUBMIT_EMAIL_REPLY, When(kResult1), {Has(M::eEmailAddressV1), Has(M::eEmailAddressV2)}},
    {MT_MAIL_REQUEST_REPLY, kAny, {Has(M::eResultV1)}},
    {MT_MAIL_REQUEST_REPLY, When(kResult1), {Has(M::eMailRequestV1)}},
    {MT_SEND_CONTACTS_REPLY, kAny, {Has(M::eResultV1)}},
    {MT_ADD_GROUP_REPLY, kAny, {Has(M::eResultV1)}},
    {MT_ADD_GROUP_REPLY, kAny, {One(M::eContactGroupV1)}},
    {MT_MODIFY_GROUP_REPLY, kAny, {Has(M::eResultV1)}},
    {MT_MODIFY_GROUP_REPLY, kAny, {One(M::eContactGroupV1)}},
    {MT_REMOVE_GROUP_REPLY, kAny, {Has(M::eResultV1)}},
    {MT_REMOVE_GROUP_REPLY, kAny, {One(M::eContactGroupV1)}},
    {MT_GROUP_LIST, kAny, {Some(M::eContactGroupV1)}},
    {MT_RENAME_CONTACT_REPLY, kAny, {One(M::eUsernameV1)}},
    {MT_RENAME_CONTACT_REPLY, kAny, {Has(M::eDisplayNameV1)}},
    {MT_RENAME_CONTACT_REPLY, kAny, {Has(M::eResultV1)}},
    {MT_VERIFY_NUMBER_REPLY, kAny, {Has(M::ePhoneNrInfoV1)}},
    {MT_VERIFY_NUMBER_REPLY, kAny, {Has(M::eResultV1)}},
    {MT_MOVE_CONTACT_REPLY, kAny, {One(M::eUsernameV1)}},
    {MT_MOVE_CONTACT_REPLY, kAny, {Has(M::eContactTypeV1)}},
    {MT_MOVE_CONTACT_REPLY, kAny, {Has(M::eContactGroupNrV1)}},
    {MT_MOVE_CONTACT_REPLY, kAny, {Has(M::eResultV1)}},
    {MT_VERIFY_NUMBER_CODE_REPLY, kAny, {Has(M::ePhoneNrInfoV1)}},
    {MT_VERIFY_NUMBER_CODE_REPLY, kAny, {Has(M::eResultV1)}},
    {MT_GUID_REPLY, kAny, {Has(M::eGuidV1)}},
    {MT_GUID_REPLY, kAny, {Has(M::eResultV1)}},
    {MT_ERROR, kAny, {Has(M::eResultV1)}},
    {MT_CONNECT, kAny, {Has(M::eCryptoKeyV1)}},
    {MT_CALL_SETUP, kAny, {Has(M::eDestinationV1)}},
    {MT_CALL_SETUP, kAny, {Has(M::eSourceV2), Has(M::eSourceV3)}},
    {MT_CALL_SETUP, kAny, {Has(M::eMediaInfoV2)}},
    {MT_CALL_SETUP, When(kPeer), {One(M::eUsernameV1)}},
    {MT_CALL_SETUP, When(kPeer), {Has(M::eCryptoKeyV1)}},
    {MT_CALL_SETUP, In(1), {Has(M::eCallIdV1)}},
    {MT_CALL_SETUP, In(1, 0, kNotPeer), {Has(M::eDateTimeV1)}},
    {MT_CALL_SETUP, In(2), {Has(M::eCallIdV1)}},
    {MT_CALL_SETUP, In(6), {Has(M::eCallIdV1)}},
    {MT_CALL_SETUP, In(6), {Has(M::eDateTimeV1)}},
    {MT_CALL_SETUP, In(6), {Has(M::eProductInfoV1)}},
    {MT_CALL_SETUP, In(6), {Has(M::eWxxInfoV1)}},
    {MT_CALL_SETUP, In(6), {Has(M::ePublicAddressV1)}},
    {MT_CALL_REPLY, kAny, {Has(M::eCallIdV1)}},
    {MT_CALL_REPLY, kAny, {Has(M::eResultV1)}},
    {MT_CALL_REPLY, When(kResult1), {Has(M::eMediaInfoV2)}},
    {MT_CALL_REPLY, In(2, 7, kResult31), {Has(M::eStartForwardInfoV1)}},
    {MT_CALL_REPLY, In(4, 6, kResult31), {Has(M::eForwardInfoV1)}},
    {MT_CALL_REPLY, In(4, 6, kResult31), {Has(M::eUserstatusV1), Has(M::eUserstatusV2)}},
    {MT_CALL_RINGING, kAny, {Has(M::eCallIdV1)}},
    {MT_CALL_CONNECT, kAny, {Has(M::eCallIdV1)}},
    {MT_CALL_RELEASE, kAny, {Has(M::eEndCauseV1)}},
    {MT_CALL_RELEASE, Except(7), {Has(M::eCallIdV1)}},
    {MT_CALL_RELEASE_COMPLETE, kAny, {Has(M::eCallIdV1)}},
    {MT_CALL_HOLD, kAny, {Has(M::eCallIdV1)}},
    {MT_CALL_RESUME, kAny, {Has(M::eCallIdV1)}},
    {MT_CALL_MEDIA_UPDATE, kAny, {Has(M::eCallIdV1)}},
    {MT_401, kAny, {Has(M::ePasswordV1)}},
    {MT_401, kAny, {Has(M::eUserstatusV1), Has(M::eUserstatusV2)}},
    {MT_401, kAny, {Has(M::eProductInfoV1)}},
    {MT_401, kAny, {Has(M::eProcessVersionV1)}},
    {MT_402, kAny, {Has(M::eUserstatusV1), Has(M::eUserstatusV2)}},
    {MT_403, kAny, {One(M::eUserInfoV2)}},
    {MT_404, kAny, {Has(M::eSessionInfoV1)}},
    {MT_405, kAny, {One(M::eUsernameV1)}},
    {MT_406, kAny, {Has(M::eResultV1)}},
    {MT_406, When(kResult1), {One(M::eUserInfoV2)}},
    {MT_408, kAny, {Has(M::eRavlinPhoneNrV1)}},
    {MT_409, kAny, {One(M::eUsernameV1), One(M::eUserInfoV2)}},
    {MT_410, kAny, {Has(M::eResultV1)}},
    {MT_410, kAny, {One(M::eUserInfoV2), One(M::eUsernameV1)}},
    {MT_411, kAny, {One(M::eUsernameV1)}},
    {MT_412, kAny, {One(M::eUsernameV1)}},
    {MT_414, kAny, {Has(M::eRavlinPhoneNrV1)}},
    {MT_502, kAny, {Has(M::eResultV1)}},
    {MT_502, When(kResult1), {One(M::eUserInfoV2)}},
    {MT_502, When(kResult1), {Has(M::ePasswordV1)}},
    {MT_502, When(kResult1), {Has(M::eProductInfoV1)}},
    {MT_502, When(kResult1), {Has(M::eWxxInfoV1)}},
    {MT_504, kAny, {Has(M::eResultV1)}},
    {MT_505, kAny, {Has(M::eWxxInfoV1)}},
    {MT_506, kAny, {Has(M::eResultV1)}},
    {MT_507, kAny, {Has(M::eRavlinPhoneNrV1)}},
    {MT_508, kAny, {Has(M::eResultV1)}},
    {MT_QUEUED_MESSAGE, kAny, {Has(M::eQueuedMessageV1), Has(M::eQueuedMessageV2)}},
    {MT_QUEUED_MESSAGE_ACK, kAny, {Has(M::eQueuedMessageV1), Has(M::eQueuedMessageV2)}},
    {MT_QUEUED_MESSAGE_ACK, kAny, {Has(M::eResultV1)}},
};

// Compares each clause with the one before it. Equal types may stand next to each other, which is
// how a type gets several clauses; their order among themselves does not change whether a message
// passes.
constexpr bool IsSortedByType() {
  for (size_t i = 1; i < std::size(kClauses); ++i)
    if (kClauses[i - 1].nType > kClauses[i].nType) return false;
  return true;
}
// ValidateMandatoryIEs finds a type's clauses by binary search. A clause out of order could be
// missed, and a message lacking its element would then pass, so a misplaced line stops the build
// instead. The order is by the numeric value of the MT_ constants, so changing one of those values
// can trip this too.
static_assert(IsSortedByType(), "the clauses must stay sorted by message type");

// What a clause's condition looks at in one message.
struct TFacts {
  // True when the message is being encoded; clauses marked kSending are skipped on decoding.
  bool bSending;
  int32_t nContext;
  // The 0 matches neither 1 nor 31, so clauses tied to a result code do not apply when that
  // element is absent. Where the result itself is required, a clause without a result condition
  // asks for it.
  uint32_t nResultCode;  // 0 without ResultV1
  bool bPeer;
};

// std::equal_range compares in both directions, clause with type and type with clause, hence the
// two overloads. Both look at nType alone, so all clauses of one type count as equal.
struct TByType {
  bool operator()(const TClause& a, int32_t b) const { return a.nType < b; }
  bool operator()(int32_t a, const TClause& b) const { return a < b.nType; }
};

// Each flag can only rule the clause out, so the set flags are joined by "and". The context is
// looked at last, once the flags have passed.
bool Applies(const TCondition& c, const TFacts& f) {
  if ((c.fWhen & kSending) && !f.bSending) return false;
  if ((c.fWhen & kResult1) && f.nResultCode != 1) return false;
  if ((c.fWhen & kResult31) && f.nResultCode != 31) return false;
  if ((c.fWhen & kPeer) && !f.bPeer) return false;
  if ((c.fWhen & kNotPeer) && f.bPeer) return false;
  // An empty first slot means no context test at all, and bExcept is then not looked at. A single
  // context therefore has to go in the first slot.
  if (c.anContexts[0] == 0) return true;
  // The second slot counts only when it is filled; otherwise its 0 would be compared as if it were
  // a context number.
  const bool bListed = f.nContext == c.anContexts[0] || (c.anContexts[1] != 0 && f.nContext == c.anContexts[1]);
  // For In(2, 7) in context 7, bListed is true and bExcept false, so the clause applies. For
  // Except(10), context 10 gives true against true and the clause is skipped, while context 3
  // gives false against true and it applies.
  return bListed != c.bExcept;
}

// Tells whether the message carries one acceptable element, in the form the clause allows. It
// looks at presence flags only, not at the element's content.
bool Meets(const M& m, const TNeed& need) {
  const auto e = static_cast<M::EIeType>(need.nIe);
  switch (need.eHow) {
    case EHow::ePresent:
    case EHow::eOne:
      return m.IsPresent(e);
    case EHow::eSome:
      // A repeatable element may be held as the single member or as a list, and either satisfies
      // the need. With One, a message that has only the list flag set does not pass.
      return m.IsPresent(e) || m.IsListPresent(e);
    case EHow::eNone:
      // An unused slot is never met. If it were, each clause with fewer than four alternatives
      // would pass for any message.
      break;
  }
  return false;
}

}  // namespace

// Checks the message against the clauses of its type and stops at the first one that is not met.
// The error is the same for a missing header and for any missing element, so it does not tell
// which one was lacking. bEncoding switches the kSending clauses on.
bool CVoipSignalingMessageV2::ValidateMandatoryIEs(bool bEncoding, int32_t nContext) {
  // The header comes first because the type and the peer flag are read from it below. It is
  // required even in the contexts that skip the table.
  if (!IsPresent(eHeaderV2)) return Fail(eSigMandatoryMissing);
  // In these three contexts a header is enough; no clause is looked at, whatever the type.
  if (nContext == 0 || nContext == 15 || nContext == 16) return true;

  // The values follow the field order of TFacts. The result code is read only if its element is
  // present, so a value left in an absent element cannot switch a clause on.
  const TFacts facts{bEncoding, nContext, IsPresent(eResultV1) ? m_ieResultV1.nCode : 0,
                     m_ieHeaderV2.bPeerToPeer};
  const int32_t nType = m_ieHeaderV2.nMessageType;
  // Gives the run of neighbouring clauses with this type. For a type that is not in the table the
  // run is empty, the loop does not start and the message passes.
  const auto range = std::equal_range(std::begin(kClauses), std::end(kClauses), nType, TByType{});
  for (auto it = range.first; it != range.second; ++it) {
    // A clause that does not apply is passed over, not failed. An MT_LOGON_REPLY with result code
    // 5 needs only eResultV1; with code 1 it also needs eUserInfoV2, eWxxInfoV1 and
    // eHeartbeatIntervalV1.
    if (!Applies(it->condition, facts)) continue;
    // Goes through all four slots, empty ones included, and fails only if none is met. MT_BALANCE
    // fills all four: any of three balance elements will do, or eResultV1 alone.
    if (std::none_of(std::begin(it->aAnyOf), std::end(it->aAnyOf),
                     [this](const TNeed& need) { return Meets(*this, need); }))
      return Fail(eSigMandatoryMissing);
  }
  return true;
}
