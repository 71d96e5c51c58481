// CEditProfileDlg: "Customize your profile" edits the logged-on user's own
// profile: names, company, gender, birth date, address, country, language,
// homepage, five typed numbers, the e-mail address and the display
// picture, and which verified number is the caller ID. The opener fills
// the data, runs the dialog modally and on IDOK takes the data back. The
// dialog itself only saves the profile early before a number is verified,
// and applies a newly chosen display picture.
#pragma once

#include <windows.h>

#include <functional>

#include "afx/afxcmn.h"
#include "afx/afxdlg.h"
#include "dialogs/country_controls.h"
#include "dialogs/edit_profile_rules.h"
#include "ui/gdiimage.h"
#include "ui/gdiimagectrl.h"
#include "ui/infownd.h"
#include "ui/mystatic.h"

struct TEditProfileServices {
  std::function<CContact()> fnOwnProfile;
  std::function<bool()> fnAllowCustomCallerId;
  std::function<bool(const CString& strText)> fnIsEmailAddress;
  std::function<void(const CString& strText, UINT nIcon)> fnMessageBox;
  // Settings\ProfileDialogShowAtLeastOnce := 1.
  std::function<void()> fnMarkShown;
  // Sends the profile made from the dialog before a verification; false
  // when no request could be made.
  std::function<bool(CContact& profile)> fnSaveProfileEarly;
  // Runs the verification wizard; its result (kVerified when a number was
  // verified and stored).
  std::function<int(int nMode, const CString& strNumber, uint32_t nType)> fnRunVerifyWizard;
  // The caller ID for calls as the settings hold it now.
  std::function<CString()> fnCallerIdSetting;
  // The display-picture dialog: true and the chosen name on OK.
  std::function<bool(const CString& strCurrent, CString& strChosen)> fnChooseDisplayPicture;
  std::function<bool()> fnIsLoggedOn;
  // The file of the own picture of the name; false when the folder
  // cannot be had.
  std::function<bool(const CString& strName, CString& strPath)> fnOwnPicturePath;
  // Stores the own picture in the settings and tells the chat windows.
  std::function<void(const CString& strName)> fnSetOwnPicture;
  std::function<void(uint32_t nChecksum)> fnAnnouncePicture;
  std::function<bool(const CString& strPath, uint32_t& nSum)> fnFileByteSum;
  // Opens the operator's web page about VoIP-in numbers in the user's
  // language (a click on the VoIP-in info icon).
  std::function<void()> fnOpenVoipInInfo;
};

// Runs the display-picture dialog with strName preselected and makes the
// chosen picture the own one: refused with a message box while not logged
// on, when its file's size cannot be read or when it is too big; otherwise
// stored (strName then names it) and its checksum announced. True when the
// own picture changed.
bool ChooseOwnDisplayPicture(const TEditProfileServices& services, CString& strName);

class CEditProfileDlg : public CDialog {
 public:
  static constexpr int kVerified = 12326;

  CEditProfileDlg(TEditProfileServices services, CWnd* pParent = nullptr);

  // Filled by the opener before DoModal, read back after IDOK.
  TEditProfileData m_data;

  CInfoWnd& Balloon() { return m_balloon; }
  void ChangeDisplayPicture();
  void Verify(int nRow);

 protected:
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnOK() override;
  BOOL OnToolTipNeedText(UINT nID, NMHDR* pHeader, LRESULT* pResult);
  void OnTypeChange(UINT nID);
  void OnNumberChange(UINT nID);
  void OnVerify(UINT nID) { Verify(int(nID - 1047)); }
  void OnEmailKillFocus();
  void OnChangePicture() { ChangeDisplayPicture(); }
  DECLARE_MESSAGE_MAP()

 private:
  void ReadControls();
  // Writes the data to the controls; a row index empties that row's type
  // when its number is empty.
  void WriteControls(int nRow);
  void FillCombos();
  void HideCallerIdColumn();
  bool CheckNumber(int nRow);
  void ShowPicture();
  void LoadIcons();
  void CreateToolTips();

  TEditProfileServices m_services;
  bool m_bAllowCustom = true;
  bool m_bFilling = false;
  int m_nChoice = 0;
  CCountryComboBox m_country;
  CGdiImage m_flags;
  CInfoWnd m_balloon;
  CGdiImageCtrl m_picture;
  CGdiImageCtrl m_marks[kContactNumbers];
  CGdiImageCtrl m_voipInInfo;
  CGdiImageCtrl m_callerIdIcon;
  CGdiImageCtrl m_emailIcon;
  CMyStatic m_smallTexts[5];
  // The VoIP-in info icon's tip, and the verified marks' tips; both take
  // their texts from OnToolTipNeedText.
  CToolTipCtrl m_infoTip;
  CToolTipCtrl m_verifiedTip;
  CString m_strToolTip;
};
