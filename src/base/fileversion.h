// CFileVersion: the version resource of an executable file: the string
// values of its first translation, its fixed file information and the
// file's last write time. CFileVersionST is the running program's own, made
// on first use and shared by every thread; it describes the executable as
// it was at start.
//
// Nothing throws: readers return false or an empty text and keep the name
// of the failing step and its system error code for GetLastErrorText.
//
// CheckVersionServer (versioncheck.cpp) asks one of the operator's two
// version servers whether a client version is acceptable.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "afx/afxsingleton.h"
#include "afx/afxstr.h"
#include "base/versionnumber.h"

// Results of the version-server check.
enum EVersionCheckResult {
  eVersionCheckOk = 0,
  eVersionCheckNoLink = 1,
  eVersionCheckParameterError = 2,
  eVersionCheckRequiredVersion = 3,
  eVersionCheckWrongVersion = 4,
  eVersionCheckUnknownApplication = 5,
  eVersionCheckUnknownError = 6,
  eVersionCheckGetServerError = 7,
  eVersionCheckGetHostError = 8,
  eVersionCheckNewerVersion = 9,
  eVersionCheckNoSockets = 10,
};

// "OK", "NOLINK" ... "NEWERVERSION"; "UNKNOWN" for any other code.
const char* GetVersionCheckResultName(int nResult);

// The request record of the version-server check: numbers big-endian, texts
// zero-terminated and zero-padded.
#pragma pack(push, 1)
struct TVersionRequest {
  uint16_t nRecordVersion;
  char szComputerName[50];
  char szApplicationName[100];
  char szCallerText[32];
  uint32_t nCallerValue;
  uint16_t nMajor;
  uint16_t nMinor;
  uint16_t nBuild;
};
#pragma pack(pop)
static_assert(sizeof(TVersionRequest) == 194, "the version request is 194 bytes on the wire");

class CFileVersion {
 public:
  // The running program's executable, a module's file, or a file path.
  CFileVersion();
  explicit CFileVersion(HMODULE hModule);
  explicit CFileVersion(LPCTSTR pszPath);
  CFileVersion(const CFileVersion&) = delete;
  CFileVersion& operator=(const CFileVersion&) = delete;
  virtual ~CFileVersion() = default;

  // Reads the file's version resource (the module's file when no path is
  // given; the executable for no module) and its last write time.
  bool Load(LPCTSTR pszPath, HMODULE hModule = nullptr);
  bool IsLoaded() const { return !m_block.empty(); }

  // A string value of the translation (0: the file's first one).
  bool QueryStringValue(CString& strValue, LPCTSTR pszName, DWORD dwTranslation = 0);
  CString GetStringValue(LPCTSTR pszName, DWORD dwTranslation = 0);
  // Major, minor and build from "FileVersion" / "ProductVersion" read as
  // "%d.%d build %d" (any letter case).
  bool GetFileVersion(int& nMajor, int& nMinor, int& nBuild);
  bool GetProductVersion(int& nMajor, int& nMinor, int& nBuild);
  bool GetFileVersionNumber(CVersionNumber& version);
  bool GetProductVersionNumber(CVersionNumber& version);
  bool GetFixedFileInfo(VS_FIXEDFILEINFO& info);
  // "%u,%u,%u,%u" of the fixed file (product) version; empty on failure.
  CString GetFixedFileVersionText();
  CString GetFixedProductVersionText();
  void GetLastErrorText(CString& strText, DWORD& dwCode) const;

  // Seconds since 1970 of the file's last write; 0 when not read.
  LONGLONG GetLastWriteTime() const { return m_nLastWriteTime; }
  DWORD GetTranslation() const { return m_dwTranslation; }

  // Asks a version server whether the version is acceptable; returns an
  // EVersionCheckResult (see versioncheck.cpp). An empty application name
  // or version text takes the version resource's. pServerName, when given,
  // receives the name of the server asked last.
  int CheckVersionServer(LPCTSTR pszCallerText, LPCTSTR pszApplicationName, DWORD dwCallerValue,
                         LPCTSTR pszVersion, CString* pServerName, WORD nPort, DWORD dwWaitMs);
  // Fills the request record; false when no version can be read or the
  // computer name cannot.
  bool BuildVersionRequest(TVersionRequest& request, LPCTSTR pszCallerText, LPCTSTR pszApplicationName,
                           DWORD dwCallerValue, LPCTSTR pszVersion);

 private:
  bool SetError(LPCTSTR pszStep, DWORD dwCode);
  bool ReadVersion(LPCTSTR pszValueName, LPCTSTR pszStep, int& nMajor, int& nMinor, int& nBuild);
  bool ReadVersionNumber(LPCTSTR pszValueName, CVersionNumber& version);
  void ReadLastWriteTime(LPCTSTR pszPath);

  LONGLONG m_nLastWriteTime = 0;
  DWORD m_dwRequestVersion = 2;
  std::vector<BYTE> m_block;
  DWORD m_dwTranslation = 0;
  CString m_strLastError;
  DWORD m_dwLastError = 0;
};

class CFileVersionST : public CFileVersion, public CSingleton<CFileVersionST> {
 public:
  CString GetProductVersionText() { return GetStringValue("ProductVersion"); }
  CString GetSpecialBuild() { return GetStringValue("SpecialBuild"); }
  CString GetCompanyName() { return GetStringValue("CompanyName"); }
  CString GetProductName() { return GetStringValue("ProductName"); }
  // "ProductVersion".
  bool QueryStringValue(CString& strValue) { return CFileVersion::QueryStringValue(strValue, "ProductVersion"); }

 private:
  friend class CSingleton<CFileVersionST>;
  CFileVersionST() = default;
};

// The running program's version information, made on first use.
inline CFileVersionST* GetFileVersionST() { return CFileVersionST::GetInstance(); }
