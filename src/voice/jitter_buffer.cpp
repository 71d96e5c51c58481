#include "voice/jitter_buffer.h"

#include <cmath>
#include <cstring>

#include "base/zelbase.h"
#include "dsp/core/memory.h"
#include "voice/jitter_buffer_playout.h"

namespace {

enum EThreshold { eT09 = 0, eT11 = 1, eT07 = 2, eT2 = 3, eT03 = 4, eT3 = 5 };
constexpr int kStretchSamples = 8000;

// Cuts a frame to nTarget samples where the time-scale modification found
// no period to take out (speech whose pitch period is long against the
// frame): the middle of the frame fades across the cut over a third of the
// target, so the frame stays continuous.
void CutToLength(int16_t* p, int& n, int nTarget) {
  const int nCut = n - nTarget;
  const int nOverlap = nTarget / 3;
  if (nCut <= 0 || nOverlap <= 0) return;
  const int nStart = (nTarget - nOverlap) / 2;
  for (int i = 0; i < nOverlap; ++i) {
    const float w = float(i + 1) / float(nOverlap + 1);
    p[nStart + i] = int16_t(float(p[nStart + i]) * (1.0f - w) + float(p[nStart + nCut + i]) * w);
  }
  memmove(p + nStart + nOverlap, p + nStart + nCut + nOverlap, size_t(n - nStart - nCut - nOverlap) * 2);
  n = nTarget;
}

}  // namespace

CJitterBuffer::CJitterBuffer(ITickSource* pTicks, IJitterBufferRunner* pRunner)
    : m_pTicks(pTicks ? pTicks : &MultimediaTickSource()),
      m_arrival(pTicks),
      m_clock(pTicks),
      m_pRunner(pRunner),
      m_linkQuality(pTicks) {
  // The buffer's trace lines are read against each other in milliseconds.
  SetTraceMillisecondStamps(true);
  if (!m_pRunner) {
    m_pRunner = CreateJitterBufferRunner();
    m_bOwnRunner = m_pRunner != nullptr;
  }
  m_pStretch = ippsMalloc_16s(kStretchSamples);
}

CJitterBuffer::~CJitterBuffer() {
  Stop();
  if (m_bOwnRunner) delete m_pRunner;
  ippsFree(m_pStretch);
}

bool CJitterBuffer::Init(CZelBase* pLog, CSyncObject* pFrameLock, CJitterBufferPlayout* pPlayout, int nTraceColumn,
                         int nSampleRate, int nBitsPerSample, int nFrameBytes, int nMinimumBufferBase,
                         int nOverheadBase) {
  m_pLog = pLog;
  m_pFrameLock = pFrameLock;
  m_pPlayout = pPlayout;
  m_nTraceColumn = nTraceColumn;
  m_nSampleRate = nSampleRate;
  if (nFrameBytes > 2 * TPacketItem::kMaxSamples) nFrameBytes = 2 * TPacketItem::kMaxSamples;
  m_nFrameBytes = m_nLastSize = m_nInitFrameBytes = nFrameBytes;
  m_nFrameSamples = m_nMaxSamples = nFrameBytes / 2;
  const int nBytesPerMs = nSampleRate * (nBitsPerSample / 8) / 1000;
  m_nShift = nBytesPerMs > 0 ? int(std::log2(double(nBytesPerMs)) + 0.5) : 0;
  const int B20 = 20 << m_nShift, B30 = 30 << m_nShift;
  m_nMode = 1;
  const double afFactors[6] = {0.9, 1.1, 0.7, 2.0, 0.3, 3.0};
  for (int k = 0; k < 6; ++k) {
    m_anThresholds[2 * k] = int(afFactors[k] * B20);
    m_anThresholds[2 * k + 1] = int(afFactors[k] * B30);
  }
  m_nMinimumBufferMs = nMinimumBufferBase + 10;
  m_nOverhead = nOverheadBase + 34;
  m_bSmoothStart = true;
  m_bFirstArrival = true;
  m_bSilencePlayed = false;
  m_bFrameSizeKnown = false;
  ResetStatistics();
  if (!m_pStretch || !m_dcFilter.Init(nSampleRate, m_nMaxSamples)) {
    if (m_pLog) m_pLog->Log(SEVERITY_CRITICAL, "CJitterBuffer::Init - Could not init DC filter");
    return false;
  }
  if (!m_delay.Init(pLog)) {
    if (m_pLog) m_pLog->Log(SEVERITY_CRITICAL, "CJitterBuffer::Init - Could not init delay estimate");
    m_dcFilter.Free();
    return false;
  }
  m_history.Clear();
  if (!m_concealment.Init(pLog, pPlayout, nTraceColumn, int(B20 / 2 * 0.3), int(B30 / 2 * 0.3), nSampleRate)) {
    if (m_pLog) m_pLog->Log(SEVERITY_CRITICAL, "CJitterBuffer::Init - Could not init concealment");
    m_delay.Free();
    m_dcFilter.Free();
    return false;
  }
  m_nNoHistory = 0;
  m_nHoldOff = 0;
  return Start();
}

