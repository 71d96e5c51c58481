// The country pickers: an owner-drawn combo box (and list box) of country
// names with their flags, filled once from the country table, identified by
// the ISO 3166-1 numeric code (0 for none).
#pragma once

#include <windows.h>

#include <cstdint>

#include "afx/afxctrls.h"
#include "ui/gdiimage.h"

// One country item's data, owned by the control.
struct TCountryItem {
  HBITMAP hFlag = nullptr;
  CString strName;
  int32_t nCode = 0;
  CString strCallingCode;  // without "+"
};

// What both pickers share: filling from the country table and drawing.
class CCountryCtrl {
 public:
  bool IsFilled() const { return m_bFilled; }

 protected:
  // Fills the list once: false when it is filled already, the image is not
  // loaded or cannot be cut into cells of the size.
  bool Fill(CWnd& list, bool bCombo, const CGdiImage& image, int nCellWidth, int nCellHeight, bool bFlagRight,
            bool bShowCallingCode, LPCTSTR pszFirstItem);
  void DrawCountryItem(HWND hList, const TCountryItem* pItem, LPDRAWITEMSTRUCT pDraw) const;
  // Deletes every item's flag and record.
  void FreeItems(CWnd& list, bool bCombo);
  int FindCode(const CWnd& list, bool bCombo, int32_t nCode) const;
  int32_t CodeOf(const CWnd& list, bool bCombo, int nIndex) const;

  bool m_bFilled = false;
  bool m_bFlagRight = false;
  int m_nCellWidth = 0;
  int m_nCellHeight = 0;
  bool m_bShowCallingCode = false;
};

class CCountryComboBox : public CComboBox, public CCountryCtrl {
 public:
  bool Init(const CGdiImage& image, int nCellWidth, int nCellHeight, bool bFlagRight, bool bShowCallingCode,
            LPCTSTR pszFirstItem);
  // The index of the country's item, now selected; -1 (selection kept)
  // when no item carries the code.
  int SelectCountry(int32_t nCode);
  // 0 when nothing or the first item is selected.
  int32_t GetSelectedCountry() const;
  // A new text for the item before the countries (after a change of
  // language); nothing when the box was filled without one.
  void SetFirstItemText(LPCTSTR pszText);
  void DrawItem(LPDRAWITEMSTRUCT pDraw) override;

 protected:
  void PreSubclassWindow() override;
  void OnDestroy();
  DECLARE_MESSAGE_MAP()
};

class CCountryListBox : public CListBox, public CCountryCtrl {
 public:
  bool Fill(const CGdiImage& image, int nCellWidth, int nCellHeight, bool bFlagRight, bool bShowCallingCode,
            LPCTSTR pszFirstItem) {
    return CCountryCtrl::Fill(*this, false, image, nCellWidth, nCellHeight, bFlagRight, bShowCallingCode,
                              pszFirstItem);
  }
  int SelectCountry(int32_t nCode);
  int32_t GetSelectedCountry() const;
  void DrawItem(LPDRAWITEMSTRUCT pDraw) override;

 protected:
  void PreSubclassWindow() override;
  void OnDestroy();
  DECLARE_MESSAGE_MAP()
};
