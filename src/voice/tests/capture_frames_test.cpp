// The capture's 20 ms frames cut from the capture client's packets, with a
// device on a simulated clock and a reader that wakes late, in bursts or
// after stalls, as a thread on a busy machine does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <vector>

#include "voice/devices/capture_frames.h"

namespace {

constexpr int kRate = 48000;
constexpr uint64_t kUsPerSecond = 1000000;

// A capture device on a simulated clock: a packet of nPacketFrames every
// packet period, each sample frame holding its own index, time-stamped in
// 100 ns units; at most nBufferFrames wait, the rest are lost.
class CSimulatedCapture final : public ICapturePacketSource {
 public:
  CSimulatedCapture(uint32_t nPacketFrames, uint32_t nBufferFrames)
      : m_nPacketFrames(nPacketFrames), m_nBufferFrames(nBufferFrames) {}

  // Runs the device's clock to nUs.
  void AdvanceTo(uint64_t nUs) {
    for (;;) {
      const uint64_t nDueUs = (m_nProduced + m_nPacketFrames) * kUsPerSecond / kRate;
      if (nDueUs > nUs) return;
      TPending pending;
      pending.nFirst = m_nProduced;
      pending.nTime = m_nProduced * 10000000ull / kRate;
      for (uint32_t i = 0; i < m_nPacketFrames; ++i) pending.samples.push_back(int16_t(m_nProduced + i));
      m_nProduced += m_nPacketFrames;
      if (Waiting() + m_nPacketFrames > m_nBufferFrames)
        m_nLost += m_nPacketFrames;
      else
        m_pending.push_back(std::move(pending));
    }
  }

  bool GetPacket(TCapturePacket& packet) override {
    if (m_pending.empty()) return false;
    const TPending& front = m_pending.front();
    packet.pData = reinterpret_cast<const uint8_t*>(front.samples.data());
    packet.nFrames = uint32_t(front.samples.size());
    packet.bSilent = false;
    packet.bTimeValid = true;
    packet.nTime = front.nTime;
    return true;
  }

  void ReleasePacket(uint32_t nFrames) override {
    ASSERT_FALSE(m_pending.empty());
    EXPECT_EQ(m_pending.front().samples.size(), nFrames);
    m_pending.pop_front();
  }

  uint64_t Produced() const { return m_nProduced; }
  uint64_t Lost() const { return m_nLost; }
  uint32_t Waiting() const {
    uint32_t n = 0;
    for (const TPending& pending : m_pending) n += uint32_t(pending.samples.size());
    return n;
  }

