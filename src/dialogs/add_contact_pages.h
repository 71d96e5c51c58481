// The two pages of the add-contact dialog: a form for a contact reached by
// telephone (CAddContactPagePSTN) and a search field for a user of the
// service (CAddContactPageP2P). The pages collect the input and drive their
// buttons; the dialog checks, sends and shows the results.
#pragma once

#include <windows.h>

#include "afx/afxdlg.h"
#include "dialogs/add_contact_rules.h"
#include "dialogs/country_controls.h"
#include "ui/gdiimage.h"
#include "ui/infownd.h"
#include "ui/mystatic.h"
#include "ui/xhtmlstatic.h"

class CAddContactV4Dlg;

class CAddContactPagePSTN : public CDialog {
 public:
  static const int kNumberIds[kContactNumbers];

  explicit CAddContactPagePSTN(CAddContactV4Dlg& dialog) : CDialog(UINT(0), nullptr), m_dialog(dialog) {}

  BOOL CreatePage(CWnd* pParent);
  void Prefill(const CString& strNumber, const CString& strName, uint64_t nGroupId, int32_t nCountry);
  void StyleMarkers();
  void SetInstruction(const CString& strHtml) { m_instruction.SetWindowText(strHtml); }
  // Runs Add Contact, or Clear Fields after a send; nothing when the focus
  // is in one of the lists, which take the key themselves.
  void OnEnter();
  void AddContact();
  void ClearFields();

  TPhoneContactForm ReadForm() const;
  CInfoWnd& Balloon() { return m_balloon; }
  int FrameBottom() const;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  void OnFieldChange();
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void WriteForm(const TPhoneContactForm& form);
  void ShowRows(int nRows);
  void UpdateAddButton();

  CAddContactV4Dlg& m_dialog;
  CXHTMLStatic m_instruction;
  CCountryComboBox m_country;
  CGdiImage m_flags;
  CInfoWnd m_balloon;
  CMyStatic m_markers[9];
  CFont m_boldFont;
  uint64_t m_nGroupId = 1;
  bool m_bFilling = false;
};

class CAddContactPageP2P : public CDialog {
 public:
  static constexpr UINT kSearchFinished = WM_APP + 3;  // wparam 1: the search failed

  explicit CAddContactPageP2P(CAddContactV4Dlg& dialog) : CDialog(UINT(0), nullptr), m_dialog(dialog) {}

  BOOL CreatePage(CWnd* pParent);
  void Prefill(const CString& strText);
  void SetInstruction(const CString& strHtml) { m_instruction.SetWindowText(strHtml); }
  void StartSearch();
  void OnEnter();
  int FrameBottom() const;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  void OnTextChange();
  void OnStop();
  LRESULT OnSearchFinished(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowSearchButton(bool bSearch);
  CString Text() const;

  CAddContactV4Dlg& m_dialog;
  CXHTMLStatic m_instruction;
};
