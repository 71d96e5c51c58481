// The skinned controls on a dialog of their own, skinned by the fixture
// skin's view "controls": pictures, texts, hover and press of buttons, the
// input switch of edits, static texts, slider and level meter, the list's
// colours, rows and links, radio and combo box colours, and view images.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/applog.h"
#include "base/identity.h"
#include "skin/skin_browser.h"
#include "skin/skin_button.h"
#include "skin/skin_document.h"
#include "skin/skin_edit.h"
#include "skin/skin_image.h"
#include "skin/skin_list_ctrl.h"
#include "skin/skin_progress.h"
#include "skin/skin_radio.h"
#include "skin/skin_static.h"
#include "skin_test_res.h"
#include "skinwin.h"

namespace {

class CControlsDialog : public CSkinDialog {
 public:
  CControlsDialog() : CSkinDialog(IDD_TEST_CONTROLS, false, nullptr) {}
  ~CControlsDialog() override {
    if (auto* pList = List()) pList->DeleteAllItemsWithData();
    if (GetSafeHwnd()) DestroyWindow();
  }
  CSkinButton2* Button() { return static_cast<CSkinButton2*>(GetSkinWindow("ctrl.button")); }
  CSkinEdit* Edit() { return static_cast<CSkinEdit*>(GetSkinWindow("ctrl.edit")); }
  CSkinListCtrl* List() { return static_cast<CSkinListCtrl*>(GetSkinWindow("ctrl.list")); }
  CSkinProgressCtrl* Meter() { return static_cast<CSkinProgressCtrl*>(GetSkinWindow("ctrl.progress")); }

