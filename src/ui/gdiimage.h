// CGdiImage: the program's wrapper of a GDI+ picture. Objects that receive
// a picture through Assign each hold their own GDI+ clone and share the
// global memory holding the encoded bytes behind it, which lives until the
// last of them releases it. GDI+ is started by the first object made; the
// application shuts it down at exit (ShutdownGdiplus). UI thread only.
#pragma once

#include <windows.h>

namespace Gdiplus {
class Image;
}

void StartGdiplus();
void ShutdownGdiplus();

class CGdiImage {
 public:
  CGdiImage();
  CGdiImage(const CGdiImage& other);
  ~CGdiImage();
  // The same as Assign: tables copy their data in and out this way.
  CGdiImage& operator=(const CGdiImage& other) { return Assign(other); }

  // Releases the held picture; when the other holds one, takes a clone of
  // it and a share of its stream memory.
  CGdiImage& Assign(const CGdiImage& other);
  // Drops the picture, and the stream memory with its last share; the
  // colour matrix returns to identity.
  void Release();
  // Loads a picture (PNG, JPEG, GIF, BMP...) from a copy of the bytes.
  bool LoadFromMemory(const void* pBytes, int nSize);
  bool IsLoaded() const { return m_pImage != nullptr; }
  UINT GetWidth() const;
  UINT GetHeight() const;

 private:
  float m_afColorMatrix[5][5];
  COLORREF m_crTransparent;
  bool m_bOwnsImage;
  Gdiplus::Image* m_pImage;
  HGLOBAL m_hStreamMemory;
  int* m_pnStreamCount;  // holders of the stream memory, shared by them
};
