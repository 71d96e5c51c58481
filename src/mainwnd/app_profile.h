// The main window's profile and settings neighbours on Windows: the
// application profile of the class library's application object (the
// registry key HKEY_CURRENT_USER\Software\<company>\<application>), and
// the machine facts the settings read (the wave devices by name).
#pragma once

#include <windows.h>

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

// What the shell does for the two settings that reach outside the program:
// the callto: link that hands a number to it and the Run entry that starts
// it with Windows. The composition root gives the system's.
struct TShellRegistration {
  bool (*pfnIsCalltoProtocolRegistered)();
  bool (*pfnRegisterCalltoProtocol)(bool bRegister);
  void (*pfnSetRunAtWindowsStart)(bool bOn);
};

// The settings' neighbours of a running program. The phone book flag
// belongs to the shell; until it offers it, it is only kept here.
class CSystemSettingsHost : public IMainSettingsHost {
 public:
  explicit CSystemSettingsHost(const TShellRegistration& shell) : m_shell(shell) {}

  std::vector<CString> EnumWaveInDevices() override;
  std::vector<CString> EnumWaveOutDevices() override;
  bool IsCalltoProtocolRegistered() override { return m_shell.pfnIsCalltoProtocolRegistered(); }
  bool RegisterCalltoProtocol(bool bRegister) override { return m_shell.pfnRegisterCalltoProtocol(bRegister); }
  void SetRunAtWindowsStart(bool bOn) override { m_shell.pfnSetRunAtWindowsStart(bOn); }
  void SetAutoPhonebook(bool bOn) override { m_bAutoPhonebook = bOn; }
  CString GetProgramFolder() override;
  void SetKeepChatHistory(bool bKeep) override { m_bKeepChatHistory = bKeep; }
  bool GetKeepChatHistory() override { return m_bKeepChatHistory; }
  void SetConnectionSpeed(int32_t nSpeed) override { m_nConnectionSpeed = nSpeed; }

  int32_t GetConnectionSpeed() const { return m_nConnectionSpeed; }

 private:
  const TShellRegistration m_shell;
  bool m_bAutoPhonebook = false;
  bool m_bKeepChatHistory = false;
  int32_t m_nConnectionSpeed = 0;
};
