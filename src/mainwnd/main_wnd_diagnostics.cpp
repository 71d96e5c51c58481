// The Help menu's audio set-up: the audio wizard on the window's devices,
// through the window as the diagnostics see it.
#include "kernel/kernel.h"
#include "kernel/system_services.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/ports/diagnostics_port.h"
#include "options/audio_wizard.h"
#include "shell/applog.h"

namespace {

// The window's devices and kernel for the wizard; the chosen devices are
// kept in the settings, saved and handed to the kernel.
class CWindowDiagnostics final : public IDiagnosticsPort {
 public:
  explicit CWindowDiagnostics(CPhonaroDlg& window) : m_window(window) {}

  CSyncObject* KernelLock() override { return m_window.GetKernel() ? m_window.GetKernel()->GetLock() : nullptr; }
  CZelAsyncSocket* SocketEngine() override { return nullptr; }
  TAudioDeviceNames GetAudioDevices() override {
    const TMainSettings& settings = m_window.Settings();
    TAudioDeviceNames names;
    names.strInput = settings.m_strInputDevice;
    names.strOutput = settings.m_strOutputDevice;
    names.strRing = settings.m_strRingDevice;
    names.strSpeakerPhoneInput = settings.m_strInputDeviceSP;
    names.strSpeakerPhoneOutput = settings.m_strOutputDeviceSP;
    return names;
  }
  void SetAudioDevices(const TAudioDeviceNames& names) override {
    TMainSettings& settings = m_window.Settings();
    settings.m_strInputDevice = names.strInput;
    settings.m_strOutputDevice = names.strOutput;
    settings.m_strRingDevice = names.strRing;
    m_window.SaveSettings();
    if (CKernel* pKernel = m_window.GetKernel()) pKernel->ChangeAudioDevices(names.strInput, names.strOutput);
  }
  void StartWanTest() override {}
  int32_t GetBestWan() override { return -1; }
  void LogLine(const CString& strLine) override { ::LogLine("%s", strLine.GetString()); }

 private:
  CPhonaroDlg& m_window;
};

}  // namespace

void CPhonaroDlg::OnStartAudioWizard() {
  const TMainSettings& settings = m_settings;
  if (settings.m_strInputDevice.IsEmpty() || settings.m_strOutputDevice.IsEmpty() ||
      settings.m_strRingDevice.IsEmpty())
    LoadSettings();
  ShowMainWindow();
  // The wizard's recording goes to the program's per-user data folder.
  CString strDataFolder;
  if (!GetKernelDataFolder(strDataFolder)) strDataFolder.Empty();
  CWindowDiagnostics diagnostics(*this);
  // The wizard's tests trace into the application log.
  RunAudioWizard(nullptr, diagnostics, GetApplicationLog(), strDataFolder);
}
