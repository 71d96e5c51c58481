// How every test waits: for a condition, polled, against one generous
// deadline, so that a test passes on a saturated machine and fails only
// when the condition never comes. Portable (no Windows header).
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

namespace testkit {

// The deadline of every wait in the tests: far beyond what any condition
// takes on a loaded machine.
constexpr uint32_t kDeadlineMs = 120000;

// Polls the condition until it holds (true) or the deadline passes (false).
template <class TCondition>
bool WaitUntil(TCondition condition, uint32_t nDeadlineMs = kDeadlineMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nDeadlineMs);
  for (uint32_t nPoll = 0;; ++nPoll) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // A condition that follows at once costs no sleep.
    if (nPoll < 100)
      std::this_thread::yield();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
