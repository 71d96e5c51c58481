// SMS end to end under Wine: the program's platform (MSXML reads the
// delivery notifications) on the real kernel, logged on to the loopback
// operator, with the main window's routing of the server's replies and
// queued messages to the SMS of the kernel's history. The operator answers
// as scripted and sends delivery notifications as queued messages; the
// kernel's clock can be moved on, so the 60 s time-out runs at once.
#include <gtest/gtest.h>

// winsock2.h goes before anything that brings windows.h.
#include <winsock2.h>
#include <windows.h>

#include <objbase.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "calls/server_message_router.h"
#include "calls/sms_message.h"
#include "calls/system_call_platform.h"
#include "calls/tests/call_e2e_client.h"
#include "kernel/kernel_payloads.h"

namespace Zel::Calls::Testing {
namespace {

constexpr const char* kUnknownGuid = "{0BADF00D-0000-0000-0000-000000000000}";

// The system's tick count moved on by what the test adds, for the kernel's
// timers.
class CShiftedTicks final : public ITickSource {
 public:
  uint32_t GetTickMs() override { return ::GetTickCount() + m_nShiftMs.load(); }
  std::atomic<uint32_t> m_nShiftMs{0};
};

class SmsEndToEnd : public testing::Test, protected CCallClient {
 protected:
  void SetUp() override {
    m_bCom = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    ASSERT_NO_FATAL_FAILURE(StartOperator(m_operator));
    neighbours.m_clock.m_nNow = neighbours.m_clock.Local(2026, 12, 13, 1, 30);
    LogOn();
  }

  void TearDown() override {
    if (HasFailure())
      for (const std::string& strLine : m_operator.Log()) std::printf("operator: %s\n", strLine.c_str());
    Shutdown();
    m_pRouter.reset();
    Close();
    if (m_bCom) CoUninitialize();
  }

  // The kernel with the calls' parts over the program's platform, logged on
  // to the operator over UDP; the texts, files and calendar are the calls'
  // stand-ins.
  void LogOn() {
    Connect(m_operator);
    m_pPlatform = std::make_unique<CSystemCallPlatform>(m_pServices->Host());
    TCallKernelSetup setup;
    setup.pPlatform = m_pPlatform.get();
    setup.pTicks = &m_ticks;
    MakeKernel(setup);
    m_pRouter = std::make_unique<CServerMessageRouter>(*m_pKernel, *m_callServices.files.pClock);
    ASSERT_NO_FATAL_FAILURE(Init());
    Logon();
    ASSERT_TRUE(WaitFor([&] { return m_pKernel->IsLoggedOn(); }));
  }

  // The main window's part: the router takes the message reports, and
  // every payload is released.
  bool OnWindowMessage(HWND, UINT nMsg, WPARAM wParam, LPARAM lParam) override {
    if (nMsg != kKernelMessage) return false;
    const int32_t nCode = int32_t(wParam);
    if (nCode == eNotifyQueuedMessage || nCode == eNotifySmsReply)
      m_pRouter->OnKernelNotification(nCode, reinterpret_cast<const CVoipSignalingMessageV2*>(lParam));
    DeleteKernelPayload(nCode, intptr_t(lParam));
    return true;
  }

  bool WaitForState(CSmsMessage* pSms, int32_t nState) {
    return WaitFor([&] { return pSms->GetState() == nState; });
  }
  // Lets the window take what has arrived: the operator's log line of an
  // acknowledgement comes after the report was handled.
  bool WaitForAck(uint32_t nId) {
    const std::string strLine = "queued-ack demo id " + std::to_string(nId) + " result 1";
    return WaitFor([&] { return LogHas(strLine); });
  }
  bool LogHas(const std::string& strPart) {
    for (const std::string& strLine : m_operator.Log())
      if (strLine.find(strPart) != std::string::npos) return true;
    return false;
  }

  void Command(const std::string& strLine) { ASSERT_TRUE(m_operator.Ok(strLine)) << strLine; }

  // An SMS sent and added to the history, as the SMS page sends it.
  CSmsMessage* SendSms(const CVoipSignalingMessageV2::TDateTime* pWhen = nullptr) {
    auto pSms = std::make_unique<CSmsMessage>(m_pFactory->Host());
    pSms->SetOtherPartyNumber("31611111111");
    pSms->SetMessage("Hello");
    pSms->SetCountry(528);
    if (pWhen) pSms->SetTimeToSend(*pWhen);
    CSmsMessage* pSent = m_pRouter->SendSms(std::move(pSms));
    EXPECT_NE(nullptr, pSent);
    if (pSent) {
      EXPECT_TRUE(m_operator.WaitForLog({"guid " + std::string(pSent->GetGuid().GetString()) + " to 316"}));
    }
    return pSent;
  }