bool CJitterBuffer::Start() {
  m_nTimeout = kNoTimeout;
  m_nExtra = 0;
  m_nExpected = 0xFFFF;
  m_nLastSeq = 0;
  m_nPreviousSeq = 10;
  m_bLettingGo = false;
  if (!m_pRunner) {
    if (m_pLog) m_pLog->Log(SEVERITY_CRITICAL, "CJitterBuffer::Start - Could not start thread [%s]", "no thread");
    return false;
  }
  return m_pRunner->Start(*this);
}

void CJitterBuffer::StopThread() {
  if (m_pRunner && m_pRunner->IsRunning()) m_pRunner->StopThread();
}

void CJitterBuffer::Stop() {
  StopThread();
  m_delay.Reset();
  m_delay.Free();
  m_concealment.Free();
  m_dcFilter.Free();
  m_linkQuality.Reset();
}

void CJitterBuffer::ResetPlayout() {
  m_bSmoothStart = true;
  m_bFirstArrival = true;
  m_bSilencePlayed = false;
  m_bFrameSizeKnown = false;
  m_bLettingGo = false;
  m_delay.Reset();
  m_history.Clear();
  m_concealment.Clear();
  ResetStatistics();
}

void CJitterBuffer::ResetStatistics() {
  m_nLate = m_nShrink = m_nStretch = m_nDecisions = m_nSilenceGaps = m_nReceived = m_nLost = 0;
  m_nBytesReceived = 0;
  m_nFirstPacketSeconds = 0;
  m_linkQuality.Reset();
}

void CJitterBuffer::Put(const int16_t* pSamples, int nBytes, uint16_t nSequence, int nPayloadLength) {
  TPacketItem item;
  int nCount = nBytes > 0 ? nBytes / 2 : 0;
  if (nCount > TPacketItem::kMaxSamples) nCount = TPacketItem::kMaxSamples;  // a slot holds no more
  if (nCount > 0) memcpy(item.asSamples, pSamples, size_t(nCount) * 2);
  item.nSampleCount = nCount;
  item.nPayloadLength = nPayloadLength;
  item.nSequence = nSequence;
  item.nReserved = 0;
  m_dcFilter.Filter(item.asSamples, nCount);
  m_linkQuality.OnPacket();
  if (m_bFirstArrival) {
    m_bFirstArrival = false;
    item.nArrivalDeltaUs = 0;
    m_arrival.Restart();
  } else {
    const uint64_t nUs = m_arrival.GetElapsedMsAndRestart() * 1000;
    item.nArrivalDeltaUs = nUs > 1000000 ? 1000000 : uint32_t(nUs);
  }
  if (!m_pRunner || m_pRunner->GetQueuedCount() >= 3) return;  // a burst: the frame is dropped
  m_pRunner->Put(item);
}

void CJitterBuffer::GetStatistics(TJitterStatistics& stats) {
  const int nFrameMs = m_nFrameBytes ? FrameMsOf(m_nFrameSamples) : 0;
  stats.nDelayEstimateMs = int32_t(m_delay.GetDelayMs()) - nFrameMs;
  stats.nFilteredDelayMs = int32_t(m_delay.GetFilteredMs()) - nFrameMs;
  stats.nLate = m_nLate;
  stats.nStretch = m_nStretch;
  stats.nShrink = m_nShrink;
  stats.nPlayoutDecisions = m_nDecisions;
  stats.nReceived = m_nReceived;
  stats.nBytesReceived = m_nBytesReceived;
  stats.nLost = m_nLost;
  uint64_t nSeconds = m_nFirstPacketSeconds ? NowSeconds() - m_nFirstPacketSeconds : 0;
  if (nSeconds == 0) nSeconds = 1;
  stats.nReceiveRate = uint32_t(m_nBytesReceived / (nSeconds * 128));
  stats.nSilenceGaps = m_nSilenceGaps;
  stats.nLinkQuality = m_linkQuality.GetLevel();
}

