// The skinned main window and its pages: the built-in skin, a skin folder,
// a skin file and an archive keeping skin.xml in a folder; binding, layout
// by anchors, offline mode, linked pictures and the skin selection dialog.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "skin/select_skin_dlg.h"
#include "skin/skin_button.h"
#include "skin/skin_document.h"
#include "skin/skin_hyperlink.h"
#include "skin/skin_progress.h"
#include "skin/skin_static.h"
#include "skinwin.h"
#include "zip_fixture.h"

using skinwin::CTestMainWindow;
using TSkinElement = CSkinDialog::TSkinElement;

namespace {

// Converts both corners from screen to client coordinates of pParent, so rectangles taken before
// and after a move of the main window can be compared directly.
CRect WindowRectIn(CWnd* pWnd, CWnd* pParent) {
  CRect rect;
  pWnd->GetWindowRect(&rect);
  pParent->ScreenToClient(&rect);
  return rect;
}

class SkinDialogTest : public testing::Test {
 protected:
  // The application object is fetched before the window is opened. SWP_NOSIZE makes the two zero
  // sizes meaningless. The window must really be shown: IsWindowVisible, which the tests ask of
  // child controls, also needs visible ancestors. A failed ASSERT here keeps the test body from
  // running.
  void SetUp() override {
    skinwin::App();
    ASSERT_TRUE(m_window.Open());
    m_window.SetWindowPos(nullptr, 40, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    m_window.ShowWindow(SW_SHOW);
  }
  CWnd* Window(const char* pszName) { return m_window.GetSkinWindow(pszName); }
  // Gives the record inside the window rather than a copy, so a test can change it in place. A
  // name that is not found leaves nullptr; callers that use the result at once rely on the name
  // being registered.
  TSkinElement* Element(const char* pszName) {
    TSkinElement* pRecord = nullptr;
    m_window.FindSkinElement(pszName, pRecord);
    return pRecord;
  }

  // googletest builds a new fixture for each test, so no window state passes from one test to the
  // next. The skin document is a singleton and does live on.
  CTestMainWindow m_window;
};

TEST_F(SkinDialogTest, TheBuiltInSkinDescribesEveryControlOfTheWindowAndItsPages) {
  ASSERT_TRUE(m_window.ApplyResourceSkin());
  EXPECT_EQ(m_window.GetSourceKind(), int(CSkinDialog::eSourceResource));
  // The view's size with a frame but no caption (one frame height only is
  // added below, as the skin format says), and the status bar beneath.
  CRect rcWindow;
  m_window.GetWindowRect(&rcWindow);
  // Both side frames count in the width but a single one in the height. With frames of 4 pixels
  // and a status bar of 20 this gives 408 by 704.
  EXPECT_EQ(rcWindow.Width(), 400 + 2 * GetSystemMetrics(SM_CXFRAME));
  EXPECT_EQ(rcWindow.Height(), 680 + GetSystemMetrics(SM_CYFRAME) + m_window.GetStatusBarHeight());
  CRect rcClient;
  m_window.GetClientRect(&rcClient);
  // Every element the window and its pages registered was read: nothing is
  // left hidden for want of a description.
  std::vector<std::string> unread;
  // Gathers names as "view/element" instead of failing inside the loop, so one message can give
  // the count and the first culprit. The two picture types are exempt, because a skin may leave
  // them unread.
  auto collect = [&](CSkinDialog& dialog) {
    dialog.ForEachElement([&](TSkinElement& element) {
      if (!element.bRead && element.nType != eSkinImage && element.nType != eSkinOfflineImage)
        unread.push_back(dialog.GetViewName().GetString() + std::string("/") + element.strId.GetString());
    });
  };
  collect(m_window);
  for (const char* pszView : {"Start", "contacts", "numpad", "DirectCall", "Sms", "CallList", "ActiveCalls"})
    collect(*m_window.Page(pszView));
  EXPECT_TRUE(unread.empty()) << unread.size() << " unread, first " << (unread.empty() ? "" : unread[0]);
  // Buttons take their pictures' sizes; the bare elements got their bitmaps.
  CRect rcCall = WindowRectIn(Window("offhook"), &m_window);
  // A square of 44 pixels whose left edge hangs 104 pixels from the right of the client area: in a
  // client area 400 wide it runs from 296 to 340, and from 70 to 114 downwards.
  EXPECT_EQ(rcCall, CRect(rcClient.right - 104, 70, rcClient.right - 104 + 44, 114));
  EXPECT_NE(m_window.TaskBarWnd(0).hBitmap, nullptr);
  EXPECT_NE(m_window.TaskBarWnd(3).hBitmap, nullptr);
  EXPECT_EQ(m_window.TaskBarWnd(0).crFill1, RGB(248, 250, 252));
  // The lists of the pages had their colours reset.
  EXPECT_EQ(m_window.Page("CallList")->GetList()->GetResetCount(), 1);
  EXPECT_EQ(m_window.Page("ActiveCalls")->GetList()->GetResetCount(), 1);
  EXPECT_EQ(m_window.Page("contacts")->GetList()->GetResetCount(), 0);

  // From here to the progress bars the controls get sample contents, so that the screenshots below
  // show filled fields instead of blank ones.
  m_window.Credits().SetWindowText("Credit: EUR 12.50");
  m_window.FreeDays().SetWindowText("Freedays: 3");
  Window("infocombo")->SetWindowText("+44 20 7946 0958");
  // The cast is unchecked: the element of this name must have been registered with a
  // CSkinProgressCtrl. The two positions, -12 here and -35 for the other bar, lie on either side
  // of the -20 passed as third value of the range, so both cases get into the picture.
  static_cast<CSkinProgressCtrl*>(m_window.Page("ActiveCalls")->GetSkinWindow("SpeakerLevel"))->SetRange(-70, 0, -20);
  static_cast<CSkinProgressCtrl*>(m_window.Page("ActiveCalls")->GetSkinWindow("SpeakerLevel"))->SetPos(-12);
  static_cast<CSkinProgressCtrl*>(m_window.Page("ActiveCalls")->GetSkinWindow("MicLevel"))->SetRange(-70, 0, -20);
  static_cast<CSkinProgressCtrl*>(m_window.Page("ActiveCalls")->GetSkinWindow("MicLevel"))->SetPos(-35);
  // RDW_UPDATENOW paints before the call returns, and pumping the queue then handles whatever
  // messages the painting and the new texts left behind. Without both, a screenshot could catch a
  // half-painted window.
  m_window.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
  testkit::PumpPending();
  m_window.ArrangeCreditStrip();
  for (const char* pszView : {"Start", "contacts", "numpad", "DirectCall", "Sms", "CallList", "ActiveCalls"}) {
    m_window.ShowPage(pszView);
    skinwin::SaveScreenshot(&m_window, (std::string("builtin-") + pszView).c_str());
  }
  // The header is the skin's dark strip, the page white.
  EXPECT_TRUE(skinwin::Near(skinwin::ScreenPixel(&m_window, 200, 4), RGB(15, 23, 42), 16));
  // The loop above ended on ActiveCalls, so the numpad page has to be brought back before its
  // background is sampled.
  m_window.ShowPage("numpad");
  EXPECT_TRUE(skinwin::Near(skinwin::ScreenPixel(&m_window, 6, 300), RGB(255, 255, 255), 4));
}

TEST_F(SkinDialogTest, ElementsKeepTheirPlacesByAnchorsWhenTheWindowGrows) {
  ASSERT_TRUE(m_window.ApplyResourceSkin());
  m_window.ShowPage("numpad");
  // These rectangles are the positions before growth. They must be taken before SetWindowPos, as
  // the expectations below are differences from them.
  const CRect rcClose = WindowRectIn(Window("close"), &m_window);
  const CRect rcAction = WindowRectIn(Window("AddContact"), &m_window);
  const CRect rcCombo = WindowRectIn(Window("infocombo"), &m_window);
  const CRect rcPage = WindowRectIn(m_window.Page("numpad"), &m_window);
  const CRect rcVolume = WindowRectIn(Window("volume"), &m_window);
  CRect rcWindow;
  m_window.GetWindowRect(&rcWindow);
  // Grown within the 768 pixels of the test desktop.
  m_window.SetWindowPos(nullptr, 40, 0, rcWindow.Width() + 100, rcWindow.Height() + 60, SWP_NOZORDER);
  testkit::PumpPending();
  // An element held by the right edge moves by the full 100 and keeps its size and its top.
  EXPECT_EQ(WindowRectIn(Window("close"), &m_window), CRect(rcClose.left + 100, rcClose.top, rcClose.right + 100, rcClose.bottom));
  // An element held by the horizontal centre moves by half the growth, 100 / 2 = 50, and one held
  // by the bottom by the full 60.
  EXPECT_EQ(WindowRectIn(Window("AddContact"), &m_window),
            CRect(rcAction.left + 50, rcAction.top + 60, rcAction.right + 50, rcAction.bottom + 60));
  // The combo box stretches: its right edge follows the window by 100. The left edge is not
  // checked here.
  EXPECT_EQ(WindowRectIn(Window("infocombo"), &m_window).right, rcCombo.right + 100);
  EXPECT_EQ(WindowRectIn(Window("volume"), &m_window), CRect(rcVolume.left, rcVolume.top + 60, rcVolume.right, rcVolume.bottom + 60));
  const CRect rcPageNow = WindowRectIn(m_window.Page("numpad"), &m_window);
  EXPECT_EQ(rcPageNow.Width(), rcPage.Width() + 100);
  EXPECT_EQ(rcPageNow.Height(), rcPage.Height() + 60);
  // The numpad keys keep their distance to the page's centre.
  skinwin::SaveScreenshot(&m_window, "builtin-grown");
}

TEST_F(SkinDialogTest, OfflineModeHidesTheMarkedControlsAndPaintsTheNotice) {
  ASSERT_TRUE(m_window.ApplyResourceSkin());
  m_window.ShowPage("Start");
  TSkinElement* pProfile = Element("Profile");
  // Set through the record before offline mode begins, so that leaving the mode meets an element
  // its owner wants hidden. The expectation on Profile near the end depends on this flag.
  pProfile->bStayHidden = true;
  m_window.SetOfflineText("You are offline.\r\nThe connection to the server was lost.");
  m_window.EnterOfflineMode();
  EXPECT_FALSE(m_window.IsOnline());
  EXPECT_FALSE(Window("offhook")->IsWindowVisible());
  EXPECT_TRUE(Window("link.todo")->IsWindowVisible());  // not marked
  // Pages are child windows and would cover the notice painted on the main window, so they are
  // hidden before the screenshot.
  for (const char* pszView : {"Start", "numpad"}) m_window.Page(pszView)->ShowWindow(SW_HIDE);
  skinwin::SaveScreenshot(&m_window, "builtin-offline");
  m_window.LeaveOfflineMode();
  EXPECT_TRUE(Window("offhook")->IsWindowVisible());
  EXPECT_FALSE(Window("Profile")->IsWindowVisible());  // the owner keeps it hidden
  EXPECT_FALSE(Window("credits")->IsWindowVisible());  // the credit strip is the owner's to show
}

TEST_F(SkinDialogTest, AFolderSkinHidesWhatItDoesNotDescribeAndRegistersItsFont) {
  const std::string folder = skinwin::MakeFixtureSkinFolder();
  ASSERT_TRUE(m_window.ApplyFolderSkin(folder));
  EXPECT_EQ(m_window.GetSourceKind(), int(CSkinDialog::eSourceFolder));
  CSkinDocument& document = CSkinDocument::GetInstance();
  EXPECT_EQ(document.GetVersion(), 1);
  EXPECT_EQ(document.GetRegisteredFontCount(), 1u);
  // Undescribed controls are hidden; a button without a picture is a plain one.
  EXPECT_FALSE(Window("close")->IsWindowVisible());
  EXPECT_FALSE(Window("show.start")->IsWindowVisible());
  EXPECT_TRUE(Window("offhook")->IsWindowVisible());
  // The same button measures 44 by 44 in the built-in skin, so the size of 40 proves that the
  // picture of this folder was taken.
  EXPECT_EQ(WindowRectIn(Window("offhook"), &m_window).Size(), CSize(40, 40));
  CWnd* pOnhook = Window("onhook");
  // The button type is a number in the low bits of the style, not a set of flags, so it has to be
  // masked out and compared as a whole. A plain test of the BS_OWNERDRAW bits would also react to
  // other types that share some of them.
  EXPECT_NE(pOnhook->GetStyle() & BS_TYPEMASK, DWORD(BS_OWNERDRAW));
  CRect rcClient;
  m_window.GetClientRect(&rcClient);
  // Without a picture to give a size, the button has the rectangle of its description: 80 wide and
  // 26 high, ending 20 pixels before the right edge.
  EXPECT_EQ(WindowRectIn(pOnhook, &m_window), CRect(rcClient.right - 100, 80, rcClient.right - 20, 106));
  // The page's label uses the skin's own font, registered from its file.
  auto* pInfo = m_window.Page("numpad")->GetSkinWindow("numpad.info");
  LOGFONT logFont = {};
  pInfo->GetFont()->GetLogFont(&logFont);
  // Windows matches font face names without regard to case, so the comparison ignores it too.
  EXPECT_EQ(_stricmp(logFont.lfFaceName, skinwin::kFixtureFontFace), 0) << logFont.lfFaceName;
  // A negative lfHeight asks for a character height of 13 pixels, not for a cell height that
  // includes internal leading.
  EXPECT_EQ(logFont.lfHeight, -13);
  m_window.ShowPage("numpad");
  m_window.Credits().SetWindowText("Credit: 5.00");
  skinwin::SaveScreenshot(&m_window, "fixture-main");
  // The tiled background: the tile's two colours alternate every 8 pixels.
  EXPECT_TRUE(skinwin::Near(skinwin::ScreenPixel(&m_window, 4, 124), RGB(220, 230, 255), 2));
  EXPECT_TRUE(skinwin::Near(skinwin::ScreenPixel(&m_window, 12, 124), RGB(200, 215, 250), 2));
  // Loading another skin removes the fonts of this one.
  ASSERT_TRUE(m_window.ApplyResourceSkin());
  EXPECT_EQ(document.GetRegisteredFontCount(), 0u);
  // The button hidden for want of a description comes back once a skin describes it again; hiding
  // is not permanent.
  EXPECT_TRUE(Window("close")->IsWindowVisible());
}

TEST_F(SkinDialogTest, LinkedPicturesShowTheHandAndOpenOnlyWebAddresses) {
  // Addresses recorded by an earlier test are dropped, otherwise WaitFor below could succeed
  // without the click.
  skinwin::UrlRecorder().Clear();
  ASSERT_TRUE(m_window.ApplyFolderSkin(skinwin::MakeFixtureSkinFolder()));
  testkit::PumpPending();
  TSkinElement* pBanner = Element("a-banner");
  ASSERT_NE(pBanner, nullptr);
  // Paints at once, so that rcCurrent is read after the banner has been drawn with its final
  // place.
  m_window.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(pBanner->rcCurrent, CRect(10, 10, 160, 34));
  // The point lies inside the banner, which spans 10 to 160 across and 10 to 34 down. It is turned
  // into screen coordinates for the cursor, while the button message further down takes the client
  // coordinates as they are.
  POINT point = {40, 20};
  m_window.ClientToScreen(&point);
  ASSERT_TRUE(testkit::MoveCursor(point.x, point.y));
  // WM_SETCURSOR carries a hit-test code and a mouse message but no position, which is why the
  // real cursor had to be moved first. Sending it directly avoids waiting for the system to do so.
  m_window.SendMessage(WM_SETCURSOR, WPARAM(m_window.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_HAND));
  m_window.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 20));
  EXPECT_TRUE(skinwin::UrlRecorder().WaitFor("https://example.org/skin"));
  // A file URL, a bare path, a script and a mail address are all refused; the https address is
  // accepted although it stands in quotation marks.
  const struct {
    const char* pszUrl;
    bool bOpens;
  } aLinks[] = {{"file:///c:/windows/notepad.exe", false}, {"c:\\windows\\notepad.exe", false},
                {"javascript:alert(1)", false},          {"mailto:someone@example.org", false},
                {"\"https://example.org/quoted\"", true}};
  for (const auto& link : aLinks) EXPECT_EQ(OpenSkinLink(link.pszUrl), link.bOpens) << link.pszUrl;
}

