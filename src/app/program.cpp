#include "app/program.h"

#include "app/instance_handover.h"
#include "app/log_tails.h"
#include "app/single_instance.h"
#include "app/stats_profile.h"
#include "app/statusres.h"
#include "app/text_checks.h"
#include "calls/call.h"
#include "calls/call_kernel_host.h"
#include "calls/call_payloads.h"
#include "calls/click2call.h"
#include "calls/history_handover.h"
#include "calls/server_message_router.h"
#include "calls/system_call_channels.h"
#include "calls/system_call_platform.h"
#include "calls/system_call_sounds.h"
#include "kernel/kernel.h"
#include "kernel/kernel_payloads.h"
#include "kernel/system_services.h"
#include "mainwnd/ports/main_window_messages.h"
#include "mainwnd/ports/taken_payload.h"
#include "shell/applog.h"
#include "shell/resourcestrings.h"
#include "shell/switches.h"
#include "shell/translationset.h"
#include "version.h"

namespace {

const char kMainWindowClass[] = "PhonaroMainWindow";

// The messages the kernel and the calls send the main window.
TMainWindowMessages KernelMessages() {
  using namespace MainWindowMessages;
  return TMainWindowMessages{kKernel, kCall, kSession, kClick2Call, kWebConfigChanged};
}

}  // namespace

CProgram::CProgram(HINSTANCE hInstance) : m_hInstance(hInstance) {
  // The crash handler is installed first (m_crashHandler); log and trace
  // lines are kept in tails for its error report.
  InstallLogTailCallbacks();
  // The application log: LogLine writes through its trace channel.
  m_log.EnableTrace(true);
  SetApplicationLog(&m_log);
  LogLine("%s %s starts", PHONARO_PRODUCT_NAME, PHONARO_PRODUCT_VERSION_TEXT);
  // The translation set: the built-in English until a language is chosen.
  GetTranslationSet();
  m_strStatus = LoadResourceString(IDS_STATUS_NOT_CONNECTED);
}

CProgram::~CProgram() {
  Stop();
  LogLine("%s ends", PHONARO_PRODUCT_NAME);
  SetApplicationLog(nullptr);
}

int CProgram::Run(int nShowCmd) {
  // A number or an SMS for the running instance is handed over before any
  // mutex is taken; a second start ends when another instance keeps running.
  const CString arguments = CommandLineArguments(GetCommandLineA());
  if (HandOverToRunningInstance(arguments)) return 0;
  CSingleInstance instance;
  if (instance.Acquire(arguments) == CSingleInstance::kOtherInstance) return 4;
  // The Windows adapters of the kernel and the calls.
  m_pServices = std::make_unique<CSystemKernelServices>();
  m_pCallPlatform = std::make_unique<CSystemCallPlatform>(m_pServices->Host());
  m_pCallTexts = std::make_unique<CSystemCallTexts>();

  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = MainWindowProc;
  wc.hInstance = m_hInstance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kMainWindowClass;
  if (!RegisterClassExA(&wc)) return 1;
  HWND hWnd = CreateWindowExA(0, kMainWindowClass, PHONARO_PRODUCT_NAME, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                              CW_USEDEFAULT, 360, 560, nullptr, nullptr, m_hInstance, this);
  if (!hWnd) return 2;
  // COM for this thread: MSXML reads the SMS delivery notifications here.
  const bool bCom = SUCCEEDED(CoInitialize(nullptr));
  if (!Start(hWnd)) {
    DestroyWindow(hWnd);
    if (bCom) CoUninitialize();
    return 0;
  }
  ShowWindow(hWnd, nShowCmd);
  UpdateWindow(hWnd);
  GetUsageStats().Load();
  GetUsageStats().Increment(CUsageStats::Starts);

  MSG msg;
  BOOL bResult;
  while ((bResult = GetMessageA(&msg, nullptr, 0, 0)) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  Stop();
  if (bCom) CoUninitialize();
  return bResult < 0 ? 3 : static_cast<int>(msg.wParam);
}

LRESULT CALLBACK CProgram::MainWindowProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  if (nMsg == WM_NCCREATE) {
    auto* pCreate = reinterpret_cast<CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pCreate->lpCreateParams));
  }
  auto* pProgram = reinterpret_cast<CProgram*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
  return pProgram ? pProgram->OnMessage(hWnd, nMsg, wParam, lParam) : DefWindowProcA(hWnd, nMsg, wParam, lParam);
}

LRESULT CProgram::OnMessage(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  switch (nMsg) {
    case WM_PAINT:
      Paint(hWnd);
      return 0;
    case MainWindowMessages::kKernel:
      if (OnKernelMessage(wParam, lParam)) InvalidateRect(hWnd, nullptr, TRUE);
      return 0;
    case MainWindowMessages::kCall:
      OnCallMessage(wParam, lParam);
      return 0;
    case MainWindowMessages::kClick2Call:
      OnClick2CallMessage(wParam, lParam);
      return 0;
    case WM_DESTROY:
      Stop();
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(hWnd, nMsg, wParam, lParam);
  }
}

