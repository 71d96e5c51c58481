// The jitter buffer driven by traces of arrivals on a simulated clock, with
// a fake speaker that plays in real time; its concealment and time-scale
// modification; the delay estimate and the link-quality meter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "voice/jitter_buffer.h"
#include "voice/jitter_buffer_playout.h"
#include "voice/tests/voice_test_support.h"

namespace {

using namespace VoiceTest;

using CManualRunner = CManualJitterRunner;

// A speaker that plays in real time on the fake clock (or holds a fixed
// amount when told to) and keeps everything it was given. Its clock may run
// fast or slow (m_nSpeedPercent), and it may stall: during a stall it plays
// nothing and the time is lost, as a sound server that falls behind loses it.
class CFakeSpeaker : public CJitterBufferPlayout {
 public:
  CFakeSpeaker(CFakeTicks& ticks, int nRate) : m_ticks(ticks), m_nBytesPerMs(nRate / 500) {}
  uint32_t GetBufferedBytes() override {
    if (m_nFixed >= 0) return uint32_t(m_nFixed);
    Drain();
    return uint32_t(m_nBuffered);
  }
  void PlayFrame(const int16_t* p, int nBytes) override {
    Drain();
    m_played.insert(m_played.end(), p, p + nBytes / 2);
    m_nBuffered += nBytes;
  }
  bool IsStalled(uint32_t nMs) const {
    const auto it = m_stalls.upper_bound(nMs);
    return it != m_stalls.begin() && nMs < std::prev(it)->second;
  }
  void Drain() {
    const uint32_t nNow = m_ticks.GetTickMs();
    for (; m_nLast < nNow; ++m_nLast)
      if (!IsStalled(m_nLast)) ++m_nPlayingMs;
    // Whole samples of the time played so far, so a clock off by a fraction
    // of a sample per millisecond adds up as a real one does.
    const int64_t nDue = m_nPlayingMs * m_nBytesPerMs * m_nSpeedPercent / 100 / 2 * 2;
    m_nBuffered -= nDue - m_nConsumed;
    m_nConsumed = nDue;
    if (m_nBuffered < 0) {
      if (!m_played.empty()) m_nUnderrunBytes -= m_nBuffered;  // only once something played
      m_nBuffered = 0;
    }
  }
  CFakeTicks& m_ticks;
  int m_nBytesPerMs;
  int64_t m_nBuffered = 0;
  int64_t m_nUnderrunBytes = 0;
  uint32_t m_nLast = 1000;
  int64_t m_nPlayingMs = 0;
  int64_t m_nConsumed = 0;
  int m_nSpeedPercent = 100;
  int m_nFixed = -1;
  std::map<uint32_t, uint32_t> m_stalls;  // tick at which a stall starts -> tick at which it ends
  std::vector<int16_t> m_played;
};

struct TArrival {
  uint32_t nMs;
  uint16_t nSequence;
};

class CJitterSimulation {
 public:
  explicit CJitterSimulation(int nRate = 8000) : m_nRate(nRate), m_speaker(m_ticks, nRate), m_buffer(&m_ticks, &m_runner) {
    m_nFrame = nRate / 50;
    EXPECT_TRUE(m_buffer.Init(&m_log.Log(), nullptr, &m_speaker, 0, nRate, 16, 2 * m_nFrame, 65, 0));
    m_nWait = m_buffer.BeginTurn();
    m_nWaitStart = m_ticks.GetTickMs();
  }

  // Frame s of a continuous tone, or of the speech when there is some.
  std::vector<int16_t> Frame(uint16_t s) const {
    std::vector<int16_t> frame(static_cast<size_t>(m_nFrame));
    if (!m_speech.empty()) {
      const size_t nFrames = m_speech.size() / size_t(m_nFrame);
      const size_t nAt = size_t(s) % nFrames * size_t(m_nFrame);
      std::copy(m_speech.begin() + long(nAt), m_speech.begin() + long(nAt) + m_nFrame, frame.begin());
      return frame;
    }
    for (int i = 0; i < m_nFrame; ++i)
      frame[size_t(i)] = int16_t(8000 * std::sin(2 * 3.14159265358979 * 300.0 * (double(s) * m_nFrame + i) / m_nRate));
    return frame;
  }

