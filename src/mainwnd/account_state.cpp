#include "mainwnd/account_state.h"

CString UserSection(const char* pszBase, const CString& strUserName) {
  CString strSection(pszBase);
  strSection += '\\';
  strSection += strUserName;
  return strSection;
}
