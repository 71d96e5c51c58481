/*
 * Turns a web configuration into menu commands and, for each source, into a wait, an unasked read
 * or a question. A step with a nonzero timeout whose due flag is unset arms the host's timer and
 * decides nothing yet. OnWaitOver sets the flag and runs the same step again, with the
 * configuration handed in at that time. What a user need not be asked again is kept in the
 * profile, under a value name built with the logged-on user's name.
 */
#include "mainwnd/import_prompts.h"

#include <algorithm>

#include "contacts/import_selection.h"

namespace {

// The web configuration's modes: 1 the command only; the messenger's 2 and
// 3 also read unasked, the others' 2 also ask.
constexpr int32_t kCommandOnly = 1;
constexpr int32_t kWithPrompt = 2;
constexpr int32_t kMessengerLastMode = 3;

// The results of counting the messenger's steps.
constexpr int32_t kReadNow = 1;
constexpr int32_t kIntervalDecides = 0;

// A timer's longest wait; a longer one would overflow its milliseconds.
constexpr int64_t kLongestWaitMs = 0x7FFFFFFF;

// The wait is given in seconds.
uint32_t WaitMs(int32_t nSeconds) {
  // The product is formed in 64 bits before the clamp: 3,000,000 seconds would be 3,000,000,000 ms
  // and becomes 2,147,483,647. A negative time becomes 0, yet still arms a wait, since the callers
  // test only for nonzero.
  return uint32_t(std::clamp<int64_t>(int64_t(nSeconds) * 1000, 0, kLongestWaitMs));
}

enum : uint32_t { kSkypePromptText = 601, kOutlookPromptText = 766 };

}  // namespace

// Lets RunAskStep serve both asking sources with one body. eMode and eTimeout are indexes into the
// configuration's integers. AskStepOf fills the members by position, so their order must match its
// lists.
struct CImportPrompts::TAskStep {
  EImportWizard eSource;
  EWebConfigInt eMode;
  EWebConfigInt eTimeout;
  const char* pszAskedValue;
  uint32_t nQuestion;
  // Only the other messenger is looked for before the question.
  bool bNeedsSkype;
  int32_t nWizardMode;
};

// Every source but eSkype gets the mail program's step, so the messenger must not be passed here.
CImportPrompts::TAskStep CImportPrompts::AskStepOf(EImportWizard eSource) {
  if (eSource == EImportWizard::eSkype)
    return {EImportWizard::eSkype, eCfgSkypeImportMode, eCfgSkypeImportTimeout, "DoNotAskSkypeContactsAgain",
            kSkypePromptText, true, eImportSkype};
  return {EImportWizard::eOutlook, eCfgOutlookImportMode, eCfgOutlookImportTimeout, "DoNotAskOutlookContactsAgain",
          kOutlookPromptText, false, eImportOutlook};
}

void CImportPrompts::OnWebConfigChanged(const TWebConfigValues& config) {
  RunMessengerStep(config);
  RunAskStep(AskStepOf(EImportWizard::eSkype), config);
  RunAskStep(AskStepOf(EImportWizard::eOutlook), config);
}

void CImportPrompts::OnWaitOver(EImportWizard eSource, const TWebConfigValues& config) {
  // This source has no step. Without the return, DueFlag would set the messenger's flag and
  // AskStepOf would run the mail program's step.
  if (eSource == EImportWizard::eTellAFriend) return;
  DueFlag(eSource) = true;
  if (eSource == EImportWizard::eMessenger)
    RunMessengerStep(config);
  else
    RunAskStep(AskStepOf(eSource), config);
}

bool& CImportPrompts::DueFlag(EImportWizard eSource) {
  switch (eSource) {
    case EImportWizard::eSkype: return m_bSkypeDue;
    case EImportWizard::eOutlook: return m_bOutlookDue;
    default: return m_bMessengerDue;
  }
}

void CImportPrompts::RunMessengerStep(const TWebConfigValues& config) {
  const int32_t nMode = config.anInts[eCfgMsnImportModeV2];
  const bool bCommand = nMode >= kCommandOnly && nMode <= kMessengerLastMode;
  m_host.ShowImportCommand(EImportWizard::eMessenger, bCommand);
  // Mode 1 ends here with the command shown, modes such as 0 or 4 with it taken out; only 2 and 3
  // go on to the wait and the read.
  if (!bCommand || nMode == kCommandOnly) return;
  const int32_t nTimeout = config.anInts[eCfgMsnImportTimeout];
  if (nTimeout != 0 && !m_bMessengerDue) {
    m_host.ArmWait(EImportWizard::eMessenger, WaitMs(nTimeout));
    return;
  }
  m_bMessengerDue = false;
  CMsnImportRules rules(m_profile, m_import.GetLoggedOnUserName());
  // Each pass that gets this far is counted. A result of 1 reads at once, 0 leaves it to the
  // interval, and any other value reads nothing.
  const int32_t nCount = rules.CountMsnImportStart(uint32_t(config.anInts[eCfgMsnImportDelay]));
  if (nCount == kReadNow ||
      (nCount == kIntervalDecides && rules.IsMsnImportIntervalDue(config.anInts[eCfgMsnImportInterval], m_host.Today())))
    m_import.StartMessengerReader();
}

void CImportPrompts::RunAskStep(const TAskStep& step, const TWebConfigValues& config) {
  const int32_t nMode = config.anInts[step.eMode];
  const int32_t nTimeout = config.anInts[step.eTimeout];
  if (nTimeout != 0 && !DueFlag(step.eSource)) {
    m_host.ArmWait(step.eSource, WaitMs(nTimeout));
  } else {
    const CString strName = MsnImportValueName(step.pszAskedValue, m_import.GetLoggedOnUserName());
    const bool bAsk = nMode == kWithPrompt && (!step.bNeedsSkype || m_import.IsSkypeInstalledForUser()) &&
                      m_profile.GetInt("Contacts", strName, 0) == 0;
    if (!bAsk) {
      // Nothing to ask this user, now or later.
      m_profile.SetInt("Contacts", strName, 1);
    } else if (m_host.AskYesNo(m_texts.Load(step.nQuestion))) {
      // Noted before the wizard opens, so that CImportResults hands the contacts found to this
      // wizard instead of opening one again.
      if (step.eSource == EImportWizard::eSkype)
        m_results.NoteSkypeWizardOpened();
      else
        m_results.NoteOutlookWizardOpened();
      if (!m_import.IsWizardShowing(step.eSource, true)) {
        m_profile.SetInt("Contacts", strName, 1);
        m_import.OpenWizard(step.eSource, step.nWizardMode);
      }
    }
  }
  // Reached on every path, also while the wait is still running, so the menu follows the new mode
  // without delay.
  m_host.ShowImportCommand(step.eSource, nMode == kCommandOnly || nMode == kWithPrompt);
}
