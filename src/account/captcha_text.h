// The text behind the sign-up picture: made from random draws, held in
// clear only while the picture is drawn, then kept as its MD5 digest so
// that a typed text can be checked without the text staying in memory.
#pragma once

#include "account/random_source.h"
#include "afx/afxstr.h"

// Letters the picture never shows because they are easily confused.
extern const char kCaptchaExcludedLetters[];

// nCount characters among A-Z and a-y, none of pszExcluded.
CString RandomCaptchaText(int nCount, LPCTSTR pszExcluded, IRandomSource& random);

class CCaptchaText {
 public:
  // The next text will have nCount characters; the current one is dropped.
  void Regenerate(int nCount);
  int GetCount() const { return m_nCount; }
  // True until a text has been made since the last Regenerate.
  bool NeedsText() const { return m_digest.IsEmpty(); }
  // A new text to draw; only its digest stays here.
  CString MakeText(IRandomSource& random);
  // The typed text matches the drawn one in any letter case; false while
  // no text exists. The typed text is lower-cased in place.
  bool Check(CString& typed) const;

 private:
  int m_nCount = 6;
  CString m_digest;
};
