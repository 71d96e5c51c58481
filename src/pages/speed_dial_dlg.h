// CSpeedDialDlg: "Set Speed-Dial number", the small modal question for a
// contact's speed-dial number. The caller puts the current number in,
// runs Ask and reads the number back on IDOK.
#pragma once

#include <cstdint>

#include "ui/captiondialog.h"

class CSpeedDialDlg : public CCaptionDialog {
 public:
  explicit CSpeedDialDlg(CWnd* pParent = nullptr);

  int Ask(const CString& strUserName, const CString& strDisplayName, int32_t nKind);

  CString m_strSpeedDialNumber;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  CString m_strUserName;
  CString m_strDisplayName;
  int32_t m_nKind = 0;
};
