// The in-memory log tails: bounded to 50 lines, time-stamped, joined by CR LF.
#include <gtest/gtest.h>

#include "app/log_tails.h"

namespace {

TEST(LogTails, KeepTheLastFiftyLines) {
  for (int i = 1; i <= 51; ++i) {
    CString text;
    text.Format("line %d, 100%%", i);
    AppendToLogTail(ELogTail::kLog, text);
  }
  const CString joined = JoinLogTail(ELogTail::kLog);
  EXPECT_LT(joined.Find("\tline 1, 100%"), 0);
  EXPECT_GE(joined.Find("\tline 2, 100%\r\n"), 0);
  EXPECT_EQ(joined.GetLength() - int(strlen("\tline 51, 100%")), joined.Find("\tline 51, 100%"));
  int nLines = 1;
  for (int i = 0; i + 1 < joined.GetLength(); ++i)
    if (joined[i] == '\r' && joined[i + 1] == '\n') ++nLines;
  EXPECT_EQ(kLogTailLines, nLines);
  // "YYYY-MM-DD hh:mm:ss" then a tab.
  EXPECT_EQ('\t', joined[19]);
  EXPECT_EQ('-', joined[4]);
  EXPECT_LT(JoinLogTail(ELogTail::kTrace).Find("line 2,"), 0);  // the other tail is apart
}

}  // namespace
