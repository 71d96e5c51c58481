/*
 * Records a short sample into a file and plays it back, with one toggle method for each direction.
 * The same methods end a run, whether the user pressed the button or OnResult heard that the
 * engine had finished; bUser tells the two apart. Level reports double as the clock: they are
 * counted up while recording and down during playback, and the count feeds the progress bar and
 * the time display. OnResult invalidates the page, and OnPaint then writes the time.
 */
#include "options/audio_wizard_verify.h"

#include "options/audio_wizard_devices.h"
#include "options/optionsres.h"
#include "shell/resourcestrings.h"
#include "shell/translationset.h"
#include "voice/devices/audio_device_list.h"

BEGIN_MESSAGE_MAP(CAudioWizardVerifySetupDlg, CAudioTestPage)
  ON_BN_CLICKED(IDC_WIZARD_RECORD, OnRecord)
  ON_BN_CLICKED(IDC_WIZARD_PLAY, OnPlay)
  ON_MESSAGE(WM_APP, OnResult)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CAudioWizardVerifySetupDlg::CAudioWizardVerifySetupDlg() : CAudioTestPage(IDD_AUDIO_WIZARD_VERIFY) {}

void CAudioWizardVerifySetupDlg::SetParameters(CZelBase* pLog, CSyncObject* pLock, int nRecordingSeconds) {
  CAudioTestPage::SetParameters(pLog, pLock);
  // The progress is reckoned per second of recording; none would divide by zero.
  m_nRecordingSeconds = nRecordingSeconds > 0 ? nRecordingSeconds : 1;
}

// Only stores the names; BeginRun resolves them anew for each run.
void CAudioWizardVerifySetupDlg::SetDevices(const CString& strInput, const CString& strOutput) {
  m_strInput = strInput;
  m_strOutput = strOutput;
}

BOOL CAudioWizardVerifySetupDlg::OnInitDialog() {
  CAudioTestPage::OnInitDialog();
  TranslateWindow(this, false);
  m_levelBar.SubclassDlgItem(IDC_WIZARD_VERIFY_LEVEL, this);
  m_progressBar.SubclassDlgItem(IDC_WIZARD_VERIFY_PROGRESS, this);
  // The time and the status stay hidden until the first run, when ShowTextFields reveals them.
  GetDlgItem(IDC_WIZARD_VERIFY_TIME)->ShowWindow(SW_HIDE);
  GetDlgItem(IDC_WIZARD_VERIFY_STATUS)->ShowWindow(SW_HIDE);
  return TRUE;
}

// Each recording and each playback gets a newly created test and cleared bars. The tick counters
// are left alone, because TogglePlayback still needs the length of the last recording.
void CAudioWizardVerifySetupDlg::NewTest() {
  m_test.Create(m_hWnd);
  SetUpWizardLevelBar(m_levelBar);
  m_progressBar.SetRange32(0, 100);
  m_progressBar.SetPos(0);
}

void CAudioWizardVerifySetupDlg::Reset() {
  // Play becomes available when a recording ends, in ToggleRecording.
  GetDlgItem(IDC_WIZARD_PLAY)->EnableWindow(FALSE);
  m_nRecordedTicks = 0;
  m_nPlaybackTicks = 0;
  m_bRecording = false;
  m_bPlaying = false;
  NewTest();
  CString strHint;
  strHint.Format(LoadResourceString(IDS_WIZARD_RECORD_SECONDS), m_nRecordingSeconds);
  SetDlgItemText(IDC_WIZARD_RECORD_HINT, strHint);
}

void CAudioWizardVerifySetupDlg::ShowTextFields(const CString& strStatus) {
  SetDlgItemText(IDC_WIZARD_VERIFY_STATUS, strStatus);
  GetDlgItem(IDC_WIZARD_VERIFY_STATUS)->ShowWindow(SW_SHOW);
  GetDlgItem(IDC_WIZARD_VERIFY_TIME)->ShowWindow(SW_SHOW);
}

// With ten seconds, 35 ticks give 35 * 10 / 10 = 35 %. With four seconds, 15 ticks give 150 / 4 =
// 37 %, rounded down. The divisor is at least 1 because SetParameters sees to it.
void CAudioWizardVerifySetupDlg::SetProgress(int nTicks) {
  // Ten level reports a second: the ticks of the whole recording are 100 %.
  m_progressBar.SetPos(nTicks * 10 / m_nRecordingSeconds);
}

void CAudioWizardVerifySetupDlg::ShowTime(double fSeconds) {
  CString strTime;
  strTime.Format(LoadResourceString(IDS_WIZARD_SECONDS), fSeconds);
  SetDlgItemText(IDC_WIZARD_VERIFY_TIME, strTime);
}

// Common start of both runs. It disables the other button so that recording and playback cannot
// overlap, and returns the resolved device numbers through nInput and nOutput.
void CAudioWizardVerifySetupDlg::BeginRun(UINT nButton, UINT nLabel, UINT nOtherButton, int& nInput, int& nOutput) {
  GetDlgItem(nOtherButton)->EnableWindow(FALSE);
  SetDlgItemText(nButton, LoadResourceString(IDS_WIZARD_STOP) + " " + LoadResourceString(nLabel));
  CString strInput = m_strInput, strOutput = m_strOutput;
  nInput = ResolveAudioDevice(eAudioWaveIn, strInput);
  nOutput = ResolveAudioDevice(eAudioWaveOut, strOutput);
  m_levelBar.SetPos(kWizardLevelFloor);
}

