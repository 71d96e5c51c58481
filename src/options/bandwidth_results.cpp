/*
 * Reduces the test's stream of signals to the numbers the page shows, one result per run and one
 * statistics record. Start opens a run and clears the last one's numbers; OnSignal stores a
 * signal's values in the members and in the record and returns bits for what changed; End closes
 * the run at the first final signal and sends the record. Time and ticks come in as arguments, so
 * the class reads no clock itself.
 */
#include "options/bandwidth_results.h"

#include <algorithm>

CBandwidthTestResults::CBandwidthTestResults(IBandwidthStatsSender* pSender, uint32_t nMode) : m_pSender(pSender) {
  m_stats.nValue1 = uint16_t(nMode);
  m_stats.nValue2 = 0xFFFFFFFFu;  // the first run is number 0
}

void CBandwidthTestResults::Start(const CTime& now, uint32_t nTickMs) {
  m_eResult = eRunning;
  m_bSent = false;
  // The unsigned count wraps from 0xFFFFFFFF to 0 on the first run; the second run gets 1.
  ++m_stats.nValue2;
  m_stats.nState = eRunning;
  m_stats.time.SetTime(now);
  // Stays in the record when the run ends before the rate has been measured.
  m_stats.nFirstRate = 0xFFFFFFFFu;
  m_stats.nSecondRate = 0xFFFFFFFFu;
  m_stats.nCount = 0;
  // evtBandwidthConnected appends to this text, so it has to start empty.
  m_stats.strText.Empty();
  m_stats.strNumberText.Empty();
  m_stats.nDurationMs = 0;
  ForgetResults();
  m_nStartTickMs = nTickMs;
}

void CBandwidthTestResults::ForgetResults() {
  m_nUploadKbps = m_nDownloadKbps = m_nNetworkDelay = m_nLostPackets = -1;
  m_nRating = -1;
  m_nUploadPercent = m_nDownloadPercent = m_nVoicePercent = 0;
}

uint32_t CBandwidthTestResults::OnSignal(int nSignal, const TBandwidthSignalData& data, uint32_t nTickMs) {
  // The meaning of the words depends on the signal: word 0 is a percentage for progress, word 1 a
  // rate in bytes per second for a finished transfer but the number of entries for the WAN
  // results.
  const int32_t* an = data.anWord;
  switch (nSignal) {
    case evtBandwidthUploadFailed:
      return End(eUploadFailed, nTickMs);
    case evtBandwidthDownloadFailed:
      return End(eDownloadFailed, nTickMs);
    case evtBandwidthWanFailed:
      return End(eWanFailed, nTickMs);
    case evtBandwidthStopped:
      return End(eStoppedByUser, nTickMs);
    case evtBandwidthNotInitialised:
    case evtBandwidthDnsFailed:
    case evtBandwidthConnectFailed:
    case evtBandwidthBadConfig:
      return End(eError, nTickMs);
    case evtBandwidthUploadProgress:
    case evtBandwidthUploadFinished:
      m_nUploadPercent = nSignal == evtBandwidthUploadFinished ? 100 : an[0];
      if (nSignal == evtBandwidthUploadFinished) {
        m_nUploadKbps = Kbps(an[1]);
        m_stats.nFirstRate = uint32_t(m_nUploadKbps);
      }
      return eChangeUpload;
    case evtBandwidthDownloadProgress:
    case evtBandwidthDownloadFinished:
      m_nDownloadPercent = nSignal == evtBandwidthDownloadFinished ? 100 : an[0];
      if (nSignal == evtBandwidthDownloadFinished) {
        m_nDownloadKbps = Kbps(an[1]);
        m_stats.nSecondRate = uint32_t(m_nDownloadKbps);
      }
      return eChangeDownload;
    case evtBandwidthWanProgress:
      m_nVoicePercent = an[0];
      return eChangeVoice;
    case evtBandwidthWanResults: {
      const uint32_t nCount = an[1] > 0 ? uint32_t(an[1]) : 0;
      m_stats.nCount = nCount;
      // Keeps the loop within the record's entry table when more WANs are reported than it holds.
      const uint32_t nCopied = std::min<uint32_t>(nCount, Zel::Ng::Signalling::kMaxBandwidthEntries);
      for (uint32_t i = 0; i < nCopied && data.pWanResults; ++i) {
        const TWanResult& r = data.pWanResults[i];
        uint32_t* pEntry = m_stats.aanEntries[i];
        pEntry[0] = r.nWan;
        pEntry[1] = r.nMinLatencyMs;
        pEntry[2] = r.nMaxLatencyMs;
        pEntry[3] = r.nAvgLatencyMs;
        pEntry[4] = r.nLost;
        pEntry[5] = r.nLossPercent;
      }
      if (nCount && data.pWanResults) {
        m_nNetworkDelay = int32_t(data.pWanResults[0].nAvgLatencyMs);
        m_nLostPackets = int32_t(data.pWanResults[0].nLost);
      } else {
        m_nNetworkDelay = m_nLostPackets = -1;
      }
      return eChangeWan;
    }
    case evtBandwidthThresholds:
      std::copy(an, an + 4, m_anThresholds);
      return eChangeNone;
    case evtBandwidthConnected:
      m_stats.strText += data.szText;
      return eChangeNone;
    case evtBandwidthWanServer:
      m_stats.strNumberText.Format("%d", an[25]);
      return eChangeNone;
    case evtBandwidthFinished:
      // A finished run earns one mark, and each limit met adds one; a value equal to its limit
      // adds none. Speeds of 800 and 1200 against 500 and 1000, a delay of 40 against 50 and 2
      // lost packets against 2 give 1 + 1 + 1 + 1 + 0 = 4.
      m_nRating = 1 + (m_nUploadKbps > m_anThresholds[0]) + (m_nDownloadKbps > m_anThresholds[1]) +
                  (m_nNetworkDelay >= 0 && m_nNetworkDelay < m_anThresholds[2]) +
                  (m_nLostPackets >= 0 && m_nLostPackets < m_anThresholds[3]);
      return eChangeRating | End(eFinished, nTickMs);
    default:
      return eChangeNone;
  }
}

uint32_t CBandwidthTestResults::End(EResult eResult, uint32_t nTickMs) {
  // The first result of a run is its result; what follows it (the stop
  // after a failure) changes nothing and sends nothing again.
  if (m_bSent) return eChangeNone;
  m_eResult = eResult;
  m_stats.nState = uint16_t(eResult);
  // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x100 gives
  // 512 ms.
  m_stats.nDurationMs = nTickMs - m_nStartTickMs;
  m_bSent = true;
  if (m_pSender) m_pSender->SendBandwidthStats(m_stats);
  uint32_t nChange = eChangeEnded;
  if (eResult != eStoppedByUser && eResult != eFinished) nChange |= eChangeShowError;
  return nChange;
}