  // Runs the clock to nEndMs, delivering each arrival when it is due (those
  // before now are passed).
  void Run(const std::vector<TArrival>& arrivals, uint32_t nEndMs) {
    size_t next = 0;
    while (next < arrivals.size() && arrivals[next].nMs <= m_nNowMs) ++next;
    while (m_nNowMs < nEndMs) {
      ++m_nNowMs;
      m_ticks.Advance(1);
      for (; next < arrivals.size() && arrivals[next].nMs <= m_nNowMs; ++next) {
        const std::vector<int16_t> frame = Frame(arrivals[next].nSequence);
        m_buffer.Put(frame.data(), 2 * m_nFrame, arrivals[next].nSequence, 160);
      }
      Turn();
    }
  }

  void Turn() {
    for (int nGuard = 0; nGuard < 16; ++nGuard) {
      if (!m_runner.m_queue.empty()) {
        TPacketItem item = m_runner.m_queue.front();
        m_runner.m_queue.pop_front();
        m_buffer.OnItem(item);
      } else if (m_nWait != CJitterBuffer::kNoTimeout && m_ticks.GetTickMs() - m_nWaitStart >= m_nWait) {
        m_buffer.OnTimeout();
      } else {
        return;
      }
      m_nWait = m_buffer.BeginTurn();
      m_nWaitStart = m_ticks.GetTickMs();
    }
  }

  // Arrivals every 20 ms from nFromMs, with extra delays per sequence number.
  static std::vector<TArrival> Steady(uint16_t nFirst, int nCount, uint32_t nFromMs,
                                      const std::map<int, int>& delays = {}, const std::vector<int>& lost = {}) {
    std::vector<TArrival> arrivals;
    for (int i = 0; i < nCount; ++i) {
      if (std::find(lost.begin(), lost.end(), i) != lost.end()) continue;
      const auto it = delays.find(i);
      arrivals.push_back({nFromMs + uint32_t(20 * i + (it == delays.end() ? 0 : it->second)), uint16_t(nFirst + i)});
    }
    std::stable_sort(arrivals.begin(), arrivals.end(), [](const TArrival& a, const TArrival& b) { return a.nMs < b.nMs; });
    return arrivals;
  }

  // The largest jump between successive played samples.
  int LargestStep(size_t nFrom = 0) const {
    int nLargest = 0;
    for (size_t i = std::max<size_t>(nFrom, 1); i < m_speaker.m_played.size(); ++i)
      nLargest = std::max(nLargest, std::abs(int(m_speaker.m_played[i]) - int(m_speaker.m_played[i - 1])));
    return nLargest;
  }

  TJitterStatistics Stats() {
    TJitterStatistics stats{};
    m_buffer.GetStatistics(stats);
    return stats;
  }

