#include "account/captcha_ctrl.h"

#include <algorithm>

#include "afx/afxgdi.h"

namespace {

// Faces are passed as they stand; one that is not installed is replaced by
// the system's font mapping.
const char* const kFaces[] = {"Arial", "Arial Black", "Comic Sans MS", "Courier New", "Georgia", "Impact",
                              "Lucida Console", "Lucida Sans Unicode", "Microsoft Sans Serif",
                              "Palatino Linotype", "Roman", "Script", "Tahoma", "Times New Roman", "Trebuchet MS",
                              "Verdana", "Estrangelo Edessa", "Frankling Gothic Medium", "Italic", "Gautami",
                              "Latha", "MV Boli", "Tunga"};
constexpr int kCharacterGap = 5;
constexpr int kLinesEachWay = 10;

}  // namespace

BEGIN_MESSAGE_MAP(CCaptchaCtrl, CCustomCtrl)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CCaptchaCtrl::CCaptchaCtrl(IRandomSource& random) : CCustomCtrl(kClassName), m_random(random) {}

CCaptchaCtrl::~CCaptchaCtrl() { ReleasePicture(); }

void CCaptchaCtrl::Regenerate(int nCount) {
  m_text.Regenerate(nCount);
  ReleasePicture();
  if (m_hWnd != nullptr) Invalidate();
}

void CCaptchaCtrl::ReleasePicture() {
  if (m_hPicture != nullptr) ::DeleteObject(m_hPicture);
  m_hPicture = nullptr;
}

void CCaptchaCtrl::OnDestroy() {
  ReleasePicture();
  CCustomCtrl::OnDestroy();
}

void CCaptchaCtrl::ChooseFonts(int nCount) {
  m_fonts.clear();
  for (int i = 0; i < nCount; ++i) {
    TFont font = {};
    LOGFONT& lf = font.logFont;
    lstrcpynA(lf.lfFaceName, kFaces[Draw(sizeof kFaces / sizeof kFaces[0])], LF_FACESIZE);
    lf.lfHeight = LONG(Draw(30) + 90);
    lf.lfWeight = LONG(Draw(30) + 90);
    // Tenths of a degree: the first character leans one way, the last the other.
    auto angle = [&] {
      if (i == 0) return LONG(Draw(150));
      if (i == nCount - 1) return -LONG(Draw(150));
      return LONG(Draw(300)) - 150;
    };
    lf.lfOrientation = angle();
    lf.lfEscapement = angle();
    lf.lfOutPrecision = OUT_RASTER_PRECIS;
    lf.lfQuality = ANTIALIASED_QUALITY;
    const int d = int(Draw(120));
    font.crText = RGB(d + 120, d, d);
    m_fonts.push_back(font);
  }
}

CRect CCaptchaCtrl::DrawCharacters(HDC hDC, const CString& strText, bool bDraw) {
  int x = 0;
  int nHeight = 0;
  for (int i = 0; i < strText.GetLength() && size_t(i) < m_fonts.size(); ++i) {
    HFONT hFont = ::CreateFontIndirectA(&m_fonts[size_t(i)].logFont);
    HGDIOBJ hOldFont = ::SelectObject(hDC, hFont);
    const COLORREF crOld = ::SetTextColor(hDC, m_fonts[size_t(i)].crText);
    RECT rect = {x, 0, x, 0};
    char sz[2] = {strText[i], 0};
    ::DrawTextA(hDC, sz, 1, &rect, DT_CALCRECT | DT_SINGLELINE);
    if (bDraw) ::DrawTextA(hDC, sz, 1, &rect, DT_SINGLELINE | DT_NOCLIP);
    x += int(rect.right - rect.left) + kCharacterGap;
    nHeight = std::max(nHeight, int(rect.bottom - rect.top));
    ::SetTextColor(hDC, crOld);
    ::SelectObject(hDC, hOldFont);
    ::DeleteObject(hFont);
  }
  return CRect(0, 0, x, nHeight);
}

