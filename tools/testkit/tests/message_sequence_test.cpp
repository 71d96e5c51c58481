// The test kit's own checks: the sequence comparison names each difference
// with its row, the recorder keeps what reaches its window in order, and the
// counted payload counts.
#include <gtest/gtest.h>

#include "testkit/counted_payload.h"
#include "testkit/message_sequence.h"

namespace {

using testkit::TExpectedMessage;
using testkit::TRecordedMessage;

constexpr UINT kA = WM_APP + 5;
constexpr UINT kB = WM_APP + 6;

TEST(CompareMessagesTest, ReportsEachDifferenceWithItsRow) {
  struct TCase {
    const char* pszName;
    std::vector<TExpectedMessage> expected;
    std::vector<TRecordedMessage> recorded;
    const char* pszReport;
  };
  const TCase cases[] = {
      {"equal", {{kA, 1, 2}, {kB, 3, 4}}, {{kA, 1, 2}, {kB, 3, 4}}, ""},
      {"both empty", {}, {}, ""},
      {"wrong wparam", {{kA, 1, 2}, {kB, 3, 4}}, {{kA, 1, 2}, {kB, 9, 4}},
       "row 1: expected 0x8006 (3, 4), got 0x8006 (9, 4)\n"},
      {"missing in the middle", {{kA, 1, 0}, {kB, 2, 0}, {kA, 3, 0}}, {{kA, 1, 0}, {kA, 3, 0}},
       "row 1: missing 0x8006 (2, 0)\n"},
      {"missing at the end", {{kA, 1, 0}, {kB, 2, 0}}, {{kA, 1, 0}}, "row 1: missing 0x8006 (2, 0)\n"},
      {"unexpected in the middle", {{kA, 1, 0}, {kA, 3, 0}}, {{kA, 1, 0}, {kB, 2, 0}, {kA, 3, 0}},
       "row 1: unexpected 0x8006 (2, 0)\n"},
      {"unexpected at the end", {{kA, 1, 0}}, {{kA, 1, 0}, {kB, 2, 0}}, "row 1: unexpected 0x8006 (2, 0)\n"},
      {"any lparam", {{kA, 1, 0, TExpectedMessage::kAnyLParam}}, {{kA, 1, 12345}}, ""},
      {"any wparam shown as a star", {{kA, 0, 7, TExpectedMessage::kAnyWParam}}, {{kA, 5, 8}},
       "row 0: expected 0x8005 (*, 7), got 0x8005 (5, 8)\n"},
      {"optional row absent", {{kA, 1, 0}, {kB, 2, 0, TExpectedMessage::kOptional}, {kA, 3, 0}},
       {{kA, 1, 0}, {kA, 3, 0}}, ""},
      {"optional row at the end", {{kA, 1, 0}, {kB, 2, 0, TExpectedMessage::kOptional}}, {{kA, 1, 0}}, ""},
      {"two faults", {{kA, 1, 0}, {kB, 2, 0}, {kA, 3, 0}}, {{kA, 9, 0}, {kA, 3, 0}},
       "row 0: expected 0x8005 (1, 0), got 0x8005 (9, 0)\nrow 1: missing 0x8006 (2, 0)\n"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(c.pszReport, testkit::CompareMessages(c.expected, c.recorded)) << c.pszName;
}

TEST(MessageRecorderTest, KeepsPostedAndSentMessagesInOrderWithinItsRange) {
  testkit::CMessageRecorder recorder;
  ASSERT_NE(nullptr, recorder.Handle());
  PostMessageA(recorder.Handle(), kA, 1, 2);
  PostMessageA(recorder.Handle(), WM_USER, 0, 0);  // below the range: not kept
  SendMessageA(recorder.Handle(), kB, 3, 4);       // sent: arrives at once, before the posted ones
  ASSERT_TRUE(recorder.WaitForCount(2));
  EXPECT_EQ("", recorder.Compare({{kB, 3, 4}, {kA, 1, 2}}));
  recorder.Clear();
  EXPECT_TRUE(recorder.Messages().empty());
}

TEST(CountedPayloadTest, CountsLiveObjects) {
  const int32_t nBefore = testkit::CCountedPayload::Live();
  {
    testkit::CCountedPayload one(1);
    auto* pTwo = new testkit::CCountedPayload(one);
    EXPECT_EQ(nBefore + 2, testkit::CCountedPayload::Live());
    EXPECT_EQ(1, pTwo->Value());
    delete pTwo;
  }
  EXPECT_EQ(nBefore, testkit::CCountedPayload::Live());
}

}  // namespace
