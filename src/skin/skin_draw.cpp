// The skin engine's drawing helpers.
#include "skin/skin_draw.h"

#include <ole2.h>
#include <olectl.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "afx/afxmodule.h"
#include "base/com_ref.h"
#include "skin/skin_document.h"
#include "skin/zip_file.h"

namespace {

// Turns files, zip items and resources into bytes or bitmaps, cuts regions along a transparent
// colour, and sets control fonts and paints bitmaps. The picture loaders end in CopyPictureBitmap,
// so a returned bitmap outlives its OLE picture, belongs to the caller and carries its pixel size.
// Zip names are taken behind the skin archive folder kept by skin_document.cpp. The DrawSkinBitmap
// forms share DrawBitmap, which reads a null key as opaque and null sizes as unscaled.
constexpr int kRegionRectsPerPiece = 2000;

// Rectangles collected for ExtCreateRegion, handed over in pieces.
class CRegionBuilder {
 public:
  void Add(int nLeft, int nTop, int nRight, int nBottom) {
    // Flushing before the push keeps a piece at 2000 rectangles or fewer: 4500 runs become pieces
    // of 2000, 2000 and, from Finish, 500.
    if (int(m_rects.size()) >= kRegionRectsPerPiece) Flush();
    m_rects.push_back(RECT{nLeft, nTop, nRight, nBottom});
    m_bounds.left = std::min(m_bounds.left, LONG(nLeft));
    m_bounds.top = std::min(m_bounds.top, LONG(nTop));
    m_bounds.right = std::max(m_bounds.right, LONG(nRight));
    m_bounds.bottom = std::max(m_bounds.bottom, LONG(nBottom));
  }
  // The last piece is made also when it holds no rectangle, so a bitmap
  // that is transparent everywhere gives an empty region.
  HRGN Finish() {
    Flush();
    return m_hRegion;
  }
  // Until Keep is called the builder owns the region that Finish returns, and deletes it here.
  ~CRegionBuilder() {
    if (m_hRegion && !m_bFinished) DeleteObject(m_hRegion);
  }
  void Keep() { m_bFinished = true; }

 private:
  void Flush() {
    // ExtCreateRegion wants the header with the rectangles directly behind it: 32 bytes plus 16
    // for each, so two rectangles take 64.
    std::vector<unsigned char> data(sizeof(RGNDATAHEADER) + m_rects.size() * sizeof(RECT));
    RGNDATAHEADER header = {};
    header.dwSize = sizeof(RGNDATAHEADER);
    header.iType = RDH_RECTANGLES;
    header.nCount = DWORD(m_rects.size());
    // With no rectangles m_bounds still holds its inverted start values, so a zero rectangle is
    // passed instead.
    header.rcBound = m_rects.empty() ? RECT{0, 0, 0, 0} : m_bounds;
    memcpy(data.data(), &header, sizeof header);
    if (!m_rects.empty()) memcpy(data.data() + sizeof header, m_rects.data(), m_rects.size() * sizeof(RECT));
    HRGN hPiece = ExtCreateRegion(nullptr, DWORD(data.size()), reinterpret_cast<const RGNDATA*>(data.data()));
    if (hPiece) {
      if (!m_hRegion) {
        m_hRegion = hPiece;
      } else {
        CombineRgn(m_hRegion, m_hRegion, hPiece, RGN_OR);
        DeleteObject(hPiece);
      }
    }
    m_rects.clear();
    // The bounds describe one piece only. Starting from LONG_MAX and 0 works for coordinates that
    // are not negative, as those from a bitmap are.
    m_bounds = RECT{LONG_MAX, LONG_MAX, 0, 0};
  }

  std::vector<RECT> m_rects;
  RECT m_bounds = {LONG_MAX, LONG_MAX, 0, 0};
  HRGN m_hRegion = nullptr;
  bool m_bFinished = false;
};

// A copy of the picture's bitmap, carrying its pixel size.
HBITMAP CopyPictureBitmap(IPicture* pPicture) {
  OLE_HANDLE hHandle = 0;
  if (!pPicture || FAILED(pPicture->get_Handle(&hHandle)) || !hHandle) return nullptr;
  HBITMAP hCopy = HBITMAP(CopyImage(reinterpret_cast<HANDLE>(UINT_PTR(hHandle)), IMAGE_BITMAP, 0, 0, LR_COPYRETURNORG));
  // LR_COPYRETURNORG may hand back the picture's own bitmap, which the
  // picture deletes on release: force a real copy then.
  if (hCopy == reinterpret_cast<HBITMAP>(UINT_PTR(hHandle)))
    hCopy = HBITMAP(CopyImage(reinterpret_cast<HANDLE>(UINT_PTR(hHandle)), IMAGE_BITMAP, 0, 0, 0));
  SetBitmapPixelDimension(hCopy);
  return hCopy;
}

}  // namespace