void CJitterBuffer::GetStreamStatistics(int nSpeakerBufferedBytes, TConferenceStreamStatistics& statistics) {
  TJitterStatistics jitter{};
  GetStatistics(jitter);
  statistics.nSpeakerBufferMs = uint32_t(BytesToMs(nSpeakerBufferedBytes));
  statistics.nDelayEstimateMs = jitter.nDelayEstimateMs;
  statistics.nFilteredDelayMs = jitter.nFilteredDelayMs;
  statistics.nLatePackets = jitter.nLate;
  statistics.nStretch = jitter.nStretch;
  statistics.nShrink = jitter.nShrink;
  statistics.nPlayoutDecisions = jitter.nPlayoutDecisions;
  statistics.nPacketsReceived = jitter.nReceived;
  statistics.nBytesReceived = jitter.nBytesReceived;
  statistics.nPacketsLost = jitter.nLost;
  statistics.nReceiveRate = jitter.nReceiveRate;
  statistics.nSilenceGaps = jitter.nSilenceGaps;
  statistics.nLinkQuality = jitter.nLinkQuality;
}

// The duration of a frame: one of the engine's own frame lengths by its
// sample count (so 441 samples at 22,050 Hz read as 20 ms), any other
// length through the byte shift.
int CJitterBuffer::FrameMsOf(int nSamples) const {
  if (m_nSampleRate > 0) {
    if (nSamples == m_nSampleRate / 50) return 20;
    if (nSamples == m_nSampleRate / 50 * 3 / 2) return 30;
  }
  return BytesToMs(2 * nSamples);
}

uint32_t CJitterBuffer::BeginTurn() {
  // A wait without limit stays one; a finite wait grows by the time the
  // last frame came early.
  if (m_nExtra > 0) {
    if (m_nTimeout != kNoTimeout && m_nTimeout > m_nExtra) m_nTimeout += m_nExtra;
    m_nExtra = 0;
  }
  m_nTurnStart = m_pTicks->GetTickMs();
  return m_nTimeout;
}

// A time-out is the loss of the expected frame, concealed from the two
// frames before it. The expected number stays (a late frame is still taken
// in order), so a run of time-outs finds the same two frames every time:
// that bridges a short gap in the far end's frames, but drawn out for as
// long as nothing came, a far end that stopped sending left the speaker
// buzzing with its last frames. Past kConcealedGapMs without a frame the
// speaker is kept at its target with silence instead.
void CJitterBuffer::OnTimeout() {
  if (m_pTicks->GetTickMs() - m_nLastFrameMs > kConcealedGapMs)
    m_nTimeout = PlaySilenceForGap();
  else
    m_nTimeout = HandlePacket(m_nExpected, eLost);
}

uint32_t CJitterBuffer::PlaySilenceForGap() {
  uint32_t nSpk = m_pPlayout ? m_pPlayout->GetBufferedBytes() : 0;
  // As far as a loss concealed is drawn out: a frame above the target
  // range's top.
  const uint32_t nFilled = FillWithSilence(nSpk, uint32_t(TargetLow(m_delay.GetFilteredMs()) + 2 * m_nFrameBytes));
  if (nFilled != nSpk) {
    // The next frame that comes is merged into the silence.
    m_concealment.SetAfterLoss(true);
    m_bSilencePlayed = true;
  }
  return TimeoutFor(nFilled);
}

uint32_t CJitterBuffer::FillWithSilence(uint32_t nSpeakerBytes, uint32_t nFill) {
  const int N = m_nFrameSamples;
  while (N > 0 && nSpeakerBytes < nFill) {
    m_concealment.PlaySilenceFrame(N);
    nSpeakerBytes += uint32_t(2 * N);
  }
  return nSpeakerBytes;
}

