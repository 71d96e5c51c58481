// The self-painting static text: its gradient bands, solid backgrounds after
// gradients, blinking text, its font setters, and what a click does as a
// web link, a mail link or a notifying control.
#include <gtest/gtest.h>

#include "ui/staticadvanced.h"
#include "uitest.h"

namespace {

using uitest::CTestFrame;
using uitest::ScreenPixel;

// A static text of the frame, subclassed as the advanced control.
bool Place(CStaticAdvanced& control, CWnd& frame, const char* pszText, const CRect& rc, UINT nId) {
  CStatic plain;
  if (!plain.Create(pszText, WS_CHILD | WS_VISIBLE, rc, &frame, nId)) return false;
  plain.SetFont(CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))));
  return control.SubclassWindow(plain.UnsubclassWindow()) != FALSE;
}

size_t CountPixels(CWnd* pWnd, COLORREF cr) {
  testkit::TCapturedImage image;
  if (!uitest::Capture(pWnd, image)) return 0;
  const DWORD dwWanted = (DWORD(GetRValue(cr)) << 16) | (DWORD(GetGValue(cr)) << 8) | GetBValue(cr);
  size_t nCount = 0;
  for (DWORD dwPixel : image.aPixels) nCount += (dwPixel & 0x00FFFFFF) == dwWanted;
  return nCount;
}

TEST(StaticAdvanced, GradientHasOneBandPerPixelUpTo300AndSolidColoursReplaceIt) {
  CTestFrame frame;
  ASSERT_TRUE(frame.Open("Gradient", 640, 120));
  CStaticAdvanced narrow, wide, thin;
  ASSERT_TRUE(Place(narrow, frame, "", CRect(0, 0, 200, 20), 41));
  ASSERT_TRUE(Place(wide, frame, "", CRect(0, 30, 600, 50), 42));
  ASSERT_TRUE(Place(thin, frame, "", CRect(0, 60, 1, 80), 43));

  // 200 bands: red advances by 1 and green by 0.5 a pixel.
  narrow.SetBkColor(RGB(0, 0, 10), RGB(200, 100, 10), TRUE);
  const struct {
    int x;
    COLORREF cr;
  } aNarrow[] = {{0, RGB(0, 0, 10)}, {1, RGB(1, 0, 10)}, {2, RGB(2, 1, 10)}, {100, RGB(100, 50, 10)},
                 {199, RGB(199, 99, 10)}};
  for (const auto& c : aNarrow) EXPECT_EQ(c.cr, ScreenPixel(&narrow, c.x, 5)) << "x " << c.x;

  // 300 bands of 2 pixels over 600: blue advances by half a step a band.
  wide.SetBkColor(RGB(0, 0, 0), RGB(0, 0, 150), TRUE);
  EXPECT_EQ(ScreenPixel(&wide, 0, 5), ScreenPixel(&wide, 1, 5));
  EXPECT_EQ(RGB(0, 0, 0), ScreenPixel(&wide, 3, 5));
  EXPECT_EQ(RGB(0, 0, 1), ScreenPixel(&wide, 4, 5));
  EXPECT_EQ(RGB(0, 0, 75), ScreenPixel(&wide, 300, 5));
  EXPECT_EQ(RGB(0, 0, 149), ScreenPixel(&wide, 599, 5));

  thin.SetBkColor(RGB(10, 20, 30), RGB(250, 250, 250), TRUE);
  EXPECT_EQ(RGB(10, 20, 30), ScreenPixel(&thin, 0, 5));

  // Solid after gradient, gradient after solid, solid after solid: each
  // shows its own colour and no brush is freed twice.
  narrow.SetBkColor(RGB(0, 128, 0)).SetBkColor(RGB(0, 0, 10), RGB(200, 100, 10), TRUE);
  EXPECT_EQ(RGB(100, 50, 10), ScreenPixel(&narrow, 100, 5));
  narrow.SetBkColor(RGB(0, 128, 0)).SetBkColor(RGB(128, 0, 0));
  EXPECT_EQ(RGB(128, 0, 0), ScreenPixel(&narrow, 100, 5));
  uitest::SaveScreenshot(&frame, "static-advanced-gradient");
}

TEST(StaticAdvanced, BlinkingTextTakesTheBackgroundColourInItsDarkPhase) {
  CTestFrame frame;
  ASSERT_TRUE(frame.Open("Blink", 200, 40));
  CStaticAdvanced label;
  ASSERT_TRUE(Place(label, frame, "WWWWWWWW", CRect(0, 0, 180, 30), 44));
  label.SetTextColor(RGB(255, 0, 0)).FlashText(TRUE);
  EXPECT_EQ(CStaticAdvanced::eBlinkText, label.GetBlinkKind());
  EXPECT_FALSE(label.GetBlinkPhase());
  // Without a background colour the dark phase draws the text black.
  EXPECT_EQ(0u, CountPixels(&label, RGB(255, 0, 0)));
  EXPECT_LT(0u, CountPixels(&label, RGB(0, 0, 0)));
  label.SendMessage(WM_TIMER, CStaticAdvanced::kBlinkTimer);
  EXPECT_TRUE(label.GetBlinkPhase());
  EXPECT_LT(0u, CountPixels(&label, RGB(255, 0, 0)));

  // With a background colour the text disappears into it.
  label.SetBkColor(RGB(0, 0, 255));
  label.SendMessage(WM_TIMER, CStaticAdvanced::kBlinkTimer);
  EXPECT_FALSE(label.GetBlinkPhase());
  EXPECT_EQ(0u, CountPixels(&label, RGB(255, 0, 0)));
  EXPECT_EQ(0u, CountPixels(&label, RGB(0, 0, 0)));

  label.FlashText(FALSE);
  EXPECT_EQ(CStaticAdvanced::eNoBlink, label.GetBlinkKind());
  EXPECT_LT(0u, CountPixels(&label, RGB(255, 0, 0)));
}