  int m_nRate;
  int m_nFrame;
  CLogCapture m_log;
  CFakeTicks m_ticks;
  CManualRunner m_runner;
  CFakeSpeaker m_speaker;
  CJitterBuffer m_buffer;
  std::vector<int16_t> m_speech;
  uint32_t m_nNowMs = 0;
  uint32_t m_nWait = 0;
  uint32_t m_nWaitStart = 0;
};

// A 300 Hz tone at 8000 peak moves at most 1885 between samples.
constexpr int kSmoothStep = 1900;
constexpr int kSeamLimit = 4000;

TEST(JitterBuffer, StartsWithSilenceThenPlaysEveryFrameInOrder) {
  CJitterSimulation sim;
  sim.Run(CJitterSimulation::Steady(100, 1, 20), 25);
  // The first frame plays the start-up silence: minimum buffer + 40 ms, 20 ms kept back.
  EXPECT_EQ(size_t((75 + 40 - 20) * 8), sim.m_speaker.m_played.size());
  EXPECT_EQ(CJitterBuffer::kNoTimeout, sim.m_nWait);
  sim.Run(CJitterSimulation::Steady(101, 299, 40), 6100);
  const TJitterStatistics stats = sim.Stats();
  EXPECT_EQ(300u, stats.nReceived);
  EXPECT_EQ(0u, stats.nLost);
  EXPECT_EQ(0u, stats.nLate);
  EXPECT_EQ(300u * (160 + 34), stats.nBytesReceived);
  EXPECT_EQ(0, stats.nDelayEstimateMs);
  EXPECT_EQ(0, sim.m_buffer.GetMode());
  // Steady audio: the buffer hovers at its target without running dry.
  EXPECT_EQ(0, sim.m_speaker.m_nUnderrunBytes);
  EXPECT_LE(sim.LargestStep(2000), kSeamLimit);
  EXPECT_EQ(0u, stats.nSilenceGaps);
}

TEST(JitterBuffer, ConcealsLostFramesAndCountsThem) {
  CJitterSimulation sim;
  // 120 frames with 50, 51 and 90 lost.
  sim.Run(CJitterSimulation::Steady(1000, 120, 20, {}, {50, 51, 90}), 2600);
  const TJitterStatistics stats = sim.Stats();
  EXPECT_EQ(117u, stats.nReceived);
  EXPECT_EQ(3u, stats.nLost);
  EXPECT_EQ(0u, stats.nLate);
  EXPECT_EQ(0, sim.m_speaker.m_nUnderrunBytes);
  EXPECT_LE(sim.LargestStep(2000), kSeamLimit);
}

TEST(JitterBuffer, LateFramesAreDroppedAndJumpsRestartTheSequence) {
  CJitterSimulation sim;
  // Frame 40 arrives 150 ms late, after its turn was concealed.
  sim.Run(CJitterSimulation::Steady(0, 100, 20, {{40, 150}}), 2200);
  TJitterStatistics stats = sim.Stats();
  EXPECT_EQ(1u, stats.nLate);
  EXPECT_EQ(99u + 1u, stats.nReceived);
  // Across the wrap: 65534, then 1 (65535 and 0 lost).
  CJitterSimulation wrap;
  wrap.Run({{20, 65532}, {40, 65533}, {60, 65534}, {80, 1}, {100, 2}}, 200);
  EXPECT_EQ(2u, wrap.Stats().nLost);
  // A jump of more than 8 is dropped; the next frame restarts the sequence.
  CJitterSimulation jump;
  jump.Run({{20, 100}, {40, 101}, {60, 102}, {80, 120}, {100, 200}, {120, 201}}, 200);
  EXPECT_EQ(0u, jump.Stats().nLost);
  EXPECT_EQ(0u, jump.Stats().nLate);
}

TEST(JitterBuffer, StretchesWhenTheSpeakerRunsLowAndShrinksWhenItRunsHigh) {
  CJitterSimulation fast;
  fast.m_speaker.m_nSpeedPercent = 105;  // the device plays 5 % fast
  fast.Run(CJitterSimulation::Steady(0, 400, 20), 8200);
  EXPECT_GT(fast.Stats().nStretch, 10u);
  EXPECT_LE(fast.LargestStep(2000), kSeamLimit);
  CJitterSimulation slow;
  slow.m_speaker.m_nSpeedPercent = 98;
  slow.Run(CJitterSimulation::Steady(0, 400, 20), 8200);
  EXPECT_GT(slow.Stats().nShrink, 5u);
  EXPECT_LE(slow.LargestStep(2000), kSeamLimit);
  // The speaker holds about the target: neither grows without bound.
  EXPECT_LT(slow.m_speaker.m_nBuffered, 400 * 8);
}

// The frames at which the buffer shrinks, for a speaker that holds a fixed
// amount (20 ms frames at 8 kHz: 16 bytes a millisecond, target range 1200
// to 1520 bytes; from 1536 bytes up no wait runs out between frames). The
// third frame is the first with two frames before it and so the first that
// may be stretched or shrunk. A speaker that holds 64 bytes or more above
// the range asks for a shrink, and one decision in eight may shrink, so the
// first comes at the tenth frame and the next eight frames later; decisions
// that keep a frame whole count toward the eight. More than a frame above
// the range every frame is shrunk, from the first decision on.
TEST(JitterBuffer, ShrinksComeAtTheFramesItsRulesAllow) {
  struct TStep {
    int nFromFrame;  // the speaker holds nBytes from this frame on (1-based)
    int nBytes;
  };
  struct TCase {
    const char* pszName;
    std::vector<TStep> fill;
    std::vector<int> shrinks;  // the frames whose handling shrinks, the first three in 40
  };
  const TCase cases[] = {
      {"at the top of the range", {{1, 1520}}, {}},
      {"one byte short of asking", {{1, 1583}}, {}},
      {"just asking", {{1, 1584}}, {10, 18, 26}},
      {"exactly a frame above", {{1, 1840}}, {10, 18, 26}},
      {"one byte more than a frame above", {{1, 1841}}, {3, 4, 5}},
      {"far above", {{1, 4000}}, {3, 4, 5}},
      {"whole frames, then asking after eight decisions", {{1, 1583}, {21, 1600}}, {21, 29, 37}},
      {"whole frames, then asking within eight decisions", {{1, 1583}, {6, 1600}}, {10, 18, 26}},
      {"asking, then far above", {{1, 1600}, {6, 2000}}, {6, 7, 8}},
      {"far above, then only asking", {{1, 2000}, {5, 1600}}, {3, 4, 12}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    CJitterSimulation sim;
    const std::vector<TArrival> arrivals = CJitterSimulation::Steady(0, 40, 20);
    std::vector<int> shrinks;
    uint32_t nCounted = 0;
    for (int nFrame = 1; nFrame <= 40; ++nFrame) {
      for (const TStep& step : c.fill)
        if (nFrame >= step.nFromFrame) sim.m_speaker.m_nFixed = step.nBytes;
      sim.Run(arrivals, uint32_t(20 * nFrame + 10));  // frame nFrame arrives at 20 * nFrame ms
      const uint32_t nShrink = sim.Stats().nShrink;
      for (; nCounted < nShrink; ++nCounted)
        if (shrinks.size() < 3) shrinks.push_back(nFrame);
    }
    EXPECT_EQ(c.shrinks, shrinks);
    EXPECT_EQ(0u, sim.Stats().nLost);  // every frame came in its turn
  }
}

// Stalls of 20 to 70 ms, one every 150 to 450 ms (about three a second),
// from a fixed seed so every run sees the same pattern.
std::map<uint32_t, uint32_t> StallPattern(uint32_t nFromMs, uint32_t nToMs, uint32_t nSeed) {
  std::map<uint32_t, uint32_t> stalls;
  auto next = [&nSeed](uint32_t nRange) {
    nSeed = nSeed * 1103515245u + 12345u;
    return (nSeed >> 16) % nRange;
  };
  for (uint32_t t = nFromMs + 150 + next(300); t < nToMs; t += 150 + next(300)) {
    const uint32_t nLength = 20 + next(51);
    stalls[t] = t + nLength;
    t += nLength;
  }
  return stalls;
}

// Holds back every arrival that falls into a stall of the sender and lets
// them all go at its end, as a capture device that stalls delivers them.
std::vector<TArrival> HeldBy(std::vector<TArrival> arrivals, const std::map<uint32_t, uint32_t>& stalls) {
  for (TArrival& a : arrivals) {
    const auto it = stalls.upper_bound(a.nMs);
    if (it != stalls.begin() && a.nMs < std::prev(it)->second) a.nMs = std::prev(it)->second;
  }
  return arrivals;
}

// A ten-minute call into a speaker whose clock is off by 2 %, that stalls
// several times a second, or whose far end's frames come in bursts: the
// speaker's buffer stays near the minimum buffer plus a frame (75 + 20 ms
// here), minute after minute, never runs dry, and stalls cost a short
// excursion only.
TEST(JitterBuffer, HoldsTheSpeakerAtItsTargetThroughDriftAndStallsForTenMinutes) {
  struct TCase {
    const char* pszName;
    int nSpeedPercent;
    bool bSpeakerStalls;
    bool bSenderStalls;
    bool bSpeech = false;  // speech, where frames rarely hold a period short enough to take out
  };
  const TCase cases[] = {
      {"2 % slow", 98, false, false},
      {"2 % fast", 102, false, false},
      {"2 % slow, stalling", 98, true, false},
      {"2 % fast, stalling", 102, true, false},
      {"bursts from the far end", 100, false, true},
      {"2 % slow, stalling, bursts", 98, true, true},
      {"speech, 2 % slow, stalling, bursts", 98, true, true, true},
  };
  const std::vector<int16_t> speech = ToPcm(SpeechLike(8000, 8000 * 20, 0.3, 5));
  constexpr uint32_t kCallMs = 600 * 1000;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    CJitterSimulation sim;
    if (c.bSpeech) sim.m_speech = speech;
    sim.m_speaker.m_nSpeedPercent = c.nSpeedPercent;
    if (c.bSpeakerStalls) sim.m_speaker.m_stalls = StallPattern(2000, kCallMs, 7);
    std::vector<TArrival> arrivals = CJitterSimulation::Steady(0, int(kCallMs / 20) - 10, 20);
    if (c.bSenderStalls) arrivals = HeldBy(arrivals, StallPattern(2000, kCallMs, 11));
    // The speaker's fill every 100 ms, averaged a minute at a time.
    std::vector<double> minutes;
    double fSum = 0.0;
    int nSamples = 0, nWorst = 0;
    size_t next = 0;
    for (uint32_t t = 100; t <= kCallMs; t += 100) {
      std::vector<TArrival> due;
      for (; next < arrivals.size() && arrivals[next].nMs <= t; ++next) due.push_back(arrivals[next]);
      sim.Run(due, t);
      const int nFillMs = int(sim.m_speaker.GetBufferedBytes()) / 16;
      if (t > 10000) nWorst = std::max(nWorst, nFillMs);
      fSum += nFillMs;
      if (++nSamples == 600) {
        minutes.push_back(fSum / nSamples);
        fSum = 0.0;
        nSamples = 0;
      }
    }
    std::string figures;
    for (double f : minutes) figures += std::to_string(int(f)) + " ";
    SCOPED_TRACE("mean fill a minute at a time (ms): " + figures + "; worst " + std::to_string(nWorst));
    EXPECT_GE(*std::min_element(minutes.begin(), minutes.end()), 75.0);
    EXPECT_LE(*std::max_element(minutes.begin(), minutes.end()), 140.0);
    EXPECT_LE(nWorst, 260);
    EXPECT_EQ(0, sim.m_speaker.m_nUnderrunBytes);
    if (!c.bSpeech) {
      EXPECT_LE(sim.LargestStep(2000), kSeamLimit);
    }
  }
}

// After one long stall of the speaker, and after the far end fell silent
// for a second and came back, the speaker is back near its target within
// three seconds.
TEST(JitterBuffer, TheSpeakerReturnsToItsTargetAfterAStallOrAPause) {
  CJitterSimulation stall;
  stall.m_speaker.m_stalls = {{6000, 6400}};  // ticks: 5.0 to 5.4 s into the call
  const std::vector<TArrival> arrivals = CJitterSimulation::Steady(0, 450, 20);
  stall.Run(arrivals, 5400);
  EXPECT_GE(stall.m_speaker.GetBufferedBytes(), 200u * 16);  // most of what arrived during the stall
  stall.Run(arrivals, 8400);
  EXPECT_LE(stall.m_speaker.GetBufferedBytes(), 140u * 16);

  CJitterSimulation pause;
  std::vector<TArrival> resumed = CJitterSimulation::Steady(0, 200, 20);
  for (const TArrival& a : CJitterSimulation::Steady(250, 300, 20 + 250 * 20)) resumed.push_back(a);
  pause.Run(resumed, 8000);
  EXPECT_LE(pause.m_speaker.GetBufferedBytes(), 140u * 16);
  EXPECT_LE(pause.LargestStep(2000), kSeamLimit);
}

// A speaker that plays far below real time for 20 s (a sound server starved
// of the processor: it plays 10 ms of every 30, a half, two thirds), then in
// real time again. No shrink keeps up with a third: what it could not play
// is let go, so the delay stays bounded, and what plays is the tone at its
// level, joined without clicks. Once the speaker keeps time again it is back
// at its target within two seconds.
TEST(JitterBuffer, ASpeakerPlayingFarBelowRealTimeIsNotQueuedForSeconds) {
  struct TCase {
    const char* pszName;
    uint32_t nStalledOfThirty;  // ms of every 30 in which the speaker plays nothing
  };
  const TCase cases[] = {{"a third of real time", 20}, {"a half", 15}, {"two thirds", 10}};
  constexpr uint32_t kSlowFromMs = 3000, kSlowToMs = 23000, kEndMs = 25000;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    CJitterSimulation sim;
    for (uint32_t t = kSlowFromMs; t < kSlowToMs; t += 30) sim.m_speaker.m_stalls[t] = t + c.nStalledOfThirty;
    const std::vector<TArrival> arrivals = CJitterSimulation::Steady(0, int(kEndMs / 20), 20);
    int nWorstMs = 0;
    for (uint32_t t = 100; t <= kSlowToMs; t += 100) {
      sim.Run(arrivals, t);
      nWorstMs = std::max(nWorstMs, int(sim.m_speaker.GetBufferedBytes()) / 16);
    }
    sim.Run(arrivals, kSlowToMs + 2000);
    const int nAfterMs = int(sim.m_speaker.GetBufferedBytes()) / 16;
    // The level of every 20 ms the speaker was given (a tone of 8000 peak
    // has an RMS of 5657).
    const std::vector<int16_t>& played = sim.m_speaker.m_played;
    double fQuietest = 1e9;
    for (size_t i = 8000; i + 160 <= played.size(); i += 160)
      fQuietest = std::min(fQuietest, std::sqrt(Energy(played.data() + i, 160) / 160));
    std::printf("[ SLOW     ] %s: worst %d ms, %d ms two seconds after, quietest 20 ms at RMS %.0f\n", c.pszName,
                nWorstMs, nAfterMs, fQuietest);
    EXPECT_LE(nWorstMs, 400);
    EXPECT_LE(nAfterMs, 140);
    EXPECT_GE(fQuietest, 5657 / 1.41);  // within 3 dB
    EXPECT_LE(sim.LargestStep(2000), kSeamLimit);
    EXPECT_EQ(0, sim.m_speaker.m_nUnderrunBytes);
  }
}

