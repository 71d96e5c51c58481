/*
 * Follows a search from the criteria to the meaning of its reply, without a dialog or a kernel.
 * The criteria decide whether a search is allowed and whether gender and age may be used, and then
 * fill the request. On the way back, a window message is read into a small set of facts, and these
 * alone are classified into what the dialog should do next. Reading and classifying are checked
 * apart, and the last test joins them for a timeout.
 */
#include "dialogs/search_criteria.h"

#include <gtest/gtest.h>

#include "signalling/message.h"

// A band outside 1 to 6 gives the full span from 0 to 65535, the same as band 0. The upper value
// 65535 also leaves the oldest band open.
TEST(SearchCriteria, AgeBands) {
  struct TCase {
    int32_t nBand;
    int32_t nLowest;
    int32_t nHighest;
  };
  const TCase cases[] = {{0, 0, 65535},  {1, 20, 23}, {2, 24, 27}, {3, 28, 32},   {4, 33, 39},
                         {5, 40, 49},    {6, 50, 65535}, {7, 0, 65535}, {-1, 0, 65535}};
  for (const TCase& c : cases) {
    // The start value -9 is no valid limit, so a band for which the function sets nothing would
    // fail.
    int32_t nLowest = -9, nHighest = -9;
    AgeBandLimits(c.nBand, nLowest, nHighest);
    EXPECT_EQ(nLowest, c.nLowest) << c.nBand;
    EXPECT_EQ(nHighest, c.nHighest) << c.nBand;
  }
}

TEST(SearchCriteria, GenderAndAgeOnlyNarrowAnotherCriterion) {
  struct TCase {
    TSearchCriteria criteria;
    bool bAny;
    bool bNarrow;
  };
  // Builds criteria in which a single field differs from the defaults, so each row shows the
  // effect of that field alone.
  auto with = [](auto set) {
    TSearchCriteria c;
    set(c);
    return c;
  };
  const TCase cases[] = {
      {TSearchCriteria{}, false, false},
      {with([](TSearchCriteria& c) { c.nGender = 2; }), true, false},
      {with([](TSearchCriteria& c) { c.nAgeBand = 6; }), true, false},
      {with([](TSearchCriteria& c) { c.strText = "bob"; }), true, true},
      {with([](TSearchCriteria& c) { c.strState = "NH"; }), true, true},
      {with([](TSearchCriteria& c) { c.strCity = "Delft"; }), true, true},
      {with([](TSearchCriteria& c) { c.nCountry = 528; }), true, true},
      {with([](TSearchCriteria& c) { c.nLanguage = 25966; }), true, true},
  };
  // Gender or age alone counts as a criterion but does not permit narrowing. The dialog therefore
  // needs the second rule to enable those two lists.
  for (const TCase& c : cases) {
    EXPECT_EQ(HasAnyCriterion(c.criteria), c.bAny);
    EXPECT_EQ(MayNarrowByGenderAndAge(c.criteria), c.bNarrow);
  }
}

TEST(SearchCriteria, FillsTheRequest) {
  TSearchCriteria c;
  c.strText = "bob";
  c.strState = "Zuid-Holland";
  c.strCity = "Delft";
  c.nCountry = 528;
  c.nLanguage = 28268;
  c.nGender = 1;
  c.nAgeBand = 6;
  Zel::Ng::Signalling::TSignalingValues::IESearchInfoV2 info;
  FillSearchInfo(c, info);
  EXPECT_EQ(info.strSearchText, "bob");
  // The request fields are numbered rather than named: 1 is the country, 2 the state, 3 the city,
  // 4 the language and 5 the gender.
  EXPECT_EQ(info.nCriterion1, 528u);
  EXPECT_EQ(info.strCriterion2, "Zuid-Holland");
  EXPECT_EQ(info.strCriterion3, "Delft");
  EXPECT_EQ(info.nCriterion4, 28268u);
  EXPECT_EQ(info.nCriterion5, 1);
  // Band 6 is sent as its limits, 50 and 65535, not as the band number.
  EXPECT_EQ(info.nLowerBound, 50);
  EXPECT_EQ(info.nUpperBound, 65535);
}