void CCaptchaCtrl::DrawLines(HDC hDC, const CRect& rect, int nLines, bool bHorizontal) {
  const int nSpacing = (bHorizontal ? rect.Height() : rect.Width()) / (nLines + 1);
  if (nSpacing <= 0) return;
  for (int i = 0; i < nLines; ++i) {
    const int p = i * nSpacing + nSpacing / 2 + int(Draw(unsigned(nSpacing)));
    if (bHorizontal) {
      ::MoveToEx(hDC, 0, p, nullptr);
      ::LineTo(hDC, rect.right, p);
    } else {
      ::MoveToEx(hDC, p, 0, nullptr);
      ::LineTo(hDC, p, rect.bottom);
    }
  }
}

void CCaptchaCtrl::MakePicture(HDC hPaintDC, const CString& strText) {
  HDC hMemDC = ::CreateCompatibleDC(hPaintDC);
  const CRect extent = DrawCharacters(hMemDC, strText, false);
  m_pictureSize = CSize(std::max(1, extent.Width()), std::max(1, extent.Height()));
  m_hPicture = ::CreateCompatibleBitmap(hPaintDC, m_pictureSize.cx, m_pictureSize.cy);
  HGDIOBJ hOldBitmap = ::SelectObject(hMemDC, m_hPicture);
  const CRect whole(0, 0, m_pictureSize.cx, m_pictureSize.cy);
  ::FillRect(hMemDC, &whole, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ::SetBkMode(hMemDC, TRANSPARENT);
  ::SetMapMode(hMemDC, ::GetMapMode(hPaintDC));
  HPEN hBlue = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
  HGDIOBJ hOldPen = ::SelectObject(hMemDC, hBlue);
  DrawLines(hMemDC, whole, kLinesEachWay, true);
  DrawLines(hMemDC, whole, kLinesEachWay, false);
  DrawCharacters(hMemDC, strText, true);
  HPEN hRed = ::CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  ::SelectObject(hMemDC, hRed);
  DrawLines(hMemDC, whole, kLinesEachWay, true);
  DrawLines(hMemDC, whole, kLinesEachWay, false);
  ::SelectObject(hMemDC, hOldPen);
  ::DeleteObject(hBlue);
  ::DeleteObject(hRed);
  ::SelectObject(hMemDC, hOldBitmap);
  ::DeleteDC(hMemDC);
}

void CCaptchaCtrl::OnPaint() {
  PAINTSTRUCT ps;
  HDC hDC = ::BeginPaint(m_hWnd, &ps);
  if (m_text.NeedsText()) {
    m_fonts.clear();
    ReleasePicture();
    // The text lives in clear only while its picture is made.
    CString strText = m_text.MakeText(m_random);
    ChooseFonts(strText.GetLength());
    MakePicture(hDC, strText);
    strText.Empty();
  }
  CRect client;
  ::GetClientRect(m_hWnd, &client);
  if (m_hPicture != nullptr) {
    HDC hMemDC = ::CreateCompatibleDC(hDC);
    HGDIOBJ hOld = ::SelectObject(hMemDC, m_hPicture);
    ::SetStretchBltMode(hDC, HALFTONE);
    ::StretchBlt(hDC, 0, 0, client.Width(), client.Height(), hMemDC, 0, 0, m_pictureSize.cx, m_pictureSize.cy,
                 SRCCOPY);
    ::SelectObject(hMemDC, hOld);
    ::DeleteDC(hMemDC);
  }
  // A sunken frame: shadow at the top and left, highlight at the bottom and right.
  HPEN hShadow = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
  HPEN hLight = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
  HGDIOBJ hOldPen = ::SelectObject(hDC, hShadow);
  ::MoveToEx(hDC, 0, client.bottom - 1, nullptr);
  ::LineTo(hDC, 0, 0);
  ::LineTo(hDC, client.right - 1, 0);
  ::SelectObject(hDC, hLight);
  ::LineTo(hDC, client.right - 1, client.bottom - 1);
  ::LineTo(hDC, 0, client.bottom - 1);
  ::SelectObject(hDC, hOldPen);
  ::DeleteObject(hShadow);
  ::DeleteObject(hLight);
  ::EndPaint(m_hWnd, &ps);
}
