// A sender of bandwidth statistics that keeps each record it is given, for
// the tests that check what a bandwidth test reports and how often.
#pragma once

#include <mutex>
#include <vector>

#include "options/bandwidth_results.h"

class CRecordingStatsSender final : public IBandwidthStatsSender {
 public:
  void SendBandwidthStats(const TBandwidthStats& stats) override {
    std::lock_guard<std::mutex> lock(mutex);
    sent.push_back(stats);
  }
  // Held while the test reads the records.
  std::mutex mutex;
  std::vector<TBandwidthStats> sent;
};
