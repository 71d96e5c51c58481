// CRelogonDlg: while the kernel tries to get the connection back, shows
// how many attempts were made and how long until the next one, and lets
// the user retry at once or give up. Enter, Esc and the close box do
// nothing: only Cancel or the main window ends it.
#pragma once

#include <cstdint>
#include <functional>

#include "account/account_services.h"
#include "account/relogon_countdown.h"
#include "afx/afxdlg.h"

class CRelogonDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = 809;

  // fnNow: the current time in seconds (the clock of the countdown).
  CRelogonDlg(const TAccountServices& services, std::function<int64_t()> fnNow, CWnd* pParent = nullptr);

  // The next attempt comes after the delay; the timer is armed again.
  void SetNextAttempt(uint32_t nDelayMs, uint32_t nAttempts);
  // The texts now shown, refreshed from the clock.
  void Refresh();
  // Called when Cancel ended the dialog, so the owner forgets it.
  std::function<void()> m_fnCancelled;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  void OnClose() {}
  void OnTimer(UINT_PTR nIDEvent);
  void OnRetryNow();
  void OnGiveUp();
  DECLARE_MESSAGE_MAP()

 private:
  void Show(const CRelogonCountdown::TTexts& texts);

  TAccountServices m_services;
  std::function<int64_t()> m_fnNow;
  CRelogonCountdown m_countdown;
};
