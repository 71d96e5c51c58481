// The Options commands: the options sheet filled from the window's
// settings and the user's, and what its OK changes.
#include "kernel/kernel.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/options_exchange.h"
#include "mainwnd/timer_rules.h"

namespace {

class CWindowOptionsHost : public IOptionsHost {
 public:
  explicit CWindowOptionsHost(CPhonaroDlg& window, CKernel* pKernel, IMainSettingsHost& settingsHost)
      : m_window(window), m_pKernel(pKernel), m_settingsHost(settingsHost) {}

  // The options sheet is not part of this program yet: the exchange ends
  // as a cancelled sheet would.
  bool RunOptionsSheet(TOptionsSheetValues&) override { return false; }
  bool GetKeepChatHistory() override { return m_settingsHost.GetKeepChatHistory(); }
  void SetKeepChatHistory(bool bKeep) override { m_settingsHost.SetKeepChatHistory(bKeep); }
  TUserOptionValues GetUserOptions() override { return m_user; }
  void SetUserOptions(const TUserOptionValues& values) override { m_user = values; }
  void SaveUserSettings() override {}
  void DropTopMost() override {
    m_window.SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  }
  void RegisterHotKeys() override { m_window.RegisterHotKeys(); }
  void SetConnectionSpeed(int32_t nSpeed) override {
    if (m_pKernel) m_pKernel->SetConnectionSpeed(nSpeed);
  }
  void SetLocalPort(int32_t) override {}
  void Logoff(int32_t nReason, const CString& strText) override {
    if (!m_pKernel) return;
    TCodeText reason;
    reason.nCode = nReason;
    reason.strText = strText;
    m_pKernel->Logoff(reason);
  }
  void SetSmsFreeTrialMode(bool) override {}
  void Logon(const CString& strUserName) override {
    if (!m_pKernel) return;
    CString strPassword = m_window.GetAccountPassword();
    m_pKernel->Logon(strUserName, strPassword);
  }
  bool IsCalltoProtocolRegistered() override { return m_settingsHost.IsCalltoProtocolRegistered(); }
  bool RegisterCalltoProtocol(bool bRegister) override { return m_settingsHost.RegisterCalltoProtocol(bRegister); }
  void SetRunAtWindowsStart(bool bOn) override { m_settingsHost.SetRunAtWindowsStart(bOn); }
  void SetAutoPhonebook(bool bOn) override { m_settingsHost.SetAutoPhonebook(bOn); }
  void ShowMostUsedGroup(bool, int32_t) override {}
  void RefreshMostUsedSoon() override { m_window.SetTimer(MainTimers::eMostUsedAgain, 100); }
  void UseAudioDevices(const CString& strInput, const CString& strOutput, bool) override {
    if (m_pKernel) m_pKernel->ChangeAudioDevices(strInput, strOutput);
  }
  void RefreshTitle() override {}
  void SendUserInfo(CContact& profile) override {
    if (m_pKernel) m_pKernel->SendUserInfo(profile);
  }
  void SaveSettings() override { m_window.SaveSettings(); }

 private:
  CPhonaroDlg& m_window;
  CKernel* m_pKernel;
  IMainSettingsHost& m_settingsHost;
  TUserOptionValues m_user;
};

}  // namespace

void CPhonaroDlg::ShowOptions(int) {
  CWindowOptionsHost host(*this, m_pKernel, *m_services.pSettingsHost);
  ExchangeOptions(m_settings, m_bFreeTrialSms, m_ownProfile, m_bSpeakerPhone, host);
}

void CPhonaroDlg::OnOptions() { ShowOptions(-1); }
