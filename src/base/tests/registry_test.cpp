// Registry helpers and CRegistryKey against the real registry: writes are
// compared with golden exports of the system's registry editor, and a golden
// file imported with it is read back through every kind of read.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "afx/afxwinapp.h"
#include "base/registry.h"
#include "regfiles.h"

namespace {

const std::string kRoot = std::string(regtest::kTestRoot) + "\\Registry";
const std::string kFullRoot = "HKEY_CURRENT_USER\\" + kRoot;

class RegistryTest : public testing::Test {
 protected:
  void SetUp() override { regtest::DeleteTree(kRoot); }
  void TearDown() override { regtest::DeleteTree(kRoot); }

  static std::string Path(const char* pszSub) { return kRoot + "\\" + pszSub; }

  // The golden values, and a text stored without its terminating zero,
  // which a .reg file cannot express.
  static void ImportReadFixture() {
    ASSERT_TRUE(regtest::ImportFile(regtest::DataPath("registry_read.reg")));
    HKEY hKey;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, Path("Read").c_str(), 0, KEY_SET_VALUE, &hKey));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(hKey, "NoTerminator", 0, REG_SZ, reinterpret_cast<const BYTE*>("ab"), 2));
    RegCloseKey(hKey);
  }

  static bool KeyExists(const std::string& path) {
    HKEY hKey;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) return false;
    RegCloseKey(hKey);
    return true;
  }

  static std::vector<std::string> Names(CStringList* pList) {
    std::vector<std::string> names;
    if (!pList) return names;
    for (POSITION pos = pList->GetHeadPosition(); pos;) names.emplace_back(pList->GetNext(pos).GetString());
    delete pList;
    return names;
  }
};

TEST_F(RegistryTest, WritesMatchGoldenExport) {
  // Free helpers: leading backslashes are ignored, every missing level is created.
  const std::string free = "\\\\" + Path("Free");
  EXPECT_TRUE(RegSetDword(HKEY_CURRENT_USER, free.c_str(), "Unsigned", DWORD(42)));
  EXPECT_TRUE(RegSetDword(HKEY_CURRENT_USER, free.c_str(), "Signed", -2));
  EXPECT_TRUE(RegSetQword(HKEY_CURRENT_USER, free.c_str(), "Qword", 0x0123456789ABCDEFull));
  EXPECT_TRUE(RegSetString(HKEY_CURRENT_USER, free.c_str(), "Text", "hello"));
  EXPECT_TRUE(RegSetString(HKEY_CURRENT_USER, free.c_str(), "Empty", ""));

  // The key object: three missing levels below a missing key, then values of
  // every written type, and the unnamed value.
  CRegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, Path("Object\\A\\B\\C").c_str(), true));
  const BYTE abBytes[] = {0x00, 0x7F, 0xFF};
  EXPECT_TRUE(key.SetString("Name", "value"));
  EXPECT_TRUE(key.SetDword("Number", 0xDEADBEEF));
  EXPECT_TRUE(key.SetBinary("Bytes", abBytes, sizeof(abBytes)));
  EXPECT_TRUE(key.SetQword("Wide", 1));
  EXPECT_TRUE(key.SetDefaultString("unnamed"));
  EXPECT_TRUE(key.CreateSubKey("\\Made\\Two"));

  // The application key: a missing section is created by a write.
  CWinApp app("Registry");
  app.SetRegistryKey("PhonaroTest");
  EXPECT_TRUE(AppRegSetQword("Section\\Deep", "Q", 5));
  EXPECT_TRUE(AppRegSetString("Section", "S", "app text"));

  // Wine's registry keeps the values of a key sorted by name, and so does
  // this golden export; Windows lists them in the order they were made.
  EXPECT_EQ(regtest::ReadTextFile(regtest::DataPath("registry_write.reg")), regtest::ExportKey(kFullRoot));
}

