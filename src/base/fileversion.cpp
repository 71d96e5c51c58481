/*
 * Loads the version resource of one file into a memory block and answers later queries out of that
 * block, so a file replaced on disk afterwards does not change the answers. Loading comes first:
 * with an empty block the queries return false. Failing system calls pass their step name and
 * error code to SetError, and the readers hand its false straight on. Success does not clear a
 * stored error, so it has meaning only after a call has failed.
 */
#include "base/fileversion.h"

#include <cstdio>

#include "afx/afxfile.h"
#include "afx/afxtime.h"

CFileVersion::CFileVersion() { Load(nullptr, nullptr); }
CFileVersion::CFileVersion(HMODULE hModule) { Load(nullptr, hModule); }
CFileVersion::CFileVersion(LPCTSTR pszPath) { Load(pszPath, nullptr); }

bool CFileVersion::SetError(LPCTSTR pszStep, DWORD dwCode) {
  m_strLastError = pszStep;
  m_dwLastError = dwCode;
  return false;
}

void CFileVersion::GetLastErrorText(CString& strText, DWORD& dwCode) const {
  strText = m_strLastError;
  dwCode = m_dwLastError;
}

// The file time is in UTC while CTime takes local parts, hence the detour through a time zone
// conversion, which applies the daylight saving rule for the file's own date.
void CFileVersion::ReadLastWriteTime(LPCTSTR pszPath) {
  CFile file;
  FILETIME ftWrite;
  SYSTEMTIME stUtc, stLocal;
  if (!file.Open(pszPath, CFile::modeRead | CFile::shareDenyWrite)) {
    SetError("OpenFile", GetLastError());
  } else if (!GetFileTime(file.m_hFile, nullptr, nullptr, &ftWrite)) {
    SetError("GetFileTime", GetLastError());
  } else if (!FileTimeToSystemTime(&ftWrite, &stUtc)) {
    SetError("FileTimeToSystemTime", GetLastError());
  } else if (!SystemTimeToTzSpecificLocalTime(nullptr, &stUtc, &stLocal)) {
    SetError("SystemTimeToTzSpecificLocalTime", GetLastError());
  } else {
    m_nLastWriteTime =
        CTime(stLocal.wYear, stLocal.wMonth, stLocal.wDay, stLocal.wHour, stLocal.wMinute, stLocal.wSecond).GetTime();
  }
}

bool CFileVersion::Load(LPCTSTR pszPath, HMODULE hModule) {
  m_block.clear();
  m_nLastWriteTime = 0;
  m_dwTranslation = 0;
  char szModulePath[MAX_PATH];
  if (!pszPath) {
    const DWORD dwLength = GetModuleFileNameA(hModule, szModulePath, MAX_PATH);
    // A result of MAX_PATH means the path did not fit and was cut off, so it must not be used to
    // open a file.
    if (dwLength == 0 || dwLength >= MAX_PATH) return SetError("GetModuleFileName", GetLastError());
    pszPath = szModulePath;
  }
  // The time is a bonus: a failing time step does not stop the load.
  ReadLastWriteTime(pszPath);

  DWORD dwHandle = 0;
  const DWORD dwSize = GetFileVersionInfoSizeA(pszPath, &dwHandle);
  if (dwSize == 0) return SetError("GetFileVersionInfoSize", GetLastError());
  // The data stays in a local block until the translation is found; m_block was cleared above, so
  // IsLoaded becomes true only after a complete load.
  std::vector<BYTE> block(dwSize);
  if (!GetFileVersionInfoA(pszPath, 0, dwSize, block.data())) return SetError("GetFileVersionInfo", GetLastError());
  void* pTranslation = nullptr;
  UINT nLength = 0;
  if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &pTranslation, &nLength) || nLength < 4)
    return SetError("VerQueryValue - \\VarFileInfo\\Translation", GetLastError());
  // The entry holds the language in its low half and the code page in its
  // high half; paths name the language first.
  const DWORD dwEntry = *static_cast<const DWORD*>(pTranslation);
  // An entry of 0x04B00409 becomes 0x040904B0, which QueryStringValue prints as 040904b0 in its
  // path.
  m_dwTranslation = (DWORD(LOWORD(dwEntry)) << 16) | HIWORD(dwEntry);
  m_block.swap(block);
  return true;
}

