// The SMS object: its request, the server's replies and delivery
// notifications, the time-out of an unanswered request, cancelling a
// scheduled SMS, and its texts.
#include <gtest/gtest.h>

#include "calls/sms_message.h"
#include "calls/testing/fake_call_services.h"

namespace Zel::Calls::Testing {
namespace {

// Drives a single CSmsMessage by hand: a test sends it, feeds it replies, delivery notifications,
// a cancel or the passing of time, and then reads its state, end cause and texts. Reply builds the
// server's answers, and TSmsHarness supplies an SMS with its fields filled in, bound to a fake
// kernel that collects outgoing messages and log lines and whose time the test moves on. Send has
// to come before a reply can mean anything, because an SMS takes an event only in a state that
// expects it. Answers settle the SMS, so the tables build a new harness for each row.
CVoipSignalingMessageV2 Reply(int32_t nResult, const char* pszText = "", int32_t nEndCause = -1,
                              uint32_t nValue = 0) {
  CVoipSignalingMessageV2 reply = MakeMessage(MT_SMS_REPLY);
  // A negative result leaves the element out altogether, which is not the same as a result of 0.
  // Reply(-1) with the other defaults is therefore a reply with neither result nor cause, the
  // empty reply of the tests below.
  if (nResult >= 0) {
    // Filling the element is not enough; SetPresent has to mark it as part of the message. The
    // value travels with the result, so Reply(2, "", 40, 30) carries the 30 that ends up in the
    // text about days.
    reply.m_ieResultV1 = {uint32_t(nResult), nValue, pszText};
    reply.SetPresent(CVoipSignalingMessageV2::eResultV1);
  }
  // The end cause is an element of its own and can come without a result, as in Reply(-1, "", 5).
  if (nEndCause >= 0) {
    reply.m_ieEndCauseV1 = {uint32_t(nEndCause), ""};
    reply.SetPresent(CVoipSignalingMessageV2::eEndCauseV1);
  }
  return reply;
}

// An SMS ready to send but not yet sent, with no time to send. A test that wants a scheduled one
// calls Schedule before Send, so that the time goes out in the request.
struct TSmsHarness {
  TSmsHarness() : sms(&kernel) {
    sms.SetOtherPartyNumber("31611111111");
    // The line break lets TheRequest show that the text goes out unchanged, although
    // GetMessageText(false) would flatten it.
    sms.SetMessage("Hello\r\nthere");
    sms.SetSenderId("+31200000000");
    sms.SetCountry(528);
  }
  void Schedule() {
    CVoipSignalingMessageV2::TDateTime when;
    when.date = {2023, 12, 24};
    when.time = {18, 30, 0};
    sms.SetTimeToSend(when);
  }

