// The main of every test program: GoogleTest's, except that a program in
// which no test ran fails. An empty test file, or a filter that matches
// nothing, would otherwise pass without checking anything. On Windows a
// crash fails the program too: under Wine the debugger that an unhandled
// exception starts leaves the exit code 0, so a crashed program passed.
#include <gtest/gtest.h>

#include <cstdio>

#ifdef _WIN32
#include <windows.h>

namespace {

LONG WINAPI FailOnCrash(EXCEPTION_POINTERS* pInfo) {
  std::fprintf(stderr, "Crashed: exception 0x%08lx at %p\n", static_cast<unsigned long>(pInfo->ExceptionRecord->ExceptionCode),
               pInfo->ExceptionRecord->ExceptionAddress);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
  SetUnhandledExceptionFilter(FailOnCrash);
#endif
  testing::InitGoogleTest(&argc, argv);
  const int nResult = RUN_ALL_TESTS();
  if (GTEST_FLAG_GET(list_tests)) return nResult;
  if (testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
    std::fprintf(stderr, "No test ran: a test program must run at least one test.\n");
    return 1;
  }
  return nResult;
}
