#include "afx/afxdd.h"

#include <commctrl.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "afx/afxdlg.h"
#include "afx/afxwnd.h"

namespace {

// A control's text is set only when it differs: setting an equal text would
// make the control flicker and send its owner a change notification in the
// middle of the exchange.
void SetTextIfChanged(HWND hWnd, LPCTSTR pszText) {
  const int nLength = ::GetWindowTextLengthA(hWnd);
  std::vector<char> current(size_t(nLength) + 1, 0);
  ::GetWindowTextA(hWnd, current.data(), nLength + 1);
  if (std::strcmp(current.data(), pszText ? pszText : "") != 0) ::SetWindowTextA(hWnd, pszText);
}

CString ControlText(HWND hWnd) {
  CString strText;
  CWnd::FromHandle(hWnd)->GetWindowText(strText);
  return strText;
}

// Reads a whole signed or unsigned number (blanks around it allowed);
// false when the text is not one or does not fit.
bool ParseInteger(const CString& strText, bool bSigned, long long nMin, unsigned long long nMax,
                  long long& nValue) {
  const char* pszText = strText;
  char* pszEnd = nullptr;
  errno = 0;
  if (bSigned) {
    nValue = std::strtoll(pszText, &pszEnd, 10);
  } else {
    while (*pszText == ' ' || *pszText == '\t') ++pszText;
    if (*pszText == '-') return false;
    const unsigned long long nUnsigned = std::strtoull(pszText, &pszEnd, 10);
    if (nUnsigned > nMax) return false;
    nValue = (long long)nUnsigned;
  }
  if (pszEnd == pszText || errno == ERANGE) return false;
  while (*pszEnd == ' ' || *pszEnd == '\t') ++pszEnd;
  if (*pszEnd) return false;
  return !bSigned || (nValue >= nMin && (unsigned long long)nValue <= nMax);
}

template <class T>
void ExchangeInteger(CDataExchange* pDX, int nIDC, T& value, bool bSigned, long long nMin, unsigned long long nMax) {
  if (pDX->m_bFailed) return;
  HWND hWnd = pDX->PrepareEditCtrl(nIDC);
  if (!hWnd) return;
  if (pDX->m_bSaveAndValidate) {
    long long nValue = 0;
    if (!ParseInteger(ControlText(hWnd), bSigned, nMin, nMax, nValue)) {
      pDX->Fail("Enter a whole number.");
      return;
    }
    value = T(nValue);
  } else {
    char szText[32];
    if (bSigned)
      std::snprintf(szText, sizeof szText, "%lld", (long long)value);
    else
      std::snprintf(szText, sizeof szText, "%llu", (unsigned long long)value);
    SetTextIfChanged(hWnd, szText);
  }
}

}  // namespace

HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND hWnd = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
  m_idLastControl = nIDC;
  m_bEditLastControl = FALSE;
  return hWnd;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND hWnd = PrepareCtrl(nIDC);
  m_bEditLastControl = TRUE;
  return hWnd;
}

void CDataExchange::Fail(LPCTSTR pszMessage) {
  AfxMessageBox(pszMessage, MB_ICONEXCLAMATION);
  Fail();
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  if (pDX->m_bFailed) return;
  HWND hWnd = pDX->PrepareEditCtrl(nIDC);
  if (!hWnd) return;
  if (pDX->m_bSaveAndValidate)
    value = ControlText(hWnd);
  else
    SetTextIfChanged(hWnd, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) { ExchangeInteger(pDX, nIDC, value, true, INT_MIN, INT_MAX); }
void DDX_Text(CDataExchange* pDX, int nIDC, long& value) { ExchangeInteger(pDX, nIDC, value, true, LONG_MIN, LONG_MAX); }
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) { ExchangeInteger(pDX, nIDC, value, false, 0, UINT_MAX); }
void DDX_Text(CDataExchange* pDX, int nIDC, DWORD& value) { ExchangeInteger(pDX, nIDC, value, false, 0, ULONG_MAX); }

void DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
  if (pDX->m_bFailed) return;
  HWND hWnd = pDX->PrepareEditCtrl(nIDC);
  if (!hWnd) return;
  if (pDX->m_bSaveAndValidate) {
    const CString strText = ControlText(hWnd);
    const char* pszText = strText;
    char* pszEnd = nullptr;
    const double dValue = std::strtod(pszText, &pszEnd);
    while (pszEnd && (*pszEnd == ' ' || *pszEnd == '\t')) ++pszEnd;
    if (pszEnd == pszText || *pszEnd) {
      pDX->Fail("Enter a number.");
      return;
    }
    value = dValue;
  } else {
    char szText[64];
    std::snprintf(szText, sizeof szText, "%.15g", value);
    SetTextIfChanged(hWnd, szText);
  }
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  if (pDX->m_bFailed) return;
  HWND hWnd = pDX->PrepareCtrl(nIDC);
  if (!hWnd) return;
  if (pDX->m_bSaveAndValidate)
    value = int(::SendMessageA(hWnd, BM_GETCHECK, 0, 0));
  else
    ::SendMessageA(hWnd, BM_SETCHECK, WPARAM(value), 0);
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
  if (pDX->m_bFailed) return;
  HWND hWnd = pDX->PrepareCtrl(nIDC);
  if (!hWnd) return;
  if (pDX->m_bSaveAndValidate) value = -1;
  // The group runs from this button to the next control with WS_GROUP.
  int nIndex = 0;
  do {
    if (::SendMessageA(hWnd, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
      if (pDX->m_bSaveAndValidate) {
        if (::SendMessageA(hWnd, BM_GETCHECK, 0, 0) == BST_CHECKED) value = nIndex;
      } else {
        ::SendMessageA(hWnd, BM_SETCHECK, nIndex == value ? BST_CHECKED : BST_UNCHECKED, 0);
      }
      ++nIndex;
    }
    hWnd = ::GetWindow(hWnd, GW_HWNDNEXT);
  } while (hWnd && !(::GetWindowLongPtrA(hWnd, GWL_STYLE) & WS_GROUP));
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  if (pDX->m_bFailed || rControl.m_hWnd) return;
  HWND hWnd = pDX->PrepareCtrl(nIDC);
  if (hWnd) rControl.SubclassWindow(hWnd);
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
  if (pDX->m_bFailed) return;
  HWND hWnd = pDX->PrepareCtrl(nIDC);
  if (!hWnd) return;
  if (pDX->m_bSaveAndValidate)
    index = int(::SendMessageA(hWnd, CB_GETCURSEL, 0, 0));
  else
    ::SendMessageA(hWnd, CB_SETCURSEL, WPARAM(index), 0);
}

