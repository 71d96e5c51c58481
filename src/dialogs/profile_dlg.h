// CProfileDlg: the public profile of one contact or user of the service
// (picture, names, status, birth date and age, gender, company, language,
// location, the VoIP-in number and the phone numbers as links that dial
// them, the homepage), laid out to the rows present. One window for the
// whole run; each ShowContact replaces the shown contact.
#pragma once

#include <windows.h>

#include <ctime>
#include <functional>

#include "afx/afxdlg.h"
#include "kernel/contact.h"
#include "ui/gdiimagectrl.h"
#include "ui/hyperlink.h"

struct TProfileServices {
  // Dials a telephone number.
  std::function<void(const CString& strNumber)> fnStartCall;
  // The main window's add-user-contact operation.
  std::function<void(const CContact& contact)> fnAddUserContact;
  // The user's stored display picture; false when there is none.
  std::function<bool(const CString& strUserName, CGdiImage& image)> fnLoadPicture;
  std::function<void(const CString& strUserName)> fnRequestDisplayPicture;
  // The operator's web address (the echo test's homepage row).
  std::function<CString()> fnWwwUrl;
  // Today, for the age.
  std::function<tm()> fnToday;
};

class CProfileDlg : public CDialog {
 public:
  static constexpr int kGap = 5;

  explicit CProfileDlg(TProfileServices services);

  BOOL CreateProfile(CWnd* pParent);
  // Shows the contact (null: the one shown before) and, with bOfferAdd,
  // the "Add contact" button.
  void ShowContact(CWnd* pOwner, const CContact* pContact, bool bOfferAdd);

  int GetStatusIcon() const { return m_nStatusIcon; }
  const CContact& Shown() const { return m_contact; }

 protected:
  BOOL OnInitDialog() override;
  void OnClose();
  void OnAdd();
  void OnNumber(UINT nID);
  void OnVoipIn();
  DECLARE_MESSAGE_MAP()

 private:
  // Moves a present row to the cursor and shows it; hides an absent one.
  void PlaceRow(int nLabel, int nValue, bool bPresent, int& nCursor);
  void SetRow(int nValue, const CString& strText) { SetDlgItemText(nValue, strText); }

  TProfileServices m_services;
  CGdiImageCtrl m_picture;
  CMyHyperLink m_homepage;
  CContact m_contact;
  int m_nStatusIcon = 0;
};