TEST_F(RegistryTest, FreeHelpersReadOnlyTheirExactType) {
  ImportReadFixture();
  const std::string read = Path("Read");
  const char* pszRead = read.c_str();

  EXPECT_EQ(42u, RegGetDword(HKEY_CURRENT_USER, pszRead, "Dword", DWORD(7)));
  EXPECT_EQ(-10, RegGetDword(HKEY_CURRENT_USER, pszRead, "Negative", 7));
  EXPECT_EQ(7u, RegGetDword(HKEY_CURRENT_USER, pszRead, "BigEndian", DWORD(7)));
  EXPECT_EQ(7u, RegGetDword(HKEY_CURRENT_USER, pszRead, "Qword", DWORD(7)));
  EXPECT_EQ(0x0123456789ABCDEFull, RegGetQword(HKEY_CURRENT_USER, pszRead, "Qword", 7));
  EXPECT_EQ(7u, RegGetQword(HKEY_CURRENT_USER, pszRead, "Dword", 7));
  EXPECT_EQ(CString("12"), RegGetString(HKEY_CURRENT_USER, pszRead, "Text", "default"));
  EXPECT_EQ(CString("ab"), RegGetString(HKEY_CURRENT_USER, pszRead, "NoTerminator", "default"));
  EXPECT_EQ(CString("default"), RegGetString(HKEY_CURRENT_USER, pszRead, "Expand", "default"));
  EXPECT_EQ(CString("default"), RegGetString(HKEY_CURRENT_USER, pszRead, "Multi", "default"));
  EXPECT_EQ(CString("unnamed text"), RegGetDefaultString(HKEY_CURRENT_USER, pszRead, "default"));
  EXPECT_EQ(CString("default"), RegGetString(HKEY_CURRENT_USER, Path("Missing").c_str(), "Text", "default"));

  // Queries write their out argument only when they read a value.
  DWORD dwValue = 0xDEADBEEF;
  EXPECT_FALSE(RegQueryDword(HKEY_CURRENT_USER, pszRead, "Text", dwValue));
  EXPECT_EQ(0xDEADBEEF, dwValue);
  EXPECT_TRUE(RegQueryDword(HKEY_CURRENT_USER, pszRead, "Dword", dwValue));
  EXPECT_EQ(42u, dwValue);
  CString strValue = "untouched";
  EXPECT_FALSE(RegQueryString(HKEY_CURRENT_USER, pszRead, "Dword", strValue));
  EXPECT_EQ(CString("untouched"), strValue);
  EXPECT_TRUE(RegQueryString(HKEY_CURRENT_USER, pszRead, "Empty", strValue));
  EXPECT_EQ(CString(""), strValue);

  EXPECT_TRUE(RegDeleteValue(HKEY_CURRENT_USER, pszRead, "Text"));
  EXPECT_FALSE(RegDeleteValue(HKEY_CURRENT_USER, pszRead, "Text"));
}

