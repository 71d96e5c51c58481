// How every test waits: for a condition, polled, against one generous
// deadline, so that a test passes on a saturated machine and fails only
// when the condition never comes. Portable (no Windows header).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace testkit {

// The deadline of every wait in the tests: far beyond what any condition
// takes on a loaded machine.
constexpr uint32_t kDeadlineMs = 120000;

// Set once a test has failed, for the tests whose later steps cannot come
// after a failed one (a whole program whose link went down): every wait
// then polls its condition once and gives up, so that the failed test ends
// its programs in seconds instead of running each of its waits to the
// deadline. Cleared when the next test starts.
inline std::atomic<bool> g_bWaitsAbandoned{false};

// The deadline of one blocking call to another program (a message sent to
// its window): the tests' deadline, or none once waits are abandoned.
inline uint32_t CallDeadlineMs() { return g_bWaitsAbandoned ? 0 : kDeadlineMs; }

// The longest pause between two polls of a condition. A test that polls
// without pause takes the CPU that the programs it waits for need on a
// saturated machine, and every poll that asks another process (a window,
// the operator, the program's API) costs that process work too.
constexpr uint32_t kLongestPollPauseMs = 25;

// Polls the condition until it holds (true) or the deadline passes (false).
// The first polls follow at once, then the pause doubles from 1 ms up to
// kLongestPollPauseMs: a condition that follows soon is seen soon, and one
// that takes long is polled some forty times a second.
template <class TCondition>
bool WaitUntil(TCondition condition, uint32_t nDeadlineMs = kDeadlineMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nDeadlineMs);
  uint32_t nPauseMs = 1;
  for (uint32_t nPoll = 0;; ++nPoll) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline || g_bWaitsAbandoned) return false;
    if (nPoll < 10) {
      std::this_thread::yield();
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(nPauseMs));
    nPauseMs = nPauseMs * 2 < kLongestPollPauseMs ? nPauseMs * 2 : kLongestPollPauseMs;
  }
}

// For work that may rightly take minutes: polls until it is done (true),
// and gives up (false) only when the progress count stood still for the
// deadline, so that a lost wake-up in one step is reported at once.
template <class TDone, class TProgress>
bool WaitWhileProgressing(TDone done, TProgress progress, uint32_t nStallMs = kDeadlineMs) {
  auto last = progress();
  for (;;) {
    if (WaitUntil([&] { return done() || progress() != last; }, nStallMs) == false) return false;
    if (done()) return true;
    last = progress();
  }
}

}  // namespace testkit
