// Skin images: the dialogs' image elements and the views' image lists.
#include "skin/skin_image.h"

#include <cctype>
#include <cstdlib>

#include "skin/skin_dialog.h"
#include "skin/skin_document.h"
#include "skin/skin_draw.h"
#include "ui/gdiimage.h"

// Loads the picture only to measure it: the decoded image is dropped on return. The name stays
// even when the lookup fails.
void CSkinImage::SetImage(const CString& strName) {
  m_strName = strName;
  CGdiImage image;
  if (CSkinDocument::GetInstance().LoadImage(strName, &image))
    m_size = CSize(int(image.GetWidth()), int(image.GetHeight()));
  else
    m_size = CSize(0, 0);
}

// A null handle leaves the name as it was. The size found by SetImage stays in either case.
void CSkinImage::SetBitmap(HBITMAP hBitmap, COLORREF) {
  if (hBitmap) m_strName.Empty();
}

namespace {

// One coordinate of an image element: the word before the first "-" (or
// "+"), measured from the reference rectangle, plus the offset from the
// sign on. A value with neither sign is both word and offset.
int ImageCoordinate(CString strValue, const CRect& rcReference) {
  // With a reference 400 wide, "right-20" splits into the word RIGHT and the offset -20 and gives
  // 380. A plain "12" matches no word and gives 12. A bare "right" gives 400, since atoi finds no
  // number in it and returns 0. A plus sign is looked for only when the value has no minus sign.
  strValue.MakeUpper();
  int nSign = strValue.Find('-');
  if (nSign < 0) nSign = strValue.Find('+');
  const CString strWord = nSign < 0 ? strValue : strValue.Left(nSign);
  const int nOffset = atoi(nSign < 0 ? strValue.GetString() : strValue.Mid(nSign).GetString());
  const int nWidth = rcReference.Width();
  const int nHeight = rcReference.Height();
  static const struct {
    const char* pszWords;
    int nKind;
  } kWords[] = {{"|L|LEFT|T|TOP|", 0},
                {"|R|RIGHT|", 1},
                {"|B|BOTTOM|", 2},
                {"|W|WIDTH|", 3},
                {"|H|HEIGHT|", 4},
                {"|CX|CENTERX|CH|CENTERH|CENTERHORIZONTAL|", 5},
                {"|CY|CENTERY|CV|CENTERV|CENTERVERTICAL|", 6}};
  // The bars on both sides make Find match whole words only, so "RIG" does not pass for RIGHT.
  const CString strKey = "|" + strWord + "|";
  for (const auto& word : kWords) {
    if (CString(word.pszWords).Find(strKey.GetString()) < 0) continue;
    switch (word.nKind) {
      case 1: return rcReference.right + nOffset;
      case 2: return rcReference.bottom + nOffset;
      case 3: return nWidth + nOffset;
      case 4: return nHeight + nOffset;
      case 5: return nWidth / 2 + nOffset;
      case 6: return nHeight / 2 + nOffset;
      // Left and top give the offset alone, because a client rectangle starts at 0,0.
      default: return nOffset;
    }
  }
  return nOffset;
}

// Fills in missing edges and moves them by the anchors, along one axis.
void LayoutAxis(double& dLow, double& dHigh, int nSize, int nNatural, bool bLowAnchor, bool bHighAnchor,
                bool bSizeAnchor, double dScale, double dGrowth) {
  // -1 marks an edge or size as not given. With a low edge of 10, no size and a natural size of
  // 32, the high edge becomes 42. With both edges missing the natural size is used even if a size
  // was given; with both present the size is not looked at.
  if (dLow == -1 || dHigh == -1) {
    if (dLow != -1 && dHigh == -1) {
      dHigh = dLow + (nSize == -1 ? nNatural : nSize);
    } else if (dLow == -1 && dHigh != -1) {
      dLow = dHigh - (nSize == -1 ? nNatural : nSize);
    } else {
      dLow = 0;
      dHigh = nNatural;
    }
  }
  // Taken before the anchors move anything, so that the branches with a size anchor can restore
  // it.
  const double dExtent = double(int(dHigh - dLow));
  // Held at both ends, the picture stretches: 10..50 in a window that grew by 100 becomes 10..150.
  if (bLowAnchor && bHighAnchor) {
    dHigh += dGrowth;
  } else if (!bLowAnchor && bHighAnchor && bSizeAnchor) {
    // The high edge follows the window's and the low edge is set from it: 10..50 with a growth of
    // 100 becomes 110..150, still 40 long.
    dHigh += dGrowth;
    dLow = dHigh - dExtent;
  } else if (bLowAnchor && !bHighAnchor && bSizeAnchor) {
    dHigh = dLow + dExtent;
  } else if (!bLowAnchor && !bHighAnchor && bSizeAnchor) {
    // stays
  } else if (bLowAnchor && !bHighAnchor) {
    // Without a size anchor, an edge that is not held moves in proportion to the window, so the
    // picture changes size.
    dHigh = dHigh * dScale;
  } else if (!bLowAnchor && bHighAnchor) {
    dLow = dLow * dScale;
    dHigh += dGrowth;
  } else {
    // With no anchor at all both edges scale: at 1.5, 10..50 becomes 15..75.
    dLow = dLow * dScale;
    dHigh = dHigh * dScale;
  }
}

}  // namespace

