// The window as the diagnostics see it, with the program's socket engine;
// and the Help menu's audio set-up, the audio wizard on the window's
// devices, and its bandwidth test.
// winsock2.h goes before anything that brings windows.h.
#include <winsock2.h>

#include "mainwnd/main_wnd_diagnostics.h"

#include "kernel/kernel.h"
#include "kernel/system_services.h"
#include "mainwnd/exit_steps.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/ports/bandwidth_test_port.h"
#include "net/zel_async_socket.h"
#include "options/audio_wizard.h"
#include "shell/applog.h"

CWindowDiagnostics::CWindowDiagnostics(CPhonaroDlg& window) : m_window(window) {}

CWindowDiagnostics::~CWindowDiagnostics() { StopSocketEngine(); }

bool CWindowDiagnostics::StartSocketEngine(int32_t& nKind, int32_t& nCode) {
  if (m_pSocket) return true;
  auto pSocket = std::make_unique<CZelAsyncSocket>();
  if (!pSocket->Init(static_cast<TLongEventCallback>(nullptr), nullptr, &nKind, &nCode)) return false;
  m_pSocket = std::move(pSocket);
  return true;
}

void CWindowDiagnostics::StopSocketEngine() {
  if (m_pSocket) m_pSocket->Shutdown();
}

CSyncObject* CWindowDiagnostics::KernelLock() {
  return m_window.GetKernel() ? m_window.GetKernel()->GetLock() : nullptr;
}

TAudioDeviceNames CWindowDiagnostics::GetAudioDevices() {
  const TMainSettings& settings = m_window.Settings();
  TAudioDeviceNames names;
  names.strInput = settings.m_strInputDevice;
  names.strOutput = settings.m_strOutputDevice;
  names.strRing = settings.m_strRingDevice;
  names.strSpeakerPhoneInput = settings.m_strInputDeviceSP;
  names.strSpeakerPhoneOutput = settings.m_strOutputDeviceSP;
  return names;
}

// The chosen devices are kept in the settings, saved and handed to the
// kernel.
void CWindowDiagnostics::SetAudioDevices(const TAudioDeviceNames& names) {
  TMainSettings& settings = m_window.Settings();
  settings.m_strInputDevice = names.strInput;
  settings.m_strOutputDevice = names.strOutput;
  settings.m_strRingDevice = names.strRing;
  m_window.SaveSettings();
  if (CKernel* pKernel = m_window.GetKernel()) pKernel->ChangeAudioDevices(names.strInput, names.strOutput);
}

void CWindowDiagnostics::LogLine(const CString& strLine) { ::LogLine("%s", strLine.GetString()); }

IDiagnosticsPort& CPhonaroDlg::Diagnostics() {
  if (!m_pDiagnostics) m_pDiagnostics = std::make_unique<CWindowDiagnostics>(*this);
  return *m_pDiagnostics;
}

// The socket engine starts before the kernel; an engine that cannot start
// ends the program, as a kernel that cannot does.
void CPhonaroDlg::InitSocketEngine() {
  Diagnostics();
  int32_t nKind = 0, nCode = 0;
  if (m_pDiagnostics->StartSocketEngine(nKind, nCode)) return;
  CString strCaption;
  strCaption.Format("Critical socket error %u,%d", unsigned(nKind), int(nCode));
  EndAfterCriticalError(strCaption, kExitSocketFailedCode);
}

void CPhonaroDlg::OnStartAudioWizard() {
  const TMainSettings& settings = m_settings;
  if (settings.m_strInputDevice.IsEmpty() || settings.m_strOutputDevice.IsEmpty() ||
      settings.m_strRingDevice.IsEmpty())
    LoadSettings();
  ShowMainWindow();
  // The wizard's recording goes to the program's per-user data folder.
  CString strDataFolder;
  if (!GetKernelDataFolder(strDataFolder)) strDataFolder.Empty();
  // The wizard's tests trace into the application log.
  RunAudioWizard(nullptr, Diagnostics(), GetApplicationLog(), strDataFolder);
}

void CPhonaroDlg::OnBandwidthTest() {
  if (m_services.pBandwidthTest) m_services.pBandwidthTest->RunBandwidthTest(m_hWnd, Diagnostics());
}
