#include "ui/gdiimage.h"

#include <objidl.h>
// gdiplus.h needs min and max, which NOMINMAX hides.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "afx/afxmodule.h"

namespace {

bool s_bGdiplusStarted = false;
ULONG_PTR s_nGdiplusToken = 0;

// The MIME types of CGdiImage::EFormat.
const wchar_t* const kFormatMimeTypes[] = {L"image/bmp", L"image/gif", L"image/jpeg", L"image/png", L"image/tiff"};

constexpr Gdiplus::PixelFormat kArgb = PixelFormat32bppARGB;
constexpr Gdiplus::ARGB kHBitmapBackground = 0xFFFAEBD7;
constexpr Gdiplus::ARGB kRenderedBackground = 0xFF000000;

void ResetMatrix(float (&afMatrix)[5][5]) {
  for (int nRow = 0; nRow < 5; ++nRow)
    for (int nColumn = 0; nColumn < 5; ++nColumn) afMatrix[nRow][nColumn] = nRow == nColumn ? 1.0f : 0.0f;
}

std::wstring Wide(const CString& str) {
  std::vector<wchar_t> buffer(size_t(str.GetLength()) + 1);
  AnsiToWide(str, buffer.data(), int(buffer.size()));
  return buffer.data();
}

// A clone of the whole bitmap, or null when GDI+ fails.
Gdiplus::Bitmap* CloneBitmap(Gdiplus::Bitmap* pBitmap) {
  Gdiplus::Bitmap* pClone =
      pBitmap->Clone(0, 0, INT(pBitmap->GetWidth()), INT(pBitmap->GetHeight()), pBitmap->GetPixelFormat());
  if (pClone && pClone->GetLastStatus() != Gdiplus::Ok) {
    delete pClone;
    pClone = nullptr;
  }
  return pClone;
}

}  // namespace

void StartGdiplus() {
  if (s_bGdiplusStarted) return;
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&s_nGdiplusToken, &input, nullptr);
  s_bGdiplusStarted = true;
}

void ShutdownGdiplus() {
  if (!s_bGdiplusStarted) return;
  Gdiplus::GdiplusShutdown(s_nGdiplusToken);
  s_bGdiplusStarted = false;
}

void AnsiToWide(LPCTSTR pszText, wchar_t* pBuffer, int nCount) {
  std::fill(pBuffer, pBuffer + nCount, L'\0');
  MultiByteToWideChar(CP_ACP, 0, pszText, int(std::strlen(pszText)), pBuffer, nCount);
}

CGdiImage::CGdiImage()
    : m_crTransparent(RGB(255, 255, 255)),
      m_bOwnsImage(false),
      m_pImage(nullptr),
      m_hStreamMemory(nullptr),
      m_pnStreamCount(nullptr) {
  StartGdiplus();
  ResetMatrix(m_afColorMatrix);
}

CGdiImage::CGdiImage(const CGdiImage& other) : CGdiImage() { Assign(other); }

CGdiImage::CGdiImage(HBITMAP hBitmap) : CGdiImage() { LoadFromBitmap(hBitmap); }

CGdiImage::~CGdiImage() { Release(); }

void CGdiImage::Release() {
  ResetMatrix(m_afColorMatrix);
  if (m_pImage) {
    // Disposed of whatever its last status: a failed draw must not leak it.
    if (m_bOwnsImage) delete m_pImage;
    if (m_pnStreamCount && --*m_pnStreamCount == 0) {
      GlobalFree(m_hStreamMemory);
      delete m_pnStreamCount;
    }
    m_hStreamMemory = nullptr;
    m_pnStreamCount = nullptr;
  }
  m_bOwnsImage = false;
  m_pImage = nullptr;
}

void CGdiImage::Hold(Gdiplus::Bitmap* pBitmap) {
  m_pImage = pBitmap;
  m_bOwnsImage = true;
}

