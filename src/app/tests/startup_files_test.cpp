// The files a start tidies, in a folder of the test's own: a private GDI+
// copy goes, and a trace file survives
// at exactly 50 MiB but not one byte beyond.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "app/startup_files.h"

namespace {

std::string MakeFolder(const char* pszName) {
  char szTemp[MAX_PATH] = {};
  GetTempPathA(sizeof(szTemp), szTemp);
  const std::string folder = std::string(szTemp) + pszName + "\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A file of the size, without writing its bytes.
void MakeFile(const std::string& path, uint64_t nSize) {
  HANDLE hFile = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(hFile, INVALID_HANDLE_VALUE) << path;
  LARGE_INTEGER size;
  size.QuadPart = LONGLONG(nSize);
  EXPECT_TRUE(SetFilePointerEx(hFile, size, nullptr, FILE_BEGIN));
  EXPECT_TRUE(SetEndOfFile(hFile));
  CloseHandle(hFile);
}

}  // namespace

TEST(StartupFiles, APrivateGdiplusCopyAndItsOldNameGo) {
  const std::string folder = MakeFolder("phonaro-startup-gdiplus");
  MakeFile(folder + "gdiplus.old", 10);
  MakeFile(folder + "gdiplus.dll", 10);
  RemovePrivateGdiplus(folder.c_str());
  EXPECT_FALSE(Exists(folder + "gdiplus.old"));
  EXPECT_FALSE(Exists(folder + "gdiplus.dll"));
  RemoveDirectoryA(folder.c_str());
}

TEST(StartupFiles, ATraceFileBeyondFiftyMebibytesIsDropped) {
  const std::string folder = MakeFolder("phonaro-startup-trace");
  const std::string path = folder + "phonaro.trc";
  const struct {
    uint64_t nSize;
    bool bDropped;
  } cases[] = {{0, false}, {kMaxTraceFileBytes, false}, {kMaxTraceFileBytes + 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nSize);
    MakeFile(path, c.nSize);
    EXPECT_EQ(DropOversizedTraceFile(path.c_str()), c.bDropped);
    EXPECT_EQ(Exists(path), !c.bDropped);
  }
  EXPECT_FALSE(DropOversizedTraceFile((folder + "missing.trc").c_str()));
  DeleteFileA(path.c_str());
  RemoveDirectoryA(folder.c_str());
}