void CAudioWizardVerifySetupDlg::ToggleRecording(bool bUser) {
  if (!m_bRecording) {
    NewTest();
    ShowTextFields(LoadResourceString(IDS_WIZARD_RECORDING));
    // Set before the test starts, because OnResult ignores level reports while the flag is off.
    m_bRecording = true;
    int nInput = 0, nOutput = 0;
    BeginRun(IDC_WIZARD_RECORD, IDS_WIZARD_RECORD_BUTTON, IDC_WIZARD_PLAY, nInput, nOutput);
    m_progressBar.SetPos(0);
    m_nRecordedTicks = 0;
    if (m_test.IsInitialized()) m_test.Get()->StartRecordingTest(nInput, nOutput, m_nRecordingSeconds, kRecordingFile);
    return;
  }
  SetDlgItemText(IDC_WIZARD_VERIFY_STATUS, LoadResourceString(IDS_WIZARD_STOP));
  // The engine is told to stop only when the user ended the run; otherwise it has already reported
  // the end itself.
  if (bUser && m_test.IsInitialized()) m_test.Get()->StopMicrophoneTest();
  m_bRecording = false;
  SetDlgItemText(IDC_WIZARD_RECORD, LoadResourceString(IDS_WIZARD_RECORD_BUTTON));
  GetDlgItem(IDC_WIZARD_PLAY)->EnableWindow(TRUE);
}

void CAudioWizardVerifySetupDlg::TogglePlayback(bool bUser) {
  if (!m_bPlaying) {
    ShowTextFields(LoadResourceString(IDS_WIZARD_PLAYING));
    NewTest();
    m_bPlaying = true;
    int nInput = 0, nOutput = 0;
    BeginRun(IDC_WIZARD_PLAY, IDS_WIZARD_PLAY_BUTTON, IDC_WIZARD_RECORD, nInput, nOutput);
    // Playback starts from the recorded length and counts down: after 42 ticks of a ten-second
    // recording the bar starts at 42 and the time at 4.2 seconds. This must follow NewTest, which
    // sets the bar to 0.
    SetProgress(m_nRecordedTicks);
    m_nPlaybackTicks = m_nRecordedTicks;
    if (m_test.IsInitialized()) m_test.Get()->PlayVoiceFile(nInput, nOutput, 0, kRecordingFile);
    return;
  }
  SetDlgItemText(IDC_WIZARD_VERIFY_STATUS, LoadResourceString(IDS_WIZARD_STOP));
  if (bUser) {
    if (m_test.IsInitialized()) m_test.Get()->StopPlaybackTest();
  } else {
    // The count need not reach exactly zero by the last report, so a natural end writes 0.0. After
    // a stop by the user the last time stays on display.
    ShowTime(0.0);
  }
  m_bPlaying = false;
  SetDlgItemText(IDC_WIZARD_PLAY, LoadResourceString(IDS_WIZARD_PLAY_BUTTON));
  GetDlgItem(IDC_WIZARD_RECORD)->EnableWindow(TRUE);
}

LRESULT CAudioWizardVerifySetupDlg::OnResult(WPARAM wParam, LPARAM lParam) {
  int nCode = 0;
  float fValue = 0.0f;
  TakeAudioTestResult(wParam, lParam, nCode, fValue);
  // Messages outside the result codes change nothing and cause no repaint.
  if (nCode < evtAudioTestEngineFailed || nCode > evtAudioTestNoFileName) return 0;
  switch (nCode) {
    case evtAudioTestRecordingStopped:
    case evtAudioTestRecordingFailed:
    case evtAudioTestRecordingFinished:
      // After a stop by the user the flag is already off when the engine's report arrives. Without
      // this check, the toggle would start a new recording.
      if (m_bRecording) ToggleRecording(false);
      m_levelBar.SetPos(kWizardLevelFloor);
      break;
    case evtAudioTestMicrophoneLevel:
      if (!m_bRecording) break;
      m_levelBar.SetPos(fValue);
      ++m_nRecordedTicks;
      SetProgress(m_nRecordedTicks);
      break;
    case evtAudioTestSpeakerLevel:
      if (!m_bPlaying) break;
      m_levelBar.SetPos(fValue);
      --m_nPlaybackTicks;
      SetProgress(m_nPlaybackTicks);
      break;
    case evtAudioTestPlaybackStopped:
    case evtAudioTestPlaybackFailed:
    case evtAudioTestPlaybackFinished:
      m_nPlaybackTicks = 0;
      m_levelBar.SetPos(kWizardLevelFloor);
      m_progressBar.SetPos(0);
      if (m_bPlaying) TogglePlayback(false);
      break;
    default:
      // Other results in the range leave the run's state alone and only drop the level bar.
      m_levelBar.SetPos(kWizardLevelFloor);
      break;
  }
  Invalidate(FALSE);
  return 0;
}




// Draws nothing itself, but the CPaintDC is needed to validate the window; without it WM_PAINT
// would keep coming. Dividing by 10.0 keeps the tenths, so 37 ticks show as 3.7 seconds.
void CAudioWizardVerifySetupDlg::OnPaint() {
  CPaintDC dc(this);
  if (m_bRecording) ShowTime(m_nRecordedTicks / 10.0);
  if (m_bPlaying) ShowTime(m_nPlaybackTicks / 10.0);
}
