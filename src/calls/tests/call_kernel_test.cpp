// Calls on the real connection kernel: the kernel is made with the calls'
// factory, its transport is a scripted stand-in, and the calls' other
// neighbours (channels, engine, platform) are the calls' fakes. An outbound
// PSTN call goes out as the kernel's call start, the server's answer,
// ringing, connect and end reach the call through the kernel's routing,
// the call's timers run on the kernel's queue, and the main window's
// release deletes it; an SMS request's time-out runs through the kernel's
// timer queue.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "calls/call.h"
#include "calls/call_kernel_host.h"
#include "calls/sms_message.h"
#include "calls/testing/fake_call_services.h"
#include "kernel/testing/kernel_harness.h"

namespace Zel::Calls::Testing {
namespace {

using Zel::Kernel::Testing::CKernelHarness;

constexpr uint32_t kCallMessage = 0x8006;  // WM_APP+6
const TCallWindow kWindow = reinterpret_cast<TCallWindow>(0x1234);

class CallsOnTheKernel : public testing::Test {
 protected:
  CallsOnTheKernel()
      : h([this](TKernelServices& services) {
          m_pFactory = std::make_unique<CCallKernelFactory>(
              *services.pFactory, neighbours.Services(),
              [this](CKernel&) -> ICallChannels& { return neighbours.m_channels; }, nullptr);
          services.pFactory = m_pFactory.get();
        }) {
    // What the calls register on a channel, the kernel's transport holds.
    neighbours.m_channels.m_fnRegistered = [this](int32_t nId, CSignalingObject* pObject) {
      h.Transport().m_apObjects[nId] = pObject;
    };
  }

  void SetUp() override {
    ASSERT_NE(nullptr, m_pFactory->Host());
    ASSERT_TRUE(h.Init());
    ASSERT_TRUE(h.LogOn());
  }

  void TearDown() override {
    for (int32_t nId = 0; nId < 64; ++nId) {
      if (h.Transport().m_apObjects[nId] == nullptr) continue;
      int32_t nGroup = -1;
      h.m_pKernel->ReleaseCall(nId, nGroup);
    }
  }

  ICallKernel& Host() { return *m_pFactory->Host(); }

  // A server message for the call with the given id.
  CVoipSignalingMessageV2 ForCall(int32_t nType, int32_t nId, int32_t nResult = -1) {
    CVoipSignalingMessageV2 message = h.m_server.Message(nType, nResult);
    message.m_ieCallIdV1 = {false, uint32_t(nId)};
    message.SetPresent(CVoipSignalingMessageV2::eCallIdV1);
    return message;
  }

  std::string Codes() const {
    std::string strCodes;
    for (int32_t nCode : neighbours.m_platform.Codes(kCallMessage))
      if (nCode != 8) strCodes += (strCodes.empty() ? "" : " ") + std::to_string(nCode);
    return strCodes;
  }

  int32_t StateOf(CCall* pCall) {
    CSingleLock lock(&h.m_lock, TRUE);
    return pCall->GetState();
  }

