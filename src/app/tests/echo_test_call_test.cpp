// phonaro.exe logged on to the loopback operator: the user opens Getting
// Started from the menu, goes on to its test call page and makes the free
// test call. It reaches the operator's echo user and is connected, and the
// tone played into the microphone comes back at the speaker; the page's
// button then ends the call.
#include <gtest/gtest.h>

// The harness brings winsock2.h before windows.h.
#include "program_harness.h"

#include <windows.h>

#include <string>

#include "journey_audio.h"
#include "testkit/testkit.h"
#include "testkit/wait.h"

namespace {

using programtest::CProgramUnderTest;
using programtest::Settle;
using programtest::WindowText;

// The window's Getting Started command, the wizard's Next and Skip, and
// the test call page's button and status text.
constexpr WPARAM kGettingStartedCommand = 33190;
constexpr int kWizardNext = 1601;
constexpr int kWizardSkip = 1685;
constexpr int kTestCallButton = 1541;
constexpr int kTestCallStatus = 1683;
constexpr double kMicHz = 600.0;

// Clicks the wizard's button once it shows, and waits until the wizard has
// moved on.
bool ClickWizardButton(HWND hWizard, int nButton) {
  HWND hButton = GetDlgItem(hWizard, nButton);
  if (!testkit::WaitUntil([&] { return hButton && IsWindowVisible(hButton); })) return false;
  PostMessageA(hWizard, WM_COMMAND, MAKEWPARAM(nButton, BN_CLICKED), LPARAM(hButton));
  Settle(hWizard);
  return true;
}

TEST(EchoTestCall, TheWizardsTestCallReachesTheEchoUserAndTheUserHearsHimself) {
  CProgramUnderTest program;
  std::string strError;
  ASSERT_TRUE(program.Start("demo", "demo", strError)) << strError;
  ASSERT_TRUE(program.AttachApi(strError)) << strError;
  // The microphone is the bench's feed, which plays a tone; the speaker is
  // recorded.
  std::string strAnswer;
  ASSERT_TRUE(program.WaitForAnswer(program.Send(std::string("SET AUDIO_IN ") + programtest::kMicFromFeed), strAnswer));
  programtest::CBenchTone micTone;
  ASSERT_TRUE(micTone.Play(programtest::kMicFeed, kMicHz));
  programtest::CBenchRecorder speaker;
  ASSERT_TRUE(speaker.Start(programtest::kSpeakerMonitor));

  ASSERT_TRUE(PostMessageA(program.Window(), WM_COMMAND, kGettingStartedCommand, 0));
  auto& process = program.Process();
  HWND hWizard = testkit::WaitForProcessWindow(process.Handle(), process.Id(), "Getting Started", testkit::kDeadlineMs);
  ASSERT_NE(nullptr, hWizard) << "no getting-started wizard";
  // From the introduction past the account, the bandwidth test and the
  // audio set-up to the test call.
  ASSERT_TRUE(ClickWizardButton(hWizard, kWizardNext));
  HWND hCallButton = programtest::FindControl(hWizard, kTestCallButton);
  ASSERT_NE(nullptr, hCallButton);
  for (int nStep = 0; nStep < 3; ++nStep) ASSERT_TRUE(ClickWizardButton(hWizard, kWizardSkip)) << "step " << nStep;
  ASSERT_TRUE(testkit::WaitUntil([&] { return IsWindowVisible(hCallButton) != FALSE; })) << "no test call page";
  HWND hStatus = programtest::FindControl(hWizard, kTestCallStatus);
  ASSERT_NE(nullptr, hStatus);

  // The caller ID the user chose goes with the test call.
  const std::string strCallerIdKey = programtest::UserSettingsKey("demo", "CallerId");
  const char szCallerId[] = "+31612345678";
  ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(HKEY_CURRENT_USER, strCallerIdKey.c_str(), "CallerIdForCalls", REG_SZ,
                                           szCallerId, sizeof szCallerId));
  const std::string strIdleButton = WindowText(hCallButton);
  ASSERT_TRUE(PostMessageA(hCallButton, BM_CLICK, 0, 0));
  EXPECT_TRUE(program.Operator().WaitForLog({"echo call demo id"})) << "the echo user was not called";
  EXPECT_TRUE(program.Operator().WaitForLog({"echo call demo id", "cli +31612345678"})) << "no caller ID";
  RegDeleteKeyValueA(HKEY_CURRENT_USER, strCallerIdKey.c_str(), "CallerIdForCalls");
  ASSERT_TRUE(testkit::WaitUntil([&] { return WindowText(hStatus).find("Connected") != std::string::npos; }))
      << "the test call is not connected: " << WindowText(hStatus);
  EXPECT_NE(strIdleButton, WindowText(hCallButton)) << "the button does not offer to stop the call";
  program.SaveScreenshot("echo-test-call-connected", hWizard);

  // The user hears himself: the microphone's tone at the speaker through
  // at least half of a second.
  testkit::TToneCount heard;
  EXPECT_TRUE(testkit::WaitUntil([&] {
    const size_t nCount = speaker.Count();
    if (nCount < size_t(programtest::kBenchRate)) return false;
    heard = programtest::LastSecondToneBlocks(speaker.Samples(nCount - programtest::kBenchRate), kMicHz);
    return programtest::HeardThroughLastSecond(heard);
  })) << "the echo is not heard at the speaker: of the last second's " << heard.nBlocks << " blocks "
      << heard.nAudible << " audible, " << heard.nTone << " with the tone";
  EXPECT_TRUE(program.Operator().WaitForLog({"echo hundredth frame id"}));

  // The button now ends the call; the page is idle again.
  ASSERT_TRUE(testkit::WaitUntil([&] { return IsWindowEnabled(hCallButton) != FALSE; }));
  ASSERT_TRUE(PostMessageA(hCallButton, BM_CLICK, 0, 0));
  EXPECT_TRUE(program.Operator().WaitForLog({"echo end id"})) << "the call was not ended at the operator";
  EXPECT_TRUE(testkit::WaitUntil([&] { return WindowText(hCallButton) == strIdleButton && IsWindowEnabled(hCallButton); }))
      << "the page does not return to idle: " << WindowText(hStatus);
  PostMessageA(hWizard, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(testkit::WaitUntil([&] { return !IsWindow(hWizard); })) << "the wizard stays open";
}

}  // namespace