// Collects the pixels outside the transparent range as a region that the caller owns. Null means
// that there was no usable bitmap or that a GDI step failed, which differs from an empty region.
HRGN CreateRegionFromBitmap(HBITMAP hBitmap, COLORREF crTransparent, COLORREF crTolerance) {
  if (!hBitmap) return nullptr;
  BITMAP bitmap = {};
  if (!GetObject(hBitmap, sizeof bitmap, &bitmap) || bitmap.bmWidth <= 0 || bitmap.bmHeight <= 0) return nullptr;
  HDC hMemDC = CreateCompatibleDC(nullptr);
  if (!hMemDC) return nullptr;
  const int nWidth = bitmap.bmWidth;
  const int nHeight = bitmap.bmHeight;
  BITMAPINFOHEADER info = {};
  info.biSize = sizeof info;
  info.biWidth = nWidth;
  info.biHeight = nHeight;  // bottom-up
  info.biPlanes = 1;
  info.biBitCount = 32;
  info.biCompression = BI_RGB;
  void* pBits = nullptr;
  // Blitting into a 32-bit section gives four bytes a pixel whatever the source's depth, so a
  // single scan loop is enough.
  HBITMAP hDib = CreateDIBSection(hMemDC, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &pBits, nullptr, 0);
  if (!hDib || !pBits) {
    DeleteDC(hMemDC);
    return nullptr;
  }
  HGDIOBJ hOldDib = SelectObject(hMemDC, hDib);
  HDC hSourceDC = CreateCompatibleDC(hMemDC);
  HRGN hRegion = nullptr;
  if (hSourceDC) {
    HGDIOBJ hOldSource = SelectObject(hSourceDC, hBitmap);
    BitBlt(hMemDC, 0, 0, nWidth, nHeight, hSourceDC, 0, 0, SRCCOPY);
    SelectObject(hSourceDC, hOldSource);
    DeleteDC(hSourceDC);
    // GDI may still hold the blit in its batch; the pixels are read straight from memory below, so
    // it must be finished first.
    GdiFlush();

    const int nLowR = GetRValue(crTransparent);
    const int nLowG = GetGValue(crTransparent);
    const int nLowB = GetBValue(crTransparent);
    // The tolerance reaches upwards only: a red of 250 with tolerance 16 accepts 250 to 255, since
    // 266 is capped.
    const int nHighR = std::min(nLowR + GetRValue(crTolerance), 255);
    const int nHighG = std::min(nLowG + GetGValue(crTolerance), 255);
    const int nHighB = std::min(nLowB + GetBValue(crTolerance), 255);
    const int nStride = nWidth * 4;  // 32-bit rows are already a multiple of 4
    auto transparent = [&](const unsigned char* p) {
      return p[2] >= nLowR && p[2] <= nHighR && p[1] >= nLowG && p[1] <= nHighG && p[0] >= nLowB && p[0] <= nHighB;
    };
    CRegionBuilder builder;
    for (int y = 0; y < nHeight; ++y) {
      // Rows are stored bottom-up: in a bitmap 10 high, y 0 reads row 9.
      const unsigned char* pRow = static_cast<const unsigned char*>(pBits) + size_t(nHeight - 1 - y) * nStride;
      for (int x = 0; x < nWidth; ++x) {
        // A run of opaque pixels becomes one rectangle one pixel high. For opaque, opaque, clear,
        // opaque the runs are 0 to 2 and 3 to 4, right edge excluded; the loop's own increment
        // steps over the clear pixel that ended the run.
        const int nStart = x;
        while (x < nWidth && !transparent(pRow + x * 4)) ++x;
        if (x > nStart) builder.Add(nStart, y, x, y + 1);
      }
    }
    hRegion = builder.Finish();
    builder.Keep();
  }
  // A bitmap still selected into a device context cannot be deleted, so the old one goes back
  // first.
  SelectObject(hMemDC, hOldDib);
  DeleteObject(hDib);
  DeleteDC(hMemDC);
  return hRegion;
}

void SetBitmapPixelDimension(HBITMAP hBitmap) {
  if (!hBitmap) return;
  BITMAP bitmap = {};
  // The dimension is a pair of numbers GDI stores with the bitmap without using it, so
  // GetBitmapDimensionEx can later return the pixel size.
  if (GetObject(hBitmap, sizeof bitmap, &bitmap)) SetBitmapDimensionEx(hBitmap, bitmap.bmWidth, bitmap.bmHeight, nullptr);
}

