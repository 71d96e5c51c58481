// The wizard sheet's extra buttons and texts, the gradient title, the
// separator, the nudger, the inserted key presses, and the tray icon
// locator against a stand-in shell made of real windows and a real toolbar.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <deque>
#include <string>
#include <vector>

#include "shell/resourcestrings.h"
#include "ui/gradienttitle.h"
#include "ui/keypress.h"
#include "ui/mypropertysheet.h"
#include "ui/nudger.h"
#include "ui/separator.h"
#include "ui/trayiconposition.h"
#include "ui/uires.h"
#include "ui_test_res.h"
#include "uitest.h"

namespace {

using testkit::PumpUntil;
using uitest::CTestFrame;

class CWizardPage : public CPropertyPage {
 public:
  CWizardPage() : CPropertyPage(IDD_TEST_WIZARD_PAGE) {}
  std::vector<UINT> m_commands;

 protected:
  void OnExtra(UINT nID) { m_commands.push_back(nID); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CWizardPage, CPropertyPage)
  ON_COMMAND_RANGE(CMyPropertySheet::eResendButton, CMyPropertySheet::eHelpButton, OnExtra)
END_MESSAGE_MAP()

TEST(WizardSheet, ExtraButtonsAndButtonTexts) {
  CTestFrame frame;
  ASSERT_TRUE(frame.Open("Owner", 100, 50, 600, 40));
  CWizardPage page;
  CMyPropertySheet sheet;
  sheet.AddPage(&page);
  sheet.SetWizardMode();
  sheet.SetTitle("Caller-ID verification");
  int nContact = 0;
  sheet.SetFlag(true);
  sheet.SetWizardData(2, nullptr, &frame, &nContact, "+4930123456", 3, "by voice call");
  EXPECT_FALSE(sheet.GetFlag());
  EXPECT_EQ(&nContact, sheet.GetContact());
  EXPECT_EQ(CString("+4930123456"), sheet.GetNumber());
  EXPECT_EQ(3, sheet.GetNumberType());
  ASSERT_TRUE(sheet.Create(&frame));
  sheet.SetWindowPos(nullptr, 60, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  sheet.ShowWindow(SW_SHOW);

  // Showing a button that was never added does nothing.
  EXPECT_EQ(0, sheet.ShowResendButton(SW_SHOW));
  EXPECT_EQ(nullptr, sheet.GetDlgItem(CMyPropertySheet::eResendButton));

  sheet.AddHelpButton();
  CWnd* pHelp = sheet.GetDlgItem(CMyPropertySheet::eHelpButton);
  ASSERT_NE(nullptr, pHelp);
  sheet.AddHelpButton();
  EXPECT_EQ(pHelp->m_hWnd, sheet.GetDlgItem(CMyPropertySheet::eHelpButton)->m_hWnd);
  int nHelpButtons = 0;
  for (CWnd* pChild = sheet.GetTopWindow(); pChild; pChild = pChild->GetNextWindow())
    if (pChild->GetDlgCtrlID() == CMyPropertySheet::eHelpButton) ++nHelpButtons;
  EXPECT_EQ(1, nHelpButtons);

  // The texts come from the string table; the buttons sit where the table says.
  sheet.AddResendButton();
  CString strText;
  sheet.GetDlgItem(CMyPropertySheet::eResendButton)->GetWindowText(strText);
  EXPECT_EQ(LoadResourceString(IDS_WIZARD_RESEND), strText);
  EXPECT_EQ(CString("Resend"), strText);
  CRect rcResend;
  sheet.GetDlgItem(CMyPropertySheet::eResendButton)->GetWindowRect(&rcResend);
  sheet.ScreenToClient(&rcResend);
  EXPECT_EQ(CRect(10, 265, 105, 288), rcResend);
  EXPECT_NE(0, sheet.ShowResendButton(SW_HIDE));
  EXPECT_FALSE(sheet.GetDlgItem(CMyPropertySheet::eResendButton)->IsWindowVisible());
  sheet.AddCodeReceivedButton();
  sheet.GetDlgItem(CMyPropertySheet::eCodeReceivedButton)->GetWindowText(strText);
  EXPECT_EQ(CString("I've already received a code"), strText);

  sheet.SetNextText("Send code");
  sheet.GetDlgItem(12324)->GetWindowText(strText);
  EXPECT_EQ(CString("Send code"), strText);
  sheet.SetCancelText("Not now");
  sheet.GetDlgItem(IDCANCEL)->GetWindowText(strText);
  EXPECT_EQ(CString("Not now"), strText);
  uitest::SaveScreenshot(&sheet, "wizard-sheet");

  // The extra buttons' commands reach the active page.
  sheet.GetDlgItem(CMyPropertySheet::eCodeReceivedButton)->SendMessage(BM_CLICK);
  pHelp->SendMessage(BM_CLICK);
  EXPECT_EQ((std::vector<UINT>{CMyPropertySheet::eCodeReceivedButton, CMyPropertySheet::eHelpButton}), page.m_commands);
  sheet.DestroyWindow();
}

TEST(WindowHelpers, GradientTitleAndSeparator) {
  CTestFrame frame;
  ASSERT_TRUE(frame.Open("Helpers", 300, 140));
  // Attached to statics as a dialog template makes them.
  CStatic titleStatic, emptyStatic, lineStatic, vertStatic;
  ASSERT_TRUE(titleStatic.Create("Sound", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_CENTERIMAGE, CRect(10, 10, 290, 34),
                                 &frame, 1));
  ASSERT_TRUE(emptyStatic.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 40, 290, 50), &frame, 2));
  ASSERT_TRUE(lineStatic.Create("Group", WS_CHILD | WS_VISIBLE | SS_CENTER, CRect(10, 70, 290, 90), &frame, 3));
  ASSERT_TRUE(vertStatic.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 95, 20, 135), &frame, 4));
  CGradientTitle title, empty;
  CSeparator line, vertical;
  ASSERT_TRUE(title.SubclassWindow(titleStatic.UnsubclassWindow()));
  ASSERT_TRUE(empty.SubclassWindow(emptyStatic.UnsubclassWindow()));
  ASSERT_TRUE(line.SubclassWindow(lineStatic.UnsubclassWindow()));
  ASSERT_TRUE(vertical.SubclassWindow(vertStatic.UnsubclassWindow()));
  EXPECT_EQ(DWORD(SS_OWNERDRAW), title.GetStyle() & SS_TYPEMASK);

  // The gradient runs from the highlight colour to the button face.
  EXPECT_TRUE(uitest::Near(GetSysColor(COLOR_HIGHLIGHT), uitest::ScreenPixel(&empty, 1, 5), 8));
  EXPECT_TRUE(uitest::Near(GetSysColor(COLOR_BTNFACE), uitest::ScreenPixel(&empty, 278, 5), 8));
  // Some of the title's text in the highlight-text colour.
  int nTextPixels = 0;
  for (int x = 10; x < 60; ++x)
    for (int y = 2; y < 22; ++y) nTextPixels += uitest::ScreenPixel(&title, x, y) == GetSysColor(COLOR_HIGHLIGHTTEXT);
  EXPECT_GT(nTextPixels, 20);

  // The separator: an etched line, interrupted by its centred text.
  EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), uitest::ScreenPixel(&line, 5, 10));
  EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), uitest::ScreenPixel(&line, 5, 11));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), uitest::ScreenPixel(&line, 140, 10));
  // Narrower than high: a vertical line at half the width.
  EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), uitest::ScreenPixel(&vertical, 5, 20));
  EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), uitest::ScreenPixel(&vertical, 6, 20));
  uitest::SaveScreenshot(&frame, "title-and-separator");

  EXPECT_EQ(UINT(DT_SINGLELINE | DT_RIGHT | DT_NOPREFIX | DT_EXPANDTABS),
            CGradientTitle::TextFormat(SS_RIGHT | SS_NOPREFIX, "a\tb"));
  EXPECT_EQ(UINT(DT_SINGLELINE | DT_WORD_ELLIPSIS | DT_END_ELLIPSIS), CGradientTitle::TextFormat(SS_ENDELLIPSIS, "x"));
}