// A far end that stops sending (the line went dead, or the peer sends
// nothing while its user is quiet): the last frames are drawn out for a
// moment, as for any loss, and then the speaker gets silence, not the last
// frames again and again for as long as nothing comes. When frames come
// again they play.
TEST(JitterBuffer, AFarEndThatStopsSendingIsConcealedBrieflyThenSilent) {
  CJitterSimulation sim;
  sim.Run(CJitterSimulation::Steady(0, 150, 20), 20 + 149 * 20);
  const size_t nLastFrameEnd = sim.m_speaker.m_played.size();
  sim.Run({}, 20 + 149 * 20 + 2000);
  const std::vector<int16_t>& played = sim.m_speaker.m_played;
  size_t nLastSound = nLastFrameEnd;
  for (size_t i = nLastFrameEnd; i < played.size(); ++i)
    if (played[i] != 0) nLastSound = i + 1;
  const double fConcealedMs = double(nLastSound - nLastFrameEnd) / 8.0;
  std::printf("[ STOPPED  ] %.1f ms drawn out of the last frames, %.1f ms of silence after them\n", fConcealedMs,
              double(played.size() - nLastSound) / 8.0);
  EXPECT_LE(fConcealedMs, 150.0);
  EXPECT_GE(double(played.size() - nLastSound) / 8.0, 1500.0) << "the speaker was not kept fed with silence";
  EXPECT_EQ(0, sim.m_speaker.m_nUnderrunBytes);
  EXPECT_LE(sim.m_speaker.GetBufferedBytes(), 140u * 16) << "the silence went beyond the target";
  EXPECT_LE(sim.LargestStep(nLastFrameEnd - 160), kSeamLimit);
  // The far end talks again, its numbers running on: in order from where
  // they stopped, and then after a jump.
  const uint32_t nBackMs = 20 + 149 * 20 + 2000;
  std::vector<TArrival> back = CJitterSimulation::Steady(150, 50, nBackMs + 20);
  for (const TArrival& a : CJitterSimulation::Steady(300, 50, nBackMs + 1200)) back.push_back(a);
  const size_t nBefore = played.size();
  sim.Run(back, nBackMs + 2300);
  EXPECT_EQ(250u, sim.Stats().nReceived);
  EXPECT_LE(sim.LargestStep(nBefore), kSeamLimit);
  EXPECT_GT(std::count_if(played.end() - 4000, played.end(), [](int16_t x) { return x != 0; }), 3000);
}