TEST_F(RegistryTest, KeyObjectReadsEveryHandledType) {
  ImportReadFixture();
  CRegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, Path("Read").c_str(), false));

  struct TTextCase {
    const char* pszName;
    bool bRead;
    const char* pszText;
  };
  const TTextCase aTexts[] = {
      {"Text", true, "12"},
      {"Empty", true, ""},
      {"NoTerminator", true, "ab"},     // stored without its terminating zero
      {"Expand", true, "%PATH%\\x"},    // not expanded
      {"Multi", true, "first"},         // the first string of two
      {"Dword", false, nullptr},
      {"Binary", false, nullptr},
      {"None", false, nullptr},
      {"Missing", false, nullptr},
  };
  for (const TTextCase& c : aTexts) {
    CString strValue = "untouched";
    EXPECT_EQ(c.bRead, key.QueryString(c.pszName, strValue)) << c.pszName;
    EXPECT_EQ(CString(c.bRead ? c.pszText : "untouched"), strValue) << c.pszName;
    EXPECT_EQ(CString(c.bRead ? c.pszText : "default"), key.GetString(c.pszName, "default")) << c.pszName;
  }

  struct TNumberCase {
    const char* pszName;
    bool bRead;
    DWORD dwValue;
  };
  const TNumberCase aNumbers[] = {
      {"Dword", true, 42},
      {"Negative", true, DWORD(-10)},
      {"BigEndian", true, 0x01000000},  // bytes 00 00 00 01 taken as stored
      {"ShortDword", false, 0},         // two bytes are not a number
      {"Text", false, 0},               // a text that looks like a number is none
      {"Qword", false, 0},
      {"Missing", false, 0},
  };
  for (const TNumberCase& c : aNumbers) {
    DWORD dwValue = 0xDEADBEEF;
    EXPECT_EQ(c.bRead, key.QueryDword(c.pszName, dwValue)) << c.pszName;
    EXPECT_EQ(c.bRead ? c.dwValue : 0xDEADBEEF, dwValue) << c.pszName;
    EXPECT_EQ(c.bRead ? c.dwValue : 99u, key.GetDword(c.pszName, 99)) << c.pszName;
  }

  ULONGLONG nQword = 0;
  EXPECT_TRUE(key.QueryQword("Qword", nQword));
  EXPECT_EQ(0x0123456789ABCDEFull, nQword);

  // Sizes and types: REG_NONE is found and sized but is not a handled type.
  DWORD dwSize = 0, dwType = 0;
  EXPECT_TRUE(key.GetValueSize("Binary", dwSize));
  EXPECT_EQ(3u, dwSize);
  EXPECT_TRUE(key.GetValueType("Multi", dwType));
  EXPECT_EQ(DWORD(REG_MULTI_SZ), dwType);
  dwSize = 0;
  EXPECT_FALSE(key.GetValueSize("None", dwSize));
  EXPECT_EQ(2u, dwSize);
  EXPECT_FALSE(key.GetValueSize("Missing", dwSize));

  // Binary reads.
  BYTE abBuffer[8] = {};
  DWORD dwCapacity = sizeof(abBuffer);
  EXPECT_TRUE(key.QueryBinary("Binary", abBuffer, dwCapacity));
  EXPECT_EQ(3u, dwCapacity);
  EXPECT_EQ(0xAB, abBuffer[1]);
  dwCapacity = 2;
  EXPECT_FALSE(key.QueryBinary("Binary", abBuffer, dwCapacity));
  BYTE* pAllocated = reinterpret_cast<BYTE*>(1);
  DWORD dwAllocated = 77;
  EXPECT_FALSE(key.QueryBinaryAlloc("Text", pAllocated, dwAllocated));
  EXPECT_EQ(reinterpret_cast<BYTE*>(1), pAllocated);
  EXPECT_EQ(77u, dwAllocated);
  ASSERT_TRUE(key.QueryBinaryAlloc("Binary", pAllocated, dwAllocated));
  EXPECT_EQ(3u, dwAllocated);
  EXPECT_EQ(0xFF, pAllocated[2]);
  delete[] pAllocated;

  // The unnamed value.
  CString strDefault;
  EXPECT_TRUE(key.QueryDefaultString(strDefault));
  EXPECT_EQ(CString("unnamed text"), strDefault);
  EXPECT_TRUE(key.GetDefaultValueType(dwType));
  EXPECT_EQ(DWORD(REG_SZ), dwType);
}

