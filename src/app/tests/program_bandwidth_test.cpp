// phonaro.exe's bandwidth test from its Help menu, against the lab's
// bandwidth server that this test runs and that the program finds through
// its identity's server setting: the upload and the download go through,
// the run ends, and the loopback operator receives the run's statistics
// once, marked as the stand-alone test's first run.
#include <gtest/gtest.h>

// The harness brings winsock2.h before windows.h.
#include "program_harness.h"

#include <windows.h>

#include <string>
#include <vector>

#include "diaglab/bandwidth_server.h"
#include "testkit/screen.h"
#include "testkit/testkit.h"
#include "testkit/wait.h"

namespace {

using programtest::CProgramUnderTest;
using programtest::WindowText;

constexpr WPARAM kBandwidthTestCommand = 33185;
constexpr int kStartButton = 1541;
constexpr int kFrame = 1692;
constexpr int kUploadLabel = 1620;
constexpr int kDownloadLabel = 1621;

// The test's page, a child of the host's frame.
HWND Page(HWND hHost) { return GetWindow(GetDlgItem(hHost, kFrame), GW_CHILD); }

std::vector<std::string> StatisticsLines(CProgramUnderTest& program) {
  std::vector<std::string> lines;
  for (const std::string& strLine : program.Operator().Log())
    if (strLine.find("bandwidth statistics ") != std::string::npos) lines.push_back(strLine);
  return lines;
}

TEST(ProgramBandwidth, TheMenuCommandTestsAgainstTheServerAndReportsTheRunOnce) {
  diaglab::CBandwidthServer server(diaglab::CBandwidthServer::TConfig::OneConnection(
      80, 60, 1000, 10, 5, "Q UPLOAD=1;Q DOWNLOAD=1;Q DELAY=1000;Q LOSS=50"));
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(SetEnvironmentVariableA("PHONARO_BANDWIDTH_SERVER", server.Endpoint().c_str()));
  CProgramUnderTest program;
  std::string strError;
  const bool bStarted = program.Start("demo", "demo", strError);
  SetEnvironmentVariableA("PHONARO_BANDWIDTH_SERVER", nullptr);
  ASSERT_TRUE(bStarted) << strError;

  ASSERT_TRUE(PostMessageA(program.Window(), WM_COMMAND, kBandwidthTestCommand, 0));
  const HWND hHost = testkit::WaitForProcessWindow(program.Process().Handle(), program.Process().Id(),
                                                   "Bandwidth Test", testkit::kDeadlineMs);
  ASSERT_NE(nullptr, hHost) << "no bandwidth test window";
  const HWND hStart = GetDlgItem(hHost, kStartButton);
  ASSERT_NE(nullptr, hStart);
  ASSERT_TRUE(PostMessageA(hHost, WM_COMMAND, MAKEWPARAM(kStartButton, BN_CLICKED), LPARAM(hStart)));

  ASSERT_TRUE(testkit::WaitUntil([&] { return server.AcksReceived() == 60; }))
      << "uploaded " << server.DataReceived() << ", acknowledged " << server.AcksReceived();
  EXPECT_EQ(1u, server.ClientIds());
  EXPECT_EQ(1u, server.Configurations());
  EXPECT_EQ(80u, server.DataReceived());
  // The voice test follows; it ends, well or not, with the statistics.
  ASSERT_TRUE(program.Operator().WaitForLog({"bandwidth statistics demo mode 1 run 0 result "}))
      << "the operator received no statistics";
  std::vector<std::string> lines = StatisticsLines(program);
  ASSERT_FALSE(lines.empty());
  const bool bFinished = lines[0].find(" result 2 ") != std::string::npos;
  EXPECT_TRUE(bFinished || lines[0].find(" result 6 ") != std::string::npos)
      << lines[0] << ": finished, or the voice test failed (the machine may have no name service)";
  const HWND hPage = Page(hHost);
  EXPECT_NE("0 kbps", WindowText(GetDlgItem(hPage, kUploadLabel)));
  EXPECT_NE("0 kbps", WindowText(GetDlgItem(hPage, kDownloadLabel)));
  // A failure is told to the user; the box goes before the window closes.
  if (!bFinished) {
    const HWND hError = testkit::WaitForProcessWindow(program.Process().Handle(), program.Process().Id(), "Error",
                                                      testkit::kDeadlineMs);
    ASSERT_NE(nullptr, hError) << "no message box for the failure";
    PostMessageA(hError, WM_COMMAND, IDOK, 0);
  }
  std::string strShotError;
  EXPECT_TRUE(testkit::SaveScreenshot(hHost, "bandwidth", "program-bandwidth-test", strShotError)) << strShotError;
  ASSERT_TRUE(testkit::WaitUntil([&] { return IsWindowEnabled(hStart) != FALSE; })) << "Start is enabled again";
  ASSERT_TRUE(PostMessageA(hHost, WM_COMMAND, IDOK, 0));
  ASSERT_TRUE(testkit::WaitUntil([&] { return !IsWindow(hHost); }));

  lines = StatisticsLines(program);
  ASSERT_EQ(1u, lines.size()) << "one run, one report";
  EXPECT_EQ(std::string::npos, lines[0].find(" upload -1 ")) << lines[0];
  EXPECT_EQ(std::string::npos, lines[0].find(" download -1 ")) << lines[0];
  EXPECT_NE(std::string::npos, lines[0].find(" server " + server.AddressText())) << lines[0];
}

}  // namespace