TEST(StaticAdvanced, FontSettersChainAndStylesFollowTheirFlags) {
  CTestFrame frame;
  ASSERT_TRUE(frame.Open("Fonts", 200, 40));
  CStaticAdvanced label;
  ASSERT_TRUE(Place(label, frame, "Title", CRect(0, 0, 180, 30), 45));
  LOGFONT lfDialog;
  ASSERT_TRUE(CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)))->GetLogFont(&lfDialog));
  EXPECT_EQ(lfDialog.lfHeight, label.GetLogFont().lfHeight);  // taken from the dialog's font

  label.SetFontName("A face name that is far longer than a font can hold", ANSI_CHARSET)
      .SetFontName("Tahoma")
      .SetFontBold(TRUE)
      .SetFontItalic(TRUE)
      .SetFontUnderline(TRUE)
      .SetFontSize(12)
      .SetRotationAngle(90, FALSE);
  CFont expected;
  ASSERT_TRUE(expected.CreatePointFont(120, "Tahoma"));
  LOGFONT lfExpected;
  ASSERT_TRUE(expected.GetLogFont(&lfExpected));
  const LOGFONT& lf = label.GetLogFont();
  EXPECT_STREQ("Tahoma", lf.lfFaceName);
  EXPECT_EQ(FW_BOLD, lf.lfWeight);
  EXPECT_TRUE(lf.lfItalic);
  EXPECT_TRUE(lf.lfUnderline);
  EXPECT_EQ(lfExpected.lfHeight, lf.lfHeight);
  EXPECT_EQ(DEFAULT_CHARSET, lf.lfCharSet);
  EXPECT_EQ(900, lf.lfEscapement);
  EXPECT_EQ(900, lf.lfOrientation);

  label.SetSunken(TRUE).SetBorder(TRUE).SetLink(TRUE);
  EXPECT_TRUE(label.GetExStyle() & WS_EX_STATICEDGE);
  EXPECT_TRUE(label.GetStyle() & WS_BORDER);
  EXPECT_TRUE(label.GetStyle() & SS_NOTIFY);
  label.SetSunken(FALSE).SetBorder(FALSE).SetLink(FALSE);
  EXPECT_FALSE(label.GetExStyle() & WS_EX_STATICEDGE);
  EXPECT_FALSE(label.GetStyle() & WS_BORDER);
  EXPECT_FALSE(label.GetStyle() & SS_NOTIFY);
  label.SetText("Subtitle", TRUE);
  CString strText;
  label.GetWindowText(strText);
  EXPECT_STREQ(" Subtitle", strText);
}

class CNotifyFrame : public CTestFrame {
 public:
  UINT_PTR m_nFrom = 0;
  UINT m_nCode = 0;

 protected:
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT*) override {
    const NMHDR* pHeader = reinterpret_cast<const NMHDR*>(lParam);
    m_nFrom = pHeader->idFrom;
    m_nCode = pHeader->code;
    return TRUE;
  }
};

TEST(StaticAdvanced, AClickOpensItsLinkOrNotifiesTheParent) {
  CNotifyFrame frame;
  ASSERT_TRUE(frame.Open("Links", 300, 60));
  testkit::CUrlRecorder& recorder = uitest::UrlRecorder();
  const struct {
    const char* pszText;
    const char* pszUrl;  // null: no link target set
    bool bMail;
    const char* pszOpened;
  } aCases[] = {
      {"http://www.phonaro.example/own", nullptr, false, "http://www.phonaro.example/own"},
      {"Rates", "http://www.phonaro.example/rates", false, "http://www.phonaro.example/rates"},
      {"support@phonaro.example", nullptr, true, "mailto:support@phonaro.example"},
  };
  UINT nId = 50;
  for (const auto& c : aCases) {
    CStaticAdvanced link;
    ASSERT_TRUE(Place(link, frame, c.pszText, CRect(0, 0, 280, 20), ++nId));
    if (c.bMail) {
      link.SetMailLink(TRUE);
    } else {
      link.SetLink(TRUE).SetLinkUrl(c.pszUrl ? c.pszUrl : "");
    }
    recorder.Clear();
    link.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(recorder.WaitFor(c.pszOpened)) << c.pszText;
    link.DestroyWindow();
  }

  CStaticAdvanced notifying;
  ASSERT_TRUE(Place(notifying, frame, "http://never.example/", CRect(0, 0, 280, 20), 60));
  notifying.SetLink(TRUE, 1);
  recorder.Clear();
  notifying.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(60u, frame.m_nFrom);
  EXPECT_EQ(CStaticAdvanced::kClickNotification, frame.m_nCode);
  EXPECT_TRUE(recorder.Links().empty());
}

}  // namespace
