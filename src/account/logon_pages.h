// The pages that collect what a logon or a sign-up needs: the existing
// account (user name with its history, password), the new account (the
// sign-up form with the captcha) and the suggestions for a taken user
// name. They live in the logon dialog or in the getting-started wizard; the
// host decides which button a page drives and what "rejected" means.
#pragma once

#include "account/account_services.h"
#include "account/captcha_ctrl.h"
#include "afx/afxctrls.h"
#include "ui/childdialog.h"
#include "ui/coloredit.h"
#include "ui/history_combo.h"

// What a page asks of its host.
class ILogonPageHost {
 public:
  // The host's OK (or Next) button follows the page's rule.
  virtual void SetOkAllowed(bool bAllowed) = 0;
  // Enter on a page presses the host's button.
  virtual HWND OkButton() = 0;

 protected:
  ~ILogonPageHost() = default;
};

// The user name, password and e-mail the server refused last, with the
// value then sent: the form may go again only once the refused field
// changed.
struct TRejectedFields {
  bool bUserName = false;
  bool bPassword = false;
  bool bEmail = false;
  CString strUserName;
  CString strPassword;
  CString strEmail;
};

class CLogonPageBase : public CChildDialog {
 public:
  CLogonPageBase(UINT nTemplate, const TAccountServices& services, ILogonPageHost& host)
      : CChildDialog(nTemplate), m_services(services), m_host(host) {}
  virtual void UpdateOkButton() = 0;

 protected:
  // Enter presses the host's button, then the dialog handles the key.
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // The AutoLogon box mirrors the profile value (1 when missing).
  void LoadAutoLogon();
  void OnAutoLogonClicked();

  TAccountServices m_services;
  ILogonPageHost& m_host;
};

class CLogonDlgV2Existing : public CLogonPageBase {
 public:
  static constexpr UINT kTemplate = 720;
  CLogonDlgV2Existing(const TAccountServices& services, ILogonPageHost& host)
      : CLogonPageBase(kTemplate, services, host) {}

  void UpdateOkButton() override;
  void Activate() { LoadAutoLogon(); UpdateOkButton(); }
  // Shows the members in the fields; with a password, its text is selected.
  void ShowFields();
  void AddToHistory(const CString& strUserName) { m_userNames.AddToHistory(strUserName); }

  CString m_strUserName;
  CString m_strPassword;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnFieldChange();
  void OnUserNameChosen();
  DECLARE_MESSAGE_MAP()

 private:
  CHistoryCombo m_userNames;
};

class CLogonDlgV2New : public CLogonPageBase {
 public:
  static constexpr UINT kTemplate = 721;
  CLogonDlgV2New(const TAccountServices& services, ILogonPageHost& host, const TRejectedFields& rejected,
                 IRandomSource& random)
      : CLogonPageBase(kTemplate, services, host), m_rejected(rejected), m_captcha(random) {}

  void UpdateOkButton() override;
  void Activate() { LoadAutoLogon(); UpdateOkButton(); }
  // Reads the fields into the members.
  void ReadFields() { UpdateData(TRUE); }
  // The captcha's answer; a wrong one gets the message and a new picture.
  bool CanLeave() override;
  CCaptchaCtrl& Captcha() { return m_captcha; }
  // The date of the combos, -1 in each field when a combo has no choice.
  void GetBirthDate(int& nYear, int& nMonth, int& nDay) const;
  int GetGender() const;

  CString m_strUserName, m_strEmail, m_strPassword, m_strRetyped, m_strPhone1, m_strPhone2, m_strCity;
  CString m_strFirstName, m_strMiddleName, m_strLastName, m_strCaptcha;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnLengthFieldChange();
  void OnEmailChange();
  void OnCaptchaChange();
  DECLARE_MESSAGE_MAP()

 private:
  void Colour(CColorEdit& edit, bool bValid);
  const TRejectedFields& m_rejected;
  CCaptchaCtrl m_captcha;
  CColorEdit m_colourEdits[5];
};

class CLogonDlgV2Suggestions : public CLogonPageBase {
 public:
  static constexpr UINT kTemplate = 852;
  static constexpr int kOwnEntry = 5;
  CLogonDlgV2Suggestions(const TAccountServices& services, ILogonPageHost& host, IRandomSource& random)
      : CLogonPageBase(kTemplate, services, host), m_random(random) {}

  void UpdateOkButton() override;
  // Five proposals made from the taken name; the first is chosen.
  void FillSuggestions();

  CString m_strTakenName;
  CString m_strChosenName;
  int m_nChosen = 0;

 protected:
  BOOL OnInitDialog() override;
  void OnRadio(UINT nId);
  void OnOwnNameChange();
  DECLARE_MESSAGE_MAP()

 private:
  void Choose(int nIndex);
  IRandomSource& m_random;
};
