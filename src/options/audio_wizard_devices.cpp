/*
 * Fills device combo boxes and drives one audio test per page, whose results come back as WM_APP
 * messages to OnResult. The speaker page describes its two play rows by TPlayRow records that
 * point at the page's own members, so one set of methods serves both. The stored device names are
 * the shared state: UpdateData(TRUE) reads them from the boxes, and a refill may replace them. A
 * user's choice must therefore be read before the lists are refilled, and a test must be created
 * before it is started.
 */
#include "options/audio_wizard_devices.h"

#include "afx/afxdd.h"
#include "options/optionsres.h"
#include "shell/resourcestrings.h"
#include "shell/translationset.h"
#include "voice/devices/audio_device_list.h"

namespace {

// The results that end a test or report an engine fault; the levels are 11
// and 12.
bool IsEndingResult(int nCode) {
  // The two level codes lie inside the range of result codes and have to be cut out, or each level
  // report would count as the end of a test.
  return nCode >= evtAudioTestEngineFailed && nCode <= evtAudioTestNoFileName && nCode != evtAudioTestMicrophoneLevel &&
         nCode != evtAudioTestSpeakerLevel;
}

// Searches the whole list for the full name, so a longer name that merely starts with it does not
// match. When nothing is found the result is CB_ERR, which is -1, and CB_SETCURSEL with -1 clears
// the selection.
void SelectExact(HWND hCombo, const CString& strName) {
  const LRESULT nItem = ::SendMessageA(hCombo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(strName.GetString()));
  ::SendMessageA(hCombo, CB_SETCURSEL, WPARAM(nItem), 0);
}

}  // namespace

void FillAudioDeviceCombo(HWND hCombo, int nKind, CString& strName) {
  ::SendMessageA(hCombo, CB_RESETCONTENT, 0, 0);
  CAudioDeviceList devices;
  devices.Enumerate(nKind);
  // The box has already been emptied at this point, so devices that have gone do not linger in it.
  if (devices.GetCount() == 0) return;
  for (int i = 0; i < devices.GetCount(); ++i)
    ::SendMessageA(hCombo, CB_ADDSTRING, 0, LPARAM(devices.GetName(i).GetString()));
  CString strHeadset;
  // strName is the caller's own variable, so the fallback is what later tests use too. With "USB"
  // stored but unplugged and no headset found, it becomes the first listed name.
  if (!devices.Contains(strName)) strName = devices.FindHeadset(strHeadset) ? strHeadset : devices.GetName(0);
  SelectExact(hCombo, strName);
}

void SetUpWizardLevelBar(CSkinProgressCtrl& bar) {
  // The bar has no window until the page's OnInitDialog has subclassed it.
  if (!bar.m_hWnd) return;
  bar.SetRange(kWizardLevelFloor, 0.0, -20.0);
  bar.SetPos(kWizardLevelFloor);
}

// The static control serves only as a placeholder: its screen rectangle is turned into page
// coordinates and the text is drawn there in the page's font. A page without that control draws
// nothing.
void DrawWizardText(CWnd* pPage, CDC* pDC, CHtmlDraw& html, UINT nStatic, const CString& strText) {
  CWnd* pStatic = pPage->GetDlgItem(nStatic);
  if (!pStatic) return;
  CRect rect;
  pStatic->GetWindowRect(&rect);
  pPage->ScreenToClient(&rect);
  html.SetLogFont(pPage->GetFont());
  html.Draw(pDC, strText, &rect, 0);
}

// The speaker page.

BEGIN_MESSAGE_MAP(CAudioWizardSpeakerSetupDlg, CAudioTestPage)
  ON_BN_CLICKED(IDC_WIZARD_PLAY_SPEAKER, OnPlaySpeaker)
  ON_BN_CLICKED(IDC_WIZARD_PLAY_RING, OnPlayRing)
  ON_CBN_SELCHANGE(IDC_WIZARD_SPEAKER, OnSpeakerChanged)
  ON_CBN_SELCHANGE(IDC_WIZARD_RING, OnRingChanged)
  ON_CONTROL(CBN_DROPDOWN, IDC_WIZARD_SPEAKER, OnDropDown)
  ON_CONTROL(CBN_DROPDOWN, IDC_WIZARD_RING, OnDropDown)
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_MESSAGE(MM_MIXM_CONTROL_CHANGE, OnMixerChange)
  ON_MESSAGE(WM_APP, OnResult)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CAudioWizardSpeakerSetupDlg::CAudioWizardSpeakerSetupDlg()
    : CAudioTestPage(IDD_AUDIO_WIZARD_SPEAKER),
      m_speaker{IDC_WIZARD_PLAY_SPEAKER, IDC_WIZARD_SPEAKER_LEVEL, IDC_WIZARD_SPEAKER, IDC_WIZARD_SPEAKER_VOLUME,
                &m_strSpeaker, &m_speakerVolume, &m_speakerBar, false},
      m_ring{IDC_WIZARD_PLAY_RING, IDC_WIZARD_RING_LEVEL, IDC_WIZARD_RING, IDC_WIZARD_RING_VOLUME, &m_strRing,
             &m_ringVolume, &m_ringBar, false} {}



