#include "screen.h"

#include <cstdlib>
#include <cstring>

#include "uiscript.h"

namespace testkit {

bool CapturePainted(HWND hWnd, TCapturedImage& image) {
  RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE | RDW_FRAME);
  PumpPending();
  return CaptureWindow(hWnd, image);
}

COLORREF ClientPixel(HWND hWnd, int x, int y, bool bPaintFirst) {
  if (bPaintFirst) {
    RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
    PumpPending();
  }
  POINT point = {x, y};
  ClientToScreen(hWnd, &point);
  HDC hScreen = GetDC(nullptr);
  const COLORREF cr = GetPixel(hScreen, point.x, point.y);
  ReleaseDC(nullptr, hScreen);
  return cr;
}

bool SaveScreenshot(HWND hWnd, const char* pszFolder, const char* pszName, std::string& error) {
  TCapturedImage image;
  if (!CapturePainted(hWnd, image)) {
    error = std::string(pszName) + ": the window could not be captured";
    return false;
  }
  if (CountColours(image) <= 2) {
    error = std::string(pszName) + " shows nothing";
    return false;
  }
  const std::string folder = ModuleDirectory() + "..\\screenshots\\" + pszFolder;
  if (!CreateDirectories(folder)) {
    error = "cannot make " + folder;
    return false;
  }
  return SavePng(image, folder + "\\" + pszName + ".png", error);
}

bool NearColour(COLORREF a, COLORREF b, int nTolerance) {
  return std::abs(int(GetRValue(a)) - int(GetRValue(b))) <= nTolerance &&
         std::abs(int(GetGValue(a)) - int(GetGValue(b))) <= nTolerance &&
         std::abs(int(GetBValue(a)) - int(GetBValue(b))) <= nTolerance;
}

std::vector<unsigned char> MakeBmp(int nWidth, int nHeight, const std::function<COLORREF(int, int)>& pixel) {
  const int nStride = (nWidth * 3 + 3) / 4 * 4;
  BITMAPFILEHEADER file = {};
  BITMAPINFOHEADER info = {};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = DWORD(file.bfOffBits + nStride * nHeight);
  info.biSize = sizeof info;
  info.biWidth = nWidth;
  info.biHeight = nHeight;
  info.biPlanes = 1;
  info.biBitCount = 24;
  std::vector<unsigned char> bytes(file.bfSize, 0);
  std::memcpy(bytes.data(), &file, sizeof file);
  std::memcpy(bytes.data() + sizeof file, &info, sizeof info);
  for (int y = 0; y < nHeight; ++y) {
    unsigned char* pRow = bytes.data() + file.bfOffBits + size_t(nHeight - 1 - y) * nStride;
    for (int x = 0; x < nWidth; ++x) {
      const COLORREF cr = pixel(x, y);
      pRow[x * 3] = GetBValue(cr);
      pRow[x * 3 + 1] = GetGValue(cr);
      pRow[x * 3 + 2] = GetRValue(cr);
    }
  }
  return bytes;
}

}  // namespace testkit
