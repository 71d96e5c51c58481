// The text of a link control, drawn the way a static control draws it and
// underlined from its first inked column to its last.
#include "ui/link_text.h"

namespace {

// The DrawText format with which a static control of the style draws its text.
UINT StaticTextFormat(DWORD dwStyle) {
  UINT nFormat = DT_EXPANDTABS;
  switch (dwStyle & SS_TYPEMASK) {
    case SS_CENTER: nFormat |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: nFormat |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_LEFTNOWORDWRAP: nFormat |= DT_LEFT; break;
    case SS_SIMPLE: nFormat = DT_LEFT | DT_SINGLELINE; break;
    default: nFormat |= DT_LEFT | DT_WORDBREAK; break;
  }
  if (dwStyle & SS_NOPREFIX) nFormat |= DT_NOPREFIX;
  if (dwStyle & SS_CENTERIMAGE) nFormat |= DT_VCENTER | DT_SINGLELINE;
  return nFormat;
}

// The text as a line shows it: without trailing blanks and, unless the
// format shows prefixes as they are, with "&" marks taken out ("&&" is one).
CString ShownText(const CString& strText, UINT nFormat) {
  CString strShown;
  for (int i = 0; i < strText.GetLength(); ++i) {
    if (!(nFormat & DT_NOPREFIX) && strText[i] == '&' && ++i >= strText.GetLength()) break;
    strShown += strText[i];
  }
  strShown.TrimRight();
  return strShown;
}

// The first and last pixel column that the line of text inks when drawn
// with the DC's font from column 0: the glyphs can end short of the sum of
// their advances, which is where the font's own underline ends.
bool InkColumns(CDC& dc, const CString& strShown, const TEXTMETRIC& metrics, int& nFirst, int& nLast) {
  const int nWidth = dc.GetTextExtent(strShown).cx + metrics.tmMaxCharWidth;
  const int nHeight = metrics.tmHeight;
  if (strShown.IsEmpty() || nWidth <= 0 || nHeight <= 0) return false;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = nWidth;
  info.bmiHeader.biHeight = -nHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pBits = nullptr;
  HDC hMemory = ::CreateCompatibleDC(dc.m_hDC);
  HBITMAP hBitmap = hMemory ? ::CreateDIBSection(hMemory, &info, DIB_RGB_COLORS, &pBits, nullptr, 0) : nullptr;
  bool bInked = false;
  if (hBitmap && pBits) {
    HGDIOBJ hOldBitmap = ::SelectObject(hMemory, hBitmap);
    HGDIOBJ hOldFont = ::SelectObject(hMemory, ::GetCurrentObject(dc.m_hDC, OBJ_FONT));
    ::PatBlt(hMemory, 0, 0, nWidth, nHeight, WHITENESS);
    ::SetTextColor(hMemory, RGB(0, 0, 0));
    ::SetBkMode(hMemory, TRANSPARENT);
    RECT rc = {0, 0, nWidth, nHeight};
    ::DrawTextA(hMemory, strShown.GetString(), strShown.GetLength(), &rc,
                DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
    ::GdiFlush();
    const auto* pPixels = static_cast<const DWORD*>(pBits);
    nFirst = nWidth;
    nLast = -1;
    for (int y = 0; y < nHeight; ++y)
      for (int x = 0; x < nWidth; ++x)
        if ((pPixels[size_t(y) * size_t(nWidth) + size_t(x)] & 0xFFFFFF) != 0xFFFFFF) {
          nFirst = x < nFirst ? x : nFirst;
          nLast = x > nLast ? x : nLast;
        }
    bInked = nLast >= 0;
    ::SelectObject(hMemory, hOldFont);
    ::SelectObject(hMemory, hOldBitmap);
  }
  if (hBitmap) ::DeleteObject(hBitmap);
  if (hMemory) ::DeleteDC(hMemory);
  return bInked;
}

struct TTextUnderline {
  int x = 0;
  int y = 0;
  int nWidth = 0;
  int nThickness = 1;
};

// The underline of one line of text drawn into the rectangle with the
// format (its width nLineWidth as DrawText measured it): from the text's
// first pixel column to its last, at the font's underline position.
TTextUnderline UnderlineOfLine(CDC& dc, const CString& strText, const CRect& rcClient, int nLineWidth, UINT nFormat,
                               const TEXTMETRIC& metrics) {
  TTextUnderline line;
  line.x = rcClient.left;
  if (nFormat & DT_CENTER) line.x = rcClient.left + (rcClient.Width() - nLineWidth) / 2;
  if (nFormat & DT_RIGHT) line.x = rcClient.right - nLineWidth;
  int nTop = rcClient.top;
  if ((nFormat & DT_VCENTER) && (nFormat & DT_SINGLELINE)) nTop += (rcClient.Height() - metrics.tmHeight) / 2;
  // Below the baseline where the font puts its underline, as the system
  // draws it; one pixel below for a font that does not say.
  const int nBaseline = nTop + metrics.tmAscent;
  line.y = nBaseline + 1;
  OUTLINETEXTMETRICA outline = {};
  outline.otmSize = sizeof outline;
  if (::GetOutlineTextMetricsA(dc.m_hDC, sizeof outline, &outline) != 0) {
    if (outline.otmsUnderscoreSize > 0) line.nThickness = int(outline.otmsUnderscoreSize);
    line.y = nBaseline - outline.otmsUnderscorePosition - line.nThickness / 2;
  }
  int nFirst = 0, nLast = -1;
  if (!InkColumns(dc, ShownText(strText, nFormat), metrics, nFirst, nLast)) return line;
  line.x += nFirst;
  line.nWidth = nLast - nFirst + 1;
  return line;
}

}  // namespace

void PaintLinkText(CWnd& wnd, CDC& dc, CFont& plain, CFont& underlined) {
  CString strText;
  wnd.GetWindowText(strText);
  CRect rcClient;
  wnd.GetClientRect(&rcClient);
  const UINT nFormat = StaticTextFormat(wnd.GetStyle());
  // The colours and background as a static control asks for them.
  CWnd* pParent = wnd.GetParent();
  const HBRUSH hBrush = pParent ? reinterpret_cast<HBRUSH>(pParent->SendMessage(
                                      WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.m_hDC),
                                      reinterpret_cast<LPARAM>(wnd.m_hWnd)))
                                : nullptr;
  if (hBrush) ::FillRect(dc.m_hDC, &rcClient, hBrush);
  const COLORREF crText = dc.GetTextColor();
  CFont* pOldFont = dc.SelectObject(&plain);
  CRect rcLine = rcClient;
  dc.DrawText(strText, &rcLine, nFormat | DT_CALCRECT);
  TEXTMETRIC metrics = {};
  dc.GetTextMetrics(&metrics);
  if (strText.IsEmpty() || rcLine.Height() > metrics.tmHeight) {
    // Wrapped over several lines: the font's own underline.
    dc.SelectObject(&underlined);
    dc.DrawText(strText, &rcClient, nFormat);
    dc.SelectObject(pOldFont);
    return;
  }
  dc.DrawText(strText, &rcClient, nFormat);
  const TTextUnderline line = UnderlineOfLine(dc, strText, rcClient, rcLine.Width(), nFormat, metrics);
  if (line.nWidth > 0) dc.FillSolidRect(line.x, line.y, line.nWidth, line.nThickness, crText);
  dc.SelectObject(pOldFont);
}
