// Version resources of fixture modules built by the resource compiler, the
// running program's own version information, and the product identity
// built on it (this test program carries the program's version resource).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/fileversion.h"
#include "base/identity.h"
#include "base/zelbase.h"
#include "testkit/testkit.h"
#include "version.h"

namespace {

std::string Fixture(const char* pszName) { return testkit::ModuleDirectory() + pszName; }

// Returns the step that the object recorded as failed; the error code is handed out only when
// asked for. The tests also use it to explain a failed assertion.
std::string LastError(const CFileVersion& version, DWORD* pdwCode = nullptr) {
  CString strText;
  DWORD dwCode = 0;
  version.GetLastErrorText(strText, dwCode);
  if (pdwCode) *pdwCode = dwCode;
  return strText.Std();
}

TEST(FileVersion, ReadsStringsAndVersionsOfAModule) {
  CFileVersion version(Fixture("resfixture.dll").c_str());
  ASSERT_TRUE(version.IsLoaded()) << LastError(version);
  // The high word is the language and the low word the code page; the same digits form the table
  // name in the query path below.
  EXPECT_EQ(0x040904E4u, version.GetTranslation());
  EXPECT_EQ(CString("Fixture Company"), version.GetStringValue("CompanyName"));
  EXPECT_EQ(CString("beta"), version.GetStringValue("SpecialBuild"));

  // Starting at -1 shows whether a call really wrote its results.
  int nMajor = -1, nMinor = -1, nBuild = -1;
  EXPECT_TRUE(version.GetProductVersion(nMajor, nMinor, nBuild));  // "4.02 Build 533"
  EXPECT_EQ(4, nMajor);
  EXPECT_EQ(2, nMinor);
  EXPECT_EQ(533, nBuild);
  CVersionNumber number;
  EXPECT_TRUE(version.GetProductVersionNumber(number));
  // The text "4.02 Build 533" has three numbers, with "02" read as 2, so the fourth part stays -1.
  EXPECT_EQ(CVersionNumber(4, 2, 533, -1), number);

  // The comma form of "FileVersion" is no version text.
  nMajor = -1;
  EXPECT_FALSE(version.GetFileVersion(nMajor, nMinor, nBuild));
  EXPECT_EQ(-1, nMajor);
  // Starting at 99 proves that the code is written: a text that does not parse is no system error
  // and reports 0.
  DWORD dwCode = 99;
  EXPECT_EQ("GetFileVersion - sscanf", LastError(version, &dwCode));
  EXPECT_EQ(0u, dwCode);
  EXPECT_FALSE(version.GetFileVersionNumber(number));

  // A missing value names the query path.
  EXPECT_EQ(CString(""), version.GetStringValue("Comments"));
  EXPECT_EQ("VerQueryValue - \\StringFileInfo\\040904e4\\Comments", LastError(version));
  CString strValue = "untouched";
  // The module has no strings under this translation, so the query fails and must leave the
  // caller's string alone.
  EXPECT_FALSE(version.QueryStringValue(strValue, "CompanyName", 0x04070000));
  EXPECT_EQ(CString("untouched"), strValue);
}

TEST(FileVersion, FixedInformationAndLastWriteTime) {
  const std::string path = Fixture("resfixture.dll");
  CFileVersion version(path.c_str());
  VS_FIXEDFILEINFO info;
  ASSERT_TRUE(version.GetFixedFileInfo(info));
  EXPECT_EQ(0xFEEF04BDu, info.dwSignature);
  // File and product version differ in the last number only, 0 against 7, so mixing up the two
  // fields would show here.
  EXPECT_EQ(CString("4,2,533,0"), version.GetFixedFileVersionText());
  EXPECT_EQ(CString("4,2,533,7"), version.GetFixedProductVersionText());

  // The same instant the C library reports, whatever the time zone.
  struct _stat64 status;
  // st_mtime counts seconds since 1970 in UTC, so the two values can be compared directly.
  ASSERT_EQ(0, _stat64(path.c_str(), &status));
  EXPECT_EQ(LONGLONG(status.st_mtime), version.GetLastWriteTime());
}

TEST(FileVersion, FailuresNameTheirStep) {
  CFileVersion plain(Fixture("plainfixture.dll").c_str());
  EXPECT_FALSE(plain.IsLoaded());
  // A module without a version resource fails at the same step as a missing file; the last write
  // time, nonzero here and 0 below, tells the two apart.
  EXPECT_EQ("GetFileVersionInfoSize", LastError(plain));
  EXPECT_NE(0, plain.GetLastWriteTime());  // the file itself was there
  EXPECT_EQ(CString(""), plain.GetStringValue("CompanyName"));
  EXPECT_EQ(CString(""), plain.GetFixedFileVersionText());

  CFileVersion missing(Fixture("no such file.dll").c_str());
  EXPECT_FALSE(missing.IsLoaded());
  EXPECT_EQ("GetFileVersionInfoSize", LastError(missing));
  EXPECT_EQ(0, missing.GetLastWriteTime());

  // Loading again drops the old block.
  CFileVersion reloaded(Fixture("resfixture.dll").c_str());
  ASSERT_TRUE(reloaded.IsLoaded());
  // Both the return value and IsLoaded must report the failure, although the object held a good
  // block before.
  EXPECT_FALSE(reloaded.Load(Fixture("plainfixture.dll").c_str()));
  EXPECT_FALSE(reloaded.IsLoaded());
}

TEST(FileVersionST, OneInstanceOfTheRunningProgramForEveryThread) {
  // Sized before the threads start, so each thread writes a slot of its own and the vector never
  // moves; the joins come before the first read.
  std::vector<CFileVersionST*> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = GetFileVersionST(); });
  for (std::thread& t : threads) t.join();
  for (CFileVersionST* p : seen) EXPECT_EQ(seen[0], p);
  EXPECT_EQ(CString(PHONARO_COMPANY_NAME), seen[0]->GetCompanyName());
  EXPECT_EQ(CString(PHONARO_PRODUCT_NAME), seen[0]->GetProductName());
  EXPECT_EQ(CString(PHONARO_PRODUCT_VERSION_TEXT), seen[0]->GetProductVersionText());
  EXPECT_EQ(CString(""), seen[0]->GetSpecialBuild());
  CString strVersion;
  // Called without a value name, the query is expected to give the product version text.
  EXPECT_TRUE(seen[0]->QueryStringValue(strVersion));
  EXPECT_EQ(CString(PHONARO_PRODUCT_VERSION_TEXT), strVersion);
}

