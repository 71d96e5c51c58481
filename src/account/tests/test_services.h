// Stand-ins for what the account's windows need of the program: the main
// window's account values, a message box that only records, the texts of
// the program's string table and a plain password rule.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "account/account_services.h"
#include "account/random_source.h"
#include "afx/afxdlg.h"
#include "shell/resourcestrings.h"
#include "testkit/testkit.h"
#include "testkit/uiscript.h"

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

// A kernel whose registrations are answered at once with the next scripted
// code (none while nCode is 0), and which records logons and log-offs.
class CScriptedKernel final : public IAccountKernel {
 public:
  bool IsLoggedOn() override { return false; }
  void Logon(const CString& strUserName, CString&) override { loggedOn.push_back(strUserName.Std()); }
  void Register(HWND hWnd, UINT nMessage, const CString& strUserName, CString&, const CString&, const CString&,
                const CString&, const CString&, const CString&, const CString&, const CString&, int, int, int,
                int) override {
    registered.push_back(strUserName.Std());
    if (nCode == 0) return;
    auto* pReply = new CVoipSignalingMessageV2;
    pReply->m_ieResultV1.nCode = nCode;
    pReply->SetPresent(CVoipSignalingMessageV2::eResultV1);
    ::PostMessageA(hWnd, nMessage, 0, LPARAM(pReply));
  }
  void Logoff(int nReason, const CString& strText) override {
    loggedOff.push_back(std::to_string(nReason) + " " + strText.Std());
  }
  void Relogon() override {}
  bool ChangePassword(HWND, UINT, CString&, CString&) override { return false; }
  bool SendRequest(HWND, UINT, uint32_t&, CVoipSignalingMessageV2&, uint32_t, int) override { return false; }
  bool CancelRequest(uint32_t) override { return false; }
  uint32_t nCode = 19;
  std::vector<std::string> registered;
  std::vector<std::string> loggedOn;
  std::vector<std::string> loggedOff;
};

// Every draw is 0: the captcha reads "AAAAAA" and the suggestions end in
// 0, 100, 100, 1000 and 1000.
class CZeroRandom final : public IRandomSource {
 public:
  bool Fill(void* pBuffer, size_t nLength) override {
    memset(pBuffer, 0, nLength);
    return true;
  }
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

// What the scripts do to a window: read or type a control's text, press a
// button as a click would, ask whether a control shows.
inline std::string Text(HWND hWnd, int nId) {
  char sz[512] = "";
  ::GetDlgItemTextA(hWnd, nId, sz, sizeof sz);
  return sz;
}
inline void Type(HWND hWnd, int nId, const char* pszText) { ::SetDlgItemTextA(hWnd, nId, pszText); }
inline void Press(HWND hWnd, int nId) { ::PostMessageA(hWnd, WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), 0); }
inline bool Shown(HWND hWnd, int nId) { return ::IsWindowVisible(::GetDlgItem(hWnd, nId)) != FALSE; }

// The dialog RunModal runs and the script that drives it, for its timer.
struct TModalRun {
  CDialog* pDialog = nullptr;
  testkit::CUiScript* pScript = nullptr;
};
inline TModalRun& CurrentModalRun() {
  static TModalRun s_run;
  return s_run;
}

// RunModal's timer: once the script gave up, every box the dialog runs (a
// busy box among them) ends first, then the dialog.
inline VOID CALLBACK EndModalRunOnTimeout(HWND, UINT, UINT_PTR, DWORD) {
  const TModalRun& run = CurrentModalRun();
  if (run.pScript == nullptr || !run.pScript->TimedOut() || run.pDialog->m_hWnd == nullptr) return;
  for (HWND hWnd : testkit::ThreadWindows(::GetCurrentThreadId())) {
    if (hWnd != run.pDialog->m_hWnd && ::IsWindowVisible(hWnd)) ::EndDialog(hWnd, -2);
  }
  run.pDialog->EndDialog(-2);
}

// Runs the dialog modally while the script drives it; a script that gave
// up ends the dialog with -2, so a failing test never hangs.
inline INT_PTR RunModal(CDialog& dialog, testkit::CUiScript& script) {
  CurrentModalRun() = {&dialog, &script};
  const UINT_PTR nTimer = ::SetTimer(nullptr, 0, 250, EndModalRunOnTimeout);
  script.Start();
  const INT_PTR nResult = dialog.DoModal();
  ::KillTimer(nullptr, nTimer);
  CurrentModalRun() = {};
  return nResult;
}

}  // namespace accounttest