void CJitterBuffer::OnItem(TPacketItem& item) {
  const uint16_t nSeq = item.nSequence;
  if (uint16_t(nSeq - m_nLastSeq) == 1 && uint16_t(m_nLastSeq - m_nPreviousSeq) == 1)
    m_delay.AddArrival(item.nArrivalDeltaUs);
  m_nPreviousSeq = m_nLastSeq;
  m_nLastSeq = nSeq;
  ++m_nReceived;
  m_nBytesReceived += uint64_t(item.nPayloadLength + m_nOverhead);
  if (m_nFirstPacketSeconds == 0) m_nFirstPacketSeconds = NowSeconds();
  const int nWords = item.nSampleCount < m_nMaxSamples ? item.nSampleCount : m_nMaxSamples;
  if (!m_bFrameSizeKnown) {
    m_nFrameSamples = nWords;
    m_nFrameBytes = 2 * nWords;
    m_bFrameSizeKnown = true;
  }
  if (nWords != m_nFrameSamples) {
    if (m_pLog)
      m_pLog->Log(SEVERITY_MAJOR, "CJitterBuffer::HandlePacket - Received a packet with size %d words expected %d words",
                  nWords, m_nFrameSamples);
    return;
  }
  if (m_nLastSize != m_nFrameSamples) {
    m_nLastSize = m_nFrameSamples;
    const int nMs = FrameMsOf(m_nFrameSamples);
    if (nMs == 20) m_nMode = 0;
    if (nMs == 30) m_nMode = 1;
  }
  const uint32_t nFrameUs = uint32_t(FrameMsOf(m_nFrameSamples)) * 1000;
  if (m_nTimeout == kNoTimeout) {  // the first frame after a start or a restart
    m_nExpected = nSeq;
    m_history.Add(item);
    m_nTimeout = HandlePacket(nSeq, eValid);
    m_nExpected = uint16_t(nSeq + 1);
    return;
  }
  if (nSeq == m_nExpected) {
    if (item.nArrivalDeltaUs < nFrameUs) m_nExtra = (nFrameUs - item.nArrivalDeltaUs) / 1000;
    m_history.Add(item);
    m_nTimeout = HandlePacket(nSeq, eValid);
    m_nExpected = uint16_t(nSeq + 1);
    return;
  }
  for (int k = 1; k <= 8; ++k) {
    if (nSeq == uint16_t(m_nExpected - k)) {  // late: its turn has passed
      ++m_nLate;
      m_linkQuality.AddLost(1);
      const uint32_t nElapsed = m_pTicks->GetTickMs() - m_nTurnStart;
      if (m_nTimeout != kNoTimeout) m_nTimeout = m_nTimeout > nElapsed ? m_nTimeout - nElapsed : 0;
      return;
    }
    if (nSeq == uint16_t(m_nExpected + k)) {  // k frames lost before it
      m_linkQuality.AddLost(k);
      for (int i = 0; i < k; ++i)
        if (nFrameUs < item.nArrivalDeltaUs) item.nArrivalDeltaUs -= nFrameUs;
      m_history.Add(item);
      for (uint16_t s = m_nExpected; s != nSeq; ++s) m_nTimeout = HandlePacket(s, eLost);
      m_nLost += uint32_t(k);
      m_nTimeout = HandlePacket(nSeq, eValid);
      m_nExpected = uint16_t(nSeq + 1);
      return;
    }
  }
  m_nTimeout = kNoTimeout;  // too far off: the next frame restarts the sequence
}

int CJitterBuffer::TargetLow(uint32_t nFilteredMs) const {
  const int nFromDelay = MsToBytes(int(nFilteredMs)) - m_nFrameBytes;
  return MsToBytes(m_nMinimumBufferMs) > nFromDelay ? MsToBytes(m_nMinimumBufferMs) : nFromDelay;
}

uint32_t CJitterBuffer::TimeoutFor(uint32_t nSpeakerBytes) const {
  const uint32_t b = uint32_t(BytesToMs(int(nSpeakerBytes)));
  return b > uint32_t(m_nMinimumBufferMs) ? b - uint32_t(m_nMinimumBufferMs) : 1;
}

void CJitterBuffer::ClampWanted(int& nWant) const {
  if (Threshold(eT09) < nWant && nWant < Threshold(eT11))
    nWant = m_nFrameBytes;
  else if (nWant > Threshold(eT2))
    nWant = Threshold(eT2);
  else if (nWant < Threshold(eT07))
    nWant = Threshold(eT07);
}

