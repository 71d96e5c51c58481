/*
 * Checks how CApiPermissions decides about a program by its path, with a store kept in memory. One
 * object goes through seeded, asked, once, always, denied and empty paths in turn, so later checks
 * rest on answers given earlier.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "desktopapi/api_permissions.h"

namespace {

class CMemoryStore : public IApiPermissionStore {
 public:
  // The set compares exact spelling, so the counts below find a path only as it was passed in.
  bool IsAlwaysAllowed(const CString& strPath) override { return m_paths.count(strPath.Std()) != 0; }
  void SetAlwaysAllowed(const CString& strPath) override { m_paths.insert(strPath.Std()); }
  std::set<std::string> m_paths;
};

TEST(ApiPermissions, AskedOnceRememberedByPath) {
  CMemoryStore store;
  // Seeded before the first query, so the permission can come only from the store, and no question
  // is due.
  store.m_paths.insert("C:\\Tools\\Dialer.exe");
  CApiPermissions permissions(&store);

  EXPECT_TRUE(permissions.IsAllowed("C:\\Tools\\Dialer.exe"));
  EXPECT_FALSE(permissions.BeginAsking("C:\\Tools\\Dialer.exe"));

  const CString strOther = "C:\\Other\\Tool.exe";
  EXPECT_EQ(eApiPermissionUnknown, permissions.Get(strOther));
  EXPECT_TRUE(permissions.BeginAsking(strOther));
  EXPECT_FALSE(permissions.BeginAsking("c:\\other\\TOOL.EXE"));  // one question a program
  EXPECT_EQ(eApiPermissionAsking, permissions.Get(strOther));
  EXPECT_FALSE(permissions.IsAllowed(strOther));

  permissions.SetAnswer(strOther, eApiPermissionOnce);
  EXPECT_TRUE(permissions.IsAllowed(strOther));
  EXPECT_EQ(0u, store.m_paths.count(strOther.Std()));  // once is not stored

  permissions.SetAnswer("C:\\Third.exe", eApiPermissionAlways);
  EXPECT_EQ(1u, store.m_paths.count("C:\\Third.exe"));
  permissions.SetAnswer("C:\\Fourth.exe", eApiPermissionDenied);
  EXPECT_FALSE(permissions.IsAllowed("C:\\Fourth.exe"));
  // A denial counts as an answer: the program stays refused and the user is not asked again.
  EXPECT_FALSE(permissions.BeginAsking("C:\\Fourth.exe"));

  // A sender that could not be identified is never allowed nor asked about.
  EXPECT_FALSE(permissions.IsAllowed(""));
  EXPECT_FALSE(permissions.BeginAsking(""));
  permissions.SetAnswer("", eApiPermissionAlways);
  EXPECT_FALSE(permissions.IsAllowed(""));
}

}  // namespace