CGdiImage& CGdiImage::Assign(const CGdiImage& other) {
  if (&other == this) return *this;
  Release();
  if (other.m_pImage) {
    // The clone belongs to this object alone, whoever owns the original.
    Gdiplus::Bitmap* pClone = CloneBitmap(other.m_pImage);
    if (!pClone) return *this;
    Hold(pClone);
    m_hStreamMemory = other.m_hStreamMemory;
    m_pnStreamCount = other.m_pnStreamCount;
    if (m_pnStreamCount) ++*m_pnStreamCount;
  }
  return *this;
}

bool CGdiImage::LoadFromMemory(const void* pBytes, int nSize) {
  Release();
  if (nSize <= 0) return false;
  HGLOBAL hMemory = GlobalAlloc(GMEM_MOVEABLE, SIZE_T(nSize));
  if (!hMemory) return false;
  void* pLocked = GlobalLock(hMemory);
  if (!pLocked) {
    GlobalFree(hMemory);
    return false;
  }
  std::memcpy(pLocked, pBytes, size_t(nSize));
  GlobalUnlock(hMemory);

  IStream* pStream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(hMemory, FALSE, &pStream))) {
    GlobalFree(hMemory);
    return false;
  }
  Gdiplus::Bitmap* pBitmap = Gdiplus::Bitmap::FromStream(pStream, FALSE);
  pStream->Release();  // the bitmap keeps its own reference
  if (pBitmap && pBitmap->GetLastStatus() != Gdiplus::Ok) {
    delete pBitmap;
    pBitmap = nullptr;
  }
  if (!pBitmap) {
    GlobalFree(hMemory);
    return false;
  }
  Hold(pBitmap);
  m_hStreamMemory = hMemory;
  m_pnStreamCount = new int(1);
  return true;
}

bool CGdiImage::LoadFromResource(UINT nID, LPCTSTR pszType) {
  Release();
  HINSTANCE hModule = AfxGetResourceHandle();
  HRSRC hResource = FindResourceA(hModule, MAKEINTRESOURCEA(nID), pszType);
  if (!hResource) return false;
  HGLOBAL hLoaded = LoadResource(hModule, hResource);
  const void* pBytes = hLoaded ? LockResource(hLoaded) : nullptr;
  const DWORD dwSize = SizeofResource(hModule, hResource);
  if (!pBytes || dwSize == 0) return false;
  return LoadFromMemory(pBytes, int(dwSize));
}

bool CGdiImage::LoadFromFile(const CString& strPath, bool bViaMemory) {
  Release();
  if (bViaMemory) {
    FILE* pFile = std::fopen(strPath, "rb");
    if (!pFile) return false;
    bool bLoaded = false;
    if (std::fseek(pFile, 0, SEEK_END) == 0) {
      const long nLength = std::ftell(pFile);
      std::rewind(pFile);
      if (nLength > 0 && nLength < INT_MAX) {
        std::vector<unsigned char> bytes(static_cast<size_t>(nLength));
        if (std::fread(bytes.data(), 1, bytes.size(), pFile) == bytes.size())
          bLoaded = LoadFromMemory(bytes.data(), int(bytes.size()));
      }
    }
    std::fclose(pFile);
    return bLoaded;
  }
  Gdiplus::Bitmap* pBitmap = Gdiplus::Bitmap::FromFile(Wide(strPath).c_str(), FALSE);
  if (!pBitmap) return false;
  if (pBitmap->GetLastStatus() != Gdiplus::Ok) {
    delete pBitmap;
    return false;
  }
  Hold(pBitmap);
  return true;
}

bool CGdiImage::LoadFromBitmap(HBITMAP hBitmap) {
  Release();
  if (!hBitmap) return false;
  Gdiplus::Bitmap temporary(hBitmap, nullptr);
  if (temporary.GetLastStatus() != Gdiplus::Ok) return false;
  // The temporary reads the bitmap's pixels; the clone owns its own copy.
  Gdiplus::Bitmap* pClone = CloneBitmap(&temporary);
  if (!pClone) return false;
  Hold(pClone);
  return true;
}