 private:
  struct TPending {
    uint64_t nFirst;
    uint64_t nTime;
    std::vector<int16_t> samples;
  };
  const uint32_t m_nPacketFrames;
  const uint32_t m_nBufferFrames;
  uint64_t m_nProduced = 0;
  uint64_t m_nLost = 0;
  std::deque<TPending> m_pending;
};

// The reader's wakes: every nWakeUs, or nStallUs late once every
// nStallEveryUs.
struct TReaderCase {
  const char* pszName;
  uint32_t nPacketFrames;
  uint64_t nWakeUs;
  uint64_t nStallEveryUs;
  uint64_t nStallUs;
};

TEST(CaptureFrames, EveryFrameTheDeviceCapturedGoesOutAtTheNextWakeWithItsOwnTime) {
  const TReaderCase cases[] = {
      {"10 ms packets, a reader every 5 ms", 480, 5000, 0, 0},
      {"10 ms packets, a reader every 16 ms", 480, 16000, 0, 0},
      {"10 ms packets, a reader every 45 ms", 480, 45000, 0, 0},
      {"441-frame packets, a reader every 25 ms", 441, 25000, 0, 0},
      {"30 ms packets, a reader every 7 ms", 1440, 7000, 0, 0},
      {"10 ms packets, a 70 ms stall three times a second", 480, 5000, 333000, 70000},
      {"10 ms packets, a 900 ms stall every 4 s", 480, 5000, 4000000, 900000},
  };
  for (const TReaderCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    CSimulatedCapture device(c.nPacketFrames, kRate * 3);  // a 3 s device buffer
    CCaptureFrames frames;
    frames.Init(kRate, 2, kRate * 3);
    std::vector<int> perSecond(30, 0);
    uint64_t nNextSample = 0;
    uint64_t nWorstWaitUs = 0;
    uint64_t nNextStallUs = c.nStallEveryUs;
    for (uint64_t nNowUs = 0; nNowUs < 30 * kUsPerSecond;) {
      device.AdvanceTo(nNowUs);
      const uint8_t* pData = nullptr;
      int nBytes = 0;
      uint64_t nTime = 0;
      while (frames.Next(device, pData, nBytes, nTime)) {
        ASSERT_EQ(2 * kRate / 50, nBytes);
        const int16_t* pSamples = reinterpret_cast<const int16_t*>(pData);
        // In order, none skipped, none twice; stamped with its first sample.
        ASSERT_EQ(int16_t(nNextSample), pSamples[0]);
        ASSERT_EQ(int16_t(nNextSample + kRate / 50 - 1), pSamples[kRate / 50 - 1]);
        ASSERT_EQ(nNextSample * 10000000ull / kRate, nTime);
        const uint64_t nCapturedUs = (nNextSample + kRate / 50) * kUsPerSecond / kRate;
        if (nNowUs - nCapturedUs > nWorstWaitUs) nWorstWaitUs = nNowUs - nCapturedUs;
        ++perSecond[size_t(nTime / 10000000ull)];
        nNextSample += kRate / 50;
      }
      // What stays behind is less than a frame, and nothing waits.
      EXPECT_LT(frames.GetHeldFrames(), frames.GetFrameLength());
      EXPECT_EQ(0u, device.Waiting());
      nNowUs += c.nWakeUs;
      if (c.nStallEveryUs && nNowUs >= nNextStallUs) {
        nNowUs += c.nStallUs;
        nNextStallUs += c.nStallEveryUs;
      }
    }
    EXPECT_EQ(0u, device.Lost());
    // 50 frames for every second the device captured.
    for (size_t s = 0; s + 1 < perSecond.size(); ++s) EXPECT_EQ(50, perSecond[s]) << "second " << s;
    // No frame waits longer than one wake (or stall) and one packet.
    const uint64_t nPacketUs = uint64_t(c.nPacketFrames) * kUsPerSecond / kRate;
    EXPECT_LE(nWorstWaitUs, c.nWakeUs + c.nStallUs + nPacketUs);
  }
}

TEST(CaptureFrames, SilentPacketsAreZerosAndAPacketWithoutTimeFollowsTheOnesBefore) {
  struct CTwoPackets final : public ICapturePacketSource {
    std::vector<int16_t> samples = std::vector<int16_t>(480, 1234);
    int nGiven = 0;
    bool GetPacket(TCapturePacket& packet) override {
      if (nGiven >= 4) return false;
      packet.pData = reinterpret_cast<const uint8_t*>(samples.data());
      packet.nFrames = 480;
      packet.bSilent = nGiven == 1;          // the second one silent
      packet.bTimeValid = nGiven != 2;       // the third one without a time
      packet.nTime = 5000000 + uint64_t(nGiven) * 100000 + (nGiven == 2 ? 777 : 0);
      return true;
    }
    void ReleasePacket(uint32_t) override { ++nGiven; }
  } source;
  CCaptureFrames frames;
  frames.Init(kRate, 2, kRate);
  const uint8_t* pData = nullptr;
  int nBytes = 0;
  uint64_t nTime = 0;
  ASSERT_TRUE(frames.Next(source, pData, nBytes, nTime));
  const int16_t* p = reinterpret_cast<const int16_t*>(pData);
  EXPECT_EQ(1234, p[0]);
  EXPECT_EQ(1234, p[479]);
  EXPECT_EQ(0, p[480]);
  EXPECT_EQ(0, p[959]);
  EXPECT_EQ(5000000u, nTime);
  ASSERT_TRUE(frames.Next(source, pData, nBytes, nTime));
  EXPECT_EQ(5200000u, nTime);  // 20 ms on, whatever the third packet said
  EXPECT_FALSE(frames.Next(source, pData, nBytes, nTime));
}

// A client that stamps packets when its reader hands them over (as Wine's
// does): 10 ms packets, handed over in bursts every 10 to 200 ms, each
// stamped with the burst's time and 0.1 ms more than the one before. The
// frames still carry the times their samples were heard (as their packets
// were whole), within what the earliest stamps of each half second tell.
struct TStampCase {
  const char* pszName;
  uint64_t nReaderHeldAtUs;  // one burst this late (0: none)
  uint64_t nLostAtUs;        // 100 ms of samples lost here, never handed over (0: none)
};

TEST(CaptureFrames, PacketsStampedWhenHandedOverInBurstsStillTimeTheirFramesByTheSound) {
  const TStampCase cases[] = {
      {"bursts every 10 to 200 ms", 0, 0},
      {"one burst held up 600 ms", 12 * kUsPerSecond, 0},
      {"100 ms of samples lost", 0, 15 * kUsPerSecond},
  };
  constexpr uint32_t kPacket = kRate / 100;
  for (const TStampCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    struct CBurstSource final : public ICapturePacketSource {
      std::deque<TCapturePacket> waiting;
      std::vector<int16_t> samples = std::vector<int16_t>(kPacket, 0);
      bool GetPacket(TCapturePacket& packet) override {
        if (waiting.empty()) return false;
        packet = waiting.front();
        packet.pData = reinterpret_cast<const uint8_t*>(samples.data());
        return true;
      }
      void ReleasePacket(uint32_t) override { waiting.pop_front(); }
    } source;
    CCaptureFrames frames;
    frames.Init(kRate, 2, kRate * 3);
    uint32_t nSeed = 5;
    uint64_t nNextPacket = 0;  // the device's packets, heard every 10 ms
    uint64_t nHandedFrames = 0;  // sample frames handed over, lost ones not
    std::vector<std::pair<uint64_t, uint64_t>> heard;  // handed-over sample, when heard (100 ns)
    double fWorstMs = 0.0;
    bool bHeld = false;
    for (uint64_t nNowUs = 0; nNowUs < 30 * kUsPerSecond;) {
      uint64_t nStamp = nNowUs * 10;
      while ((nNextPacket + 1) * 10000 <= nNowUs) {
        const uint64_t nHeardUs = nNextPacket * 10000;
        ++nNextPacket;
        if (c.nLostAtUs && nHeardUs >= c.nLostAtUs && nHeardUs < c.nLostAtUs + 100000) continue;
        TCapturePacket packet;
        packet.nFrames = kPacket;
        packet.bTimeValid = true;
        packet.nTime = nStamp;
        nStamp += 1000;
        source.waiting.push_back(packet);
        heard.emplace_back(nHandedFrames, nHeardUs * 10);
        nHandedFrames += kPacket;
      }
      const uint8_t* pData = nullptr;
      int nBytes = 0;
      uint64_t nTime = 0;
      while (frames.Next(source, pData, nBytes, nTime)) {
        // The frame's first sample, and when it was heard; no stamp can
        // tell that before its packet was whole, 10 ms later.
        const std::pair<uint64_t, uint64_t>& first = heard.front();
        const double fOffMs = (double(nTime) - double(first.second)) / 10000.0 - 10.0;
        const uint64_t nHeardUs = first.second / 10;
        const bool bSettling = nHeardUs < kUsPerSecond ||
                               (c.nLostAtUs && nHeardUs >= c.nLostAtUs && nHeardUs < c.nLostAtUs + 2 * kUsPerSecond);
        if (!bSettling) fWorstMs = std::max(fWorstMs, std::fabs(fOffMs));
        heard.erase(heard.begin(), heard.begin() + 2);
      }
      nSeed = nSeed * 1664525u + 1013904223u;
      nNowUs += 10000 + (nSeed >> 8) % 190001;
      if (c.nReaderHeldAtUs && !bHeld && nNowUs >= c.nReaderHeldAtUs) nNowUs += 600000, bHeld = true;
    }
    std::printf("[ STAMPS   ] %s: frames timed within %.2f ms of the sound\n", c.pszName, fWorstMs);
    // The stamps themselves lie up to 200 ms (800 ms held up) late; after
    // a loss the times settle within two seconds.
    EXPECT_LT(fWorstMs, 5.0);
  }
}

}  // namespace