TEST(SearchCriteria, Replies) {
  struct TCase {
    TSearchReplyFacts facts;
    ESearchReply eExpected;
  };
  // The order of the arguments is: same request, message code, result, detail, users in this
  // reply, users already listed, text is an e-mail address.
  auto facts = [](bool bSame, int nCode, int nResult, int nDetail, int nUsers, int nListed, bool bEmail) {
    TSearchReplyFacts f;
    f.bSameRequest = bSame;
    f.nCode = nCode;
    f.nResult = nResult;
    f.nDetail = nDetail;
    f.nUsers = nUsers;
    f.nListed = nListed;
    f.bTextIsEmail = bEmail;
    return f;
  };
  const TCase cases[] = {
      {facts(false, 0, 1, 0, 3, 0, false), ESearchReply::kOtherRequest},
      {facts(false, 1, 1, 0, 0, 0, false), ESearchReply::kOtherRequest},
      {facts(true, 0, 1, 0, 3, 0, false), ESearchReply::kUsers},
      {facts(true, 0, 1, 1, 2, 5, false), ESearchReply::kUsers},  // the limit ends only a reply without users
      {facts(true, 0, 1, 1, 0, 5, false), ESearchReply::kResultLimit},
      {facts(true, 0, 1, 0, 0, 0, true), ESearchReply::kInvite},
      {facts(true, 0, 1, 0, 0, 0, false), ESearchReply::kNotFound},
      {facts(true, 0, 1, 0, 0, 4, true), ESearchReply::kFound},
      {facts(true, 0, 2, 0, 3, 0, false), ESearchReply::kFailed},
      {facts(true, 1, 1, 0, 0, 2, false), ESearchReply::kTimedOut},
  };
  // The order of the checks matters. A foreign request is dropped first, then a timeout or a bad
  // result wins even over users in the reply, as in the row with result 2 and 3 users. Users
  // already listed win over an invitation when the last reply is empty.
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(ClassifySearchReply(cases[i].facts), cases[i].eExpected) << i;
}

TEST(SearchCriteria, ReadingAnAnswer) {
  CVoipSignalingMessageV2 reply;
  reply.m_ieResultV1.nCode = 1;
  reply.m_ieResultV1.nDetail = 1;
  // The result has to be marked present as well as filled in.
  reply.SetPresent(CVoipSignalingMessageV2::eResultV1);
  for (const char* pszUser : {"ann", "bob"}) {
    Zel::Ng::Signalling::TSignalingValues::IEUserInfoV2 user;
    user.strUserName = pszUser;
    reply.AddUserInfo(user);
  }
  // The request id travels in the upper 16 bits of the first argument and the code in the lower
  // 16. The running id 0x10007 is cut to 7 and so matches the 7 sent.
  TSearchReplyFacts facts = ReadSearchReply(uintptr_t(7) << 16, &reply, true, 0x10007);
  EXPECT_TRUE(facts.bSameRequest) << "the low 16 bits of the id are compared";
  EXPECT_EQ(facts.nCode, 0);
  EXPECT_EQ(facts.nResult, 1);
  EXPECT_EQ(facts.nDetail, 1);
  EXPECT_EQ(facts.nUsers, 2);
  EXPECT_FALSE(ReadSearchReply(uintptr_t(8) << 16, &reply, true, 7).bSameRequest);
  EXPECT_FALSE(ReadSearchReply(uintptr_t(7) << 16, &reply, false, 7).bSameRequest) << "no search runs";
  EXPECT_EQ(ReadSearchReply(uintptr_t(7) << 16, nullptr, true, 7).nResult, 0) << "an answer without a message";
  // The shift binds tighter than the or, so this is request 7 with code 1, the form a timeout
  // takes without any message.
  facts = ReadSearchReply(uintptr_t(7) << 16 | 1, nullptr, true, 7);
  EXPECT_EQ(facts.nCode, 1);
  EXPECT_EQ(ClassifySearchReply(facts), ESearchReply::kTimedOut);
}
