// CCaptchaCtrl: the picture on the sign-up page showing a random text the
// user must type. Each character gets a random face, size, weight, angle
// and red shade, over and under straight blue and red lines. Once drawn,
// only the text's digest stays; a typed text is checked in any letter case.
#pragma once

#include <vector>

#include "account/captcha_text.h"
#include "account/random_source.h"
#include "ui/controlbase.h"

class CCaptchaCtrl : public CCustomCtrl {
 public:
  static constexpr const char* kClassName = "ZelCaptchaCtrl";

  explicit CCaptchaCtrl(IRandomSource& random);
  ~CCaptchaCtrl() override;

  // The next paint makes a new text of nCount characters and its picture.
  void Regenerate(int nCount);
  // Lower-cases the typed text in place; false before the first picture.
  bool Check(CString& typed) const { return m_text.Check(typed); }
  const CCaptchaText& Text() const { return m_text; }
  bool HasPicture() const { return m_hPicture != nullptr; }

 protected:
  void OnPaint();
  BOOL OnEraseBkgnd(CDC*) { return FALSE; }
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  struct TFont {
    LOGFONT logFont;
    COLORREF crText;
  };
  void ChooseFonts(int nCount);
  // Measures (bDraw false) or draws the characters; the extent of the row.
  CRect DrawCharacters(HDC hDC, const CString& strText, bool bDraw);
  void DrawLines(HDC hDC, const CRect& rect, int nLines, bool bHorizontal);
  void MakePicture(HDC hPaintDC, const CString& strText);
  void ReleasePicture();
  unsigned Draw(unsigned nBound) { return RandomBelow(m_random, nBound); }

  IRandomSource& m_random;
  CCaptchaText m_text;
  std::vector<TFont> m_fonts;
  HBITMAP m_hPicture = nullptr;
  CSize m_pictureSize;
};
