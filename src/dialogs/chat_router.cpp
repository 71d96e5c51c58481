/*
 * Finds the chat window a session notice belongs to, applies the notice's effect on session and
 * lamp, then passes the notice on to that window. A chat text without a window creates one first,
 * so the new window also receives the text that caused it. Notices no window handles are logged.
 */
#include "dialogs/chat_router.h"

#include <cstdio>

#include "dialogs/chat_notices.h"

using namespace ChatNotice;

void RouteChatSessionNotice(IChatRouterHost& host, const std::vector<IChatWindow*>& windows, uint32_t nCode,
                            int32_t nSessionId, const CVoipSignalingMessageV2* pMessage) {
  CString strPeer;
  const bool bPeerKnown = host.GetPeerUserName(nSessionId, strPeer);
  IChatWindow* pWindow = nullptr;
  // The session id decides first; the peer's name is the fallback for a window that does not hold
  // this session, and the first match in list order wins.
  for (IChatWindow* p : windows) {
    if (p->HasSession(nSessionId)) {
      pWindow = p;
      break;
    }
  }
  if (!pWindow && bPeerKnown) {
    for (IChatWindow* p : windows) {
      if (p->HasUser(strPeer)) {
        pWindow = p;
        break;
      }
    }
  }

  switch (nCode) {
    case kOffered:
      if (host.ChatsOnlyFromContacts() && !host.IsContact(strPeer)) {
        host.RejectSession(nSessionId, kChatRefusedNotContact);
      } else {
        host.AcceptSession(nSessionId);
      }
      break;
    case kEnded:
      if (pWindow) {
        pWindow->SetSessionLamp(false);
        pWindow->ClearSession(nSessionId);
      }
      break;
    case kViaServer:
    case kDirect:
    case kProbeFailed:
      // A session is up on each of the three, whether its messages go
      // directly or through the connection server, so each turns the lamp
      // green; the window itself sends its queue (its notice handling
      // below).
      if (pWindow) pWindow->SetSessionLamp(true);
      break;
    case kChat:
      if (pMessage && pMessage->IsPresent(CVoipSignalingMessageV2::eChatTextV1)) {
        if (!pWindow) pWindow = host.CreateChatWindow(nSessionId, host.GetSessionKind(nSessionId) == kKindSupportChat);
        if (pWindow) pWindow->SetChatEnabled(true);
      }
      break;
    default:
      break;
  }

  if (pWindow && pWindow->OnSessionNotice(nCode, nSessionId, pMessage)) return;
  // An offer was already accepted or refused above, so it is not logged as unhandled.
  if (nCode == kOffered) return;
  char szLine[96];
  std::snprintf(szLine, sizeof(szLine), "SESSION[%d]: uiMessage=%u NOT HANDLED", int(nSessionId), unsigned(nCode));
  host.LogLine(szLine);
}
