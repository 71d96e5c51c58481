// The audio set-up wizard's verification page: the user records a few
// seconds of the chosen microphone and plays the recording back on the
// chosen speaker, watching the level, a progress bar and the running time.
// Record and Play exclude each other; each start uses a fresh audio test.
#pragma once

#include "afx/afxcmn.h"
#include "afx/afxstr.h"
#include "options/wizard_audio_test.h"
#include "skin/skin_progress.h"

class CZelBase;

class CAudioWizardVerifySetupDlg : public CAudioTestPage {
 public:
  // The recording's bare file name; the test puts it into the data folder.
  static constexpr const char* kRecordingFile = "AT_Recording.wav";

  CAudioWizardVerifySetupDlg();

  void SetParameters(CZelBase* pLog, CSyncObject* pLock, int nRecordingSeconds);
  void SetDataFolder(const CString& strFolder) { m_test.SetDataFolder(strFolder); }
  void SetDevices(const CString& strInput, const CString& strOutput);
  bool IsRecording() const { return m_bRecording; }
  bool IsPlaying() const { return m_bPlaying; }

  void OnStart() override { Reset(); }

 protected:
  BOOL OnInitDialog() override;
  void Reset();
  void ToggleRecording(bool bUser);
  void TogglePlayback(bool bUser);
  void OnRecord() { ToggleRecording(true); }
  void OnPlay() { TogglePlayback(true); }
  LRESULT OnResult(WPARAM wParam, LPARAM lParam);
  void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  void NewTest();
  // A recording or playback starts: its button offers the stop, the other
  // button waits, and the devices' numbers are looked up.
  void BeginRun(UINT nButton, UINT nLabel, UINT nOtherButton, int& nInput, int& nOutput);
  void ShowTextFields(const CString& strStatus);
  void SetProgress(int nTicks);
  void ShowTime(double fSeconds);

  CSkinProgressCtrl m_levelBar;
  CProgressCtrl m_progressBar;
  int m_nRecordingSeconds = 10;
  int m_nRecordedTicks = 0;
  int m_nPlaybackTicks = 0;
  bool m_bRecording = false;
  bool m_bPlaying = false;
  CString m_strInput;
  CString m_strOutput;
};
