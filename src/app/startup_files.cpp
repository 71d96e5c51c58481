/*
 * Tidies up around the log, trace and library files at a start, working only with paths and file
 * attributes. Missing files are passed over silently, and apart from DropOversizedTraceFile no
 * result is reported.
 */
#include "app/startup_files.h"

#include "afx/afxstr.h"
#include "base/zelbase.h"

namespace {

// The name as the log layer takes it: the full path, or only the file's
// name when the variable names a folder for it.
CString LogFileNameFor(const CString& strPath, const char* pszVariable) {
  // The folder itself is not used, only whether the variable has a value. A longer value than fits
  // makes the call return the size it needs, which is also not 0.
  char szFolder[8];
  if (GetEnvironmentVariableA(pszVariable, szFolder, sizeof(szFolder)) == 0) return strPath;
  const int nSlash = strPath.ReverseFind('\\');
  return nSlash >= 0 ? strPath.Mid(nSlash + 1) : strPath;
}

bool FileExists(LPCTSTR pszPath) { return GetFileAttributesA(pszPath) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

void NameLogFiles() {
  char szPath[MAX_PATH] = {};
  const DWORD nLength = GetModuleFileNameA(nullptr, szPath, sizeof(szPath));
  if (nLength < 4 || nLength >= sizeof(szPath)) return;
  // "C:\Zel\app.exe" becomes "C:\Zel\app.", ready for "trc" or "log".
  const CString strBase = CString(szPath).Left(int(nLength) - 3);
  SetTraceFileName(LogFileNameFor(strBase + "trc", "ZELTRACEPATH"));
  SetLogFileName(LogFileNameFor(strBase + "log", "zellogpath"));
}

void RemovePrivateGdiplus(LPCTSTR pszFolder) {
  const CString strFolder = pszFolder;
  const CString strOld = strFolder + "gdiplus.old";
  const CString strDll = strFolder + "gdiplus.dll";
  if (FileExists(strOld)) DeleteFileA(strOld);
  // A DLL in use cannot be deleted but can usually be renamed; the next start deletes the renamed
  // file. MoveFileA needs the old name free, hence the order.
  if (FileExists(strDll) && !DeleteFileA(strDll)) MoveFileA(strDll, strOld);
}

bool DropOversizedTraceFile(LPCTSTR pszPath) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExA(pszPath, GetFileExInfoStandard, &data)) return false;
  const uint64_t nSize = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return nSize > kMaxTraceFileBytes && DeleteFileA(pszPath);
}

void DropOversizedTraceFile() {
  char szName[MAX_PATH] = {};
  if (GetTraceFileName(szName, sizeof(szName)) && szName[0]) DropOversizedTraceFile(szName);
}

void RemoveStrayVoiceProfile() {
  const char kProfile[] = "\\VoiceEngine.xml";
  if (FileExists(kProfile)) DeleteFileA(kProfile);
}