namespace {

void ExchangeComboString(CDataExchange* pDX, int nIDC, CString& value, UINT nFindMessage) {
  if (pDX->m_bFailed) return;
  HWND hWnd = pDX->PrepareCtrl(nIDC);
  if (!hWnd) return;
  if (pDX->m_bSaveAndValidate) {
    // The edit text, or for a drop-down list the selected item's text.
    value = ControlText(hWnd);
    return;
  }
  const LRESULT nIndex = ::SendMessageA(hWnd, nFindMessage, WPARAM(-1), reinterpret_cast<LPARAM>(LPCTSTR(value)));
  if (nIndex != CB_ERR)
    ::SendMessageA(hWnd, CB_SETCURSEL, WPARAM(nIndex), 0);
  else
    SetTextIfChanged(hWnd, value);  // an edit text; ignored by a drop-down list
}

}  // namespace

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) { ExchangeComboString(pDX, nIDC, value, CB_FINDSTRING); }

void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
  ExchangeComboString(pDX, nIDC, value, CB_FINDSTRINGEXACT);
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
  if (pDX->m_bFailed) return;
  HWND hWnd = pDX->PrepareCtrl(nIDC);
  if (!hWnd) return;
  if (pDX->m_bSaveAndValidate)
    index = int(::SendMessageA(hWnd, LB_GETCURSEL, 0, 0));
  else
    ::SendMessageA(hWnd, LB_SETCURSEL, WPARAM(index), 0);
}

void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value) {
  if (pDX->m_bFailed) return;
  HWND hWnd = pDX->PrepareCtrl(nIDC);
  if (!hWnd) return;
  if (pDX->m_bSaveAndValidate) {
    value.Empty();
    const LRESULT nIndex = ::SendMessageA(hWnd, LB_GETCURSEL, 0, 0);
    if (nIndex == LB_ERR) return;
    const LRESULT nLength = ::SendMessageA(hWnd, LB_GETTEXTLEN, WPARAM(nIndex), 0);
    if (nLength == LB_ERR) return;
    char* pszBuffer = value.GetBuffer(int(nLength));
    ::SendMessageA(hWnd, LB_GETTEXT, WPARAM(nIndex), reinterpret_cast<LPARAM>(pszBuffer));
    value.ReleaseBuffer();
  } else {
    ::SendMessageA(hWnd, LB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(LPCTSTR(value)));
  }
}

void DDX_Slider(CDataExchange* pDX, int nIDC, int& value) {
  if (pDX->m_bFailed) return;
  HWND hWnd = pDX->PrepareCtrl(nIDC);
  if (!hWnd) return;
  if (pDX->m_bSaveAndValidate)
    value = int(::SendMessageA(hWnd, TBM_GETPOS, 0, 0));
  else
    ::SendMessageA(hWnd, TBM_SETPOS, TRUE, value);
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
  if (pDX->m_bFailed) return;
  if (pDX->m_bSaveAndValidate) {
    if (value.GetLength() > nChars) {
      CString strMessage;
      strMessage.Format("Enter at most %d characters.", nChars);
      pDX->Fail(strMessage);
    }
  } else if (pDX->m_idLastControl && pDX->m_bEditLastControl) {
    ::SendDlgItemMessageA(pDX->m_pDlgWnd->m_hWnd, pDX->m_idLastControl, EM_LIMITTEXT, WPARAM(nChars), 0);
  }
}

namespace {

template <class T>
void CheckRange(CDataExchange* pDX, T value, T minVal, T maxVal, LPCTSTR pszFormat) {
  if (pDX->m_bFailed || !pDX->m_bSaveAndValidate) return;
  if (value >= minVal && value <= maxVal) return;
  CString strMessage;
  strMessage.Format(pszFormat, minVal, maxVal);
  pDX->Fail(strMessage);
}

}  // namespace

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
  CheckRange(pDX, value, minVal, maxVal, "Enter a whole number from %d to %d.");
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
  CheckRange(pDX, value, minVal, maxVal, "Enter a whole number from %u to %u.");
}

void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal) {
  CheckRange(pDX, value, minVal, maxVal, "Enter a number from %g to %g.");
}
