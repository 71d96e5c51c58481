/*
 * Builds the request of a directory search from the dialog's fields and decides what each answer
 * to it means. An answer takes two steps: ReadSearchReply draws the facts from the message, the
 * caller adds the listed count and the e-mail flag, and ClassifySearchReply maps them to one
 * outcome. Nothing here keeps state, so the caller passes in whether a search runs and its request
 * id.
 */
#include "dialogs/search_criteria.h"

#include <iterator>

#include "signalling/message.h"

namespace {

struct TAgeBand {
  int32_t nLowest;
  int32_t nHighest;
};

constexpr int32_t kNoUpperAge = 65535;
// Band n is entry n - 1, so band 3 gives 28 to 32; the order must match the age list the dialog
// fills.
constexpr TAgeBand kAgeBands[] = {{20, 23}, {24, 27}, {28, 32}, {33, 39}, {40, 49}, {50, kNoUpperAge}};

bool HasBroadCriterion(const TSearchCriteria& c) {
  return !c.strText.IsEmpty() || !c.strState.IsEmpty() || !c.strCity.IsEmpty() || c.nCountry != 0 ||
         c.nLanguage != 0;
}

}  // namespace

void AgeBandLimits(int32_t nBand, int32_t& nLowest, int32_t& nHighest) {
  if (nBand >= 1 && nBand <= int32_t(std::size(kAgeBands))) {
    nLowest = kAgeBands[nBand - 1].nLowest;
    nHighest = kAgeBands[nBand - 1].nHighest;
  } else {
    nLowest = 0;
    nHighest = kNoUpperAge;
  }
}

bool HasAnyCriterion(const TSearchCriteria& criteria) {
  return HasBroadCriterion(criteria) || criteria.nGender != 0 || criteria.nAgeBand != 0;
}

bool MayNarrowByGenderAndAge(const TSearchCriteria& criteria) { return HasBroadCriterion(criteria); }

void FillSearchInfo(const TSearchCriteria& criteria, Zel::Ng::Signalling::TSignalingValues::IESearchInfoV2& info) {
  info.strSearchText = criteria.strText;
  info.nCriterion1 = uint32_t(criteria.nCountry);
  info.strCriterion2 = criteria.strState;
  info.strCriterion3 = criteria.strCity;
  info.nCriterion4 = uint32_t(criteria.nLanguage);
  info.nCriterion5 = uint8_t(criteria.nGender);
  AgeBandLimits(criteria.nAgeBand, info.nLowerBound, info.nUpperBound);
}

ESearchReply ClassifySearchReply(const TSearchReplyFacts& facts) {
  if (!facts.bSameRequest) return ESearchReply::kOtherRequest;
  if (facts.nCode == 1) return ESearchReply::kTimedOut;
  if (facts.nCode != 0 || facts.nResult != 1) return ESearchReply::kFailed;
  // Tested before the detail and the listed count, so an answer that carries users does not end
  // the search.
  if (facts.nUsers > 0) return ESearchReply::kUsers;
  if (facts.nDetail == 1) return ESearchReply::kResultLimit;
  if (facts.nListed == 0) return facts.bTextIsEmail ? ESearchReply::kInvite : ESearchReply::kNotFound;
  return ESearchReply::kFound;
}

TSearchReplyFacts ReadSearchReply(uintptr_t nAnswer, const CVoipSignalingMessageV2* pReply, bool bSearching,
                                  uint32_t nRequestId) {
  TSearchReplyFacts facts;
  // Only the low 16 bits of the id travel in the answer: id 0x12345 matches an answer of
  // 0x23450000.
  facts.bSameRequest = bSearching && uint32_t(nAnswer >> 16) == (nRequestId & 0xFFFF);
  facts.nCode = int(nAnswer & 0xFFFF);
  if (facts.nCode != 0) return facts;
  if (!pReply) {
    // A result other than 1 classifies as kFailed, so an answer without a message ends the search.
    facts.nResult = 0;
    return facts;
  }
  facts.nResult = int(pReply->m_ieResultV1.nCode);
  facts.nDetail = int(pReply->m_ieResultV1.nDetail);
  if (pReply->IsListPresent(CVoipSignalingMessageV2::eUserInfoV2)) {
    facts.nUsers = int(pReply->m_lstUserInfoV2.size());
  } else if (pReply->IsPresent(CVoipSignalingMessageV2::eUserInfoV2)) {
    facts.nUsers = 1;
  }
  return facts;
}