HBITMAP LoadPictureFromFile(const CString& strPath) {
  wchar_t szPath[MAX_PATH] = {};
  // The -1 includes the terminator, and a path that does not fit in MAX_PATH wide characters gives
  // 0 and so no picture.
  if (!MultiByteToWideChar(CP_ACP, 0, strPath.GetString(), -1, szPath, MAX_PATH)) return nullptr;
  CComRef<IPicture> picture;
  if (FAILED(OleLoadPicturePath(szPath, nullptr, 0, 0, IID_IPicture, picture.ReceiveVoid())) || !picture)
    return nullptr;
  return CopyPictureBitmap(picture.Get());
}

HBITMAP LoadPictureFromMemory(const void* pBytes, size_t nSize) {
  if (!pBytes || nSize == 0) return nullptr;
  HGLOBAL hGlobal = GlobalAlloc(GMEM_MOVEABLE | GMEM_NODISCARD, nSize);
  if (!hGlobal) return nullptr;
  void* pTarget = GlobalLock(hGlobal);
  if (!pTarget) {
    GlobalFree(hGlobal);
    return nullptr;
  }
  memcpy(pTarget, pBytes, nSize);
  GlobalUnlock(hGlobal);
  HBITMAP hCopy = nullptr;
  {
    // The FALSE given to CreateStreamOnHGlobal leaves the memory with this function, so the inner
    // block ends first: picture and stream are released before GlobalFree.
    CComRef<IStream> stream;
    CComRef<IPicture> picture;
    if (SUCCEEDED(CreateStreamOnHGlobal(hGlobal, FALSE, stream.Receive())) && stream &&
        SUCCEEDED(OleLoadPicture(stream.Get(), 0, FALSE, IID_IPicture, picture.ReceiveVoid())) && picture)
      hCopy = CopyPictureBitmap(picture.Get());
  }
  GlobalFree(hGlobal);
  return hCopy;
}

HBITMAP LoadPictureFromZip(CZipFile& zip, const CString& strName) {
  std::vector<unsigned char> bytes;
  if (!ReadZipItemBytes(zip, strName, bytes)) return nullptr;
  return LoadPictureFromMemory(bytes.data(), bytes.size());
}

bool ReadFileBytes(const CString& strPath, std::vector<unsigned char>& bytes) {
  if (strPath.IsEmpty()) return false;
  FILE* pFile = fopen(strPath.GetString(), "rb");
  if (!pFile) return false;
  bool bRead = false;
  if (fseek(pFile, 0, SEEK_END) == 0) {
    const long nLength = ftell(pFile);
    if (nLength >= 0 && fseek(pFile, 0, SEEK_SET) == 0) {
      try {
        bytes.resize(size_t(nLength));
        // An empty file succeeds with no bytes, since 0 read equals 0 wanted; a short read fails
        // and the buffer is cleared below.
        bRead = fread(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
      } catch (const std::bad_alloc&) {
        bRead = false;
      }
    }
  }
  fclose(pFile);
  if (!bRead) bytes.clear();
  return bRead;
}

bool ReadZipItemBytes(CZipFile& zip, const CString& strName, std::vector<unsigned char>& bytes) {
  if (strName.IsEmpty() || !zip.IsOpen()) return false;
  // Looked up behind the skin archive folder only, without the second try under the bare name that
  // CSkinDocument makes.
  const CString strItem = GetSkinArchiveFolder() + strName;
  return zip.ReadItemBytes(strItem.GetString(), bytes);
}

bool LoadResourceBytes(UINT nResourceId, LPCTSTR pszType, std::vector<unsigned char>& bytes) {
  HINSTANCE hModule = AfxGetResourceHandle();
  HRSRC hResource = FindResourceA(hModule, MAKEINTRESOURCEA(nResourceId), pszType);
  HGLOBAL hData = hResource ? LoadResource(hModule, hResource) : nullptr;
  const void* pData = hData ? LockResource(hData) : nullptr;
  if (!pData) return false;
  const DWORD nSize = SizeofResource(hModule, hResource);
  try {
    bytes.assign(static_cast<const unsigned char*>(pData), static_cast<const unsigned char*>(pData) + nSize);
  } catch (const std::bad_alloc&) {
    bytes.clear();
    return false;
  }
  return true;
}

LOGFONT WindowFontDescription(CWnd* pWnd) {
  LOGFONT logFont = {};
  // A window without a font, or no window at all, gets the stock GUI font, which needs no
  // deleting.
  if (CFont* pFont = pWnd ? pWnd->GetFont() : nullptr)
    pFont->GetLogFont(&logFont);
  else
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof logFont, &logFont);
  logFont.lfCharSet = DEFAULT_CHARSET;
  return logFont;
}

