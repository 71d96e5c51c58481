/*
 * Reads and writes the application's profile in the registry and supplies machine facts for the
 * settings. Reads open the section read-only beneath the application key, so a missing section
 * counts as a missing value; writing, opening a section and deleting a value get their key from
 * GetSectionKey. The typed readers go through Query and the typed writers through Write, and each
 * function closes the keys it obtained. Nothing is cached, and failed writes are not reported.
 */
#include "mainwnd/app_profile.h"

#include <mmsystem.h>

#include "afx/afxwinapp.h"

bool CAppProfile::Query(const char* pszSection, const char* pszValue, DWORD& dwType, std::vector<uint8_t>& data) {
  HKEY hAppKey = m_app.GetAppRegistryKey();
  if (!hAppKey) return false;
  HKEY hKey = nullptr;
  const bool bOpen = RegOpenKeyExA(hAppKey, pszSection, 0, KEY_READ, &hKey) == ERROR_SUCCESS;
  // An open subkey does not depend on its parent's handle, so the application key can be closed at
  // once, on the failure path too.
  RegCloseKey(hAppKey);
  if (!bOpen) return false;
  DWORD dwSize = 0;
  // The first call has no buffer and yields only type and size; the second fetches the bytes. A
  // value that grew in between makes the second call fail and counts as missing, while one that
  // shrank is trimmed by the resize.
  bool bFound = RegQueryValueExA(hKey, pszValue, nullptr, &dwType, nullptr, &dwSize) == ERROR_SUCCESS;
  if (bFound) {
    data.assign(dwSize, 0);
    bFound = RegQueryValueExA(hKey, pszValue, nullptr, &dwType, data.data(), &dwSize) == ERROR_SUCCESS;
    data.resize(dwSize);
  }
  RegCloseKey(hKey);
  return bFound;
}

bool CAppProfile::ReadNumber(const char* pszSection, const char* pszValue, uint32_t& nValue) {
  DWORD dwType = 0;
  std::vector<uint8_t> data;
  // Type and size must both fit; otherwise nValue keeps what the caller put there.
  if (!Query(pszSection, pszValue, dwType, data) || dwType != REG_DWORD || data.size() != sizeof(DWORD)) return false;
  DWORD dwValue = 0;
  memcpy(&dwValue, data.data(), sizeof(dwValue));
  nValue = dwValue;
  return true;
}

bool CAppProfile::ReadText(const char* pszSection, const char* pszValue, CString& strValue) {
  DWORD dwType = 0;
  std::vector<uint8_t> data;
  if (!Query(pszSection, pszValue, dwType, data) || dwType != REG_SZ) return false;
  // The registry does not guarantee a terminating zero in a stored string, so one is added; a
  // second zero does no harm, as the conversion stops at the first.
  data.push_back(0);
  strValue = reinterpret_cast<const char*>(data.data());
  return true;
}

bool CAppProfile::ReadBinary(const char* pszSection, const char* pszValue, std::vector<uint8_t>& data) {
  DWORD dwType = 0;
  // With a value of another type the result is false, although data has already been overwritten.
  return Query(pszSection, pszValue, dwType, data) && dwType == REG_BINARY;
}

void CAppProfile::Write(const char* pszSection, const char* pszValue, DWORD dwType, const void* pData, DWORD dwSize) {
  HKEY hKey = m_app.GetSectionKey(pszSection);
  if (!hKey) return;
  RegSetValueExA(hKey, pszValue, 0, dwType, static_cast<const BYTE*>(pData), dwSize);
  RegCloseKey(hKey);
}

void CAppProfile::WriteNumber(const char* pszSection, const char* pszValue, uint32_t nValue) {
  const DWORD dwValue = nValue;
  Write(pszSection, pszValue, REG_DWORD, &dwValue, sizeof(dwValue));
}

void CAppProfile::WriteText(const char* pszSection, const char* pszValue, const CString& strValue) {
  // The size of a REG_SZ value includes the terminating zero: "abc" is written as 4 bytes.
  Write(pszSection, pszValue, REG_SZ, strValue.GetString(), DWORD(strValue.GetLength() + 1));
}

bool CAppProfile::OpenSection(const char* pszSection) {
  HKEY hKey = m_app.GetSectionKey(pszSection);
  if (!hKey) return false;
  RegCloseKey(hKey);
  return true;
}

void CAppProfile::DeleteValue(const char* pszSection, const char* pszValue) {
  HKEY hKey = m_app.GetSectionKey(pszSection);
  if (!hKey) return;
  RegDeleteValueA(hKey, pszValue);
  RegCloseKey(hKey);
}

std::vector<CString> CSystemSettingsHost::EnumWaveInDevices() {
  std::vector<CString> names;
  const UINT nCount = waveInGetNumDevs();
  for (UINT i = 0; i < nCount; ++i) {
    WAVEINCAPSA caps = {};
    // A device that fails the query is left out, so a position in the list need not equal the
    // device number.
    if (waveInGetDevCapsA(i, &caps, sizeof(caps)) == MMSYSERR_NOERROR) names.emplace_back(caps.szPname);
  }
  return names;
}

std::vector<CString> CSystemSettingsHost::EnumWaveOutDevices() {
  std::vector<CString> names;
  const UINT nCount = waveOutGetNumDevs();
  for (UINT i = 0; i < nCount; ++i) {
    WAVEOUTCAPSA caps = {};
    if (waveOutGetDevCapsA(i, &caps, sizeof(caps)) == MMSYSERR_NOERROR) names.emplace_back(caps.szPname);
  }
  return names;
}

CString CSystemSettingsHost::GetProgramFolder() {
  char szPath[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, szPath, MAX_PATH);
  CString strPath = szPath;
  const int nSlash = strPath.ReverseFind('\\');
  // The trailing backslash is kept, so that "C:\App\x.exe" gives "C:\App\" and a file name can be
  // appended directly.
  return nSlash >= 0 ? strPath.Left(nSlash + 1) : CString();
}
