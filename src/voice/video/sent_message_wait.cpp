#include "voice/video/sent_message_wait.h"

void WaitDispatchingSentMessages(HANDLE hObject) {
  for (;;) {
    const DWORD dwResult = MsgWaitForMultipleObjects(1, &hObject, FALSE, INFINITE, QS_SENDMESSAGE);
    if (dwResult != WAIT_OBJECT_0 + 1) return;  // signalled, or the wait failed
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);  // runs the sent messages
  }
}
