// What the bandwidth test page makes of the test's signals: the speeds, the
// voice test's progress, the best WAN's delay and loss, the rating of one to
// five marks, the run's result and the statistics record for the operator.
// The record goes out once a run, with the run's first result.
#pragma once

#include <cstdint>

#include "afx/afxtime.h"
#include "options/bandwidth_test.h"
#include "signalling/ie_values.h"

typedef Zel::Ng::Signalling::TSignalingValues::IEBandwidthStatsV1 TBandwidthStats;

class IBandwidthStatsSender {
 public:
  virtual void SendBandwidthStats(const TBandwidthStats& stats) = 0;

 protected:
  ~IBandwidthStatsSender() = default;
};

class CBandwidthTestResults {
 public:
  enum EResult { eRunning, eStoppedByUser, eFinished, eError, eUploadFailed, eDownloadFailed, eWanFailed };
  // What a signal changed, for the page to show.
  enum EChange {
    eChangeNone = 0,
    eChangeUpload = 1,
    eChangeDownload = 2,
    eChangeVoice = 4,
    eChangeWan = 8,
    eChangeRating = 16,
    eChangeEnded = 32,      // the run has its result; the statistics went out
    eChangeShowError = 64,  // tell the user the test failed
  };

  // Mode 1: the stand-alone host; 2: the getting-started wizard.
  CBandwidthTestResults(IBandwidthStatsSender* pSender, uint32_t nMode);

  // A new run.
  void Start(const CTime& now, uint32_t nTickMs);
  // The page's results forgotten (going back to the page).
  void ForgetResults();
  // Returns EChange bits.
  uint32_t OnSignal(int nSignal, const TBandwidthSignalData& data, uint32_t nTickMs);

  EResult Result() const { return m_eResult; }
  int Rating() const { return m_nRating; }
  int32_t UploadKbps() const { return m_nUploadKbps; }
  int32_t DownloadKbps() const { return m_nDownloadKbps; }
  int32_t UploadPercent() const { return m_nUploadPercent; }
  int32_t DownloadPercent() const { return m_nDownloadPercent; }
  int32_t VoicePercent() const { return m_nVoicePercent; }
  int32_t NetworkDelayMs() const { return m_nNetworkDelay; }
  int32_t LostPackets() const { return m_nLostPackets; }
  const TBandwidthStats& Stats() const { return m_stats; }
  bool IsSucceeded() const { return m_eResult == eFinished; }
  bool IsFailed() const { return m_eResult != eRunning && m_eResult != eFinished; }

  // Kilobits per second of a rate in bytes per second, as the page shows it.
  static int32_t Kbps(int32_t nBytesPerSecond) { return nBytesPerSecond / 1000 * 8; }

 private:
  uint32_t End(EResult eResult, uint32_t nTickMs);

  IBandwidthStatsSender* m_pSender;
  TBandwidthStats m_stats;
  EResult m_eResult = eRunning;
  bool m_bSent = false;
  int m_nRating = -1;
  int32_t m_nUploadKbps = -1;
  int32_t m_nDownloadKbps = -1;
  int32_t m_nNetworkDelay = -1;
  int32_t m_nLostPackets = -1;
  int32_t m_nUploadPercent = 0;
  int32_t m_nDownloadPercent = 0;
  int32_t m_nVoicePercent = 0;
  int32_t m_anThresholds[4] = {0, 0, 0, 0};  // Q UPLOAD, Q DOWNLOAD, Q DELAY, Q LOSS
  uint32_t m_nStartTickMs = 0;
};
