/*
 * Picks from a command line the switches that survive a restart, working from two lists of allowed
 * names. A switch in neither list is dropped, so a new one that must survive has to be added here.
 */
#include "app/restart_line.h"

#include "shell/switches.h"

namespace {

const char* const kCarriedFlags[] = {
    "https",     "nochecksum", "multistart", "nosplash", "editskin",     "skinedit",  "novoipapi",
    "skypeapi",  "minimized",  "wavetrace",  "rd",       "voipapitrace", "forcechat", "delaystart",
};
const char* const kCarriedValues[] = {"Server", "Server0", "Server1", "port", "gateway", "node", "wan", "rv"};

}  // namespace

CString BuildRestartParameters(LPCTSTR pszCommandLine, const TRestartOptions& options) {
  CString parameters;
  if (!options.strExtraSwitch.IsEmpty()) parameters += " -" + options.strExtraSwitch;
  for (const char* pszFlag : kCarriedFlags) {
    // The output follows the list's order, not the command line's. With "-minimized -https" and
    // bDropMinimized set, only " -https" is carried.
    if (options.bDropMinimized && CString(pszFlag) == "minimized") continue;
    if (HasSwitchIn(pszCommandLine, pszFlag)) parameters += CString(" -") + pszFlag;
  }
  for (const char* pszName : kCarriedValues) {
    CString value;
    if (!GetSwitchValueIn(pszCommandLine, pszName, value) || value.IsEmpty()) continue;
    // Quotes go around the value alone, as in -node:"a b".
    if (value.Find(' ') >= 0) value = "\"" + value + "\"";
    parameters.AppendFormat(" -%s:%s", pszName, value.GetString());
  }
  parameters.AppendFormat(" -pid:%u", options.nProcessId);
  if (options.bDoNotLogOn) parameters += " -donotlogon";
  return parameters;
}
