// What a call shows: its end-cause text by cause, location and direction,
// its state text, its duration, its date relative to today and its charges.
#include "calls/tests/call_fixture.h"

namespace Zel::Calls::Testing {
namespace {

using S = TStep;

// The calls are built from stored records instead of being driven through the machine, so
// combinations of cause, location and type can be tested without a path that leads to them.
TEST(CallTextsTest, EndCauseTexts) {
  struct TCase {
    int nCause;
    int nLocation;
    // The type carries the direction, and for cause 24 it outweighs the location: with location 5
    // in both rows, type 3 reads "You rejected the call" and type 4 blames the other party.
    int nType;
    // -1 means that there is no SIP code. A code of 486 appears in the text for type 3 but is left
    // out for type 4, which falls back to the unknown error.
    int nSip;
    const char* pszText;
  } const cases[] = {
      {1, 4, 2, -1, "You ended the call"},
      {1, 2, 2, -1, "The other party ended the call"},
      {1, 5, 4, -1, "The other party ended the call"},
      {1, 0, 2, -1, "The call was ended"},
      {2, 2, 2, -1, "The other party was busy"},
      {2, 4, 1, -1, "You were busy with another call"},
      {3, 4, 1, -1, "You missed this call"},
      {24, 5, 3, -1, "You rejected the call"},
      {24, 5, 4, -1, "The other party rejected the call"},
      {21, 5, 4, -1, "The call failed due to sound device problems at the other party"},
      // Location 2 is no side of its own for cause 32.
      {32, 2, 4, -1, "Sorry, computer-to-computer calls are impossible"},
      {32, 4, 4, -1, "Sorry, you are not able to make computer-to-computer calls"},
      {32, 5, 4, -1, "Sorry, the other party is not able to receive computer-to-computer calls"},
      {47, 4, 2, -1, "Sorry, your reseller is out of credits. Contact your reseller to solve this problem."},
      {0, 4, 2, -1, "Due to an unknown error this client ended the call"},
      {0, 0, 2, -1, "Due to an unknown error the call was ended"},
      {40, 5, 3, 486, "The other party ended the call with SIP error 486"},
      {40, 5, 4, 486, "The other party ended the call due to an unknown error"},
      {40, 5, 3, -1, "The other party ended the call due to an unknown error"},
  };
  CFakeKernel kernel;
  for (const TCase& c : cases) {
    // A record is a list of KEY=value lines, each closed by a newline. The first row gives
    // ENDCAUSE=1, ENDLOCATION=4 and CALLTYPEV2=2.
    const std::string strRecord = "NUMBER=1\nENDCAUSE=" + std::to_string(c.nCause) + "\nENDLOCATION=" +
                                  std::to_string(c.nLocation) + "\nCALLTYPEV2=" + std::to_string(c.nType) +
                                  "\nENDCAUSESIP=" + std::to_string(c.nSip) + "\n";
    SCOPED_TRACE(strRecord);
    EXPECT_EQ(CString(c.pszText), CallFromRecord(kernel, strRecord)->GetEndCauseText());
  }
}

TEST(CallTextsTest, StateTexts) {
  struct TCase {
    // The steps bring a call into the state whose text is wanted. The last row needs a P2P call,
    // since it is the peer who holds.
    std::vector<TStep> steps;
    const char* pszText;
  } const cases[] = {
      {{{S::eStartOutboundPstn}}, "Connecting..."},
      {{{S::eStartOutboundPstn}, {S::eMessage, MT_CALL_REPLY, 1}}, "Dialing..."},
      {{{S::eStartOutboundPstn}, {S::eMessage, MT_CALL_REPLY, 1}, {S::eMessage, MT_CALL_RINGING}}, "Ringing..."},
      {{{S::eStartInboundPstn, 5000}, {S::eRemoteFrame}}, "Incoming call..."},
      {{{S::eStartInboundPstn, 5000}, {S::eRemoteFrame}, {S::eAnswer}, {S::eHold}}, "On hold"},
      {{{S::eStartOutboundPstn}, {S::eHangup, 1}}, "Disconnecting..."},
      {{{S::eStartOutboundPstn}, {S::eMessage, MT_CALL_REPLY, 1}, {S::eMessage, MT_CALL_RELEASE, 5, false}},
       "Call ended (Sorry, you do not have enough credit to complete this call. Go to your accountpage to buy "
       "credit!)"},
      {{{S::eStartOutboundP2P, 1}, {S::eMessage, MT_CALL_REPLY, 1}, {S::eMessage, MT_CALL_CONNECT},
        {S::eMessage, MT_CALL_HOLD}},
       "Other party held the call"},
  };
  for (const TCase& c : cases) {
    // Rows have no name, so the expected text identifies the one that failed.
    SCOPED_TRACE(c.pszText);
    CCallHarness harness;
    harness.Run(c.steps);
    // For an ended call the text includes the end cause in brackets, so a change to the texts for
    // causes shows up here too.
    EXPECT_EQ(CString(c.pszText), harness.m_pCall->GetConnectionInfoText());
  }
}

TEST(CallTextsTest, Duration) {
  struct TCase {
    // The time is cut to whole seconds: 3723000 ms is 3600 + 120 + 3 s, or 01:02:03, and 59999 ms
    // gives 59 s, not a minute. 500 ms is less than one second and yields no text.
    int32_t nConnectedMs;
    const char* pszText;  // null: no text
  } const cases[] = {{3723000, "01:02:03"}, {500, nullptr}, {59999, "00:00:59"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.nConnectedMs);
    CCallHarness harness;
    harness.Run({{S::eStartOutboundPstn}, {S::eMessage, MT_CALL_REPLY, 1}, {S::eMessage, MT_CALL_CONNECT},
                 {S::eAdvance, c.nConnectedMs}});
    CString strRunning;
    // The duration is read first while the call is still connected, then once more after it has
    // ended.
    EXPECT_EQ(c.pszText != nullptr, harness.m_pCall->GetDurationText(strRunning));
    // The clock does not move between the two readings, so the ended call must show the same time
    // as the running one.
    harness.Run({{S::eHangup, 1}, {S::eMessage, MT_CALL_RELEASE_COMPLETE}});
    // The marker proves that the argument is left as it was when the method returns false.
    CString strText = "untouched";
    EXPECT_EQ(c.pszText != nullptr, harness.m_pCall->GetDurationText(strText));
    EXPECT_EQ(CString(c.pszText ? c.pszText : "untouched"), strText);
  }
  // A call that rang and was held but never connected has no duration.
  CCallHarness harness;
  // Five seconds pass while the call rings. A duration counted from the start or from the ringing
  // would give a text here.
  harness.Run({{S::eStartOutboundPstn}, {S::eMessage, MT_CALL_REPLY, 1}, {S::eMessage, MT_CALL_RINGING},
               {S::eAdvance, 5000}, {S::eMessage, MT_CALL_RELEASE, 1, false}});
  CString strText;
  EXPECT_FALSE(harness.m_pCall->GetDurationText(strText));
}

TEST(CallTextsTest, DatesRelativeToToday) {
  // Now: Tuesday 14 November 2023, 23:13:20 in the clock's zone.
  struct TCase {
    const char* pszStart;
    // With this flag the day name and the date are dropped and just the time remains.
    bool bTimeOnly;
    const char* pszText;
  } const cases[] = {
      {"2023-11-14 10:00:00", false, "Today, 14-11-2023 10:00:00"},
      {"2023-11-13 09:08:07", false, "Yesterday, 13-11-2023 09:08:07"},
      {"2023-11-01 10:00:00", false, "Wednesday, 01-11-2023 10:00:00"},
      // The last day of the previous month is not "Yesterday".
      {"2023-10-31 10:00:00", false, "Tuesday, 31-10-2023 10:00:00"},
      // Nor is the same day of an earlier month "Today".
      {"2023-10-14 10:00:00", false, "Saturday, 14-10-2023 10:00:00"},
      {"2022-11-14 10:00:00", false, "Monday, 14-11-2022 10:00:00"},
      {"2023-11-14 10:00:00", true, "10:00:00"},
  };
  // The expected words depend on the fixed time of the fake kernel's clock, so a change to that
  // clock breaks these rows.
  CFakeKernel kernel;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pszStart);
    auto pCall = CallFromRecord(kernel, std::string("NUMBER=1\nCALLSTARTTIME=") + c.pszStart + "\n");
    CString strText;
    pCall->GetDateText(strText, c.bTimeOnly);
    EXPECT_EQ(CString(c.pszText), strText);
  }
}