 protected:
  BOOL OnInitDialog() override {
    CSkinDialog::OnInitDialog();
    SetViewName("controls");
    const skinwin::TBinding kBindings[] = {
        {eSkinButton, "ctrl.button", IDC_CTRL_BUTTON},    {eSkinButton, "ctrl.plain", IDC_CTRL_BUTTON2},
        {eSkinEditBox, "ctrl.edit", IDC_CTRL_EDIT},       {eSkinStatic, "ctrl.static", IDC_CTRL_STATIC},
        {eSkinStaticV2, "ctrl.staticv2", IDC_CTRL_STATICV2}, {eSkinSlider, "ctrl.slider", IDC_CTRL_SLIDER},
        {eSkinProgress, "ctrl.progress", IDC_CTRL_PROGRESS}, {eSkinList, "ctrl.list", IDC_CTRL_LIST},
        {eSkinRadio, "ctrl.radio", IDC_CTRL_RADIO},       {eSkinComboBox, "ctrl.combo", IDC_CTRL_COMBO},
        {eSkinComboBoxV2, "ctrl.combov2", IDC_CTRL_COMBOV2}, {eSkinDateTime, "ctrl.date", IDC_CTRL_DATE},
        {eSkinHyperlink, "ctrl.link", IDC_CTRL_LINK},
    };
    for (const auto& binding : kBindings)
      EXPECT_NE(SubclassSkinControl(binding.nType, binding.pszName, binding.nControlId), nullptr) << binding.pszName;
    return TRUE;
  }
  void OnOK() override {}
  void OnCancel() override {}
};

class SkinControlsTest : public testing::Test {
 protected:
  void SetUp() override {
    skinwin::App();
    ASSERT_TRUE(m_dialog.Create(IDD_TEST_CONTROLS, nullptr));
    m_dialog.SetWindowPos(nullptr, 500, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ASSERT_TRUE(m_dialog.LoadSkinFromFolder(skinwin::MakeFixtureSkinFolder().c_str()));
    m_dialog.ApplySkin();
    m_dialog.ShowWindow(SW_SHOW);
    testkit::PumpPending();
  }
  CRect RectOf(CWnd* pWnd) {
    CRect rect;
    pWnd->GetWindowRect(&rect);
    m_dialog.ScreenToClient(&rect);
    return rect;
  }

  CControlsDialog m_dialog;
};

TEST_F(SkinControlsTest, ButtonsDrawTheirPicturesTextsAndStates) {
  CSkinButton2* pButton = m_dialog.Button();
  ASSERT_TRUE(pButton->HasImages());
  EXPECT_EQ(RectOf(pButton), CRect(10, 40, 50, 80));
  // The magenta corners show the dialog's background; the round key is green.
  EXPECT_TRUE(skinwin::Near(skinwin::ScreenPixel(&m_dialog, 11, 41), RGB(255, 247, 230), 8));
  EXPECT_TRUE(skinwin::Near(skinwin::ScreenPixel(&m_dialog, 14, 60), RGB(30, 140, 60), 8));
  // Text "OK", centred, drawn: the extent is known after a drawing.
  EXPECT_GT(pButton->GetTextExtent().Width(), 0);
  // Hover: entering the button sets the flag (its hover colour differs).
  POINT point = {30, 60};
  pButton->ClientToScreen(&point);
  point = {point.x - 10, point.y - 40};
  ASSERT_TRUE(testkit::MoveCursor(point.x, point.y));
  pButton->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
  EXPECT_TRUE(pButton->IsHovering());
  pButton->SendMessage(WM_MOUSELEAVE);
  EXPECT_FALSE(pButton->IsHovering());
  // Without a pressed picture a press moves the button by one pixel and back.
  pButton->SetSelected(true);
  pButton->UpdateWindow();
  testkit::PumpPending();
  EXPECT_TRUE(pButton->IsMoved());
  EXPECT_EQ(RectOf(pButton).TopLeft(), CPoint(11, 41));
  pButton->SetSelected(false);
  pButton->UpdateWindow();
  testkit::PumpPending();
  EXPECT_FALSE(pButton->IsMoved());
  EXPECT_EQ(RectOf(pButton).TopLeft(), CPoint(10, 40));
  // A button without a picture is the system's push button, sized by the skin.
  CWnd* pPlain = m_dialog.GetSkinWindow("ctrl.plain");
  EXPECT_NE(pPlain->GetStyle() & BS_TYPEMASK, DWORD(BS_OWNERDRAW));
  EXPECT_EQ(RectOf(pPlain), CRect(60, 40, 130, 64));
}

TEST_F(SkinControlsTest, TheEditIgnoresInputWhileSwitchedOff) {
  CSkinEdit* pEdit = m_dialog.Edit();
  EXPECT_EQ(pEdit->GetBkColor(), RGB(224, 255, 224));
  EXPECT_TRUE(pEdit->GetExStyle() & WS_EX_CLIENTEDGE);  // border="yes"
  LOGFONT logFont = {};
  pEdit->GetFont()->GetLogFont(&logFont);
  EXPECT_EQ(_stricmp(logFont.lfFaceName, skinwin::kFixtureFontFace), 0) << logFont.lfFaceName;
  pEdit->SendMessage(WM_CHAR, 'a', 0);
  pEdit->SetHighlight(false);
  pEdit->SendMessage(WM_CHAR, 'b', 0);
  pEdit->SendMessage(WM_PASTE);
  CString strText;
  pEdit->GetWindowText(strText);
  EXPECT_STREQ(strText.GetString(), "a");
  pEdit->SetHighlight(true);
  pEdit->SendMessage(WM_CHAR, 'c', 0);
  pEdit->GetWindowText(strText);
  EXPECT_STREQ(strText.GetString(), "ac");
}

TEST_F(SkinControlsTest, StaticsSliderAndMeterTakeTheSkin) {
  auto* pStatic = static_cast<CSkinStatic*>(m_dialog.GetSkinWindow("ctrl.static"));
  EXPECT_EQ(pStatic->GetTextColor(), RGB(0, 0, 128));
  // A slider asked to run top to bottom runs bottom to top: a trackbar
  // cannot show the other.
  auto* pSlider = static_cast<CSkinSliderCtrl*>(m_dialog.GetSkinWindow("ctrl.slider"));
  EXPECT_EQ(pSlider->GetOrientation(), 4);
  EXPECT_TRUE(pSlider->GetStyle() & TBS_VERT);
  CSkinProgressCtrl* pMeter = m_dialog.Meter();
  EXPECT_EQ(pMeter->GetOrientation(), 2);
  EXPECT_EQ(pMeter->GetColorCount(), 2);
  pMeter->SetRange(-70, 0, -20);
  pMeter->SetPos(0);
  EXPECT_DOUBLE_EQ(pMeter->GetLevel(), 150.0);
  pMeter->SetPos(-70);
  // The fall: ten steps of 10 ms down to the new level.
  EXPECT_TRUE(testkit::PumpUntil([&] { return pMeter->GetLevel() < 1e-9; }));
  pMeter->SetPos(-45);  // rises at once: 25 of 70 units over 150 pixels
  EXPECT_NEAR(pMeter->GetLevel(), 25.0 * 150 / 70, 1e-9);
  // The right-to-left meter: solid first colour at the right, gradient
  // towards the level, background beyond it.
  const CRect rcMeter = RectOf(pMeter);
  EXPECT_TRUE(skinwin::Near(skinwin::ScreenPixel(&m_dialog, rcMeter.right - 2, rcMeter.top + 4), RGB(0, 255, 0), 12));
  EXPECT_TRUE(skinwin::Near(skinwin::ScreenPixel(&m_dialog, rcMeter.left + 2, rcMeter.top + 4), RGB(255, 255, 255), 4));
}

TEST_F(SkinControlsTest, TheListPaintsItsRowsAndSendsItsLinks) {
  CSkinListCtrl* pList = m_dialog.List();
  EXPECT_EQ(pList->GetColorPairCount(), 2);
  EXPECT_EQ(pList->GetItemHeight(), 40);
  EXPECT_TRUE(pList->GetStyle() & LVS_NOCOLUMNHEADER);
  pList->InsertColumn(0, "Name", LVCFMT_LEFT, 150);
  EXPECT_EQ(pList->AddItem(0, "Anna Schmidt\r\nToday 09:41\r\nmore info"), 0);
  EXPECT_EQ(pList->AddItem(1, "Ben Carter"), 1);
  EXPECT_EQ(pList->AddItem(2, "Chloe Martin\r\nMissed call"), 2);
  pList->ShowExtraLink(2);
  pList->SetItemValue(1, 42);
  EXPECT_EQ(pList->GetItemValue(1), 42u);
  pList->SetLinkMessages(m_dialog.m_hWnd, WM_APP + 1, WM_APP + 2);
  // Applied again now that it has a column: its width is kept for the layout.
  m_dialog.ApplySkin();
  ASSERT_EQ(pList->GetInitialColumnWidths().size(), 1u);
  skinwin::SaveScreenshot(&m_dialog, "fixture-controls");
  // Rows alternate their two backgrounds, and the bands go on below the rows.
  const CRect rcList = RectOf(pList);
  EXPECT_TRUE(skinwin::Near(skinwin::ScreenPixel(&m_dialog, rcList.left + 190, rcList.top + 40 * 2 + 20), RGB(255, 255, 255), 4));
  EXPECT_TRUE(skinwin::Near(skinwin::ScreenPixel(&m_dialog, rcList.left + 190, rcList.top + 40 * 3 + 20), RGB(238, 244, 255), 4));
  // Deleting rows with their data, scrolled or not.
  pList->DeleteItemWithData(1);
  EXPECT_EQ(pList->GetItemCount(), 2);
  pList->DeleteItemWithData(7);
  EXPECT_EQ(pList->GetItemCount(), 2);
  pList->DeleteAllItemsWithData();
  EXPECT_EQ(pList->GetItemCount(), 0);
}

TEST_F(SkinControlsTest, ComboRadioAndViewImages) {
  auto* pCombo = static_cast<CSkinCombo*>(m_dialog.GetSkinWindow("ctrl.combo"));
  EXPECT_EQ(pCombo->GetBorderColor(), RGB(255, 0, 0));
  const CRect rcCombo = RectOf(pCombo);
  EXPECT_TRUE(skinwin::Near(skinwin::ScreenPixel(&m_dialog, rcCombo.left, rcCombo.top + 5), RGB(255, 0, 0), 4));
  auto* pRadio = static_cast<CSkinRadio*>(m_dialog.GetSkinWindow("ctrl.radio"));
  EXPECT_EQ(pRadio->GetBkColor(), RGB(255, 192, 192));
  pRadio->SetFontName("TAHOMA");
  pRadio->SetFontName("");
  EXPECT_STREQ(pRadio->GetFontFaceName().GetString(), [] {
    LOGFONT logFont = {};
    GetObjectA(GetStockObject(ANSI_VAR_FONT), sizeof logFont, &logFont);
    return CString(logFont.lfFaceName);
  }().GetString());
  // The view's image list: "#" images belong to other code.
  CSkinImageArray images;
  EXPECT_TRUE(LoadSkinImages(images, CSkinDocument::GetInstance(), &m_dialog, "skin/view", "controls"));
  ASSERT_EQ(images.size(), 2u);
  EXPECT_STREQ(images[0]->GetName().GetString(), "corner.png");
  EXPECT_NE(images[0]->GetBitmap(), nullptr);  // images get their bitmaps
  CRect rcClient;
  m_dialog.GetClientRect(&rcClient);
  // "R-30" and "b-52" from the reference rectangle; a version 1 image keeps its size.
  EXPECT_EQ(images[0]->Layout(&m_dialog), CRect(rcClient.right - 30, rcClient.bottom - 52, rcClient.right + 2,
                                                rcClient.bottom - 20));
  // "C-75" is no word: the offset alone.
  EXPECT_EQ(images[1]->Layout(&m_dialog).left, -75);
  DeleteSkinImages(images);
  EXPECT_TRUE(images.empty());
}

// The application log as the test sees it.
std::vector<std::string> g_logLines;

void CaptureLogLine(CZelBase*, const char*, int, int, const char* pszText) {
  if (pszText) g_logLines.push_back(pszText);
}

class CBannerDialog : public CSkinDialog {
 public:
  CBannerDialog() : CSkinDialog(IDD_TEST_CONTROLS, false, nullptr) {}
  ~CBannerDialog() override {
    if (GetSafeHwnd()) DestroyWindow();
  }

