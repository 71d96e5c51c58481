// The thread that hands a wave-out device's done notices on, as it runs on
// a loaded machine: it wakes every 5 to 15 ms and hands on each notice that
// came since, one after another 10 to 50 us apart. Held now and then (10 to
// 45 ms every 150 to 450 ms), its notices then come late, together.
#pragma once

#include <cstdint>
#include <vector>

#include "voice/devices/done_notices.h"
#include "voice/devices/wave_pos_prediction.h"
#include "voice/tests/voice_test_support.h"

namespace VoiceTest {

class CLateNoticeThread {
 public:
  // The draws are the test's own, so that a test drawing its stalls from
  // the same seed keeps its numbers. bHeld: the thread is held now and then.
  CLateNoticeThread(CSeededDraws& draw, uint32_t nBufferBytes, bool bHeld)
      : m_draw(draw), m_nBufferBytes(nBufferBytes), m_bHeld(bHeld) {}

  // Millisecond nMs (from 1), the device having played nPlayedBytes: each
  // buffer played through is done, and at a wake the notices that wait go to
  // the prediction, timed on its 100 ns clock. True when the thread woke.
  bool Step(uint32_t nMs, uint64_t nPlayedBytes, CWavePosPrediction& prediction) {
    while (nPlayedBytes >= m_nDone + m_nBufferBytes) {
      m_nDone += m_nBufferBytes;
      m_waiting.push_back(m_nDone);
    }
    if (m_bHeld && nMs == m_nNextHold) {
      m_nHeldUntil = nMs + uint32_t(m_draw(10, 45));
      m_nNextHold = nMs + uint32_t(m_draw(150, 450));
    }
    if (nMs < m_nNextWake || nMs < m_nHeldUntil) return false;
    m_nNextWake = nMs + uint32_t(m_draw(5, 15));
    uint64_t nTime = uint64_t(nMs) * 10000;
    for (const uint64_t nDoneBytes : m_waiting) {
      nTime += uint64_t(m_draw(100, 500));
      prediction.TakeNotice(TDoneNotice{nDoneBytes, nTime, nTime}, m_nBufferBytes);
    }
    m_waiting.clear();
    return true;
  }

 private:
  CSeededDraws& m_draw;
  const uint32_t m_nBufferBytes;
  const bool m_bHeld;
  uint32_t m_nNextWake = 10, m_nHeldUntil = 0, m_nNextHold = 300;
  uint64_t m_nDone = 0;
  std::vector<uint64_t> m_waiting;  // the bytes done at each buffer played whose notice waits
};

}  // namespace VoiceTest
