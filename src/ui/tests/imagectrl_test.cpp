// The picture control attached to a dialog template's custom controls
// (colour, greyed, framed, transparent, clicks, failed loads) and the
// dialog resizer on the same dialog (anchors, grip, cursor, sizing start).
#include "ui/gdiimagectrl.h"

#include <gtest/gtest.h>

#include <vector>

#include "afx/afxdlg.h"
#include "ui/dialogresizer.h"
#include "ui_test_res.h"
#include "uitest.h"

namespace {

using uitest::MakeBmp;

const COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kMagenta = RGB(255, 0, 255);

class CPictureDialog : public CDialog {
 public:
  CPictureDialog() : CDialog(IDD_TEST_PICTURES) {}

  CGdiImageCtrl m_plain;
  CGdiImageCtrl m_framed;
  CDialogResizer m_resizer;
  int m_nPictureClicks = 0;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    m_plain.SubclassDlgItem(IDC_TEST_CONTROL1, this);
    m_framed.SubclassDlgItem(IDC_TEST_CONTROL2, this);
    m_resizer.Attach(m_hWnd);
    return TRUE;
  }
  BOOL OnEraseBkgnd(CDC* pDC) {
    CRect rect;
    GetClientRect(&rect);
    pDC->FillSolidRect(&rect, kMagenta);
    return TRUE;
  }
  void OnPaint() { m_resizer.OnPaint(); }
  void OnSize(UINT nType, int cx, int cy) {
    CDialog::OnSize(nType, cx, cy);
    m_resizer.OnSize();
  }
  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT nMessage) {
    return m_resizer.OnSetCursor() ? TRUE : CDialog::OnSetCursor(pWnd, nHitTest, nMessage);
  }
  void OnLButtonDown(UINT, CPoint point) { m_resizer.OnLButtonDown(point); }
  void OnPictureClicked() { ++m_nPictureClicks; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPictureDialog, CDialog)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_SETCURSOR()
  ON_WM_LBUTTONDOWN()
  ON_COMMAND(IDC_TEST_CONTROL1, OnPictureClicked)
END_MESSAGE_MAP()

bool IsGrey(COLORREF cr) { return GetRValue(cr) == GetGValue(cr) && GetGValue(cr) == GetBValue(cr); }

class PictureDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dialog.Create(IDD_TEST_PICTURES));
    m_dialog.SetWindowPos(nullptr, 60, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    m_dialog.ShowWindow(SW_SHOW);
    m_red = MakeBmp(8, 8, [](int, int) { return kRed; });
    m_blue = MakeBmp(8, 8, [](int, int) { return kBlue; });
    ASSERT_TRUE(m_dialog.m_plain.LoadFromMemory(m_red.data(), int(m_red.size())));
    ASSERT_TRUE(m_dialog.m_framed.LoadFromMemory(m_red.data(), int(m_red.size())));
  }
  void TearDown() override { m_dialog.DestroyWindow(); }
  CRect ChildRect(UINT nID) const {
    CRect rect;
    m_dialog.GetDlgItem(int(nID))->GetWindowRect(&rect);
    m_dialog.ScreenToClient(&rect);
    return rect;
  }

  CPictureDialog m_dialog;
  std::vector<unsigned char> m_red, m_blue;
};

