// The audio set-up wizard on the test environment's audio bench, with a
// headset beside the bench's devices (with-headset-sink.sh): opened without
// a speaker it chooses the headset, its test sound and the recording play
// there, the microphone loop runs only while its page is shown, the
// recording of the microphone lands in the data folder, and the chosen
// devices come back after Finish but not after the close box.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "mainwnd/ports/diagnostics_port.h"
#include "options/audio_wizard.h"
#include "options/optionsres.h"
#include "testkit/uiscript.h"
#include "voice/devices/wave_sound.h"
#include "voice/tests/audio_bench.h"

namespace {

using VoiceTest::kMicFeedName;
using VoiceTest::kMicName;
// Another playback device of the bench, for the ring.
constexpr const char* kRingName = "PhonaroEchoMic";
// The headset the launcher adds, and its monitor.
constexpr const char* kHeadsetName = "PhonaroHeadset";
// What is played on a playback device can be recorded from its monitor, so the recorder is started
// with this name and not with the headset's own.
constexpr const char* kHeadsetMonitorName = "Monitor of PhonaroHeadset";

// The zeroed buffer makes the result an empty string when the control has no text. Texts over 255
// characters are cut.
CString Text(HWND hWnd, int nId) {
  char szText[256] = {};
  ::GetDlgItemTextA(hWnd, nId, szText, sizeof(szText));
  return szText;
}

// A control that does not exist counts as disabled, because IsWindowEnabled returns zero for a
// null handle.
bool Enabled(HWND hWnd, int nId) { return ::IsWindowEnabled(::GetDlgItem(hWnd, nId)) != FALSE; }

// Sends the command a button would send to its parent. SendMessage returns after the handler has
// run, so the next line of a test can check the outcome. The command arrives even if the button is
// disabled, which is why the tests check Enabled separately.
void Click(HWND hWnd, int nId) {
  ::SendMessageA(hWnd, WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), LPARAM(::GetDlgItem(hWnd, nId)));
}

// Selects an entry as a user would. CB_SETCURSEL does not notify the parent, so CBN_SELCHANGE is
// sent by hand; without it the page would not hear of the choice.
void Choose(HWND hPage, int nCombo, const char* pszName) {
  HWND hCombo = ::GetDlgItem(hPage, nCombo);
  // Searches from the top for the whole name, ignoring case. A name that is not in the list gives
  // CB_ERR, which is -1, and setting that clears the selection.
  const LRESULT nItem = ::SendMessageA(hCombo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(pszName));
  ::SendMessageA(hCombo, CB_SETCURSEL, WPARAM(nItem), 0);
  ::SendMessageA(hPage, WM_COMMAND, MAKEWPARAM(nCombo, CBN_SELCHANGE), LPARAM(hCombo));
}

