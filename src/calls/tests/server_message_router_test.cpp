// The main window's routing of the server's message reports on the real
// kernel: SMS replies and delivery notifications reach the SMS of the
// history by its GUID, queued text messages become history entries, every
// queued message is acknowledged and the history is saved after a report.
// The notification's XML is read by the calls' fake platform here; the
// MSXML reader has tests of its own under Wine.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "calls/call_kernel_host.h"
#include "calls/server_message_router.h"
#include "calls/sms_message.h"
#include "calls/testing/fake_call_services.h"
#include "kernel/kernel_types.h"
#include "kernel/testing/kernel_harness.h"

namespace Zel::Calls::Testing {
namespace {

using E = CVoipSignalingMessageV2;
using Zel::Kernel::Testing::CKernelHarness;

// Runs the message router on a kernel harness whose object factory is wrapped by the calls' own,
// with fakes for the services around it. Tests put an SMS into the history with SendSms, build the
// server's message by hand and pass it to OnKernelNotification, as the main window would. They
// then look at the SMS or history entry, the last acknowledgement on the transport and the saved
// file. The kernel has to be initialised and logged on before the router is made, which SetUp does
// for each test.
class ServerMessageRouting : public testing::Test {
 protected:
  ServerMessageRouting()
      : h([this](TKernelServices& services) {
          m_pFactory = std::make_unique<CCallKernelFactory>(
              *services.pFactory, neighbours.Services(),
              [this](CKernel&) -> ICallChannels& { return neighbours.m_channels; }, nullptr);
          // Replaced only after the new factory has been built, since that one takes a reference
          // to the factory that stood here before.
          services.pFactory = m_pFactory.get();
        }) {}

  void SetUp() override {
    ASSERT_TRUE(h.Init());
    ASSERT_TRUE(h.LogOn());
    m_pRouter = std::make_unique<CServerMessageRouter>(*h.m_pKernel, h.m_clock);
    // Has to be the name that HistoryFile asks for, or the tests would look into another user's
    // file.
    History().SetUserName("alice");
  }

  CHistoryStore& History() { return h.m_pKernel->GetHistoryStore(); }

  // Ownership goes to the router with the move; the pointer returned is only for looking at the
  // SMS, which the history then holds. The kernel's lock is held during the call.
  CSmsMessage* SendSms() {
    auto pSms = std::make_unique<CSmsMessage>(m_pFactory->Host());
    pSms->SetOtherPartyNumber("31611111111");
    pSms->SetMessage("Hello");
    CSingleLock lock(&h.m_lock, TRUE);
    return m_pRouter->SendSms(std::move(pSms));
  }

  // The text field has two uses: for an SMS report it is the GUID of the SMS, for a queued text
  // the message itself. The binary data is marked present even when the XML is empty, so a test
  // without a report must clear that mark itself.
  static E Report(const CString& strGuid, const std::string& strXml, uint32_t nId = 7,
                  uint32_t nKind = CServerMessageRouter::eQueuedSmsReport) {
    E message;
    message.m_ieHeaderV2.nMessageType = MT_QUEUED_MESSAGE;
    message.m_ieQueuedMessageV2.nMessageId = nId;
    message.m_ieQueuedMessageV2.nKind = nKind;
    message.m_ieQueuedMessageV2.strText = strGuid;
    message.SetPresent(E::eQueuedMessageV2);
    message.m_ieBinaryDataV1.abData.assign(strXml.begin(), strXml.end());
    message.SetPresent(E::eBinaryDataV1);
    return message;
  }

  std::string HistoryFile() {
    CString strPath;
    // A non-fatal check, as the fatal ones cannot be used in a function that returns a value.
    EXPECT_TRUE(History().GetHistoryFilePath("alice", strPath));
    return h.m_files.Contents(strPath.GetString());
  }

  // Gives 0 when nothing was acknowledged; the tests use other ids, so 0 never passes for a match.
  uint32_t LastAcknowledged() {
    const auto* pAck = h.Transport().LastOfType(MT_QUEUED_MESSAGE_ACK);
    return pAck ? pAck->pMessage->m_ieQueuedMessageV2.nMessageId : 0;
  }

