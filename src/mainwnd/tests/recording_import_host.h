// The import's host as a list of what was asked of the window, in order,
// with the answers and the system's state a test sets.
#pragma once

#include <string>
#include <vector>

#include "mainwnd/import_results.h"

// The switch has no default, which lets a compiler warn when an enumerator is added without a
// name. The "?" after it covers a value outside the enumeration.
inline const char* WizardName(EImportWizard eWizard) {
  switch (eWizard) {
    case EImportWizard::eMessenger: return "messenger";
    case EImportWizard::eSkype: return "skype";
    case EImportWizard::eOutlook: return "outlook";
    case EImportWizard::eTellAFriend: return "inviter";
  }
  return "?";
}

// Writes down what the import asks of the window, in order.
class CRecordingImportHost final : public IImportResultsHost {
 public:
  // The answering methods leave no entry here, except AskOkCancel, which also notes its question.
  std::vector<std::string> calls;
  bool bShowing = false;
  bool bBusy = false;
  bool bSkypeForUser = false;
  bool bSkypeForMachine = false;
  bool bSkypeBarred = false;
  std::vector<bool> answers;  // the OK/Cancel answers, in turn
  CString strUser;
  int32_t nMessengerMode = 2;

  // The wizard asked about is ignored, here and in IsWizardBusy: one flag answers for all of them.
  bool IsWizardShowing(EImportWizard, bool) override { return bShowing; }
  bool IsWizardBusy(EImportWizard) override { return bBusy; }
  // Opening the Skype wizard in mode 2 gives "open skype 2".
  void OpenWizard(EImportWizard eWizard, int32_t nMode) override {
    Note(std::string("open ") + WizardName(eWizard) + " " + std::to_string(nMode));
  }
  void ShowWizardCentered(EImportWizard eWizard) override { Note(std::string("show ") + WizardName(eWizard)); }
  // Keeps the number of lines, not their contents. The quotes make an empty text visible, as in
  // "lines outlook 3 ''".
  void HandFoundLines(EImportWizard eWizard, const CStringArray& lines, const CString& strText) override {
    Note(std::string("lines ") + WizardName(eWizard) + " " + std::to_string(lines.GetSize()) + " '" +
         strText.GetString() + "'");
  }
  void HandSkypeLines(const CStringArray& lines) override { Note("skype lines " + std::to_string(lines.GetSize())); }
  void FindInviter(const CString& strUserName) override { Note(std::string("inviter ") + strUserName.GetString()); }
  void StartMessengerReader() override { Note("read messenger"); }
  bool IsSkypeInstalledForUser() override { return bSkypeForUser; }
  bool IsSkypeInstalledForMachine() override { return bSkypeForMachine; }
  void ArmSkypeStopTimer() override { Note("stop skype"); }
  void GetOutlookMessage(CString& strText, CString& strCaption) override {
    strText = "No contacts folder";
    strCaption = "Mail";
  }
  void Inform(const CString& strText, const CString& strCaption) override {
    // The separator appears just when there is a caption: "inform text" without one, "inform text
    // / Mail" with it.
    Note(std::string("inform ") + strText.GetString() + (strCaption.IsEmpty() ? "" : " / ") + strCaption.GetString());
  }
  // Notes the question before answering it. Once the answers run out, the reply is Cancel.
  bool AskOkCancel(const CString& strText) override {
    Note(std::string("ask ") + strText.GetString());
    // The emptiness check must come first, since front() on an empty vector is undefined. The
    // value is copied into bOk before the erase removes it.
    const bool bOk = !answers.empty() && answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    return bOk;
  }
  void RemoveMessengerCommand() override { Note("remove command"); }
  CString GetLoggedOnUserName() override { return strUser; }
  int32_t GetMessengerImportMode() override { return nMessengerMode; }
  bool IsSkypeImportBarred() override { return bSkypeBarred; }

  void Note(const std::string& strCall) { calls.push_back(strCall); }
};