std::string DataFolder() {
  char szPath[MAX_PATH];
  GetTempPathA(MAX_PATH, szPath);
  // GetTempPathA ends its path with a backslash, so the name follows directly. The process number
  // keeps test runs going on at the same time apart.
  std::string folder = std::string(szPath) + "phonaro-wizard-test-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

// Runs the wizard modally; a wizard still open five minutes on (a script
// that gave up) is closed, so a fault fails the test instead of hanging it.
HWND g_hOpenWizard = nullptr;
// Does nothing until a script step has stored the handle, and nothing once that window is gone.
// The message is posted, so the wizard's own loop handles it after this callback has returned.
VOID CALLBACK CloseOpenWizard(HWND, UINT, UINT_PTR, DWORD) {
  if (::IsWindow(g_hOpenWizard)) ::PostMessageA(g_hOpenWizard, WM_CLOSE, 0, 0);
}
// Without a window SetTimer chooses the timer's number itself, and KillTimer needs that number, so
// it is returned. The callback is run by the message loop of this thread, which during the test is
// the modal wizard's.
UINT_PTR StartWatchdog() { return SetTimer(nullptr, 0, 5 * 60 * 1000, CloseOpenWizard); }
// The script has to be started first, since DoModal does not return before the wizard closes. The
// timer is killed afterwards so that it cannot reach into a later test.
INT_PTR RunWizard(CAudioWizard& wizard, testkit::CUiScript& script) {
  script.Start();
  const UINT_PTR nWatchdog = StartWatchdog();
  const INT_PTR nResult = wizard.DoModal();
  KillTimer(nullptr, nWatchdog);
  return nResult;
}

// Ends the recording and gives the loudness of everything heard since Start. Silence at either end
// is part of the mean and lowers it, so call this soon after the sound has ended.
double HeardRms(VoiceTest::CWaveRecorder& listener) {
  listener.Stop();
  const std::vector<int16_t> heard = listener.Samples();
  return VoiceTest::Rms(heard.data(), int(heard.size()));
}

TEST(AudioWizard, ChoosesTheHeadsetPlaysRecordsAndHandsBackTheChosenDevices) {
  if (!VoiceTest::AudioBenchPresent()) GTEST_SKIP() << "not in the test environment's audio bench";
  ASSERT_GE(VoiceTest::FindWaveOut(kHeadsetName), 0) << "the headset of with-headset-sink.sh";
  const std::string folder = DataFolder();
  CCriticalSection lock;
  CAudioWizard wizard;
  // No speaker or ring device stored yet.
  wizard.SetParameters(nullptr, &lock, kMicName, "", "", 2);
  wizard.SetDataFolder(folder.c_str());
  wizard.ShowPage(0);
  // The steps below hold these variables by reference and fill them while RunWizard is running, so
  // they must live until it returns. The measured values are checked after that.
  HWND hSpeaker = nullptr, hMicrophone = nullptr, hVerify = nullptr;
  VoiceTest::CWaveRecorder listener;
  VoiceTest::CWavePlayer feed;
  double fSoundRms = 0.0, fPlaybackRms = 0.0;
  int nRecordingProgress = 0;

  testkit::CUiScript script;
  // A step that returns false is tried again, so a waiting step tests its condition first and does
  // its clicks and checks only once that holds.
  script
      .Then([&] {
        g_hOpenWizard = wizard.m_hWnd;
        return wizard.m_hWnd && ::IsWindowVisible(wizard.m_hWnd);
      })
      .Then([&] {
        EXPECT_FALSE(Enabled(wizard.m_hWnd, IDC_WIZARD_BACK)) << "no way back from the welcome page";
        EXPECT_EQ(Text(wizard.m_hWnd, IDC_WIZARD_NEXT), "Next >");
        Click(wizard.m_hWnd, IDC_WIZARD_NEXT);
        hSpeaker = wizard.SpeakerPage().m_hWnd;
        EXPECT_EQ(Text(hSpeaker, IDC_WIZARD_SPEAKER), kHeadsetName);
        EXPECT_EQ(Text(hSpeaker, IDC_WIZARD_RING), kHeadsetName);
        EXPECT_TRUE(Enabled(wizard.m_hWnd, IDC_WIZARD_BACK));
        // Another ring device, and the test sound on the headset.
        Choose(hSpeaker, IDC_WIZARD_RING, kRingName);
        // The recorder runs before the click, so that the start of the sound is not missed.
        EXPECT_TRUE(listener.Start(kHeadsetMonitorName));
        Click(hSpeaker, IDC_WIZARD_PLAY_SPEAKER);
        EXPECT_EQ(Text(hSpeaker, IDC_WIZARD_PLAY_SPEAKER), "Stop Play");
        EXPECT_FALSE(Enabled(hSpeaker, IDC_WIZARD_PLAY_RING));
        return true;
      })
      .Then([&] {
        // The sound ends by itself; both buttons come back.
        if (Text(hSpeaker, IDC_WIZARD_PLAY_SPEAKER) != "Play Sound") return false;
        // Stops listening as soon as the button shows the end, which leaves little silence in the
        // measurement.
        fSoundRms = HeardRms(listener);
        EXPECT_TRUE(Enabled(hSpeaker, IDC_WIZARD_PLAY_RING));
        Click(wizard.m_hWnd, IDC_WIZARD_NEXT);
        hMicrophone = wizard.MicrophonePage().m_hWnd;
        EXPECT_EQ(Text(hMicrophone, IDC_WIZARD_MICROPHONE), kMicName);
        EXPECT_EQ(wizard.SpeakerPage().GetTest(), nullptr) << "leaving the speaker page stops its test";
        EXPECT_STREQ(wizard.MicrophonePage().GetTest()->GetStateName(), "TestingInputDevice");
        // Back and forth: the loop stops and starts again.
        Click(wizard.m_hWnd, IDC_WIZARD_BACK);
        EXPECT_EQ(wizard.MicrophonePage().GetTest(), nullptr);
        // The frame takes the pages' choices only on the finish page.
        EXPECT_EQ(Text(hSpeaker, IDC_WIZARD_RING), kHeadsetName) << "back on the names it was opened with";
        // The choice has to be made again, because going back has put the page on its opening
        // names; the ring device checked at the end comes from this second choice.
        Choose(hSpeaker, IDC_WIZARD_RING, kRingName);
        Click(wizard.m_hWnd, IDC_WIZARD_NEXT);
        EXPECT_STREQ(wizard.MicrophonePage().GetTest()->GetStateName(), "TestingInputDevice");
        Click(wizard.m_hWnd, IDC_WIZARD_NEXT);
        hVerify = wizard.VerifyPage().m_hWnd;
        EXPECT_EQ(wizard.MicrophonePage().GetTest(), nullptr);
        EXPECT_FALSE(Enabled(hVerify, IDC_WIZARD_PLAY)) << "nothing recorded yet";
        // Two seconds of a tone into the microphone.
        EXPECT_TRUE(feed.Play(kMicFeedName, 8000, VoiceTest::MakeTone(8000, 1000.0, 8000.0, 8000 * 20)));
        Click(hVerify, IDC_WIZARD_RECORD);
        EXPECT_EQ(Text(hVerify, IDC_WIZARD_RECORD), "Stop Record");
        EXPECT_EQ(Text(hVerify, IDC_WIZARD_VERIFY_STATUS), "Recording...");
        return true;
      })
      .Then([&] {
        // The Play button is disabled until there is a recording, so its return marks the end of
        // the recording.
        if (!Enabled(hVerify, IDC_WIZARD_PLAY)) return false;
        feed.Stop();
        // Read before Play is clicked, so the position is the one the recording reached.
        nRecordingProgress = int(::SendDlgItemMessageA(hVerify, IDC_WIZARD_VERIFY_PROGRESS, PBM_GETPOS, 0, 0));
        EXPECT_EQ(Text(hVerify, IDC_WIZARD_RECORD), "Record");
        EXPECT_TRUE(listener.Start(kHeadsetMonitorName));
        Click(hVerify, IDC_WIZARD_PLAY);
        EXPECT_FALSE(Enabled(hVerify, IDC_WIZARD_RECORD));
        return true;
      })
      .Then([&] {
        // Record stays disabled during playback; once it is enabled again the sound has ended and
        // can be measured.
        if (!Enabled(hVerify, IDC_WIZARD_RECORD)) return false;
        fPlaybackRms = HeardRms(listener);
        EXPECT_EQ(Text(hVerify, IDC_WIZARD_PLAY), "Play");
        // The first click leads to the finish page, where the same button reads "Finish"; the
        // second one closes the wizard with IDOK.
        Click(wizard.m_hWnd, IDC_WIZARD_NEXT);
        EXPECT_EQ(Text(wizard.m_hWnd, IDC_WIZARD_NEXT), "Finish");
        Click(wizard.m_hWnd, IDC_WIZARD_NEXT);
        return true;
      });
  const INT_PTR nResult = RunWizard(wizard, script);
  // Comes before the other checks, because a script that gave up leaves the measured values at
  // zero and they would fail for the wrong reason.
  ASSERT_TRUE(script.Finished()) << "step " << script.FailedStep();
  EXPECT_EQ(nResult, IDOK);
  EXPECT_GT(fSoundRms, 300.0) << "the test sound plays on the headset";
  EXPECT_GE(nRecordingProgress, 50) << "the progress follows the recording's levels";
  EXPECT_GT(fPlaybackRms, 300.0) << "the recording plays on the headset";
  EXPECT_EQ(wizard.GetOutputName(), kHeadsetName);
  EXPECT_EQ(wizard.GetRingName(), kRingName);
  EXPECT_EQ(wizard.GetInputName(), kMicName);

  const std::string path = folder + "\\" + CAudioWizardVerifySetupDlg::kRecordingFile;
  CWaveSound recording;
  ASSERT_TRUE(recording.LoadFromFile(path.c_str())) << path;
  const auto* pSamples = reinterpret_cast<const int16_t*>(recording.GetData());
  // The size is in bytes and a sample takes two, hence the half.
  EXPECT_GT(VoiceTest::Rms(pSamples, int(recording.GetSize() / 2)), 300.0) << "the tone was recorded";
  // The file goes first, since RemoveDirectoryA removes only an empty folder.
  DeleteFileA(path.c_str());
  RemoveDirectoryA(folder.c_str());
}

// The band's picture, drawn at (5, 5): the blue face above the headset's
// band, and the band itself white.
bool ShowsTheBandPicture(HWND hWizard) {
  ::RedrawWindow(hWizard, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  HDC hDC = ::GetDC(hWizard);
  // Offsets from the picture's corner at (5, 5): the face is read at (53, 21) and the band at (53,
  // 34), in client coordinates.
  const COLORREF face = ::GetPixel(hDC, 5 + 48, 5 + 16);
  const COLORREF band = ::GetPixel(hDC, 5 + 48, 5 + 29);
  ::ReleaseDC(hWizard, hDC);
  // Bounds instead of exact colours: little red and much blue for the face, much of both for the
  // band. A pixel that cannot be read gives CLR_INVALID, whose red part of 255 fails the first
  // bound.
  return GetRValue(face) < 80 && GetBValue(face) > 140 && GetRValue(band) > 220 && GetBValue(band) > 220;
}

TEST(AudioWizard, TheCloseBoxCancelsAndKeepsTheDevicesItWasOpenedWith) {
  CAudioWizard wizard;
  // These names need not belong to real devices, so the test runs without the audio bench. They
  // must come back unchanged.
  wizard.SetParameters(nullptr, nullptr, "Some Microphone", "Some Speaker", "Some Ring", 10);
  testkit::CUiScript script;
  bool bPictureShown = false;
  script
      .Then([&] {
        g_hOpenWizard = wizard.m_hWnd;
        return wizard.m_hWnd && ::IsWindowVisible(wizard.m_hWnd);
      })
      .Then([&] {
        bPictureShown = ShowsTheBandPicture(wizard.m_hWnd);
        return true;
      })
      .Then([&] {
        // Goes to the speaker page before closing, so that a page with device lists has been open
        // when the wizard is cancelled.
        Click(wizard.m_hWnd, IDC_WIZARD_NEXT);
        ::SendMessageA(wizard.m_hWnd, WM_CLOSE, 0, 0);
        return true;
      });
  EXPECT_EQ(RunWizard(wizard, script), IDCANCEL);
  ASSERT_TRUE(script.Finished());
  EXPECT_TRUE(bPictureShown);
  EXPECT_EQ(wizard.GetOutputName(), "Some Speaker");
  EXPECT_EQ(wizard.GetRingName(), "Some Ring");
  EXPECT_EQ(wizard.GetInputName(), "Some Microphone");
}

// The main window as the wizard's opener sees it.
class CFakeWindow : public IDiagnosticsPort {
 public:
  CSyncObject* KernelLock() override { return &lock; }
  CZelAsyncSocket* SocketEngine() override { return nullptr; }
  TAudioDeviceNames GetAudioDevices() override { return devices; }
  // Collected apart from devices, so both runs below open the wizard with the same names and the
  // number of calls can be counted.
  void SetAudioDevices(const TAudioDeviceNames& names) override { taken.push_back(names); }
  void StartWanTest() override {}
  int32_t GetBestWan() override { return -1; }
  void LogLine(const CString&) override {}

  CCriticalSection lock;
  TAudioDeviceNames devices;
  std::vector<TAudioDeviceNames> taken;
};

TEST(AudioWizard, TheWindowsCommandTakesTheDevicesBackOnlyAfterFinish) {
  if (!VoiceTest::AudioBenchPresent()) GTEST_SKIP() << "not in the test environment's audio bench";
  CFakeWindow window;
  window.devices.strInput = kMicName;
  window.devices.strOutput = VoiceTest::kSpeakerName;
  window.devices.strRing = kRingName;
  window.devices.strSpeakerPhoneOutput = "Speaker phone";
  for (const bool bFinish : {false, true}) {
    SCOPED_TRACE(bFinish ? "Finish" : "close box");
    testkit::CUiScript script;
    script.Then([&] {
      // RunAudioWizard creates the wizard itself, so there is no object to ask for the handle and
      // the window is looked up by its title. Until it is open the step is tried again.
      HWND hWizard = testkit::FindOwnWindow("Audio Wizard");
      if (!hWizard) return false;
      g_hOpenWizard = hWizard;
      if (!bFinish) {
        ::SendMessageA(hWizard, WM_CLOSE, 0, 0);
        return true;
      }
      // With kPageCount pages, one click fewer reaches the last page, and the remaining click is
      // the one on Finish.
      for (int i = 0; i < CAudioWizard::kPageCount; ++i) Click(hWizard, IDC_WIZARD_NEXT);
      return true;
    });
    script.Start();
    const UINT_PTR nWatchdog = StartWatchdog();
    // Blocks until the wizard closes and returns true only for Finish, so the result must equal
    // bFinish in both runs.
    EXPECT_EQ(RunAudioWizard(nullptr, window, nullptr, ""), bFinish);
    KillTimer(nullptr, nWatchdog);
    ASSERT_TRUE(script.Finished());
  }
  ASSERT_EQ(window.taken.size(), 1u) << "only Finish hands the devices back";
  EXPECT_EQ(window.taken[0].strInput, kMicName);
  EXPECT_EQ(window.taken[0].strOutput, VoiceTest::kSpeakerName);
  EXPECT_EQ(window.taken[0].strRing, kRingName);
  EXPECT_EQ(window.taken[0].strSpeakerPhoneOutput, "Speaker phone") << "the speaker-phone devices stay";
}

}  // namespace
