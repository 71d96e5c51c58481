#include "account/account_store.h"

#include "base/stringcrypt.h"

namespace {
constexpr char kSection[] = "Accounts";
}  // namespace

bool IsAutoLogonChosen(CWinApp& app) { return app.GetProfileInt(kSection, "AutoLogon", 0) == 1; }

void SetAutoLogonChosen(CWinApp& app, bool bChosen) { app.WriteProfileInt(kSection, "AutoLogon", bChosen ? 1 : 0); }

bool SaveAccount(CWinApp& app, const CString& userName, const CString& password) {
  app.WriteProfileString(kSection, "Username", userName);
  const CString stored = IsAutoLogonChosen(app) ? password : CString();
  BYTE* pBuffer = nullptr;
  DWORD dwLength = 0;
  if (!EncryptString(GetAccountKeyPhrase(), stored, pBuffer, dwLength) || !pBuffer) return false;
  app.WriteProfileBinary(kSection, "Password", pBuffer, UINT(dwLength));
  delete[] pBuffer;
  app.WriteProfileInt(kSection, "PasswordMethod", 0);
  return true;
}