 protected:
  BOOL OnInitDialog() override {
    CSkinDialog::OnInitDialog();
    SetViewName("bannerview");
    return TRUE;
  }
  void OnOK() override {}
  void OnCancel() override {}
};

TEST(SkinBrowser, TheBannerIsSentToTheBannerPageOrItsFailureLogged) {
  CZelBase log;
  log.EnableTrace(true);
  g_logLines.clear();
  SetTraceCallback(CaptureLogLine);
  SetApplicationLog(&log);
  {
    CBannerDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_TEST_CONTROLS, nullptr));
    ASSERT_TRUE(dialog.LoadSkinFromFolder(skinwin::MakeFixtureSkinFolder().c_str()));
    dialog.ApplySkin();
    auto* pBrowser = static_cast<CSkinBrowser*>(dialog.GetSkinWindow("banner"));
    const std::string banner = std::string("Banner: ") + GetClientUrl().GetString() + CSkinBrowser::kBannerPath;
    if (pBrowser) {
      EXPECT_EQ(pBrowser->GetDlgCtrlID(), int(CSkinBrowser::kControlId));
      EXPECT_NE(std::find(g_logLines.begin(), g_logLines.end(), banner), g_logLines.end()) << banner;
      EXPECT_STREQ(pBrowser->GetAddress().GetString(), banner.substr(8).c_str());
    } else {
      // Without a browser the element does not exist, and the log says why.
      EXPECT_NE(std::find(g_logLines.begin(), g_logLines.end(), "Browser error: The browser object could not be created"),
                g_logLines.end());
    }
    testkit::PumpPending();
  }
  SetApplicationLog(nullptr);
  SetTraceCallback(DefaultTraceCallback);
}

}  // namespace

