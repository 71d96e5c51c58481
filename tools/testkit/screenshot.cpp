// Window capture with GDI and PNG encoding with GDI+.
#include <objidl.h>
// gdiplus.h needs min and max, which NOMINMAX hides.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include <memory>

#include "testkit.h"

namespace testkit {

bool CaptureWindow(HWND hWnd, TCapturedImage& image) {
  RECT rc;
  if (!GetWindowRect(hWnd, &rc) || rc.right <= rc.left || rc.bottom <= rc.top) return false;
  const int nWidth = rc.right - rc.left;
  const int nHeight = rc.bottom - rc.top;

  HDC hScreen = GetDC(nullptr);
  HDC hMemory = CreateCompatibleDC(hScreen);
  BITMAPINFO bmi = {};
  bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
  bmi.bmiHeader.biWidth = nWidth;
  bmi.bmiHeader.biHeight = -nHeight;  // top row first
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* pBits = nullptr;
  HBITMAP hBitmap = CreateDIBSection(hScreen, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0);
  bool bOk = false;
  if (hBitmap && hMemory) {
    HGDIOBJ hOld = SelectObject(hMemory, hBitmap);
    bOk = BitBlt(hMemory, 0, 0, nWidth, nHeight, hScreen, rc.left, rc.top, SRCCOPY) != FALSE;
    SelectObject(hMemory, hOld);
    if (bOk) {
      GdiFlush();
      const DWORD* pPixels = static_cast<const DWORD*>(pBits);
      image.nWidth = nWidth;
      image.nHeight = nHeight;
      image.aPixels.assign(pPixels, pPixels + size_t(nWidth) * nHeight);
    }
  }
  if (hBitmap) DeleteObject(hBitmap);
  if (hMemory) DeleteDC(hMemory);
  ReleaseDC(nullptr, hScreen);
  return bOk;
}

namespace {

bool FindEncoder(const wchar_t* pszMimeType, CLSID& clsid) {
  UINT nEncoders = 0, nBytes = 0;
  if (Gdiplus::GetImageEncodersSize(&nEncoders, &nBytes) != Gdiplus::Ok || nBytes == 0)
    return false;
  std::unique_ptr<BYTE[]> buffer(new BYTE[nBytes]);
  auto* pEncoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.get());
  if (Gdiplus::GetImageEncoders(nEncoders, nBytes, pEncoders) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < nEncoders; ++i) {
    if (wcscmp(pEncoders[i].MimeType, pszMimeType) == 0) {
      clsid = pEncoders[i].Clsid;
      return true;
    }
  }
  return false;
}

}  // namespace

bool SavePng(const TCapturedImage& image, const std::string& path, std::string& error) {
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR uToken = 0;
  if (Gdiplus::GdiplusStartup(&uToken, &input, nullptr) != Gdiplus::Ok) {
    error = "GdiplusStartup";
    return false;
  }
  bool bOk = false;
  {
    Gdiplus::Bitmap bitmap(image.nWidth, image.nHeight, image.nWidth * 4, PixelFormat32bppRGB,
                           reinterpret_cast<BYTE*>(const_cast<DWORD*>(image.aPixels.data())));
    CLSID clsid;
    std::wstring widePath(path.begin(), path.end());
    if (!FindEncoder(L"image/png", clsid))
      error = "no PNG encoder";
    else if (bitmap.Save(widePath.c_str(), &clsid, nullptr) != Gdiplus::Ok)
      error = "Bitmap::Save";
    else
      bOk = true;
  }
  Gdiplus::GdiplusShutdown(uToken);
  return bOk;
}

}  // namespace testkit