// Only stores the names; the combo boxes and volumes follow when OnStart refills the lists.
void CAudioWizardSpeakerSetupDlg::SetDevices(const CString& strInput, const CString& strSpeaker,
                                             const CString& strRing) {
  m_strInput = strInput;
  m_strSpeaker = strSpeaker;
  m_strRing = strRing;
}

// The base call comes first, because subclassing needs the dialog's controls to exist.
BOOL CAudioWizardSpeakerSetupDlg::OnInitDialog() {
  CAudioTestPage::OnInitDialog();
  TranslateWindow(this, false);
  m_speakerBar.SubclassDlgItem(IDC_WIZARD_SPEAKER_LEVEL, this);
  m_ringBar.SubclassDlgItem(IDC_WIZARD_RING_LEVEL, this);
  ResetBars();
  return TRUE;
}

// Works in both directions: UpdateData(TRUE) copies the selected entries into the names,
// UpdateData(FALSE) selects the entries that match the names.
void CAudioWizardSpeakerSetupDlg::DoDataExchange(CDataExchange* pDX) {
  CAudioTestPage::DoDataExchange(pDX);
  DDX_CBStringExact(pDX, IDC_WIZARD_SPEAKER, m_strSpeaker);
  DDX_CBStringExact(pDX, IDC_WIZARD_RING, m_strRing);
}

// The volumes are attached before the lists are filled, because FillDeviceLists selects a device
// on each of them. TogglePlay calls this as well, so every sound starts on a newly created test.
void CAudioWizardSpeakerSetupDlg::OnStart() {
  CreateTest();
  m_speakerVolume.Attach(m_hWnd, ::GetDlgItem(m_hWnd, IDC_WIZARD_SPEAKER_VOLUME));
  m_ringVolume.Attach(m_hWnd, ::GetDlgItem(m_hWnd, IDC_WIZARD_RING_VOLUME));
  FillDeviceLists();
}

// A new test plays nothing yet, so both rows are marked as stopped. A caller that starts a sound
// must set its row's flag afterwards.
void CAudioWizardSpeakerSetupDlg::CreateTest() {
  m_speaker.bPlaying = false;
  m_ring.bPlaying = false;
  m_test.Create(m_hWnd);
  ResetBars();
}


void CAudioWizardSpeakerSetupDlg::ResetBars() {
  SetUpWizardLevelBar(m_speakerBar);
  SetUpWizardLevelBar(m_ringBar);
}

// Callers holding a fresh user choice must call UpdateData(TRUE) first, since refilling resets the
// boxes and selects by the stored names.
void CAudioWizardSpeakerSetupDlg::FillDeviceLists() {
  if (!m_hWnd) return;
  for (TPlayRow* pRow : {&m_speaker, &m_ring}) {
    FillAudioDeviceCombo(::GetDlgItem(m_hWnd, pRow->nCombo), eAudioWaveOut, *pRow->pName);
    // Comes after the fill, which may have replaced the name with a fallback device.
    pRow->pVolume->SelectDevice(*pRow->pName);
  }
  UpdateData(FALSE);
}

// Starts the row's sound, or stops it when it is already playing. The device names are resolved
// through local copies, so the stored names stay as they are.
void CAudioWizardSpeakerSetupDlg::TogglePlay(TPlayRow& row, TPlayRow& other) {
  UpdateData(TRUE);
  CString strInput = m_strInput, strOutput = *row.pName;
  const int nInput = ResolveAudioDevice(eAudioWaveIn, strInput);
  const int nOutput = ResolveAudioDevice(eAudioWaveOut, strOutput);
  // The other row stays disabled while this one plays, because both share one test. The stop
  // branch below enables it again, and so does OnResult when the test ends by itself.
  GetDlgItem(other.nButton)->EnableWindow(FALSE);
  if (row.bPlaying) {
    row.bPlaying = false;
    // Playback is stopped while the test still exists; DeleteTest follows.
    if (m_test.IsInitialized()) m_test.Get()->StopPlaybackTest();
    DeleteTest();
    GetDlgItem(other.nButton)->EnableWindow(TRUE);
    SetDlgItemText(row.nButton, LoadResourceString(IDS_WIZARD_PLAY_SOUND));
    return;
  }
  OnStart();
  row.pBar->SetPos(0);
  // Must follow OnStart, which clears the flags of both rows through CreateTest. Set earlier, the
  // flag would be lost and the next click would start the sound again instead of stopping it.
  row.bPlaying = true;
  SetDlgItemText(row.nButton, LoadResourceString(IDS_WIZARD_STOP) + " " + LoadResourceString(IDS_WIZARD_PLAY_BUTTON));
  if (m_test.IsInitialized()) {
    m_test.Get()->SetAudioDevice(nInput, nOutput);
    m_test.Get()->PlayResource(nInput, nOutput, 0, IDR_WIZARD_SPEAKER_TEST_SOUND);
  }
}

