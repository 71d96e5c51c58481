// The registered window messages of the desktop API, registered in this
// one place: a client broadcasts Discover with its window in wParam, the
// server answers Attach with its own window in wParam.
#pragma once

#include <windows.h>

struct TApiMessages {
  UINT nDiscover = 0;
  UINT nAttach = 0;
};

// The program's own names ("VoipAPIDiscover", "VoipAPIAttach"), or in the
// outside party's mode the names its clients use.
TApiMessages RegisterApiMessages(bool bSkypeApiMode);
// The window class name of the server's hidden window.
const char* ApiWindowClassName(bool bSkypeApiMode);

// The Attach message's lParam: in the start-up broadcast, in the answer to
// Discover, and in the second form that carries the main window.
constexpr LPARAM kAttachAnnounce = 0x8001;
constexpr LPARAM kAttachAnswer = 0;
constexpr LPARAM kAttachMainWindow = 4;
