// The getting-started wizard on real windows: a logon through a real
// kernel to the loopback operator, walked step by step with a screenshot
// of each page, and the sign-up's outcomes on a kernel that answers with
// scripted codes: registered, name taken, refused, a local check failing,
// an abort and a close while the registration waits; and the bandwidth
// step's test against the lab's bandwidth server.
#include <gtest/gtest.h>

// The kernel's fixture brings winsock2.h before windows.h.
#include "operator_kernel.h"

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "account/getting_started.h"
#include "account/kernel_account.h"
#include "diaglab/bandwidth_server.h"
#include "net/zel_async_socket.h"
#include "options/bandwidth_services.h"
#include "options/testing/recording_stats_sender.h"
#include "test_services.h"
#include "testkit/screen.h"
#include "testkit/uiscript.h"

namespace {

using namespace accounttest;
using testkit::CUiScript;

constexpr int kNextButton = 1601;
constexpr int kPreviousButton = 1684;
constexpr int kSkipButton = 1685;
constexpr int kAbortButton = 1693;

// The main window's record of the logon: logged on once the kernel is.
class CKernelWatch final : public IWizardLogonWatch {
 public:
  explicit CKernelWatch(CKernel* pKernel) : m_pKernel(pKernel) {}
  void MarkLogonUnderWay() override { bMarked = true; }
  int32_t GetLogonEvent(CString& strText, CString& strCaption, uint32_t& nStyle) override {
    strText = "refused";
    strCaption = "Logon";
    nStyle = MB_ICONERROR;
    if (nEvent != 0) return nEvent;
    return bMarked && m_pKernel && m_pKernel->IsLoggedOn() ? int32_t(eLoggedOn) : int32_t(eLogonUnderWay);
  }
  bool bMarked = false;
  int32_t nEvent = 0;

 private:
  CKernel* m_pKernel;
};

class GettingStarted : public testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\PhonaroTest\\Wizard");
    app.SetRegistryKey("PhonaroTest\\Wizard");
    UseKernel(&scripted);
  }
  void TearDown() override {
    if (HasFailure() && op) op->PrintLog();
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\PhonaroTest\\Wizard");
  }
  void UseKernel(IAccountKernel* pKernel) {
    services.account = accounttest::MakeServices(pKernel, session, app, boxes);
    services.pRandom = &random;
  }
  std::unique_ptr<CGettingStarted> MakeWizard(CKernel* pKernel = nullptr) {
    watch = std::make_unique<CKernelWatch>(pKernel);
    host.pLogonWatch = watch.get();
    return std::make_unique<CGettingStarted>(services, host, true);
  }
  static HWND Wizard() { return testkit::FindOwnWindow("Getting started with"); }
  void Shot(const char* pszName) {
    std::string strError;
    EXPECT_TRUE(testkit::SaveScreenshot(Wizard(), "getting-started", pszName, strError)) << strError;
  }
  // From the introduction to the new-account page, the form filled in.
  void AddSignUp(CUiScript& script, CGettingStarted& wizard, const char* pszPassword = "secret1") {
    script.Then([&] { return Wizard() != nullptr && wizard.GetCurrentStep() == 0; })
        .Then([&] {
          Press(Wizard(), kNextButton);
          return true;
        })
        .Then([&] { return wizard.GetCurrentStep() == 2 && wizard.NewPage().Captcha().HasPicture(); })
        .Then([&, pszPassword] {
          HWND hPage = wizard.NewPage().m_hWnd;
          Type(hPage, 1019, "alice");
          Type(hPage, 1022, "alice@example.org");
          Type(hPage, 1074, pszPassword);
          Type(hPage, 1021, pszPassword);
          Type(hPage, 1701, "aaaaaa");
          Press(Wizard(), kNextButton);
          return true;
        });
  }

  CScriptedKernel scripted;
  std::unique_ptr<COperatorKernel> op;
  std::unique_ptr<CKernelAccount> kernel;
  std::unique_ptr<CKernelWatch> watch;
  CTestSession session;
  CWinApp app{"AccountWizardTest"};
  CZeroRandom random;
  std::vector<TBox> boxes;
  TGettingStartedServices services;
  TGettingStartedHost host;
};

