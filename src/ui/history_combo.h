// CHistoryCombo: a combo box that remembers the texts the user entered, the
// most recent first and at most ten, in a section of the application
// profile when its owner names one. Delete removes the entry under the
// selection of the open list, and the list's selection follows the mouse.
// The skin's combo boxes derive from it.
#pragma once

#include "afx/afxctrls.h"
#include "afx/afxstr.h"

class CHistoryCombo : public CComboBox {
 public:
  static constexpr int kMaxEntries = 10;

  CHistoryCombo() = default;
  ~CHistoryCombo() override = default;

  // Remembers the section and prefix and adds the stored entries.
  void LoadHistory(const CString& strSection, const CString& strKeyPrefix);
  // Writes "Count" and the entries ("<prefix>00"...); nothing without a section.
  void SaveHistory();
  // Puts the text first (moving an equal entry), keeps ten, selects it, saves.
  void AddToHistory(const CString& strText);
  // The first entry equal to the text (case counts), -1 when none.
  int FindItem(const CString& strText) const;
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  void PreSubclassWindow() override;
  int OnCreate(LPCREATESTRUCT pCreate);
  void OnDestroy();
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnNcMouseMove(UINT nHitTest, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  void AttachDropDownList();
  void FollowMouse();

  CWnd m_dropDownList;
  CString m_strSection;
  CString m_strKeyPrefix;
};