TEST(JitterBuffer, CountsSilenceGapsAndRates) {
  CJitterSimulation sim;
  std::vector<TArrival> arrivals = CJitterSimulation::Steady(0, 150, 20);
  // The sender's numbers jump on every frame for a while: each is either
  // dropped or starts the sequence anew without history, until silence fills in.
  uint32_t nMs = 20 + 150 * 20;
  for (int i = 0; i < 12; ++i, nMs += 20) arrivals.push_back({nMs, uint16_t(1000 + 10 * i)});
  for (const TArrival& a : CJitterSimulation::Steady(1111, 100, nMs)) arrivals.push_back(a);
  sim.Run(arrivals, nMs + 2100);
  const TJitterStatistics stats = sim.Stats();
  EXPECT_GE(stats.nSilenceGaps, 1u);
  EXPECT_LE(sim.LargestStep(2000), kSeamLimit);
  // 256 frames of 194 bytes over about 5.5 s.
  EXPECT_NEAR(256.0 * 194 / 5 / 128, double(stats.nReceiveRate), 20.0);
}

TEST(JitterBuffer, APauseIsBridgedWithoutClicks) {
  CJitterSimulation sim;
  std::vector<TArrival> arrivals = CJitterSimulation::Steady(0, 150, 20);
  for (const TArrival& a : CJitterSimulation::Steady(150, 100, 20 + 150 * 20 + 1000)) arrivals.push_back(a);
  sim.Run(arrivals, 6200);
  EXPECT_LE(sim.LargestStep(2000), kSeamLimit);
  EXPECT_EQ(250u, sim.Stats().nReceived);
}

