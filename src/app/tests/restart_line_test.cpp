// The restart line, as a table of lines.
#include <gtest/gtest.h>

#include "app/restart_line.h"

namespace {

// Checks BuildRestartParameters against whole strings, so the order and spelling of every argument
// count, not just their presence.
TEST(RestartLine, FlagsThenValuesThenPid) {
  const struct {
    const char* pszLine;
    TRestartOptions options;
    // Begins with a space because each argument brings its own. The old -callto and -Password are
    // not carried over, and an empty -server: vanishes while -port:0 stays.
    const char* pszExpected;
  } cases[] = {
      {"-minimized -server:h", {true, "", 77, false}, " -Server:h -pid:77"},
      {"-minimized -server:h", {false, "", 77, false}, " -minimized -Server:h -pid:77"},
      {"-rv:5 -nosplash -https -Password:secret -callto:1", {false, "", 1, true},
       " -https -nosplash -rv:5 -pid:1 -donotlogon"},
      {"", {false, "DoLiveUpdate", 3, false}, " -DoLiveUpdate -pid:3"},
      {"-server:\"a b\"", {false, "", 2, false}, " -Server:\"a b\" -pid:2"},
      {"-server: -port:0", {false, "", 2, false}, " -port:0 -pid:2"},
  };
  for (const auto& c : cases) EXPECT_STREQ(c.pszExpected, BuildRestartParameters(c.pszLine, c.options)) << c.pszLine;
}

}  // namespace
