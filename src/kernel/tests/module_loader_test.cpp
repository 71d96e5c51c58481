// The companion-module loader against fixture modules built beside the
// test: version checks, missing exports, start and the event record,
// unloading a running module.
#include <gtest/gtest.h>

#include <string>

#include "kernel/module_loader.h"
#include "testkit/testkit.h"

namespace {

// Fixtures are named by their middle part: "good" becomes kernel_module_good.dll. No separator is
// added, so ModuleDirectory() has to end in one.
std::string FixturePath(const char* pszModule) {
  return testkit::ModuleDirectory() + "kernel_module_" + pszModule + ".dll";
}

// GetModuleHandleA does not raise the module's reference count, so asking does not keep the module
// loaded.
bool IsInProcess(const char* pszModule) {
  return GetModuleHandleA(FixturePath(pszModule).c_str()) != nullptr;
}

TEST(ModuleLoader, RefusedModulesAreUnloadedAgain) {
  const struct {
    const char* pszModule;
    int32_t nError;
    const char* pszName;
  } aCases[] = {
      {"old", eModuleMajorVersionWrong, "MajorVersionWrong"},
      {"no_is_running", eModuleIsRunningNotFound, "Unknown"},
      {"version_fails", eModuleGetVersionFailed, "GetVersionFailed"},
      {"missing", eModuleNotLoadable, "ModuleNotLoadable"},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszModule);
    CModuleLoader loader;
    // -1 is none of the expected codes, so a Load that fails without setting the error is noticed.
    int32_t nError = -1;
    EXPECT_FALSE(loader.Load(nError, FixturePath(c.pszModule).c_str()));
    EXPECT_EQ(c.nError, nError);
    EXPECT_STREQ(c.pszName, ModuleErrorName(nError));
    EXPECT_FALSE(loader.IsLoaded());
    // Apart from the missing file, a fixture must be loaded before it can be rejected. Each
    // refusal therefore has to free it again.
    EXPECT_FALSE(IsInProcess(c.pszModule));
  }
  EXPECT_STREQ("Unknown", ModuleErrorName(eModuleStillRunning));
  EXPECT_STREQ("UnableToInitializeMapi", ModuleErrorName(105));
}

TEST(ModuleLoader, NamesOutsideTheProgramFolderAreRefused) {
  CModuleLoader loader;
  int32_t nError = -1;
  EXPECT_FALSE(loader.Load(nError, "..\\kernel_module_good.dll"));
  EXPECT_EQ(eModuleNotLoadable, nError);
  // A bare name is the program folder's module.
  ASSERT_TRUE(loader.Load(nError, "kernel_module_good.dll"));
  EXPECT_TRUE(IsInProcess("good"));
  EXPECT_TRUE(loader.Unload(&nError, false, 0));
  EXPECT_FALSE(IsInProcess("good"));
}

// What the fixture reported through the callback.
struct TReceived {
  // A manual-reset event: once set it stays set, also into the next test. The callback gets no
  // context pointer, which is why the record is global.
  HANDLE hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  TModuleEvent event{};
  std::string strText;
  std::string astrTexts[2];
  int32_t anValues[2] = {};
} g_received;

// Texts and values are copied during the call, so the tests need not follow the record's pointers
// later. The event is set last, so a woken test finds the record complete.
void __cdecl OnModuleEvent(TModuleEvent event) {
  g_received.event = event;
  g_received.strText = event.pszText;
  for (int i = 0; i < event.nCount && i < 2; ++i) {
    g_received.astrTexts[i] = event.ppszTexts[i];
    g_received.anValues[i] = event.pnValues[i];
  }
  SetEvent(g_received.hEvent);
}

TEST(ModuleLoader, StartReportStopAndUnload) {
  CModuleLoader loader;
  int32_t nError = -1;
  EXPECT_FALSE(loader.Start(HWND(1), OnModuleEvent, nError));
  EXPECT_EQ(eModuleNotLoaded, nError);
  ASSERT_TRUE(loader.Load(nError, FixturePath("good").c_str()));
  // Loading again succeeds without taking a second reference, as the one Unload below removes the
  // module from the process.
  ASSERT_TRUE(loader.Load(nError, FixturePath("good").c_str()));  // no second load
  EXPECT_FALSE(loader.Start(nullptr, OnModuleEvent, nError));
  EXPECT_EQ(eModuleStartFailed, nError);

  const HWND hWnd = reinterpret_cast<HWND>(uintptr_t(0x1234));
  ASSERT_TRUE(loader.Start(hWnd, OnModuleEvent, nError));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(g_received.hEvent, 60000));
  EXPECT_EQ(hWnd, g_received.event.hWnd);
  EXPECT_EQ(7, g_received.event.nEvent);
  EXPECT_EQ("Outlook Person", g_received.strText);
  EXPECT_EQ(2, g_received.event.nCount);
  EXPECT_EQ("+31 6 111", g_received.astrTexts[1]);
  EXPECT_EQ(4, g_received.anValues[0]);
  EXPECT_EQ(42, g_received.event.nValue);
  EXPECT_TRUE(loader.IsRunning());

  nError = 0;
  // The second argument decides whether a running module is stopped first. With false the call
  // fails and leaves it running.
  EXPECT_FALSE(loader.Unload(&nError, false, 0));
  EXPECT_EQ(eModuleStillRunning, nError);
  EXPECT_TRUE(IsInProcess("good"));
  EXPECT_TRUE(loader.Unload(&nError, true, 0));  // stopped, then freed
  EXPECT_FALSE(IsInProcess("good"));
  EXPECT_FALSE(loader.IsRunning());
  EXPECT_TRUE(loader.Unload(&nError, false, 0));  // nothing loaded
}

TEST(ModuleLoader, AModuleThatRunsOnAfterStopIsNeverFreed) {
  CModuleLoader loader;
  int32_t nError = -1;
  ASSERT_TRUE(loader.Load(nError, FixturePath("sticky").c_str()));
  // The event may still be set from an earlier test. Without the reset the wait below would return
  // before this module has reported.
  ResetEvent(g_received.hEvent);
  ASSERT_TRUE(loader.Start(HWND(1), OnModuleEvent, nError));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(g_received.hEvent, 60000));
  // The stop is requested but the module keeps running. Freeing it would unmap code that a thread
  // may still be executing, so Unload fails and leaves it in place.
  EXPECT_FALSE(loader.Unload(&nError, true, 0));
  EXPECT_EQ(eModuleStillRunning, nError);
  EXPECT_TRUE(IsInProcess("sticky"));
}

}  // namespace