TEST(JitterBuffer, LinkQualityFollowsLossAndSilence) {
  CJitterSimulation sim;
  EXPECT_EQ(-1, sim.Stats().nLinkQuality);
  sim.Run(CJitterSimulation::Steady(0, 1, 20), 30);
  EXPECT_EQ(0, sim.Stats().nLinkQuality);
  sim.Run(CJitterSimulation::Steady(1, 150, 40), 3100);
  EXPECT_EQ(4, sim.Stats().nLinkQuality);
  std::vector<int> lost;
  for (int i = 0; i < 150; i += 8) lost.push_back(i);  // one in eight lost
  sim.Run(CJitterSimulation::Steady(151, 150, 3140, {}, lost), 6200);
  EXPECT_LE(sim.Stats().nLinkQuality, 1);
  sim.Run({}, 9000);  // nothing for 2.8 s
  EXPECT_EQ(-1, sim.Stats().nLinkQuality);
}

TEST(JitterBuffer, BurstsBeyondThreeQueuedFramesAreDropped) {
  CJitterSimulation sim;
  for (uint16_t s = 0; s < 5; ++s) {
    const std::vector<int16_t> frame = sim.Frame(s);
    sim.m_buffer.Put(frame.data(), 320, s, 160);
  }
  EXPECT_EQ(3u, sim.m_runner.GetQueuedCount());
}

