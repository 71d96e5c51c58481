// The main window's message plumbing: a receiver's hold frees the payload on
// every way out, a failed post frees what it would have sent, and the
// catalogue names each number once.
#include <gtest/gtest.h>

#include <memory>

#include "mainwnd/ports/main_window_messages.h"
#include "mainwnd/ports/post_payload.h"
#include "mainwnd/ports/taken_payload.h"
#include "testkit/counted_payload.h"
#include "testkit/message_sequence.h"

namespace {

using testkit::CCountedPayload;
using testkit::TExpectedMessage;

// Plays the sender's payload table: code 1 carries a heap object, and with other codes lParam is
// left alone, since it may be a plain number.
void DeleteCounted(int32_t nCode, intptr_t lParam) {
  if (nCode == 1) delete reinterpret_cast<CCountedPayload*>(lParam);
}

// A handler as the main window writes one: the payload is taken first, and
// the handler may leave early.
int32_t Handle(intptr_t lParam, bool bLeaveEarly) {
  TTakenPayload<CCountedPayload> payload(lParam);
  // A null lParam gives a hold that tests false, so the payload is not read when there is none.
  if (bLeaveEarly || !payload) return -1;
  return payload->Value();
}

// Handle gets a payload it reads, one it leaves early and a null one; after all three the live
// count must be back at its starting value.
TEST(TakenPayloadTest, FreesOnEveryWayOutUnlessHandedOn) {
  const int32_t nBefore = CCountedPayload::Live();
  EXPECT_EQ(7, Handle(intptr_t(new CCountedPayload(7)), false));
  EXPECT_EQ(-1, Handle(intptr_t(new CCountedPayload(8)), true));
  EXPECT_EQ(-1, Handle(0, false));
  EXPECT_EQ(nBefore, CCountedPayload::Live());

  // Declared outside the block so that the released object outlives its hold: the count stays one
  // up until kept is reset.
  std::unique_ptr<CCountedPayload> kept;
  {
    TTakenPayload<CCountedPayload> payload(intptr_t(new CCountedPayload(9)));
    kept = payload.Release();
  }
  EXPECT_EQ(nBefore + 1, CCountedPayload::Live());
  kept.reset();
  EXPECT_EQ(nBefore, CCountedPayload::Live());
}

TEST(TakenPayloadTest, CodedPayloadIsFreedByItsCodesDeleter) {
  const int32_t nBefore = CCountedPayload::Live();
  { CCodedPayload payload(1, intptr_t(new CCountedPayload(1)), DeleteCounted); }
  EXPECT_EQ(nBefore, CCountedPayload::Live());
  {
    // The deleter is called here too, with code 2 and 42, and must not take the number for an
    // address.
    CCodedPayload payload(2, 42, DeleteCounted);  // a plain value: nothing to free
    EXPECT_EQ(42, payload.Value());
  }
  auto* pKept = new CCountedPayload(3);
  {
    CCodedPayload payload(1, intptr_t(pKept), DeleteCounted);
    EXPECT_EQ(3, payload.As<CCountedPayload>()->Value());
    // Release sets the stored value to 0, so the destructor skips the deleter and pKept is still
    // valid for the delete below.
    EXPECT_EQ(intptr_t(pKept), payload.Release());
  }
  EXPECT_EQ(nBefore + 1, CCountedPayload::Live());
  delete pKept;
}

TEST(PostPayloadTest, TheReceiverOwnsADeliveredPayloadAndAFailedPostFreesIt) {
  const int32_t nBefore = CCountedPayload::Live();
  testkit::CMessageRecorder recorder;
  ASSERT_TRUE(PostPayload(recorder.Handle(), MainWindowMessages::kContactChanged, 4,
                          std::make_unique<CCountedPayload>(5)));
  ASSERT_TRUE(PostCodedPayload(recorder.Handle(), MainWindowMessages::kKernel, 1,
                               intptr_t(new CCountedPayload(6)), DeleteCounted));
  // A post returns before its message is handled, so the test waits for both. The payload
  // addresses cannot be known beforehand, so the comparison accepts any lParam.
  ASSERT_TRUE(recorder.WaitForCount(2));
  EXPECT_EQ("", recorder.Compare({{MainWindowMessages::kContactChanged, 4, 0, TExpectedMessage::kAnyLParam},
                                  {MainWindowMessages::kKernel, 1, 0, TExpectedMessage::kAnyLParam}}));
  EXPECT_EQ(nBefore + 2, CCountedPayload::Live());
  // Both payloads are still alive at this point; the loop plays the receiver and takes each one
  // with the hold that fits its message.
  for (const auto& message : recorder.Messages()) {
    if (message.nMessage == MainWindowMessages::kKernel) {
      CCodedPayload payload(int32_t(message.wParam), message.lParam, DeleteCounted);
    } else {
      TTakenPayload<CCountedPayload> payload(message.lParam);
      EXPECT_EQ(5, payload->Value());
    }
  }
  EXPECT_EQ(nBefore, CCountedPayload::Live());

  // A window that is gone: both posts fail and free their payloads.
  HWND hGone = nullptr;
  {
    // The handle is read while the window exists and used after the recorder's end, which makes
    // the posts below fail.
    testkit::CMessageRecorder gone;
    hGone = gone.Handle();
  }
  ASSERT_FALSE(IsWindow(hGone));
  EXPECT_FALSE(PostPayload(hGone, MainWindowMessages::kContactChanged, 0, std::make_unique<CCountedPayload>()));
  EXPECT_FALSE(PostCodedPayload(hGone, MainWindowMessages::kKernel, 1, intptr_t(new CCountedPayload()),
                                DeleteCounted));
  EXPECT_EQ(nBefore, CCountedPayload::Live());
}

TEST(MainWindowMessagesTest, TheCatalogueNamesEachNumberAndLeavesTheUnusedFree) {
  EXPECT_STREQ("Kernel", MainWindowMessages::Find(WM_APP + 5)->pszName);
  EXPECT_EQ(MainWindowMessages::EPayload::eByCode, MainWindowMessages::Find(WM_APP + 18)->ePayload);
  EXPECT_EQ(MainWindowMessages::EPayload::eSenderKeeps, MainWindowMessages::Find(WM_APP + 8)->ePayload);
  for (uint32_t nNumber : MainWindowMessages::kUnused) EXPECT_EQ(nullptr, MainWindowMessages::Find(nNumber));
  // Walks WM_APP+0 to WM_APP+28: 21 and 27 must have no entry, and the other numbers must have
  // one.
  for (uint32_t n = 0; n <= 28; ++n) {
    const bool bUnused = n == 21 || n == 27;
    EXPECT_EQ(bUnused, MainWindowMessages::Find(WM_APP + n) == nullptr) << "WM_APP+" << n;
  }
}

}  // namespace