TEST(CallTextsTest, Charges) {
  struct TCase {
    const char* pszName;
    bool bChargeInfo;
    // Amounts are in millionths of a euro: 50000 is EUR 0.05 and 123456 is EUR 0.123456. At least
    // two decimals are shown, so 100000 reads 0.10.
    int64_t nFee;
    int64_t nPrice;
    bool bFairUse;
    const char* pszText;  // null: no text
  } const cases[] = {
      {"fee and price", true, 50000, 100000, false, "EUR 0.10 / Minute (connection fee: EUR 0.05)"},
      {"price only", true, 0, 123456, false, "EUR 0.123456 / Minute"},
      {"fee only", true, 50000, 0, false, "EUR 0.05 per call"},
      {"neither", true, 0, 0, false, "This call is FREE!"},
      {"fair use exceeded", true, 0, 100000, true, "EUR 0.10 / Minute (fair use policy exceeded)"},
      {"no charge information", false, 0, 0, false, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    CCallHarness harness;
    harness.Run({{S::eStartOutboundPstn}});
    CString strText = "untouched";
    // Before the answer a PSTN call has no charge text, which is different from being free.
    EXPECT_FALSE(harness.m_pCall->GetChargeText(strText));
    CVoipSignalingMessageV2 answer = harness.Answer(1);
    // Zero amounts in a present element mean a free call, while an absent element means that
    // nothing is known. The last two rows keep these apart.
    if (c.bChargeInfo) {
      answer.m_ieChargeInfoV2.llConnectionFee = c.nFee;
      answer.m_ieChargeInfoV2.llPricePerMinute = c.nPrice;
      answer.SetPresent(CVoipSignalingMessageV2::eChargeInfoV2);
    }
    // The fair use element carries its meaning by being present, so no value is set.
    if (c.bFairUse) answer.SetPresent(CVoipSignalingMessageV2::eFairUsePolicyExceededV1);
    harness.m_pCall->OnSignalingMessage(answer, true);
    EXPECT_EQ(c.pszText != nullptr, harness.m_pCall->GetChargeText(strText));
    EXPECT_EQ(CString(c.pszText ? c.pszText : "untouched"), strText);
  }
  CCallHarness harness;
  harness.Run({{S::eStartOutboundP2P, 1}});
  CString strText;
  // A P2P call reports that it is free at once, without waiting for an answer.
  EXPECT_TRUE(harness.m_pCall->GetChargeText(strText));
  EXPECT_EQ(CString("This call is FREE!"), strText);
}

TEST(CallTextsTest, AlternativeCharges) {
  struct TCase {
    // With both amounts zero there is no text at all, although the element is present. The call's
    // own charges would say "FREE" in that case.
    int64_t nFee;
    int64_t nPrice;
    const char* pszText;  // null: no text
  } const cases[] = {
      {50000, 100000, "Other Co would have charged EUR 0.10 / Minute (connection fee: EUR 0.05)"},
      {50000, 0, "Other Co would have charged connection fee: EUR 0.05"},
      {0, 100000, "Other Co would have charged EUR 0.10 / Minute"},
      {0, 0, nullptr},
  };
  for (const TCase& c : cases) {
    // The sums 150000, 50000, 100000 and 0 all differ, so the number is enough to tell the rows
    // apart.
    SCOPED_TRACE(c.nFee + c.nPrice);
    CCallHarness harness;
    harness.Run({{S::eStartOutboundPstn}});
    CVoipSignalingMessageV2 answer = harness.Answer(1);
    answer.m_ieAlternativeChargeInfoV2.strText = "Other Co";
    // The first amount is the connection fee and the second the price per minute, in the same
    // millionths as the call's own charges.
    answer.m_ieAlternativeChargeInfoV2.llAmount1 = c.nFee;
    answer.m_ieAlternativeChargeInfoV2.llAmount2 = c.nPrice;
    answer.SetPresent(CVoipSignalingMessageV2::eAlternativeChargeInfoV2);
    harness.m_pCall->OnSignalingMessage(answer, true);
    CString strText = "untouched";
    EXPECT_EQ(c.pszText != nullptr, harness.m_pCall->GetAlternativeChargeText(strText));
    EXPECT_EQ(CString(c.pszText ? c.pszText : "untouched"), strText);
  }
}

TEST(CallTextsTest, NamesAndNumbers) {
  CFakeKernel kernel;
  // The display name is taken in order: the name, then the number, then the call id.
  auto pNamed = CallFromRecord(kernel, "NUMBER=+3120\nNAME=Alice\n");
  EXPECT_EQ(CString("Alice"), pNamed->GetDisplayName());
  // A name that is present but empty counts as no name, so the number is shown.
  auto pNumber = CallFromRecord(kernel, "NUMBER=+3120\nNAME=\n");
  EXPECT_EQ(CString("+3120"), pNumber->GetDisplayName());
  // With neither name nor number the id is all that is left, and a call read from this record has
  // -1.
  auto pNothing = CallFromRecord(kernel, "NUMBER=\n");
  EXPECT_EQ(CString("Callid -1"), pNothing->GetDisplayName());
}

}  // namespace
}  // namespace Zel::Calls::Testing