TEST(JitterBuffer, TimeoutsAimAtTheMinimumBuffer) {
  CJitterSimulation sim;
  sim.m_buffer.SetMinimumBuffer(10);
  EXPECT_EQ(25, sim.m_buffer.GetMinimumBuffer());
  sim.m_buffer.SetMinimumBuffer(26);
  EXPECT_EQ(26, sim.m_buffer.GetMinimumBuffer());
  sim.m_buffer.SetMinimumBuffer(60);
  sim.m_speaker.m_nFixed = 100 * 16;  // the speaker holds 100 ms
  sim.Run({{20, 7}, {40, 8}}, 45);
  EXPECT_EQ(40u, sim.m_nWait);
  sim.m_speaker.m_nFixed = 60 * 16;
  sim.Run({{60, 9}}, 62);
  EXPECT_EQ(1u, sim.m_nWait);
}

TEST(JitterBuffer, At22050HzFramesOf441SamplesAreTwentyMilliseconds) {
  CJitterSimulation sim(22050);
  sim.Run(CJitterSimulation::Steady(0, 50, 20), 1100);
  EXPECT_EQ(0, sim.m_buffer.GetMode());
  EXPECT_FALSE(sim.m_log.Contains("Illegal mode set"));
  EXPECT_EQ(0, sim.Stats().nDelayEstimateMs);
}

TEST(JitterBuffer, DelayEstimateFreezesOnASuddenJump) {
  CDelayEstimate estimate;
  ASSERT_TRUE(estimate.Init(nullptr));
  EXPECT_EQ(20u, estimate.GetDelayMs());
  for (int i = 0; i < 300; ++i) estimate.AddArrival(20000 + (i % 5) * 1000);
  const uint32_t nSettled = estimate.GetEstimateUs();
  estimate.AddArrival(nSettled + 60001);
  EXPECT_TRUE(estimate.IsFrozen());
  EXPECT_EQ(nSettled, estimate.GetEstimateUs());
  estimate.AddArrival(nSettled + 1000);
  EXPECT_TRUE(estimate.IsFrozen());
  estimate.AddArrival(nSettled);
  EXPECT_FALSE(estimate.IsFrozen());
  // The filtered delay follows a rise at once and decays slowly.
  for (int i = 0; i < 200; ++i) estimate.AddArrival(70000);
  EXPECT_GE(estimate.GetFilteredMs(), 65u);
}

