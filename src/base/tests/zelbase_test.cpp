/*
 * Drives the log and trace output of CZelBase objects and compares the files line by line. A test
 * that checks output creates an object, names the files, logs, deletes its objects and only then
 * reads, because the destruction of the last object writes out what is still queued. File names,
 * switches and callbacks belong to the process, not to an object, so the fixture resets them
 * before each test. Two tests look only at the object tree: how trace flags travel through it and
 * what is left when a parent dies.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "os/os.h"
#include "base/zelbase.h"
#include "testkit/wait.h"

namespace {

namespace fs = std::filesystem;

// The lines of a file written with CR LF line ends; a missing file has none.
std::vector<std::string> ReadLines(const fs::path& path) {
  // Binary mode keeps the CR LF pairs as they are in the file; a text-mode read would hide a wrong
  // line end.
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  const std::string text = content.str();
  std::vector<std::string> lines;
  size_t nFrom = 0;
  // Leaves nFrom just behind the last CR LF: for "a\r\nb\r\n" it goes 0, 3, 6, and 6 is the text's
  // size, which the check below relies on. An empty line gives an empty string.
  for (size_t nAt; (nAt = text.find("\r\n", nFrom)) != std::string::npos; nFrom = nAt + 2)
    lines.push_back(text.substr(nFrom, nAt - nFrom));
  EXPECT_EQ(text.size(), nFrom) << "text after the last CR LF";
  EXPECT_EQ(std::string::npos, text.find("\r\r")) << "line feeds translated twice";
  return lines;
}

// LogV() takes a va_list, which only a variadic function can build. The two -1 stand for columns
// not given.
void CallLogV(CZelBase& object, const char* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  object.LogV(-1, -1, SEVERITY_INFO, pszFormat, args);
  va_end(args);
}

// Every test names fresh files in a directory of its own, keeps the console
// quiet and starts from the default switches.
class ZelBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The thread id keeps two test processes running at the same time apart, the test name the
    // tests of one process.
    m_dir = fs::temp_directory_path() /
            ("zelbase_" + std::to_string(Zel::Os::CThread::CurrentId()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    m_log = m_dir / "test.log";
    m_trace = m_dir / "test.trc";
    SetLogConsoleOutput(false);
    SetTraceConsoleOutput(false);
    SetLogCallbacks(nullptr, nullptr);
    SetLogToTrace(false, false);
    SetMultiLineMode(0);
    // Lines without date and time compare exactly.
    for (auto pSet : {SetLogDate, SetLogTime, SetLogMillisecondStamps, SetTraceDate, SetTraceTime,
                      SetTraceMillisecondStamps})
      pSet(false);
  }
  void TearDown() override {
    SetLogDate(true);
    SetLogTime(true);
    SetTraceDate(true);
    SetTraceTime(true);
    std::error_code error;
    // With an error code a file that cannot be removed does not throw out of TearDown().
    fs::remove_all(m_dir, error);
  }
  // Names the files; the object count must be above 0 (the first object
  // sets the default names).
  void UseTestFiles() {
    SetLogFileName(m_log.string().c_str());
    SetTraceFileName(m_trace.string().c_str());
  }

  fs::path m_dir;
  fs::path m_log;
  fs::path m_trace;
};

TEST_F(ZelBaseTest, LinesOfEightThreadsAllReachTheLogInHeaderFormat) {
  SetLogDate(true);
  SetLogTime(true);
  SetLogMillisecondStamps(true);
  constexpr int kThreads = 8;
  constexpr int kLines = 400;
  auto* pRoot = new CZelBase("root");
  UseTestFiles();
  struct TWorker {
    CZelBase* pObject;
    int nId;
  };
  // The threads get pointers into this vector, so it is filled completely before the first one
  // starts; a later push_back could move the elements.
  std::vector<TWorker> workers;
  for (int i = 0; i < kThreads; ++i) {
    workers.push_back(TWorker{new CZelBase(("worker-" + std::to_string(i)).c_str(), pRoot), i});
    workers.back().pObject->ShowLogColumn1(true);
    workers.back().pObject->SetColumn1Label("thread");
  }
  Zel::Os::CThread aThreads[kThreads];
  for (int i = 0; i < kThreads; ++i) {
    ASSERT_TRUE(aThreads[i].Start(
        [](void* p) -> unsigned {
          auto* pWorker = static_cast<TWorker*>(p);
          for (int n = 0; n < kLines; ++n) pWorker->pObject->Log(pWorker->nId, SEVERITY_INFO, "line %d", n);
          return 0;
        },
        &workers[size_t(i)]));
  }
  // The workers log through their objects, so the threads must have ended before these are
  // deleted.
  for (auto& thread : aThreads) ASSERT_TRUE(thread.Join());
  // The root goes last: its destruction writes out every queued line.
  for (TWorker& worker : workers) delete worker.pObject;
  delete pRoot;

  const std::vector<std::string> lines = ReadLines(m_log);
  ASSERT_EQ(size_t(kThreads * kLines), lines.size());
  // The next line number expected from each worker. Lines of different workers may mix in the
  // file, but each worker's own must run 0, 1, 2 and so on.
  int anNext[kThreads] = {};
  for (const std::string& line : lines) {
    int nYear, nMonth, nDay, nHour, nMinute, nSecond, nMs, nId, nThread, nLine, nConsumed = 0;
    // %n is not counted in the result, so ten conversions give 10. nConsumed stays 0 if the line
    // does not match to its end.
    ASSERT_EQ(10, sscanf(line.c_str(), "%4d-%2d-%2d %2d:%2d:%2d.%3d worker-%d [INFO       ] [thread:%d] line %d%n",
                         &nYear, &nMonth, &nDay, &nHour, &nMinute, &nSecond, &nMs, &nId, &nThread, &nLine,
                         &nConsumed))
        << line;
    EXPECT_EQ(line.size(), size_t(nConsumed)) << line;
    // Blanks in the sscanf format match white space of whatever length, so the columns are checked
    // by position: 23 characters of date and time, a blank, the name padded to 16 and a blank,
    // then the severity from 41 on. "worker-3" has 8 characters and so gets 8 blanks.
    EXPECT_EQ(' ', line[23]) << line;
    EXPECT_EQ("[INFO       ] ", line.substr(41, 14)) << line;
    EXPECT_EQ("worker-" + std::to_string(nId) + std::string(16 - 8, ' ') + " ", line.substr(24, 17)) << line;
    ASSERT_TRUE(nId >= 0 && nId < kThreads);
    EXPECT_EQ(nId, nThread);
    EXPECT_EQ(anNext[nId], nLine) << "lines of one thread keep their order";
    anNext[nId] = nLine + 1;
  }
}

TEST_F(ZelBaseTest, HeaderPiecesFollowTheObjectsSettings) {
  auto* pNamed = new CZelBase("engine");
  UseTestFiles();
  auto* pUnnamed = new CZelBase();
  pNamed->Log(SEVERITY_MAJOR, "a %s", "b");
  // A value without a severity name must still give a line, marked UNKNOWN.
  pNamed->Log(static_cast<ESeverity>(7), "odd");
  pNamed->Log("plain");
  pUnnamed->Log(SEVERITY_DEAD, "no name");
  pNamed->ShowColumn1(true);
  pNamed->ShowLogColumn2(true);
  pNamed->SetColumn2Label("call");
  pNamed->Log(5, 6, SEVERITY_INFO, "columns");
  // A single number is the first column; the second then shows -1.
  pNamed->Log(5, "one given");
  pNamed->ShowSeverity(false);
  // A null label takes the label away: "[call:6]" before, plain "[2]" after.
  pNamed->SetColumn2Label(nullptr);
  pNamed->Log(1, 2, "no severity");
  // Without arguments the line is wholly empty, with no header either.
  pUnnamed->Log();
  // Long enough to show whether a formatted text is cut or split on its way to the file.
  pNamed->Log("%s", std::string(1100, 'x').c_str());
  delete pUnnamed;
  delete pNamed;

  const std::vector<std::string> expected = {
      "engine           [MAJOR      ] a b",
      "engine           [UNKNOWN    ] odd",
      "engine           [UNSPECIFIED] plain",
      "[DEAD       ] no name",
      "engine           [INFO       ] [5] [call:6] columns",
      "engine           [UNSPECIFIED] [5] [call:-1] one given",
      "engine           [1] [2] no severity",
      "",
      "engine           [-1] [-1] " + std::string(1100, 'x'),
  };
  EXPECT_EQ(expected, ReadLines(m_log));
}

TEST_F(ZelBaseTest, MultiLineModesRepeatOrIndentTheHeader) {
  auto* pObject = new CZelBase("ml");
  UseTestFiles();
  for (int nMode : {0, 1, 2}) {
    // Nothing waits for the writer between the mode changes, so the expected lines hold only if
    // each text is laid out in the mode in force at its Log() call.
    SetMultiLineMode(nMode);
    pObject->Log(SEVERITY_INFO, "one\ntwo");
  }
  SetMultiLineMode(1);
  pObject->Log(SEVERITY_INFO, "ends\n");
  SetMultiLineMode(0);
  delete pObject;
  // 17 characters of name and 14 of severity, so mode 2 puts 31 blanks before "two".
  const std::string header = "ml               [INFO       ] ";
  const std::vector<std::string> expected = {
      header + "one", "two",                               // mode 0: as it is
      header + "one", header + "two",                      // mode 1: header repeated
      header + "one", std::string(header.size(), ' ') + "two",  // mode 2: indented
      header + "ends", header,                             // the trailing newline
  };
  EXPECT_EQ(expected, ReadLines(m_log));
}

TEST_F(ZelBaseTest, NumberInPlaceOfTheFormatIsReportedAsMisuse) {
  auto* pObject = new CZelBase("misuse");
  UseTestFiles();
  // The pointer value 3 is what a caller passes who puts a number where the format belongs. It
  // must be recognized without being read as text; one CRITICAL line takes the place of the
  // message.
  CallLogV(*pObject, reinterpret_cast<const char*>(3), 1, 2);
  delete pObject;
  const std::vector<std::string> expected = {
      "misuse           [CRITICAL   ] !!!!!! Probably wrong number of parameters entered in Log function !!!!!!"};
  EXPECT_EQ(expected, ReadLines(m_log));
}

TEST_F(ZelBaseTest, TraceLinesOnlyWhileTracingAndMirroredLogLines) {
  auto* pObject = new CZelBase("tr");
  UseTestFiles();
  pObject->Trace("hidden %d", 1);
  // The first flag sends log lines to the trace instead of the log, the second keeps them in the
  // log as well. Neither has an effect while the object's own trace is off, so the next line stays
  // in the log.
  SetLogToTrace(true, false);
  pObject->Log(SEVERITY_INFO, "log only: trace is off");
  pObject->EnableTrace(true);
  // The 7 is a column value. It does not appear in the file because the column is not switched on.
  pObject->Trace(7, "shown");
  pObject->Log(SEVERITY_INFO, "moved to the trace");
  SetLogToTrace(true, true);
  pObject->Log(SEVERITY_INFO, "in both");
  SetLogToTrace(false, false);
  pObject->Trace();
  pObject->EnableTrace(false);
  pObject->Trace("hidden %d", 2);
  delete pObject;

  const std::vector<std::string> expectedLog = {
      "tr               [INFO       ] log only: trace is off",
      "tr               [INFO       ] in both",
  };
  const std::vector<std::string> expectedTrace = {
      "tr               shown",
      "tr               moved to the trace",
      "tr               in both",
      "",
  };
  EXPECT_EQ(expectedLog, ReadLines(m_log));
  EXPECT_EQ(expectedTrace, ReadLines(m_trace));
}

TEST_F(ZelBaseTest, MillisecondStampsOfEachChannelFollowTheirOwnSwitch) {
  auto* pObject = new CZelBase("ms");
  UseTestFiles();
  pObject->EnableTrace(true);
  SetLogTime(true);
  SetTraceTime(true);
  // One channel has milliseconds and the other not, then the other way round, so a switch that
  // acted on both channels would fail in either half.
  SetTraceMillisecondStamps(true);
  pObject->Trace("with");
  pObject->Log(SEVERITY_INFO, "log without");
  SetTraceMillisecondStamps(false);
  SetLogMillisecondStamps(true);
  pObject->Trace("without");
  pObject->Log(SEVERITY_INFO, "log with");
  SetLogMillisecondStamps(false);
  delete pObject;

  // "HH:MM:SS.mmm " or "HH:MM:SS " before the name.
  const auto hasMilliseconds = [](const std::string& line) {
    int nHour, nMinute, nSecond, nMs, nConsumed = 0;
    // "HH:MM:SS.mmm " has 13 characters. Without milliseconds the scan stops at the missing point
    // and returns 3.
    return sscanf(line.c_str(), "%2d:%2d:%2d.%3d %n", &nHour, &nMinute, &nSecond, &nMs, &nConsumed) == 4 &&
           nConsumed == 13;
  };
  const std::vector<std::string> trace = ReadLines(m_trace);
  const std::vector<std::string> log = ReadLines(m_log);
  ASSERT_EQ(2u, trace.size());
  ASSERT_EQ(2u, log.size());
  EXPECT_TRUE(hasMilliseconds(trace[0])) << trace[0];
  EXPECT_FALSE(hasMilliseconds(trace[1])) << trace[1];
  // "HH:MM:SS " takes 9 characters, so the name starts at index 9.
  EXPECT_EQ("ms               without", trace[1].substr(9));
  EXPECT_FALSE(hasMilliseconds(log[0])) << log[0];
  EXPECT_TRUE(hasMilliseconds(log[1])) << log[1];
}

TEST_F(ZelBaseTest, InstalledCallbacksSeeTheLineAndMayPassItOn) {
  // The callback is a lambda without captures, so what it sees has to go into a static list.
  struct TSeen {
    static std::vector<std::string>& Lines() {
      static std::vector<std::string> s_lines;
      return s_lines;
    }
  };
  // The static list outlives the test and would still hold the lines of an earlier run in the same
  // process.
  TSeen::Lines().clear();
  auto* pObject = new CZelBase("cb");
  UseTestFiles();
  SetLogCallback([](CZelBase* pSource, const char* pszName, int nColumn1, int nColumn2, ESeverity eSeverity,
                    const char* pszText) {
    TSeen::Lines().push_back(std::string(pszName) + "|" + std::to_string(nColumn1) + "|" +
                             std::to_string(nColumn2) + "|" + GetSeverityName(eSeverity, false) + "|" +
                             (pszText ? pszText : "(none)"));
    // Handing the line to the default callback is what gets it into the file.
    DefaultLogCallback(pSource, pszName, nColumn1, nColumn2, eSeverity, pszText);
  });
  pObject->Log(4, SEVERITY_MINOR, "x=%d", 9);
  pObject->Log();
  // Null brings the default callback back: "after" reaches the file but not the list, which makes
  // three lines there and two here.
  SetLogCallback(nullptr);
  pObject->Log("after");
  delete pObject;
  const std::vector<std::string> expectedSeen = {"cb|4|-1|SEVERITY_MINOR|x=9", "cb|-1|-1|SEVERITY_UNSPECIFIED|(none)"};
  EXPECT_EQ(expectedSeen, TSeen::Lines());
  EXPECT_EQ(3u, ReadLines(m_log).size());
}

TEST_F(ZelBaseTest, TraceFlagsSpreadThroughTheTreeToTheGivenDepth) {
  // root - a - a1 - a11
  //      \ b
  CZelBase root("root");
  CZelBase a("a", &root);
  CZelBase b("b", &root);
  CZelBase a1("a1", &a);
  // Local objects are destroyed in reverse order, so children go before their parents here.
  CZelBase a11("a11", &a1);
  EXPECT_EQ(&root, a.GetParent());
  EXPECT_FALSE(a.IsTraceEnabled());

  // Counted from the root, a and b are at depth 1, a1 at 2 and a11 at 3, so a limit of 2 stops
  // before a11. The last two arguments do the same towards the parents.
  root.EnableTraceTree(true, true, 2, false, 0);
  EXPECT_TRUE(root.IsTraceEnabled());
  EXPECT_TRUE(a.IsTraceEnabled());
  EXPECT_TRUE(b.IsTraceEnabled());
  EXPECT_TRUE(a1.IsTraceEnabled());
  EXPECT_FALSE(a11.IsTraceEnabled()) << "beyond the child depth";

  // One step up from a11 reaches a1 and stops before a.
  a11.EnableTraceTree(false, false, 0, true, 1);
  EXPECT_FALSE(a11.IsTraceEnabled());
  EXPECT_FALSE(a1.IsTraceEnabled());
  EXPECT_TRUE(a.IsTraceEnabled()) << "beyond the parent depth";

  a11.EnableTrace(true, false, true);  // all the way up, not sideways
  EXPECT_TRUE(a1.IsTraceEnabled());
  root.EnableTrace(false, true);
  for (CZelBase* p : {&root, &a, &b, &a1, &a11}) EXPECT_FALSE(p->IsTraceEnabled()) << p->GetName();

  // A new parent hands its flag over; construction does not.
  root.EnableTrace(true);
  CZelBase late("late", &root);
  EXPECT_FALSE(late.IsTraceEnabled());
  // The root's flag is on and that of a11 is off, so the change shows that it came from the new
  // parent.
  a11.SetParent(&root);
  EXPECT_TRUE(a11.IsTraceEnabled());
  a1.EnableTrace(true, true);
  EXPECT_TRUE(a11.IsTraceEnabled());
  a1.EnableTrace(false, true);
  EXPECT_TRUE(a11.IsTraceEnabled()) << "no longer a child of a1";
  a11.SetNameAndParent("moved", nullptr);
  EXPECT_EQ(nullptr, a11.GetParent());
  EXPECT_STREQ("moved", a11.GetName());
}

TEST_F(ZelBaseTest, DestroyedParentDetachesItsChildren) {
  auto* pParent = new CZelBase("parent");
  // On the stack, so it outlives its parent, which is deleted below.
  CZelBase child("child", pParent);
  auto* pSibling = new CZelBase("sibling", pParent);
  delete pSibling;  // leaves the parent's children
  delete pParent;
  EXPECT_EQ(nullptr, child.GetParent());
  child.EnableTrace(true, true, true);  // no dangling neighbours to reach
  EXPECT_TRUE(child.IsTraceEnabled());
}

TEST_F(ZelBaseTest, FileNamesFollowTheVariablesAndTheExecutable) {
  auto* pFirst = new CZelBase();  // sets the default names
  char szName[512];
  ASSERT_TRUE(GetLogFileName(szName, sizeof szName));
  const std::string defaultName = szName;
  // The executable's name without directory and extension.
  std::string program = Zel::Os::ExecutablePath();
  // With no separator in the path find_last_of() gives npos, and npos + 1 is 0, so the whole text
  // is kept.
  program = program.substr(program.find_last_of("\\/") + 1);
  program = program.substr(0, program.rfind('.') == std::string::npos ? program.size() : program.rfind('.'));
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(program + ".log", defaultName.substr(defaultName.find_last_of("\\/") + 1));
  // The size counts the terminator: a name of n characters needs n + 1 bytes, and n must be
  // refused rather than cut.
  EXPECT_FALSE(GetLogFileName(szName, defaultName.size())) << "no room for the terminator";
  EXPECT_TRUE(GetLogFileName(szName, defaultName.size() + 1));

  const std::string dir = m_dir.string();
  const char chSep = Zel::Os::PathSeparator();
  // The variable's directory goes only before a bare file name, with a separator added if it has
  // none. A name with a drive or a directory is used as it is.
  const struct {
    bool bSet;
    std::string variable;
    const char* pszName;
    std::string expected;
  } aCases[] = {
      {true, dir, "x.log", dir + chSep + "x.log"},
      {true, dir + chSep, "x.log", dir + chSep + "x.log"},
      {true, dir, "C:x.log", "C:x.log"},
      {true, dir, "sub\\x.log", "sub\\x.log"},
      {true, dir, "sub/x.log", "sub/x.log"},
      {false, "", "x.log", "x.log"},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszName);
    Zel::Os::SetEnv("zellogpath", c.bSet ? c.variable.c_str() : nullptr);
    // Switched off first, so that the check below shows SetLogFileName() turning it on again.
    SetLogFileOutput(false);
    SetLogFileName(c.pszName);
    EXPECT_TRUE(IsLogFileOutputOn());
    ASSERT_TRUE(GetLogFileName(szName, sizeof szName));
    EXPECT_EQ(c.expected, szName);
  }

  Zel::Os::SetEnv("ZELTRACEPATH", dir.c_str());
  // Null asks for the default name, here the program's name with .trc in the variable's directory.
  SetTraceFileName(nullptr);
  ASSERT_TRUE(GetTraceFileName(szName, sizeof szName));
  EXPECT_EQ(dir + chSep + program + ".trc", szName);
  Zel::Os::SetEnv("ZELTRACEPATH", nullptr);

  // A line really lands in the variable's directory.
  Zel::Os::SetEnv("zellogpath", dir.c_str());
  SetLogFileName("placed.log");
  // Removed before the line is logged: the directory is taken when the name is set, not when the
  // file is written.
  Zel::Os::SetEnv("zellogpath", nullptr);
  pFirst->Log("here");
  delete pFirst;
  const std::vector<std::string> expected = {"[UNSPECIFIED] here"};
  EXPECT_EQ(expected, ReadLines(m_dir / "placed.log"));
}

TEST_F(ZelBaseTest, FullQueueIsThrownAwayForOneLine) {
  auto* pObject = new CZelBase();
  // With neither name nor severity the file holds the bare texts.
  pObject->ShowSeverity(false);
  // The writer cannot open this file: it holds the first line and retries,
  // while every later line stays queued.
  SetLogFileName((m_dir / "missing" / "blocked.log").string().c_str());
  pObject->Log("first");
  // Until the writer has taken "first" it counts as queued, and the exact counts below would be
  // off by one.
  ASSERT_TRUE(testkit::WaitUntil([] { return GetQueuedLogLines(false) == 0; })) << "the writer took the first line";

  // Fills the queue to 250000 lines, which are still accepted. The next call empties it, drops its
  // own text too and leaves one line that tells the number, hence the count of 1.
  for (int i = 0; i < 250000; ++i) pObject->Log("filler");
  EXPECT_EQ(250000u, GetQueuedLogLines(false));
  pObject->Log("lost");
  EXPECT_EQ(1u, GetQueuedLogLines(false));
  pObject->Log("kept");

  // Once the file can be opened the held line and the rest are written.
  SetLogFileName(m_log.string().c_str());
  delete pObject;
  const std::vector<std::string> expected = {"first", "250000 lines thrown away", "kept"};
  EXPECT_EQ(expected, ReadLines(m_log));
}

}  // namespace