void CAudioWizardSpeakerSetupDlg::OnDeviceChanged(TPlayRow& row) {
  UpdateData(TRUE);
  FillDeviceLists();
  // A sound that is playing on this row is moved to the new device without a restart; otherwise
  // the choice just waits for the next play.
  if (row.bPlaying && m_test.IsInitialized()) {
    CString strInput = m_strInput, strOutput = *row.pName;
    const int nInput = ResolveAudioDevice(eAudioWaveIn, strInput);
    m_test.Get()->SetAudioDevice(nInput, ResolveAudioDevice(eAudioWaveOut, strOutput));
  }
  row.pVolume->SelectDevice(*row.pName);
  UpdateData(FALSE);
}

// Refills the lists as a box opens, so devices plugged in since the last fill appear. Reading the
// boxes first keeps the current choices.
void CAudioWizardSpeakerSetupDlg::OnDropDown() {
  UpdateData(TRUE);
  FillDeviceLists();
}

// Also serves vertical sliders through OnVScroll. A null pScrollBar means the message comes from a
// window's standard scroll bar and not from a slider control.
void CAudioWizardSpeakerSetupDlg::OnHScroll(UINT, UINT, CWnd* pScrollBar) {
  if (!pScrollBar) return;
  const int nId = pScrollBar->GetDlgCtrlID();
  if (nId == IDC_WIZARD_SPEAKER_VOLUME) m_speakerVolume.ApplySliderPosition(pScrollBar->m_hWnd);
  if (nId == IDC_WIZARD_RING_VOLUME) m_ringVolume.ApplySliderPosition(pScrollBar->m_hWnd);
}

LRESULT CAudioWizardSpeakerSetupDlg::OnMixerChange(WPARAM wParam, LPARAM lParam) {
  // Only before Vista: from then on the volumes' sessions move the sliders.
  const HMIXER hMixer = reinterpret_cast<HMIXER>(wParam);
  // The ring volume is asked only when the speaker volume does not take the notice as its own.
  if (!m_speakerVolume.OnControlChange(hMixer, DWORD(lParam))) m_ringVolume.OnControlChange(hMixer, DWORD(lParam));
  return 0;
}

LRESULT CAudioWizardSpeakerSetupDlg::OnResult(WPARAM wParam, LPARAM lParam) {
  int nCode = 0;
  float fValue = 0.0f;
  TakeAudioTestResult(wParam, lParam, nCode, fValue);
  if (nCode == evtAudioTestSpeakerLevel) {
    TPlayRow& row = m_speaker.bPlaying ? m_speaker : m_ring;
    // A level report does not say which row it belongs to, so the playing flag decides. With
    // neither row playing, row falls to the ring, and this check keeps a late report from moving
    // its bar.
    if ((m_speaker.bPlaying || m_ring.bPlaying) && row.pBar->m_hWnd) row.pBar->SetPos(fValue);
  } else if (IsEndingResult(nCode)) {
    ResetBars();
    // Both buttons are enabled whichever row was playing, since TogglePlay had disabled the other
    // one; only the playing row needs its label back.
    for (TPlayRow* pRow : {&m_speaker, &m_ring}) {
      if (pRow->bPlaying) SetDlgItemText(pRow->nButton, LoadResourceString(IDS_WIZARD_PLAY_SOUND));
      pRow->bPlaying = false;
      GetDlgItem(pRow->nButton)->EnableWindow(TRUE);
    }
  }
  return 0;
}




void CAudioWizardSpeakerSetupDlg::OnPaint() {
  CPaintDC dc(this);
  DrawWizardText(this, &dc, m_html, IDC_WIZARD_TEXT1, LoadResourceString(IDS_WIZARD_CLICK_NEXT));
}

// The microphone page.

BEGIN_MESSAGE_MAP(CAudioWizardMicrophoneSetupDlg, CAudioTestPage)
  ON_CBN_SELCHANGE(IDC_WIZARD_MICROPHONE, RestartMicrophoneTest)
  ON_CONTROL(CBN_DROPDOWN, IDC_WIZARD_MICROPHONE, OnDropDown)
  ON_MESSAGE(WM_APP, OnResult)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CAudioWizardMicrophoneSetupDlg::CAudioWizardMicrophoneSetupDlg() : CAudioTestPage(IDD_AUDIO_WIZARD_MICROPHONE) {}



