// Stand-ins for what the account's windows need of the program: the main
// window's account values, a message box that only records, the texts of
// the program's string table and a plain password rule.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "account/account_services.h"
#include "shell/resourcestrings.h"

namespace accounttest {

class CTestSession final : public IAccountSession {
 public:
  CString GetAccountUserName() override { return strUserName; }
  void SetAccountUserName(const CString& strName) override { strUserName = strName; }
  CString GetAccountPassword() override { return strPassword; }
  void SetAccountPassword(const CString& strNew) override { strPassword = strNew; }
  int GetRegistrationsThisRun() override { return nRegistrations; }
  void AddRegistration() override { ++nRegistrations; }
  void SetLogonStarted() override { bLogonStarted = true; }
  void OnRegistrationHandedOver() override { ++nHandedOver; }

  CString strUserName;
  CString strPassword;
  int nRegistrations = 0;
  bool bLogonStarted = false;
  int nHandedOver = 0;
};

struct TBox {
  std::string strText;
  std::string strCaption;
  UINT nStyle;
};

// 4 to 39 characters of letters, digits and "-_@.", both typed the same.
inline unsigned PlainPasswordRule(LPCTSTR pszPassword, LPCTSTR pszConfirmation, char& chBad) {
  const std::string password = pszPassword;
  if (password.size() < 4) return 217;
  if (password.size() > 39) return 218;
  if (password != pszConfirmation) return 219;
  for (char c : password)
    if (!isalnum(static_cast<unsigned char>(c)) && !strchr("-_@.", c)) {
      chBad = c;
      return 222;
    }
  return 0;
}

inline bool PlainEmailRule(LPCTSTR pszText) { return strchr(pszText, '@') != nullptr && strchr(pszText, '.'); }

inline TAccountServices MakeServices(IAccountKernel* pKernel, CTestSession& session, CWinApp& app,
                                     std::vector<TBox>& boxes) {
  TAccountServices services;
  services.pKernel = pKernel;
  services.pSession = &session;
  services.pApp = &app;
  services.rules = {PlainPasswordRule, PlainEmailRule};
  services.fnText = [](UINT nId) { return LoadResourceString(nId); };
  services.fnMessageBox = [&boxes](HWND, const CString& strText, const CString& strCaption, UINT nStyle) {
    boxes.push_back({strText.Std(), strCaption.Std(), nStyle});
    return IDOK;
  };
  return services;
}

}  // namespace accounttest
