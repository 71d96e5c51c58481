// CWavePosPrediction: where a wave-out device is playing at any moment on
// the engine's 100 ns clock. The device's byte position advances in coarse
// steps; sampled every 20 ms, each step's moment is taken as the midpoint
// between the sample that saw it and the one before, and from that
// reference the position is extrapolated at the nominal byte rate. The
// samples also feed a rate estimator that measures the device clock.
//
// TByteCounter turns the system's 32-bit byte counter into a 64-bit one by
// counting its wraps.
//
// The sampling thread writes and the engine's threads read; the reference
// is published under a short lock of its own, so a reader never mixes the
// time of one sample with the position of another.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/msclock.h"
#include "os/os.h"
#include "voice/devices/done_notices.h"
#include "voice/devices/notice_grid.h"
#include "voice/devices/rate_estimator.h"

class CZelBase;

struct TByteCounter {
  uint32_t nLastRaw = 0;
  uint64_t nWrapOffset = 0;  // its high half counts the wraps
  // The 64-bit position of a raw reading; true when it wrapped: it fell
  // below the last one from above 2^31 to a value with its top bit clear.
  bool Feed(uint32_t nRaw, uint64_t& nPosition);
  void Reset() { nLastRaw = 0, nWrapOffset = 0; }
};

// TPositionStep learns the step a device's reported position moves in: the
// greatest common divisor of its moves, taken afresh over each kMoves of
// them. A window whose moves were all of one size shows no step (a device
// read at an exact period moves by the same amount every time) and leaves
// the last one learnt; one odd move in a window leaves none until the next.
struct TPositionStep {
  static constexpr int kMoves = 16;
  uint64_t nStep = 0;  // bytes; 0: none seen
  uint64_t nDivisor = 0;
  uint64_t nSmallest = 0;
  uint64_t nLargest = 0;
  int nMoves = 0;
  void Add(uint64_t nMove);
  void Reset() { *this = TPositionStep(); }
};

class CWavePosPrediction {
 public:
  explicit CWavePosPrediction(ITickSource* pTicks = nullptr);
  CWavePosPrediction(const CWavePosPrediction&) = delete;
  CWavePosPrediction& operator=(const CWavePosPrediction&) = delete;
  ~CWavePosPrediction() { m_estimator.ReleaseFilters(); }

  // Forgets every sample; positions are bytes of 16-bit mono at the rate.
  void Reset(int nSampleRate, CZelBase* pLog);
  // One sample of the device's raw byte position, taken at nNow (100 ns).
  void TakeSample(uint64_t nNow, uint32_t nRaw) { Take(nNow, nNow, nRaw); }
  // One read of the raw byte position between two reads of the clock
  // (100 ns): it holds for some moment between them, taken as the middle.
  // With the finer time of the same reads (nFineBefore, nFineAfter: 100 ns
  // of the tick source's finer clock), the stalls are timed by that: timed
  // by whole milliseconds, each stall's count was off by up to a
  // millisecond (8 samples at 8 kHz), which moved the echo under the
  // canceller's filter at every stall.
  // A read the machine put aside between the two for more than
  // kMaxReadSpan is left out (unless none was taken for kMaxReadGap): its
  // moment is known no better than half that span, and a position stamped
  // milliseconds early or late is counted as a stall, then taken back only
  // in part, which left the count growing (and the engine's reader falling
  // behind) on a device that never stalled.
  void TakeRead(uint64_t nBefore, uint64_t nAfter, uint32_t nRaw) { TakeRead(nBefore, nAfter, nRaw, nBefore, nAfter); }
  void TakeRead(uint64_t nBefore, uint64_t nAfter, uint32_t nRaw, uint64_t nFineBefore, uint64_t nFineAfter);
  static constexpr uint64_t kMaxReadSpan = 20000;   // 2 ms
  static constexpr uint64_t kMaxReadGap = 2000000;  // 200 ms
  // Reads left out since the reset.
  uint32_t GetReadsLeftOut() const { return m_nReadsLeftOut.load(); }
  // The position in samples at nTime (0: now), never beyond nLimitBytes / 2;
  // 0 before two distinct positions were sampled.
  uint64_t PredictPosition(uint64_t nLimitBytes, uint64_t nTime);
  bool GetClockRatio(double& fRatio) const { return m_estimator.GetRatio(fRatio); }
  // Bytes of the stream the device did not play while it stood still, since
  // the reset: each new reference that falls more than 5 ms behind where
  // the previous one predicted it, beyond the device's own drift, adds its
  // lag, and so do the references just before and after it, once the one
  // after it came (see CountStall). A device that drifts never comes near.
  // As the references after a stall come in, its length is measured again
  // between the line of those before it and the line of those after it
  // (see RefineStall): the sum may then go up or down by what the first
  // count missed. On a device whose position moves in steps of 5 ms or
  // more, the lines are the reads' tops instead (see MeasureByTops), and a
  // stall first counted at less than a step beyond the threshold waits for
  // the reads after it to show it (see BeginTops).
  uint64_t GetStalledBytes() const { return m_nStalledBytes.load(); }
  // The step the device's position moves in (bytes; 0: none learnt).
  uint64_t GetPositionStep() const { return m_nPositionStep.load(); }
  // A buffer the device handed back as it sounded, read as the end of the
  // next one (nBufferBytes on) at the moment its notice came (see
  // wave_out.h). Such a read is exact when its notice comes on time and
  // lies below the line by as much as it came late, never above it: it is
  // measured as a read of a position that moves in steps of a buffer (the
  // stalls by the reads' tops, a stall beginning only a buffer and 5 ms
  // below the reads before). The buffers are mostly of one size, from which
  // no step is learnt, and on a loaded machine their notices come 5 to 50
  // ms late several times a second: measured from one reference to the
  // next, each notice 5 ms late was a stall beginning (which holds the echo
  // canceller for up to ten frames), and each 10 ms late was counted as a
  // stall that the next late one kept from being measured again.
  // A device that hands its buffers back at the ticks of a mixer period
  // adds to each notice's lateness a term that every short buffer shifts
  // (see CNoticeGrid): it is taken out, and the notices then lie on the
  // line, where a loss of 5 to 10 ms in one step is counted from the two
  // references it splits between.
  void TakeNotice(const TDoneNotice& notice, uint32_t nBufferBytes);
  // The byte position the device last stood still at (0: none yet): the
  // position of the first read that lay more than 5 ms, and more than the
  // device's position step, below the top of the reads before it (see
  // SeeStillness). Exact when a read falls within the stall, as one does
  // for every stall at least one sample period long. A stall counted that
  // no read showed that far behind is shown here as it is counted, at its
  // first read behind.
  uint64_t GetStallPosition() const { return m_nStallPosition.load(); }
  // The stall position last shown that the device was then seen playing on
  // from with nothing counted (0: none): the reads after it came back onto
  // the line before it (see MeasureByTops). A read handed on late lies
  // below the line as far as a stall beginning does; only the reads after
  // it tell the two apart.
  uint64_t GetPlayedOnFrom() const { return m_nPlayedOnFrom.load(); }
  uint64_t Now() { return m_clock.GetTime100ns(); }
  uint64_t FineNow() { return m_clock.GetFineTime100ns(); }