bool SetControlFont(CWnd* pWnd, CFont& font, const CString& strFaceName, int nHeight) {
  LOGFONT logFont = {};
  if (font.GetSafeHandle()) font.GetLogFont(&logFont);
  logFont.lfCharSet = DEFAULT_CHARSET;
  // A height of -1 keeps the one font already has, or 0 if it has none; an empty face name
  // likewise keeps the face.
  if (nHeight != -1) logFont.lfHeight = nHeight;
  if (!strFaceName.IsEmpty()) lstrcpynA(logFont.lfFaceName, strFaceName.GetString(), LF_FACESIZE);
  // The trial font shows that the description works before the current one is given up, so a
  // failure here leaves font as it was.
  HFONT hTrial = CreateFontIndirectA(&logFont);
  if (!hTrial) return false;
  DeleteObject(hTrial);
  font.DeleteObject();
  if (!font.CreateFontIndirect(&logFont)) return false;
  if (pWnd && pWnd->GetSafeHwnd()) pWnd->SetFont(&font, TRUE);
  return true;
}

namespace {

void DrawBitmap(CDC* pDC, HBITMAP hBitmap, const COLORREF* pKey, int x, int y, const int* pWidth, const int* pHeight) {
  if (!pDC || !hBitmap) return;
  BITMAP bitmap = {};
  if (!GetObject(hBitmap, sizeof bitmap, &bitmap)) return;
  const int nSourceWidth = bitmap.bmWidth;
  const int nSourceHeight = bitmap.bmHeight;
  const int nWidth = pWidth ? *pWidth : nSourceWidth;
  const int nHeight = pHeight ? *pHeight : nSourceHeight;
  // A monochrome bitmap blitted to a colour target takes the text colour for 0 and the background
  // colour for 1, so the mask needs black and white here; the old colours are put back at the end.
  const COLORREF crOldBack = pDC->SetBkColor(RGB(255, 255, 255));
  const COLORREF crOldText = pDC->SetTextColor(RGB(0, 0, 0));
  HDC hTarget = pDC->GetSafeHdc();
  HDC hSource = CreateCompatibleDC(hTarget);
  if (hSource) {
    HGDIOBJ hOldSource = SelectObject(hSource, hBitmap);
    auto blit = [&](HDC hFrom, DWORD dwRop) {
      if (pWidth)
        StretchBlt(hTarget, x, y, nWidth, nHeight, hFrom, 0, 0, nSourceWidth, nSourceHeight, dwRop);
      else
        BitBlt(hTarget, x, y, nWidth, nHeight, hFrom, 0, 0, dwRop);
    };
    if (!pKey) {
      blit(hSource, SRCCOPY);
    } else {
      // The mask: 1 where the source has the key colour, 0 elsewhere.
      HDC hMask = CreateCompatibleDC(hTarget);
      HBITMAP hMaskBitmap = CreateBitmap(nSourceWidth, nSourceHeight, 1, 1, nullptr);
      if (hMask && hMaskBitmap) {
        HGDIOBJ hOldMask = SelectObject(hMask, hMaskBitmap);
        // Copying colour to monochrome sets 1 where a pixel equals the source's background colour,
        // so the key colour is put there for this blit.
        const COLORREF crOldSourceBack = SetBkColor(hSource, *pKey);
        BitBlt(hMask, 0, 0, nSourceWidth, nSourceHeight, hSource, 0, 0, SRCCOPY);
        SetBkColor(hSource, crOldSourceBack);
        // Invert, mask, invert: with target 0F and source 33 the first step gives 3C. Under the
        // key the mask is FF, 3C stays, and the second invert restores 0F; elsewhere the mask is
        // 00 and the invert leaves 33.
        blit(hSource, SRCINVERT);
        blit(hMask, SRCAND);
        blit(hSource, SRCINVERT);
        SelectObject(hMask, hOldMask);
      }
      if (hMaskBitmap) DeleteObject(hMaskBitmap);
      if (hMask) DeleteDC(hMask);
    }
    SelectObject(hSource, hOldSource);
    DeleteDC(hSource);
  }
  pDC->SetBkColor(crOldBack);
  pDC->SetTextColor(crOldText);
}

}  // namespace

void DrawSkinBitmap(CDC* pDC, HBITMAP hBitmap, int x, int y, int nWidth, int nHeight) {
  DrawBitmap(pDC, hBitmap, nullptr, x, y, &nWidth, &nHeight);
}

void DrawSkinBitmap(CDC* pDC, HBITMAP hBitmap, COLORREF crKey, int x, int y) {
  DrawBitmap(pDC, hBitmap, &crKey, x, y, nullptr, nullptr);
}

void DrawSkinBitmap(CDC* pDC, HBITMAP hBitmap, COLORREF crKey, int x, int y, int nWidth, int nHeight) {
  DrawBitmap(pDC, hBitmap, &crKey, x, y, &nWidth, &nHeight);
}

bool IsBitmapFileName(const CString& strName) {
  // Only the ending counts, in either case: "A.BMP" passes, "a.bmp.png" does not.
  return strName.GetLength() >= 4 && strName.Right(4).CompareNoCase(".bmp") == 0;
}
