/*
 * Decides what becomes of a reader's outcome: the lines go to a wizard, the user is told
 * something, or it is dropped. The readers report some time after they were started, so three
 * flags carry the state in between. The messenger's flag tells a read the user asked for from an
 * unasked one; the other two say that a wizard was already opened for the source. Unasked
 * messenger contacts must also pass the user's stored opt-out and the configured mode before a
 * wizard opens.
 */
#include "mainwnd/import_results.h"

#include "contacts/import_selection.h"
#include "mainwnd/msn_import_rules.h"

namespace {

// String-table ids of the texts shown here.
enum : uint32_t {
  kSkypeNotRunningText = 194,
  kMessengerNotRunningText = 554,
  kMessengerNotInstalledText = 586,
  kSkypeImportBarredText = 594,
  kSkypeNotInstalledText = 595,
  kSkypeOtherUserText = 596,
  kOutlookNotRunningText = 600,
  kSkypeErrorText = 603,
};

// The other messenger's codes that close its client without a word.
constexpr int32_t kSkypeQuietCodes[] = {11, 12};

// The web configuration's modes for contacts read unasked.
enum : int32_t { eMessengerModeDrop = 1, eMessengerModeAsk = 2, eMessengerModeAddUsers = 3 };

}  // namespace

void CImportResults::ImportMessenger() {
  // Set before the reader starts, so that its outcome counts as the user's however soon it comes.
  m_bMessengerByUser = true;
  m_host.StartMessengerReader();
}

// A found code without lines is handled like a failure.
void CImportResults::OnMessengerResult(int32_t nCode, const CStringArray* pLines) {
  if (nCode == kFound && pLines) {
    if (!m_bMessengerByUser) {
      OnUnaskedMessengerContacts(*pLines);
      return;
    }
    // The request is used up even when a wizard is already showing and the lines are dropped; the
    // next contacts found without a menu command count as unasked again.
    m_bMessengerByUser = false;
    if (m_host.IsWizardShowing(EImportWizard::eMessenger, false)) return;
    m_host.OpenWizard(EImportWizard::eMessenger, eImportMessenger);
    m_host.HandFoundLines(EImportWizard::eMessenger, *pLines, CString());
    return;
  }
  // A failed read that nobody asked for stays silent.
  if (!m_bMessengerByUser) return;
  if (nCode == kMessengerNotInstalled) {
    m_bMessengerByUser = false;
    m_host.Inform(m_texts.Load(kMessengerNotInstalledText), CString());
    return;
  }
  // OK reads again, still on the user's behalf; Cancel gives up.
  if (m_host.AskOkCancel(m_texts.Load(kMessengerNotRunningText)))
    m_host.StartMessengerReader();
  else
    m_bMessengerByUser = false;
}

void CImportResults::OnUnaskedMessengerContacts(const CStringArray& lines) {
  const CString strKey = MsnImportValueName("DoNotImportMsnContactsAgain", m_host.GetLoggedOnUserName());
  if (m_profile.GetInt("Contacts", strKey, 0) == 1) return;
  // The mode is the one in force when the contacts arrive, not when the read began. Mode 2 opens
  // the wizard to check, mode 3 to add; a value outside 1 to 3, such as 0, takes the menu command
  // away.
  switch (m_host.GetMessengerImportMode()) {
    case eMessengerModeDrop:
      return;
    case eMessengerModeAsk:
    case eMessengerModeAddUsers:
      if (m_host.IsWizardShowing(EImportWizard::eMessenger, false)) return;
      m_host.OpenWizard(EImportWizard::eMessenger, m_host.GetMessengerImportMode() == eMessengerModeAsk
                                                       ? eImportMessengerCheck
                                                       : eImportMessengerAuto);
      m_host.HandFoundLines(EImportWizard::eMessenger, lines, CString());
      return;
    default:
      m_host.RemoveMessengerCommand();
  }
}

void CImportResults::ImportSkype() {
  // The order of the tests picks the text: a barred import is reported before any installation is
  // looked for, and an installation found only for the machine means that it belongs to another
  // user.
  if (m_host.IsSkypeImportBarred()) {
    m_host.Inform(m_texts.Load(kSkypeImportBarredText), CString());
  } else if (m_host.IsSkypeInstalledForUser()) {
    m_bSkypeWizardOpened = true;
    if (!m_host.IsWizardShowing(EImportWizard::eSkype, true)) m_host.OpenWizard(EImportWizard::eSkype, eImportSkype);
  } else if (m_host.IsSkypeInstalledForMachine()) {
    m_host.Inform(m_texts.Load(kSkypeOtherUserText), CString());
  } else {
    m_host.Inform(m_texts.Load(kSkypeNotInstalledText), CString());
  }
}

void CImportResults::OnSkypeResult(int32_t nCode, const CStringArray* pLines) {
  if (nCode == kFound) {
    if (!pLines || m_host.IsWizardBusy(EImportWizard::eSkype)) return;
    // The wizard must be open before it gets lines; it is opened here only if neither the menu
    // command nor the timed prompt has done so.
    if (!m_bSkypeWizardOpened) m_host.OpenWizard(EImportWizard::eSkype, eImportSkype);
    m_host.HandSkypeLines(*pLines);
    return;
  }
  // Armed before the quiet codes are sorted out, so 11 and 12 also get the client closed, only
  // without the wizard and a message.
  m_host.ArmSkypeStopTimer();
  for (int32_t nQuiet : kSkypeQuietCodes)
    if (nCode == nQuiet) return;
  m_host.ShowWizardCentered(EImportWizard::eSkype);
  if (nCode == kSkypeNotRunning)
    m_host.Inform(m_texts.Load(kSkypeNotRunningText), CString());
  else
    m_host.Inform(FormatText(m_texts, kSkypeErrorText, int(nCode)), CString());
}

void CImportResults::ImportOutlook() {
  // Unlike ImportSkype, this looks for no installation first; a mail program that cannot be read
  // shows up later in OnOutlookResult.
  m_bOutlookWizardOpened = true;
  if (!m_host.IsWizardShowing(EImportWizard::eOutlook, true)) m_host.OpenWizard(EImportWizard::eOutlook, eImportOutlook);
}

void CImportResults::OnOutlookResult(int32_t nCode, const CStringArray* pLines) {
  if (nCode == kFound) {
    if (!pLines || m_host.IsWizardBusy(EImportWizard::eOutlook)) return;
    if (!m_bOutlookWizardOpened) m_host.OpenWizard(EImportWizard::eOutlook, eImportOutlook);
    CString strText, strCaption;
    // Only the text goes along with the lines; the caption is needed just for the message box
    // below.
    m_host.GetOutlookMessage(strText, strCaption);
    m_host.HandFoundLines(EImportWizard::eOutlook, *pLines, strText);
    return;
  }
  m_host.ShowWizardCentered(EImportWizard::eOutlook);
  // Code 2 shows the mail program's own text and caption; any other failure is told as the program
  // not running.
  if (nCode == kMailProgramMessage) {
    CString strText, strCaption;
    m_host.GetOutlookMessage(strText, strCaption);
    m_host.Inform(strText, strCaption);
  } else {
    m_host.Inform(m_texts.Load(kOutlookNotRunningText), CString());
  }
}

void CImportResults::ResumeTellAFriend() {
  const CString strInviter = m_profile.GetString("TellAFriend", "Username", CString());
  // No stored inviter means that there is no invitation to resume.
  if (strInviter.IsEmpty()) return;
  m_host.OpenWizard(EImportWizard::eTellAFriend, eImportInviter);
  m_host.FindInviter(strInviter);
}