  // Must stay declared before sms: members are built in this order and destroyed in reverse, and
  // sms is given the address of kernel.
  CFakeKernel kernel;
  CSmsMessage sms;
};

// Send on a scheduled SMS must produce exactly one message with all the fields in it, and exactly
// one logged change of state.
TEST(SmsTest, TheRequest) {
  TSmsHarness harness;
  harness.Schedule();
  ASSERT_TRUE(harness.sms.Send());
  ASSERT_EQ(1u, harness.kernel.m_messages.size());
  const CVoipSignalingMessageV2& request = harness.kernel.m_messages[0];
  EXPECT_EQ(MT_SMS, request.m_ieHeaderV2.nMessageType);
  // Sending has request type 1, also with a time set; the cancel further down uses 7 with the same
  // GUID.
  EXPECT_EQ(1u, request.m_ieSmsRequestTypeV1.nValue);
  EXPECT_EQ(CString("{GUID-1}"), request.m_ieGuidV1.strText);
  EXPECT_EQ(CString("31611111111"), request.m_ieDestinationV1.strDestination);
  // The harness sets no user name, so this one comes from the fake kernel, while the 528 beside it
  // is the country set on the SMS.
  EXPECT_EQ(CString("me"), request.m_ieSourceV3.strUserName);
  EXPECT_EQ(528u, request.m_ieSourceV3.nValue);
  EXPECT_EQ(CString("+31200000000"), request.m_ieCallerIdV2.strCallerId);
  EXPECT_EQ(CString("Hello\r\nthere"), request.m_ieGenericTextV1.strText);
  EXPECT_EQ(24, request.m_ieDateTimeV1.date.nDay);
  EXPECT_TRUE(request.IsPresent(CVoipSignalingMessageV2::eClientDateTimeV1));
  EXPECT_FALSE(request.IsPresent(CVoipSignalingMessageV2::eSmsVcardV1));
  EXPECT_FALSE(request.IsPresent(CVoipSignalingMessageV2::eDestinationIsContactV1));
  EXPECT_EQ(CSmsMessage::eRequesting, harness.sms.GetState());
  EXPECT_EQ(2, harness.sms.GetDirection());
  EXPECT_EQ((std::vector<std::string>{"SMS[{GUID-1}]: old=Null new=Requesting"}),
            harness.kernel.m_platform.LogLinesWith("SMS["));
  EXPECT_EQ(CString("Requesting......"), harness.sms.GetStatusText());
}

// The GUID is what later replies and cancels refer to, so Send gives up without one: it returns
// false, stays in Null and leaves no message behind.
TEST(SmsTest, WithoutAGuidNothingIsSent) {
  TSmsHarness harness;
  harness.kernel.m_platform.m_bGuids = false;
  EXPECT_FALSE(harness.sms.Send());
  EXPECT_EQ(CSmsMessage::eNull, harness.sms.GetState());
  EXPECT_TRUE(harness.kernel.m_messages.empty());
}

// Shows how the end cause is chosen. A cause in the reply is taken as it is (40 or 5), even
// without a result. Result 2 without a cause goes by its text: the no-route wording gives 41,
// other text the general 4. The SMS here has no time to send, so result 46 leads to Scheduled but
// the status still reads "Sending...", unlike in ScheduledThenSent.
TEST(SmsTest, RepliesToTheRequest) {
  struct TCase {
    const char* pszName;
    CVoipSignalingMessageV2 reply;
    int32_t nState;
    int32_t nEndCause;
    const char* pszStatus;
  } const cases[] = {
      {"delivered", Reply(1), CSmsMessage::eDelivered, 0, "The SMS was successfully sent."},
      {"scheduled", Reply(46), CSmsMessage::eScheduled, 0, "Sending..."},
      {"no route", Reply(2, "No route found for this destination"), CSmsMessage::eFailed, 41,
       "Sending SMS to this region is not possible yet."},
      {"another refusal", Reply(2, "Whatever"), CSmsMessage::eFailed, 4,
       "A technical problem prevented this message from being delivered (4)"},
      {"scheduled too far ahead", Reply(2, "", 40, 30), CSmsMessage::eFailed, 40,
       "Sorry, you can not schedule an sms more than 30 days in the future."},
      {"an end cause alone", Reply(-1, "", 5), CSmsMessage::eFailed, 5,
       "You do not have enough balance to send this message"},
      {"neither result nor cause", Reply(-1), CSmsMessage::eRequesting, 0, "Sending..."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    TSmsHarness harness;
    harness.sms.Send();
    harness.sms.OnReply(c.reply);
    EXPECT_EQ(c.nState, harness.sms.GetState());
    EXPECT_EQ(c.nEndCause, harness.sms.GetEndCause());
    EXPECT_EQ(CString(c.pszStatus), harness.sms.GetStatusText());
  }
}

// The harness sets the number without a plus sign, so the plus in the result proves that the
// reply's number was taken over.
TEST(SmsTest, ADestinationInTheReplyReplacesTheNumber) {
  TSmsHarness harness;
  harness.sms.Send();
  CVoipSignalingMessageV2 reply = Reply(1);
  reply.m_ieDestinationV1 = {2, "+31611111111"};
  reply.SetPresent(CVoipSignalingMessageV2::eDestinationV1);
  harness.sms.OnReply(reply);
  EXPECT_EQ(CString("+31611111111"), harness.sms.GetOtherPartyNumber());
}

TEST(SmsTest, ScheduledThenSent) {
  TSmsHarness harness;
  harness.Schedule();
  harness.sms.Send();
  harness.sms.OnReply(Reply(46));
  // With a time set, the Scheduled state reads as this sentence, built from the date and time
  // given to Schedule.
  EXPECT_EQ(CString("The SMS has been scheduled for delivery on 24/12/2023 at 18:30."), harness.sms.GetStatusText());
  // The delivery notification sets the time it was sent.
  harness.sms.OnDeliveryNotification("<smsdc-notify><notification><Status>8</Status></notification></smsdc-notify>");
  EXPECT_EQ(CSmsMessage::eDelivered, harness.sms.GetState());
  // Delivery by notification leaves end cause 1, whereas delivery by a reply with result 1 leaves
  // 0.
  EXPECT_EQ(1, harness.sms.GetEndCause());
  // The time shown is neither the planned 24/12 at 18:30 nor part of the notification, which holds
  // only a status.
  EXPECT_EQ(CString("The scheduled sms has been sent on 14/11/2023 23:13."), harness.sms.GetStatusText());
  // Later news is no news.
  harness.sms.OnDeliveryNotification("<Status>3</Status>");
  EXPECT_EQ(CSmsMessage::eDelivered, harness.sms.GetState());
  // The bare Status element was read without the elements around it, and the settled SMS then
  // refused the event with one log line.
  EXPECT_EQ(1u, harness.kernel.m_platform.LogLinesWith("Sms: Event not handled").size());
  // A notification that cannot be read is dropped without an event.
  harness.sms.OnDeliveryNotification("<nonsense/>");
  // Still one line: text without a status is dropped before it becomes an event, so it leaves no
  // log line of this kind.
  EXPECT_EQ(1u, harness.kernel.m_platform.LogLinesWith("Sms: Event not handled").size());
}

TEST(SmsTest, AnUnansweredRequestFailsAfter60sAndALateAnswerStillCounts) {
  for (bool bNotification : {false, true}) {
    SCOPED_TRACE(bNotification ? "late notification" : "late reply");
    TSmsHarness harness;
    harness.sms.Send();
    // The two steps stand on either side of the limit: 59980 ms is still waiting, and 59980 + 40 =
    // 60020 ms is past the 60000.
    harness.kernel.Advance(59980);
    EXPECT_EQ(CSmsMessage::eRequesting, harness.sms.GetState());
    harness.kernel.Advance(40);
    EXPECT_EQ(CSmsMessage::eFailed, harness.sms.GetState());
    EXPECT_EQ(4, harness.sms.GetEndCause());
    if (bNotification)
      harness.sms.OnDeliveryNotification("<Status>8</Status>");
    else
      harness.sms.OnReply(Reply(1));
    // The late answer overrides the failure whichever way it arrives, so a failure by time-out is
    // not final.
    EXPECT_EQ(CSmsMessage::eDelivered, harness.sms.GetState());
    // Once answered, the failure is settled: nothing more is taken.
    harness.sms.OnReply(Reply(2, "x"));
    EXPECT_EQ(CSmsMessage::eDelivered, harness.sms.GetState());
  }
  // An answer in time stops the clock.
  TSmsHarness harness;
  // Result 46 counts as an answer, so twice the time-out may pass without the scheduled SMS
  // failing.
  harness.sms.Send();
  harness.sms.OnReply(Reply(46));
  harness.kernel.Advance(120000);
  EXPECT_EQ(CSmsMessage::eScheduled, harness.sms.GetState());
}

// Every state, waiting (also after a time-out, when a late answer still
// counts) or settled, against every event: the state and end cause after
// it, and whether the SMS takes a later reply with result 1 as its answer.
TEST(SmsTest, EveryEventInEveryState) {
  // These name the starting points of the table, not the states of CSmsMessage, some of which
  // share their names; the alias M below marks the real states. Timed out and refused are both
  // eFailed there and differ only in what they still accept.
  enum EStart { eRequesting, eTimedOut, eRefused, eScheduled, eCancelling, eDelivered, eCancelled };
  enum EEvent { eReplyOk, eReplyScheduled, eReplyRefused, eReplyEmpty, eDelivery, eNotDelivered, eCancel, eTimeout };
  // Indexed by EStart, as apszEvents is by EEvent, so a new enumerator needs its name at the same
  // position.
  const char* const apszStarts[] = {"requesting", "timed out", "refused", "scheduled",
                                    "cancelling", "delivered", "cancelled"};
  const char* const apszEvents[] = {"reply 1", "reply 46", "reply 2 with cause 9", "empty reply",
                                    "status 8", "status 3", "cancel", "time-out"};
  using M = CSmsMessage;
  // One row per pair of start and event. The refused, delivered and cancelled starts have no row
  // for reply 1, since the last column already covers it.
  const struct {
    EStart eStart;
    EEvent eEvent;
    int32_t nState;
    int32_t nEndCause;
    // Tells apart failures that look alike. Timed out plus an empty reply and timed out plus
    // status 3 both give eFailed with cause 4, but the first still becomes eDelivered on reply 1,
    // while the second stays eFailed.
    int32_t nAfterReplyOk;  // the state a further reply with result 1 leads to
  } aCases[] = {
      {eRequesting, eReplyOk, M::eDelivered, 0, M::eDelivered},
      {eRequesting, eReplyScheduled, M::eScheduled, 0, M::eDelivered},
      {eRequesting, eReplyRefused, M::eFailed, 9, M::eFailed},
      {eRequesting, eReplyEmpty, M::eRequesting, 0, M::eDelivered},
      {eRequesting, eDelivery, M::eDelivered, 1, M::eDelivered},
      {eRequesting, eNotDelivered, M::eFailed, 4, M::eFailed},
      {eRequesting, eCancel, M::eRequesting, 0, M::eDelivered},
      {eRequesting, eTimeout, M::eFailed, 4, M::eDelivered},
      {eTimedOut, eReplyOk, M::eDelivered, 0, M::eDelivered},
      {eTimedOut, eReplyScheduled, M::eScheduled, 0, M::eDelivered},
      {eTimedOut, eReplyRefused, M::eFailed, 9, M::eFailed},
      {eTimedOut, eReplyEmpty, M::eFailed, 4, M::eDelivered},
      {eTimedOut, eDelivery, M::eDelivered, 1, M::eDelivered},
      {eTimedOut, eNotDelivered, M::eFailed, 4, M::eFailed},
      {eTimedOut, eCancel, M::eFailed, 4, M::eDelivered},
      {eTimedOut, eTimeout, M::eFailed, 4, M::eDelivered},
      {eRefused, eReplyScheduled, M::eFailed, 9, M::eFailed},
      {eRefused, eDelivery, M::eFailed, 9, M::eFailed},
      {eRefused, eCancel, M::eFailed, 9, M::eFailed},
      {eRefused, eTimeout, M::eFailed, 9, M::eFailed},
      {eScheduled, eReplyOk, M::eDelivered, 0, M::eDelivered},
      {eScheduled, eReplyScheduled, M::eFailed, 4, M::eFailed},
      {eScheduled, eReplyRefused, M::eFailed, 9, M::eFailed},
      {eScheduled, eReplyEmpty, M::eScheduled, 0, M::eDelivered},
      {eScheduled, eDelivery, M::eDelivered, 1, M::eDelivered},
      {eScheduled, eNotDelivered, M::eFailed, 4, M::eFailed},
      {eScheduled, eCancel, M::eCancelling, 0, M::eCancelled},
      {eScheduled, eTimeout, M::eScheduled, 0, M::eDelivered},
      {eCancelling, eReplyOk, M::eCancelled, 0, M::eCancelled},
      {eCancelling, eReplyScheduled, M::eScheduled, 0, M::eDelivered},
      {eCancelling, eReplyRefused, M::eScheduled, 0, M::eDelivered},
      {eCancelling, eReplyEmpty, M::eCancelling, 0, M::eCancelled},
      {eCancelling, eDelivery, M::eCancelling, 0, M::eCancelled},
      {eCancelling, eCancel, M::eCancelling, 0, M::eCancelled},
      {eCancelling, eTimeout, M::eCancelling, 0, M::eCancelled},
      {eDelivered, eReplyRefused, M::eDelivered, 0, M::eDelivered},
      {eDelivered, eNotDelivered, M::eDelivered, 0, M::eDelivered},
      {eDelivered, eTimeout, M::eDelivered, 0, M::eDelivered},
      {eCancelled, eReplyScheduled, M::eCancelled, 0, M::eCancelled},
      {eCancelled, eDelivery, M::eCancelled, 0, M::eCancelled},
      {eCancelled, eCancel, M::eCancelled, 0, M::eCancelled},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(testing::Message() << apszStarts[c.eStart] << ", " << apszEvents[c.eEvent]);
    TSmsHarness harness;
    harness.sms.Send();
    // Brings the freshly sent SMS to its starting point through the same calls the program would
    // make, not by setting the state.
    switch (c.eStart) {
      case eRequesting: break;
      case eTimedOut: harness.kernel.Advance(CSmsMessage::kResponseTimeoutMs); break;
      case eRefused: harness.sms.OnReply(Reply(2, "no", 9)); break;
      case eScheduled: harness.sms.OnReply(Reply(46)); break;
      // Cancel is taken only from Scheduled, so result 46 has to come first.
      case eCancelling:
        harness.sms.OnReply(Reply(46));
        harness.sms.Cancel(&harness.kernel);
        break;
      case eDelivered: harness.sms.OnReply(Reply(1)); break;
      case eCancelled:
        harness.sms.OnReply(Reply(46));
        harness.sms.Cancel(&harness.kernel);
        // While cancelling, result 1 confirms the cancel instead of reporting delivery.
        harness.sms.OnReply(Reply(1));
        break;
    }
    switch (c.eEvent) {
      case eReplyOk: harness.sms.OnReply(Reply(1)); break;
      case eReplyScheduled: harness.sms.OnReply(Reply(46)); break;
      case eReplyRefused: harness.sms.OnReply(Reply(2, "no", 9)); break;
      case eReplyEmpty: harness.sms.OnReply(Reply(-1)); break;
      case eDelivery: harness.sms.OnDeliveryNotification("<Status>8</Status>"); break;
      case eNotDelivered: harness.sms.OnDeliveryNotification("<Status>3</Status>"); break;
      case eCancel: harness.sms.Cancel(&harness.kernel); break;
      // Calls the timer directly, without moving the clock. It fails a waiting request at once,
      // and in the other states it must change nothing.
      case eTimeout: harness.sms.OnTimer(1); break;
    }
    // Comparing names instead of numbers makes a failure readable.
    EXPECT_STREQ(SmsStateName(c.nState), SmsStateName(harness.sms.GetState()));
    EXPECT_EQ(c.nEndCause, harness.sms.GetEndCause());
    // The same reply now probes the state reached. For example, cancelling plus reply 2 with cause
    // 9 returns to Scheduled with cause 0, as the refusal concerns the cancel and not the SMS;
    // this reply then means delivered. Had the SMS still been cancelling, it would mean cancelled.
    harness.sms.OnReply(Reply(1));
    EXPECT_STREQ(SmsStateName(c.nAfterReplyOk), SmsStateName(harness.sms.GetState()));
  }
}

TEST(SmsTest, CancellingAScheduledSms) {
  TSmsHarness harness;
  // An SMS that was never sent has nothing to cancel: the event is logged as not handled and no
  // message goes out.
  harness.sms.Cancel(&harness.kernel);
  EXPECT_EQ(1u, harness.kernel.m_platform.LogLinesWith("Sms: Event not handled").size());
  EXPECT_TRUE(harness.kernel.m_messages.empty());

  harness.Schedule();
  harness.sms.Send();
  harness.sms.OnReply(Reply(46));
  harness.sms.Cancel(&harness.kernel);
  // The first message is the request itself, the second the cancel.
  ASSERT_EQ(2u, harness.kernel.m_messages.size());
  EXPECT_EQ(7u, harness.kernel.m_messages[1].m_ieSmsRequestTypeV1.nValue);
  EXPECT_EQ(CString("{GUID-1}"), harness.kernel.m_messages[1].m_ieGuidV1.strText);
  EXPECT_EQ(CString("Pending"), harness.sms.GetStatusText());
  // A refused cancel returns it to Scheduled, where it can be cancelled again.
  harness.sms.OnReply(Reply(2));
  EXPECT_EQ(CSmsMessage::eScheduled, harness.sms.GetState());
  harness.sms.Cancel(&harness.kernel);
  harness.sms.OnReply(Reply(1));
  EXPECT_EQ(CSmsMessage::eCancelled, harness.sms.GetState());
  EXPECT_EQ(CString("This scheduled sms has been cancelled."), harness.sms.GetStatusText());
  // One line for each of the two cancels; the log writes the Cancelling state as Unknown.
  EXPECT_EQ(2u, harness.kernel.m_platform.LogLinesWith("old=Scheduled new=Unknown").size());
}

// This SMS is built from the services alone and never sent here; Cancel gets the kernel as its
// argument and needs nothing from an earlier Send.
TEST(SmsTest, AScheduledSmsReadFromTheHistoryCanBeCancelled) {
  CFakeKernel kernel;
  CSmsMessage sms(kernel.Services());
  // STATE=5 is the stored number of Scheduled, and the GUID is the one the cancel must name.
  const std::string record = "TIME=2023-11-14 10:00:00\nGUID={OLD}\nOTHERPARTYNUMBER=3161\nSTATE=5\n----------\n";
  CRecordFileReader file(record, kernel.m_clock);
  ASSERT_TRUE(sms.ReadHistoryRecord(file));
  EXPECT_EQ(CSmsMessage::eScheduled, sms.GetState());
  sms.Cancel(&kernel);
  EXPECT_EQ(CSmsMessage::eCancelling, sms.GetState());
  ASSERT_EQ(1u, kernel.m_messages.size());
  EXPECT_EQ(CString("{OLD}"), kernel.m_messages[0].m_ieGuidV1.strText);
}

// A plus is put before a number only if it starts with neither 0 nor a plus: 31611 becomes +31611,
// while 0611, 00316 and +316 stay as they are. A name goes in front, with the number in brackets.
TEST(SmsTest, Texts) {
  struct TCase {
    const char* pszNumber;
    const char* pszName;
    const char* pszText;
  } const cases[] = {{"31611", "", "+31611"}, {"0611", "", "0611"},  {"00316", "", "00316"},
                     {"+316", "", "+316"},    {"31611", "Bob", "Bob (+31611)"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pszText);
    CFakeKernel kernel;
    CSmsMessage sms(&kernel);
    sms.SetOtherPartyNumber(c.pszNumber);
    sms.SetOtherPartyName(c.pszName);
    EXPECT_EQ(CString(c.pszText), sms.GetOtherPartyText());
  }
  CFakeKernel kernel;
  CSmsMessage sms(&kernel);
  sms.SetMessage("a\r\nb\nc\rd");
  // Each line break becomes one space, and the pair \r\n counts as one break; with true the text
  // comes back untouched.
  EXPECT_EQ(CString("a b c d"), sms.GetMessageText(false));
  EXPECT_EQ(CString("a\r\nb\nc\rd"), sms.GetMessageText(true));
}

}  // namespace
}  // namespace Zel::Calls::Testing