void CJitterBuffer::DecideStretch(int nWant, bool bFarAbove, int& nFrom, int& nTo) {
  const int N = m_nFrameSamples;
  // More than a frame above the target range, every frame is shrunk: a
  // speaker that stalls loses more time than one frame in eight can win
  // back, and what it holds is heard as delay.
  if (bFarAbove && nWant < N) m_nHoldOff = 7;
  if (nWant > N) {
    nFrom = nWant;
    nTo = Threshold(eT3);
    ++m_nStretch;
    ++m_nDecisions;
    ++m_nHoldOff;
  } else if (nWant < N) {
    if (m_nHoldOff < 7) {
      nFrom = nTo = N;
      ++m_nHoldOff;
    } else {
      nFrom = Threshold(eT03);
      nTo = nWant;
      ++m_nShrink;
      ++m_nDecisions;
      m_nHoldOff = 0;
    }
  } else {
    nFrom = nTo = N;
    ++m_nHoldOff;
    ++m_nDecisions;
  }
}

// The frame that begins a let-go plays its first half and keeps the second
// back; the frames after it are dropped whole until the speaker is back
// within half the margin, and the first frame played again is merged into
// the half kept back, as a frame after a loss is: the seam is a join the
// concealment chose, and what plays keeps its level.
bool CJitterBuffer::LetGo(const TPacketItem& P, int nSpeakerBytes, int nTargetHigh) {
  const int nAbove = nSpeakerBytes - nTargetHigh;
  if (!m_bLettingGo) {
    if (nAbove <= MsToBytes(kLetGoAboveMs)) return false;
    m_bLettingGo = true;
    if (m_pLog)
      m_pLog->Log(SEVERITY_MINOR, "CJitterBuffer::HandlePacket - Letting frames go, speaker buffer at %d ms",
                  BytesToMs(nSpeakerBytes));
    m_concealment.AppendAndPartlyPlayout(P.asSamples, P.nSampleCount, P.nSampleCount / 2);
    m_concealment.SetAfterLoss(true);
  } else if (nAbove <= MsToBytes(kLetGoAboveMs / 2)) {
    m_bLettingGo = false;
    return false;
  }
  ++m_nShrink;
  ++m_nDecisions;
  return true;
}

void CJitterBuffer::Play(const int16_t* pSamples, int n) {
  if (m_concealment.IsAfterLoss()) {
    m_concealment.AppendAndPlayout(pSamples, n);
    m_concealment.SetAfterLoss(false);
  } else {
    m_concealment.Playout(pSamples, n);
  }
}

// Neither frame before this one is kept: the last match is repeated (three
// times at most in a row), then the speaker is filled with silence.
uint32_t CJitterBuffer::PlayWithoutHistory(uint32_t nSpeakerBytes) {
  ++m_nNoHistory;
  const TPacketItem* pLast = m_history.GetLastMatch();
  if (m_nNoHistory < 4 && pLast) {
    m_concealment.AppendAndPartlyPlayout(pLast->asSamples, pLast->nSampleCount, int(pLast->nSampleCount * 0.7));
    return TimeoutFor(nSpeakerBytes);
  }
  m_bSilencePlayed = true;
  return TimeoutFor(FillWithSilence(nSpeakerBytes, uint32_t(MsToBytes(m_nMinimumBufferMs + 100))));
}

