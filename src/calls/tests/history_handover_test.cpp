// The main window's hand-over of finished calls and click-to-calls to the
// user's history, on the real kernel with the calls' fakes: a call that
// never got an id hands over a copy (code 3), which the history takes with
// its ownership; a hand-over of an id the kernel no longer knows, or a
// code 3 without a copy, adds nothing; other codes are not taken.
#include <gtest/gtest.h>

#include <memory>

#include "calls/call.h"
#include "calls/call_kernel_host.h"
#include "calls/history_handover.h"
#include "calls/testing/fake_call_services.h"
#include "kernel/testing/kernel_harness.h"

namespace Zel::Calls::Testing {
namespace {

using Zel::Kernel::Testing::CKernelHarness;

constexpr uint32_t kCallMessage = 0x8006;  // WM_APP+6
const TCallWindow kWindow = reinterpret_cast<TCallWindow>(0x1234);

TEST(HistoryHandover, TakesCallsIntoTheUsersHistoryFile) {
  CFakeKernel neighbours;
  std::unique_ptr<CCallKernelFactory> pFactory;
  CKernelHarness h([&](TKernelServices& services) {
    pFactory = std::make_unique<CCallKernelFactory>(
        *services.pFactory, neighbours.Services(), [&](CKernel&) -> ICallChannels& { return neighbours.m_channels; },
        nullptr);
    services.pFactory = pFactory.get();
  });
  ASSERT_TRUE(h.Init());
  ASSERT_TRUE(h.LogOn());
  CHistoryHandover handover(*h.m_pKernel, pFactory->HistoryObjects());
  handover.OnLoggedOn("demo");
  // The window takes the calls' notifications as they come.
  neighbours.m_platform.m_fnWindow = [&](TCallWindow, uint32_t nMessage, uintptr_t wParam, intptr_t lParam) {
    if (nMessage == kCallMessage && !handover.OnCallNotification(int32_t(wParam), lParam) &&
        wParam == eCallCodeToHistoryCopy)
      ADD_FAILURE() << "a copy was not taken";
    return true;
  };

  // No channel is free: the call ends before it has an id.
  neighbours.m_channels.m_bFull = true;
  {
    CSingleLock lock(&h.m_lock, TRUE);
    auto pCall = std::make_unique<CCall>(nullptr, "creation", kWindow, kCallMessage, pFactory->Host(), false, "", "",
                                         true, 0, 0);
    int32_t nId = -1;
    EXPECT_FALSE(pCall->StartOutboundPstn("31201234567", 0, false, "", nId, nullptr, -1, false));
  }
  CHistoryStore& live = h.m_pKernel->GetHistoryStore();
  ASSERT_EQ(1u, live.CountEntries(eHistoryCall));

  EXPECT_TRUE(handover.OnCallNotification(eCallCodeToHistory, 17));
  EXPECT_TRUE(handover.OnCallNotification(eCallCodeToHistoryCopy, 0));
  EXPECT_FALSE(handover.OnCallNotification(eCallCodeFinal, 17));
  EXPECT_TRUE(handover.OnClick2CallNotification(2, 17));
  EXPECT_FALSE(handover.OnClick2CallNotification(9, 17));
  EXPECT_EQ(1u, live.CountEntries(eHistoryCall));
  EXPECT_EQ(0u, live.CountEntries(eHistoryClick2Call));

  // The file holds the call, and a new logon reads it again.
  handover.OnLoggedOn("demo");
  ASSERT_EQ(1u, live.CountEntries(eHistoryCall));
  uint32_t nEntry = 0;
  ASSERT_TRUE(live.GetFirstEntry(nEntry));
  auto* pRecord = dynamic_cast<CCall*>(live.GetCall(nEntry));
  ASSERT_NE(nullptr, pRecord);
  EXPECT_EQ("31201234567", pRecord->GetNumber().Std());
  EXPECT_EQ(eOutboundPstn, pRecord->GetCallType());
  EXPECT_EQ(eCauseSystemError, pRecord->GetEndCause());
  // Another user's history is another file.
  handover.OnLoggedOn("other");
  EXPECT_EQ(0u, live.CountEntries(eHistoryCall));
  neighbours.m_platform.m_fnWindow = nullptr;
}

}  // namespace
}  // namespace Zel::Calls::Testing
