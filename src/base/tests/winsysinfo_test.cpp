/*
 * Checks small system helpers (GUID text, Windows version, WOW64, token elevation, wide to narrow
 * text) and the closing of a thread handle. Answers that depend on the machine are compared with a
 * second source or only held to the possible values. The thread test controls its worker through
 * an event, so it knows at each wait whether the thread can have ended.
 */
#include <gtest/gtest.h>

#include "base/winsysinfo.h"
#include "base/winthread.h"

namespace {

TEST(WinSysInfo, GuidTextsAreFreshAndWellFormed) {
  CString first, second;
  ASSERT_TRUE(CreateGuidString(first));
  ASSERT_TRUE(CreateGuidString(second));
  EXPECT_NE(first, second);
  ASSERT_EQ(36, first.GetLength()) << first;
  // Groups of 8, 4, 4, 4 and 12 digits with four hyphens make the 36 characters. Upper-case digits
  // fail.
  for (int i = 0; i < 36; ++i) {
    const char ch = first[i];
    if (i == 8 || i == 13 || i == 18 || i == 23)
      EXPECT_EQ('-', ch) << first;
    else
      EXPECT_TRUE((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f')) << first;
  }
}

TEST(WinSysInfo, SystemQuestions) {
  EXPECT_TRUE(IsVistaOrLater());
  BOOL bWow64 = TRUE;
  ASSERT_TRUE(IsWow64(bWow64));
  // WOW64 runs 32-bit processes on a 64-bit system; a 64-bit process is
  // never under it.
  SYSTEM_INFO native = {};
  GetNativeSystemInfo(&native);
  const bool bNative64 = native.wProcessorArchitecture != PROCESSOR_ARCHITECTURE_INTEL;
  EXPECT_EQ(sizeof(void*) == 4 && bNative64, bWow64 != FALSE);
  TOKEN_ELEVATION_TYPE eType = TOKEN_ELEVATION_TYPE(0);
  if (GetTokenElevationType(eType)) {
    EXPECT_TRUE(eType == TokenElevationTypeDefault || eType == TokenElevationTypeFull ||
                eType == TokenElevationTypeLimited);
  }
  bool bElevated = false;
  IsTokenElevated(bElevated);  // answered or not: it must not fail the process
  EXPECT_STREQ("abc", WideToNarrow(L"abc"));
  EXPECT_STREQ("", WideToNarrow(L""));
  EXPECT_STREQ("", WideToNarrow(nullptr));
}

TEST(WinThread, WaitAndCloseKeepsTheHandleUntilTheThreadEnds) {
  HANDLE hRelease = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE hThread = BeginThread(
      [](void* p) -> unsigned __stdcall { return WaitForSingleObject(static_cast<HANDLE>(p), INFINITE); }, hRelease, 0);
  ASSERT_NE(nullptr, hThread);
  // The worker still waits for the event, so a zero timeout must fail and leave the handle usable
  // for the second call.
  EXPECT_FALSE(WaitAndCloseThread(hThread, 0));
  EXPECT_NE(nullptr, hThread);
  SetEvent(hRelease);
  EXPECT_TRUE(WaitAndCloseThread(hThread));
  EXPECT_EQ(nullptr, hThread);
  EXPECT_FALSE(WaitAndCloseThread(hThread, 0));
  // Closed only now, because the worker was waiting on this event.
  CloseHandle(hRelease);
}

}  // namespace
