/*
 * Draws the random text and checks a typed one by comparing MD5 digests. Regenerate empties the
 * digest, MakeText fills it and Check reads it, so an empty digest means that no text exists.
 */
#include "account/captcha_text.h"

#include <cstring>

#include "base/md5.h"

const char kCaptchaExcludedLetters[] = "oOlLiI";

CString RandomCaptchaText(int nCount, LPCTSTR pszExcluded, IRandomSource& random) {
  CString text;
  for (int i = 0; i < nCount; ++i) {
    char c;
    // A refused draw is repeated, not replaced by a fixed letter, so no letter gains from the
    // refusals.
    do {
      // 57 codes from 'A' (65) to 'y' (121); the six between 'Z' and 'a'
      // are drawn again.
      c = char(RandomBelow(random, 57) + 65);
    } while ((c >= 91 && c <= 96) || strchr(pszExcluded, c));
    text.AppendChar(c);
  }
  return text;
}

void CCaptchaText::Regenerate(int nCount) {
  m_nCount = nCount;
  m_digest.Empty();
}

CString CCaptchaText::MakeText(IRandomSource& random) {
  CString text = RandomCaptchaText(m_nCount, kCaptchaExcludedLetters, random);
  CString lower = text;
  lower.MakeLower();
  m_digest = CMD5Checksum::HexDigestOfBuffer(lower.GetString(), size_t(lower.GetLength()));
  return text;
}

bool CCaptchaText::Check(CString& typed) const {
  typed.MakeLower();
  if (m_digest.IsEmpty()) return false;
  return CMD5Checksum::HexDigestOfBuffer(typed.GetString(), size_t(typed.GetLength())) == m_digest;
}
