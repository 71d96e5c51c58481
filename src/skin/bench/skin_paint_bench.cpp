// Paint time of the skinned main window with the built-in skin, with the
// skin document's image cache and without it, in one run under Wine: each
// paint draws the window's background and its skin pictures into a memory
// bitmap, as WM_PAINT does through its double buffer.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "skin/skin_document.h"
#include "skinwin.h"

namespace {

double MillisecondsPerPaint(skinwin::CTestMainWindow& window, int nPaints) {
  CRect rcClient;
  window.GetClientRect(&rcClient);
  CClientDC screen(&window);
  CDC memDC;
  memDC.CreateCompatibleDC(&screen);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&screen, rcClient.Width(), rcClient.Height());
  HGDIOBJ hOld = memDC.SelectObject(bitmap.m_hObject);
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  window.PaintSkin(&memDC);  // warm: the first paint fills the cache
  QueryPerformanceCounter(&start);
  for (int i = 0; i < nPaints; ++i) window.PaintSkin(&memDC);
  GdiFlush();
  QueryPerformanceCounter(&end);
  memDC.SelectObject(hOld);
  return 1000.0 * double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart) / nPaints;
}

}  // namespace

int main() {
  testkit::UseVirtualDesktop("phonaro-skin-bench", 1024, 768);
  CoInitialize(nullptr);
  skinwin::App();
  skinwin::CTestMainWindow window;
  if (!window.Open() || !window.ApplyResourceSkin()) {
    std::fprintf(stderr, "skin_paint_bench: the built-in skin could not be applied\n");
    return 1;
  }
  window.ShowWindow(SW_SHOW);
  window.ShowPage("numpad");
  CSkinDocument& document = CSkinDocument::GetInstance();
  const int nPaints = 200;
  const int nRounds = 5;
  std::vector<double> cached, uncached;
  for (int round = 0; round < nRounds; ++round) {
    document.SetImageCacheEnabled(true);
    cached.push_back(MillisecondsPerPaint(window, nPaints));
    document.SetImageCacheEnabled(false);
    uncached.push_back(MillisecondsPerPaint(window, nPaints / 10));
  }
  std::sort(cached.begin(), cached.end());
  std::sort(uncached.begin(), uncached.end());
  const double dCached = cached[nRounds / 2];
  const double dUncached = uncached[nRounds / 2];
  std::printf("%-36s %12s\n", "main view paint (built-in skin)", "ms / paint");
  std::printf("%-36s %12.3f\n", "images cached per skin", dCached);
  std::printf("%-36s %12.3f\n", "images decoded at every paint", dUncached);
  std::printf("%-36s %12.1f\n", "ratio (without / with the cache)", dUncached / dCached);
  return 0;
}
