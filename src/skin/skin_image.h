// Pictures a skin places on a window without a control:
//
// - CSkinImage: the picture of an Image element of a skinned dialog, which
//   the dialog paints itself; it knows its name, natural size and where it
//   was last drawn.
// - CSkinImageV2: one "image" child of a view or list element, laid out at
//   every paint from the window's present size by its edge words, offsets
//   and anchors. A window keeps them in a CSkinImageArray filled by
//   LoadSkinImages and painted by PaintSkinImages.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "afx/afxgdi.h"
#include "afx/afxstr.h"
#include "afx/afxwnd.h"

class CSkinDialog;
class CSkinDocument;

class CSkinImage {
 public:
  explicit CSkinImage(CSkinDialog* pOwner) : m_pOwner(pOwner) {}
  virtual ~CSkinImage() = default;

  // Looks the picture up through the skin document to learn its size
  // (0 x 0 when the skin has no such picture).
  void SetImage(const CString& strName);
  // Keeps neither value; a bitmap clears the name.
  void SetBitmap(HBITMAP hBitmap, COLORREF crKey);

  const CString& GetName() const { return m_strName; }
  CSize GetSize() const { return m_size; }
  const CRect& GetDrawnRect() const { return m_rcDrawn; }
  void SetDrawnRect(const CRect& rect) { m_rcDrawn = rect; }
  CSkinDialog* GetOwner() const { return m_pOwner; }

 private:
  CSkinDialog* m_pOwner;
  CString m_strName;
  CSize m_size;
  CRect m_rcDrawn{-1, -1, -1, -1};
};

class CSkinImageV2 {
 public:
  CSkinImageV2() = default;
  ~CSkinImageV2();
  CSkinImageV2(const CSkinImageV2&) = delete;
  CSkinImageV2& operator=(const CSkinImageV2&) = delete;

  // Reads the element of that path and id; true when it names a picture.
  // The picture is taken from the skin then, keyed with magenta where it is
  // transparent.
  bool Load(CSkinDocument& document, CWnd* pWnd, const CString& strPath, const CString& strId);
  void Paint(CDC* pDC, CWnd* pWnd);

  int GetImageWidth() const;
  int GetImageHeight() const;
  const CString& GetName() const { return m_strName; }
  HBITMAP GetBitmap() const { return m_hBitmap; }

  // Lays the picture out in the window's present client area: the rectangle
  // that Paint draws into.
  CRect Layout(CWnd* pWnd) const;

 private:
  enum EAnchor { eLeft, eTop, eRight, eBottom, eWidth, eHeight, eAnchorCount };

  CString m_strName;
  HBITMAP m_hBitmap = nullptr;
  CRect m_rcReference;
  int m_nStatusBarHeight = 0;
  int m_anEdge[eAnchorCount] = {-1, -1, -1, -1, -1, -1};  // left, top, right, bottom, width, height
  bool m_abAnchor[eAnchorCount] = {};
  CSkinDocument* m_pDocument = nullptr;
};

typedef std::vector<std::unique_ptr<CSkinImageV2>> CSkinImageArray;

// Fills the list with the view's "image" children (ids beginning with "#"
// belong to other code and are passed over); true when any was added.
bool LoadSkinImages(CSkinImageArray& images, CSkinDocument& document, CWnd* pWnd, const CString& strViewPath,
                    const CString& strViewId);
// Paints from first to last; the number of images.
int PaintSkinImages(CSkinImageArray& images, CDC* pDC, CWnd* pWnd);
void DeleteSkinImages(CSkinImageArray& images);

// The status bar strip of a skinned dialog, taken off its images' area.
int GetSkinStatusBarHeight(CWnd* pWnd);
