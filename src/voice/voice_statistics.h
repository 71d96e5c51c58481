// The call-quality records the voice engine reports.
#pragma once

#include <cstdint>

// One call's receive side, from the jitter buffer unless said otherwise.
struct TVoiceStatistics {
  uint32_t nPacketsReceived;
  uint64_t nBytesReceived;     // payload plus the per-packet overhead
  uint32_t nPacketsLost;       // concealed because they never came
  double fLossPercentage;      // lost x 100 / (received + lost), received at least 1
  uint32_t nReceiveRate;       // bytes / (seconds since the first packet x 128)
  int32_t nFilteredDelayMs;    // minus one frame
  int32_t nDelayEstimateMs;    // minus one frame
  uint32_t nLatePackets;       // dropped after their turn
  double fShrinkPercentage;    // of the playout decisions
  double fStretchPercentage;   // of the playout decisions
  uint32_t nSilenceGaps;
  uint32_t nSpeakerBufferMs;   // handed to the device and not yet played
  double fEffectiveSampleRate;  // the send side's measured rate
  int32_t nLinkQuality;        // -1 no measurement, 0 worst .. 4 best
};

// One conference stream.
struct TConferenceStreamStatistics {
  uint32_t nSpeakerBufferMs;
  int32_t nDelayEstimateMs;    // minus one frame
  int32_t nFilteredDelayMs;    // minus one frame
  uint32_t nLatePackets;
  uint32_t nStretch;
  uint32_t nShrink;
  uint32_t nPlayoutDecisions;
  uint32_t nPacketsReceived;
  uint64_t nBytesReceived;
  uint32_t nPacketsLost;
  uint32_t nReceiveRate;
  uint32_t nSilenceGaps;
  int32_t nLinkQuality;
};
