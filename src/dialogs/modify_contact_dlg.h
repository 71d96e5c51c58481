// CModifyContactDlg: "Modify contact properties" edits one entry of the
// contact list. A phone contact shows its names, address, country, e-mail
// and numbers; a user of the service shows the numbers it supplies,
// read-only, and a private set of numbers kept for it. The window is laid
// out for the kind by leaving out the block the kind does not use. OK
// writes the fields back and sends the change; every way of closing only
// hides the window.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "afx/afxdlg.h"
#include "dialogs/country_controls.h"
#include "dialogs/modify_contact_rules.h"
#include "ui/gdiimage.h"
#include "ui/gradienttitle.h"
#include "ui/infownd.h"
#include "ui/mystatic.h"

struct TModifyContactServices {
  // Sends the changed contact under the user name it had.
  std::function<bool(const CString& strOldUserName, CContact& contact)> fnModifyContact;
  std::function<int32_t()> fnOwnCountry;
  // The registered message that closes the dialog when the session is
  // logged off; 0 for none.
  UINT nLoggedOffMessage = 0;
  // The report on a proposed change (the kernel's statistics message).
  std::function<void(uint32_t nKind, uint32_t nFlags)> fnReportProposal;
};

class CModifyContactDlg : public CDialog {
 public:
  explicit CModifyContactDlg(TModifyContactServices services);
  ~CModifyContactDlg() override;

  // Shows the contact to edit. With bProposal the change is a proposal:
  // "Don't ask me again" shows, the outcome is reported, and the box
  // ticked on OK is remembered for the contact under the proposal key.
  void ShowContact(const CContact& contact, bool bProposal = false, const CString& strProposalKey = CString());
  void Retranslate();

  const CContact& Contact() const { return m_contact; }
  CInfoWnd& Balloon() { return m_balloon; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnFieldChange();
  void OnNumberChange(UINT nID);
  BOOL PreTranslateMessage(MSG* pMsg) override;
  LRESULT WindowProc(UINT nMessage, WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

 private:
  struct TPlace {
    HWND hWnd;
    CRect rc;
    bool bVisible;
  };

  TModifyContactFields ReadFields() const;
  void WriteFields(const TModifyContactFields& fields);
  // Puts every control back where the template has it.
  void RestoreLayout();
  // Leaves out the block of the kind: the supplied numbers for a phone
  // contact, the names and address for a user of the service.
  void LayoutForKind();
  // Hides the controls from nTop down to nBottom and moves the ones below
  // up by the height of that block.
  void Compact(int nTop, int nBottom);
  void UpdateOkState();
  void Close();
  void ReportProposal(bool bAccepted);
  int Top(int nID) const;

  TModifyContactServices m_services;
  CContact m_contact;
  CString m_strOldUserName;
  // The contact as shown, for the proposal's report.
  CContact m_shown;
  bool m_bProposal = false;
  CString m_strProposalKey;
  CCountryComboBox m_country;
  CGdiImage m_flags;
  CGradientTitle m_banner;
  CMyStatic m_markers[4];
  CFont m_boldFont;
  CInfoWnd m_balloon;
  std::vector<TPlace> m_places;
  CRect m_rcFull;
  bool m_bFilling = false;
};