TEST_F(RegistryTest, ValuesByIndexFollowTheEnumeration) {
  ImportReadFixture();
  CRegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, Path("Read").c_str(), false));

  // Every value is reached by its index once, whatever the order; a value of
  // an unhandled type (REG_NONE) is counted but not read, not even its name.
  const DWORD dwCount = key.GetValueCount();
  EXPECT_EQ(13u, dwCount);  // twelve named values and the unnamed one
  std::set<std::string> names;
  DWORD dwDwordIndex = dwCount, dwTextIndex = dwCount;
  for (DWORD i = 0; i < dwCount; ++i) {
    CString strName;
    if (!key.GetValueName(i, strName)) continue;
    names.insert(strName.GetString());
    if (strName == "Dword") dwDwordIndex = i;
    if (strName == "Text") dwTextIndex = i;
  }
  EXPECT_EQ(12u, names.size());
  EXPECT_TRUE(names.count(""));
  EXPECT_FALSE(names.count("None"));
  CString strName;
  EXPECT_FALSE(key.GetValueName(dwCount, strName));

  ASSERT_LT(dwDwordIndex, dwCount);
  ASSERT_LT(dwTextIndex, dwCount);
  EXPECT_EQ(42u, key.GetDwordAt(dwDwordIndex, 0));
  EXPECT_EQ(5u, key.GetDwordAt(dwTextIndex, 5));
  EXPECT_EQ(CString("12"), key.GetStringAt(dwTextIndex, "default"));
  EXPECT_TRUE(key.SetDwordAt(dwDwordIndex, 43));
  EXPECT_EQ(43u, key.GetDword("Dword", 0));
  EXPECT_TRUE(key.SetStringAt(dwTextIndex, "changed"));
  EXPECT_EQ(CString("changed"), key.GetString("Text", ""));
  EXPECT_FALSE(key.SetStringAt(dwCount, "nowhere"));
  EXPECT_TRUE(key.DeleteValueAt(dwTextIndex));
  EXPECT_EQ(dwCount - 1, key.GetValueCount());

  EXPECT_EQ(2u, key.GetSubKeyCount());
  CString strSub;
  EXPECT_TRUE(key.GetSubKeyName(1, strSub));
  EXPECT_FALSE(key.GetSubKeyName(2, strSub));
}

TEST_F(RegistryTest, OpeningPathsAndClosedKeys) {
  CRegistryKey key;
  EXPECT_FALSE(key.Open(HKEY_CURRENT_USER, Path("X\\Y\\Z").c_str(), false));
  EXPECT_FALSE(key.IsOpen());
  EXPECT_FALSE(KeyExists(Path("X")));
  ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, ("\\\\\\" + Path("X\\Y\\Z")).c_str(), true));
  EXPECT_TRUE(key.SetString("V", "deep"));

  // Leading backslashes and an empty path.
  EXPECT_EQ(CString("deep"), RegGetString(HKEY_CURRENT_USER, ("\\" + Path("X\\Y\\Z")).c_str(), "V", ""));
  CRegistryKey parent, same;
  ASSERT_TRUE(parent.Open(HKEY_CURRENT_USER, Path("X\\Y").c_str(), false));
  ASSERT_TRUE(same.OpenSubKey(parent, "\\Z", false));
  EXPECT_EQ(CString("deep"), same.GetString("V", ""));
  ASSERT_TRUE(same.Open(key.GetHandle(), "", false));
  EXPECT_EQ(CString("deep"), same.GetString("V", ""));

  // A closed key refuses everything.
  key.Close();
  CString strValue;
  DWORD dwValue = 0;
  EXPECT_FALSE(key.QueryString("V", strValue));
  EXPECT_FALSE(key.SetDword("V", 1));
  EXPECT_FALSE(key.CreateSubKey("New"));
  EXPECT_EQ(0u, key.GetValueCount());
  EXPECT_EQ(0u, key.GetSubKeyCount());
  EXPECT_FALSE(key.QueryDefaultDword(dwValue));
  EXPECT_FALSE(key.DeleteAllValues());
  CRegistryKey child;
  EXPECT_FALSE(child.OpenSubKey(key, "Z", true));

  // This machine's registry reached by name, with and without the network
  // name's backslashes.
  char szComputer[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD dwLength = sizeof(szComputer);
  ASSERT_TRUE(GetComputerNameA(szComputer, &dwLength));
  CRegistryKey remote;
  ASSERT_TRUE(remote.ConnectRemote((std::string("\\\\") + szComputer).c_str(), HKEY_CURRENT_USER,
                                   Path("X\\Y\\Z").c_str(), false));
  EXPECT_EQ(CString("deep"), remote.GetString("V", ""));
  ASSERT_TRUE(remote.ConnectRemote(szComputer, HKEY_CURRENT_USER, Path("Remote\\Made").c_str(), true));
  EXPECT_TRUE(KeyExists(Path("Remote\\Made")));
}

