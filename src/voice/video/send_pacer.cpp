#include "voice/video/send_pacer.h"

#include <algorithm>

#include "voice/video/video_packets.h"

namespace {

constexpr uint64_t kMaxSlackUs = 5000;
constexpr uint64_t kShortestSleepUs = 1000;
constexpr float kSlowestRate = 1.0f;  // bytes per second; keeps the division defined

}  // namespace

uint64_t CSendPacer::OnPacketSent(uint64_t nNowUs, int nBytes, float fRate) {
  const double dRate = std::max(fRate, kSlowestRate);
  const uint64_t nIntervalUs = uint64_t(double(nBytes + kVideoWireOverheadBytes) * 1e6 / dRate);
  m_nNextSendUs = m_nNextSendUs == 0 ? nNowUs + nIntervalUs : m_nNextSendUs + nIntervalUs;
  const uint64_t nSlackUs = std::min(nIntervalUs / 2, kMaxSlackUs);
  if (nNowUs + nSlackUs <= m_nNextSendUs && m_nNextSendUs - nNowUs > kShortestSleepUs)
    return (m_nNextSendUs - nNowUs) / 1000 * 1000;
  return 0;
}