UINT CGdiImage::GetWidth() const { return m_pImage ? m_pImage->GetWidth() : 0; }

UINT CGdiImage::GetHeight() const { return m_pImage ? m_pImage->GetHeight() : 0; }

int CGdiImage::GetEncoderClsid(const wchar_t* pszMimeType, CLSID* pClsid) {
  UINT nEncoders = 0, nBytes = 0;
  Gdiplus::GetImageEncodersSize(&nEncoders, &nBytes);
  if (nBytes == 0) return -1;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[nBytes]);
  if (!buffer) return -1;
  auto* pEncoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.get());
  if (Gdiplus::GetImageEncoders(nEncoders, nBytes, pEncoders) != Gdiplus::Ok) return -1;
  for (UINT i = 0; i < nEncoders; ++i) {
    if (wcscmp(pEncoders[i].MimeType, pszMimeType) == 0) {
      *pClsid = pEncoders[i].Clsid;
      return int(i);
    }
  }
  return -1;
}

bool CGdiImage::SaveToFile(const CString& strPath, int nFormat) {
  if (!m_pImage) return false;
  const wchar_t* pszMimeType =
      nFormat >= 0 && nFormat < int(std::size(kFormatMimeTypes)) ? kFormatMimeTypes[nFormat] : L"";
  CLSID clsid;
  if (GetEncoderClsid(pszMimeType, &clsid) < 0) return false;
  return m_pImage->Save(Wide(strPath).c_str(), &clsid, nullptr) == Gdiplus::Ok;
}

HBITMAP CGdiImage::GetHBitmap() {
  HBITMAP hBitmap = nullptr;
  if (!m_pImage || m_pImage->GetHBITMAP(Gdiplus::Color(kHBitmapBackground), &hBitmap) != Gdiplus::Ok) return nullptr;
  return hBitmap;
}

HICON CGdiImage::GetHIcon() {
  HICON hIcon = nullptr;
  if (!m_pImage || m_pImage->GetHICON(&hIcon) != Gdiplus::Ok) return nullptr;
  return hIcon;
}

bool CGdiImage::ReplacePicture(Gdiplus::Bitmap* pBitmap) {
  delete m_pImage;  // whatever the owns-image flag says
  m_pImage = CloneBitmap(pBitmap);
  return m_pImage != nullptr;
}

bool CGdiImage::MakeThumbnail(UINT nWidth, UINT nHeight) {
  if (!m_pImage) return false;
  const UINT nImageWidth = GetWidth(), nImageHeight = GetHeight();
  UINT nSide = nImageWidth, nSourceX = 0, nSourceY = 0;
  if (nImageWidth < nImageHeight) {
    nSide = nImageWidth;
    nSourceY = (nImageHeight - nImageWidth) / 2;
  } else if (nImageHeight < nImageWidth) {
    nSide = nImageHeight;
    nSourceX = (nImageWidth - nImageHeight) / 2;
  }
  Gdiplus::Bitmap thumbnail(INT(nWidth), INT(nHeight), kArgb);
  {
    Gdiplus::Graphics graphics(&thumbnail);
    graphics.DrawImage(m_pImage, Gdiplus::Rect(0, 0, INT(nWidth), INT(nHeight)), INT(nSourceX), INT(nSourceY),
                       INT(nSide), INT(nSide), Gdiplus::UnitPixel);
  }
  return ReplacePicture(&thumbnail);
}

bool CGdiImage::Crop(const CRect& rect) {
  if (!m_pImage || rect.Width() <= 0 || rect.Height() <= 0) return false;
  Gdiplus::Bitmap part(rect.Width(), rect.Height(), kArgb);
  {
    Gdiplus::Graphics graphics(&part);
    graphics.DrawImage(m_pImage, Gdiplus::Rect(0, 0, rect.Width(), rect.Height()), rect.left, rect.top,
                       rect.Width(), rect.Height(), Gdiplus::UnitPixel);
  }
  return ReplacePicture(&part);
}

