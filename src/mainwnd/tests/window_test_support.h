// What the main window's Windows tests share: the one application object
// (its profile under the tests' own key), the machine's devices and the
// program's services as the window sees them, and the reading of a message
// box the window shows.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "afx/afxwinapp.h"
#include "mainwnd/app_profile.h"
#include "mainwnd/main_wnd.h"

namespace mainwndtest {

constexpr char kProfilePath[] = "Software\\PhonaroTests\\phonaro";

// The process's one application object; its profile is kProfilePath.
CWinApp& App();

// The machine's devices as the settings see them, the same as the host
// test's, so that both compare with one golden export.
// The shell's registrations stay in the test: the window's own are the
// program's, checked by the whole-program tests.
class CFixedDevicesHost : public CSystemSettingsHost {
 public:
  CFixedDevicesHost();
  bool IsCalltoProtocolRegistered() override { return bCalltoRegistered; }
  bool RegisterCalltoProtocol(bool bRegister) override {
    bCalltoRegistered = bRegister;
    return true;
  }
  void SetRunAtWindowsStart(bool bOn) override { bRunAtWindowsStart = bOn; }
  std::vector<CString> EnumWaveInDevices() override { return {"Microphone (HD Audio)", "USB Headset Microphone"}; }
  std::vector<CString> EnumWaveOutDevices() override { return {"Speakers (HD Audio)", "USB Headset Earphone"}; }
  // Where the language files are looked for; empty: the program's folder.
  CString GetProgramFolder() override {
    return strProgramFolder.IsEmpty() ? CSystemSettingsHost::GetProgramFolder() : strProgramFolder;
  }
  CString strProgramFolder;
  bool bCalltoRegistered = false;
  bool bRunAtWindowsStart = false;
};

// The rest of the program: the command line's switches as given (always
// "minimized"), the rest recorded; a window that ends the process fails
// the test.
class CRecordingSystem : public IMainWindowSystem {
 public:
  void StartExitWatchdog(uint32_t nMs) override { watchdogs.push_back(nMs); }
  void CountUsage(const char* pszCounter) override { counters.push_back(pszCounter); }
  int64_t GetUsagePeriodStart() override { return 0; }
  void ResetUsage() override {}
  bool RestartProgram() override { return false; }
  void EndProcess(int nExitCode) override;
  bool HasSwitch(const char* pszName) override {
    return std::string(pszName) == "minimized" || switchValues.count(pszName) > 0;
  }
  bool GetSwitchValue(const char* pszName, CString& strValue) override;

  std::map<std::string, std::string> switchValues;
  std::vector<uint32_t> watchdogs;
  std::vector<std::string> counters;
};

// Empties the tests' profile and makes the window on the services, which
// get the profile, the devices and the system given; null when the window
// could not be made.
std::unique_ptr<CPhonaroDlg> OpenTestWindow(TMainWindowServices& services, CAppProfile& profile,
                                            CFixedDevicesHost& host, CRecordingSystem& system);
// Destroys the window; its quit request ends no loop of the test.
void CloseTestWindow(std::unique_ptr<CPhonaroDlg>& pWindow);

// A visible message box of this thread other than the skipped windows:
// its text and caption are read and it is closed with OK. False while there
// is none.
bool ReadAndCloseMessageBox(std::vector<HWND> skipped, std::string& strText, std::string* pCaption = nullptr);

}  // namespace mainwndtest
