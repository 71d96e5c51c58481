#include "dialogs/chat_router.h"

#include <cstdio>

namespace {

constexpr uint32_t kCodeOffered = 1;
constexpr uint32_t kCodeEnded = 2;
constexpr uint32_t kCodeViaServer = 3;
constexpr uint32_t kCodeDirect = 4;
constexpr uint32_t kCodeProbeFailed = 5;
constexpr uint32_t kCodeChat = 101;
constexpr uint32_t kKindSupportChat = 7;

}  // namespace

void RouteChatSessionNotice(IChatRouterHost& host, const std::vector<IChatWindow*>& windows, uint32_t nCode,
                            int32_t nSessionId, const CVoipSignalingMessageV2* pMessage) {
  CString strPeer;
  const bool bPeerKnown = host.GetPeerUserName(nSessionId, strPeer);
  IChatWindow* pWindow = nullptr;
  for (IChatWindow* p : windows) {
    if (p->HasSession(nSessionId)) {
      pWindow = p;
      break;
    }
  }
  const bool bFoundBySession = pWindow != nullptr;
  if (!pWindow && bPeerKnown) {
    for (IChatWindow* p : windows) {
      if (p->HasUser(strPeer)) {
        pWindow = p;
        break;
      }
    }
  }

  switch (nCode) {
    case kCodeOffered:
      if (host.ChatsOnlyFromContacts() && !host.IsContact(strPeer)) {
        host.RejectSession(nSessionId, kChatRefusedNotContact);
      } else {
        host.AcceptSession(nSessionId);
      }
      break;
    case kCodeEnded:
      if (pWindow) {
        pWindow->SetSessionLamp(false);
        pWindow->ClearSession(nSessionId);
      }
      break;
    case kCodeViaServer:
    case kCodeDirect:
    case kCodeProbeFailed:
      // The window itself sends its queue on any of the three (its notice
      // handling below); the lamp shows the session up.
      if (bFoundBySession) pWindow->SetSessionLamp(true);
      break;
    case kCodeChat:
      if (pMessage && pMessage->IsPresent(CVoipSignalingMessageV2::eChatTextV1)) {
        if (!pWindow) pWindow = host.CreateChatWindow(nSessionId, host.GetSessionKind(nSessionId) == kKindSupportChat);
        if (pWindow) pWindow->SetChatEnabled(true);
      }
      break;
    default:
      break;
  }

  if (pWindow && pWindow->OnSessionNotice(nCode, nSessionId, pMessage)) return;
  if (nCode == kCodeOffered) return;
  char szLine[96];
  std::snprintf(szLine, sizeof(szLine), "SESSION[%d]: uiMessage=%u NOT HANDLED", int(nSessionId), unsigned(nCode));
  host.LogLine(szLine);
}