TEST_F(PictureDialogTest, PicturesShowInColourGreyAndInsideTheirFrame) {
  CGdiImageCtrl& plain = m_dialog.m_plain;
  EXPECT_EQ(kRed, uitest::ScreenPixel(&plain, 5, 5));
  EXPECT_EQ(0, plain.EnableControl(TRUE));  // already enabled: nothing changes
  plain.EnableControl(FALSE);
  const COLORREF crDisabled = uitest::ScreenPixel(&plain, 5, 5);
  EXPECT_TRUE(IsGrey(crDisabled)) << std::hex << crDisabled;
  EXPECT_NE(0, plain.EnableControl(TRUE));
  EXPECT_EQ(kRed, uitest::ScreenPixel(&plain, 5, 5));

  // Templates turn WS_BORDER into the system's client edge; made in code,
  // the control draws its own sunken edge and the picture inside it.
  CGdiImageCtrl framed;
  ASSERT_TRUE(framed.Create(&m_dialog, CRect(250, 20, 310, 80), 77, WS_CHILD | WS_VISIBLE | WS_BORDER));
  ASSERT_TRUE(framed.LoadFromMemory(m_red.data(), int(m_red.size())));
  EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), uitest::ScreenPixel(&framed, 0, 0));
  EXPECT_EQ(kRed, uitest::ScreenPixel(&framed, 29, 29));
  uitest::SaveScreenshot(&m_dialog, "picture-controls");

  // A new picture without a redraw stays unseen until the next paint.
  CGdiImage blue;
  ASSERT_TRUE(blue.LoadFromMemory(m_blue.data(), int(m_blue.size())));
  EXPECT_TRUE(plain.SetImage(blue));
  testkit::PumpPending();
  EXPECT_EQ(kRed, uitest::ScreenPixelNow(&plain, 5, 5));
  EXPECT_EQ(kBlue, uitest::ScreenPixel(&plain, 5, 5));
  EXPECT_FALSE(plain.SetImage(CGdiImage()));

  // A failed load leaves no picture: the control shows the button face.
  const unsigned char junk[8] = {1, 2, 3, 4};
  EXPECT_FALSE(plain.LoadFromMemory(junk, sizeof junk));
  EXPECT_FALSE(plain.GetImage()->IsLoaded());
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), uitest::ScreenPixel(&plain, 5, 5));

  // Transparent: the dialog's own pixels under the control.
  plain.SetTransparent(true);
  EXPECT_EQ(kMagenta, uitest::ScreenPixel(&plain, 5, 5));
}