void CAudioWizardMicrophoneSetupDlg::SetDevices(const CString& strInput, const CString& strOutput) {
  m_strInput = strInput;
  m_strOutput = strOutput;
  // The list is refilled at once, because OnStart leads to UpdateData(TRUE), which would otherwise
  // overwrite the new name with the box's earlier selection.
  FillDeviceList();
}

BOOL CAudioWizardMicrophoneSetupDlg::OnInitDialog() {
  CAudioTestPage::OnInitDialog();
  TranslateWindow(this, false);
  m_levelBar.SubclassDlgItem(IDC_WIZARD_MICROPHONE_LEVEL, this);
  SetUpWizardLevelBar(m_levelBar);
  return TRUE;
}

void CAudioWizardMicrophoneSetupDlg::DoDataExchange(CDataExchange* pDX) {
  CAudioTestPage::DoDataExchange(pDX);
  DDX_CBStringExact(pDX, IDC_WIZARD_MICROPHONE, m_strInput);
}

// The test is created first, since RestartMicrophoneTest starts nothing on an uninitialized one.
void CAudioWizardMicrophoneSetupDlg::OnStart() {
  CreateTest();
  RestartMicrophoneTest();
}

void CAudioWizardMicrophoneSetupDlg::CreateTest() {
  m_test.Create(m_hWnd);
  SetUpWizardLevelBar(m_levelBar);
}


void CAudioWizardMicrophoneSetupDlg::FillDeviceList() {
  if (!m_hWnd) return;
  FillAudioDeviceCombo(::GetDlgItem(m_hWnd, IDC_WIZARD_MICROPHONE), eAudioWaveIn, m_strInput);
  UpdateData(FALSE);
}

// Runs on entering the page and on each new selection, where it starts the loop again on the
// existing test with the microphone just picked.
void CAudioWizardMicrophoneSetupDlg::RestartMicrophoneTest() {
  UpdateData(TRUE);
  FillDeviceList();
  // With no recording device in the list the loop is not started and the level bar stays as it is.
  if (m_test.IsInitialized() && ::SendDlgItemMessageA(m_hWnd, IDC_WIZARD_MICROPHONE, CB_GETCOUNT, 0, 0) > 0) {
    CString strInput = m_strInput;
    const int nInput = ResolveAudioDevice(eAudioWaveIn, strInput);
    // Without a speaker the loop runs muted on the default playback device:
    // any other number could name a device the engine cannot open, and the
    // microphone's level would never show.
    const bool bSpeaker = !m_strOutput.IsEmpty();
    CString strOutput = m_strOutput;
    const int nOutput = ResolveAudioDevice(eAudioWaveOut, strOutput);
    CAudioTest* pTest = m_test.Get();
    pTest->SetAudioDevice(nInput, nOutput);
    pTest->StartMicrophoneTest(nInput, nOutput);
    // Called with either value, so a mute from an earlier run does not carry over once there is a
    // speaker.
    pTest->MuteSpeaker(!bSpeaker);
  }
  UpdateData(FALSE);
}

void CAudioWizardMicrophoneSetupDlg::OnDropDown() {
  UpdateData(TRUE);
  FillDeviceList();
}

// Only microphone levels move the bar. Speaker levels are ignored, as IsEndingResult excludes
// them, and the end of a test drops the bar to its floor.
LRESULT CAudioWizardMicrophoneSetupDlg::OnResult(WPARAM wParam, LPARAM lParam) {
  int nCode = 0;
  float fValue = 0.0f;
  TakeAudioTestResult(wParam, lParam, nCode, fValue);
  if (nCode == evtAudioTestMicrophoneLevel) {
    if (m_levelBar.m_hWnd) m_levelBar.SetPos(fValue);
  } else if (IsEndingResult(nCode) && m_levelBar.m_hWnd) {
    m_levelBar.SetPos(kWizardLevelFloor);
  }
  return 0;
}




void CAudioWizardMicrophoneSetupDlg::OnPaint() {
  CPaintDC dc(this);
  DrawWizardText(this, &dc, m_html, IDC_WIZARD_TEXT1, LoadResourceString(IDS_WIZARD_READ_ALOUD));
  DrawWizardText(this, &dc, m_html, IDC_WIZARD_TEXT2, LoadResourceString(IDS_WIZARD_MICROPHONE_TROUBLE));
  DrawWizardText(this, &dc, m_html, IDC_WIZARD_TEXT3, LoadResourceString(IDS_WIZARD_CLICK_NEXT));
}
