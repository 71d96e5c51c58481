/*
 * Writes and checks the registry entries that let Windows start the program, at logon or for a
 * callto: link. The command text for the link is built in one place, so registering and checking
 * compare the same string.
 */
#include "app/windows_integration.h"

#include <windows.h>

#include "afx/afxstr.h"
#include "app/system_facts.h"
#include "base/identity.h"

namespace {

const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kCalltoKey[] = "callto";
const char kCalltoCommandKey[] = "callto\\Shell\\open\\command";

// For C:\App\app.exe this gives "C:\App\app.exe" -callto:"%1", where Windows puts the link in
// place of %1. After a change to this text, earlier registrations no longer count as this
// program's.
CString CalltoCommand() { return "\"" + GetModulePath(true) + "\" -callto:\"%1\""; }

bool SetDefaultValue(HKEY hParent, const char* pszSubKey, const CString& strValue) {
  HKEY hKey = nullptr;
  if (RegCreateKeyExA(hParent, pszSubKey, 0, nullptr, 0, KEY_WRITE, nullptr, &hKey, nullptr) != ERROR_SUCCESS)
    return false;
  // A null name sets the key's default value. The size includes the terminating null, as REG_SZ
  // data should.
  const bool bSet = RegSetValueExA(hKey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(strValue.GetString()),
                                   DWORD(strValue.GetLength() + 1)) == ERROR_SUCCESS;
  RegCloseKey(hKey);
  return bSet;
}

CString ReadString(HKEY hKey, const char* pszName) {
  char szValue[1024] = {};
  // One byte is held back so that data stored without a null still ends in one. Data longer than
  // 1023 bytes makes the query fail and gives an empty string.
  DWORD nSize = sizeof szValue - 1;
  DWORD nType = 0;
  if (RegQueryValueExA(hKey, pszName, nullptr, &nType, reinterpret_cast<BYTE*>(szValue), &nSize) != ERROR_SUCCESS ||
      (nType != REG_SZ && nType != REG_EXPAND_SZ))
    return CString();
  return szValue;
}

}  // namespace

void SetRunAtWindowsStart(bool bOn) {
  HKEY hKey = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &hKey, nullptr) !=
      ERROR_SUCCESS)
    return;
  const CString name = GetBrandProductName();
  if (bOn) {
    const CString path = GetModulePath(true);
    // Position 1 is just behind the opening quote. A value with the path there is kept along with
    // whatever switches follow it; an absent value reads as empty, gives -1 and is written.
    if (ReadString(hKey, name).Find(path) != 1) {
      const CString value = "\"" + path + "\" -nosplash -minimized";
      RegSetValueExA(hKey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.GetString()),
                     DWORD(value.GetLength() + 1));
    }
  } else {
    RegDeleteValueA(hKey, name);
  }
  RegCloseKey(hKey);
}

bool RegisterCalltoProtocol(bool bRegister) {
  // Removes the key with its subkeys; a key that does not exist gives false.
  if (!bRegister) return RegDeleteTreeA(HKEY_CLASSES_ROOT, kCalltoKey) == ERROR_SUCCESS;
  HKEY hKey = nullptr;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, kCalltoKey, 0, nullptr, 0, KEY_WRITE, nullptr, &hKey, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const CString description = "URL:" + GetBrandProductName() + " Protocol";
  bool bOk = RegSetValueExA(hKey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(description.GetString()),
                            DWORD(description.GetLength() + 1)) == ERROR_SUCCESS;
  // The presence of this value marks the key as a URL scheme; the one byte is the terminating
  // null.
  bOk = bOk && RegSetValueExA(hKey, "URL Protocol", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1) == ERROR_SUCCESS;
  RegCloseKey(hKey);
  // After a failed step the later ones are skipped, but what was already written stays.
  bOk = bOk && SetDefaultValue(HKEY_CLASSES_ROOT, "callto\\DefaultIcon", GetModulePath(true));
  return bOk && SetDefaultValue(HKEY_CLASSES_ROOT, kCalltoCommandKey, CalltoCommand());
}

bool IsCalltoProtocolRegistered() {
  HKEY hKey = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, kCalltoCommandKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS) return false;
  const bool bOurs = ReadString(hKey, nullptr).CompareNoCase(CalltoCommand()) == 0;
  RegCloseKey(hKey);
  return bOurs;
}