TEST_F(GettingStarted, AnExistingUserLogsOnAndWalksToTheEnd) {
  op = std::make_unique<COperatorKernel>();
  std::string strError;
  ASSERT_TRUE(op->Start(strError)) << strError;
  kernel = std::make_unique<CKernelAccount>(op->Kernel());
  UseKernel(kernel.get());
  std::unique_ptr<CGettingStarted> pWizard = MakeWizard(&op->Kernel());
  CGettingStarted& wizard = *pWizard;
  CUiScript script;
  script.Then([&] { return Wizard() != nullptr; })
      .Then([&] {
        Shot("1-introduction");
        // Without a skin picture the built-in banner shows: blue, not grey.
        const COLORREF banner = testkit::ClientPixel(Wizard(), 10, 40);
        EXPECT_GT(int(GetBValue(banner)), int(GetRValue(banner)) + 40);
        EXPECT_FALSE(Shown(Wizard(), kPreviousButton));
        ::SendMessageA(wizard.IntroductionPage().m_hWnd, WM_COMMAND, MAKEWPARAM(1696, BN_CLICKED), 0);
        Press(Wizard(), kNextButton);
        return true;
      })
      .Then([&] { return wizard.GetCurrentStep() == 1; })
      .Then([&] {
        HWND hPage = wizard.ExistingPage().m_hWnd;
        EXPECT_FALSE(Shown(Wizard(), kNextButton)) << "Next waits for a user name and password";
        Type(hPage, 1095, "demo");
        Type(hPage, 1027, "secret");
        EXPECT_TRUE(Shown(Wizard(), kNextButton));
        Shot("2-existing-account");
        Press(Wizard(), kNextButton);
        return true;
      })
      // The logon goes to the operator; the window's record moves the wizard on.
      .Then([&] { return wizard.GetCurrentStep() == 5; })
      .Then([&] {
        Shot("3-bandwidth");
        Press(Wizard(), kSkipButton);
        return true;
      })
      .Then([&] { return wizard.GetCurrentStep() == 8; })
      .Then([&] {
        Shot("4-audio-welcome");
        Press(Wizard(), kSkipButton);
        return true;
      })
      .Then([&] { return wizard.GetCurrentStep() == 13; })
      .Then([&] {
        Shot("5-test-call");
        Press(Wizard(), kSkipButton);
        return true;
      })
      .Then([&] { return wizard.GetCurrentStep() == 14; })
      .Then([&] {
        Shot("6-finished");
        Press(Wizard(), kNextButton);
        return true;
      });
  EXPECT_EQ(IDOK, accounttest::RunModal(wizard, script));
  EXPECT_FALSE(script.TimedOut()) << "step " << script.FailedStep();
  EXPECT_TRUE(watch->bMarked);
  EXPECT_TRUE(session.bLogonStarted);
  EXPECT_TRUE(op->WaitForLog("logon demo result 1"));
  EXPECT_EQ("demo", session.strUserName.Std());
  EXPECT_STREQ("demo", app.GetProfileString("Accounts", "Username").GetString());
  EXPECT_TRUE(boxes.empty());
}

// The sign-up's outcomes: where the wizard goes and what it shows.
TEST_F(GettingStarted, ASignUpGoesOnByTheOperatorsAnswer) {
  const struct {
    uint32_t nCode;
    const char* pszPassword;
    int nStep;  // where the wizard lands
    size_t nRegistered;
    const char* pszMessage;  // the one message shown, "" none
  } aCases[] = {
      {1, "secret1", 5, 1, "Username alice was successfully registered for Phonaro."},
      {2, "secret1", 3, 1, ""},
      {19, "secret1", 0, 1, "Sorry, we could not register you."},
      // A local check fails before anything is sent.
      {1, "abc", 0, 0, "The password is too short, it should be at least 4 characters."},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nCode);
    SCOPED_TRACE(c.pszPassword);
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\PhonaroTest\\Wizard");
    scripted = CScriptedKernel();
    scripted.nCode = c.nCode;
    session = CTestSession();
    boxes.clear();
    std::unique_ptr<CGettingStarted> pWizard = MakeWizard();
    CGettingStarted& wizard = *pWizard;
    CUiScript script;
    AddSignUp(script, wizard, c.pszPassword);
    script.Then([&] { return wizard.GetCurrentStep() == c.nStep; }).Then([&] {
      if (c.nStep == 3) {
        EXPECT_EQ("alice0", std::string(wizard.SuggestionsPage().m_strChosenName.GetString()));
        Shot("suggestions");
      }
      Press(Wizard(), IDCANCEL);
      return true;
    });
    EXPECT_EQ(IDCANCEL, accounttest::RunModal(wizard, script));
    EXPECT_FALSE(script.TimedOut()) << "step " << script.FailedStep();
    EXPECT_EQ(c.nRegistered, scripted.registered.size());
    ASSERT_EQ(c.pszMessage[0] ? 1u : 0u, boxes.size());
    if (!boxes.empty()) {
      EXPECT_EQ(c.pszMessage, boxes[0].strText);
    }
    EXPECT_EQ(c.nCode == 1 && c.nRegistered ? 1u : 0u, app.GetProfileInt("GettingStarted", "RegisterUserSucceeded", 0));
    EXPECT_EQ(c.nCode == 1 && c.nRegistered ? 1 : 0, session.nRegistrations);
  }
}

