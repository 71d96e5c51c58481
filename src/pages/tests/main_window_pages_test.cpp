// The pages as the main window holds them: each registered as a view of
// the window under its skin name, created hidden inside it.
#include <gtest/gtest.h>

#include "pages/main_window_pages.h"
#include "pages/tests/pages_window_test.h"

namespace {

constexpr UINT kHostTemplate = 9001;  // pages_test.rc

TEST(MainWindowPages, RegisteredAsViewsAndCreatedHidden) {
  CSkinDialog host(kHostTemplate, false);
  ASSERT_TRUE(host.Create(kHostTemplate, nullptr));
  {
    CMainWindowPages pages{TMainWindowPageServices()};
    ASSERT_TRUE(pages.Create(host));
    const struct {
      const char* pszView;
      CWnd* pPage;
    } views[] = {{"Start", &pages.Start()},
                 {"contacts", &pages.Contacts()},
                 {"numpad", &pages.Numpad()},
                 {"DirectCall", &pages.DirectCall()},
                 {"Sms", &pages.Sms()},
                 {"ActiveCalls", &pages.ActiveCalls()}};
    for (const auto& view : views) {
      EXPECT_EQ(view.pPage, host.GetSkinWindow(view.pszView)) << view.pszView;
      ASSERT_TRUE(::IsWindow(view.pPage->GetSafeHwnd())) << view.pszView;
      EXPECT_FALSE(view.pPage->IsWindowVisible()) << view.pszView;
      EXPECT_EQ(host.GetSafeHwnd(), ::GetParent(view.pPage->GetSafeHwnd())) << view.pszView;
    }
    // Without a kernel the active calls page answers that there is no call.
    pages.ActiveCalls().AddCall(3);
    EXPECT_EQ(1, pages.ActiveCalls().GetCallCount());
    EXPECT_EQ(-1, pages.ActiveCalls().GetCallToAnswer());
  }
  host.DestroyWindow();
}

}  // namespace
