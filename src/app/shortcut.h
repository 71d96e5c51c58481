// Shell shortcuts (.lnk files) in the user's special folders: a shortcut
// is the folder's path, its name and ".lnk".
#pragma once

#include <windows.h>

#include "afx/afxstr.h"

class CShortcut {
 public:
  // The target "_this" (exactly so) stands for the running executable.
  static bool Create(const CString& strTarget, const CString& strName, const CString& strArguments, int nFolder,
                     const CString& strDescription, const CString& strIconPath, int nIconIndex);
  static bool Delete(const CString& strName, int nFolder);
  static bool Exists(const CString& strName, int nFolder);
  // Resolves the shortcut's target and description; the result of the
  // last shell call, or 1 when the folder is unknown.
  static HRESULT Resolve(const CString& strName, int nFolder, HWND hWnd, CString& strTarget,
                         CString& strDescription);
  // Appends the folder's path and a backslash.
  static bool GetSpecialFolderPath(int nFolder, CString& strPath);
  // The long form of an existing path and its length; 0 (and the out
  // text untouched) when the path does not exist.
  static int ShortToLongPath(const CString& strPath, CString& strLongPath);
};
