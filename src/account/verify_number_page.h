// CVerifyWizard1: the verification wizard's first page. It tells the user
// what will happen to the number, or asks for one (the free-time offer, a
// code already received, no caller ID yet), and on Next writes a new
// number into the own profile before the code is asked for.
#pragma once

#include "account/verify_wizard.h"
#include "ui/gdiimagectrl.h"
#include "ui/infownd.h"
#include "ui/mystatic.h"

class CVerifyWizard1 : public CVerifyPage {
 public:
  static constexpr UINT kTemplate = 1080;
  CVerifyWizard1() : CVerifyPage(kTemplate) {}

  const CString& Guid() const { return m_strGuid; }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  void OnNumberChange();
  void OnListChange();
  void OnCodeReceived();
  DECLARE_MESSAGE_MAP()

 private:
  // Writes the number into the profile's first free slot and sends the
  // profile; the type of the slot chosen, or -1 when none was.
  int AddNumberToProfile(const CString& strNumber, int nType);
  bool IsMobileChosen();

  CGdiImageCtrl m_picture;
  CMyStatic m_note;
  CMyStatic m_second;
  CInfoWnd m_balloon;
  bool m_bBalloon = false;
  CString m_strNumber;
  int m_nMode = 0;
  CString m_strGuid;
};
