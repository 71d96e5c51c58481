// The main window's profile and settings neighbours on Windows: the
// application profile of the class library's application object (the
// registry key HKEY_CURRENT_USER\Software\<company>\<application>), and
// the machine facts the settings read (the wave devices by name).
#pragma once

#include <windows.h>

#include <functional>
#include <utility>

#include "mainwnd/main_settings.h"

class CWinApp;

class CAppProfile : public IMainProfile {
 public:
  explicit CAppProfile(CWinApp& app) : m_app(app) {}

  bool ReadNumber(const char* pszSection, const char* pszValue, uint32_t& nValue) override;
  bool ReadText(const char* pszSection, const char* pszValue, CString& strValue) override;
  bool ReadBinary(const char* pszSection, const char* pszValue, std::vector<uint8_t>& data) override;
  void WriteNumber(const char* pszSection, const char* pszValue, uint32_t nValue) override;
  void WriteText(const char* pszSection, const char* pszValue, const CString& strValue) override;
  bool OpenSection(const char* pszSection) override;
  void DeleteValue(const char* pszSection, const char* pszValue) override;

 private:
  // The value's type and bytes; false when it is missing.
  bool Query(const char* pszSection, const char* pszValue, DWORD& dwType, std::vector<uint8_t>& data);
  void Write(const char* pszSection, const char* pszValue, DWORD dwType, const void* pData, DWORD dwSize);

  CWinApp& m_app;
};

// What the shell does for the settings that reach outside the window: the
// callto: link that hands a number to the program, the Run entry that
// starts it with Windows, and the program-wide phone book flag that the
// kernel and the calls read. The composition root gives the system's.
struct TShellRegistration {
  std::function<bool()> fnIsCalltoProtocolRegistered;
  std::function<bool(bool bRegister)> fnRegisterCalltoProtocol;
  std::function<void(bool bOn)> fnSetRunAtWindowsStart;
  std::function<void(bool bOn)> fnSetAutoPhonebook;
};

// The settings' neighbours of a running program.
class CSystemSettingsHost : public IMainSettingsHost {
 public:
  explicit CSystemSettingsHost(TShellRegistration shell) : m_shell(std::move(shell)) {}

  std::vector<CString> EnumWaveInDevices() override;
  std::vector<CString> EnumWaveOutDevices() override;
  bool IsCalltoProtocolRegistered() override { return m_shell.fnIsCalltoProtocolRegistered(); }
  bool RegisterCalltoProtocol(bool bRegister) override { return m_shell.fnRegisterCalltoProtocol(bRegister); }
  void SetRunAtWindowsStart(bool bOn) override { m_shell.fnSetRunAtWindowsStart(bOn); }
  void SetAutoPhonebook(bool bOn) override { m_shell.fnSetAutoPhonebook(bOn); }
  CString GetProgramFolder() override;
  void SetKeepChatHistory(bool bKeep) override { m_bKeepChatHistory = bKeep; }
  bool GetKeepChatHistory() override { return m_bKeepChatHistory; }
  void SetConnectionSpeed(int32_t nSpeed) override { m_nConnectionSpeed = nSpeed; }

  int32_t GetConnectionSpeed() const { return m_nConnectionSpeed; }

 private:
  const TShellRegistration m_shell;
  bool m_bKeepChatHistory = false;
  int32_t m_nConnectionSpeed = 0;
};