namespace {

// The first and last column of a row of the image where the link's colour
// is (blue over the dialog's warm background); -1 for a row without.
std::pair<int, int> LinkColumns(const testkit::TCapturedImage& image, int y) {
  std::pair<int, int> columns(-1, -1);
  for (int x = 0; x < image.nWidth; ++x) {
    const DWORD dwPixel = image.aPixels[size_t(y) * size_t(image.nWidth) + size_t(x)];
    const int r = int((dwPixel >> 16) & 0xFF), g = int((dwPixel >> 8) & 0xFF), b = int(dwPixel & 0xFF);
    if (b < 150 || r > 120 || g > 120) continue;
    if (columns.first < 0) columns.first = x;
    columns.second = x;
  }
  return columns;
}


// The underline of a link runs from the first column of its text to the
// last, for texts short and long and wherever the line stands.
TEST_F(SkinControlsTest, ALinksUnderlineEndsWhereItsTextEnds) {
  CWnd* pLink = m_dialog.GetSkinWindow("ctrl.link");
  ASSERT_NE(nullptr, pLink);
  CRect rcDialog;
  m_dialog.GetClientRect(&rcDialog);
  const CRect rcLink = RectOf(pLink);
  pLink->SetWindowPos(nullptr, 0, 0, rcDialog.right - rcLink.left - 4, rcLink.Height() + 4, SWP_NOMOVE | SWP_NOZORDER);
  const struct {
    const char* pszText;
    DWORD dwAlign;
  } kCases[] = {{"Add credit", SS_LEFT}, {"Click here to go to your account page", SS_LEFT},
                {"To do", SS_CENTER}, {"What's new", SS_RIGHT}, {"Trailing blanks  ", SS_LEFT}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszText);
    pLink->ModifyStyle(SS_TYPEMASK, c.dwAlign);
    pLink->SetWindowText(c.pszText);
    m_dialog.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    testkit::PumpPending();
    testkit::TCapturedImage image;
    ASSERT_TRUE(testkit::CaptureWindow(pLink->m_hWnd, image));
    // The lowest row in the link's colour is the underline; the rows above
    // it, but for the one next to it, hold the text.
    int nUnderline = -1;
    for (int y = image.nHeight - 1; y >= 0 && nUnderline < 0; --y)
      if (LinkColumns(image, y).first >= 0) nUnderline = y;
    ASSERT_GT(nUnderline, 2);
    int nTextLeft = image.nWidth, nTextRight = -1;
    for (int y = 0; y < nUnderline - 1; ++y) {
      const std::pair<int, int> columns = LinkColumns(image, y);
      if (columns.first < 0) continue;
      nTextLeft = std::min(nTextLeft, columns.first);
      nTextRight = std::max(nTextRight, columns.second);
    }
    ASSERT_GE(nTextRight, 0) << "no text above the underline";
    const std::pair<int, int> underline = LinkColumns(image, nUnderline);
    EXPECT_NEAR(nTextLeft, underline.first, 1);
    EXPECT_NEAR(nTextRight, underline.second, 1);
  }
}

}  // namespace
