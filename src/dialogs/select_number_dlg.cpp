/*
 * Runs two modal dialogs. The first copies the prompt and numbers into members before DoModal,
 * because the controls exist only once OnInitDialog runs. There each number labels one radio
 * button, and a button without a number shows "-" and is disabled. The confirm button follows the
 * checked radio, and the choice is stored just before the dialog ends. The second exchanges its
 * number field with a member through DDX.
 */
#include "dialogs/select_number_dlg.h"

#include "afx/afxdd.h"
#include "dialogs/dialogsres.h"
#include "shell/translationset.h"

BEGIN_MESSAGE_MAP(CSelectNumber, CDialog)
  ON_CONTROL_RANGE(BN_CLICKED, IDC_SELECT_NUMBER_FIRST, IDC_SELECT_NUMBER_FIRST + 4, OnChoice)
END_MESSAGE_MAP()

CSelectNumber::CSelectNumber(CWnd* pParent) : CDialog(IDD_SELECT_NUMBER, pParent) {}

INT_PTR CSelectNumber::Run(const CString& strPrompt, const CStringArray& numbers) {
  m_strPrompt = strPrompt;
  m_numbers.RemoveAll();
  for (INT_PTR i = 0; i < numbers.GetSize(); ++i) m_numbers.Add(numbers[i]);
  return DoModal();
}

BOOL CSelectNumber::OnInitDialog() {
  CDialog::OnInitDialog();
  TranslateWindow(this, false);
  SetDlgItemText(IDC_SELECT_NUMBER_PROMPT, m_strPrompt);
  for (int i = 0; i < kMaxChoices; ++i) {
    const bool bHas = i < m_numbers.GetSize();
    SetDlgItemText(IDC_SELECT_NUMBER_FIRST + i, bHas ? m_numbers[i] : CString("-"));
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SELECT_NUMBER_FIRST + i), bHas);
  }
  // Nothing is chosen yet, so there is nothing to confirm.
  ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), FALSE);
  return TRUE;
}

// Scans the buttons rather than trusting the id in the click, so OnChoice and OnOK judge the same
// state.
int CSelectNumber::CheckedChoice() const {
  for (int i = 0; i < kMaxChoices; ++i) {
    if (::IsDlgButtonChecked(m_hWnd, IDC_SELECT_NUMBER_FIRST + i) == BST_CHECKED) return i;
  }
  return -1;
}

void CSelectNumber::OnChoice(UINT) {
  const int nChoice = CheckedChoice();
  ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), nChoice >= 0 && nChoice < m_numbers.GetSize());
}

// Without a checked row that holds a number, the dialog stays open and m_strSelectedNumber keeps
// its value.
void CSelectNumber::OnOK() {
  const int nChoice = CheckedChoice();
  if (nChoice < 0 || nChoice >= m_numbers.GetSize()) return;
  m_strSelectedNumber = m_numbers[nChoice];
  EndDialog(IDOK);
}

CSmsVcardDlg::CSmsVcardDlg(CWnd* pParent) : CDialog(IDD_SMS_VCARD, pParent) {}

void CSmsVcardDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_SMS_VCARD_NUMBER, m_strNumber);
}