// A refusal leads back to the introduction; the next try is sent and
// judged afresh rather than failing on the earlier answer.
TEST_F(GettingStarted, ATryAfterARefusalStartsAfresh) {
  scripted.nCode = 19;
  std::unique_ptr<CGettingStarted> pWizard = MakeWizard();
  CGettingStarted& wizard = *pWizard;
  CUiScript script;
  AddSignUp(script, wizard);
  script.Then([&] { return wizard.GetCurrentStep() == 0 && scripted.registered.size() == 1; }).Then([&] {
    scripted.nCode = 1;
    return true;
  });
  AddSignUp(script, wizard);
  script.Then([&] { return wizard.GetCurrentStep() == 5; }).Then([&] {
    Press(Wizard(), IDCANCEL);
    return true;
  });
  EXPECT_EQ(IDCANCEL, accounttest::RunModal(wizard, script));
  EXPECT_FALSE(script.TimedOut()) << "step " << script.FailedStep();
  EXPECT_EQ(2u, scripted.registered.size());
  EXPECT_EQ(1, session.nRegistrations);
}

// No answer comes: Abort logs off and the step fails; a close while it
// waits ends the wizard at once.
TEST_F(GettingStarted, AWaitingRegistrationIsAbortedOrClosed) {
  for (const bool bAbort : {true, false}) {
    SCOPED_TRACE(bAbort ? "abort" : "close");
    scripted = CScriptedKernel();
    scripted.nCode = 0;
    std::unique_ptr<CGettingStarted> pWizard = MakeWizard();
    CGettingStarted& wizard = *pWizard;
    CUiScript script;
    AddSignUp(script, wizard);
    script.Then([&] { return wizard.GetCurrentStep() == 4 && scripted.registered.size() == 1; }).Then([&] {
      EXPECT_TRUE(Shown(Wizard(), kAbortButton));
      EXPECT_FALSE(Shown(Wizard(), kNextButton));
      if (bAbort) Shot("waiting");
      Press(Wizard(), bAbort ? kAbortButton : IDCANCEL);
      return true;
    });
    if (bAbort)
      script.Then([&] { return wizard.GetCurrentStep() == 0; }).Then([&] {
        Press(Wizard(), IDCANCEL);
        return true;
      });
    EXPECT_EQ(IDCANCEL, accounttest::RunModal(wizard, script));
    EXPECT_FALSE(script.TimedOut()) << "step " << script.FailedStep();
    EXPECT_EQ(bAbort ? std::vector<std::string>{"9 Registration aborted by user"} : std::vector<std::string>{},
              scripted.loggedOff);
  }
}

// A program's diagnostics without a kernel: a lock and a socket engine.
class CLabDiagnostics final : public IDiagnosticsPort {
 public:
  CSyncObject* KernelLock() override { return &lock; }
  CZelAsyncSocket* SocketEngine() override { return &engine; }
  TAudioDeviceNames GetAudioDevices() override { return {}; }
  void SetAudioDevices(const TAudioDeviceNames&) override {}
  void StartWanTest() override {}
  int32_t GetBestWan() override { return -1; }
  void LogLine(const CString&) override {}

  CCriticalSection lock;
  CZelAsyncSocket engine;
};