TEST(WindowHelpers, NudgeShakesAndPutsTheWindowBack) {
  CTestFrame frame;
  ASSERT_TRUE(frame.Open("Chat", 200, 100, 300, 200));
  CRect rcBefore;
  frame.GetWindowRect(&rcBefore);
  CNudger nudger(&frame);
  nudger.Nudge(7);
  EXPECT_TRUE(nudger.IsShaking());
  bool bMoved = false, bWithin = true;
  EXPECT_TRUE(PumpUntil([&] {
    CRect rect;
    frame.GetWindowRect(&rect);
    bMoved |= rect.TopLeft() != rcBefore.TopLeft();
    bWithin &= std::abs(rect.left - rcBefore.left) <= 7 && std::abs(rect.top - rcBefore.top) <= 7;
    return !nudger.IsShaking();
  }));
  EXPECT_TRUE(bMoved);
  EXPECT_TRUE(bWithin);
  CRect rcAfter;
  frame.GetWindowRect(&rcAfter);
  EXPECT_EQ(rcBefore, rcAfter);

  // A maximised window is left alone; an amplitude below 1 shakes by 1.
  frame.ShowWindow(SW_MAXIMIZE);
  nudger.Nudge(7);
  EXPECT_FALSE(nudger.IsShaking());
  frame.ShowWindow(SW_RESTORE);
  nudger.Nudge(0);
  EXPECT_TRUE(PumpUntil([&] { return !nudger.IsShaking(); }));
}

