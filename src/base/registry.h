// Registry access of the whole program, over the 8-bit (ANSI) registry API.
//
// Free helpers do one whole operation on a key path below a root key (a
// predefined key or any open handle): open or create the path, read, write or
// delete one value, close again. The AppReg group does the same below the
// application key, HKEY_CURRENT_USER\Software\<company>\<product> of the
// application object (see afx/afxwinapp.h). CRegistryKey holds one open key
// and offers typed reads and writes by value name, by value index and on the
// key's unnamed value, enumeration, and deletion and copying of key trees.
//
// Paths are backslash-separated and relative to the root; leading
// backslashes are ignored (except by the application-key operations, which
// take their paths unchanged), and an empty path names the root itself.
//
// Nothing here says why it failed: results are true or false, or the
// default the caller gave. Writes store REG_SZ (text and one terminating
// zero), REG_DWORD, REG_QWORD or REG_BINARY.
#pragma once

#include <windows.h>

#include "afx/afxcoll.h"
#include "afx/afxstr.h"

// Free helpers. The setters create every missing level of the path. The
// getters and queries take a value only when it has exactly the type they
// read (REG_DWORD, REG_QWORD, REG_SZ); the queries write their out argument
// only when they read a value.
bool RegSetDword(HKEY hRoot, LPCTSTR pszPath, LPCTSTR pszName, DWORD dwValue);
bool RegSetDword(HKEY hRoot, LPCTSTR pszPath, LPCTSTR pszName, int nValue);
bool RegSetQword(HKEY hRoot, LPCTSTR pszPath, LPCTSTR pszName, ULONGLONG nValue);
bool RegSetString(HKEY hRoot, LPCTSTR pszPath, LPCTSTR pszName, LPCTSTR pszValue);
DWORD RegGetDword(HKEY hRoot, LPCTSTR pszPath, LPCTSTR pszName, DWORD dwDefault);
int RegGetDword(HKEY hRoot, LPCTSTR pszPath, LPCTSTR pszName, int nDefault);
ULONGLONG RegGetQword(HKEY hRoot, LPCTSTR pszPath, LPCTSTR pszName, ULONGLONG nDefault);
CString RegGetString(HKEY hRoot, LPCTSTR pszPath, LPCTSTR pszName, LPCTSTR pszDefault);
CString RegGetDefaultString(HKEY hRoot, LPCTSTR pszPath, LPCTSTR pszDefault);
bool RegQueryDword(HKEY hRoot, LPCTSTR pszPath, LPCTSTR pszName, DWORD& dwValue);
bool RegQueryString(HKEY hRoot, LPCTSTR pszPath, LPCTSTR pszName, CString& strValue);
// (The Windows headers map RegDeleteValue to RegDeleteValueA; this
// three-argument form overloads it.)
bool RegDeleteValue(HKEY hRoot, LPCTSTR pszPath, LPCTSTR pszName);
// Deletes the key with everything below it; true when the key itself went.
bool RegDeleteKeyTree(HKEY hRoot, LPCTSTR pszPath);
// The names of the key's subkeys or values in enumeration order, in a new
// list that the caller deletes; null when there is none or the key cannot
// be opened. Leading and trailing backslashes of the path are ignored.
CStringList* RegGetSubKeyNames(HKEY hRoot, LPCTSTR pszPath);
CStringList* RegGetValueNames(HKEY hRoot, LPCTSTR pszPath);

// Below the application key. A section is a subkey path of it. Reads never
// create the section; writes do.
DWORD AppRegGetDword(LPCTSTR pszSection, LPCTSTR pszName, DWORD dwDefault);
int AppRegGetInt(LPCTSTR pszSection, LPCTSTR pszName, int nDefault);
ULONGLONG AppRegGetQword(LPCTSTR pszSection, LPCTSTR pszName, ULONGLONG nDefault);
CString AppRegGetString(LPCTSTR pszSection, LPCTSTR pszName, LPCTSTR pszDefault);
bool AppRegQueryDword(LPCTSTR pszSection, LPCTSTR pszName, DWORD& dwValue);
bool AppRegQueryString(LPCTSTR pszSection, LPCTSTR pszName, CString& strValue);
bool AppRegSetQword(LPCTSTR pszSection, LPCTSTR pszName, ULONGLONG nValue);
bool AppRegSetString(LPCTSTR pszSection, LPCTSTR pszName, LPCTSTR pszValue);

// One open registry key, owned by the object: every opening member first
// closes the key it holds. A key object is used by one thread at a time.
//
// Reads by index address the value at that position of the key's value
// enumeration; counts come from the system's key information, and names of
// any length are reached. Text reads accept REG_SZ, REG_EXPAND_SZ (not expanded) and
// REG_MULTI_SZ (its first string); 32-bit reads accept REG_DWORD and
// REG_DWORD_BIG_ENDIAN (bytes as stored, not swapped). A query of a value
// whose type has no such output returns false and leaves its out argument
// alone; a Get returns the default then.
class CRegistryKey {
 public:
  CRegistryKey() = default;
  CRegistryKey(const CRegistryKey&) = delete;
  CRegistryKey& operator=(const CRegistryKey&) = delete;
  ~CRegistryKey() { Close(); }

