// The settings every phonaro.exe a test program starts runs with. The
// program puts itself into the user's Run key when "start with Windows" is
// on, which it is by default, and Wine's wineboot starts what that key
// names when the test environment starts: so before any test, the setting
// is switched off. A test that turns it on turns it off again.
#include <gtest/gtest.h>

#include <windows.h>

#include "base/identity.h"

namespace {

class CProgramStartSettings : public testing::Environment {
 public:
  void SetUp() override {
    const CString key = "Software\\" + GetBrandCompanyName() + "\\phonaro\\Advanced";
    const DWORD dwOff = 0;
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetKeyValueA(HKEY_CURRENT_USER, key, "StartupOnWindows", REG_DWORD, &dwOff, sizeof dwOff));
  }
};

testing::Environment* const g_pStartSettings = testing::AddGlobalTestEnvironment(new CProgramStartSettings);

}  // namespace