void CGdiImage::MakeTransparent(COLORREF crColor) {
  if (!m_pImage) return;
  const INT nWidth = INT(GetWidth()), nHeight = INT(GetHeight());
  // Only a picture with an alpha channel can hold a transparent pixel: a
  // 24-bit picture (every BMP) becomes 32-bit ARGB first, or the pixels
  // would turn black instead.
  if (!Gdiplus::IsAlphaPixelFormat(m_pImage->GetPixelFormat())) {
    Gdiplus::Bitmap* pArgb = m_pImage->Clone(0, 0, nWidth, nHeight, PixelFormat32bppARGB);
    if (!pArgb || pArgb->GetLastStatus() != Gdiplus::Ok) {
      delete pArgb;
      return;
    }
    delete m_pImage;  // whatever the owns-image flag says, as ReplacePicture does
    m_pImage = pArgb;
    m_bOwnsImage = true;
  }
  Gdiplus::Rect rect(0, 0, nWidth, nHeight);
  Gdiplus::BitmapData data;
  if (m_pImage->LockBits(&rect, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB,
                         &data) != Gdiplus::Ok)
    return;
  const UINT nKey = UINT(GetRValue(crColor)) << 16 | UINT(GetGValue(crColor)) << 8 | GetBValue(crColor);
  for (INT y = 0; y < nHeight; ++y) {
    UINT* pRow = reinterpret_cast<UINT*>(static_cast<BYTE*>(data.Scan0) + y * data.Stride);
    for (INT x = 0; x < nWidth; ++x)
      if ((pRow[x] & 0xFFFFFF) == nKey) pRow[x] = 0;
  }
  m_pImage->UnlockBits(&data);
}

void CGdiImage::SetGrayscale(bool bOn) {
  static const float kWeights[3] = {0.3f, 0.59f, 0.11f};
  for (int nRow = 0; nRow < 3; ++nRow)
    for (int nColumn = 0; nColumn < 3; ++nColumn)
      m_afColorMatrix[nRow][nColumn] = bOn ? kWeights[nRow] : (nRow == nColumn ? 1.0f : 0.0f);
}

void CGdiImage::SetBrightness(int nPercent) {
  for (int nColumn = 0; nColumn < 3; ++nColumn) m_afColorMatrix[4][nColumn] = float(nPercent) / 100.0f;
}

void CGdiImage::ResetColorMatrix() { ResetMatrix(m_afColorMatrix); }

// ---------------------------------------------------------------------------
// Drawing