TEST_F(SkinDialogTest, ArchivesFromFilesWithTheSkinInAFolder) {
  // The built-in skin as a skin file.
  char szTemp[MAX_PATH];
  GetTempPathA(MAX_PATH, szTemp);
  // GetTempPathA returns a path that ends with a backslash, so the file name is appended without a
  // separator.
  const std::string copy = std::string(szTemp) + "phonaro-builtin-copy.skin";
  // FALSE lets the copy replace one left by an earlier run.
  ASSERT_TRUE(CopyFileA(skinwin::BuiltInSkinZipPath().c_str(), copy.c_str(), FALSE));
  ASSERT_TRUE(m_window.ApplyArchiveSkin(copy));
  EXPECT_EQ(m_window.GetSourceKind(), int(CSkinDialog::eSourceArchive));
  EXPECT_TRUE(GetSkinArchiveFolder().IsEmpty());
  HBITMAP hSplash = nullptr;
  EXPECT_TRUE(CSkinDocument::GetInstance().LoadImage("Splash.bmp", nullptr, &hSplash));
  // LoadImage hands the bitmap over to the caller, who has to delete it. The check covers the case
  // that the expectation above failed.
  if (hSplash) DeleteObject(hSplash);

  // An archive whose skin.xml lies in the folder myskin, its pictures beside it.
  const std::string folder = skinwin::MakeFixtureSkinFolder();
  std::vector<skintest::TZipItem> items;
  for (const char* pszName : {"skin.xml", "tile.bmp", "banner.bmp", "key.bmp", "corner.png"}) {
    std::ifstream file(folder + "\\" + pszName, std::ios::binary);
    skintest::TZipItem item;
    // Names inside a zip archive use forward slashes, whereas the folder read from takes a
    // backslash.
    item.name = std::string("myskin/") + pszName;
    item.data.assign(std::istreambuf_iterator<char>(file), {});
    // Stored compressed, so the test passes through decompression as well as the search for the
    // folder.
    item.bDeflate = true;
    items.push_back(item);
  }
  const auto zip = skintest::MakeZip(items);
  const std::string path = std::string(szTemp) + "phonaro-folder.zip";
  skinwin::WriteBytes(path, zip.data(), zip.size());
  ASSERT_TRUE(m_window.ApplyArchiveSkin(path));
  EXPECT_STREQ(GetSkinArchiveFolder().GetString(), "myskin/");
  EXPECT_EQ(WindowRectIn(Window("offhook"), &m_window).Size(), CSize(40, 40));
  CGdiImage image;
  // Asked for by its bare name although the archive holds "myskin/corner.png": the folder found
  // with skin.xml applies to pictures too.
  EXPECT_TRUE(CSkinDocument::GetInstance().LoadImage("corner.png", &image));
  EXPECT_EQ(image.GetWidth(), 32u);
  ASSERT_TRUE(m_window.ApplyResourceSkin());
  EXPECT_TRUE(GetSkinArchiveFolder().IsEmpty());
  // A skin that cannot be opened leaves reset records and fails.
  EXPECT_FALSE(m_window.LoadSkinFromZip((path + ".missing").c_str()));
  // The built-in skin applied just before had read this element, so a false flag shows that the
  // failed load reset the records rather than leaving the earlier ones.
  EXPECT_FALSE(Element("offhook")->bRead);
}