  void Close();
  HKEY GetHandle() const { return m_hKey; }
  bool IsOpen() const { return m_hKey != nullptr; }

  // Opens root\path; with bCreate, a missing path is created first.
  bool Open(HKEY hRoot, LPCTSTR pszPath, bool bCreate);
  bool OpenSubKey(const CRegistryKey& parent, LPCTSTR pszPath, bool bCreate);
  // The object takes the application key itself.
  bool OpenAppKey();
  // Opens (or creates) application key\path with full access.
  bool OpenAppSubKey(LPCTSTR pszPath);
  // A key of another machine's registry; leading backslashes of the machine
  // name are ignored.
  bool ConnectRemote(LPCTSTR pszMachine, HKEY hRoot, LPCTSTR pszPath, bool bCreate);
  // Creates every missing level of the path below the open key; the object
  // keeps its own key. True when the path exists afterwards.
  bool CreateSubKey(LPCTSTR pszPath);

  // Values by name.
  bool GetValueType(LPCTSTR pszName, DWORD& dwType);
  bool GetValueSize(LPCTSTR pszName, DWORD& dwSize);
  bool QueryString(LPCTSTR pszName, CString& strValue);
  CString GetString(LPCTSTR pszName, LPCTSTR pszDefault);
  bool QueryDword(LPCTSTR pszName, DWORD& dwValue);
  DWORD GetDword(LPCTSTR pszName, DWORD dwDefault);
  // Reads REG_BINARY data into the buffer; dwSize is its capacity on entry
  // and the data size on return.
  bool QueryBinary(LPCTSTR pszName, BYTE* pBuffer, DWORD& dwSize);
  // Reads REG_BINARY data into a new array that the caller frees with
  // delete[]; on failure hands out nothing.
  bool QueryBinaryAlloc(LPCTSTR pszName, BYTE*& pBuffer, DWORD& dwSize);
  bool QueryQword(LPCTSTR pszName, ULONGLONG& nValue);
  bool SetString(LPCTSTR pszName, LPCTSTR pszValue);
  bool SetDword(LPCTSTR pszName, DWORD dwValue);
  bool SetBinary(LPCTSTR pszName, const BYTE* pData, DWORD dwSize);
  bool SetQword(LPCTSTR pszName, ULONGLONG nValue);
  bool DeleteValue(LPCTSTR pszName);

  // Values by enumeration index.
  bool GetValueName(DWORD dwIndex, CString& strName);
  bool GetValueTypeAt(DWORD dwIndex, DWORD& dwType);
  bool GetValueSizeAt(DWORD dwIndex, DWORD& dwSize);
  bool QueryStringAt(DWORD dwIndex, CString& strValue);
  CString GetStringAt(DWORD dwIndex, LPCTSTR pszDefault);
  bool QueryDwordAt(DWORD dwIndex, DWORD& dwValue);
  DWORD GetDwordAt(DWORD dwIndex, DWORD dwDefault);
  bool QueryBinaryAt(DWORD dwIndex, BYTE* pBuffer, DWORD& dwSize);
  bool QueryQwordAt(DWORD dwIndex, ULONGLONG& nValue);
  bool SetStringAt(DWORD dwIndex, LPCTSTR pszValue);
  bool SetDwordAt(DWORD dwIndex, DWORD dwValue);
  bool SetBinaryAt(DWORD dwIndex, const BYTE* pData, DWORD dwSize);
  bool DeleteValueAt(DWORD dwIndex);

  // The key's unnamed value.
  bool GetDefaultValueType(DWORD& dwType);
  bool GetDefaultValueSize(DWORD& dwSize);
  bool QueryDefaultString(CString& strValue);
  bool QueryDefaultDword(DWORD& dwValue);
  bool QueryDefaultBinary(BYTE* pBuffer, DWORD& dwSize);
  bool QueryDefaultQword(ULONGLONG& nValue);
  bool SetDefaultString(LPCTSTR pszValue);
  bool SetDefaultDword(DWORD dwValue);
  bool SetDefaultBinary(const BYTE* pData, DWORD dwSize);
  bool SetDefaultQword(ULONGLONG nValue);
  bool DeleteDefaultValue();

  // Subkeys and trees.
  DWORD GetSubKeyCount();
  bool GetSubKeyName(DWORD dwIndex, CString& strName);
  DWORD GetValueCount();
  bool DeleteSubKeyTree(LPCTSTR pszPath);
  bool DeleteSubKeyTreeAt(DWORD dwIndex);
  // True when no value (subkey) remains.
  bool DeleteAllValues();
  bool DeleteAllSubKeys();

  // Copies every subkey of the source, recursively, and every value below
  // the target, each value with its own type and bytes; a value of a type
  // other than text, binary and number ends the copy with false.
  static bool CopyTree(CRegistryKey& source, CRegistryKey& target);
  // CopyTree, then the source's subkeys are deleted, only when the copy was
  // complete; the source's own values stay.
  static bool CopyTreeAndDeleteSubKeys(CRegistryKey& source, CRegistryKey& target);

 public:
  // Which value a read addresses and which outputs it wants.
  struct TValueRead;

 private:
  bool QueryValue(const TValueRead& read);
  bool WriteValue(LPCTSTR pszName, DWORD dwType, const void* pData, DWORD dwSize);

  HKEY m_hKey = nullptr;
};
