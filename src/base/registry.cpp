/*
 * Reads, writes, lists, copies and deletes Windows registry keys and values. The free helpers take
 * a root and a path and open and close the key within each call; the AppReg functions do the same
 * below the key that the application object supplies. CRegistryKey instead holds one handle
 * between calls, so it must be opened first; its typed reads meet in QueryValue and its writes in
 * WriteValue. The free and AppReg reads insist on one exact value type, where the class accepts
 * related types. Failures come back as false, null, zero or the caller's default, without the
 * system's error code.
 */
#include "base/registry.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "afx/afxwinapp.h"

namespace {

// Access masks the operations ask for.
constexpr REGSAM kKeyObjectAccess =
    READ_CONTROL | KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS;
// RegDeleteKeyTree adds KEY_QUERY_VALUE to this, which RegQueryInfoKey needs to tell the longest
// subkey name.
constexpr REGSAM kTreeDeleteAccess = DELETE | KEY_ENUMERATE_SUB_KEYS;

// Names read by enumeration start in a buffer as long as the key's longest
// name (RegQueryInfoKey) and at least this long; a name that still does not
// fit (the key changed meanwhile) doubles the buffer up to the registry's
// limit, so every name is reached.
constexpr DWORD kNameBufferSize = 260;
// Doubling stops once the buffer has reached this size: from 260 the last step is 33280 to 66560.
constexpr DWORD kLongestName = 65536;

// Lets callers write a path with or without leading backslashes: "\Software" becomes "Software",
// and null becomes the empty path. The result points into the argument, so it lives no longer than
// that text does.
LPCTSTR SkipBackslashes(LPCTSTR pszPath) {
  if (!pszPath) return "";
  while (*pszPath == '\\') ++pszPath;
  return pszPath;
}

// Closes a key handle at the end of a scope.
class CKeyCloser {
 public:
  // Takes ownership of the handle; null means there is nothing to close.
  explicit CKeyCloser(HKEY hKey = nullptr) : m_hKey(hKey) {}
  // A copy would close the same handle a second time.
  CKeyCloser(const CKeyCloser&) = delete;
  CKeyCloser& operator=(const CKeyCloser&) = delete;
  ~CKeyCloser() {
    if (m_hKey) RegCloseKey(m_hKey);
  }
  // For an open call to fill. Use it on an empty closer, because a handle already held would be
  // overwritten and not closed.
  HKEY* Out() { return &m_hKey; }
  HKEY Get() const { return m_hKey; }