 private:
  struct TReference {
    uint64_t nTime;
    uint64_t nPosition;  // 0: none
    uint64_t nFine;      // nTime on the finer clock, which times the stalls
  };
  // A sample at nNow, at nFine on the finer clock.
  void Take(uint64_t nNow, uint64_t nFine, uint32_t nRaw);

  // The share of a played-through period's lag the drift estimate moves by.
  static constexpr double kDriftGain = 0.05;
  // The most a device's clock is taken to drift from the nominal rate, and
  // the most a played-through reference may lag by per time (its stamps'
  // jitter included) to be learnt from.
  static constexpr double kMaxDrift = 0.05;
  static constexpr double kMaxLagPerTime = 0.2;
  // A period the device played more than 5 ms less in than the time that
  // passed holds a stall: that much, in bytes.
  double StallThreshold() const { return m_fBytesPer100ns.load() * 50000.0; }
  void CountStall(const TReference& previous, const TReference& reference);
  // The references a device played through between two stalls, up to
  // kLineReferences of them (the last ones before a stall, the first ones
  // after it).
  static constexpr int kLineReferences = 4;
  struct TLine {
    TReference aReferences[kLineReferences];
    int nCount = 0;
    void Add(const TReference& reference) {
      if (nCount == kLineReferences) {
        for (int i = 1; i < kLineReferences; ++i) aReferences[i - 1] = aReferences[i];
        --nCount;
      }
      aReferences[nCount++] = reference;
    }
    // The mean of position minus time at the rate: where the line lies.
    double Level(double fBytesPer100ns, uint64_t nOrigin) const;
  };
  // A reference after the last stall played through: it joins the line
  // after it, which measures the stall again.
  void RefineStall(const TReference& reference);
  void Publish();

  // Whether the device stands still: each read's lag below the top of the
  // last kStillReads reads since the device last stood (position less time
  // at its rate). A device whose position moves in steps reports up to a
  // step below where it plays at any read, and 5 ms was less than Wine's
  // 10 ms step: measured from one read to the next, a read that just
  // missed a step was taken for a stall beginning several times a second.
  static constexpr int kStillReads = 8;
  void SeeStillness(uint64_t nFine, uint64_t nPosition);