// The product name, and below it what the connection is doing.
void CProgram::Paint(HWND hWnd) {
  PAINTSTRUCT ps;
  HDC hDC = BeginPaint(hWnd, &ps);
  RECT rcClient;
  GetClientRect(hWnd, &rcClient);
  FillRect(hDC, &rcClient, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
  SetBkMode(hDC, TRANSPARENT);
  RECT rcName = rcClient;
  rcName.bottom = (rcClient.top + rcClient.bottom) / 2;
  DrawTextA(hDC, PHONARO_PRODUCT_NAME, -1, &rcName, DT_CENTER | DT_BOTTOM | DT_SINGLELINE);
  RECT rcStatus = rcClient;
  rcStatus.top = rcName.bottom + 8;
  DrawTextA(hDC, m_strStatus, -1, &rcStatus, DT_CENTER | DT_TOP | DT_SINGLELINE);
  EndPaint(hWnd, &ps);
}

bool CProgram::Start(HWND hWnd) {
  TKernelServices services = m_pServices->Services();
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
  LogLine("Initializing Kernel - Start");
  int32_t nKind = 0, nCode = 0;
  if (!m_pKernel->Init(nullptr, hWnd, KernelMessages(), nKind, nCode)) {
    CString strCaption;
    strCaption.Format("Critical error %d,%d", int(nKind), int(nCode));
    LogLine("%s", strCaption.GetString());
    MessageBoxA(hWnd, LoadResourceString(IDS_CRITICAL_ERROR), strCaption, MB_OK | MB_ICONERROR);
    m_pMessages.reset();
    m_pHistory.reset();
    m_pKernel.reset();
    return false;
  }
  LogLine("Initializing Kernel - Done");
  CSystemKernelHost& host = m_pServices->Host();
  CString strUser, strPassword;
  if (host.GetSwitch("Username", &strUser) && host.GetSwitch("Password", &strPassword) && !strUser.IsEmpty()) {
    host.SetAccountPassword(strPassword);
    LogLine("Logging on as %s", strUser.GetString());
    m_pKernel->Logon(strUser, strPassword);
  }
  // The password of the command line stays in memory no longer than needed.
  WipeString(strPassword);
  return true;
}

void CProgram::Stop() {
  if (!m_pKernel) return;
  TCodeText reason;
  reason.nCode = 1;
  reason.strText = "The program ends";
  m_pKernel->Shutdown(reason);
  m_pHistory.reset();
  m_pMessages.reset();
  m_pKernel.reset();
}

bool CProgram::OnKernelMessage(WPARAM wParam, LPARAM lParam) {
  const int32_t nCode = int32_t(wParam);
  CCodedPayload payload(nCode, intptr_t(lParam), DeleteKernelPayload);
  if (m_pMessages) m_pMessages->OnKernelNotification(nCode, payload.As<const CVoipSignalingMessageV2>());
  UINT nStatus = 0;
  switch (nCode) {
    case eNotifyConnecting:
      nStatus = IDS_STATUS_CONNECTING;
      break;
    case eNotifyLoggedOn:
      m_strStatus = FormatResourceString(IDS_STATUS_LOGGED_ON, m_pKernel ? m_pKernel->GetUserName().GetString() : "");
      LogLine("%s", m_strStatus.GetString());
      if (m_pHistory && m_pKernel) m_pHistory->OnLoggedOn(m_pKernel->GetUserName());
      return true;
    case eNotifyDisconnected:
      nStatus = IDS_STATUS_NOT_CONNECTED;
      break;
    case eNotifyLoggingOff:
      nStatus = IDS_STATUS_LOGGING_OFF;
      break;
    case eNotifyLogonFailed:
      nStatus = IDS_STATUS_LOGON_REFUSED;
      break;
    case eNotifyLoggedOnElsewhere:
      nStatus = IDS_STATUS_LOGGED_ON_ELSEWHERE;
      break;
    default:
      return false;
  }
  m_strStatus = LoadResourceString(nStatus);
  LogLine("%s", m_strStatus.GetString());
  return true;
}

void CProgram::OnCallMessage(WPARAM wParam, LPARAM lParam) {
  const int32_t nCode = int32_t(wParam);
  // A hand-over to the history takes the payload (a code 3 copy) itself.
  if (m_pHistory && m_pHistory->OnCallNotification(nCode, intptr_t(lParam))) return;
  CCodedPayload payload(nCode, intptr_t(lParam), DeleteCallPayload);
  ReleaseCleanedUp(nCode == eCallCodeCleanedUp, lParam);
}

void CProgram::OnClick2CallMessage(WPARAM wParam, LPARAM lParam) {
  const int32_t nCode = int32_t(wParam);
  if (m_pHistory && m_pHistory->OnClick2CallNotification(nCode, intptr_t(lParam))) return;
  CCodedPayload payload(nCode, intptr_t(lParam), DeleteClick2CallPayload);
  ReleaseCleanedUp(nCode == CClick2Call::eCodeCleanedUp, lParam);
}

// A cleaned-up call or click-to-call is released (lParam its id).
void CProgram::ReleaseCleanedUp(bool bCleanedUp, LPARAM lParam) {
  if (!bCleanedUp || !m_pKernel) return;
  int32_t nGroup = -1;
  m_pKernel->ReleaseCall(int32_t(lParam), nGroup);
}
