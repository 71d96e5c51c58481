// Other threads of an owner taking its frame lock in turns: each takes the
// lock, holds it for a turn and takes it again as soon as it let it go, as
// a loaded machine's playout and channel threads may, until the object
// ends.
#pragma once

#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

#include "afx/afxmt.h"

namespace VoiceTest {

class CLockTurns {
 public:
  CLockTurns(CSyncObject& lock, int nThreads, DWORD nTurnMs) {
    for (int i = 0; i < nThreads; ++i)
      m_threads.emplace_back([this, &lock, nTurnMs] {
        while (!m_bDone) {
          lock.Lock();
          Sleep(nTurnMs);
          lock.Unlock();
        }
      });
  }
  ~CLockTurns() {
    m_bDone = true;
    for (std::thread& thread : m_threads) thread.join();
  }
  CLockTurns(const CLockTurns&) = delete;
  CLockTurns& operator=(const CLockTurns&) = delete;

 private:
  std::atomic<bool> m_bDone{false};
  std::vector<std::thread> m_threads;
};

}  // namespace VoiceTest