TEST(Identity, NamesAndAddresses) {
  EXPECT_EQ(CString(PHONARO_COMPANY_NAME), GetBrandCompanyName());
  EXPECT_EQ(CString(PHONARO_PRODUCT_NAME), GetBrandProductName());
  EXPECT_EQ(CString("Talqo Pro"), GetEditionName());
  // The addresses are compared with the domain the program reports, so the test does not depend on
  // a particular one.
  const CString strDomain = GetProductDomain();
  EXPECT_FALSE(strDomain.IsEmpty());
  EXPECT_EQ("http://client." + strDomain, GetClientUrl());
  EXPECT_EQ("http://common." + strDomain, GetCommonUrl());
  EXPECT_EQ("http://www." + strDomain, GetWwwUrl());
  EXPECT_EQ("https://my." + strDomain + "/clx/autologon.php", GetAutoLogonUrl());
  EXPECT_EQ(GetWwwUrl() + "/errors/default.php", GetErrorPageUrl());
  // The index counts from 0 but the host names from 1, so index 1 gives "versionserver2".
  EXPECT_EQ("versionserver2." + strDomain, GetVersionServerName(1));
  int nLower = 0, nUpper = 0;
  GetUpdateCheckIntervals(nLower, nUpper);
  EXPECT_EQ(3600, nLower);
  EXPECT_EQ(86400, nUpper);
  EXPECT_EQ(100, GetProductInfoCode1());
  EXPECT_EQ(580, GetProductInfoCode2());
  EXPECT_EQ(156, GetWxxInfoCode());

  // Addresses built on every call follow the test overrides.
  ASSERT_TRUE(SetEnvironmentVariableA("PHONARO_SITE_URL", "http://127.0.0.1:8080"));
  // The override is a list split at semicolons; indexes 0 and 1 pick its two entries.
  ASSERT_TRUE(SetEnvironmentVariableA("PHONARO_VERSION_SERVERS", "127.0.0.1;localhost"));
  EXPECT_EQ(CString("http://127.0.0.1:8080"), GetVersionsUrl());
  EXPECT_EQ(CString("127.0.0.1"), GetVersionServerName(0));
  EXPECT_EQ(CString("localhost"), GetVersionServerName(1));
  // A null value removes the variable, so that later tests in this process see the normal
  // addresses, as the last check confirms for the versions address.
  SetEnvironmentVariableA("PHONARO_SITE_URL", nullptr);
  SetEnvironmentVariableA("PHONARO_VERSION_SERVERS", nullptr);
  EXPECT_EQ("http://versions." + strDomain, GetVersionsUrl());
}

std::atomic<int> g_nCriticalLines{0};
std::string g_lastCriticalLine;

// Keeps the latest critical line and counts them, ignoring other severities. A null text is stored
// as empty, because a std::string cannot be assigned from null.
void CaptureLog(CZelBase*, const char*, int, int, ESeverity eSeverity, const char* pszText) {
  if (eSeverity == SEVERITY_CRITICAL) {
    g_lastCriticalLine = pszText ? pszText : "";
    ++g_nCriticalLines;
  }
}

TEST(Identity, AMissingNameFallsBackWithACriticalLine) {
  // Installed before the fixture is loaded, so a critical line from loading would be counted too.
  SetLogCallback(CaptureLog);
  CFileVersion fixture(Fixture("resfixture.dll").c_str());
  EXPECT_EQ(CString("Fixture Product"), ReadIdentityValue(fixture, "ProductName", "Fallback"));
  // A name that is found must not log anything critical.
  EXPECT_EQ(0, g_nCriticalLines.load());
  // A resource without the name is a fault of the build.
  EXPECT_EQ(CString("Fallback Company"), ReadIdentityValue(fixture, "LegalCopyright", "Fallback Company"));
  // A module with no version resource at all (as a test program) falls back quietly.
  CFileVersion plain(Fixture("plainfixture.dll").c_str());
  EXPECT_EQ(CString("Fallback Company"), ReadIdentityValue(plain, "CompanyName", "Fallback Company"));
  // Removed before the final checks, so the callback does not stay installed for other tests.
  SetLogCallback(nullptr);
  // Two fallbacks but one line: the module without a resource added none. The line must name both
  // the missing value and the text used instead.
  EXPECT_EQ(1, g_nCriticalLines.load());
  EXPECT_NE(std::string::npos, g_lastCriticalLine.find("LegalCopyright"));
  EXPECT_NE(std::string::npos, g_lastCriticalLine.find("Fallback Company"));
}

}  // namespace
