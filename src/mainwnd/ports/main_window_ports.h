// What the pages and dialogs get of the main window: its ports, handed over
// in one struct of pointers, the way the kernel and the calls take their
// services. No page or dialog includes the main window itself.
#pragma once

#include "mainwnd/ports/account_port.h"
#include "mainwnd/ports/call_port.h"
#include "mainwnd/ports/chat_port.h"
#include "mainwnd/ports/diagnostics_port.h"
#include "mainwnd/ports/page_host_port.h"
#include "mainwnd/ports/test_call_port.h"

struct TMainWindowPorts {
  ICallPort* pCalls = nullptr;
  IChatPort* pChats = nullptr;
  IPageHostPort* pPages = nullptr;
  IAccountPort* pAccount = nullptr;
  IDiagnosticsPort* pDiagnostics = nullptr;
  ITestCallHost* pTestCall = nullptr;
};