TEST(Concealment, PartialPlayKeepsTheRestAndFixedCutsRemoveTheMinimumMerge) {
  CFakeTicks ticks;
  CFakeSpeaker speaker(ticks, 8000);
  CConcealment concealment;
  ASSERT_TRUE(concealment.Init(nullptr, &speaker, 0, 48, 72, 8000));
  std::vector<int16_t> frame(160, 1000);
  concealment.AppendAndPartlyPlayout(frame.data(), 160, 112);
  EXPECT_EQ(112u, speaker.m_played.size());
  EXPECT_EQ(48, concealment.GetFill());
  std::vector<int16_t> silence(160, 0);
  concealment.AppendAndPlayout(silence.data(), 160, true);
  EXPECT_EQ(size_t(112 + 48 + 160 - 48), speaker.m_played.size());
  // A zero play count never loops.
  concealment.AppendAndPartlyPlayout(frame.data(), 160, 0);
  concealment.AppendAndPartlyPlayout(frame.data(), 160, 0);
  EXPECT_LE(concealment.GetFill(), CConcealment::kBufferSamples);
}

TEST(Concealment, DumpMarksFramesPlayedAfterALoss) {
  CFakeTicks ticks;
  CFakeSpeaker speaker(ticks, 8000);
  CConcealment concealment;
  const std::string path = ::testing::TempDir() + "playout_dump.wav";
  concealment.SetDump(true, path.c_str());
  ASSERT_TRUE(concealment.Init(nullptr, &speaker, 0, 48, 72, 8000));
  std::vector<int16_t> frame(160, 500);
  concealment.Playout(frame.data(), 160);
  concealment.SetAfterLoss(true);
  concealment.Playout(frame.data(), 160);
  concealment.SetDump(false, nullptr);
  FILE* pFile = fopen(path.c_str(), "rb");
  ASSERT_NE(nullptr, pFile);
  std::vector<int16_t> data(1000);
  fseek(pFile, 44 + 12, SEEK_SET);  // PCM header plus the fact chunk
  const size_t n = fread(data.data(), 2, data.size(), pFile);
  fclose(pFile);
  ASSERT_EQ(640u, n);
  EXPECT_EQ(500, data[0]);
  EXPECT_EQ(0, data[1]);
  EXPECT_EQ(500, data[320]);
  EXPECT_EQ(32000, data[321]);
  std::remove(path.c_str());
}

TEST(Concealment, StretchAndMergeRules) {
  CPacketWsola wsola;
  ASSERT_TRUE(wsola.Init(8000, 160, 8));
  std::string error;
  std::vector<int16_t> x(1000, 0), out(4000);
  int n = 0;
  EXPECT_TRUE(wsola.StretchPacket(x.data(), 160, nullptr, 0, out.data(), &n, 100, 100, &error));
  EXPECT_EQ(160, n);
  EXPECT_EQ("", error);
  int nLength = 300;
  EXPECT_FALSE(wsola.Merge(x.data(), &nLength, 20, 100, 300, false, &error));
  EXPECT_EQ("Splitposition (20) smaller than PacketSize/5 (32)", error);
  // A periodic signal lengthened and shortened stays smooth.
  std::vector<int16_t> tone(480), prev(160);
  for (int i = 0; i < 480; ++i) tone[size_t(i)] = int16_t(8000 * std::sin(2 * 3.14159265358979 * 250 * i / 8000.0));
  std::copy(tone.begin(), tone.begin() + 160, prev.begin());
  error.clear();
  ASSERT_TRUE(wsola.StretchPacket(tone.data() + 160, 160, prev.data(), 160, out.data(), &n, 240, 960, &error));
  EXPECT_GE(n, 240);
  EXPECT_LE(n, 960);
  int nStep = 0;
  for (int i = 1; i < n; ++i) nStep = std::max(nStep, std::abs(out[size_t(i)] - out[size_t(i - 1)]));
  EXPECT_LT(nStep, 2 * 1600);
  ASSERT_TRUE(wsola.StretchPacket(tone.data() + 160, 160, prev.data(), 160, out.data(), &n, 96, 112, &error));
  EXPECT_LE(n, 160);
}

}  // namespace