// The cast gives null for a window that is not a skinned dialog, and such a window has no strip to
// take off.
int GetSkinStatusBarHeight(CWnd* pWnd) {
  CSkinDialog* pDialog = dynamic_cast<CSkinDialog*>(pWnd);
  return pDialog ? pDialog->GetStatusBarHeight() : 0;
}

// The bitmap belongs to this object; copying is deleted in the class, so it has one owner.
CSkinImageV2::~CSkinImageV2() {
  if (m_hBitmap) DeleteObject(m_hBitmap);
}

// Keeps a pointer to the document, which must outlive this object because Layout may load the
// picture again through it. The client area at this moment becomes the reference for later
// layouts.
bool CSkinImageV2::Load(CSkinDocument& document, CWnd* pWnd, const CString& strPath, const CString& strId) {
  m_pDocument = &document;
  pWnd->GetClientRect(&m_rcReference);
  if (strPath.CompareNoCase("skin/view/image") == 0) {
    // Layout takes the same height off the present client area, so the strip itself counts neither
    // as growth nor as shrinking.
    m_nStatusBarHeight = GetSkinStatusBarHeight(pWnd);
    m_rcReference.bottom -= m_nStatusBarHeight;
  }
  bool bNamed = false;
  // The first attribute found wins, so "bitmap" goes before "image" and "image" before "file".
  for (const char* pszAttribute : {"bitmap", "image", "file"}) {
    if (document.GetElementAttribute(strPath, strId, pszAttribute, m_strName)) {
      bNamed = true;
      break;
    }
  }
  if (bNamed) {
    // In the order of EAnchor, so one index serves the attribute name, the edge and the anchor.
    static const char* const kEdges[] = {"left", "top", "right", "bottom", "width", "height"};
    for (int i = 0; i < eAnchorCount; ++i) {
      CString strValue;
      if (document.GetElementAttribute(strPath, strId, kEdges[i], strValue))
        m_anEdge[i] = ImageCoordinate(strValue, m_rcReference);
    }
    CString strAnchor;
    if (document.GetElementAttribute(strPath, strId, "anchor", strAnchor)) {
      strAnchor.MakeLower();
      // The names are searched for anywhere in the value, so "left,right" and "left right" both
      // set two anchors.
      for (int i = 0; i < eAnchorCount; ++i) m_abAnchor[i] = strAnchor.Find(kEdges[i]) >= 0;
    }
    // The picture itself, transparent parts keyed magenta for drawing.
    CGdiImage image;
    if (document.LoadImage(m_strName, &image)) {
      image.SetTransparentColor(kSkinColorKey);
      image.DrawToBitmap(&m_hBitmap);
    }
  }
  // Skins below version 2 get anchors filled in. With no width and no right anchor, the picture
  // keeps its size at its left edge. With a right anchor alone and neither width nor right edge
  // given, it moves with the window instead of stretching. Height follows the same rules.
  if (document.GetVersion() < 2) {
    if (m_anEdge[eWidth] == -1 && !m_abAnchor[eRight]) m_abAnchor[eLeft] = m_abAnchor[eWidth] = true;
    if (m_anEdge[eWidth] == -1 && m_anEdge[eRight] == -1) m_abAnchor[eWidth] = true;
    if (m_anEdge[eHeight] == -1 && !m_abAnchor[eBottom]) m_abAnchor[eTop] = m_abAnchor[eHeight] = true;
    if (m_anEdge[eHeight] == -1 && m_anEdge[eBottom] == -1) m_abAnchor[eHeight] = true;
  }
  // True means that a picture was named, not that it loaded; Paint passes over one without a
  // bitmap.
  return bNamed;
}

int CSkinImageV2::GetImageWidth() const {
  CGdiImage image;
  return m_pDocument && m_pDocument->LoadImage(m_strName, &image) ? int(image.GetWidth()) : 0;
}

