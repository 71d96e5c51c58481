// The import readers against their stand-ins in this test's Wine prefix:
// the other messenger's window-message API (tools/skypepeer).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "contacts/skype_import_client.h"
#include "testkit/message_wait.h"
#include "testkit/testkit.h"
#include "testkit/wait.h"

namespace {

constexpr UINT kResultMessage = WM_APP + 11;

// A window that keeps the result messages of the readers: wparam and a copy
// of the lines the lparam points to.
class CResultWindow {
 public:
  CResultWindow() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = &CResultWindow::Proc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "ContactsTestResults";
    RegisterClassA(&windowClass);
    m_hWnd = CreateWindowA("ContactsTestResults", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance,
                           nullptr);
    SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~CResultWindow() { DestroyWindow(m_hWnd); }

  struct TResult {
    WPARAM wParam;
    std::vector<std::string> lines;
  };

  bool WaitForResult(size_t nCount = 1) {
    return testkit::PumpMessagesUntil([&] { return m_results.size() >= nCount; });
  }

  HWND m_hWnd;
  std::vector<TResult> m_results;

 private:
  static LRESULT CALLBACK Proc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam) {
    auto* pThis = reinterpret_cast<CResultWindow*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    if (pThis && nMessage == kResultMessage) {
      TResult result{wParam, {}};
      if (const auto* pLines = reinterpret_cast<const CStringArray*>(lParam))
        for (int i = 0; i < pLines->GetSize(); ++i) result.lines.push_back((*pLines)[i].Std());
      pThis->m_results.push_back(result);
      return 0;
    }
    return DefWindowProcA(hWnd, nMessage, wParam, lParam);
  }
};

// The stand-in messenger as a process of its own, closed at the end.
class CSkypeStandIn {
 public:
  CSkypeStandIn(const std::string& strMode, const std::string& strModel) {
    std::string command = "\"" + testkit::ModuleDirectory() + "skypepeer.exe\" " + strMode + " " + strModel;
    STARTUPINFOA startup = {sizeof startup};
    m_bStarted = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &m_info);
    m_bStarted = m_bStarted && testkit::WaitUntil([] { return FindWindowA("PhonaroSkypeStandIn", nullptr) != nullptr; });
  }
  ~CSkypeStandIn() {
    if (!m_info.hProcess) return;
    if (const HWND hWnd = FindWindowA("PhonaroSkypeStandIn", nullptr)) PostMessageA(hWnd, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(m_info.hProcess, testkit::kDeadlineMs) != WAIT_OBJECT_0) TerminateProcess(m_info.hProcess, 9);
    CloseHandle(m_info.hProcess);
    CloseHandle(m_info.hThread);
  }
  bool m_bStarted = false;

 private:
  PROCESS_INFORMATION m_info = {};
};

int CountClientWindows() {
  int nCount = 0;
  EnumWindows(
      [](HWND hWnd, LPARAM lParam) -> BOOL {
        char szClass[64] = {};
        DWORD dwProcess = 0;
        GetWindowThreadProcessId(hWnd, &dwProcess);
        if (dwProcess == GetCurrentProcessId() && GetClassNameA(hWnd, szClass, sizeof szClass) &&
            std::string(szClass) == "SkypeImportClass")
          ++*reinterpret_cast<int*>(lParam);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&nCount));
  return nCount;
}

TEST(SkypeImport, ReadsFriendsGroupByGroup) {
  CSkypeStandIn standIn("attach", "8|ONLINE|0|alice:ONLINE:Alice A|bob:OFFLINE:Bob|dave:DND:Dave|erin:AWAY:Erin");
  ASSERT_TRUE(standIn.m_bStarted);
  CResultWindow results;
  CSkypeImportClient client;
  client.Start(results.m_hWnd, kResultMessage);
  ASSERT_TRUE(results.WaitForResult());
  EXPECT_EQ(WPARAM(CSkypeConversation::resSuccess), results.m_results[0].wParam);
  EXPECT_EQ((std::vector<std::string>{"Erin <erin><#AWAY#>", "Alice A <alice><#ONLINE#>", "Bob <bob><#OFFLINE#>"}),
            results.m_results[0].lines);

  // A new start ends the earlier worker: one hidden window, one new result.
  client.Start(results.m_hWnd, kResultMessage);
  EXPECT_EQ(1, CountClientWindows());
  ASSERT_TRUE(results.WaitForResult(2));
  EXPECT_EQ(WPARAM(CSkypeConversation::resSuccess), results.m_results[1].wParam);
  client.Shutdown();
  EXPECT_EQ(0, CountClientWindows());
}

TEST(SkypeImport, OldProtocolMarksEveryFriendOffline) {
  CSkypeStandIn standIn("attach", "3|AWAY|0|alice:ONLINE:Alice|bob:AWAY:Bob");
  ASSERT_TRUE(standIn.m_bStarted);
  CResultWindow results;
  CSkypeImportClient client;
  client.Start(results.m_hWnd, kResultMessage);
  ASSERT_TRUE(results.WaitForResult());
  EXPECT_EQ(WPARAM(CSkypeConversation::resSuccess), results.m_results[0].wParam);
  EXPECT_EQ((std::vector<std::string>{"Alice <alice><#OFFLINE#>", "Bob <bob><#OFFLINE#>"}), results.m_results[0].lines);
}

TEST(SkypeImport, RefusedAndAbsentMessenger) {
  {
    CSkypeStandIn standIn("refuse", "8|ONLINE|0|alice:ONLINE:Alice");
    ASSERT_TRUE(standIn.m_bStarted);
    CResultWindow results;
    CSkypeImportClient client;
    client.Start(results.m_hWnd, kResultMessage);
    ASSERT_TRUE(results.WaitForResult());
    EXPECT_EQ(WPARAM(CSkypeConversation::resRefused), results.m_results[0].wParam);
  }
  // Nobody attaches: the attach time-out reports that the messenger is not
  // online, with no lines.
  CResultWindow results;
  CSkypeImportClient client;
  client.Start(results.m_hWnd, kResultMessage);
  ASSERT_TRUE(results.WaitForResult());
  EXPECT_EQ(WPARAM(CSkypeConversation::resNotOnline), results.m_results[0].wParam);
  EXPECT_TRUE(results.m_results[0].lines.empty());
}

}  // namespace
