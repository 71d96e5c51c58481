/*
 * Checks that kernel notifications reach the right receiver and that their heap payloads are freed
 * exactly once, also when the notification is dropped. Payloads are counted as they are made and
 * again in the delete function handed to CKernelNotifications. Both counters are global, so each
 * path has to reset them before it sends its codes.
 */
#include "mainwnd/kernel_notifications.h"

#include <gtest/gtest.h>

#include <vector>

#include "kernel/kernel_payloads.h"
#include "kernel/testing/payload_samples.h"
#include "kernel/kernel_records.h"
#include "kernel/kernel_types.h"
#include "mainwnd/tests/fake_profile.h"
#include "mainwnd/tests/fake_texts.h"
#include "mainwnd/tests/recording_connection_window.h"

namespace {

// Counts the payloads made for a test and those the frame freed.
int g_nMade = 0;
int g_nFreed = 0;

// Stands in for the plain delete function. It counts only codes that have a heap payload, but
// passes every code on to the real delete.
void CountingDelete(int32_t nCode, intptr_t lParam) {
  if (KernelPayloadOf(nCode) != EKernelPayload::eNone) ++g_nFreed;
  DeleteKernelPayload(nCode, lParam);
}

// A payload as the kernel sends it, counted when it is on the heap.
intptr_t MakePayload(int32_t nCode) {
  if (KernelPayloadOf(nCode) != EKernelPayload::eNone) ++g_nMade;
  return Zel::Kernel::Testing::MakeKernelPayload(nCode);
}

// Plays both roles, which is why the same object is passed twice to the constructor of
// CKernelNotifications.
class CFrameTarget final : public IKernelNotificationTarget, public IKernelContentHandler {
 public:
  bool IsKernelInitialised() override { return m_bInitialised; }
  bool IsWindowAlive() override { return m_bAlive; }
  void OnKernelContent(int32_t nCode, intptr_t) override { m_contentCodes.push_back(nCode); }

  bool m_bInitialised = true;
  bool m_bAlive = true;
  std::vector<int32_t> m_contentCodes;
};

TEST(KernelNotifications, EveryHeapPayloadIsFreedOnceOnEveryPath) {
  const struct {
    const char* pszPath;
    bool bInitialised;
    bool bAlive;
    bool bReacts;
  } aPaths[] = {{"handled", true, true, true},
                {"kernel not initialised", false, true, false},
                {"window gone", true, false, false}};
  for (const auto& path : aPaths) {
    SCOPED_TRACE(path.pszPath);
    TAccountState account;
    CRecordingWindow window;
    CFrameTarget target;
    target.m_bInitialised = path.bInitialised;
    target.m_bAlive = path.bAlive;
    CFakeProfile profile;
    CFakeTexts texts;
    CConnectionView view{account, window, window, profile, texts, "Phonaro"};
    CKernelNotifications notifications{target, view, target, CountingDelete};
    g_nMade = g_nFreed = 0;
    // Runs two codes past the last known one, so that unknown codes go through the same paths.
    for (int32_t nCode = 0; nCode <= kLastKernelCode + 2; ++nCode) notifications.OnKernelEvent(uintptr_t(nCode), MakePayload(nCode));
    // Without this, a run that made no payloads would pass the next check as 0 equals 0.
    EXPECT_GT(g_nMade, 10);
    EXPECT_EQ(g_nMade, g_nFreed);
    // The connection codes reach the view, the others the content handler.
    EXPECT_EQ(path.bReacts, !window.m_lines.empty());
    // Codes 0 to 4, 16, 17 and 20 to 22 are absent: they must not reach the content handler. On
    // the two dropped paths the list has to be empty.
    const std::vector<int32_t> content = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18, 19, 23, 24, 25, 26, 27, 28, 29};
    EXPECT_EQ(path.bReacts ? content : std::vector<int32_t>{}, target.m_contentCodes);
  }
}

}  // namespace