 private:
  HKEY m_hKey;
};

// What RegQueryInfoKey says of a key: counts, and the longest names in
// characters without the zero.
struct TKeyInfo {
  DWORD dwSubKeys = 0;
  DWORD dwLongestSubKey = 0;
  DWORD dwValues = 0;
  DWORD dwLongestValueName = 0;
};

// False leaves the caller without usable numbers; EnumName then keeps its starting buffer size.
bool QueryKeyInfo(HKEY hKey, TKeyInfo& info) {
  return RegQueryInfoKeyA(hKey, nullptr, nullptr, nullptr, &info.dwSubKeys, &info.dwLongestSubKey, nullptr,
                          &info.dwValues, &info.dwLongestValueName, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// Enumerates the name at an index through enumerate(buffer, &size), the
// buffer sized from the key's longest name; the system's result.
template <class F>
LONG EnumName(HKEY hKey, bool bValue, CString& strName, F enumerate) {
  TKeyInfo info;
  DWORD dwBuffer = kNameBufferSize;
  // The extra character is for the terminating zero: a longest name of 300 characters asks for
  // 301.
  if (QueryKeyInfo(hKey, info))
    dwBuffer = std::max(dwBuffer, (bValue ? info.dwLongestValueName : info.dwLongestSubKey) + 1);
  for (;;) {
    std::vector<char> buffer(dwBuffer);
    // Set again on each pass, because the call replaces the capacity with the length it found.
    DWORD dwNameSize = dwBuffer;
    const LONG nResult = enumerate(buffer.data(), &dwNameSize);
    if (nResult == ERROR_MORE_DATA && dwBuffer < kLongestName) {
      dwBuffer *= 2;
      continue;
    }
    // On success dwNameSize is the length without the zero. Any other result leaves strName alone
    // and goes to the caller, whose loop ends on it.
    if (nResult == ERROR_SUCCESS) strName = CString(buffer.data(), int(dwNameSize));
    return nResult;
  }
}

// The value at an index: its name (whatever its type), and its type and
// data size when asked.
LONG EnumValue(HKEY hKey, DWORD dwIndex, CString& strName, DWORD* pType = nullptr, DWORD* pSize = nullptr) {
  return EnumName(hKey, true, strName, [&](char* pszName, DWORD* pdwNameSize) {
    // No data buffer is passed, so large data cannot make the call fail; pSize still receives the
    // data's size.
    return RegEnumValueA(hKey, dwIndex, pszName, pdwNameSize, nullptr, pType, nullptr, pSize);
  });
}

// Indices shift when a subkey is deleted, so a loop that deletes has to ask for index 0 again
// instead of counting up.
LONG EnumSubKey(HKEY hKey, DWORD dwIndex, CString& strName) {
  return EnumName(hKey, false, strName, [&](char* pszName, DWORD* pdwNameSize) {
    return RegEnumKeyExA(hKey, dwIndex, pszName, pdwNameSize, nullptr, nullptr, nullptr, nullptr);
  });
}

// Reads a text value of dwSize bytes into a zero-filled buffer one byte
// longer, so a text stored without its terminator still ends; the text is
// everything before the first zero.
bool ReadText(HKEY hKey, LPCTSTR pszName, DWORD dwSize, CString& strValue) {
  // A value without data reads as an empty text and counts as success.
  if (dwSize == 0) {
    strValue.Empty();
    return true;
  }
  std::vector<char> buffer(size_t(dwSize) + 1, 0);
  // dwSize is one less than the buffer, so the final zero survives. If the value has grown since
  // its size was asked, the call fails and strValue stays as it was.
  if (RegQueryValueExA(hKey, pszName, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()),
                       &dwSize) != ERROR_SUCCESS)
    return false;
  // A multi-string is cut at its first zero: "one", "two" reads as "one".
  strValue = buffer.data();
  return true;
}

// A number of exactly its own width; shorter or longer data are refused.
template <class T>
bool ReadNumber(HKEY hKey, LPCTSTR pszName, T& nValue) {
  // Read into a local first, so that nValue changes only on success and callers can preload it
  // with a default.
  T nRead = 0;
  DWORD dwSize = sizeof(nRead);
  if (RegQueryValueExA(hKey, pszName, nullptr, nullptr, reinterpret_cast<BYTE*>(&nRead), &dwSize) !=
          ERROR_SUCCESS ||
      dwSize != sizeof(nRead))
    return false;
  nValue = nRead;
  return true;
}

// The exact-type reads of the free helpers and the AppReg group, on an open key.
template <class T>
bool ReadExactNumber(HKEY hKey, LPCTSTR pszName, DWORD dwWantedType, T& nValue) {
  DWORD dwType = 0, dwSize = 0;
  // This call fetches only the type. A number stored under another type is refused, even when its
  // width would fit.
  if (RegQueryValueExA(hKey, pszName, nullptr, &dwType, nullptr, &dwSize) != ERROR_SUCCESS ||
      dwType != dwWantedType)
    return false;
  return ReadNumber(hKey, pszName, nValue);
}

// Accepts REG_SZ alone; an expandable text is refused here, although CRegistryKey::QueryString
// reads it.
bool ReadExactText(HKEY hKey, LPCTSTR pszName, CString& strValue) {
  DWORD dwType = 0, dwSize = 0;
  if (RegQueryValueExA(hKey, pszName, nullptr, &dwType, nullptr, &dwSize) != ERROR_SUCCESS ||
      dwType != REG_SZ)
    return false;
  return ReadText(hKey, pszName, dwSize, strValue);
}

// Opens root\path for reading and runs the reader on it.
template <class F>
bool WithKey(HKEY hRoot, LPCTSTR pszPath, REGSAM samAccess, F reader) {
  // The key closes when the reader returns, so the reader must not keep the handle. A missing key
  // is not created.
  CKeyCloser key;
  if (RegOpenKeyExA(hRoot, SkipBackslashes(pszPath), 0, samAccess, key.Out()) != ERROR_SUCCESS)
    return false;
  return reader(key.Get());
}

bool SetValue(HKEY hRoot, LPCTSTR pszPath, LPCTSTR pszName, DWORD dwType, const void* pData,
              DWORD dwSize) {
  // RegCreateKeyExA opens an existing key or creates the missing ones along the path, so a write
  // does not need the key to exist. A key created here remains even if setting the value then
  // fails.
  CKeyCloser key;
  if (RegCreateKeyExA(hRoot, SkipBackslashes(pszPath), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE, nullptr, key.Out(), nullptr) != ERROR_SUCCESS)
    return false;
  return RegSetValueExA(key.Get(), pszName, 0, dwType, static_cast<const BYTE*>(pData), dwSize) ==
         ERROR_SUCCESS;
}

// Counts the terminating zero, which belongs to the stored data: "abc" takes 4 bytes, and null,
// stored as an empty text, takes 1. It must treat null the same way as TextData, since the two are
// passed together.
DWORD TextSize(LPCTSTR pszValue) { return DWORD(strlen(pszValue ? pszValue : "") + 1); }
LPCTSTR TextData(LPCTSTR pszValue) { return pszValue ? pszValue : ""; }

// Gathers names into a new list that the caller must delete. Null means either that the key could
// not be opened or that it holds no names.
template <class F>
CStringList* CollectNames(HKEY hRoot, LPCTSTR pszPath, F enumerate) {
  CString strPath(SkipBackslashes(pszPath));
  // Trailing backslashes are dropped too, so "Software\" opens the same key as "Software".
  strPath.TrimRight('\\');
  CKeyCloser key;
  if (RegOpenKeyA(hRoot, strPath, key.Out()) != ERROR_SUCCESS) return nullptr;
  CStringList* pNames = nullptr;
  CString strName;
  // Nothing is deleted here, so counting up reaches each name in turn. Any failure ends the list,
  // not just running out of names.
  for (DWORD dwIndex = 0; enumerate(key.Get(), dwIndex, strName) == ERROR_SUCCESS; ++dwIndex) {
    if (!pNames) pNames = new CStringList;
    pNames->AddTail(strName);
  }
  return pNames;
}

// The application key, or null without an application object or key.
HKEY OpenAppKey() {
  // The caller owns the returned handle: the AppReg helpers give it to a CKeyCloser, and
  // CRegistryKey::OpenAppKey keeps it as its own.
  CWinApp* pApp = AfxGetApp();
  return pApp ? pApp->GetAppRegistryKey() : nullptr;
}

// Reads one value of a section of the application key; a missing section
// is not created.
template <class F>
bool AppRegRead(LPCTSTR pszSection, F reader) {
  CKeyCloser appKey(OpenAppKey());
  if (!appKey.Get()) return false;
  CKeyCloser section;
  if (RegOpenKeyExA(appKey.Get(), pszSection, 0, KEY_QUERY_VALUE, section.Out()) != ERROR_SUCCESS)
    return false;
  return reader(section.Get());
}

// The writer receives the application key as its root. Because it writes through SetValue, a
// missing section is created, unlike in AppRegRead.
template <class F>
bool AppRegWrite(F writer) {
  CKeyCloser appKey(OpenAppKey());
  if (!appKey.Get()) return false;
  return writer(appKey.Get());
}

}  // namespace

// ---- Free helpers ----

bool RegSetDword(HKEY hRoot, LPCTSTR pszPath, LPCTSTR pszName, DWORD dwValue) {
  return SetValue(hRoot, pszPath, pszName, REG_DWORD, &dwValue, sizeof(dwValue));
}

// The cast keeps the bit pattern: -1 is stored as 0xFFFFFFFF, and the int form of RegGetDword
// turns it back into -1.
bool RegSetDword(HKEY hRoot, LPCTSTR pszPath, LPCTSTR pszName, int nValue) {
  return RegSetDword(hRoot, pszPath, pszName, DWORD(nValue));
}

bool RegSetQword(HKEY hRoot, LPCTSTR pszPath, LPCTSTR pszName, ULONGLONG nValue) {
  return SetValue(hRoot, pszPath, pszName, REG_QWORD, &nValue, sizeof(nValue));
}

bool RegSetString(HKEY hRoot, LPCTSTR pszPath, LPCTSTR pszName, LPCTSTR pszValue) {
  // A null text is stored as an empty one.
  return SetValue(hRoot, pszPath, pszName, REG_SZ, TextData(pszValue), TextSize(pszValue));
}

// dwValue keeps its former content when the key or value is missing or the type is not REG_DWORD.
bool RegQueryDword(HKEY hRoot, LPCTSTR pszPath, LPCTSTR pszName, DWORD& dwValue) {
  return WithKey(hRoot, pszPath, KEY_QUERY_VALUE,
                 [&](HKEY hKey) { return ReadExactNumber(hKey, pszName, REG_DWORD, dwValue); });
}

DWORD RegGetDword(HKEY hRoot, LPCTSTR pszPath, LPCTSTR pszName, DWORD dwDefault) {
  // Preloaded with the default, which a failed query leaves in place; the result need not be
  // checked.
  DWORD dwValue = dwDefault;
  RegQueryDword(hRoot, pszPath, pszName, dwValue);
  return dwValue;
}

int RegGetDword(HKEY hRoot, LPCTSTR pszPath, LPCTSTR pszName, int nDefault) {
  return int(RegGetDword(hRoot, pszPath, pszName, DWORD(nDefault)));
}

ULONGLONG RegGetQword(HKEY hRoot, LPCTSTR pszPath, LPCTSTR pszName, ULONGLONG nDefault) {
  ULONGLONG nValue = nDefault;
  WithKey(hRoot, pszPath, KEY_QUERY_VALUE,
          [&](HKEY hKey) { return ReadExactNumber(hKey, pszName, REG_QWORD, nValue); });
  return nValue;
}

bool RegQueryString(HKEY hRoot, LPCTSTR pszPath, LPCTSTR pszName, CString& strValue) {
  return WithKey(hRoot, pszPath, KEY_QUERY_VALUE,
                 [&](HKEY hKey) { return ReadExactText(hKey, pszName, strValue); });
}

CString RegGetString(HKEY hRoot, LPCTSTR pszPath, LPCTSTR pszName, LPCTSTR pszDefault) {
  CString strValue;
  // The default replaces a failed read, not an empty text that was really stored.
  if (!RegQueryString(hRoot, pszPath, pszName, strValue)) strValue = pszDefault;
  return strValue;
}

CString RegGetDefaultString(HKEY hRoot, LPCTSTR pszPath, LPCTSTR pszDefault) {
  // A null name addresses the key's unnamed value.
  return RegGetString(hRoot, pszPath, nullptr, pszDefault);
}

bool RegDeleteValue(HKEY hRoot, LPCTSTR pszPath, LPCTSTR pszName) {
  // False also when the key or the value did not exist.
  return WithKey(hRoot, pszPath, KEY_WRITE,
                 [&](HKEY hKey) { return RegDeleteValueA(hKey, pszName) == ERROR_SUCCESS; });
}

// Deletes depth first, since RegDeleteKeyA refuses a key that still has subkeys. Each child is
// deleted by a recursive call that takes the open parent as its root.
bool RegDeleteKeyTree(HKEY hRoot, LPCTSTR pszPath) {
  pszPath = SkipBackslashes(pszPath);
  {
    // The inner scope closes this handle before the key itself is deleted below.
    CKeyCloser key;
    if (RegOpenKeyExA(hRoot, pszPath, 0, kTreeDeleteAccess | KEY_QUERY_VALUE, key.Out()) != ERROR_SUCCESS)
      return false;
    CString strName;
    // Index 0 is asked each time because the remaining subkeys move down after a deletion. The
    // break prevents an endless loop over a child that cannot be deleted; the final delete then
    // fails on that child and reports false.
    while (EnumSubKey(key.Get(), 0, strName) == ERROR_SUCCESS)
      if (!RegDeleteKeyTree(key.Get(), strName)) break;
  }
  return RegDeleteKeyA(hRoot, pszPath) == ERROR_SUCCESS;
}

CStringList* RegGetSubKeyNames(HKEY hRoot, LPCTSTR pszPath) {
  return CollectNames(hRoot, pszPath,
                      [](HKEY hKey, DWORD dwIndex, CString& strName) { return EnumSubKey(hKey, dwIndex, strName); });
}

CStringList* RegGetValueNames(HKEY hRoot, LPCTSTR pszPath) {
  // Only the names are wanted, so no value's data can be too long to list it.
  return CollectNames(hRoot, pszPath,
                      [](HKEY hKey, DWORD dwIndex, CString& strName) { return EnumValue(hKey, dwIndex, strName); });
}

// ---- Application key ----

bool AppRegQueryDword(LPCTSTR pszSection, LPCTSTR pszName, DWORD& dwValue) {
  // A missing application object, application key, section or value all end in false, with dwValue
  // unchanged.
  return AppRegRead(pszSection, [&](HKEY hKey) { return ReadExactNumber(hKey, pszName, REG_DWORD, dwValue); });
}

DWORD AppRegGetDword(LPCTSTR pszSection, LPCTSTR pszName, DWORD dwDefault) {
  DWORD dwValue = dwDefault;
  AppRegQueryDword(pszSection, pszName, dwValue);
  return dwValue;
}

int AppRegGetInt(LPCTSTR pszSection, LPCTSTR pszName, int nDefault) {
  // A negative default survives the trip through DWORD and back.
  return int(AppRegGetDword(pszSection, pszName, DWORD(nDefault)));
}

ULONGLONG AppRegGetQword(LPCTSTR pszSection, LPCTSTR pszName, ULONGLONG nDefault) {
  ULONGLONG nValue = nDefault;
  AppRegRead(pszSection, [&](HKEY hKey) { return ReadExactNumber(hKey, pszName, REG_QWORD, nValue); });
  return nValue;
}

bool AppRegQueryString(LPCTSTR pszSection, LPCTSTR pszName, CString& strValue) {
  return AppRegRead(pszSection, [&](HKEY hKey) { return ReadExactText(hKey, pszName, strValue); });
}

CString AppRegGetString(LPCTSTR pszSection, LPCTSTR pszName, LPCTSTR pszDefault) {
  CString strValue;
  if (!AppRegQueryString(pszSection, pszName, strValue)) strValue = pszDefault;
  return strValue;
}

bool AppRegSetQword(LPCTSTR pszSection, LPCTSTR pszName, ULONGLONG nValue) {
  // The section name serves as the path below the application key.
  return AppRegWrite([&](HKEY hAppKey) { return RegSetQword(hAppKey, pszSection, pszName, nValue); });
}

bool AppRegSetString(LPCTSTR pszSection, LPCTSTR pszName, LPCTSTR pszValue) {
  return AppRegWrite([&](HKEY hAppKey) { return RegSetString(hAppKey, pszSection, pszName, pszValue); });
}

// ---- CRegistryKey ----

struct CRegistryKey::TValueRead {
  // The value: by index when bByIndex, else by name (null: the unnamed value).
  bool bByIndex = false;
  // Used only when bByIndex is set; pszName is then ignored.
  DWORD dwIndex = 0;
  LPCTSTR pszName = nullptr;
  // Wanted outputs; null when not wanted.
  CString* pName = nullptr;
  DWORD* pType = nullptr;
  CString* pText = nullptr;
  DWORD* pDword = nullptr;
  // Filled for REG_BINARY data only, and only together with pBufferSize.
  BYTE* pBuffer = nullptr;
  DWORD* pBufferSize = nullptr;  // capacity in, data size out
  ULONGLONG* pQword = nullptr;
  DWORD* pSize = nullptr;

