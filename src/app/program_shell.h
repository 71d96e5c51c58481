// The application shell as the main window reaches it: the about box, the
// firewall exception, the background update check, which asks for the
// kernel's logged-on user, and the language editor.
#pragma once

#include <memory>

#include "app/update_check.h"
#include "mainwnd/ports/shell_port.h"

class CKernel;
class CTranslateDlg;

class CProgramShell : public IShellPort {
 public:
  explicit CProgramShell(CKernel& kernel);
  ~CProgramShell() override;
  CProgramShell(const CProgramShell&) = delete;
  CProgramShell& operator=(const CProgramShell&) = delete;

  void ShowAbout(void* hParent) override;
  void AddFirewallException() override;
  void StartUpdateCheck(void* hWnd, unsigned nMessage) override;
  void StopUpdateCheck() override { m_updateCheck.Stop(); }
  void* StartVersionRequest(void* hWnd, unsigned nMessage, unsigned nMode) override;
  ELiveUpdate RunLiveUpdate(void* hParent, unsigned nMode, const char* pszUserName) override;
  void ToggleTranslationEditor(ITranslationEditorOwner& owner) override;
  bool IsTranslationEditorShown() override;
  void RetranslateTranslationEditor() override;

 private:
  CKernel& m_kernel;
  CUpdateCheckThread m_updateCheck;
  // Made at the first opening, for the owner given then.
  std::unique_ptr<CTranslateDlg> m_pTranslationEditor;
};
