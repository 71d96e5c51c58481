// What the bandwidth page makes of the test's signals: the rating, the
// run's result and the statistics record sent once a run.
#include <gtest/gtest.h>

#include <vector>

#include "options/bandwidth_results.h"

namespace {

// Feeds CBandwidthTestResults the signals of a run by hand and checks what it makes of them. Start
// opens a run with a time and a tick value; OnSignal takes each signal with its data and its own
// tick and returns flags for what has changed. One record goes to the sender when the run gets its
// result, and the sender here keeps it for the test to count and read.
class CRecordingSender : public IBandwidthStatsSender {
 public:
  void SendBandwidthStats(const TBandwidthStats& stats) override { sent.push_back(stats); }
  std::vector<TBandwidthStats> sent;
};

// Fills the first two words; the others keep the initial values of the type, and a test that needs
// more sets them itself.
TBandwidthSignalData Words(int32_t n0, int32_t n1 = 0) {
  TBandwidthSignalData data;
  data.anWord[0] = n0;
  data.anWord[1] = n1;
  return data;
}

TEST(BandwidthResults, AFullRunIsRatedAgainstTheThresholdsAndReportedOnce) {
  CRecordingSender sender;
  CBandwidthTestResults results(&sender, 1);
  results.Start(CTime(2026, 12, 13, 10, 0, 0), 1000);
  TBandwidthSignalData thresholds = Words(800, 400);
  thresholds.anWord[2] = 150;
  thresholds.anWord[3] = 3;
  results.OnSignal(evtBandwidthThresholds, thresholds, 1100);
  TBandwidthSignalData peer;
  strcpy(peer.szText, "127.0.0.9");
  results.OnSignal(evtBandwidthConnected, peer, 1100);
  EXPECT_EQ(uint32_t(CBandwidthTestResults::eChangeUpload),
            results.OnSignal(evtBandwidthUploadProgress, Words(40, 20000), 1200));
  EXPECT_EQ(40, results.UploadPercent());
  EXPECT_EQ(-1, results.UploadKbps()) << "known at the end of the phase";
  results.OnSignal(evtBandwidthUploadFinished, Words(100, 150000), 1300);
  results.OnSignal(evtBandwidthDownloadFinished, Words(100, 37500), 1400);
  EXPECT_EQ(1200, results.UploadKbps());
  // The expected figure fits a whole division before the step to bits: 37500 / 1000 is 37, times 8
  // is 296 and not 300. The upload has no remainder: 150 times 8 is 1200.
  EXPECT_EQ(296, results.DownloadKbps());
  TBandwidthSignalData server;
  server.anWord[25] = 1;
  results.OnSignal(evtBandwidthWanServer, server, 1500);
  // WAN, lost, loss %, minimum, maximum, average.
  const TWanResult wans[2] = {{7, 0, 0, 20, 60, 40}, {9, 10, 20, 20, 60, 40}};
  // The second word is the number of results behind the pointer.
  TBandwidthSignalData wanData = Words(0, 2);
  wanData.pWanResults = wans;
  results.OnSignal(evtBandwidthWanResults, wanData, 1600);
  EXPECT_EQ(40, results.NetworkDelayMs());
  // Shows that the first entry is used: it lost 0 packets and the second 10, while the average
  // delay is 40 in both.
  EXPECT_EQ(0, results.LostPackets());
  EXPECT_TRUE(sender.sent.empty());

  const uint32_t nChange = results.OnSignal(evtBandwidthFinished, TBandwidthSignalData(), 4000);
  EXPECT_TRUE(nChange & CBandwidthTestResults::eChangeEnded);
  EXPECT_FALSE(nChange & CBandwidthTestResults::eChangeShowError);
  // Upload above, download below its threshold, delay and loss below theirs.
  EXPECT_EQ(4, results.Rating());
  EXPECT_TRUE(results.IsSucceeded());
  ASSERT_EQ(1u, sender.sent.size());
  const TBandwidthStats& stats = sender.sent[0];
  EXPECT_EQ(1, stats.nValue1) << "mode";
  EXPECT_EQ(0u, stats.nValue2) << "the first run";
  EXPECT_EQ(CBandwidthTestResults::eFinished, stats.nState);
  EXPECT_EQ("127.0.0.9", std::string(stats.strText.GetString()));
  EXPECT_EQ("1", std::string(stats.strNumberText.GetString()));
  // From the tick of Start to the tick of the ending signal: 4000 - 1000.
  EXPECT_EQ(3000u, stats.nDurationMs);
  EXPECT_EQ(1200u, stats.nFirstRate);
  EXPECT_EQ(296u, stats.nSecondRate);
  EXPECT_EQ(2u, stats.nCount);
  // The record orders the fields differently from TWanResult: the two loss figures move to the
  // end, so {9, 10, 20, 20, 60, 40} becomes {9, 20, 60, 40, 10, 20}.
  EXPECT_EQ((std::vector<uint32_t>{9, 20, 60, 40, 10, 20}),
            std::vector<uint32_t>(stats.aanEntries[1], stats.aanEntries[1] + 6));
}

TEST(BandwidthResults, TheFirstResultOfARunIsTheOneSent) {
  CRecordingSender sender;
  CBandwidthTestResults results(&sender, 2);
  const struct {
    int nSignal;
    CBandwidthTestResults::EResult eResult;
    bool bShowError;
  } aCases[] = {
      {evtBandwidthUploadFailed, CBandwidthTestResults::eUploadFailed, true},
      {evtBandwidthDownloadFailed, CBandwidthTestResults::eDownloadFailed, true},
      {evtBandwidthWanFailed, CBandwidthTestResults::eWanFailed, true},
      {evtBandwidthDnsFailed, CBandwidthTestResults::eError, true},
      {evtBandwidthBadConfig, CBandwidthTestResults::eError, true},
      {evtBandwidthStopped, CBandwidthTestResults::eStoppedByUser, false},
  };
  // One results object serves all the cases, so the run number in the record rises from 0 by one
  // with each Start.
  uint32_t nRun = 0;
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nSignal);
    sender.sent.clear();
    results.Start(CTime(2026, 12, 13, 10, 0, 0), 0);
    const uint32_t nChange = results.OnSignal(c.nSignal, TBandwidthSignalData(), 10);
    EXPECT_EQ(c.bShowError, (nChange & CBandwidthTestResults::eChangeShowError) != 0);
    // The stop that follows a failure neither changes nor resends it.
    EXPECT_EQ(uint32_t(CBandwidthTestResults::eChangeNone),
              results.OnSignal(evtBandwidthStopped, TBandwidthSignalData(), 20));
    EXPECT_EQ(c.eResult, results.Result());
    ASSERT_EQ(1u, sender.sent.size());
    EXPECT_EQ(c.eResult, sender.sent[0].nState);
    EXPECT_EQ(nRun++, sender.sent[0].nValue2) << "each start is a new run";
    // No upload finished in these runs, so the rate is still -1, seen here as unsigned.
    EXPECT_EQ(uint32_t(-1), sender.sent[0].nFirstRate) << "not measured";
  }
}

}  // namespace
