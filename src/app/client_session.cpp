/*
 * Builds the kernel with its services, turns the main window's messages into status text and
 * history, and takes the kernel down again. Start creates the parts in a fixed order, because
 * later ones are given references to earlier ones, and then logs on if the command line names a
 * user. After that the three message handlers let the router or the history see a notification
 * first and then release what it carries in lParam. Stop ends the kernel ahead of the services it
 * works with.
 */
#include "app/client_session.h"
#include "app/text_checks.h"

#include "calls/call.h"
#include "calls/call_kernel_host.h"
#include "calls/click2call.h"
#include "calls/history_handover.h"
#include "calls/server_message_router.h"
#include "calls/system_call_channels.h"
#include "calls/system_call_platform.h"
#include "calls/system_call_sounds.h"
#include "kernel/kernel.h"
#include "kernel/kernel_payloads.h"
#include "kernel/system_services.h"

// Members are initialised in the order of their declaration, so m_pServices has to stay declared
// ahead of m_pCallPlatform, which is given its host.
CClientSession::CClientSession()
    : m_pServices(std::make_unique<CSystemKernelServices>()),
      m_pCallPlatform(std::make_unique<CSystemCallPlatform>(m_pServices->Host())),
      m_pCallTexts(std::make_unique<CSystemCallTexts>()) {}

CClientSession::~CClientSession() { Stop(); }

bool CClientSession::Start(HWND hWnd) {
  TKernelServices services = m_pServices->Services();
  m_callServices.pPlatform = m_pCallPlatform.get();
  m_callServices.pTexts = m_pCallTexts.get();
  m_callServices.files = services.files;
  // The calls' channels live on the P2P interface of the kernel's transport.
  m_pCallFactory = std::make_unique<CCallKernelFactory>(
      *services.pFactory, m_callServices,
      [this](CKernel& kernel) -> ICallChannels& {
        // The channels need the kernel's own interface, so they are made when the factory asks
        // with a kernel at hand. The session owns them and gives out only a reference.
        m_pCallChannels = std::make_unique<CSystemCallChannels>(*CSystemCallChannels::InterfaceOf(kernel));
        return *m_pCallChannels;
      },
      CallSoundResourceLoader(*m_pCallPlatform));
  // The call factory was built around the services' own factory and now takes its place, so this
  // line cannot move above its construction.
  services.pFactory = m_pCallFactory.get();
  m_pKernel = std::make_unique<CKernel>(&m_lock, services);
  m_pHistory = std::make_unique<CHistoryHandover>(*m_pKernel, m_pCallFactory->HistoryObjects());
  m_pMessages = std::make_unique<CServerMessageRouter>(*m_pKernel, *m_callServices.files.pClock);
  int32_t nKind = 0, nCode = 0;
  const TMainWindowMessages messages{kKernelMessage, kCallMessage, WM_APP + 7, kClick2CallMessage, WM_APP + 12};
  if (!m_pKernel->Init(nullptr, hWnd, messages, nKind, nCode)) {
    m_strStatus.Format("Critical error %d,%d", int(nKind), int(nCode));
    return false;
  }
  CSystemKernelHost& host = m_pServices->Host();
  CString strUser, strPassword;
  // Both switches have to be there and the name must not be empty; an empty password is let
  // through. Without a logon the start still counts as a success.
  if (host.GetSwitch("Username", &strUser) && host.GetSwitch("Password", &strPassword) && !strUser.IsEmpty()) {
    host.SetAccountPassword(strPassword);
    m_pKernel->Logon(strUser, strPassword);
  }
  // The password of the command line stays in memory no longer than needed.
  WipeString(strPassword);
  return true;
}

void CClientSession::Stop() {
  // The destructor calls Stop as well, so a second call, or one without a Start, has to end here.
  if (!m_pKernel) return;
  TCodeText reason;
  reason.nCode = 1;
  reason.strText = "The program ends";
  m_pKernel->Shutdown(reason);
  // The history and the router were given the kernel by reference, so they go before it.
  m_pHistory.reset();
  m_pMessages.reset();
  m_pKernel.reset();
}

bool CClientSession::OnKernelMessage(WPARAM wParam, LPARAM lParam) {
  const int32_t nCode = int32_t(wParam);
  // The router reads the payload, so it has to run before the payload is deleted. From there on
  // lParam is spent: the switch goes by the code alone and asks the kernel for the user's name.
  if (m_pMessages) m_pMessages->OnKernelNotification(nCode, reinterpret_cast<const CVoipSignalingMessageV2*>(lParam));
  DeleteKernelPayload(nCode, intptr_t(lParam));
  switch (nCode) {
    case eNotifyConnecting:
      m_strStatus = "Connecting...";
      return true;
    case eNotifyLoggedOn:
      m_strStatus.Format("Logged on as %s", m_pKernel ? m_pKernel->GetUserName().GetString() : "");
      if (m_pHistory) m_pHistory->OnLoggedOn(m_pKernel->GetUserName());
      return true;
    case eNotifyDisconnected:
      m_strStatus = "Not connected";
      return true;
    case eNotifyLoggingOff:
      m_strStatus = "Logging off...";
      return true;
    case eNotifyLogonFailed:
      m_strStatus = "The logon was refused";
      return true;
    case eNotifyLoggedOnElsewhere:
      m_strStatus = "Logged on at another place";
      return true;
    default:
      return false;
  }
}

void CClientSession::OnCallMessage(WPARAM wParam, LPARAM lParam) {
  const int32_t nCode = int32_t(wParam);
  // True means that the history has dealt with the notification, so nothing is released a second
  // time here.
  if (m_pHistory && m_pHistory->OnCallNotification(nCode, intptr_t(lParam))) return;
  // This code carries a call object in lParam; one that the history did not take is deleted here.
  if (nCode == eCallCodeToHistoryCopy) delete reinterpret_cast<CCall*>(lParam);
  FinishNotification(CallCodeCarriesText(nCode), nCode == eCallCodeCleanedUp, lParam);
}

void CClientSession::OnClick2CallMessage(WPARAM wParam, LPARAM lParam) {
  const int32_t nCode = int32_t(wParam);
  if (m_pHistory && m_pHistory->OnClick2CallNotification(nCode, intptr_t(lParam))) return;
  FinishNotification(CClick2Call::CodeCarriesText(nCode), nCode == CClick2Call::eCodeCleanedUp, lParam);
}

void CClientSession::FinishNotification(bool bTextPayload, bool bCleanedUp, LPARAM lParam) {
  if (bTextPayload) delete reinterpret_cast<CString*>(lParam);
  // With this code lParam is a number, not a pointer. A message that arrives after Stop finds no
  // kernel and is dropped. The group that ReleaseCall gives back is not needed here.
  if (bCleanedUp && m_pKernel) {
    int32_t nGroup = -1;
    m_pKernel->ReleaseCall(int32_t(lParam), nGroup);
  }
}
