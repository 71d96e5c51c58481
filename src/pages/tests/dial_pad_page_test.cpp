// The dial pad page and what every page shares: key presses reach the main
// window's services in order (tone first, then the dial box), shortcuts
// take keys before the page, Enter, Escape and WM_CLOSE leave the page
// alone, and tooltips come from the page's table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/dial_pad_page.h"
#include "pages/tests/pages_window_test.h"
#include "testkit/uiscript.h"

namespace {

using pagestest::Pump;

// Hosts the page in a real frame window and records its service calls. Shortcuts, tones and dial
// box text go into one list, so a test can check the order between them as well as the calls
// themselves.
class DialPadPage : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_frame.Open("Dial pad", 240, 300));
    TPageServices page;
    page.fnHandleShortcut = [this](MSG* pMsg) {
      m_calls.push_back("shortcut " + std::to_string(pMsg->wParam));
      // Returning true tells the page that the key is used up; other keys go on to the page.
      return pMsg->wParam == 'X';  // the main window takes X
    };
    page.fnCanPageTakeFocus = [] { return true; };
    TDialPadServices dialPad;
    dialPad.fnPlayDtmfKey = [this](char ch) { m_calls.push_back(std::string("tone ") + ch); };
    dialPad.fnAppendToDialBox = [this](const CString& strText) { m_calls.push_back("append " + strText.Std()); };
    m_pPage = std::make_unique<CChildDlgNumpad>(page, dialPad);
    ASSERT_TRUE(m_pPage->Create(163, &m_frame));
    m_pPage->ShowWindow(SW_SHOW);
    Pump();
  }
  // Posts the click and pumps, so the key's handler has run by the time this returns. A failed
  // ASSERT here leaves only this helper, not the calling test.
  void ClickKey(UINT nId) {
    CWnd* pKey = m_pPage->GetDlgItem(int(nId));
    ASSERT_NE(nullptr, pKey);
    testkit::PostClick(pKey->GetSafeHwnd(), 5, 5);
    Pump();
  }

  // Declared before the page, so it is destroyed after it and the parent window outlives its
  // child.
  pagestest::CRecordingFrame m_frame;
  std::unique_ptr<CChildDlgNumpad> m_pPage;
  std::vector<std::string> m_calls;
};

TEST_F(DialPadPage, KeysPlayTheirToneThenGoToTheDialBox) {
  // The four ids are the keys 5, *, 0 and #, in that order.
  ClickKey(1008);
  ClickKey(1013);
  ClickKey(1003);
  ClickKey(1014);
  std::vector<std::string> keys;
  // Messages on their way to the page may also be offered to the shortcut handler. Entries that
  // begin with "shortcut" are dropped, leaving the tone and append calls in their original order.
  for (const std::string& call : m_calls)
    if (call.rfind("shortcut", 0) != 0) keys.push_back(call);
  EXPECT_EQ((std::vector<std::string>{"tone 5", "append 5", "tone *", "append *", "tone 0", "append 0", "tone #",
                                      "append #"}),
            keys);
  pagestest::SaveScreenshot(m_frame.GetSafeHwnd(), "dial_pad");
}

TEST_F(DialPadPage, ShortcutsFirstAndThePageNeverCloses) {
  CWnd* pKey = m_pPage->GetDlgItem(1004);
  // The focus is on a key of the pad, so Enter and Escape arrive as they would while the user
  // works with the page.
  pKey->SetFocus();
  testkit::PostKey(pKey->GetSafeHwnd(), 'X');
  testkit::PostKey(pKey->GetSafeHwnd(), VK_RETURN);
  testkit::PostKey(pKey->GetSafeHwnd(), VK_ESCAPE);
  m_pPage->PostMessage(WM_CLOSE);
  Pump();
  // The codes are X (88), Enter (13) and Escape (27). The exact match also proves that none of
  // them played a tone or added text to the dial box.
  EXPECT_EQ((std::vector<std::string>{"shortcut 88", "shortcut 13", "shortcut 27"}), m_calls);
  EXPECT_TRUE(::IsWindow(m_pPage->GetSafeHwnd()));
  EXPECT_TRUE(m_pPage->IsWindowVisible());
}

TEST_F(DialPadPage, ToolTipsFromTheTable) {
  // Asks for a tooltip the way the tooltip control does. With TTF_IDISHWND set, idFrom holds a
  // window handle rather than a control id, which is how the page finds the key.
  auto ask = [&](HWND hTool, UINT nFlags, LRESULT* pHandled) {
    NMTTDISPINFOA info = {};
    info.hdr.hwndFrom = m_pPage->GetSafeHwnd();
    info.hdr.idFrom = reinterpret_cast<UINT_PTR>(hTool);
    info.hdr.code = TTN_NEEDTEXTA;
    info.uFlags = nFlags;
    char szSentinel[] = "untouched";
    // Tells two outcomes apart: an empty string means the page answered without a text, while
    // "untouched" means it left the request alone.
    info.lpszText = szSentinel;
    *pHandled = m_pPage->SendMessage(WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
    return std::string(info.lpszText ? info.lpszText : "");
  };
  LRESULT nResult = 0;
  EXPECT_EQ("The '5' digit", ask(m_pPage->GetDlgItem(1008)->GetSafeHwnd(), TTF_IDISHWND, &nResult));
  EXPECT_EQ("The hash", ask(m_pPage->GetDlgItem(1014)->GetSafeHwnd(), TTF_IDISHWND, &nResult));
  EXPECT_EQ("", ask(m_pPage->GetDlgItem(1382)->GetSafeHwnd(), TTF_IDISHWND, &nResult));  // no entry: empty
  EXPECT_EQ("untouched", ask(m_pPage->GetDlgItem(1008)->GetSafeHwnd(), 0, &nResult));  // not by handle
}

}  // namespace
