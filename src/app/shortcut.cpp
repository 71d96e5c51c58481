/*
 * Creates, deletes, finds and resolves shell links. The methods that take a shortcut's name first
 * turn it and a folder number into a full path through ShortcutPath, and give up if the folder is
 * unknown. Creating and resolving go through COM, so the calling thread must have initialised it;
 * deleting and testing work on the file alone.
 */
#include "app/shortcut.h"

#include <objbase.h>
#include <shlobj.h>
#include <sys/stat.h>

#include "app/system_facts.h"

namespace {

// The folder is appended to strPath, so callers pass an empty text. A folder "C:\Links\" and the
// name "Phone" give "C:\Links\Phone.lnk".
bool ShortcutPath(const CString& strName, int nFolder, CString& strPath) {
  if (!CShortcut::GetSpecialFolderPath(nFolder, strPath)) return false;
  strPath += strName + ".lnk";
  return true;
}

}  // namespace

bool CShortcut::GetSpecialFolderPath(int nFolder, CString& strPath) {
  LPITEMIDLIST pItems = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, nFolder, &pItems)) || !pItems) return false;
  char szPath[MAX_PATH] = {};
  const bool bPath = SHGetPathFromIDListA(pItems, szPath) != FALSE;
  // The shell allocated the item list, and it is freed here before the result is looked at, so a
  // failed conversion does not leak it. Folders without a place in the file system fail that
  // conversion.
  CoTaskMemFree(pItems);
  if (!bPath) return false;
  strPath += CString(szPath) + "\\";
  return true;
}

bool CShortcut::Create(const CString& strTarget, const CString& strName, const CString& strArguments, int nFolder,
                       const CString& strDescription, const CString& strIconPath, int nIconIndex) {
  CString path;
  if (!ShortcutPath(strName, nFolder, path)) return false;
  const CString target = strTarget == "_this" ? GetModulePath(true) : strTarget;
  IShellLinkA* pLink = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&pLink))))
    return false;
  pLink->SetPath(target);
  pLink->SetDescription(strDescription);
  if (!strArguments.IsEmpty()) pLink->SetArguments(strArguments);
  if (!strIconPath.IsEmpty()) pLink->SetIconLocation(strIconPath, nIconIndex);
  // Stays false unless the interface, the conversion to wide characters and the save all succeed.
  // The link exists only in memory until Save writes it, and IPersistFile takes wide paths only.
  bool bSaved = false;
  IPersistFile* pFile = nullptr;
  if (SUCCEEDED(pLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&pFile)))) {
    wchar_t szWide[MAX_PATH] = {};
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, szWide, MAX_PATH)) bSaved = SUCCEEDED(pFile->Save(szWide, TRUE));
    pFile->Release();
  }
  pLink->Release();
  return bSaved;
}

bool CShortcut::Delete(const CString& strName, int nFolder) {
  CString path;
  if (!ShortcutPath(strName, nFolder, path)) return false;
  // The shell's file operation takes a list ended by two zeros.
  char szFrom[MAX_PATH + 2] = {};
  // A longer path would be cut by the copy below and could name another file. The longest one
  // accepted has 259 characters, which leaves three zeros in the 262-byte buffer.
  if (path.GetLength() >= MAX_PATH) return false;
  lstrcpynA(szFrom, path, MAX_PATH);
  SHFILEOPSTRUCTA operation = {};
  operation.wFunc = FO_DELETE;
  operation.pFrom = szFrom;
  operation.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
  return SHFileOperationA(&operation) == 0;
}

bool CShortcut::Exists(const CString& strName, int nFolder) {
  CString path;
  if (!ShortcutPath(strName, nFolder, path)) return false;
  struct _stat status = {};
  return _stat(path, &status) == 0;
}

HRESULT CShortcut::Resolve(const CString& strName, int nFolder, HWND hWnd, CString& strTarget,
                           CString& strDescription) {
  CString path;
  // 1 is the value of S_FALSE and passes SUCCEEDED, so a caller has to compare with S_OK to notice
  // an unknown folder.
  if (!ShortcutPath(strName, nFolder, path)) return 1;
  IShellLinkA* pLink = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&pLink));
  if (FAILED(hr)) return hr;
  IPersistFile* pFile = nullptr;
  hr = pLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&pFile));
  if (SUCCEEDED(hr)) {
    wchar_t szWide[MAX_PATH] = {};
    MultiByteToWideChar(CP_ACP, 0, path, -1, szWide, MAX_PATH);
    hr = pFile->Load(szWide, STGM_READ);
    // Without a no-UI flag the shell may search for a moved target and show a dialog owned by
    // hWnd.
    if (SUCCEEDED(hr)) hr = pLink->Resolve(hWnd, SLR_ANY_MATCH);
    char szTarget[MAX_PATH] = {};
    if (SUCCEEDED(hr)) {
      WIN32_FIND_DATAA found = {};
      hr = pLink->GetPath(szTarget, MAX_PATH, &found, SLGP_SHORTPATH);
    }
    char szDescription[MAX_PATH] = {};
    if (SUCCEEDED(hr)) hr = pLink->GetDescription(szDescription, MAX_PATH);
    // Both out texts are set together and only after every step has succeeded; on failure they
    // keep their old contents.
    if (SUCCEEDED(hr)) {
      strTarget = szTarget;
      strDescription = szDescription;
      CString longPath;
      // GetPath was asked for the short form, so it is widened here: "C:\PROGRA~1\App.exe" with 19
      // characters becomes "C:\Program Files\App.exe" with 24. A result of 0 or one no longer than
      // the short form leaves the target as it was.
      if (ShortToLongPath(strTarget, longPath) > strTarget.GetLength()) strTarget = longPath;
    }
    pFile->Release();
  }
  pLink->Release();
  return hr;
}

int CShortcut::ShortToLongPath(const CString& strPath, CString& strLongPath) {
  if (strPath.IsEmpty() || GetFileAttributesA(strPath) == INVALID_FILE_ATTRIBUTES) return 0;
  CString path = strPath;
  path.Replace('/', '\\');
  char szLong[MAX_PATH * 2] = {};
  const DWORD nLength = GetLongPathNameA(path, szLong, sizeof szLong);
  // When the buffer is too small, GetLongPathName returns the size it needs instead of failing
  // with 0, hence the second test.
  if (nLength == 0 || nLength >= sizeof szLong || GetFileAttributesA(szLong) == INVALID_FILE_ATTRIBUTES) return 0;
  strLongPath = szLong;
  return int(nLength);
}
