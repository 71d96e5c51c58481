/*
 * Rebuilds the command line for a new instance from this process's own and has the shell start it;
 * ending the present process is left to the caller.
 */
#include "app/restart_client.h"

#include <shellapi.h>

#include "app/restart_line.h"
#include "app/system_facts.h"
#include "shell/switches.h"

bool RestartClient(bool bDropMinimized, bool bRunAsAdministrator, LPCTSTR pszExtraSwitch, INT_PTR* pnShellResult,
                   bool bDoNotLogOn) {
  TRestartOptions options;
  options.bDropMinimized = bDropMinimized;
  options.strExtraSwitch = pszExtraSwitch;
  options.nProcessId = GetCurrentProcessId();
  options.bDoNotLogOn = bDoNotLogOn;
  const CString parameters = BuildRestartParameters(CommandLineArguments(GetCommandLineA()), options);
  // The "runas" verb asks Windows for elevation, and a refusal by the user comes back as a
  // failure. ShellExecute reports success as a number above 32, not as a real handle.
  const INT_PTR nResult = reinterpret_cast<INT_PTR>(ShellExecuteA(
      nullptr, bRunAsAdministrator ? "runas" : nullptr, GetModulePath(true), parameters, nullptr, SW_SHOWNORMAL));
  if (pnShellResult) *pnShellResult = nResult;
  return nResult > 32;
}
