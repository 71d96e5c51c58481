// The application object's names and its registry profile, and the file
// object, against the real registry and file system.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "afx/afxfile.h"
#include "afx/afxwinapp.h"

namespace {

constexpr char kCompanyKey[] = "Software\\PhonaroTest\\Profile";

class WinAppTest : public testing::Test {
 protected:
  void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, kCompanyKey); }
  void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, kCompanyKey); }

  static DWORD ValueType(const char* pszSection, const char* pszEntry) {
    DWORD dwType = REG_NONE;
    const std::string path = std::string(kCompanyKey) + "\\Product\\" + pszSection;
    if (RegGetValueA(HKEY_CURRENT_USER, path.c_str(), pszEntry, RRF_RT_ANY, &dwType, nullptr, nullptr) !=
        ERROR_SUCCESS)
      return REG_NONE;
    return dwType;
  }
};

TEST_F(WinAppTest, NamesAndTheOneApplicationObject) {
  EXPECT_EQ(nullptr, AfxGetApp());
  {
    CWinApp app;
    EXPECT_EQ(&app, AfxGetApp());
    EXPECT_STREQ("afx_windows_test", app.m_pszAppName);  // the executable's name
    EXPECT_EQ(nullptr, app.m_pszRegistryKey);
    EXPECT_EQ(nullptr, app.GetAppRegistryKey());
    app.SetRegistryKey("Company");
    EXPECT_STREQ("Company", app.m_pszRegistryKey);
    EXPECT_STREQ("afx_windows_test", app.m_pszProfileName);
  }
  EXPECT_EQ(nullptr, AfxGetApp());
}

TEST_F(WinAppTest, ProfileValuesRoundTripWithTheirTypes) {
  CWinApp app("Product");
  // Without a registry key there is no profile.
  EXPECT_EQ(7u, app.GetProfileInt("Section", "Int", 7));
  EXPECT_FALSE(app.WriteProfileInt("Section", "Int", 1));
  app.SetRegistryKey("PhonaroTest\\Profile");

  // Reads of a missing section give the defaults and create nothing.
  EXPECT_EQ(7u, app.GetProfileInt("Section", "Int", 7));
  EXPECT_EQ(CString("dflt"), app.GetProfileString("Section", "Text", "dflt"));
  EXPECT_EQ(CString(""), app.GetProfileString("Section", "Text"));
  HKEY hKey;
  EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, kCompanyKey, 0, KEY_READ, &hKey));

  const BYTE abData[] = {0, 1, 2, 0xFF};
  EXPECT_TRUE(app.WriteProfileInt("Section", "Int", -5));
  EXPECT_TRUE(app.WriteProfileString("Section", "Text", "hello"));
  EXPECT_TRUE(app.WriteProfileBinary("Section\\Deep", "Bytes", const_cast<BYTE*>(abData), sizeof(abData)));
  EXPECT_EQ(UINT(-5), app.GetProfileInt("Section", "Int", 0));
  EXPECT_EQ(CString("hello"), app.GetProfileString("Section", "Text", ""));
  EXPECT_EQ(DWORD(REG_DWORD), ValueType("Section", "Int"));
  EXPECT_EQ(DWORD(REG_SZ), ValueType("Section", "Text"));
  EXPECT_EQ(DWORD(REG_BINARY), ValueType("Section\\Deep", "Bytes"));

  LPBYTE pData = nullptr;
  UINT nBytes = 0;
  ASSERT_TRUE(app.GetProfileBinary("Section\\Deep", "Bytes", &pData, &nBytes));
  ASSERT_EQ(sizeof(abData), nBytes);
  EXPECT_EQ(0, memcmp(abData, pData, nBytes));
  delete[] pData;
  // A value of another type is not taken.
  EXPECT_FALSE(app.GetProfileBinary("Section", "Text", &pData, &nBytes));
  EXPECT_EQ(nullptr, pData);
  EXPECT_EQ(3u, app.GetProfileInt("Section", "Text", 3));
  EXPECT_EQ(CString("x"), app.GetProfileString("Section", "Int", "x"));

  // A null value deletes the entry; a null entry deletes the section.
  EXPECT_TRUE(app.WriteProfileString("Section", "Text", nullptr));
  EXPECT_EQ(CString("gone"), app.GetProfileString("Section", "Text", "gone"));
  EXPECT_TRUE(app.WriteProfileString("Section", nullptr, nullptr));
  EXPECT_EQ(9u, app.GetProfileInt("Section", "Int", 9));
  EXPECT_FALSE(app.GetProfileBinary("Section\\Deep", "Bytes", &pData, &nBytes));
}

TEST(File, OpenFlagsReadWriteAndSeek) {
  char szFolder[MAX_PATH], szPath[MAX_PATH];
  GetTempPathA(MAX_PATH, szFolder);
  GetTempFileNameA(szFolder, "afx", 0, szPath);

  CFile file;
  ASSERT_TRUE(file.Open(szPath, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive));
  EXPECT_TRUE(file.Write("0123456789", 10));
  EXPECT_EQ(10u, file.GetLength());
  EXPECT_EQ(4u, file.Seek(4, CFile::begin));
  char szRead[8] = {};
  EXPECT_EQ(3u, file.Read(szRead, 3));
  EXPECT_STREQ("456", szRead);
  EXPECT_EQ(7u, file.GetPosition());
  EXPECT_EQ(10u, file.SeekToEnd());
  EXPECT_EQ(0u, file.Read(szRead, 3));
  // Exclusive: nobody else may open it meanwhile.
  CFile other;
  EXPECT_FALSE(other.Open(szPath, CFile::modeRead | CFile::shareDenyNone));
  file.Close();
  EXPECT_EQ(INVALID_HANDLE_VALUE, file.m_hFile);

  // Without modeCreate the file must exist; modeNoTruncate keeps the contents.
  ASSERT_TRUE(other.Open(szPath, CFile::modeRead | CFile::shareDenyWrite));
  EXPECT_EQ(10u, other.GetLength());
  other.Close();
  ASSERT_TRUE(file.Open(szPath, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
  EXPECT_EQ(10u, file.GetLength());
  file.Close();
  ASSERT_TRUE(file.Open(szPath, CFile::modeCreate | CFile::modeWrite));
  EXPECT_EQ(0u, file.GetLength());
  file.Close();
  DeleteFileA(szPath);
  EXPECT_FALSE(file.Open(szPath, CFile::modeRead));
  EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
}

}  // namespace
