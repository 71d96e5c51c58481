// Two small modal dialogs on the way to an SMS: CSelectNumber picks one of
// up to five numbers of a contact; CSmsVcardDlg asks for the number a
// contact card goes to.
#pragma once

#include <windows.h>

#include "afx/afxcoll.h"
#include "afx/afxdlg.h"

class CSelectNumber : public CDialog {
 public:
  static constexpr int kMaxChoices = 5;

  explicit CSelectNumber(CWnd* pParent = nullptr);

  // Runs the dialog; after IDOK the selected number holds the choice.
  INT_PTR Run(const CString& strPrompt, const CStringArray& numbers);

  CString m_strSelectedNumber;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnChoice(UINT nID);
  DECLARE_MESSAGE_MAP()

 private:
  // The checked radio's index, -1 for none.
  int CheckedChoice() const;

  CString m_strPrompt;
  CStringArray m_numbers;
};

class CSmsVcardDlg : public CDialog {
 public:
  explicit CSmsVcardDlg(CWnd* pParent = nullptr);

  CString m_strNumber;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};
