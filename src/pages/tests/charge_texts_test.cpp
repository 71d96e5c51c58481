#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/charge_texts.h"
#include "signalling/message.h"

namespace {

using Msg = CVoipSignalingMessageV2;

// Texts come out as their id in angle brackets and money as the raw amount, so an expected string
// shows which text was loaded and which sum was formatted.
TChargeTextTools Tools() {
  TChargeTextTools tools;
  tools.fnLoadString = [](uint32_t nId) {
    CString strText;
    strText.Format("<%u>", nId);
    return strText;
  };
  tools.fnFormatMoney = [](int64_t nAmount) {
    CString strText;
    strText.Format("$%lld", static_cast<long long>(nAmount));
    return strText;
  };
  return tools;
}

// The legs' fees and rates are given apart so that the tests can check their sums. A negative
// state leaves the extended element out, which differs from sending state 0.
Msg Click2Call(int64_t nFeeA, int64_t nRateA, int64_t nFeeB, int64_t nRateB, int nState = -1) {
  Msg reply;
  reply.SetPresent(Msg::eClickToCallChargeInfoV1);
  reply.m_ieClickToCallChargeInfoV1.aLegs[0].llConnectionFee = nFeeA;
  reply.m_ieClickToCallChargeInfoV1.aLegs[0].llPricePerMinute = nRateA;
  reply.m_ieClickToCallChargeInfoV1.aLegs[1].llConnectionFee = nFeeB;
  reply.m_ieClickToCallChargeInfoV1.aLegs[1].llPricePerMinute = nRateB;
  if (nState >= 0) {
    reply.SetPresent(Msg::eExtendedChargeInfoV1);
    reply.m_ieExtendedChargeInfoV1.nValue = uint32_t(nState);
  }
  return reply;
}

// Both legs are added up: rates 10 and 5 give $15, fees 100 and 20 give $120. A fee without a rate
// has a form of its own, and all zeros give text 196. State 9 adds nothing, and a reply without
// the price element gives an empty text.
TEST(ChargeTexts, PhoneToPhoneCalls) {
  struct {
    Msg reply;
    const char* pszText;
  } const cases[] = {
      {Click2Call(0, 0, 0, 0), "<196>"},
      {Click2Call(0, 0, 0, 0, 1), "<196> (<609>)"},
      {Click2Call(0, 10, 0, 5), "$15 / <383>"},
      {Click2Call(100, 10, 20, 5), "$15 / <383> (<376> $120)"},
      {Click2Call(100, 0, 0, 0, 2), "$100 <749> (<334>)"},
      {Click2Call(0, 10, 0, 0, 9), "$10 / <383>"},
      {Msg(), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.pszText, FormatClick2CallChargeInfo(&c.reply, Tools()).Std());
  EXPECT_EQ("", FormatClick2CallChargeInfo(nullptr, Tools()).Std());
}

TEST(ChargeTexts, ContactCallsPreferTheCallPriceOverThePhoneToPhonePrice) {
  Msg both = Click2Call(0, 7, 0, 0);
  both.SetPresent(Msg::eChargeInfoV2);
  both.m_ieChargeInfoV2.llConnectionFee = 30;
  both.m_ieChargeInfoV2.llPricePerMinute = 0;
  EXPECT_EQ("$30 <749>", FormatContactChargeInfo(&both, Tools()).Std());
  both.m_ieChargeInfoV2.llConnectionFee = 0;
  // The call price is now all zero and still wins: the presence of the element decides, not its
  // amount, so the 7 of the phone-to-phone price is not used.
  EXPECT_EQ("<196>", FormatContactChargeInfo(&both, Tools()).Std());
  const Msg phoneToPhone = Click2Call(0, 7, 0, 0, 1);
  EXPECT_EQ("$7 / <383> (<609>)", FormatContactChargeInfo(&phoneToPhone, Tools()).Std());
  const Msg sms = Msg();
  EXPECT_EQ("", FormatContactChargeInfo(&sms, Tools()).Std());
}

// The state adds a remark after the price or after the zero-price text. State 6 empties the whole
// text even with a price of 90, and state 8 adds nothing.
TEST(ChargeTexts, Sms) {
  struct {
    int64_t nPrice;
    int nState;
    const char* pszText;
  } const cases[] = {
      {90, -1, "$90 <774>"}, {0, -1, "<804>"},          {90, 1, "$90 <774> (<609>)"}, {90, 2, "$90 <774> (<334>)"},
      {0, 3, "<804> (<1014>)"}, {90, 4, "$90 <774> (<1015>)"}, {90, 5, "$90 <774> (<1016>)"},
      {90, 6, ""},  // no price at all
      {90, 7, "$90 <774> (<1017>)"}, {90, 8, "$90 <774>"},
  };
  for (const auto& c : cases) {
    Msg reply;
    reply.SetPresent(Msg::eSmsChargeInfoV1);
    reply.m_ieSmsChargeInfoV1.llPrice = c.nPrice;
    if (c.nState >= 0) {
      reply.SetPresent(Msg::eExtendedChargeInfoV1);
      reply.m_ieExtendedChargeInfoV1.nValue = uint32_t(c.nState);
    }
    EXPECT_EQ(c.pszText, FormatSmsChargeInfo(&reply, Tools()).Std()) << c.nPrice << " " << c.nState;
  }
  // A phone-to-phone price is not taken for an SMS price.
  const Msg call = Click2Call(0, 0, 0, 0);
  EXPECT_EQ("", FormatSmsChargeInfo(&call, Tools()).Std());
}

// Builds a reply of the type the request accepts, 134; result 1 is acceptance and 0 refusal.
std::unique_ptr<Msg> Answer(int nResult) {
  auto reply = std::make_unique<Msg>();
  reply->m_ieHeaderV2.nMessageType = 134;
  reply->SetPresent(Msg::eResultV1);
  reply->m_ieResultV1.nCode = uint32_t(nResult);
  return reply;
}

// The host build runs with the leak sanitizer: every reply is freed.
TEST(ChargeTexts, RepliesToThePendingRequestOnly) {
  CChargeInfoRequest request;
  std::vector<uint32_t> cancelled;
  auto cancel = [&](uint32_t nId) { cancelled.push_back(nId); };
  int nFormatted = 0;
  auto format = [&](const Msg*) {
    ++nFormatted;
    return CString("price");
  };
  // PendingId returns a reference, so the test can write the id in. In the calls below the id sits
  // above the low 16 bits, and a low word of 1 means a time-out, which comes without a reply.
  request.PendingId() = 7;
  // Another request's answer: dropped, nothing cancelled.
  EXPECT_FALSE(request.TakeReply(uintptr_t(6) << 16, Answer(1), cancel, format));
  EXPECT_TRUE(cancelled.empty());
  // Refused by the server: done at the kernel, the text stays.
  EXPECT_FALSE(request.TakeReply(uintptr_t(7) << 16, Answer(0), cancel, format));
  EXPECT_EQ((std::vector<uint32_t>{7}), cancelled);
  EXPECT_EQ("", request.Text().Std());
  // Accepted: the price text.
  EXPECT_TRUE(request.TakeReply(uintptr_t(7) << 16, Answer(1), cancel, format));
  EXPECT_EQ("price", request.Text().Std());
  // The id outlives an accepted reply, so the next two calls still match it.
  EXPECT_EQ(7u, request.PendingId());
  // Another message type: not an answer to this request.
  auto other = Answer(1);
  other->m_ieHeaderV2.nMessageType = 132;
  EXPECT_FALSE(request.TakeReply(uintptr_t(7) << 16, std::move(other), cancel, format));
  // Time-out: cancelled and forgotten; a second time-out has nothing to cancel.
  EXPECT_FALSE(request.TakeReply((uintptr_t(7) << 16) | 1, nullptr, cancel, format));
  EXPECT_EQ(0u, request.PendingId());
  // Id 0 equals the cleared pending id, yet it must not be cancelled as if it were a request.
  EXPECT_FALSE(request.TakeReply(1, nullptr, cancel, format));
  EXPECT_EQ((std::vector<uint32_t>{7, 7, 7}), cancelled);
  // Only the accepted reply reached the formatter.
  EXPECT_EQ(1, nFormatted);
}

}  // namespace