// The skin selection dialog with an owner that records what it is asked.
class CChoiceOwner : public ISkinChoiceOwner {
 public:
  // Returns a reference to the member, so what the dialog writes into the choice can be inspected
  // by the test after DoModal.
  TSkinChoice& GetSkinChoice() override { return m_choice; }
  void LoadSkin(bool bRunningWindow) override {
    ++m_nLoads;
    EXPECT_TRUE(bRunningWindow);
  }
  TSkinChoice m_choice;
  int m_nLoads = 0;
};

TEST(SelectSkinDialog, TypingAPathChoosesAFolderAndApplyStoresTheChoice) {
  CWinApp& app = skinwin::App();
  // A null entry name deletes the whole section. A choice stored by an earlier run would otherwise
  // decide which radio button is checked at the start.
  app.WriteProfileString("ActiveSkin", nullptr, nullptr);
  CChoiceOwner owner;
  CSelectSkinDlg dialog(nullptr, &owner);
  testkit::CUiScript script;
  HWND hDialog = nullptr;
  // DoModal blocks the test, so the steps are queued beforehand and run while the dialog is open.
  // This first one finds the dialog and keeps its handle for the others, which share the variable
  // by reference.
  script.Then([&] { return (hDialog = testkit::FindOwnWindow("Select skin")) != nullptr; })
      .Then([&] {
        EXPECT_EQ(IsDlgButtonChecked(hDialog, CSelectSkinDlg::kBuiltInRadio), UINT(BST_CHECKED));
        // Setting the text makes the edit control notify the dialog, as typing would. The effect
        // on the radio buttons is checked in the next step.
        SetDlgItemTextA(hDialog, CSelectSkinDlg::kPathEdit, "C:\\skins\\dark");
        return true;
      })
      .Then([&] {
        EXPECT_EQ(IsDlgButtonChecked(hDialog, CSelectSkinDlg::kFolderRadio), UINT(BST_CHECKED));
        skinwin::SaveScreenshot(CWnd::FromHandle(hDialog), "select-skin");
        // SendMessage returns after the dialog has handled the button, so the choice is applied
        // before the closing step runs.
        SendMessageA(hDialog, WM_COMMAND, MAKEWPARAM(CSelectSkinDlg::kApply, BN_CLICKED),
                     LPARAM(GetDlgItem(hDialog, CSelectSkinDlg::kApply)));
        return true;
      })
      .Then([&] {
        // Posted rather than sent, so that the dialog's own message loop ends it after this step
        // has returned.
        PostMessageA(hDialog, WM_COMMAND, IDCANCEL, 0);
        return true;
      });
  script.Start();
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(script.Finished()) << "step " << script.FailedStep();
  // Applied and stored, although the dialog was then cancelled; the
  // built-in list names its one skin, which stays selected.
  EXPECT_EQ(owner.m_nLoads, 1);
  EXPECT_STREQ(owner.m_choice.strPath.GetString(), "C:\\skins\\dark");
  EXPECT_EQ(owner.m_choice.nSourceKind, 2);
  EXPECT_EQ(owner.m_choice.nInternalSkin, 0);
  EXPECT_STREQ(app.GetProfileString("ActiveSkin", "sSkinSource", "").GetString(), "C:\\skins\\dark");
  EXPECT_EQ(app.GetProfileInt("ActiveSkin", "iSkinSource", 0), 2u);
  // The default of -1 differs from the expected 0, so the test can tell a stored zero from a
  // missing entry. The same holds for the default 0 against 2 in the line above.
  EXPECT_EQ(int(app.GetProfileInt("ActiveSkin", "iInternalSkin", -1)), 0);
}

}  // namespace
