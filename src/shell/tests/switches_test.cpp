// The command-line readers, as tables of lines.
#include <gtest/gtest.h>

#include "shell/switches.h"

namespace {

struct TValueCase {
  const char* pszLine;
  const char* pszName;
  bool bFound;
  const char* pszValue;
};

TEST(Switches, ValuesFollowColonOrEqualsQuotedOrBare) {
  const TValueCase cases[] = {
      {"-CallTo:\"Jan de Vries 0031\" -x", "callto", true, "Jan de Vries 0031"},
      {"/server=10.0.0.1 -y", "server", true, "10.0.0.1"},
      {"+port:80", "port", true, "80"},
      {"-callto:", "callto", true, ""},
      {"-callto:\"", "callto", true, "\""},                 // a lone quote at the end is taken bare
      {"-callto:\"open to the end", "callto", true, "open to the end"},
      {"-smstext:\"\" -sms:1", "smstext", true, ""},
      {"-server", "server", false, "untouched"},           // a flag has no value
      {"server:1", "server", false, "untouched"},          // no prefix
      {"-a:1 /callto=//0123/", "callto", true, "//0123/"},
      {"+x=1 -x:2", "x", true, "2"},                        // "-" with ":" is looked for first
      {"-Username:MiXeD", "username", true, "MiXeD"},      // the value keeps its case
  };
  for (const TValueCase& c : cases) {
    CString value = "untouched";
    EXPECT_EQ(c.bFound, GetSwitchValueIn(c.pszLine, c.pszName, value)) << c.pszLine;
    EXPECT_STREQ(c.pszValue, value) << c.pszLine;
  }
}

TEST(Switches, FlagsAreSubstringsAfterAnyPrefix) {
  const struct {
    const char* pszLine;
    const char* pszName;
    bool bFound;
  } cases[] = {
      {"-callto:123", "call", true},  // "call" inside "callto"
      {"/NoSplash", "nosplash", true},
      {"+multistart", "MULTISTART", true},
      {"-skin:c:/rd/x", "rd", true},  // a slash inside a value counts too
      {"nosplash", "nosplash", false},
      {"", "x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.bFound, HasSwitchIn(c.pszLine, c.pszName)) << c.pszLine;
}

TEST(Switches, NumbersReadLikeTheRuntime) {
  int n = -7;
  EXPECT_TRUE(GetSwitchIntIn("+port:80", "port", n));
  EXPECT_EQ(80, n);
  EXPECT_TRUE(GetSwitchIntIn("-port:abc", "port", n));  // anything with a value counts
  EXPECT_EQ(0, n);
  unsigned u = 99;
  EXPECT_FALSE(GetSwitchUIntIn("-pid:abc", "pid", u));
  EXPECT_EQ(99u, u);
  EXPECT_TRUE(GetSwitchUIntIn("-pid:4242 -x", "pid", u));
  EXPECT_EQ(4242u, u);
  unsigned short s = 0;
  EXPECT_TRUE(GetSwitchUShortIn("-port:65537", "port", s));
  EXPECT_EQ(1, s);
}

TEST(Switches, ArgumentsSkipTheProgramPath) {
  EXPECT_STREQ("-a -b", CommandLineArguments("\"C:\\Program Files\\p.exe\"  -a -b"));
  EXPECT_STREQ("-a", CommandLineArguments("p.exe -a"));
  EXPECT_STREQ("", CommandLineArguments("p.exe"));
  EXPECT_STREQ("", CommandLineArguments("\"unclosed -a"));
}

}  // namespace