TEST(WindowHelpers, KeyPressesAreInserted) {
  EXPECT_EQ(2u, PressKey(VK_SHIFT));
  EXPECT_EQ(1u, KeyDown(VK_SHIFT));
  EXPECT_EQ(1u, KeyUp(VK_SHIFT));
}

// ---------------------------------------------------------------------------
// A stand-in shell: a taskbar window, its notification area and a real
// toolbar whose buttons carry notification entries, as the shell's do.

struct TTrayEntry {
  HWND hWnd;
  UINT uID;
};

class CStandInShell {
 public:
  static constexpr const char* kShellClass = "PhonaroTestTrayWnd";

  CStandInShell() {
    RegisterClassNamed(kShellClass);
    RegisterClassNamed("TrayNotifyWnd");
    m_hShell = CreateWindowExA(0, kShellClass, "", WS_POPUP | WS_VISIBLE, 600, 700, 400, 40, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    m_hNotify = CreateWindowExA(0, "TrayNotifyWnd", "", WS_CHILD | WS_VISIBLE, 200, 4, 190, 32, m_hShell, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    m_hToolbar = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_NORESIZE |
                                     CCS_NOPARENTALIGN | CCS_NODIVIDER,
                                 10, 2, 170, 28, m_hNotify, nullptr, GetModuleHandleA(nullptr), nullptr);
    SendMessageA(m_hToolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  }
  ~CStandInShell() { DestroyWindow(m_hShell); }

  void AddIcon(HWND hOwner, UINT uID, bool bHidden) {
    m_entries.push_back(TTrayEntry{hOwner, uID});
    TBBUTTON button = {};
    button.iBitmap = I_IMAGENONE;
    button.idCommand = int(m_entries.size());
    button.fsState = BYTE(TBSTATE_ENABLED | (bHidden ? TBSTATE_HIDDEN : 0));
    button.dwData = reinterpret_cast<DWORD_PTR>(&m_entries.back());
    button.iString = -1;
    SendMessageA(m_hToolbar, TB_ADDBUTTONS, 1, reinterpret_cast<LPARAM>(&button));
  }
  CRect ButtonRect(int nIndex) const {
    CRect rect;
    SendMessageA(m_hToolbar, TB_GETITEMRECT, WPARAM(nIndex), reinterpret_cast<LPARAM>(&rect));
    MapWindowPoints(m_hToolbar, HWND_DESKTOP, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  }
  HWND Toolbar() const { return m_hToolbar; }

 private:
  static void RegisterClassNamed(const char* pszClass) {
    WNDCLASSA wc = {};
    if (GetClassInfoA(GetModuleHandleA(nullptr), pszClass, &wc)) return;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = pszClass;
    RegisterClassA(&wc);
  }

  HWND m_hShell, m_hNotify, m_hToolbar;
  std::deque<TTrayEntry> m_entries;  // the buttons point into it
};

TEST(TrayIconPosition, FindsTheIconsButtonOrFallsBack) {
  CTestFrame frame;
  ASSERT_TRUE(frame.Open("Main window", 100, 50, 40, 40));
  POINT point = {};
  CTrayIconPosition uninitialised;
  EXPECT_EQ(-1, uninitialised.GetPosition(point));
  // The values the locating path does not consult start as documented and
  // take what their setters give.
  int anTuning[3] = {};
  uninitialised.GetTuningValues(anTuning[0], anTuning[1], anTuning[2]);
  EXPECT_EQ((std::vector<int>{60, 30, 10}), std::vector<int>(anTuning, anTuning + 3));
  uninitialised.SetTuningValues(5, 6, 7);
  uninitialised.GetTuningValues(anTuning[0], anTuning[1], anTuning[2]);
  EXPECT_EQ((std::vector<int>{5, 6, 7}), std::vector<int>(anTuning, anTuning + 3));
  EXPECT_EQ(3, uninitialised.GetDetectionMode());
  EXPECT_EQ(0, uninitialised.GetLastLocated());
  EXPECT_GE(uninitialised.GetOsVersion().dwMajorVersion, 5u);

  // No shell: nothing to ask.
  CTrayIconPosition noShell("PhonaroNoSuchShell");
  noShell.Initialize(frame.m_hWnd, 100);
  EXPECT_EQ(0, noShell.GetPosition(point));

  CStandInShell shell;
  CTrayIconPosition locator(CStandInShell::kShellClass);
  locator.Initialize(frame.m_hWnd, 100);
  EXPECT_EQ(shell.Toolbar(), locator.FindNotifyArea());
  // An empty toolbar cannot be read.
  EXPECT_EQ(0, locator.GetPosition(point));

  // Other programs' icons first, then the program's own (its id is not compared).
  CTestFrame other;
  ASSERT_TRUE(other.Open("Other program", 50, 30, 200, 40));
  shell.AddIcon(other.m_hWnd, 100, false);
  shell.AddIcon(frame.m_hWnd, 7, false);
  ASSERT_EQ(1, locator.GetPosition(point));
  const CRect rcButton = shell.ButtonRect(1);
  EXPECT_EQ(CPoint(rcButton.left + 4, rcButton.top + 6), CPoint(point));

  // Hidden by the shell: the notification area's rectangle.
  CStandInShell hiddenShell;
  hiddenShell.AddIcon(frame.m_hWnd, 100, true);
  CTrayIconPosition hiddenLocator(CStandInShell::kShellClass);
  hiddenLocator.Initialize(frame.m_hWnd, 100);
  CRect rcToolbar;
  GetWindowRect(hiddenLocator.FindNotifyArea(), &rcToolbar);
  ASSERT_EQ(1, hiddenLocator.GetPosition(point));
  EXPECT_EQ(CPoint(rcToolbar.left + 4, rcToolbar.top + 6), CPoint(point));
}

}  // namespace
