// CVerifyWizard1: the verification wizard's first page. It tells the user
// what will happen to the number, or asks for one (the free-time offer, a
// code already received, no caller ID yet), and on Next writes a new
// number into the own profile before the code is asked for. Where it asks
// for a code already received, an arrow blinks beside the number field.
#pragma once

#include "account/verify_arrow.h"
#include "account/verify_wizard.h"
#include "ui/gdiimagectrl.h"
#include "ui/infownd.h"
#include "ui/mystatic.h"

class CVerifyWizard1 : public CVerifyPage {
 public:
  static constexpr UINT kTemplate = 1080;
  CVerifyWizard1() : CVerifyPage(kTemplate) {}

  const CString& Guid() const { return m_strGuid; }
  const CVerifyArrow& Arrow() const { return m_arrow; }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  void OnNumberChange();
  void OnNumberFocus();
  void OnListChange();
  void OnCodeReceived();
  void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  // Writes the number into the profile's first free slot and sends the
  // profile; the type of the slot chosen, or -1 when none was.
  int AddNumberToProfile(const CString& strNumber, int nType);
  bool IsMobileChosen();
  void StopBlink();
  void GrowNote();
  // The layout of a code already received: the number field lower, with
  // room for the note on international numbers; and its undoing.
  void SetCodeReceivedLayout(bool bOn);

  CGdiImageCtrl m_picture;
  CGdiImageCtrl m_arrowPicture;
  CVerifyArrow m_arrow{1716, 3, 2};
  bool m_bCodeReceivedLayout = false;
  // The number field and the list moved right for the no-caller-ID offer
  // (once: the page may be shown again).
  bool m_bNoCallerIdLayout = false;
  bool m_bNoteGrown = false;
  CMyStatic m_note;
  CMyStatic m_second;
  CInfoWnd m_balloon;
  bool m_bBalloon = false;
  CString m_strNumber;
  int m_nMode = 0;
  CString m_strGuid;
};
