// The start page: the account lines and where the account link sits, and
// the link's log-on without a password: the GUID request, its answer, and
// the notices recorded per account in the registry.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "afx/afxwinapp.h"
#include "base/identity.h"
#include "base/registry.h"
#include "pages/start_page.h"
#include "pages/tests/pages_window_test.h"
#include "shell/translationset.h"
#include "testkit/desktop.h"
#include "testkit/uiscript.h"

namespace {

using pagestest::Pump;

// Runs a real page window inside a frame, with its services replaced by lambdas that answer from
// the fixture's members and record what the page asks for. A test sets the members, sends the page
// a message and then checks the records.
class StartPage : public testing::Test {
 protected:
  // The registry key is set here because SetUp already opens the application key below it.
  StartPage() : m_app("StartPage") { m_app.SetRegistryKey("PhonaroTest"); }
  void SetUp() override {
    CRegistryKey appKey;
    ASSERT_TRUE(appKey.OpenAppKey());
    // Some notices are written only when their value is absent, so values left by an interrupted
    // run would change the outcome.
    appKey.DeleteSubKeyTree("al");
    ASSERT_TRUE(m_frame.Open("Start", 560, 440));
    TStartPageServices services;
    services.fnIsLoggedOn = [this] { return m_bLoggedOn; };
    // Handed out by reference, so a test changes m_figures and the next UpdateBalance sees the new
    // values.
    services.fnAccount = [this]() -> TStartAccountFigures& { return m_figures; };
    services.fnFormatCurrency = [](const CString& strCurrency, const CString& strAmount) {
      return strAmount + " " + strCurrency;
    };
    services.fnSetFreeDaysText = [this](const CString& strText) { m_strFreeDays = strText; };
    services.fnSendRequest = [this](HWND, UINT nMessage, uint32_t& nRequestId, CVoipSignalingMessageV2& request) {
      nRequestId = ++m_nLastRequestId;
      // Only the GUID is kept from each request; the size of this list also tells how many
      // requests were sent.
      m_requests.push_back(request.m_ieGuidV1.strText.Std());
      EXPECT_EQ(UINT(WM_APP), nMessage);
      EXPECT_EQ(33, request.m_ieHeaderV2.nMessageType);
    };
    services.fnCancelRequest = [this](uint32_t nId) { m_cancelled.push_back(nId); };
    services.fnOpenUrlAsync = [this](const CString& strUrl) { m_opened.push_back(strUrl.Std()); };
    // A fixed GUID makes the log-on link predictable, so it can be compared as a whole string.
    services.fnCreateGuid = [](CString& strGuid) {
      strGuid = "{GUID-1}";
      return true;
    };
    m_pPage = std::make_unique<CChildDlgStart>(TPageServices(), services);
    ASSERT_TRUE(m_pPage->Create(723, &m_frame));
    m_pPage->ShowWindow(SW_SHOW);
    Pump();
  }
  void TearDown() override {
    CRegistryKey appKey;
    if (appKey.OpenAppKey()) appKey.DeleteSubKeyTree("al");
  }
  std::string Text(int nId) {
    CString strText;
    m_pPage->GetDlgItem(nId)->GetWindowText(strText);
    return strText.Std();
  }
  // The top edge is taken in the page's client coordinates, so the place of the frame on the
  // screen does not matter.
  int LinkTop() {
    CRect rect;
    m_pPage->GetDlgItem(1252)->GetWindowRect(&rect);
    m_pPage->ScreenToClient(&rect);
    return rect.top;
  }
  // Plays the answer to a request. The request id goes into the upper bits of WPARAM and the
  // result into the lower 16, so id 41 with result 0 gives 41 * 65536 = 2686976. Result 0 passes
  // the message on and gives up its ownership through release(); with another result LPARAM is 0
  // and the message is freed here.
  void Reply(uint32_t nRequestId, int nResult, int nType = 132, int nCode = 1) {
    auto reply = std::make_unique<CVoipSignalingMessageV2>();
    reply->m_ieHeaderV2.nMessageType = nType;
    reply->SetPresent(CVoipSignalingMessageV2::eResultV1);
    reply->m_ieResultV1.nCode = uint32_t(nCode);
    // SendMessage returns only after the page has handled the message, so a test can check the
    // effects right away.
    m_pPage->SendMessage(WM_APP, WPARAM((nRequestId << 16) | uint32_t(nResult)),
                         nResult == 0 ? reinterpret_cast<LPARAM>(reply.release()) : 0);
  }
  // Returns 0xDEADBEEF when a key or the value is missing, which keeps "never written" apart from
  // a stored 0.
  DWORD Notice(const char* pszName) {
    CRegistryKey user, autoLogon;
    if (!user.OpenAppSubKey("al") || !autoLogon.OpenSubKey(user, "AutoLogon", false)) return 0xDEADBEEF;
    return autoLogon.GetDword(pszName, 0xDEADBEEF);
  }

