// The set of audio devices changed: the held device names follow the
// devices, and the settings are saved when one changed.
#include "mainwnd/device_follow.h"
#include "mainwnd/main_wnd.h"
#include "shell/applog.h"

#include <dbt.h>

LRESULT CPhonaroDlg::OnAudioDeviceChange(WPARAM, LPARAM) {
  const TDeviceFollowResult result = FollowAudioDevices(m_settings, m_services.pSettingsHost->EnumWaveInDevices(),
                                                        m_services.pSettingsHost->EnumWaveOutDevices());
  if (result.bChanged) SaveSettings();
  LogLine("MUTE: ComputeChange OnMultiMediaDeviceChange [counter = %d]", 0);
  return 0;
}

LRESULT CPhonaroDlg::OnDeviceChange(WPARAM wParam, LPARAM) {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof(version);
  const bool bVistaOrLater = GetVersionExA(&version) && version.dwMajorVersion >= 6;
  if (bVistaOrLater && wParam == DBT_DEVNODES_CHANGED) OnAudioDeviceChange(0, 0);
  return TRUE;
}
