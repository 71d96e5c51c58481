/*
 * These tests append chat lines one after another to a growing transcript and compare the whole
 * text after chosen steps. The transcript string and the state go through every call together,
 * because the state carries what decides whether a line joins the current block or starts a new
 * one.
 */
#include "dialogs/chat_transcript.h"

#include <gtest/gtest.h>

namespace {

// The date is fixed, so calls differ in the time of day only.
tm At(int nHour, int nMinute, int nSecond) {
  tm local{};
  local.tm_year = 108;
  local.tm_mon = 2;
  local.tm_mday = 5;
  local.tm_hour = nHour;
  local.tm_min = nMinute;
  local.tm_sec = nSecond;
  return local;
}

TEST(ChatTranscript, BlocksBySenderAndMinute) {
  CString strTranscript;
  TTranscriptState state;
  const int64_t nBase = 1204722000;  // a whole minute, 14:00 local in this test
  AppendChatLine(strTranscript, state, "bob", "Bob", "one", nBase + 5, At(14, 0, 5));
  EXPECT_EQ(strTranscript, "Bob (14:00):\r\none") << "no blank lines before the first block";
  AppendChatLine(strTranscript, state, "bob", "Bob", "two", nBase + 59, At(14, 0, 59));
  // Only one second after the previous line, but in the next minute: the calendar minute splits
  // blocks, not the time that has passed.
  AppendChatLine(strTranscript, state, "bob", "Bob", "three", nBase + 60, At(14, 1, 0));
  AppendChatLine(strTranscript, state, "alice", "Alice", "four", nBase + 61, At(14, 1, 1));
  // The sender id differs from the line before in case only, with the same shown name and minute,
  // and still opens a new block.
  AppendChatLine(strTranscript, state, "Alice", "Alice", "five", nBase + 62, At(14, 1, 2));
  EXPECT_EQ(strTranscript,
            "Bob (14:00):\r\none\r\ntwo"
            "\r\n\r\nBob (14:01):\r\nthree"
            "\r\n\r\nAlice (14:01):\r\nfour"
            "\r\n\r\nAlice (14:01):\r\nfive");
}

}  // namespace
