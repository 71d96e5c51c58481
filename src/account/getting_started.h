// CGettingStarted: the modal wizard that walks a new user through logging
// on or creating an account, testing the bandwidth, setting up the audio
// devices and making a test call. The steps (wizard_steps.h) say which
// page shows, which buttons it has and where each button or outcome leads;
// the wizard carries the account and the device names between the pages
// and polls a working page for its outcome.
#pragma once

#include <functional>
#include <memory>

#include "account/account_services.h"
#include "account/getting_started_pages.h"
#include "account/logon_pages.h"
#include "account/progress_page.h"
#include "account/wizard_steps.h"
#include "afx/afxdlg.h"
#include "mainwnd/ports/diagnostics_port.h"
#include "mainwnd/ports/getting_started_port.h"
#include "options/audio_wizard.h"
#include "options/bandwidth_page.h"
#include "options/test_call_page.h"

class IRandomSource;

struct TGettingStartedServices {
  TAccountServices account;
  // Draws the new-account page's captcha and the suggestions.
  IRandomSource* pRandom = nullptr;
  // Gives the bandwidth page the program's network services (the running
  // program's lock and socket engine come from the diagnostics) before it is
  // made; none: the page has no test to run.
  std::function<void(CBandwidthTestDlg& page, IDiagnosticsPort& diagnostics)> fnSetUpBandwidth;
};

class CGettingStarted : public CDialog, private ILogonPageHost {
 public:
  static constexpr UINT kTemplate = 1038;

  CGettingStarted(const TGettingStartedServices& services, const TGettingStartedHost& host, bool bFirstRun,
                  CWnd* pParent = nullptr);
  ~CGettingStarted() override;

  int GetCurrentStep() const { return m_nStep; }
  bool HasExistingAccount() const { return m_bExistingAccount; }
  // Leaves the current page for step n (no page is told); outside the
  // table nothing happens.
  void GoToStep(int nStep);

  CGettingStartedIntroductionDlg& IntroductionPage() { return m_introduction; }
  CLogonDlgV2Existing& ExistingPage() { return *m_pExisting; }
  CLogonDlgV2New& NewPage() { return *m_pNew; }
  CLogonDlgV2Suggestions& SuggestionsPage() { return *m_pSuggestions; }
  CChildBusyDlg& ProgressPage() { return m_progress; }
  CBandwidthTestDlg& BandwidthPage() { return m_bandwidth; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override { Close(); }
  void OnCancel() override { Close(); }
  void OnNext();
  void OnPrevious();
  void OnSkip();
  void OnAbort();
  void OnTimer(UINT_PTR nIDEvent);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  DECLARE_MESSAGE_MAP()

 private:
  void SetOkAllowed(bool bAllowed) override;
  HWND OkButton() override;

  CChildDialog* Page(EWizardPage page);
  void HandOver(EWizardPage from, EWizardPage to);
  void CopyFormToProgress();
  void OnStepTimer();
  void Close();
  bool CanClose();
  CString StepCaption() const;

  TGettingStartedServices m_services;
  TGettingStartedHost m_host;
  bool m_bFirstRun;
  int m_nStep = 0;
  bool m_bExistingAccount = false;
  TAudioDeviceNames m_devices;

  CGettingStartedIntroductionDlg m_introduction;
  std::unique_ptr<CLogonDlgV2Existing> m_pExisting;
  std::unique_ptr<CLogonDlgV2New> m_pNew;
  std::unique_ptr<CLogonDlgV2Suggestions> m_pSuggestions;
  CChildBusyDlg m_progress;
  CBandwidthTestDlg m_bandwidth;
  CAudioWizardWelcomeDlg m_audioWelcome;
  CAudioWizardSpeakerSetupDlg m_speaker;
  CAudioWizardMicrophoneSetupDlg m_microphone;
  CAudioWizardVerifySetupDlg m_verify;
  CAudioWizardFinishDlg m_audioFinish;
  CTestCallDlg m_testCall;
  CGettingStartedFinished m_finish;
};

// Runs the wizard over the window: at the first start or from the menu.
class CGettingStartedLauncher final : public IGettingStartedPort {
 public:
  explicit CGettingStartedLauncher(const TGettingStartedServices& services) : m_services(services) {}
  void RunGettingStarted(void* hParent, bool bFirstRun, const TGettingStartedHost& host) override;

 private:
  TGettingStartedServices m_services;
};