  // The calls' neighbours: the fake kernel's channels, platform, texts,
  // engine and files; its own kernel part is unused.
  CFakeKernel neighbours;
  std::unique_ptr<CCallKernelFactory> m_pFactory;
  CKernelHarness h;
};

TEST_F(CallsOnTheKernel, OutboundPstnCallThroughTheKernel) {
  auto* pCall = new CCall(nullptr, "creation", kWindow, kCallMessage, &Host(), false, "Speaker B", "Microphone A",
                          true, 0, 0);
  int32_t nId = -1;
  ASSERT_TRUE(pCall->StartOutboundPstn("31201234567", 0, false, "", nId, nullptr, -1, false));
  ASSERT_GE(nId, 0);
  ASSERT_EQ(pCall, h.m_pKernel->FindCall(nId));
  h.Pump();

  // The call start carries the number as a telephone destination and the
  // call's own id.
  const auto* pStart = h.Transport().LastOfType(MT_CALL_SETUP);
  ASSERT_NE(nullptr, pStart);
  EXPECT_EQ(2u, pStart->pMessage->m_ieDestinationV1.nType);
  EXPECT_EQ("31201234567", pStart->pMessage->m_ieDestinationV1.strDestination.Std());
  EXPECT_EQ(uint32_t(nId), pStart->pMessage->m_ieCallIdV1.nId);
  EXPECT_EQ(eCallLocalStarting, StateOf(pCall));

  // The gateway's answer binds the media and starts the engine.
  CVoipSignalingMessageV2 answer = ForCall(MT_CALL_REPLY, nId, 1);
  TMediaInfo& media = answer.m_ieMediaInfoV2;
  media.dwPublicAddress = 0x0200007F;
  media.nPublicPort = 5000;
  media.nCodecCount = 1;
  media.anCodecs[0] = 2;
  media.bEncrypted = 1;
  answer.SetPresent(CVoipSignalingMessageV2::eMediaInfoV2);
  h.Deliver(answer);
  EXPECT_EQ(eCallRemoteAccepted, StateOf(pCall));
  ASSERT_NE(nullptr, neighbours.m_platform.m_engines.pLast);

  CVoipSignalingMessageV2 ringing = ForCall(MT_CALL_RINGING, nId);
  h.Deliver(ringing);
  EXPECT_EQ(eCallRemoteRinging, StateOf(pCall));
  CVoipSignalingMessageV2 connect = ForCall(MT_CALL_CONNECT, nId);
  h.Deliver(connect);
  EXPECT_EQ(eCallConnected, StateOf(pCall));
  EXPECT_EQ(nId, h.m_pKernel->GetConnectedCallId());

  // The gateway's media reaches the engine through the kernel.
  const int nWritten = neighbours.m_platform.m_engines.nFramesWritten;
  const uint8_t abFrame[20] = {1, 2, 3};
  h.m_pKernel->OnMessageReceived(0x40, nId, abFrame, sizeof abFrame, false, 2);
  EXPECT_EQ(nWritten + 1, neighbours.m_platform.m_engines.nFramesWritten);

  // The kernel's 500 ms tick reaches the call on the kernel's timer queue.
  const size_t nCodesBefore = neighbours.m_platform.Codes(kCallMessage).size();
  h.Advance(1000);
  EXPECT_GT(neighbours.m_platform.Codes(kCallMessage).size(), nCodesBefore);

  // A local hang-up asks the server to confirm the end; its confirmation
  // ends the call, and the cleanup delay brings it back to Null.
  h.m_pKernel->HangupCall(nId, "", eEndCauseUserEnded, 500);
  const auto* pEnd = h.Transport().LastOfType(MT_CALL_RELEASE);
  ASSERT_NE(nullptr, pEnd);
  EXPECT_TRUE(pEnd->pMessage->IsPresent(CVoipSignalingMessageV2::eResponseRequiredV1));
  EXPECT_EQ(uint32_t(eEndCauseUserEnded), pEnd->pMessage->m_ieEndCauseV1.nCause);
  EXPECT_EQ(eCallLocalEnding, StateOf(pCall));
  CVoipSignalingMessageV2 endOk = ForCall(MT_CALL_RELEASE_COMPLETE, nId);
  h.Deliver(endOk);
  EXPECT_EQ(eCallFinal, StateOf(pCall));
  h.Advance(3000);
  EXPECT_EQ(eCallNull, StateOf(pCall));
  // Announced, start sent, accepted by the server, ringing, connected, to
  // the history, final, cleaned up (state changes, code 8, left out).
  EXPECT_EQ("0 4 24 12 7 2 9 6", Codes());

  // The main window's release deletes the call and frees its id.
  int32_t nGroup = 0;
  h.m_pKernel->ReleaseCall(nId, nGroup);
  EXPECT_EQ(nullptr, h.m_pKernel->FindCall(nId));
  EXPECT_EQ(nId, h.Transport().m_released.back());
}

TEST_F(CallsOnTheKernel, ServerEndOfARingingCallIsConfirmed) {
  auto* pCall = new CCall(nullptr, "creation", kWindow, kCallMessage, &Host(), false, "Speaker B", "Microphone A",
                          true, 0, 0);
  int32_t nId = -1;
  ASSERT_TRUE(pCall->StartOutboundPstn("31201234567", 0, false, "", nId, nullptr, -1, false));
  CVoipSignalingMessageV2 refused = ForCall(MT_CALL_REPLY, nId, 30);
  refused.m_ieEndCauseV1 = {uint32_t(eEndCauseBusy), CString("busy")};
  refused.SetPresent(CVoipSignalingMessageV2::eEndCauseV1);
  h.Deliver(refused);
  EXPECT_EQ(eCallFinal, StateOf(pCall));
  EXPECT_EQ(eEndCauseBusy, pCall->GetEndCause());

  // A second call, ended by the server while ringing, with a response
  // asked for: the end is confirmed with the end-OK message.
  auto* pSecond = new CCall(nullptr, "creation", kWindow, kCallMessage, &Host(), false, "Speaker B", "Microphone A",
                            true, 0, 0);
  int32_t nSecond = -1;
  ASSERT_TRUE(pSecond->StartOutboundPstn("31201234568", 0, false, "", nSecond, nullptr, -1, false));
  ASSERT_NE(nId, nSecond);
  CVoipSignalingMessageV2 answer = ForCall(MT_CALL_REPLY, nSecond, 1);
  answer.m_ieMediaInfoV2.nPublicPort = 5000;
  answer.m_ieMediaInfoV2.nCodecCount = 1;
  answer.m_ieMediaInfoV2.anCodecs[0] = 2;
  answer.SetPresent(CVoipSignalingMessageV2::eMediaInfoV2);
  h.Deliver(answer);
  CVoipSignalingMessageV2 ringing = ForCall(MT_CALL_RINGING, nSecond);
  h.Deliver(ringing);
  const size_t nConfirmations = h.Transport().SentOfType(MT_CALL_RELEASE_COMPLETE).size();
  CVoipSignalingMessageV2 end = ForCall(MT_CALL_RELEASE, nSecond);
  end.m_ieEndCauseV1 = {uint32_t(eCauseNoAnswer), CString()};
  end.SetPresent(CVoipSignalingMessageV2::eEndCauseV1);
  end.SetPresent(CVoipSignalingMessageV2::eResponseRequiredV1);
  h.Deliver(end);
  EXPECT_EQ(eCallFinal, StateOf(pSecond));
  EXPECT_EQ(eCauseNoAnswer, pSecond->GetEndCause());
  EXPECT_EQ(nConfirmations + 1, h.Transport().SentOfType(MT_CALL_RELEASE_COMPLETE).size());
}

TEST_F(CallsOnTheKernel, AnUnansweredSmsFailsOnTheKernelsTimerQueue) {
  CSmsMessage sms(&Host());
  sms.SetOtherPartyNumber("31611111111");
  sms.SetMessage("Hello");
  sms.SetCountry(528);
  ASSERT_TRUE(sms.Send());
  h.Pump();
  // The request goes to the server through the kernel.
  EXPECT_NE(nullptr, h.Transport().LastOfType(MT_SMS));
  h.Advance(59000);
  EXPECT_EQ(CSmsMessage::eRequesting, sms.GetState());
  h.Advance(1000);
  EXPECT_EQ(CSmsMessage::eFailed, sms.GetState());
  EXPECT_EQ(4, sms.GetEndCause());
}

TEST_F(CallsOnTheKernel, AnAnsweredSmsKeepsNoTimer) {
  auto pSms = std::make_unique<CSmsMessage>(&Host());
  pSms->SetOtherPartyNumber("31611111111");
  pSms->SetMessage("Hello");
  ASSERT_TRUE(pSms->Send());
  CVoipSignalingMessageV2 reply = h.m_server.Message(MT_SMS_REPLY, 1);
  {
    CSingleLock lock(&h.m_lock, TRUE);
    pSms->OnReply(reply);
  }
  EXPECT_EQ(CSmsMessage::eDelivered, pSms->GetState());
  // Gone before its time-out would have run: nothing is left to fire.
  pSms.reset();
  h.Advance(61000);
}

}  // namespace
}  // namespace Zel::Calls::Testing
