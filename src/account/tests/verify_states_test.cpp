// The verification wizard's number handling, the code request's progress
// through the operator's answers, and its failure texts.
#include <gtest/gtest.h>

#include "account/verify_states.h"

namespace {

// A leading 00 turns into a plus, an existing plus stays, and other input gets one in front: 4475
// becomes +4475. Empty input gives a lone plus, so a caller cannot detect it by testing the result
// for emptiness.
TEST(VerifyStates, PreparesTypedNumbers) {
  EXPECT_STREQ("+447512", PrepareVerifyNumber("00447512").GetString());
  EXPECT_STREQ("+447512", PrepareVerifyNumber("+447512").GetString());
  EXPECT_STREQ("+4475", PrepareVerifyNumber("4475").GetString());
  EXPECT_STREQ("+", PrepareVerifyNumber("").GetString());
}

// Slots count from 0. The whole array must be searched for the number before an empty slot is
// taken: slot 1 is free, yet +3 in slot 2 gives -1. The same -1 means that all slots are full.
TEST(VerifyStates, ChoosesTheFirstEmptySlotUnlessTheNumberIsThere) {
  const CString freeSecond[5] = {"+1", "", "+3", "", ""};
  EXPECT_EQ(1, ChooseNumberSlot(freeSecond, "+9"));
  EXPECT_EQ(-1, ChooseNumberSlot(freeSecond, "+3")) << "already in a later slot";
  const CString full[5] = {"+1", "+2", "+3", "+4", "+5"};
  EXPECT_EQ(-1, ChooseNumberSlot(full, "+9"));
}

// Result 1 is success. The profile's answer comes first and asks for the SMS; after that the code
// may be typed only once both remaining answers are in. An unknown type such as 77 is ignored,
// while a known type with another result fails.
TEST(VerifyStates, WaitsForBothAnswersInEitherOrder) {
  using S = CVerifyCodeRequest::EStep;
  CVerifyCodeRequest request;
  EXPECT_EQ(S::kSendSmsCode, request.OnAnswer(kProfileUpdateReplyType, 1));
  EXPECT_TRUE(request.ProfileSent());
  EXPECT_EQ(S::kWait, request.OnAnswer(kSmsSentReplyType, 1));
  EXPECT_EQ(S::kEnterCode, request.OnAnswer(kCodeAcceptedReplyType, 1));
  // Both flags start again, so a resent code waits for both once more.
  EXPECT_EQ(S::kWait, request.OnAnswer(kCodeAcceptedReplyType, 1));
  EXPECT_EQ(S::kEnterCode, request.OnAnswer(kSmsSentReplyType, 1));
  EXPECT_EQ(S::kIgnore, request.OnAnswer(77, 1));
  EXPECT_EQ(S::kFailed, request.OnAnswer(kSmsSentReplyType, 4));
  // Reset also forgets that the profile was sent, so the request can begin again from the
  // profile's answer.
  request.Reset();
  EXPECT_FALSE(request.ProfileSent());
  EXPECT_EQ(S::kFailed, request.OnAnswer(kProfileUpdateReplyType, 20));
}

// For result 4 the end cause picks the text, and one without its own text, such as -1, falls back
// to 658 with the cause shown. Results 48 and 58 have fixed texts. Text 0 means none, but the end
// cause still decides about going back: result 20 forbids it with cause 9 and allows it with -1.
TEST(VerifyStates, PicksTheFailureText) {
  struct {
    int nResult, nEndCause;
    unsigned nStringId;
    bool bWithCause, bBack;
  } const cases[] = {
      {4, 4, 1105, false, true},  {4, 5, 938, false, true},   {4, 8, 939, false, true},  {4, 18, 939, false, true},
      {4, 9, 936, false, false},  {4, 12, 1104, false, true}, {4, 41, 1106, false, true}, {4, -1, 658, true, true},
      {45, 3, 658, true, true},   {48, 2, 937, false, false}, {58, -1, 935, false, true}, {20, 9, 0, false, false},
      {20, -1, 0, false, true},
  };
  for (const auto& c : cases) {
    const TVerifyFailureText text = VerifyFailureText(c.nResult, c.nEndCause);
    EXPECT_EQ(c.nStringId, text.nStringId) << c.nResult << "/" << c.nEndCause;
    EXPECT_EQ(c.bWithCause, text.bWithCause) << c.nResult << "/" << c.nEndCause;
    EXPECT_EQ(c.bBack, text.bBackAllowed) << c.nResult << "/" << c.nEndCause;
  }
}


// The small negative values here follow 718 minus the value, so -5 gives 723. The rule stops
// before -10, which gives 0 and not 728; that text belongs to -99.
TEST(VerifyStates, CallBackFailuresNameTheirTextOrTheCallsEndCause) {
  const struct {
    int nValue;
    unsigned nTextId;
  } cases[] = {{-99, 728}, {-9, 727}, {-5, 723}, {-1, 719}, {0, 0}, {-10, 0}, {5, 0}};
  for (const auto& c : cases) EXPECT_EQ(c.nTextId, CallBackErrorTextId(c.nValue)) << c.nValue;
  EXPECT_STREQ("Sorry, a network problem ended this call", VerifyEndCauseText(12));
  EXPECT_STREQ("The number you dialed is invalid", VerifyEndCauseText(9));
  // A cause without a text yields an empty string and not a null pointer, which EXPECT_STREQ would
  // tell apart.
  EXPECT_STREQ("", VerifyEndCauseText(2)) << "a cause without a text";
}

}  // namespace