TEST_F(PictureDialogTest, AClickReachesTheDialogAsACommand) {
  m_dialog.m_plain.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  EXPECT_EQ(1, m_dialog.m_nPictureClicks);
  // The hand cursor, when asked for.
  m_dialog.m_plain.SetHandCursor(true);
  m_dialog.m_plain.SendMessage(WM_SETCURSOR, WPARAM(m_dialog.m_plain.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(LoadCursor(nullptr, IDC_HAND), GetCursor());
}

TEST_F(PictureDialogTest, ResizerPlacesChildrenByTheirAnchors) {
  CDialogResizer& resizer = m_dialog.m_resizer;
  const CRect rcPicture = ChildRect(IDC_TEST_CONTROL1);
  const CRect rcLabel = ChildRect(IDC_TEST_LABEL);
  const CRect rcEdit = ChildRect(IDC_TEST_EDIT);
  const CRect rcButton = ChildRect(IDC_TEST_BUTTON);
  EXPECT_EQ(1, resizer.SetAnchorById(IDC_TEST_LABEL, CDialogResizer::eScale, CDialogResizer::eScale));
  EXPECT_EQ(1, resizer.SetAnchorById(IDC_TEST_EDIT, CDialogResizer::eStretch, CDialogResizer::eKeepAll));
  EXPECT_EQ(1, resizer.SetAnchorById(IDC_TEST_BUTTON, CDialogResizer::eMoveWithFarEdge,
                                     CDialogResizer::eMoveWithFarEdge, true));
  EXPECT_EQ(0, resizer.SetAnchorById(9999, 0, 0));

  CRect rcWindow;
  m_dialog.GetWindowRect(&rcWindow);
  const int nWidth = rcWindow.Width(), nHeight = rcWindow.Height();
  struct TSize {
    int nWidth, nHeight;
  };
  for (const TSize size : {TSize{2 * nWidth, 2 * nHeight}, TSize{nWidth * 3 / 4, nHeight * 3 / 4}}) {
    m_dialog.MoveWindow(rcWindow.left, rcWindow.top, size.nWidth, size.nHeight);
    const int dx = size.nWidth - nWidth, dy = size.nHeight - nHeight;
    const double sx = double(size.nWidth) / nWidth, sy = double(size.nHeight) / nHeight;
    SCOPED_TRACE(testing::Message() << "width " << size.nWidth);
    EXPECT_EQ(rcPicture, ChildRect(IDC_TEST_CONTROL1));
    EXPECT_EQ(CRect(int(rcLabel.left * sx), int(rcLabel.top * sy), int(rcLabel.right * sx), int(rcLabel.bottom * sy)),
              ChildRect(IDC_TEST_LABEL));
    EXPECT_EQ(CRect(rcEdit.left, rcEdit.top, rcEdit.right + dx, rcEdit.bottom), ChildRect(IDC_TEST_EDIT));
    CRect rcMoved = rcButton;
    rcMoved.OffsetRect(dx, dy);
    EXPECT_EQ(rcMoved, ChildRect(IDC_TEST_BUTTON));
  }
  m_dialog.MoveWindow(rcWindow.left, rcWindow.top, nWidth * 3 / 2, nHeight * 3 / 2);
  uitest::SaveScreenshot(&m_dialog, "resized-dialog");
}

// Every combination of the three anchor flags on one axis, both edges,
// for a child spanning [15, 35] of a dialog 100 wide that grows to 150 or
// 200 and shrinks to 50 (scaled edges are truncated).
TEST(DialogResizerAxis, EveryAnchorCombinationPlacesBothEdges) {
  const struct {
    int nFlags;
    int nCurrent;
    LONG nNear, nFar;
  } aCases[] = {
      {0, 200, 30, 70},   {1, 200, 30, 50},   {2, 200, 15, 70},   {3, 200, 15, 35},
      {4, 200, 30, 135},  {5, 200, 115, 135}, {6, 200, 15, 135},  {7, 200, 15, 135},
      {0, 150, 22, 52},   {1, 150, 22, 42},   {2, 150, 15, 52},   {3, 150, 15, 35},
      {4, 150, 22, 85},   {5, 150, 65, 85},   {6, 150, 15, 85},   {7, 150, 15, 85},
      {0, 50, 7, 17},     {1, 50, 7, 27},     {2, 50, 15, 17},    {3, 50, 15, 35},
      {4, 50, 7, -15},    {5, 50, -35, -15},  {6, 50, 15, -15},   {7, 50, 15, -15},
      {0, 100, 15, 35},   {5, 100, 15, 35},   {6, 100, 15, 35},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.nFlags << ", extent 100 -> " << c.nCurrent);
    LONG nNear = -999, nFar = -999;
    ResizeAxis(c.nFlags, 15, 35, 100, c.nCurrent, nNear, nFar);
    EXPECT_EQ(c.nNear, nNear);
    EXPECT_EQ(c.nFar, nFar);
  }
}

TEST_F(PictureDialogTest, GripShowsTheSizingCursorAndStartsSizing) {
  CDialogResizer& resizer = m_dialog.m_resizer;
  CRect rcClient;
  m_dialog.GetClientRect(&rcClient);
  const CRect rcGrip = resizer.GetGripRect();
  EXPECT_EQ(CRect(rcClient.right - GetSystemMetrics(SM_CXHSCROLL), rcClient.bottom - GetSystemMetrics(SM_CYHSCROLL),
                  rcClient.right, rcClient.bottom),
            rcGrip);

  const auto pendingSizing = [&](MSG* pMsg) {
    return PeekMessageA(pMsg, m_dialog.m_hWnd, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_REMOVE) != FALSE;
  };
  MSG msg;
  resizer.OnLButtonDown(CPoint(5, 5));
  EXPECT_FALSE(pendingSizing(&msg));
  const CPoint ptInGrip = rcGrip.CenterPoint();
  resizer.OnLButtonDown(ptInGrip);
  ASSERT_TRUE(pendingSizing(&msg));  // taken off the queue: the sizing loop itself is the system's
  EXPECT_EQ(WPARAM(HTBOTTOMRIGHT), msg.wParam);
  EXPECT_EQ(MAKELPARAM(ptInGrip.x, ptInGrip.y), msg.lParam);

  CPoint ptScreen = ptInGrip;
  m_dialog.ClientToScreen(&ptScreen);
  ASSERT_TRUE(testkit::MoveCursor(ptScreen.x, ptScreen.y));
  EXPECT_TRUE(resizer.OnSetCursor());
  EXPECT_EQ(LoadCursor(nullptr, IDC_SIZENWSE), GetCursor());
  ASSERT_TRUE(testkit::MoveCursor(1010, 10));
  EXPECT_FALSE(resizer.OnSetCursor());
}

}  // namespace
