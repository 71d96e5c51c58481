// The loudspeaker volume on the window's slider and the active-calls page's
// slider: both are bound to the output device calls use and follow volume
// changes made elsewhere (the system mixer, another program).
#include "mainwnd/main_wnd.h"
#include "shell/applog.h"
#include "voice/devices/mixer_volume.h"

namespace {
// The skin's names of the two sliders.
constexpr const char* kWindowSlider = "volume";
constexpr const char* kPageSlider = "ActiveCalls.Volume";
}  // namespace

const CString& CPhonaroDlg::OutputDeviceInUse() const {
  return m_bSpeakerPhone ? m_settings.m_strOutputDeviceSP : m_settings.m_strOutputDevice;
}

void CPhonaroDlg::ChangeMixer(const CString& strDevice) {
  LogLine("VistaSlider::ChangeMixer: New preferred device %s", strDevice.GetString());
  if (!m_pVolume) {
    m_pVolume = std::make_unique<CMixerVolume>();
    m_pVolume->SetLog("VistaSlider::ChangeMixer", [](const CString& strLine) { LogLine("%s", strLine.GetString()); });
  }
  CWnd* pWindowSlider = GetSkinWindow(kWindowSlider);
  m_pVolume->Attach(m_hWnd, pWindowSlider ? pWindowSlider->m_hWnd : nullptr);
  if (m_pPages) {
    if (CWnd* pPageSlider = m_pPages->ActiveCalls().GetSkinWindow(kPageSlider)) m_pVolume->AddSlider(pPageSlider->m_hWnd);
  }
  m_pVolume->SelectDevice(strDevice);
}

// Before Vista the slider sets the volume control of a mixer line, which
// its tooltip names: "<line> - <control> (<mixer device>)". From Vista on
// it sets the session's volume and its tooltip is empty, as it is while no
// line is bound.
CString CPhonaroDlg::GetVolumeSliderToolTip() const {
  if (!m_pVolume || m_pVolume->IsVistaOrLater() || m_pVolume->GetLineName().IsEmpty()) return CString();
  return m_pVolume->GetLineName() + " - " + m_pVolume->GetControlName() + " (" + m_pVolume->GetDeviceName() + ")";
}

void CPhonaroDlg::ApplySliderVolume(CWnd* pSlider) {
  if (m_pVolume && pSlider) m_pVolume->ApplySliderPosition(pSlider->m_hWnd);
}

void CPhonaroDlg::OnHScroll(UINT nCode, UINT nPos, CWnd* pScrollBar) {
  CWnd* pSlider = GetSkinWindow(kWindowSlider);
  if (pSlider && pScrollBar && pScrollBar->m_hWnd == pSlider->m_hWnd) ApplySliderVolume(pSlider);
  CSkinDialog::OnHScroll(nCode, nPos, pScrollBar);
}

void CPhonaroDlg::OnVScroll(UINT nCode, UINT nPos, CWnd* pScrollBar) {
  CWnd* pSlider = GetSkinWindow(kWindowSlider);
  if (pSlider && pScrollBar && pScrollBar->m_hWnd == pSlider->m_hWnd) ApplySliderVolume(pSlider);
  CSkinDialog::OnVScroll(nCode, nPos, pScrollBar);
}

LRESULT CPhonaroDlg::OnMixerControlChange(WPARAM wParam, LPARAM lParam) {
  if (m_pVolume) m_pVolume->OnControlChange(reinterpret_cast<HMIXER>(wParam), DWORD(lParam));
  return 0;
}
