// The SMS page: Send follows the recipients, the text and the connection;
// the sender IDs come from the own mobile numbers; sending hands the
// numbers and names over and resets the page; a moment in the past and an
// unverified sender are refused; picked recipients are appended; the price
// is asked for a single recipient only.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "pages/sms_page.h"
#include "pages/tests/pages_window_test.h"
#include "testkit/uiscript.h"

namespace {

using pagestest::Pump;

class SmsPage : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_frame.Open("SMS", 560, 520));
    TSmsPageServices services;
    services.fnListSeparator = [] { return CString(","); };
    services.fnOwnMobileNumbers = [] { return std::vector<CString>{"+491", "+492"}; };
    services.fnIsVerifiedNumber = [](const CString& strNumber) { return strNumber == "+492"; };
    services.fnSmsOriginator = [] { return CString(); };
    services.fnSetSmsOriginator = [this](const CString& strSender) { m_log.push_back("originator " + strSender.Std()); };
    services.fnSendSms = [this](const CString& strNumbers, const CString& strNames, const CString& strSender,
                                const CString& strText, const CVoipSignalingMessageV2::TDateTime* pSchedule) {
      m_log.push_back("send [" + strNumbers.Std() + "] [" + strNames.Std() + "] " + strSender.Std() + " " +
                      strText.Std() + (pSchedule ? " scheduled" : ""));
      return true;
    };
    services.fnShowPage = [this](int32_t nPage) { m_log.push_back("page " + std::to_string(nPage)); };
    services.fnCurrentPage = [] { return 1054; };
    services.fnCountUses = [this](const CString& /*strNames*/, const CString& strNumbers, int32_t nKind) {
      m_log.push_back("uses " + strNumbers.Std() + " " + std::to_string(nKind));
    };
    services.fnOfferAddContact = [this](const CString& strNumber) { m_log.push_back("offer " + strNumber.Std()); };
    services.fnMessageBox = [this](const CString& strText, const CString&, UINT) {
      m_log.push_back("box " + strText.Std());
      return m_nAnswer;
    };
    services.fnIsChargeInfoEnabled = [] { return true; };
    services.fnRequestChargeInfo = [this](HWND, UINT, uint32_t& nId, const CString& strSender, const CString& strTo) {
      nId = 5;
      m_log.push_back("price " + strSender.Std() + " " + strTo.Std());
    };
    services.fnNow = [this] { return m_now; };
    m_now = {2026, 12, 0, 13, 11, 46, 30, 0};
    m_pPage = std::make_unique<CChildDlgSms>(TPageServices(), services);
    ASSERT_TRUE(m_pPage->Create(854, &m_frame));
    m_pPage->ShowWindow(SW_SHOW);
    Pump();
  }
  HWND Item(int nId) { return m_pPage->GetDlgItem(nId)->GetSafeHwnd(); }
  std::string Text(int nId) {
    char szText[512] = {};
    ::GetWindowTextA(Item(nId), szText, sizeof(szText));
    return szText;
  }
  // Typed over the whole text, as the user would (a multi-line box tells
  // no change for a text set from outside).
  void SetText(int nId, const char* pszText) {
    ::SendMessageA(Item(nId), EM_SETSEL, 0, -1);
    if (!*pszText) ::SendMessageA(Item(nId), WM_CHAR, VK_BACK, 0);
    for (const char* p = pszText; *p; ++p) ::SendMessageA(Item(nId), WM_CHAR, WPARAM(static_cast<unsigned char>(*p)), 0);
    Pump();
  }
  void LogOn() {
    m_pPage->SendMessage(CChildDlgSms::kConnectionState, CChildDlgSms::kLoggedOn);
    Pump();
  }
  void Click(int nId) {
    m_pPage->SendMessage(WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), LPARAM(Item(nId)));
    Pump();
  }

  pagestest::CRecordingFrame m_frame;
  std::unique_ptr<CChildDlgSms> m_pPage;
  std::vector<std::string> m_log;
  int m_nAnswer = IDOK;
  SYSTEMTIME m_now = {};
};

