#include "app/program.h"

#include "app/instance_handover.h"
#include "app/log_tails.h"
#include "app/owner_dialog.h"
#include "app/program_account.h"
#include "app/text_checks.h"
#include "app/windows_integration.h"
#include "app/program_pages.h"
#include "app/program_shell.h"
#include "app/program_services.h"
#include "app/single_instance.h"
#include "app/startup_files.h"
#include "app/stats_profile.h"
#include "base/identity.h"
#include "calls/call_kernel_host.h"
#include "desktopapi/registry_permission_store.h"
#include "desktopapi/voip_api_server.h"
#include "calls/history_handover.h"
#include "calls/server_message_router.h"
#include "calls/system_call_channels.h"
#include "calls/system_call_platform.h"
#include "calls/system_call_sounds.h"
#include "kernel/kernel.h"
#include "kernel/system_services.h"
#include "mainwnd/app_profile.h"
#include "mainwnd/main_wnd.h"
#include "pages/contact_list_ctrl.h"
#include "shell/applog.h"
#include "shell/switches.h"
#include "shell/translationset.h"
#include "skin/skin_dialog.h"
#include "version.h"

CProgram::CProgram(HINSTANCE hInstance) : m_hInstance(hInstance) {
  // The log and trace files are named after the executable.
  NameLogFiles();
  // The crash handler is installed first (m_crashHandler); log and trace
  // lines are kept in tails for its error report.
  InstallLogTailCallbacks();
  // The application log: LogLine writes through its trace channel.
  m_log.EnableTrace(true);
  SetApplicationLog(&m_log);
  LogLine("%s %s starts", PHONARO_PRODUCT_NAME, PHONARO_PRODUCT_VERSION_TEXT);
  // The translation set: the built-in English until a language is chosen.
  GetTranslationSet();
  // The profile: HKEY_CURRENT_USER\Software\<company>\<program>.
  m_app.SetRegistryKey(GetBrandCompanyName());
}

CProgram::~CProgram() {
  Stop();
  LogLine("%s ends", PHONARO_PRODUCT_NAME);
  SetApplicationLog(nullptr);
}

int CProgram::Run(int nShowCmd) {
  // A number or an SMS for the running instance is handed over before any
  // mutex is taken; a second start ends when another instance keeps running.
  if (!CProgramStartup::CheckWindows()) return kExitUnsupportedMachine;
  const CString arguments = CommandLineArguments(GetCommandLineA());
  if (HandOverToRunningInstance(arguments)) return 0;
  CSingleInstance instance;
  if (instance.Acquire(arguments) == CSingleInstance::kOtherInstance) return kExitOtherInstance;
  if (!m_startup.PrepareMachine()) return kExitUnsupportedMachine;
  AfxWinInit(m_hInstance, GetCommandLineA(), nShowCmd);
  // COM for this thread: MSXML reads the SMS delivery notifications here.
  const bool bCom = SUCCEEDED(CoInitialize(nullptr));
  m_startup.ShowSplash();
  GetUsageStats().Load();
  BuildKernel();
  // The skin makes the pages' list windows with the pages' maker.
  SetSkinListMaker(MakePageListWindow);

  m_pProfile = std::make_unique<CAppProfile>(m_app);
  // The phone book flag is the kernel host's: the kernel and the calls ask
  // it whether a number called may be offered for the contacts.
  CSystemKernelHost& kernelHost = m_pServices->Host();
  m_pSettingsHost = std::make_unique<CSystemSettingsHost>(
      TShellRegistration{IsCalltoProtocolRegistered, RegisterCalltoProtocol, SetRunAtWindowsStart,
                         [&kernelHost](bool bOn) { kernelHost.SetAutoPhonebook(bOn); }});
  m_pSystem = std::make_unique<CProgramSystem>(m_pServices->Host());
  TMainWindowServices services;
  services.pKernel = m_pKernel.get();
  services.pProfile = m_pProfile.get();
  services.pSettingsHost = m_pSettingsHost.get();
  services.pSystem = m_pSystem.get();
  services.pfnIsEmailAddress = IsValidEmailAddress;
  services.pfnWebPageUrl = OperatorWebPageUrl;
  services.pCallKernel = m_pCallFactory->Host();
  services.pHistory = m_pHistory.get();
  services.pMessages = m_pMessages.get();
  // The programs the user always allows to use the desktop control API.
  m_pApiServer = std::make_unique<CVoipApiServer>();
  m_pApiPermissions = std::make_unique<CRegistryPermissionStore>(
      HKEY_CURRENT_USER, "Software\\" + GetBrandCompanyName() + "\\" + m_app.m_pszProfileName + "\\VoipApi");
  services.pApiServer = m_pApiServer.get();
  services.pApiPermissions = m_pApiPermissions.get();
  // The account's logon dialog and reconnect countdown.
  m_pAccount = std::make_unique<CProgramAccount>(*m_pKernel, m_app);
  services.pLogonDialog = m_pAccount->LogonDialog();
  services.pRelogonDialog = m_pAccount->RelogonDialog();
  services.pPasswordDialog = m_pAccount->PasswordDialog();
  services.pCreditMessage = m_pAccount->CreditMessage();
  services.pLiveUpdate = m_pAccount->LiveUpdate();
  services.pGettingStarted = m_pAccount->GettingStarted();
  services.pVerifyWizard = m_pAccount->VerifyWizard();
  services.pBandwidthTest = m_pAccount->BandwidthTest();
  m_pPages = std::make_unique<CProgramPages>(*m_pKernel, m_callServices);
  services.pPages = &m_pPages->Services();
  m_pShell = std::make_unique<CProgramShell>(*m_pKernel);
  services.pShell = m_pShell.get();
  services.pSessions = m_pServices->SessionHost(*m_pKernel);
  m_pOwner = std::make_unique<CMainDlg>(std::make_unique<CPhonaroDlg>(services));
  m_pWindow = m_pOwner->MainWindow();
  m_pKernelHost->SetWindow(m_pWindow);
  m_pAccount->SetWindow(m_pWindow);
  if (!m_pOwner->CreateWindows()) {
    LogLine("The main window could not be created (%lu)", GetLastError());
    Stop();
    if (bCom) CoUninitialize();
    return kExitWindowFailed;
  }
  // The main window, not the hidden dialog, is the application's: parentless
  // dialogs are owned by it and disable it while they are modal.
  m_app.m_pMainWnd = m_pWindow;
  GetUsageStats().Increment(CUsageStats::Starts);
  CProgramStartup::TidyAfterStart();

  // The window's exit sequence ends the loop with WM_QUIT.
  MSG msg = {};
  while (AfxPumpMessage(&msg)) {
  }
  const bool bLoopFailed = msg.message != WM_QUIT;
  Stop();
  if (bCom) CoUninitialize();
  return bLoopFailed ? kExitLoopFailed : static_cast<int>(msg.wParam);
}

