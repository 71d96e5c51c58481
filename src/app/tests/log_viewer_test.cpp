// The log viewer: without the log viewer program installed the file opens
// in Notepad; the kept viewer opens once and is closed with the program.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "app/log_viewer.h"
#include "app/system_facts.h"

namespace {

TEST(LogViewer, OpensOnceInNotepadAndClosesWithItsWindows) {
  const CString path = GetProgramFolder() + "log viewer test.log";
  FILE* pFile = fopen(path, "wb");
  ASSERT_NE(nullptr, pFile);
  fputs("a log line\r\n", pFile);
  fclose(pFile);

  CLogViewerProcess viewer;
  EXPECT_FALSE(viewer.IsRunning());
  viewer.Open(path);
  ASSERT_TRUE(viewer.IsRunning());
  const DWORD dwFirst = viewer.GetProcessId();
  viewer.Open(path);  // a running viewer is kept
  EXPECT_EQ(dwFirst, viewer.GetProcessId());

  HANDLE hProcess = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, dwFirst);
  ASSERT_NE(nullptr, hProcess);
  WaitForInputIdle(hProcess, 60000);  // its window is up to be asked to close
  viewer.Close();
  EXPECT_FALSE(viewer.IsRunning());
  EXPECT_EQ(0u, viewer.GetProcessId());
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hProcess, 60000));
  CloseHandle(hProcess);
  remove(path);
}

}  // namespace
