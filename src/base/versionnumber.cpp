#include "base/versionnumber.h"

#include <cstdio>

bool CVersionNumber::Parse(LPCTSTR pszText) {
  CString text(pszText);
  text.MakeLower();
  if (sscanf(text, "%d.%d build %d", &m_nMajor, &m_nMinor, &m_nBuild) == 3) return true;
  // The first attempt may already have stored major and minor; this one starts again at the
  // beginning of the text and overwrites them.
  return sscanf(text, "%d.%d.%d.%d", &m_nMajor, &m_nMinor, &m_nBuild, &m_nRevision) == 4;
}

CString CVersionNumber::Format() const {
  CString text;
  if (m_nRevision == -1)
    text.Format("%d.%02d build %03d", m_nMajor, m_nMinor, m_nBuild);
  else
    text.Format("%d.%d.%d.%d", m_nMajor, m_nMinor, m_nBuild, m_nRevision);
  return text;
}

int CVersionNumber::Compare(const CVersionNumber& other) const {
  const int anThis[4] = {m_nMajor, m_nMinor, m_nBuild, m_nRevision};
  const int anOther[4] = {other.m_nMajor, other.m_nMinor, other.m_nBuild, other.m_nRevision};
  for (int i = 0; i < 4; ++i) {
    // The first differing part decides, so 4.2.533 without a revision (-1) sorts before 4.2.533.0.
    if (anThis[i] != anOther[i]) return anThis[i] < anOther[i] ? -1 : 1;
  }
  return 0;
}