bool CFileVersion::QueryStringValue(CString& strValue, LPCTSTR pszName, DWORD dwTranslation) {
  // No step is recorded here, so the error text still tells why the load failed.
  if (m_block.empty()) return false;
  CString strPath;
  strPath.Format("\\StringFileInfo\\%08lx\\%s", static_cast<unsigned long>(dwTranslation ? dwTranslation : m_dwTranslation),
                 pszName);
  void* pValue = nullptr;
  UINT nLength = 0;
  if (!VerQueryValueA(m_block.data(), strPath, &pValue, &nLength) || !pValue)
    return SetError("VerQueryValue - " + strPath, GetLastError());
  // The length counts characters, the terminator included when present.
  const char* pszValue = static_cast<const char*>(pValue);
  size_t nChars = 0;
  while (nChars < nLength && pszValue[nChars]) ++nChars;
  strValue = CString(pszValue, int(nChars));
  return true;
}

CString CFileVersion::GetStringValue(LPCTSTR pszName, DWORD dwTranslation) {
  CString strValue;
  QueryStringValue(strValue, pszName, dwTranslation);
  return strValue;
}

bool CFileVersion::ReadVersion(LPCTSTR pszValueName, LPCTSTR pszStep, int& nMajor, int& nMinor, int& nBuild) {
  CString strValue;
  if (!QueryStringValue(strValue, pszValueName)) return false;
  strValue.MakeLower();
  int a = 0, b = 0, c = 0;
  if (sscanf(strValue, "%d.%d build %d", &a, &b, &c) != 3) return SetError(pszStep, 0);
  nMajor = a;
  nMinor = b;
  nBuild = c;
  return true;
}

bool CFileVersion::GetFileVersion(int& nMajor, int& nMinor, int& nBuild) {
  return ReadVersion("FileVersion", "GetFileVersion - sscanf", nMajor, nMinor, nBuild);
}

bool CFileVersion::GetProductVersion(int& nMajor, int& nMinor, int& nBuild) {
  return ReadVersion("ProductVersion", "GetProductVersion - sscanf", nMajor, nMinor, nBuild);
}

bool CFileVersion::ReadVersionNumber(LPCTSTR pszValueName, CVersionNumber& version) {
  CString strValue;
  return QueryStringValue(strValue, pszValueName) && version.Parse(strValue);
}

bool CFileVersion::GetFileVersionNumber(CVersionNumber& version) { return ReadVersionNumber("FileVersion", version); }

bool CFileVersion::GetProductVersionNumber(CVersionNumber& version) {
  return ReadVersionNumber("ProductVersion", version);
}

bool CFileVersion::GetFixedFileInfo(VS_FIXEDFILEINFO& info) {
  if (m_block.empty()) return false;
  void* pValue = nullptr;
  UINT nLength = 0;
  if (!VerQueryValueA(m_block.data(), "\\", &pValue, &nLength) || nLength < sizeof(info))
    return SetError("VerQueryValue - \\", GetLastError());
  // A copy, since pValue points into m_block and the next Load discards that.
  memcpy(&info, pValue, sizeof(info));
  return true;
}

// Each half of the two 32-bit words is one part: 0x00040002 and 0x00000011 print as "4,2,0,17".
CString CFileVersion::GetFixedFileVersionText() {
  VS_FIXEDFILEINFO info;
  CString strText;
  if (GetFixedFileInfo(info))
    strText.Format("%u,%u,%u,%u", unsigned(HIWORD(info.dwFileVersionMS)), unsigned(LOWORD(info.dwFileVersionMS)),
                   unsigned(HIWORD(info.dwFileVersionLS)), unsigned(LOWORD(info.dwFileVersionLS)));
  return strText;
}

CString CFileVersion::GetFixedProductVersionText() {
  VS_FIXEDFILEINFO info;
  CString strText;
  if (GetFixedFileInfo(info))
    strText.Format("%u,%u,%u,%u", unsigned(HIWORD(info.dwProductVersionMS)),
                   unsigned(LOWORD(info.dwProductVersionMS)), unsigned(HIWORD(info.dwProductVersionLS)),
                   unsigned(LOWORD(info.dwProductVersionLS)));
  return strText;
}