  loopoperator::COperatorProcess m_operator;
  CShiftedTicks m_ticks;
  bool m_bCom = false;
  std::unique_ptr<CSystemCallPlatform> m_pPlatform;
  std::unique_ptr<CServerMessageRouter> m_pRouter;
};

// The server takes the request without a result; the delivery notification
// ends it, and a notification that cannot be read changes nothing. Every
// notification is acknowledged.
TEST_F(SmsEndToEnd, AnAcceptedSmsEndsAsItsDeliveryNotificationSays) {
  const struct {
    const char* pszNotification;
    int32_t nState;
    int32_t nEndCause;
  } aCases[] = {
      {"8", CSmsMessage::eDelivered, 1}, {"3", CSmsMessage::eFailed, 4}, {"malformed", CSmsMessage::eRequesting, 0}};
  Command("sms accepted");
  uint32_t nQueuedId = 1000;
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszNotification);
    Command(std::string("sms-notify ") + c.pszNotification);
    CSmsMessage* pSms = SendSms();
    ASSERT_NE(nullptr, pSms);
    ASSERT_TRUE(WaitForAck(nQueuedId++));
    EXPECT_TRUE(WaitForState(pSms, c.nState));
    CSingleLock lock(&m_lock, TRUE);
    EXPECT_EQ(c.nEndCause, pSms->GetEndCause());
    EXPECT_EQ(pSms, m_pKernel->GetHistoryStore().FindSmsByGuid(pSms->GetGuid()));
  }
}

// A scheduled SMS: the notification of its sending sets the time it was
// sent; another is refused a cancel, then cancelled.
TEST_F(SmsEndToEnd, AScheduledSmsIsSentAtItsTimeOrCancelled) {
  CVoipSignalingMessageV2::TDateTime when;
  when.date = {2026, 12, 24};
  when.time = {18, 30, 0};
  Command("sms scheduled");
  CSmsMessage* pSent = SendSms(&when);
  ASSERT_NE(nullptr, pSent);
  ASSERT_TRUE(WaitForState(pSent, CSmsMessage::eScheduled));
  EXPECT_TRUE(LogHas("text Hello mode scheduled scheduled"));
  EXPECT_EQ(CString("The SMS has been scheduled for delivery on 24/12/2026 at 18:30."), pSent->GetStatusText());
  Command("sms-deliver 8");
  ASSERT_TRUE(WaitForState(pSent, CSmsMessage::eDelivered));
  EXPECT_EQ(1, pSent->GetEndCause());
  EXPECT_EQ(CString("The scheduled sms has been sent on 13/12/2026 01:30."), pSent->GetStatusText());

  CSmsMessage* pCancelled = SendSms(&when);
  ASSERT_NE(nullptr, pCancelled);
  ASSERT_TRUE(WaitForState(pCancelled, CSmsMessage::eScheduled));
  const std::string strCancel = "cancel guid " + std::string(pCancelled->GetGuid().GetString()) + " to 31611111111";
  Command("sms-cancel refuse");
  pCancelled->Cancel(m_pFactory->Host());
  EXPECT_EQ(CSmsMessage::eCancelling, pCancelled->GetState());
  ASSERT_TRUE(m_operator.WaitForLog({strCancel + " mode refuse"}));
  ASSERT_TRUE(WaitForState(pCancelled, CSmsMessage::eScheduled));
  Command("sms-cancel ok");
  pCancelled->Cancel(m_pFactory->Host());
  ASSERT_TRUE(m_operator.WaitForLog({strCancel + " mode ok"}));
  ASSERT_TRUE(WaitForState(pCancelled, CSmsMessage::eCancelled));
  EXPECT_EQ(CString("This scheduled sms has been cancelled."), pCancelled->GetStatusText());
}

// A notification that names no SMS of the history is acknowledged and
// changes nothing.
TEST_F(SmsEndToEnd, ANotificationForAnUnknownSmsIsOnlyAcknowledged) {
  Command("sms accepted");
  CSmsMessage* pSms = SendSms();
  ASSERT_NE(nullptr, pSms);
  Command(std::string("sms-deliver 8 ") + kUnknownGuid);
  ASSERT_TRUE(WaitForAck(1000));
  CSingleLock lock(&m_lock, TRUE);
  EXPECT_EQ(CSmsMessage::eRequesting, pSms->GetState());
  EXPECT_EQ(nullptr, m_pKernel->GetHistoryStore().FindSmsByGuid(kUnknownGuid));
}

// No answer: after 60 s on the kernel's clock the SMS has failed (cause 4);
// the delivery notification that comes later still counts.
TEST_F(SmsEndToEnd, ALateNotificationAfterTheTimeOutStillCounts) {
  Command("sms silent");
  CSmsMessage* pSms = SendSms();
  ASSERT_NE(nullptr, pSms);
  {
    CSingleLock lock(&m_lock, TRUE);
    EXPECT_EQ(CSmsMessage::eRequesting, pSms->GetState());
  }
  m_ticks.m_nShiftMs += CSmsMessage::kResponseTimeoutMs + 1000;
  ASSERT_TRUE(WaitFor([&] {
    while (m_pKernel->OnTimer()) {
    }
    return pSms->GetState() == CSmsMessage::eFailed;
  }));
  EXPECT_EQ(4, pSms->GetEndCause());
  Command("sms-deliver 8");
  ASSERT_TRUE(WaitForState(pSms, CSmsMessage::eDelivered));
  EXPECT_EQ(1, pSms->GetEndCause());
  EXPECT_TRUE(m_pKernel->IsLoggedOn());
}

}  // namespace
}  // namespace Zel::Calls::Testing
