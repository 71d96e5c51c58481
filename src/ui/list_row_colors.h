// CListRowColors: the row colours of an owner-drawn list, one pair of text
// and background colours or two that alternate row by row, and the pair of
// the selected row. The skinned lists and the options list keep one each.
#pragma once

#include <windows.h>

class CListRowColors {
 public:
  CListRowColors() { Reset(); }

  // The system's window and highlight colours, one pair.
  void Reset() {
    SetPair(GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW));
    m_acrText[1] = m_acrText[0];
    m_acrBackground[1] = m_acrBackground[0];
    SetSelected(GetSysColor(COLOR_HIGHLIGHTTEXT), GetSysColor(COLOR_HIGHLIGHT));
  }
  void SetPair(COLORREF crText, COLORREF crBackground) {
    m_nPairs = 1;
    m_acrText[0] = crText;
    m_acrBackground[0] = crBackground;
  }
  void SetAlternatingPairs(COLORREF crText1, COLORREF crBackground1, COLORREF crText2, COLORREF crBackground2) {
    SetPair(crText1, crBackground1);
    m_nPairs = 2;
    m_acrText[1] = crText2;
    m_acrBackground[1] = crBackground2;
  }
  void SetSelected(COLORREF crText, COLORREF crBackground) {
    m_crSelectedText = crText;
    m_crSelectedBackground = crBackground;
  }

  int PairCount() const { return m_nPairs; }
  COLORREF Text(int nRow, bool bSelected) const { return bSelected ? m_crSelectedText : m_acrText[nRow % m_nPairs]; }
  COLORREF Background(int nRow, bool bSelected) const {
    return bSelected ? m_crSelectedBackground : m_acrBackground[nRow % m_nPairs];
  }

 private:
  int m_nPairs = 1;
  COLORREF m_acrText[2] = {};
  COLORREF m_acrBackground[2] = {};
  COLORREF m_crSelectedText = 0;
  COLORREF m_crSelectedBackground = 0;
};