void CGdiImage::DrawAt(CDC* pDC) { Draw(nullptr, pDC, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }

void CGdiImage::DrawAt(CDC* pDC, int x, int y) { Draw(nullptr, pDC, &x, &y, nullptr, nullptr, nullptr, nullptr); }

void CGdiImage::DrawInRect(CDC* pDC, int x, int y, int nWidth, int nHeight, UINT nFlags) {
  Draw(nullptr, pDC, &x, &y, &nWidth, &nHeight, nullptr, &nFlags);
}

void CGdiImage::DrawInRect(CDC* pDC, const RECT& rect) {
  DrawInRect(pDC, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

void CGdiImage::DrawFitted(CDC* pDC, CRect& rect, UINT nFlags) {
  const int x = rect.left, y = rect.top, nWidth = rect.Width(), nHeight = rect.Height();
  CRect rcResult;
  Draw(nullptr, pDC, &x, &y, &nWidth, &nHeight, &rcResult, &nFlags);
  if (nFlags & eLayoutOnly) rect = rcResult;
}

void CGdiImage::DrawToBitmap(HBITMAP* phBitmap) {
  Draw(phBitmap, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void CGdiImage::DrawToBitmap(HBITMAP* phBitmap, int x, int y) {
  Draw(phBitmap, nullptr, &x, &y, nullptr, nullptr, nullptr, nullptr);
}

void CGdiImage::DrawToBitmap(HBITMAP* phBitmap, int x, int y, int nWidth, int nHeight, UINT nFlags) {
  Draw(phBitmap, nullptr, &x, &y, &nWidth, &nHeight, nullptr, &nFlags);
}

void CGdiImage::DrawToBitmap(HBITMAP* phBitmap, const RECT& rect) {
  DrawToBitmap(phBitmap, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

void CGdiImage::DrawToBitmapFitted(HBITMAP* phBitmap, CRect& rect, UINT nFlags) {
  const int x = rect.left, y = rect.top, nWidth = rect.Width(), nHeight = rect.Height();
  CRect rcResult;
  Draw(phBitmap, nullptr, &x, &y, &nWidth, &nHeight, &rcResult, &nFlags);
  if (nFlags & eLayoutOnly) rect = rcResult;
}

namespace {

// One axis of the layout without keeping the aspect: a picture smaller than
// the box keeps its size and goes where the alignment says, a larger one is
// cut to the box by the same alignment.
void LayoutAxis(bool bCentre, bool bFar, LONG nBoxLow, LONG nBoxHigh, LONG& nLayoutLow, LONG& nLayoutHigh,
                LONG& nSourceLow, LONG& nSourceHigh) {
  const LONG nBox = nBoxHigh - nBoxLow;
  const LONG nSource = nSourceHigh - nSourceLow;
  if (bCentre) {
    if (nBox > nSource) {
      nLayoutLow = (nBoxLow + nBoxHigh) / 2 - nSource / 2;
      nLayoutHigh = nLayoutLow + nSource;
    } else {
      nSourceLow += (nSource - nBox) / 2;
      nSourceHigh = nSourceLow + nBox;
    }
  } else if (bFar) {
    if (nBox > nSource)
      nLayoutLow = nBoxHigh - nSource;
    else if (nSource > nBox)
      nSourceLow += nSource - nBox;
  } else {
    if (nBox > nSource)
      nLayoutHigh = nLayoutLow + nSource;
    else
      nSourceHigh = nSourceLow + nBox;
  }
}

}  // namespace

void CGdiImage::Layout(int nWidth, int nHeight, const CRect& rcBox, UINT nFlags, CRect& rcLayout, CRect& rcSource) {
  rcSource.SetRect(0, 0, nWidth, nHeight);
  rcLayout = rcBox;
  if (nFlags & eLayoutKeepAspect) {
    if (nWidth <= 0 || nHeight <= 0) return;
    const double dAspect = double(nWidth) / double(nHeight);
    const double dScaleX = double(rcBox.Width()) / double(nWidth);
    const double dScaleY = double(rcBox.Height()) / double(nHeight);
    if (dScaleY > dScaleX)
      rcLayout.bottom = LONG(double(rcBox.Width()) / dAspect + double(rcLayout.top));
    else
      rcLayout.right = LONG(double(rcBox.Height()) * dAspect + double(rcLayout.left));
    const CPoint ptBoxCentre = rcBox.CenterPoint();
    const CPoint ptLayoutCentre = rcLayout.CenterPoint();
    if (nFlags & eLayoutCentreY) rcLayout.OffsetRect(0, ptBoxCentre.y - ptLayoutCentre.y);
    if (nFlags & eLayoutCentreX) rcLayout.OffsetRect(ptBoxCentre.x - ptLayoutCentre.x, 0);
    if (nFlags & eLayoutRight) rcLayout.OffsetRect(rcBox.right - rcLayout.right, 0);
    if (nFlags & eLayoutBottom) rcLayout.OffsetRect(0, rcBox.bottom - rcLayout.bottom);
    return;
  }
  if (!(nFlags & eLayoutStretchX))
    LayoutAxis(nFlags & eLayoutCentreX, nFlags & eLayoutRight, rcBox.left, rcBox.right, rcLayout.left,
               rcLayout.right, rcSource.left, rcSource.right);
  if (!(nFlags & eLayoutStretchY))
    LayoutAxis(nFlags & eLayoutCentreY, nFlags & eLayoutBottom, rcBox.top, rcBox.bottom, rcLayout.top,
               rcLayout.bottom, rcSource.top, rcSource.bottom);
}

void CGdiImage::Draw(HBITMAP* phBitmap, CDC* pDC, const int* pX, const int* pY, const int* pWidth,
                     const int* pHeight, CRect* pResultRect, const UINT* pFlags) {
  if (phBitmap && *phBitmap) {
    DeleteObject(*phBitmap);
    *phBitmap = nullptr;
  }
  if (!m_pImage) return;
  const int x = pX ? *pX : 0, y = pY ? *pY : 0;
  const CRect rcBox(x, y, x + (pWidth ? *pWidth : int(GetWidth())), y + (pHeight ? *pHeight : int(GetHeight())));
  UINT nFlags = pFlags ? *pFlags : UINT(eLayoutDefault);
  if (nFlags == eLayoutThroughGdi) nFlags |= eLayoutDefault;
  CRect rcLayout, rcSource;
  Layout(int(GetWidth()), int(GetHeight()), rcBox, nFlags, rcLayout, rcSource);
  if (pResultRect) *pResultRect = rcLayout;
  if (nFlags & eLayoutOnly) return;
  if (!phBitmap && !pDC) return;

  Gdiplus::ImageAttributes attributes;
  Gdiplus::ColorMatrix matrix;
  std::memcpy(matrix.m, m_afColorMatrix, sizeof matrix.m);
  attributes.SetColorMatrix(&matrix, Gdiplus::ColorMatrixFlagsDefault, Gdiplus::ColorAdjustTypeBitmap);
  // Stretching samples beyond the picture's edges; mirrored pixels there
  // keep the edges from fading into transparency.
  attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);

  if (!phBitmap && (nFlags & eLayoutThroughGdi)) {
    // GDI's stretching: the whole picture rendered at its size, then
    // blitted from the drawn part into the layout rectangle.
    HBITMAP hRendered = nullptr;
    const int nZero = 0;
    const UINT nNatural = eLayoutDefault;
    Draw(&hRendered, nullptr, &nZero, &nZero, nullptr, nullptr, nullptr, &nNatural);
    if (!hRendered) return;
    CDC memoryDC;
    if (memoryDC.CreateCompatibleDC(pDC)) {
      HGDIOBJ hOld = memoryDC.SelectObject(HGDIOBJ(hRendered));
      pDC->StretchBlt(rcLayout.left, rcLayout.top, rcLayout.Width(), rcLayout.Height(), &memoryDC, rcSource.left,
                      rcSource.top, rcSource.Width(), rcSource.Height(), SRCCOPY);
      memoryDC.SelectObject(hOld);
    }
    DeleteObject(hRendered);
    return;
  }

  const Gdiplus::Rect rcTarget(rcLayout.left, rcLayout.top, rcLayout.Width(), rcLayout.Height());
  if (phBitmap) {
    if (rcBox.right <= 0 || rcBox.bottom <= 0) return;
    Gdiplus::Bitmap canvas(rcBox.right, rcBox.bottom, kArgb);
    {
      Gdiplus::Graphics graphics(&canvas);
      Gdiplus::Color background;
      background.SetFromCOLORREF(m_crTransparent);
      graphics.Clear(background);
      graphics.DrawImage(m_pImage, rcTarget, rcSource.left, rcSource.top, rcSource.Width(), rcSource.Height(),
                         Gdiplus::UnitPixel, &attributes);
    }
    HBITMAP hBitmap = nullptr;
    if (canvas.GetHBITMAP(Gdiplus::Color(kRenderedBackground), &hBitmap) == Gdiplus::Ok) *phBitmap = hBitmap;
    return;
  }
  Gdiplus::Graphics graphics(pDC->m_hDC);
  graphics.DrawImage(m_pImage, rcTarget, rcSource.left, rcSource.top, rcSource.Width(), rcSource.Height(),
                     Gdiplus::UnitPixel, &attributes);
}