  // Members are destroyed in reverse order: the router goes before the kernel it refers to, and
  // the kernel before the factory and the fakes it was given.
  CFakeKernel neighbours;
  std::unique_ptr<CCallKernelFactory> m_pFactory;
  CKernelHarness h;
  std::unique_ptr<CServerMessageRouter> m_pRouter;
};

TEST_F(ServerMessageRouting, ReplyAndDeliveryReportReachTheSmsOfTheHistory) {
  CSmsMessage* pSms = SendSms();
  ASSERT_NE(nullptr, pSms);
  EXPECT_EQ(pSms, History().FindSmsByGuid(pSms->GetGuid()));

  E scheduled = h.m_server.Message(MT_SMS_REPLY, 46);
  scheduled.m_ieGuidV1.strText = pSms->GetGuid();
  scheduled.SetPresent(E::eGuidV1);
  // Each names the SMS it reached, whose state the window passes on.
  CSmsMessage* pReached = nullptr;
  EXPECT_TRUE(m_pRouter->OnKernelNotification(eNotifySmsReply, &scheduled, &pReached));
  EXPECT_EQ(pSms, pReached);
  EXPECT_EQ(CSmsMessage::eScheduled, pSms->GetState());

  // The report names the SMS in another letter case; its bytes end at a
  // zero byte.
  CString strGuid = pSms->GetGuid();
  strGuid.MakeLower();
  // The length is given because a plain literal would end at the zero byte: 18 characters, the
  // zero and 18 more make 37. Status 8 must win over the 3 behind it.
  E report = Report(strGuid, std::string("<Status>8</Status>\0<Status>3</Status>", 37), 41);
  // Cleared so that the check below proves this second call set it.
  pReached = nullptr;
  EXPECT_TRUE(m_pRouter->OnKernelNotification(eNotifyQueuedMessage, &report, &pReached));
  EXPECT_EQ(pSms, pReached);
  EXPECT_EQ(CSmsMessage::eDelivered, pSms->GetState());
  EXPECT_EQ(1, pSms->GetEndCause());
  EXPECT_EQ(41u, LastAcknowledged());
  // Nothing in the test saves the history, so the new state can only be in the file because the
  // router wrote it.
  EXPECT_NE(std::string::npos, HistoryFile().find("STATE=4"));
}

TEST_F(ServerMessageRouting, ReportsThatNameNoSmsChangeNothingButAreAcknowledged) {
  CSmsMessage* pSms = SendSms();
  ASSERT_NE(nullptr, pSms);
  const struct {
    const char* pszCase;
    E message;
  } aCases[] = {
      {"unknown GUID", Report("{00000000-0000-0000-0000-000000000000}", "<Status>8</Status>", 51)},
      {"empty GUID", Report("", "<Status>8</Status>", 52)},
      {"no report", [&] {
         E m = Report(pSms->GetGuid(), "", 53);
         m.SetPresent(E::eBinaryDataV1, false);
         return m;
       }()},
      {"unreadable report", Report(pSms->GetGuid(), "<Sta", 54)},
      {"other kind", Report(pSms->GetGuid(), "<Status>8</Status>", 55, 2)},
  };
  // Each case has its own message id, so an acknowledgement left from the case before cannot
  // satisfy the check. All cases share one SMS, which has to stay in eRequesting throughout.
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszCase);
    EXPECT_TRUE(m_pRouter->OnKernelNotification(eNotifyQueuedMessage, &c.message));
    EXPECT_EQ(CSmsMessage::eRequesting, pSms->GetState());
    EXPECT_EQ(c.message.m_ieQueuedMessageV2.nMessageId, LastAcknowledged());
  }
  E reply = h.m_server.Message(MT_SMS_REPLY, 1);
  reply.m_ieGuidV1.strText = "{00000000-0000-0000-0000-000000000000}";
  reply.SetPresent(E::eGuidV1);
  // Starts as a valid pointer to show that the router sets it to null when no SMS matches.
  CSmsMessage* pReached = pSms;
  EXPECT_TRUE(m_pRouter->OnKernelNotification(eNotifySmsReply, &reply, &pReached));
  EXPECT_EQ(nullptr, pReached);
  EXPECT_EQ(CSmsMessage::eRequesting, pSms->GetState());
  // The return value tells whether the kind of notification is the router's, not whether an SMS
  // was found: the reply above is taken, this one is not.
  EXPECT_FALSE(m_pRouter->OnKernelNotification(eNotifyIncomingRequest, &reply));
}

TEST_F(ServerMessageRouting, QueuedTextMessagesBecomeHistoryEntries) {
  // Only the exact four-character tag becomes a line break, in any mix of letter case; the forms
  // with a slash or an attribute stay in the text.
  E text = Report("a<BR>b<br>c<Br>d<bR>e<br/>f<BR x>g", "", 61, CServerMessageRouter::eQueuedText);
  text.m_ieQueuedMessageV2.strSender = "support";
  EXPECT_TRUE(m_pRouter->OnKernelNotification(eNotifyQueuedMessage, &text));
  EXPECT_EQ(61u, LastAcknowledged());
  uint32_t nEntry = 0;
  CQueuedMessage* pMessage = History().GetFirstUnreadQueuedMessage(nEntry);
  ASSERT_NE(nullptr, pMessage);
  EXPECT_STREQ("a\r\nb\r\nc\r\nd\r\ne<br/>f<BR x>g", pMessage->m_strText.GetString());
  EXPECT_STREQ("support", pMessage->m_strSender.GetString());
  // The entry gets its time from the clock handed to the router, so the comparison is exact.
  EXPECT_EQ(h.m_clock.NowSeconds(), pMessage->m_nTime);

  // An empty text is acknowledged and not kept.
  E empty = Report("", "", 62, CServerMessageRouter::eQueuedText);
  EXPECT_TRUE(m_pRouter->OnKernelNotification(eNotifyQueuedMessage, &empty));
  EXPECT_EQ(62u, LastAcknowledged());
  // The count is still the one entry of the first message.
  EXPECT_EQ(1u, History().CountEntries(eHistoryQueuedMessage));
}

}  // namespace
}  // namespace Zel::Calls::Testing
