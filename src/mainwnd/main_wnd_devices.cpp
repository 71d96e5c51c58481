// The set of audio devices changed: the held device names follow the
// devices, and the settings are saved when one changed.
#include "kernel/kernel.h"
#include "mainwnd/device_follow.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/tone_players.h"
#include "shell/applog.h"

#include <dbt.h>

LRESULT CPhonaroDlg::OnAudioDeviceChange(WPARAM, LPARAM) {
  const TDeviceFollowResult result = FollowAudioDevices(m_settings, m_services.pSettingsHost->EnumWaveInDevices(),
                                                        m_services.pSettingsHost->EnumWaveOutDevices());
  if (result.bChanged) SaveSettings();
  LogLine("MUTE: ComputeChange OnMultiMediaDeviceChange [counter = %d]", int(g_nMuteCounter));
  ChangeMixer(OutputDeviceInUse());
  if (!m_pKernel || !m_pKernel->IsInitialised()) return 0;
  // The running calls move to the devices in use, once per call.
  const CString& strInput = m_bSpeakerPhone ? m_settings.m_strInputDeviceSP : m_settings.m_strInputDevice;
  const CString& strOutput = m_bSpeakerPhone ? m_settings.m_strOutputDeviceSP : m_settings.m_strOutputDevice;
  std::vector<int32_t> ids;
  m_pKernel->GetActiveCalls(&ids);
  for (int32_t nId : ids)
    if (m_pKernel->IsCallActive(nId)) m_pKernel->ChangeAudioDevices(strInput, strOutput);
  return 0;
}

LRESULT CPhonaroDlg::OnDeviceChange(WPARAM wParam, LPARAM) {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof(version);
  const bool bVistaOrLater = GetVersionExA(&version) && version.dwMajorVersion >= 6;
  if (bVistaOrLater && wParam == DBT_DEVNODES_CHANGED) OnAudioDeviceChange(0, 0);
  return TRUE;
}