  CWinApp m_app;
  pagestest::CRecordingFrame m_frame;
  std::unique_ptr<CChildDlgStart> m_pPage;
  bool m_bLoggedOn = true;
  TStartAccountFigures m_figures;
  CString m_strFreeDays;
  // Incremented before use, so the first request of a test gets id 41 and the second 42, the ids
  // the tests answer.
  uint32_t m_nLastRequestId = 40;
  std::vector<std::string> m_requests;
  std::vector<uint32_t> m_cancelled;
  std::vector<std::string> m_opened;
};

TEST_F(StartPage, AccountLinesAndTheLinkTakingTheEmptyExpiryLine) {
  // Measured before the first UpdateBalance, while the link still has its original place.
  const int nTemplateTop = LinkTop();
  m_pPage->SetContactCount(12, 3);
  EXPECT_EQ("You have a total of 12 contacts (3 online)", Text(1254));
  m_figures.bBalance = true;
  // A credit is a negative balance in units of 1/100000: 1234560 / 100000 = 12.3456, cut to 12.34.
  m_figures.nBalance = -1234560;
  m_figures.strCurrency = "EUR";
  m_pPage->UpdateBalance(true, nullptr);
  EXPECT_EQ("Your account credit is: 12.34 EUR", Text(1249));
  EXPECT_EQ("", Text(1255));
  EXPECT_EQ("Freedays: 0", m_strFreeDays.Std());
  // The expiry line is empty, so the link moves up by 15 pixels to take its place.
  EXPECT_EQ(nTemplateTop - 15, LinkTop());
  m_pPage->UpdateBalance(false, nullptr);
  EXPECT_EQ(nTemplateTop - 15, LinkTop());  // moved once only
  m_figures.bFreeDays = true;
  m_figures.nDaysLeft = 1;
  m_pPage->UpdateBalance(true, nullptr);
  EXPECT_EQ("This is your last freeday. Tomorrow, normal rates will be applied.", Text(1255));
  EXPECT_EQ("Freedays: 1", m_strFreeDays.Std());
  // Now that the expiry line has text, the link has to go back down or it would cover it.
  EXPECT_EQ(nTemplateTop, LinkTop());
  // Once an expiry text was shown the link stays at its place.
  m_figures.bFreeDays = false;
  m_pPage->UpdateBalance(true, nullptr);
  EXPECT_EQ(nTemplateTop, LinkTop());
  EXPECT_FALSE(m_pPage->GetDlgItem(1253)->IsWindowVisible());
  pagestest::SaveScreenshot(m_frame.GetSafeHwnd(), "start_page");
}

TEST_F(StartPage, AccountLinkLogsOnThroughTheGuidAnswer) {
  // Has to exist before the answer arrives, since it catches the link that the page opens at that
  // moment.
  testkit::CUrlRecorder recorder;
  m_pPage->SetAccountNotice("al", "notice", 0);
  m_pPage->SendMessage(CChildDlgStart::kOpenAccountPage);
  ASSERT_EQ((std::vector<std::string>{"{GUID-1}"}), m_requests);
  EXPECT_TRUE(m_pPage->IsRequestPending());
  // Another request's answer changes nothing.
  Reply(7, 0);
  EXPECT_TRUE(m_pPage->IsRequestPending());
  EXPECT_TRUE(m_cancelled.empty());
  // The answer to this request: done at the kernel, and the page opens.
  Reply(41, 0);
  EXPECT_FALSE(m_pPage->IsRequestPending());
  // The request is cancelled after a good answer too, not only after a failure.
  EXPECT_EQ((std::vector<uint32_t>{41}), m_cancelled);
  const std::string strLink = (GetAutoLogonUrl() + "?username=al&guid={GUID-1}&actionid=0").Std();
  EXPECT_EQ(strLink, m_pPage->GetAccountLinkUrl().Std());
  // The opened link carries the language code, which the link kept by the page does not.
  EXPECT_TRUE(recorder.WaitFor(strLink + "&languagecode=" + GetTranslationSet().GetLanguageCode().Std()))
      << (recorder.Links().empty() ? "nothing opened" : recorder.Links().back());
  // The log-on link does not go through fnOpenUrlAsync; the plain account page does, as the next
  // test shows.
  EXPECT_TRUE(m_opened.empty());
}

TEST_F(StartPage, RefusalTimeOutAndASecondClickOpenNoLogOn) {
  m_pPage->SetAccountNotice("al", "", 0);
  m_pPage->SendMessage(CChildDlgStart::kOpenAccountPage);
  // A second click while waiting opens the plain account page at once.
  m_pPage->SendMessage(CChildDlgStart::kOpenAccountPage);
  EXPECT_EQ((std::vector<std::string>{(GetWwwUrl() + "/myaccount/?username=al").Std()}), m_opened);
  // The message arrives in time, but its code 0 instead of 1 makes it a refusal.
  Reply(41, 0, 132, 0);  // refused
  EXPECT_EQ((std::vector<uint32_t>{41}), m_cancelled);
  EXPECT_FALSE(m_pPage->IsRequestPending());
  m_pPage->SendMessage(CChildDlgStart::kOpenAccountPage);
  // Result 1 comes without a message, so the page has to finish the request with LPARAM 0.
  Reply(42, 1);  // no answer in time
  EXPECT_EQ((std::vector<uint32_t>{41, 42}), m_cancelled);
  EXPECT_FALSE(m_pPage->IsRequestPending());
  // Still only the page from the second click: neither the refusal nor the time-out opened
  // another.
  EXPECT_EQ(1u, m_opened.size());
  // Logged off: no request, the plain page.
  m_bLoggedOn = false;
  m_pPage->SetAccountNotice("al", "", 0);
  m_pPage->SendMessage(CChildDlgStart::kOpenAccountPage);
  // Ids 41 and 42 only; the second click and the click while logged off sent nothing.
  EXPECT_EQ(2u, m_requests.size());
  EXPECT_EQ((GetWwwUrl() + "/myaccount").Std(), m_opened.back());
}

TEST_F(StartPage, NoticesAreRecordedPerAccount) {
  m_pPage->SetAccountNotice("al", "low", 1);
  EXPECT_EQ(1u, Notice("LowBalance"));
  {
    CRegistryKey user, autoLogon;
    ASSERT_TRUE(user.OpenAppSubKey("al"));
    ASSERT_TRUE(autoLogon.OpenSubKey(user, "AutoLogon", false));
    // The page writes 1, so a 5 in its place shows whether a value was written again.
    autoLogon.SetDword("LowBalance", 5);
    autoLogon.SetDword("BalanceTooLowCall", 5);
  }
  m_pPage->SetAccountNotice("al", "low", 1);  // written the first time only
  m_pPage->SetAccountNotice("al", "too low", 4);  // written each time
  EXPECT_EQ(5u, Notice("LowBalance"));
  EXPECT_EQ(1u, Notice("BalanceTooLowCall"));
  // No notice of this kind was set, so its value must not exist.
  EXPECT_EQ(0xDEADBEEFu, Notice("MaxFreeCalls"));
}

}  // namespace
