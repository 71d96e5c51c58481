// CVersionNumber: a four-part version number (major, minor, build,
// revision); -1 marks an absent part and compares as -1.
#pragma once

#include "afx/afxstr.h"

class CVersionNumber {
 public:
  CVersionNumber() = default;
  CVersionNumber(int nMajor, int nMinor, int nBuild, int nRevision)
      : m_nMajor(nMajor), m_nMinor(nMinor), m_nBuild(nBuild), m_nRevision(nRevision) {}
  explicit CVersionNumber(LPCTSTR pszText) { Parse(pszText); }

  // Reads "4.02 build 533" (any letter case; the revision keeps its value)
  // or "4.2.533.0". Parts read before a mismatch stay stored even when the
  // text as a whole does not parse.
  bool Parse(LPCTSTR pszText);
  // "4.02 build 533" without a revision, "4.2.533.0" with one.
  CString Format() const;

  int GetMajor() const { return m_nMajor; }
  int GetMinor() const { return m_nMinor; }
  int GetBuild() const { return m_nBuild; }
  int GetRevision() const { return m_nRevision; }

  bool operator==(const CVersionNumber& other) const { return Compare(other) == 0; }
  bool operator!=(const CVersionNumber& other) const { return Compare(other) != 0; }
  bool operator<(const CVersionNumber& other) const { return Compare(other) < 0; }
  bool operator>(const CVersionNumber& other) const { return Compare(other) > 0; }
  bool operator<=(const CVersionNumber& other) const { return Compare(other) <= 0; }
  bool operator>=(const CVersionNumber& other) const { return Compare(other) >= 0; }

 private:
  int Compare(const CVersionNumber& other) const;

  int m_nMajor = -1;
  int m_nMinor = -1;
  int m_nBuild = -1;
  int m_nRevision = -1;
};
