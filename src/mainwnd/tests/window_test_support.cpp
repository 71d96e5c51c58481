#include "window_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "testkit/testkit.h"
#include "testkit/uiscript.h"

namespace mainwndtest {

CWinApp& App() {
  // Created on the first call and never deleted, so it stays valid for every test in the process.
  static CWinApp* s_pApp = [] {
    auto* pApp = new CWinApp("phonaro");
    pApp->SetRegistryKey("PhonaroTests");
    return pApp;
  }();
  return *s_pApp;
}

CFixedDevicesHost::CFixedDevicesHost()
    : CSystemSettingsHost(
          TShellRegistration{[] { return false; }, [](bool) { return false; }, [](bool) {}, [](bool) {}}) {}

// ADD_FAILURE marks the test failed but returns, so the window's code carries on after this call.
void CRecordingSystem::EndProcess(int nExitCode) { ADD_FAILURE() << "the window ended the process with " << nExitCode; }

// "minimized" counts as present in HasSwitch yet has no value here unless a test adds one;
// strValue is then left untouched.
bool CRecordingSystem::GetSwitchValue(const char* pszName, CString& strValue) {
  const auto found = switchValues.find(pszName);
  if (found == switchValues.end()) return false;
  strValue = found->second.c_str();
  return true;
}

std::unique_ptr<CPhonaroDlg> OpenTestWindow(TMainWindowServices& services, CAppProfile& profile,
                                            CFixedDevicesHost& host, CRecordingSystem& system) {
  // Must come before the window is constructed, or settings saved by an earlier test would be
  // read. The result is ignored because the key may not exist yet.
  RegDeleteTreeA(HKEY_CURRENT_USER, kProfilePath);
  // The services hold plain pointers, so the caller's three objects must outlive the window.
  services.pProfile = &profile;
  services.pSettingsHost = &host;
  services.pSystem = &system;
  auto pWindow = std::make_unique<CPhonaroDlg>(services);
  if (!pWindow->CreateMainWindow()) return nullptr;
  testkit::PumpPending();
  return pWindow;
}

void CloseTestWindow(std::unique_ptr<CPhonaroDlg>& pWindow) {
  pWindow.reset();
  MSG msg;
  // Messages are removed without being dispatched, a WM_QUIT among them.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

namespace {

int ChildCount(HWND hWnd) { return int(testkit::ChildWindows(hWnd).size()); }
// A message box holds its icon, its text and at most a few buttons; the
// other dialogs hold more.
constexpr int kMessageBoxControls = 6;

}  // namespace

bool ReadAndCloseMessageBox(std::vector<HWND> skipped, std::string& strText, std::string* pCaption) {
  HWND hBox = nullptr;
  for (HWND hWnd : testkit::ThreadWindows(GetCurrentThreadId())) {
    char szClass[16] = {};
    GetClassNameA(hWnd, szClass, sizeof szClass);
    // #32770 is the class of all standard dialogs, so the text control's id 0xFFFF and the small
    // number of children tell a message box apart.
    if (std::find(skipped.begin(), skipped.end(), hWnd) != skipped.end() || !IsWindowVisible(hWnd) ||
        strcmp(szClass, "#32770") != 0 || !GetDlgItem(hWnd, 0xFFFF) || ChildCount(hWnd) > kMessageBoxControls)
      continue;
    hBox = hWnd;
    break;
  }
  if (!hBox) return false;
  char szText[256] = {};
  GetDlgItemTextA(hBox, 0xFFFF, szText, sizeof szText);
  strText = szText;
  if (pCaption) {
    GetWindowTextA(hBox, szText, sizeof szText);
    *pCaption = szText;
  }
  // Posted, not sent: the box is still open on return and closes when its own message loop takes
  // the command.
  PostMessageA(hBox, WM_COMMAND, IDOK, 0);
  return true;
}

}  // namespace mainwndtest