TEST_F(SmsPage, SendFollowsRecipientsTextAndConnection) {
  EXPECT_FALSE(::IsWindowEnabled(Item(1482)));
  LogOn();
  EXPECT_EQ(2, int(::SendMessageA(Item(1095), CB_GETCOUNT, 0, 0)));
  EXPECT_EQ("+491", Text(1095));  // no verified number: the first mobile number
  struct {
    const char* pszRecipients;
    bool bValid;
  } const cases[] = {{"0123456789,+0123456789", true}, {"123", false},          {"12,1234", false},
                     {"letters", false},                {"Bob <0123456789>", true}, {"0123456789,", true}};
  SetText(1020, "hi");
  EXPECT_EQ("158 chars left", Text(1497));
  for (const auto& c : cases) {
    SetText(1498, c.pszRecipients);
    EXPECT_EQ(c.bValid, bool(::IsWindowEnabled(Item(1482)))) << c.pszRecipients;
  }
  m_pPage->SendMessage(CChildDlgSms::kConnectionState, 4);
  EXPECT_FALSE(::IsWindowEnabled(Item(1482)));
  EXPECT_EQ(0, int(::SendMessageA(Item(1095), CB_GETCOUNT, 0, 0)));
  pagestest::SaveScreenshot(m_frame.GetSafeHwnd(), "sms_page");
}

TEST_F(SmsPage, SendingHandsTheMessagesOverAndResetsThePage) {
  LogOn();
  ::SetWindowTextA(Item(1095), "+492");
  SetText(1498, "Bob <+49 30>\r0171,");  // Enter breaks the line
  SetText(1020, "hello");
  Click(1482);
  EXPECT_EQ((std::vector<std::string>{"originator +492", "send [+4930,0171] [Bob,] +492 hello", "page 1055",
                                      "uses +4930,0171 0"}),
            m_log);
  EXPECT_EQ("", Text(1498));
  EXPECT_EQ("", Text(1020));
  EXPECT_FALSE(::IsWindowEnabled(Item(1482)));
  EXPECT_EQ("160 chars left", Text(1497));
  // One recipient: the offer to add the number as a contact.
  m_log.clear();
  SetText(1498, "0171");
  SetText(1020, "again");
  Click(1482);
  EXPECT_EQ("offer 0171", m_log.back());
}

TEST_F(SmsPage, RefusalsKeepTheInput) {
  LogOn();
  SetText(1498, "0171");
  SetText(1020, "hello");
  // An empty sender is asked about; Cancel sends nothing.
  ::SetWindowTextA(Item(1095), "");
  m_nAnswer = IDCANCEL;
  Click(1482);
  ASSERT_EQ(1u, m_log.size());
  EXPECT_EQ(0u, m_log[0].find("box You have not entered your mobile phone number."));
  // A sender that is not verified: No, then OK sends with no sender.
  m_log.clear();
  ::SetWindowTextA(Item(1095), "+491");
  m_nAnswer = IDNO;
  Click(1482);
  ASSERT_EQ(2u, m_log.size());  // not verified: no verification, and no to sending as the user
  EXPECT_EQ("box Your username will be used as Caller ID for this sms.", m_log[1]);
  // A scheduled moment a minute ago is refused; the current minute passes.
  m_log.clear();
  ::SetWindowTextA(Item(1095), "+492");
  m_nAnswer = IDOK;
  ::SendMessageA(Item(1098), BM_SETCHECK, BST_CHECKED, 0);
  ::SendMessageA(Item(1097), BM_SETCHECK, BST_UNCHECKED, 0);
  Click(1098);
  SYSTEMTIME earlier = m_now;
  earlier.wMinute = 45;
  ::SendMessageA(Item(1491), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&earlier));
  Click(1482);
  EXPECT_EQ("box You cannot schedule a message in the past.", m_log.back());
  EXPECT_EQ("0171", Text(1498));
  ::SendMessageA(Item(1491), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&m_now));
  Click(1482);
  EXPECT_NE(m_log.end(), std::find(m_log.begin(), m_log.end(), "send [0171] [] +492 hello scheduled"));
}

TEST_F(SmsPage, PickedRecipientsAndThePriceOfOne) {
  LogOn();
  SetText(1020, "hello");
  SetText(1498, "0123456789");
  m_pPage->SendMessage(CChildDlgSms::kRecipientsPicked, 0, reinterpret_cast<LPARAM>(new CString(",,Bob <+4930>")));
  EXPECT_EQ("0123456789,Bob <+4930>", Text(1498));
  EXPECT_TRUE(::IsWindowEnabled(Item(1482)));
  m_log.clear();
  testkit::PostMouseMove(Item(1482), 3, 3);
  Pump();
  EXPECT_TRUE(m_log.empty());  // two recipients have no one price
  SetText(1498, "0123456789");
  testkit::PostMouseMove(Item(1482), 3, 3);
  testkit::PostMouseMove(Item(1482), 4, 4);
  Pump();
  EXPECT_EQ((std::vector<std::string>{"price +491 0123456789"}), m_log);
}

}  // namespace