TEST_F(RegistryTest, TreesAreCopiedWholeAndDeleted) {
  // A source tree with every copied type, nested subkeys and odd texts.
  ImportReadFixture();
  RegDeleteValueA(HKEY_CURRENT_USER, Path("Read").c_str(), "None");
  CRegistryKey source, target;
  ASSERT_TRUE(source.Open(HKEY_CURRENT_USER, Path("Read").c_str(), false));
  ASSERT_TRUE(target.Open(HKEY_CURRENT_USER, Path("Copy").c_str(), true));
  EXPECT_TRUE(CRegistryKey::CopyTree(source, target));

  // The copy exports exactly like its source, type by type and byte by byte.
  std::string expected = regtest::ExportKey(kFullRoot + "\\Read");
  for (size_t nPos; (nPos = expected.find("\\Read")) != std::string::npos;) expected.replace(nPos, 5, "\\Copy");
  EXPECT_EQ(expected, regtest::ExportKey(kFullRoot + "\\Copy"));

  // A value that cannot be copied stops the move before the source loses
  // anything.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(source.GetHandle(), "Link", 0, REG_NONE, nullptr, 0));
  CRegistryKey moved;
  ASSERT_TRUE(moved.Open(HKEY_CURRENT_USER, Path("Moved").c_str(), true));
  EXPECT_FALSE(CRegistryKey::CopyTreeAndDeleteSubKeys(source, moved));
  EXPECT_EQ(2u, source.GetSubKeyCount());
  ASSERT_TRUE(source.DeleteValue("Link"));
  EXPECT_TRUE(CRegistryKey::CopyTreeAndDeleteSubKeys(source, moved));
  EXPECT_EQ(0u, source.GetSubKeyCount());
  EXPECT_EQ(12u, source.GetValueCount());
  EXPECT_TRUE(KeyExists(Path("Moved\\Sub2\\Deeper")));

  // Deleting trees and values.
  EXPECT_TRUE(RegDeleteKeyTree(HKEY_CURRENT_USER, ("\\" + Path("Moved")).c_str()));
  EXPECT_FALSE(KeyExists(Path("Moved")));
  EXPECT_FALSE(RegDeleteKeyTree(HKEY_CURRENT_USER, Path("Moved").c_str()));
  EXPECT_TRUE(target.DeleteSubKeyTree("Sub2"));
  EXPECT_FALSE(KeyExists(Path("Copy\\Sub2")));
  EXPECT_TRUE(target.DeleteSubKeyTreeAt(0));
  EXPECT_EQ(0u, target.GetSubKeyCount());
  EXPECT_TRUE(target.DeleteAllValues());
  EXPECT_EQ(0u, target.GetValueCount());
  EXPECT_TRUE(target.DeleteAllValues());
  EXPECT_TRUE(target.DeleteAllSubKeys());
}

