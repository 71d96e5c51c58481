// The contact-import prompts that a changed web configuration starts: for
// each of the three import sources the Tools menu's command is put in or
// taken out, and after a first wait the messenger's contacts are read
// unasked (counted per user, then by interval) or the user is asked once
// whether to tell the other messenger's or the mail program's contacts
// about the program. UI thread only.
#pragma once

#include <cstdint>

#include "kernel/web_config_values.h"
#include "mainwnd/import_results.h"
#include "mainwnd/msn_import_rules.h"
#include "mainwnd/profile.h"
#include "mainwnd/texts.h"

// What the prompts need of the window besides the import's host.
class IImportPromptsHost {
 public:
  // The source's command in the Tools menu, put in at its place or taken out.
  virtual void ShowImportCommand(EImportWizard eSource, bool bShow) = 0;
  // Arms the source's one-shot wait; when it fires the window calls
  // CImportPrompts::OnWaitOver.
  virtual void ArmWait(EImportWizard eSource, uint32_t nMs) = 0;
  // A question with Yes and No; true for Yes.
  virtual bool AskYesNo(const CString& strText) = 0;
  virtual TLocalDate Today() = 0;

 protected:
  ~IImportPromptsHost() = default;
};

class CImportPrompts {
 public:
  CImportPrompts(IImportPromptsHost& host, IImportResultsHost& import, CImportResults& results, IProfile& profile,
                 ITexts& texts)
      : m_host(host), m_import(import), m_results(results), m_profile(profile), m_texts(texts) {}

  // A changed web configuration: the messenger's, the other messenger's and
  // the mail program's steps, in that order.
  void OnWebConfigChanged(const TWebConfigValues& config);
  // The source's wait is over (the window has stopped its timer): the step
  // acts now.
  void OnWaitOver(EImportWizard eSource, const TWebConfigValues& config);

 private:
  // How one of the two asking steps differs from the other.
  struct TAskStep;

  static TAskStep AskStepOf(EImportWizard eSource);
  void RunMessengerStep(const TWebConfigValues& config);
  void RunAskStep(const TAskStep& step, const TWebConfigValues& config);
  bool& DueFlag(EImportWizard eSource);

  IImportPromptsHost& m_host;
  IImportResultsHost& m_import;
  CImportResults& m_results;
  IProfile& m_profile;
  ITexts& m_texts;
  // The source's wait has ended. The messenger's is cleared when its step
  // decides, so that each change waits again; the others stay set.
  bool m_bMessengerDue = false;
  bool m_bSkypeDue = false;
  bool m_bOutlookDue = false;
};
