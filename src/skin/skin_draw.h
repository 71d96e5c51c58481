// The skin engine's drawing helpers: window regions cut out of bitmaps by a
// transparent colour, bitmaps loaded through OLE pictures (from a file, a
// skin archive item or memory), whole files, skin items and resources read
// into memory, control fonts rebuilt from a skin's face and height, and
// bitmaps drawn opaque or with a colour key.
//
// Every bitmap a loader returns is a new one that the caller deletes; it
// carries its pixel size as its bitmap dimension. Failures are results
// (null or false); nothing is shown or logged.
#pragma once

#include <windows.h>

#include <vector>

#include "afx/afxgdi.h"
#include "afx/afxstr.h"
#include "afx/afxwnd.h"

class CZipFile;

// Magenta, the colour key of skin pictures.
constexpr COLORREF kSkinColorKey = RGB(255, 0, 255);

// The union of the bitmap's runs of pixels whose channels are not all within
// [colour, colour + tolerance] (each channel's range capped at 255); an
// empty region when every pixel is transparent, null without a bitmap.
HRGN CreateRegionFromBitmap(HBITMAP hBitmap, COLORREF crTransparent, COLORREF crTolerance);

void SetBitmapPixelDimension(HBITMAP hBitmap);

// True for names ending in ".bmp" (ignoring case): Windows bitmaps, read
// through the OLE picture loaders rather than GDI+.
bool IsBitmapFileName(const CString& strName);

HBITMAP LoadPictureFromFile(const CString& strPath);
// The item is named relative to the skin archive folder.
HBITMAP LoadPictureFromZip(CZipFile& zip, const CString& strName);
HBITMAP LoadPictureFromMemory(const void* pBytes, size_t nSize);

// Whole files, skin archive items (relative to the skin archive folder) and
// resources of the program's resource module.
bool ReadFileBytes(const CString& strPath, std::vector<unsigned char>& bytes);
bool ReadZipItemBytes(CZipFile& zip, const CString& strName, std::vector<unsigned char>& bytes);
bool LoadResourceBytes(UINT nResourceId, LPCTSTR pszType, std::vector<unsigned char>& bytes);

// The description of the window's present font (the default GUI font when it
// has none) with DEFAULT_CHARSET: what a control copies to make its own font.
LOGFONT WindowFontDescription(CWnd* pWnd);

// Rebuilds the window's font object with the face (unless empty) and the
// height (unless -1), DEFAULT_CHARSET, and gives it to the window. False,
// with nothing changed, when the new font cannot be made.
bool SetControlFont(CWnd* pWnd, CFont& font, const CString& strFaceName, int nHeight);

// Opaque and stretched; keyed at natural size; keyed and stretched. The
// target keeps its text and background colours.
void DrawSkinBitmap(CDC* pDC, HBITMAP hBitmap, int x, int y, int nWidth, int nHeight);
void DrawSkinBitmap(CDC* pDC, HBITMAP hBitmap, COLORREF crKey, int x, int y);
void DrawSkinBitmap(CDC* pDC, HBITMAP hBitmap, COLORREF crKey, int x, int y, int nWidth, int nHeight);