int CSkinImageV2::GetImageHeight() const {
  CGdiImage image;
  return m_pDocument && m_pDocument->LoadImage(m_strName, &image) ? int(image.GetHeight()) : 0;
}

// Works from the edges read by Load each time and changes no member, so repeated resizing does not
// add up rounding errors.
CRect CSkinImageV2::Layout(CWnd* pWnd) const {
  CRect rcCurrent;
  pWnd->GetClientRect(&rcCurrent);
  rcCurrent.bottom -= m_nStatusBarHeight;
  // Scroll bars that show take room from the client area; the images keep
  // their places as if the bars were not there.
  for (LONG nBar : {LONG(OBJID_VSCROLL), LONG(OBJID_HSCROLL)}) {
    SCROLLBARINFO info = {};
    info.cbSize = sizeof info;
    if (!GetScrollBarInfo(pWnd->GetSafeHwnd(), nBar, &info)) continue;
    // rgstate[0] describes the scroll bar as a whole; a hidden or disabled bar adds no room back.
    if (info.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE)) continue;
    if (nBar == OBJID_VSCROLL)
      rcCurrent.right += GetSystemMetrics(SM_CXVSCROLL);
    else
      rcCurrent.bottom += GetSystemMetrics(SM_CYHSCROLL);
  }
  // A reference without width or height would divide by zero, so that axis keeps a scale of 1.
  const double dScaleX = m_rcReference.Width() ? double(rcCurrent.Width()) / m_rcReference.Width() : 1.0;
  const double dScaleY = m_rcReference.Height() ? double(rcCurrent.Height()) / m_rcReference.Height() : 1.0;
  const double dGrowthX = rcCurrent.Width() - m_rcReference.Width();
  const double dGrowthY = rcCurrent.Height() - m_rcReference.Height();
  double dLeft = m_anEdge[eLeft];
  double dRight = m_anEdge[eRight];
  double dTop = m_anEdge[eTop];
  double dBottom = m_anEdge[eBottom];
  // The natural size fills in where an edge and the size are missing, and
  // where both edges are.
  const bool bNeedWidth = (dLeft == -1 && dRight == -1) || ((dLeft == -1 || dRight == -1) && m_anEdge[eWidth] == -1);
  // Finding the natural size loads the picture from the skin again, so it is asked for only when
  // LayoutAxis will use it.
  const bool bNeedHeight =
      (dTop == -1 && dBottom == -1) || ((dTop == -1 || dBottom == -1) && m_anEdge[eHeight] == -1);
  LayoutAxis(dLeft, dRight, m_anEdge[eWidth], bNeedWidth ? GetImageWidth() : 0, m_abAnchor[eLeft],
             m_abAnchor[eRight], m_abAnchor[eWidth], dScaleX, dGrowthX);
  LayoutAxis(dTop, dBottom, m_anEdge[eHeight], bNeedHeight ? GetImageHeight() : 0, m_abAnchor[eTop],
             m_abAnchor[eBottom], m_abAnchor[eHeight], dScaleY, dGrowthY);
  return CRect(int(dLeft), int(dTop), int(dRight), int(dBottom));
}

void CSkinImageV2::Paint(CDC* pDC, CWnd* pWnd) {
  if (!m_hBitmap) return;
  const CRect rect = Layout(pWnd);
  DrawSkinBitmap(pDC, m_hBitmap, kSkinColorKey, rect.left, rect.top, rect.Width(), rect.Height());
}

bool LoadSkinImages(CSkinImageArray& images, CSkinDocument& document, CWnd* pWnd, const CString& strViewPath,
                    const CString& strViewId) {
  DeleteSkinImages(images);
  CStringArray ids;
  document.GetChildIds(strViewPath, strViewId, "image", ids);
  for (int i = 0; i < ids.GetSize(); ++i) {
    const CString& strId = ids[i];
    // The test for an empty id has to come first, since the next one reads its first character.
    if (strId.IsEmpty() || strId[0] == '#') continue;
    auto pImage = std::make_unique<CSkinImageV2>();
    if (pImage->Load(document, pWnd, strViewPath + "/image", strId)) images.push_back(std::move(pImage));
  }
  return !images.empty();
}

// Later images are drawn over earlier ones. The count includes images that had no bitmap to draw.
int PaintSkinImages(CSkinImageArray& images, CDC* pDC, CWnd* pWnd) {
  for (auto& pImage : images) pImage->Paint(pDC, pWnd);
  return int(images.size());
}

void DeleteSkinImages(CSkinImageArray& images) { images.clear(); }
