// Texts crossing to and from COM: a BSTR made from an ANSI string for the
// length of a call, and a BSTR read back into the ANSI code page.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "afx/afxstr.h"

class CComText {
 public:
  explicit CComText(const CString& strText);
  ~CComText() { SysFreeString(m_bstr); }
  CComText(const CComText&) = delete;
  CComText& operator=(const CComText&) = delete;
  operator BSTR() const { return m_bstr; }  // NOLINT: passed straight to COM calls

  static CString ToAnsi(BSTR bstr);

 private:
  BSTR m_bstr = nullptr;
};