  static TValueRead ByName(LPCTSTR pszName) {
    TValueRead read;
    read.pszName = pszName;
    return read;
  }
  static TValueRead AtIndex(DWORD dwIndex) {
    TValueRead read;
    read.bByIndex = true;
    read.dwIndex = dwIndex;
    return read;
  }
  // The same request as ByName(nullptr).
  static TValueRead Unnamed() { return TValueRead(); }

  // Asks for one more output.
  template <class T>
  TValueRead& Want(T* TValueRead::*pField, T& out) {
    // The member pointer picks which output to fill. Only the address of out is kept, so out must
    // live until QueryValue has run; returning the object lets requests be chained.
    this->*pField = &out;
    return *this;
  }
  TValueRead& WantBytes(BYTE* pData, DWORD& dwSize) {
    pBuffer = pData;
    pBufferSize = &dwSize;
    return *this;
  }
};

// Works in two stages. It first finds the value's name, type and size and hands out those that
// were asked for, then reads the data into the output that fits the type. Name, type and size may
// therefore already be written when the result is false.
bool CRegistryKey::QueryValue(const TValueRead& read) {
  if (!m_hKey) return false;
  DWORD dwType = 0, dwSize = 0;
  CString strIndexedName;
  LPCTSTR pszName = read.pszName;
  if (read.bByIndex) {
    if (EnumValue(m_hKey, read.dwIndex, strIndexedName, &dwType, &dwSize) != ERROR_SUCCESS) return false;
    // The data reads go by name, so an indexed value continues under the name just found. pszName
    // points into strIndexedName, which has to stay alive until the end.
    pszName = strIndexedName;
  } else if (RegQueryValueExA(m_hKey, pszName, nullptr, &dwType, nullptr, &dwSize) != ERROR_SUCCESS) {
    return false;
  }
  if (read.pName) *read.pName = pszName ? pszName : "";
  if (read.pType) *read.pType = dwType;
  if (read.pSize) *read.pSize = dwSize;

  // Decides the result when no output fits the value's type. For a REG_DWORD, GetValueType
  // succeeds because the type was asked for, while QueryString fails because only a text was.
  const bool bDescribed = read.pName || read.pType || read.pSize;
  switch (dwType) {
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_MULTI_SZ:
      return read.pText ? ReadText(m_hKey, pszName, dwSize, *read.pText) : bDescribed;
    case REG_BINARY:
      // The caller's capacity goes in through pBufferSize. When it is too small the call fails but
      // leaves the needed size there.
      if (read.pBuffer && read.pBufferSize)
        return RegQueryValueExA(m_hKey, pszName, nullptr, nullptr, read.pBuffer, read.pBufferSize) ==
               ERROR_SUCCESS;
      return bDescribed;
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN:
      return read.pDword ? ReadNumber(m_hKey, pszName, *read.pDword) : bDescribed;
    case REG_QWORD:
      return read.pQword ? ReadNumber(m_hKey, pszName, *read.pQword) : bDescribed;
    // Other types, REG_NONE for one, are refused even when only the name or type was wanted.
    // DeleteValueAt goes round this by using EnumValue directly.
    default:
      return false;
  }
}

// A null name writes the unnamed value. An existing value takes on the new type as well as the new
// data.
bool CRegistryKey::WriteValue(LPCTSTR pszName, DWORD dwType, const void* pData, DWORD dwSize) {
  return m_hKey &&
         RegSetValueExA(m_hKey, pszName, 0, dwType, static_cast<const BYTE*>(pData), dwSize) == ERROR_SUCCESS;
}

void CRegistryKey::Close() {
  if (m_hKey) RegCloseKey(m_hKey);
  // Cleared so that a second Close does nothing and the other methods see that no key is open.
  m_hKey = nullptr;
}

// The key held before is closed first, so after a failure the object holds no key, not the old
// one.
bool CRegistryKey::Open(HKEY hRoot, LPCTSTR pszPath, bool bCreate) {
  Close();
  pszPath = SkipBackslashes(pszPath);
  LONG nResult = RegOpenKeyExA(hRoot, pszPath, 0, kKeyObjectAccess, &m_hKey);
  // Only a missing key leads to creation; a refused access, for example, is reported as failure.
  if (nResult == ERROR_FILE_NOT_FOUND && bCreate) {
    CRegistryKey root;
    // The inner Open passes false, which ends the recursion. CreateSubKey closes what it creates,
    // so the key is opened again here with this object's own access rights.
    if (root.Open(hRoot, "", false) && root.CreateSubKey(pszPath))
      nResult = RegOpenKeyExA(hRoot, pszPath, 0, kKeyObjectAccess, &m_hKey);
  }
  if (nResult != ERROR_SUCCESS) m_hKey = nullptr;
  return m_hKey != nullptr;
}

// The parent must be a different object: Open closes this object's key before it uses the parent's
// handle.
bool CRegistryKey::OpenSubKey(const CRegistryKey& parent, LPCTSTR pszPath, bool bCreate) {
  if (!parent.m_hKey) {
    Close();
    return false;
  }
  return Open(parent.m_hKey, pszPath, bCreate);
}

bool CRegistryKey::OpenAppKey() {
  Close();
  // The object now owns this handle, and Close releases it.
  m_hKey = ::OpenAppKey();
  return m_hKey != nullptr;
}

// Creates the key when it cannot be opened, with no flag to prevent it, and asks for full access
// rather than kKeyObjectAccess.
bool CRegistryKey::OpenAppSubKey(LPCTSTR pszPath) {
  Close();
  CKeyCloser appKey(::OpenAppKey());
  if (!appKey.Get()) return false;
  if (RegOpenKeyExA(appKey.Get(), pszPath, 0, KEY_ALL_ACCESS, &m_hKey) != ERROR_SUCCESS || !m_hKey) {
    m_hKey = nullptr;
    char szClass[] = "";
    if (RegCreateKeyExA(appKey.Get(), pszPath, 0, szClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &m_hKey, nullptr) != ERROR_SUCCESS)
      m_hKey = nullptr;
  }
  return m_hKey != nullptr;
}

bool CRegistryKey::ConnectRemote(LPCTSTR pszMachine, HKEY hRoot, LPCTSTR pszPath, bool bCreate) {
  Close();
  // A machine name may come with its leading backslashes: "\\HOST" is passed on as "HOST".
  pszMachine = SkipBackslashes(pszMachine);
  // The connection's root handle is needed only within this call and closes at its end; m_hKey
  // holds the key opened below it.
  CKeyCloser remoteRoot;
  if (RegConnectRegistryA(pszMachine, hRoot, remoteRoot.Out()) != ERROR_SUCCESS) return false;
  pszPath = SkipBackslashes(pszPath);
  LONG nResult = RegOpenKeyExA(remoteRoot.Get(), pszPath, 0, kKeyObjectAccess, &m_hKey);
  if (nResult == ERROR_FILE_NOT_FOUND && bCreate) {
    CRegistryKey root;
    // As in Open, passing false ends the recursion, and the new key is then opened through this
    // call's own connection.
    if (root.ConnectRemote(pszMachine, hRoot, "", false) && root.CreateSubKey(pszPath))
      nResult = RegOpenKeyExA(remoteRoot.Get(), pszPath, 0, kKeyObjectAccess, &m_hKey);
  }
  if (nResult != ERROR_SUCCESS) m_hKey = nullptr;
  return m_hKey != nullptr;
}

// Also succeeds when the key already exists. The handle is closed at once, so open the key
// separately to work in it.
bool CRegistryKey::CreateSubKey(LPCTSTR pszPath) {
  if (!m_hKey) return false;
  CKeyCloser created;
  char szClass[] = "";
  return RegCreateKeyExA(m_hKey, SkipBackslashes(pszPath), 0, szClass, REG_OPTION_NON_VOLATILE, KEY_READ,
                         nullptr, created.Out(), nullptr) == ERROR_SUCCESS;
}

// Values by name, by index and the unnamed value: each read asks
// QueryValue for one output.

using TRead = CRegistryKey::TValueRead;

bool CRegistryKey::GetValueType(LPCTSTR pszName, DWORD& dwType) {
  return QueryValue(TRead::ByName(pszName).Want(&TRead::pType, dwType));
}
// The size is in bytes as stored, so a text's terminating zero counts if it was stored.
bool CRegistryKey::GetValueSize(LPCTSTR pszName, DWORD& dwSize) {
  return QueryValue(TRead::ByName(pszName).Want(&TRead::pSize, dwSize));
}
// Accepts plain, expandable and multi-string texts. Variables such as %PATH% are not expanded, and
// a multi-string gives its first string.
bool CRegistryKey::QueryString(LPCTSTR pszName, CString& strValue) {
  return QueryValue(TRead::ByName(pszName).Want(&TRead::pText, strValue));
}
bool CRegistryKey::QueryDword(LPCTSTR pszName, DWORD& dwValue) {
  return QueryValue(TRead::ByName(pszName).Want(&TRead::pDword, dwValue));
}
// dwSize must hold the capacity of pBuffer before the call and holds the data size afterwards.
bool CRegistryKey::QueryBinary(LPCTSTR pszName, BYTE* pBuffer, DWORD& dwSize) {
  return QueryValue(TRead::ByName(pszName).WantBytes(pBuffer, dwSize));
}
bool CRegistryKey::QueryQword(LPCTSTR pszName, ULONGLONG& nValue) {
  return QueryValue(TRead::ByName(pszName).Want(&TRead::pQword, nValue));
}

// Fails for a value type that QueryValue does not know, even though the name itself exists.
bool CRegistryKey::GetValueName(DWORD dwIndex, CString& strName) {
  return QueryValue(TRead::AtIndex(dwIndex).Want(&TRead::pName, strName));
}
bool CRegistryKey::GetValueTypeAt(DWORD dwIndex, DWORD& dwType) {
  return QueryValue(TRead::AtIndex(dwIndex).Want(&TRead::pType, dwType));
}
bool CRegistryKey::GetValueSizeAt(DWORD dwIndex, DWORD& dwSize) {
  return QueryValue(TRead::AtIndex(dwIndex).Want(&TRead::pSize, dwSize));
}
bool CRegistryKey::QueryStringAt(DWORD dwIndex, CString& strValue) {
  return QueryValue(TRead::AtIndex(dwIndex).Want(&TRead::pText, strValue));
}
bool CRegistryKey::QueryDwordAt(DWORD dwIndex, DWORD& dwValue) {
  return QueryValue(TRead::AtIndex(dwIndex).Want(&TRead::pDword, dwValue));
}
bool CRegistryKey::QueryBinaryAt(DWORD dwIndex, BYTE* pBuffer, DWORD& dwSize) {
  return QueryValue(TRead::AtIndex(dwIndex).WantBytes(pBuffer, dwSize));
}
bool CRegistryKey::QueryQwordAt(DWORD dwIndex, ULONGLONG& nValue) {
  return QueryValue(TRead::AtIndex(dwIndex).Want(&TRead::pQword, nValue));
}

bool CRegistryKey::GetDefaultValueType(DWORD& dwType) {
  return QueryValue(TRead::Unnamed().Want(&TRead::pType, dwType));
}
bool CRegistryKey::GetDefaultValueSize(DWORD& dwSize) {
  return QueryValue(TRead::Unnamed().Want(&TRead::pSize, dwSize));
}
bool CRegistryKey::QueryDefaultString(CString& strValue) {
  return QueryValue(TRead::Unnamed().Want(&TRead::pText, strValue));
}
bool CRegistryKey::QueryDefaultDword(DWORD& dwValue) {
  return QueryValue(TRead::Unnamed().Want(&TRead::pDword, dwValue));
}
bool CRegistryKey::QueryDefaultBinary(BYTE* pBuffer, DWORD& dwSize) {
  return QueryValue(TRead::Unnamed().WantBytes(pBuffer, dwSize));
}
bool CRegistryKey::QueryDefaultQword(ULONGLONG& nValue) {
  return QueryValue(TRead::Unnamed().Want(&TRead::pQword, nValue));
}

// Reads with a default.

CString CRegistryKey::GetString(LPCTSTR pszName, LPCTSTR pszDefault) {
  CString strValue;
  // An empty stored text is returned as it is; the default stands for a failed read.
  return QueryString(pszName, strValue) ? strValue : CString(pszDefault);
}
CString CRegistryKey::GetStringAt(DWORD dwIndex, LPCTSTR pszDefault) {
  CString strValue;
  return QueryStringAt(dwIndex, strValue) ? strValue : CString(pszDefault);
}
DWORD CRegistryKey::GetDword(LPCTSTR pszName, DWORD dwDefault) {
  DWORD dwValue = 0;
  return QueryDword(pszName, dwValue) ? dwValue : dwDefault;
}
DWORD CRegistryKey::GetDwordAt(DWORD dwIndex, DWORD dwDefault) {
  DWORD dwValue = 0;
  return QueryDwordAt(dwIndex, dwValue) ? dwValue : dwDefault;
}

// Asks for type and size first, then allocates and reads. The buffer comes from new[] and passes
// to the caller, who must release it with delete[]. On failure pBuffer and dwSize are unchanged
// and nothing is left allocated.
bool CRegistryKey::QueryBinaryAlloc(LPCTSTR pszName, BYTE*& pBuffer, DWORD& dwSize) {
  DWORD dwType = 0, dwDataSize = 0;
  if (!QueryValue(TRead::ByName(pszName).Want(&TRead::pType, dwType).Want(&TRead::pSize, dwDataSize)) ||
      dwType != REG_BINARY)
    return false;
  // At least one byte, so empty data still gives a real buffer, with dwSize 0.
  BYTE* pData = new BYTE[dwDataSize ? dwDataSize : 1];
  DWORD dwRead = dwDataSize;
  if (!QueryBinary(pszName, pData, dwRead)) {
    delete[] pData;
    return false;
  }
  pBuffer = pData;
  dwSize = dwRead;
  return true;
}

// Writes: by name, by the name at an index, or the unnamed value.

bool CRegistryKey::SetString(LPCTSTR pszName, LPCTSTR pszValue) {
  // TextSize includes the zero, so the stored text is terminated.
  return WriteValue(pszName, REG_SZ, TextData(pszValue), TextSize(pszValue));
}
bool CRegistryKey::SetDword(LPCTSTR pszName, DWORD dwValue) {
  return WriteValue(pszName, REG_DWORD, &dwValue, sizeof(dwValue));
}
bool CRegistryKey::SetBinary(LPCTSTR pszName, const BYTE* pData, DWORD dwSize) {
  return WriteValue(pszName, REG_BINARY, pData, dwSize);
}
bool CRegistryKey::SetQword(LPCTSTR pszName, ULONGLONG nValue) {
  return WriteValue(pszName, REG_QWORD, &nValue, sizeof(nValue));
}
bool CRegistryKey::DeleteValue(LPCTSTR pszName) { return m_hKey && RegDeleteValueA(m_hKey, pszName) == ERROR_SUCCESS; }

// The index is first turned into a name, and the write then goes by name. The value's type changes
// too: a REG_DWORD at that index becomes a REG_SZ.
bool CRegistryKey::SetStringAt(DWORD dwIndex, LPCTSTR pszValue) {
  CString strName;
  return GetValueName(dwIndex, strName) && SetString(strName, pszValue);
}
bool CRegistryKey::SetDwordAt(DWORD dwIndex, DWORD dwValue) {
  CString strName;
  return GetValueName(dwIndex, strName) && SetDword(strName, dwValue);
}
bool CRegistryKey::SetBinaryAt(DWORD dwIndex, const BYTE* pData, DWORD dwSize) {
  CString strName;
  return GetValueName(dwIndex, strName) && SetBinary(strName, pData, dwSize);
}
// Later values may move to lower indices after this, so a name should be looked up again before
// another indexed call.
bool CRegistryKey::DeleteValueAt(DWORD dwIndex) {
  // By the enumerated name, whatever the value's type.
  CString strName;
  return m_hKey && EnumValue(m_hKey, dwIndex, strName) == ERROR_SUCCESS && DeleteValue(strName);
}

// Like the other calls for the unnamed value, this passes a null name to the named form.
bool CRegistryKey::SetDefaultString(LPCTSTR pszValue) { return SetString(nullptr, pszValue); }
bool CRegistryKey::SetDefaultDword(DWORD dwValue) { return SetDword(nullptr, dwValue); }
bool CRegistryKey::SetDefaultBinary(const BYTE* pData, DWORD dwSize) { return SetBinary(nullptr, pData, dwSize); }
bool CRegistryKey::SetDefaultQword(ULONGLONG nValue) { return SetQword(nullptr, nValue); }
bool CRegistryKey::DeleteDefaultValue() { return DeleteValue(nullptr); }

// Subkeys and trees.

DWORD CRegistryKey::GetSubKeyCount() {
  // The 0 returned can mean no subkeys, no open key or a failed query.
  TKeyInfo info;
  return m_hKey && QueryKeyInfo(m_hKey, info) ? info.dwSubKeys : 0;
}

bool CRegistryKey::GetSubKeyName(DWORD dwIndex, CString& strName) {
  return m_hKey && EnumSubKey(m_hKey, dwIndex, strName) == ERROR_SUCCESS;
}

DWORD CRegistryKey::GetValueCount() {
  TKeyInfo info;
  return m_hKey && QueryKeyInfo(m_hKey, info) ? info.dwValues : 0;
}

bool CRegistryKey::DeleteSubKeyTree(LPCTSTR pszPath) { return m_hKey && RegDeleteKeyTree(m_hKey, pszPath); }

// Removes the subkey with everything below it.
bool CRegistryKey::DeleteSubKeyTreeAt(DWORD dwIndex) {
  CString strName;
  return GetSubKeyName(dwIndex, strName) && DeleteSubKeyTree(strName);
}

// Deletes at index 0 until none remain, since the rest move down. The first failure returns at
// once, which keeps the loop from repeating forever; values deleted before it stay deleted.
bool CRegistryKey::DeleteAllValues() {
  if (!m_hKey) return false;
  while (GetValueCount() > 0)
    if (!DeleteValueAt(0)) return false;
  return true;
}

// Follows the same pattern as DeleteAllValues, taking each subkey's whole tree. The key's own
// values are not touched.
bool CRegistryKey::DeleteAllSubKeys() {
  if (!m_hKey) return false;
  while (GetSubKeyCount() > 0)
    if (!DeleteSubKeyTreeAt(0)) return false;
  return true;
}

// Copies the subkeys recursively, then the key's own values. The target is merged, not cleared:
// values of the same name are overwritten and others remain. A failure leaves in place what was
// copied so far.
bool CRegistryKey::CopyTree(CRegistryKey& source, CRegistryKey& target) {
  if (!source.m_hKey || !target.m_hKey) return false;
  for (DWORD i = 0; i < source.GetSubKeyCount(); ++i) {
    CString strName;
    CRegistryKey sourceSub, targetSub;
    // Missing target subkeys are created. A child that was not copied completely stops the whole
    // copy here, before this key's values are reached.
    if (!source.GetSubKeyName(i, strName) || !sourceSub.OpenSubKey(source, strName, false) ||
        !targetSub.OpenSubKey(target, strName, true) || !CopyTree(sourceSub, targetSub))
      return false;
  }
  // A value whose name or type cannot be read is skipped and the remaining ones are still copied,
  // but the result is then false.
  bool bComplete = true;
  for (DWORD j = 0; j < source.GetValueCount(); ++j) {
    CString strName;
    DWORD dwType = 0;
    // Both calls go through QueryValue, so a value of a type it refuses, such as REG_NONE, is
    // among those skipped.
    if (!source.GetValueName(j, strName) || !source.GetValueTypeAt(j, dwType)) {
      bComplete = false;
      continue;
    }
    switch (dwType) {
      case REG_SZ:
      case REG_EXPAND_SZ:
      case REG_MULTI_SZ:
      case REG_BINARY:
      case REG_DWORD:
      case REG_DWORD_BIG_ENDIAN:
      case REG_QWORD:
        break;
      default:
        return false;
    }
    // The bytes as stored, under their own type: a multi-string keeps all
    // its strings and an expandable text stays expandable.
    DWORD dwSize = 0;
    // The first call asks only for the size; the second reads the data and sets dwSize to what was
    // actually read.
    if (RegQueryValueExA(source.m_hKey, strName, nullptr, nullptr, nullptr, &dwSize) != ERROR_SUCCESS)
      return false;
    std::vector<BYTE> data(dwSize ? dwSize : 1);
    if (RegQueryValueExA(source.m_hKey, strName, nullptr, nullptr, data.data(), &dwSize) != ERROR_SUCCESS ||
        !target.WriteValue(strName, dwType, data.data(), dwSize))
      return false;
  }
  return bComplete;
}

bool CRegistryKey::CopyTreeAndDeleteSubKeys(CRegistryKey& source, CRegistryKey& target) {
  // The deletion runs only after a complete copy, so a skipped value keeps the source's subkeys.
  // The source key itself and its own values remain in either case.
  return CopyTree(source, target) && source.DeleteAllSubKeys();
}
