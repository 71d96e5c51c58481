#include "ui/gdiimage.h"

#include <objidl.h>
#include <gdiplus.h>

#include <cstring>

namespace {

bool s_bGdiplusStarted = false;
ULONG_PTR s_nGdiplusToken = 0;

void ResetMatrix(float (&afMatrix)[5][5]) {
  for (int nRow = 0; nRow < 5; ++nRow)
    for (int nColumn = 0; nColumn < 5; ++nColumn) afMatrix[nRow][nColumn] = nRow == nColumn ? 1.0f : 0.0f;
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

CGdiImage::~CGdiImage() { Release(); }

void CGdiImage::Release() {
  ResetMatrix(m_afColorMatrix);
  if (m_pImage) {
    if (m_bOwnsImage && m_pImage->GetLastStatus() == Gdiplus::Ok) delete m_pImage;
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

CGdiImage& CGdiImage::Assign(const CGdiImage& other) {
  if (&other == this) return *this;
  Release();
  if (other.m_pImage) {
    // The clone belongs to this object alone, whoever owns the original.
    m_pImage = other.m_pImage->Clone();
    m_bOwnsImage = true;
    m_hStreamMemory = other.m_hStreamMemory;
    m_pnStreamCount = other.m_pnStreamCount;
    if (m_pnStreamCount) ++*m_pnStreamCount;
  }
  return *this;
}

bool CGdiImage::LoadFromMemory(const void* pBytes, int nSize) {
  Release();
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
  m_pImage = pBitmap;
  m_bOwnsImage = true;
  m_hStreamMemory = hMemory;
  m_pnStreamCount = new int(1);
  return true;
}

UINT CGdiImage::GetWidth() const { return m_pImage ? m_pImage->GetWidth() : 0; }

UINT CGdiImage::GetHeight() const { return m_pImage ? m_pImage->GetHeight() : 0; }
