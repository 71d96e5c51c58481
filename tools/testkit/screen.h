// What the Windows tests that show windows read back from the screen:
// painted captures, single pixels, screenshots saved into the build tree,
// colour comparisons, and BMP pictures made in memory.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "testkit.h"

namespace testkit {

// Paints the window (children and frame included) and what is pending,
// then copies what it shows (Wine shows a window's drawing once the thread
// looks at its queue).
bool CapturePainted(HWND hWnd, TCapturedImage& image);
// A pixel of the window's client area as the screen shows it, after
// painting the window or as it stands.
COLORREF ClientPixel(HWND hWnd, int x, int y, bool bPaintFirst = true);
// Saves the painted window into screenshots/<folder>/<name>.png of the
// build tree; false with the reason when it shows nothing or cannot be saved.
bool SaveScreenshot(HWND hWnd, const char* pszFolder, const char* pszName, std::string& error);
// Colours close enough for anti-aliased or blended drawing.
bool NearColour(COLORREF a, COLORREF b, int nTolerance = 24);
// A 24-bit BMP file in memory, its pixels from the function.
std::vector<unsigned char> MakeBmp(int nWidth, int nHeight, const std::function<COLORREF(int x, int y)>& pixel);

}  // namespace testkit