// Value names beyond 259 characters (the registry allows 16,383) are
// counted, read by index, listed, copied and deleted like any other; so is
// a value of a type the reads do not handle.
TEST_F(RegistryTest, LongValueNamesAreCountedCopiedAndDeleted) {
  const std::string longName(300, 'L'), longerName(1100, 'M');
  CRegistryKey source, target;
  ASSERT_TRUE(source.Open(HKEY_CURRENT_USER, Path("Long").c_str(), true));
  ASSERT_TRUE(target.Open(HKEY_CURRENT_USER, Path("LongCopy").c_str(), true));
  ASSERT_TRUE(source.SetDword("a", 1));
  ASSERT_TRUE(source.SetString(longName.c_str(), "long"));
  ASSERT_TRUE(source.SetDword(longerName.c_str(), 3));
  ASSERT_TRUE(source.SetDword("z", 26));
  ASSERT_TRUE(source.CreateSubKey("Sub"));

  EXPECT_EQ(4u, source.GetValueCount());
  EXPECT_EQ(1u, source.GetSubKeyCount());
  std::set<std::string> names;
  for (DWORD i = 0; i < source.GetValueCount(); ++i) {
    CString strName;
    EXPECT_TRUE(source.GetValueName(i, strName)) << i;
    names.insert(strName.GetString());
  }
  EXPECT_EQ((std::set<std::string>{"a", "z", longName, longerName}), names);
  const std::vector<std::string> listed = Names(RegGetValueNames(HKEY_CURRENT_USER, Path("Long").c_str()));
  EXPECT_EQ(names, std::set<std::string>(listed.begin(), listed.end()));

  EXPECT_TRUE(CRegistryKey::CopyTree(source, target));
  EXPECT_EQ(4u, target.GetValueCount());
  EXPECT_EQ(CString("long"), target.GetString(longName.c_str(), ""));
  EXPECT_EQ(3u, target.GetDword(longerName.c_str(), 0));
  EXPECT_EQ(26u, target.GetDword("z", 0));

  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(source.GetHandle(), "None", 0, REG_NONE, nullptr, 0));
  EXPECT_EQ(5u, source.GetValueCount());
  EXPECT_TRUE(source.DeleteAllValues());
  EXPECT_EQ(0u, source.GetValueCount());
  EXPECT_EQ(nullptr, RegGetValueNames(HKEY_CURRENT_USER, Path("Long").c_str()));
}

TEST_F(RegistryTest, NameListsAndApplicationSections) {
  ImportReadFixture();
  EXPECT_EQ((std::vector<std::string>{"Sub1", "Sub2"}),
            Names(RegGetSubKeyNames(HKEY_CURRENT_USER, ("\\" + Path("Read") + "\\\\").c_str())));
  EXPECT_EQ(nullptr, RegGetSubKeyNames(HKEY_CURRENT_USER, Path("Read\\Sub1").c_str()));
  EXPECT_EQ(nullptr, RegGetSubKeyNames(HKEY_CURRENT_USER, Path("Missing").c_str()));
  EXPECT_EQ((std::vector<std::string>{"Value"}),
            Names(RegGetValueNames(HKEY_CURRENT_USER, Path("Read\\Sub2\\Deeper").c_str())));
  EXPECT_EQ(nullptr, RegGetValueNames(HKEY_CURRENT_USER, Path("Read\\Sub1").c_str()));

  // Without an application object nothing is found and nothing is written.
  EXPECT_EQ(CString("default"), AppRegGetString("Read", "Text", "default"));
  EXPECT_FALSE(AppRegSetString("Read", "Text", "x"));

  CWinApp app("Registry");
  app.SetRegistryKey("PhonaroTest");
  EXPECT_EQ(CString("12"), AppRegGetString("Read", "Text", "default"));
  EXPECT_EQ(42u, AppRegGetDword("Read", "Dword", 0));
  EXPECT_EQ(-10, AppRegGetInt("Read", "Negative", 0));
  EXPECT_EQ(0x0123456789ABCDEFull, AppRegGetQword("Read", "Qword", 0));
  EXPECT_EQ(7u, AppRegGetQword("Read", "Dword", 7));
  DWORD dwValue = 0xDEADBEEF;
  EXPECT_FALSE(AppRegQueryDword("Read", "Text", dwValue));
  EXPECT_EQ(0xDEADBEEF, dwValue);

  // A read of a missing section does not create it.
  CString strValue;
  EXPECT_FALSE(AppRegQueryString("Absent", "Text", strValue));
  EXPECT_FALSE(KeyExists(Path("Absent")));

  CRegistryKey appKey;
  ASSERT_TRUE(appKey.OpenAppKey());
  EXPECT_EQ(CString("12"), RegGetString(appKey.GetHandle(), "Read", "Text", ""));
  CRegistryKey appSub;
  ASSERT_TRUE(appSub.OpenAppSubKey("Made\\Here"));
  EXPECT_TRUE(KeyExists(Path("Made\\Here")));
}

}  // namespace