void CProgram::BuildKernel() {
  // The Windows adapters of the kernel and the calls.
  m_pServices = std::make_unique<CSystemKernelServices>();
  m_pKernelHost = std::make_unique<CMainWindowKernelHost>(m_pServices->Host());
  m_pCallPlatform = std::make_unique<CSystemCallPlatform>(m_pServices->Host());
  m_pCallPlatform->SetUsageCounter([](int32_t nCounter) { GetUsageStats().Increment(nCounter); });
  m_pCallTexts = std::make_unique<CSystemCallTexts>();
  TKernelServices services = m_pServices->Services();
  services.pHost = m_pKernelHost.get();
  m_callServices.pPlatform = m_pCallPlatform.get();
  m_callServices.pTexts = m_pCallTexts.get();
  m_callServices.files = services.files;
  // The calls' channels live on the P2P interface of the kernel's transport.
  m_pCallFactory = std::make_unique<CCallKernelFactory>(
      *services.pFactory, m_callServices,
      [this](CKernel& kernel) -> ICallChannels& {
        m_pCallChannels = std::make_unique<CSystemCallChannels>(*CSystemCallChannels::InterfaceOf(kernel));
        return *m_pCallChannels;
      },
      CallSoundResourceLoader(*m_pCallPlatform));
  services.pFactory = m_pCallFactory.get();
  m_pKernel = std::make_unique<CKernel>(&m_kernelLock, services);
  m_pHistory = std::make_unique<CHistoryHandover>(*m_pKernel, m_pCallFactory->HistoryObjects());
  m_pMessages = std::make_unique<CServerMessageRouter>(*m_pKernel, *m_callServices.files.pClock);
}

void CProgram::Stop() {
  // The kernel's threads end before the window they post to goes.
  if (m_pKernel && m_pKernel->IsInitialised()) {
    TCodeText reason;
    reason.nCode = 1;
    reason.strText = "The program ends";
    m_pKernel->Shutdown(reason);
  }
  m_app.m_pMainWnd = nullptr;
  if (m_pKernelHost) m_pKernelHost->SetWindow(nullptr);
  if (m_pAccount) m_pAccount->SetWindow(nullptr);
  m_pWindow = nullptr;
  m_pOwner.reset();
  if (m_pApiServer) m_pApiServer->Stop();
  m_pHistory.reset();
  m_pMessages.reset();
  m_pAccount.reset();
  m_pShell.reset();
  m_pKernel.reset();
}