  // The last reads, for the tops of the lines on either side of a stall
  // on a device that moves in steps.
  struct TRead {
    uint64_t nFine;
    uint64_t nPosition;
  };
  static constexpr int kReadHistory = 16;
  // Reads a top is taken over on either side of a stall, and the reads
  // after it that a stall counted at less than a step beyond the threshold
  // waits for.
  static constexpr int kTopReads = 12;
  static constexpr int kConfirmReads = 3;
  const TRead& ReadAt(uint64_t nIndex) const { return m_aReads[nIndex % kReadHistory]; }
  // The highest position less time at the device's rate over reads
  // [nFrom, nTo), from the origin of the stall in hand.
  double Top(uint64_t nFrom, uint64_t nTo) const;
  void LearnTopDrift(uint64_t nFine, uint64_t nPosition);
  static constexpr int kDriftBlockReads = 6;
  static constexpr double kTopDriftGain = 0.1;
  // The first read behind is nBehind reads back.
  bool BeginTops(uint64_t nBehind);
  void CloseByTops(double fCounted);
  void MeasureByTops();

  CZelBase* m_pLog = nullptr;
  uint64_t m_nLastSampleTime = 0;
  uint64_t m_nLastFine = 0;
  std::atomic<uint32_t> m_nReadsLeftOut{0};
  TByteCounter m_counter;
  uint64_t m_nLastDistinct = 0;
  CMsClock m_clock;
  CRateEstimator m_estimator;
  Zel::Os::CLock m_referenceLock;
  TReference m_reference{0, 0, 0};
  std::atomic<double> m_fBytesPer100ns{48000.0 / 5000000.0};
  std::atomic<uint64_t> m_nStalledBytes{0};
  std::atomic<uint64_t> m_nStallPosition{0};
  // The stall position the device was seen playing on from, and the same
  // while the reference still rests on the read that showed it.
  std::atomic<uint64_t> m_nPlayedOnFrom{0};
  uint64_t m_nPlayedOnPending = 0;
  // Whether the device stands still (since the read that showed it, until
  // its position moves again), where it stood, and the reads since.
  bool m_bStalling = false;
  uint64_t m_nStoodAt = 0;
  TRead m_aStill[kStillReads] = {};
  uint64_t m_nStill = 0;
  uint64_t m_nStillStart = 0;
  // The first read behind of the stall last counted; a count that grows
  // with no start shown near it shows that one.
  uint64_t m_nCountedAt = 0;
  uint64_t m_nPublished = 0;
  // Written by the sampling thread only: the stalled bytes before their
  // rounding; the last reference, while the next may still show a stall
  // began in its period: its lag beyond the drift and its lag per 100 ns;
  // the drift's lag per 100 ns; whether the last reference lay after a
  // stall, and the lags of the stall so far.
  double m_fStalledBytes = 0.0;
  bool m_bPending = false;
  double m_fPendingLag = 0.0;
  double m_fPendingDrift = 0.0;
  double m_fDriftPer100ns = 0.0;
  bool m_bInStall = false;
  double m_fStallBytes = 0.0;
  // The last reference, while the next has yet to show it played through.
  TReference m_pending{0, 0, 0};
  // The lines before and after the last stall, and what it was counted at.
  TLine m_before;
  TLine m_after;
  bool m_bRefining = false;
  double m_fCountedStall = 0.0;
  // The device's position step, and the reads measured against it: the
  // count of reads taken and the first read after the last stall.
  TPositionStep m_step;
  std::atomic<uint64_t> m_nPositionStep{0};
  uint64_t m_nReadStep = 0;
  // The step the stalls are measured by: the reads' own, or the one learnt.
  uint64_t Step() const { return m_nReadStep > m_step.nStep ? m_nReadStep : m_step.nStep; }
  TRead m_aReads[kReadHistory] = {};
  uint64_t m_nReads = 0;
  uint64_t m_nLineStart = 0;
  // A stall measured by the tops: whether it is, the top before it at the
  // rate it was taken at from its first lagging read's time, the first read
  // after it, whether it has ended and whether it waits to be shown, what
  // it is counted at, and where the line before it started.
  struct TTops {
    bool bOn = false;
    bool bClosed = false;
    bool bHeld = false;
    bool bWaited = false;
    uint64_t nOrigin = 0;
    uint64_t nCloseRead = 0;
    uint64_t nLineStart = 0;
    double fBefore = 0.0;
    double fRate = 0.0;
    double fCounted = 0.0;
  };
  TTops m_tops;
  // The stall still being measured when a lag that may be a late step
  // began: it goes on being measured if that lag is let go.
  TTops m_paused;
  // The block of reads in hand (its first read's time, its top at the
  // nominal rate from m_nDriftOrigin, whether no stall began or ended in
  // it), the last block's top and centre, and the drift learnt from them.
  struct TBlock {
    uint64_t nFirst = 0;
    double fTop = 0.0;
    int nReads = 0;
    bool bClean = true;
  };
  TBlock m_block;
  uint64_t m_nDriftOrigin = 0;
  double m_fLastBlockTop = 0.0;
  double m_fLastBlockCentre = 0.0;
  bool m_bLastBlockClean = false;
  double m_fTopDrift = 0.0;
  // The mixer's ticks the done notices come at, whose term is taken out
  // of each notice's time, and whether it was in the last one's.
  CNoticeGrid m_grid;
  bool m_bGridClean = false;
};
