/*
 * Asks Windows about its version, this process and its token, and makes new identifiers; results
 * handed out by reference are written only after success, so a caller's default survives a false
 * return.
 */
#include "base/winsysinfo.h"

#include <rpc.h>

#include "base/widetoansi.h"

namespace {

typedef BOOL(WINAPI* TIsWow64Process)(HANDLE, PBOOL);

// Looked up once while static objects are built: older systems lack it.
const TIsWow64Process s_pIsWow64Process = reinterpret_cast<TIsWow64Process>(
    reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32"), "IsWow64Process")));

// Asks the process token for a value of exactly sizeof(T) bytes.
template <class T>
bool QueryToken(TOKEN_INFORMATION_CLASS eClass, T& value) {
  // The elevation classes exist from Vista on, so older systems are turned away before the token
  // is opened.
  if (!IsVistaOrLater()) return false;
  HANDLE hToken = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken)) return false;
  T result;
  DWORD dwSize = 0;
  // An answer of another size would not fill result properly, so it counts as a failure.
  const bool bOk = GetTokenInformation(hToken, eClass, &result, sizeof result, &dwSize) && dwSize == sizeof result;
  CloseHandle(hToken);
  if (bOk) value = result;
  return bOk;
}

}  // namespace

CString WideToNarrow(const wchar_t* pszWide) { return WideToAnsi(pszWide, -1); }

bool IsVistaOrLater() {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof info;
  // Major version 5 covers Windows 2000 and XP; 6 begins with Vista.
  return GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion > 5;
}

bool IsWow64(BOOL& bWow64) {
  if (!s_pIsWow64Process) return false;
  BOOL bResult = FALSE;
  if (!s_pIsWow64Process(GetCurrentProcess(), &bResult)) return false;
  bWow64 = bResult;
  return true;
}

bool GetTokenElevationType(TOKEN_ELEVATION_TYPE& eType) { return QueryToken(TokenElevationType, eType); }

bool IsTokenElevated(bool& bElevated) {
  TOKEN_ELEVATION elevation;
  if (!QueryToken(TokenElevation, elevation)) return false;
  bElevated = elevation.TokenIsElevated != 0;
  return true;
}

bool CreateGuidString(CString& text) {
  UUID uuid;
  // RPC_S_UUID_LOCAL_ONLY, an identifier unique only on this computer, counts as a failure too.
  if (UuidCreate(&uuid) != RPC_S_OK) return false;
  RPC_CSTR pszUuid = nullptr;
  if (UuidToStringA(&uuid, &pszUuid) != RPC_S_OK || !pszUuid) return false;
  text = reinterpret_cast<const char*>(pszUuid);
  // The RPC run-time allocated the string and must free it, after text has taken its copy.
  RpcStringFreeA(&pszUuid);
  return true;
}
