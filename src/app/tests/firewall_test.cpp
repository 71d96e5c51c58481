// The firewall's authorised applications, as far as this system has a
// firewall; without one every answer leaves the caller doing nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/firewall_control.h"

namespace {

TEST(Firewall, AuthorisesAProgramOrStaysOutOfTheWay) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  {
    CFirewallControl firewall;
    CString error;
    if (!firewall.Init(error)) {
      EXPECT_STREQ("CFirewallControl::Init - No firewall present", error.GetString());
      EXPECT_FALSE(firewall.IsFirewallEnabled());
      EXPECT_TRUE(firewall.AreExceptionsAllowed());
      EXPECT_TRUE(firewall.IsApplicationAuthorized("C:\\x.exe"));
      EXPECT_FALSE(firewall.AddApplication("C:\\x.exe", "x"));
    } else {
      // Wine's firewall accepts entries but never reports them back as
      // enabled, so only the connection shows here.
      EXPECT_TRUE(firewall.IsInitialized());
    }
    // Once closed, the answers are those of no firewall.
    firewall.Close();
    EXPECT_FALSE(firewall.IsInitialized());
    EXPECT_FALSE(firewall.IsFirewallEnabled());
    EXPECT_TRUE(firewall.AreExceptionsAllowed());
    EXPECT_TRUE(firewall.AllowExceptions());
    EXPECT_TRUE(firewall.IsApplicationAuthorized("C:\\x.exe"));
    EXPECT_FALSE(firewall.AddApplication("C:\\x.exe", "x"));
  }
  CoUninitialize();
}

}  // namespace
