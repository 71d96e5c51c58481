// CVerifyWizard3: the verification wizard's last page. It has the operator
// check the typed code and shows whether the number is verified; after a
// call-back that brought the right code it shows the success at once; as
// the help page it explains what to do when no SMS came.
#pragma once

#include "account/verify_wizard.h"
#include "ui/gdiimagectrl.h"

class CVerifyWizard3 : public CVerifyPage {
 public:
  static constexpr UINT kTemplate = 1082;
  CVerifyWizard3() : CVerifyPage(kTemplate) {}

 protected:
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  LRESULT OnWizardBack() override;
  void OnTimer(UINT_PTR nIDEvent);
  void OnDestroy();
  LRESULT OnAnswer(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void SendCodeCheck();
  void ShowVerified();
  void ShowNotVerified(const CString& strReason);
  void SetHelpLayout(bool bHelp);

  CGdiImageCtrl m_picture;
  CString m_strNumber;
  CString m_strCode;
  int m_nMode = 0;
  uint32_t m_nRequestId = 0;
  bool m_bRequestOpen = false;
  int m_nDots = 0;
  bool m_bHelpLayout = false;
};
