// The audio set-up wizard's device pages. On the speaker page the user
// picks the speaker (or headset) and the ring device among the wave-out
// devices and plays a test sound on either, watching its level; on the
// microphone page the user picks the microphone among the wave-in devices
// while it is looped through the speech codec to the speaker, watching the
// input level. Each page runs its own audio test from entering the page
// until it is left.
#pragma once

#include "afx/afxstr.h"
#include "options/wizard_audio_test.h"
#include "skin/skin_progress.h"
#include "ui/htmldraw.h"
#include "voice/devices/mixer_volume.h"

class CZelBase;

// Puts the device list of the kind into the combo box and chooses, for the
// stored name: the name itself when listed, else a headset, else the first
// device; the choice becomes the stored name. An empty list leaves the box
// empty and the name alone.
void FillAudioDeviceCombo(HWND hCombo, int nKind, CString& strName);

class CAudioWizardSpeakerSetupDlg : public CAudioTestPage {
 public:
  CAudioWizardSpeakerSetupDlg();

  void SetDevices(const CString& strInput, const CString& strSpeaker, const CString& strRing);
  const CString& GetSpeakerName() const { return m_strSpeaker; }
  const CString& GetRingName() const { return m_strRing; }

  // Entering makes a new test and refills the lists; leaving stops it.
  void OnStart() override;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnPlaySpeaker() { TogglePlay(m_speaker, m_ring); }
  void OnPlayRing() { TogglePlay(m_ring, m_speaker); }
  void OnSpeakerChanged() { OnDeviceChanged(m_speaker); }
  void OnRingChanged() { OnDeviceChanged(m_ring); }
  void OnDropDown();
  void OnHScroll(UINT nCode, UINT nPos, CWnd* pScrollBar);
  void OnVScroll(UINT nCode, UINT nPos, CWnd* pScrollBar) { OnHScroll(nCode, nPos, pScrollBar); }
  LRESULT OnResult(WPARAM wParam, LPARAM lParam);
  // A mixer's change notice moves the slider of the volume it names.
  LRESULT OnMixerChange(WPARAM wParam, LPARAM lParam);
  void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  // One of the two "Play Sound" rows.
  struct TPlayRow {
    UINT nButton;
    UINT nBar;
    UINT nCombo;
    UINT nSlider;
    CString* pName;
    CMixerVolume* pVolume;
    CSkinProgressCtrl* pBar;
    bool bPlaying;
  };

  void CreateTest();
  void FillDeviceLists();
  void TogglePlay(TPlayRow& row, TPlayRow& other);
  void OnDeviceChanged(TPlayRow& row);
  void ResetBars();

  CMixerVolume m_speakerVolume, m_ringVolume;
  CHtmlDraw m_html;
  CSkinProgressCtrl m_speakerBar, m_ringBar;
  CString m_strInput;
  CString m_strSpeaker;
  CString m_strRing;
  TPlayRow m_speaker;
  TPlayRow m_ring;
};

class CAudioWizardMicrophoneSetupDlg : public CAudioTestPage {
 public:
  CAudioWizardMicrophoneSetupDlg();

  // Stores both names and refills the list.
  void SetDevices(const CString& strInput, const CString& strOutput);
  const CString& GetInputName() const { return m_strInput; }

  // Entering starts the microphone loop; leaving stops it.
  void OnStart() override;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void RestartMicrophoneTest();
  void OnDropDown();
  LRESULT OnResult(WPARAM wParam, LPARAM lParam);
  void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  void CreateTest();
  void FillDeviceList();

  CHtmlDraw m_html;
  CSkinProgressCtrl m_levelBar;
  CString m_strInput;
  CString m_strOutput;
};

// Level bars of the wizard: -70 to 0 dB with the colour change at -20.
constexpr double kWizardLevelFloor = -70.0;
void SetUpWizardLevelBar(CSkinProgressCtrl& bar);
// Draws the HTML text into the rectangle of the page's static control.
void DrawWizardText(CWnd* pPage, CDC* pDC, CHtmlDraw& html, UINT nStatic, const CString& strText);