// A WAN test that finds one WAN with 40 ms and no loss, reported from a
// thread of its own, as the real test reports.
class COneWan final : public IWanTest {
 public:
  COneWan() {
    m_result.nWan = 3;
    m_result.nAvgLatencyMs = 40;
  }
  ~COneWan() override { Shutdown(); }
  void Start(CZelBase*) override {}
  void StartWanTest(TCallback pCallback, void* pUser) override {
    Shutdown();
    m_thread = std::thread([this, pCallback, pUser] {
      pCallback(pUser, evtWanTestProgress, 100, 0);
      pCallback(pUser, evtWanTestFinished, reinterpret_cast<intptr_t>(&m_result), 1);
    });
  }
  void StopWanTest() override {}
  void Shutdown() override {
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  TWanResult m_result;
  std::thread m_thread;
};

// Next on the bandwidth step runs the test against the server the identity
// names; the step moves on with the page's rating, and the run's statistics
// go out once, marked as the wizard's.
TEST_F(GettingStarted, TheBandwidthStepTestsAgainstTheServerAndReportsOnce) {
  // No upload can beat the first threshold; the rest passes: four marks.
  diaglab::CBandwidthServer server(diaglab::CBandwidthServer::TConfig::OneConnection(
      60, 40, 1000, 10, 5, "Q UPLOAD=2000000000;Q DOWNLOAD=1;Q DELAY=150;Q LOSS=3"));
  ASSERT_TRUE(server.Start());
  CLabDiagnostics diagnostics;
  ASSERT_TRUE(diagnostics.engine.Init());
  CRecordingStatsSender stats;
  ASSERT_TRUE(SetEnvironmentVariableA("PHONARO_BANDWIDTH_SERVER", server.Endpoint().c_str()));
  auto pBandwidth = std::make_unique<CBandwidthTestServices>(&stats, [] { return std::make_unique<COneWan>(); });
  SetEnvironmentVariableA("PHONARO_BANDWIDTH_SERVER", nullptr);
  services.fnSetUpBandwidth = [&](CBandwidthTestDlg& page, IDiagnosticsPort& port) {
    pBandwidth->SetUpPage(page, port, CBandwidthTestServices::eGettingStarted);
  };
  host.pDiagnostics = &diagnostics;
  {
    std::unique_ptr<CGettingStarted> pWizard = MakeWizard();
    CGettingStarted& wizard = *pWizard;
    CUiScript script;
    script.Then([&] { return Wizard() != nullptr && wizard.GetCurrentStep() == 0; })
        .Then([&] {
          ::SendMessageA(wizard.IntroductionPage().m_hWnd, WM_COMMAND, MAKEWPARAM(1696, BN_CLICKED), 0);
          Press(Wizard(), kNextButton);
          return true;
        })
        .Then([&] { return wizard.GetCurrentStep() == 1; })
        .Then([&] {
          Press(Wizard(), kSkipButton);
          return true;
        })
        .Then([&] { return wizard.GetCurrentStep() == 5; })
        .Then([&] {
          Press(Wizard(), kNextButton);
          return true;
        })
        // Step 6 waits for the test; its success leads to step 7.
        .Then([&] { return wizard.GetCurrentStep() == 7; })
        .Then([&] {
          Shot("bandwidth-tested");
          Press(Wizard(), IDCANCEL);
          return true;
        });
    EXPECT_EQ(IDCANCEL, accounttest::RunModal(wizard, script));
    EXPECT_FALSE(script.TimedOut()) << "step " << script.FailedStep();
    const CBandwidthTestResults* pResults = wizard.BandwidthPage().Results();
    ASSERT_NE(nullptr, pResults);
    EXPECT_EQ(CBandwidthTestResults::eFinished, pResults->Result());
    EXPECT_EQ(4, pResults->Rating());
    EXPECT_EQ(40, pResults->NetworkDelayMs());
  }
  EXPECT_EQ(1u, server.ClientIds());
  EXPECT_EQ(60u, server.DataReceived());
  EXPECT_EQ(40u, server.AcksReceived());
  {
    std::lock_guard<std::mutex> lock(stats.mutex);
    ASSERT_EQ(1u, stats.sent.size());
    EXPECT_EQ(2, stats.sent[0].nValue1) << "the getting-started wizard";
    EXPECT_EQ(0u, stats.sent[0].nValue2) << "the first run";
    EXPECT_EQ(CBandwidthTestResults::eFinished, stats.sent[0].nState);
    EXPECT_EQ(server.AddressText(), stats.sent[0].strText.Std());
  }
  pBandwidth.reset();
  diagnostics.engine.Shutdown();
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