uint32_t CJitterBuffer::HandlePacket(uint16_t nSequence, bool bValid) {
  const int F = m_nFrameBytes;
  const int N = m_nFrameSamples;
  const uint32_t nSpk = m_pPlayout ? m_pPlayout->GetBufferedBytes() : 0;
  const int spk = int(nSpk > 0x7FFFFFFF ? 0x7FFFFFFF : nSpk);
  const uint32_t nFilteredMs = m_delay.GetFilteredMs();
  m_linkQuality.SetDelay(nFilteredMs);
  const int lo = TargetLow(nFilteredMs);
  const int hi = lo + F;
  const TPacketItem* P = m_history.FindPrev(nSequence);
  const TPacketItem* Q = m_history.FindPrev2(nSequence);
  if (bValid) m_nLastFrameMs = m_pTicks->GetTickMs();

  if (bValid && m_bSmoothStart) {
    m_bSmoothStart = false;
    const int a = MsToBytes(m_nMinimumBufferMs + 40);
    m_concealment.PlaySilence(a, a - MsToBytes(20));
    return kNoTimeout;
  }
  if (bValid) {
    if (P) {
      m_concealment.SetMode(FrameMsOf(P->nSampleCount));
      if (m_nNoHistory > 4) m_concealment.PlaySilence(MsToBytes(20), MsToBytes(10));
      m_nNoHistory = 0;
      if (Q) {
        if (LetGo(*P, spk, hi)) return TimeoutFor(nSpk);
        int nWant = F;
        if (spk < lo) nWant += (lo - spk) / 2;
        if (spk > hi) nWant -= (spk - hi) >> 1;
        ClampWanted(nWant);
        nWant /= 2;
        int nFrom = 0, nTo = 0;
        const bool bFarAbove = spk > hi + F;
        DecideStretch(nWant, bFarAbove, nFrom, nTo);
        int nLength = 0;
        if (nFrom == nTo) {
          Play(P->asSamples, N);
        } else if (m_concealment.Stretch(P->asSamples, P->nSampleCount, Q->asSamples, Q->nSampleCount, m_pStretch,
                                         &nLength, nFrom, nTo)) {
          // Far above the target a shrink that found nothing to take out
          // still takes it out.
          if (bFarAbove && nTo < N && nLength > nTo) CutToLength(m_pStretch, nLength, nTo);
          Play(m_pStretch, nLength);
        } else {
          if (m_pLog) m_pLog->Log(SEVERITY_MAJOR, "CJitterBuffer::HandlePacket - Stretch operation failed on minus1 buffer");
          Play(P->asSamples, N);
        }
      } else {
        int nLength = 0;
        m_concealment.Expand1dot3(P->asSamples, P->nSampleCount, m_pStretch, &nLength);
        Play(m_pStretch, nLength);
      }
    } else if (Q) {
      m_concealment.AppendAndPartlyPlayout(Q->asSamples, Q->nSampleCount, int(Q->nSampleCount * 0.7));
    } else {
      return PlayWithoutHistory(nSpk);
    }
    if (m_bSilencePlayed) {
      if (m_nReceived > 100) ++m_nSilenceGaps;
      m_bSilencePlayed = false;
    }
    return TimeoutFor(nSpk);
  }

  if (P && Q) {
    int nWant = spk < hi ? F + hi : F;
    m_concealment.SetAfterLoss(true);
    if (nWant > F) {
      ClampWanted(nWant);
      nWant /= 2;
      int nFrom = 0, nTo = 0;
      DecideStretch(nWant, false, nFrom, nTo);
      int n = 0;
      if (!m_concealment.Stretch(P->asSamples, P->nSampleCount, Q->asSamples, Q->nSampleCount, m_pStretch, &n, nFrom,
                                 nTo)) {
        n = N;
        memcpy(m_pStretch, P->asSamples, size_t(N) * 2);
        if (m_pLog)
          m_pLog->Log(SEVERITY_MAJOR,
                      "CJitterBuffer::HandlePacket -> CJitterBuffer::HandlePacket - Stretch operation failed on minus1 buffer");
      }
      m_concealment.AppendAndPartlyPlayout(m_pStretch, n, n > 2 * N ? n - MsToBytes(5) : N);
    } else {
      m_concealment.AppendAndPartlyPlayout(P->asSamples, P->nSampleCount, P->nSampleCount / 2);
    }
    return TimeoutFor(nSpk);
  }
  if (P) {
    int nWant = F;
    if (spk < hi) nWant += (hi - spk) / 2;
    m_concealment.AppendAndPartlyPlayout(P->asSamples, P->nSampleCount, P->nSampleCount / 2);
    if (nWant >= 2 * F) m_concealment.AppendAndPartlyPlayout(P->asSamples, P->nSampleCount, P->nSampleCount / 2);
    return TimeoutFor(nSpk);
  }
  if (Q) {
    const int nPlay = int(Q->nSampleCount * 0.7);
    m_concealment.AppendAndPartlyPlayout(Q->asSamples, Q->nSampleCount, nPlay);
    m_concealment.AppendAndPartlyPlayout(Q->asSamples, Q->nSampleCount, nPlay);
    m_nNoHistory = 0;
    return TimeoutFor(nSpk);
  }
  return PlayWithoutHistory(nSpk);
}
