// CCaptureClock: the capture time of each sample of a capture device whose
// packets are stamped when they are handed over, not when they were heard.
//
// Some capture clients (Wine's, for one) stamp a packet when their reader
// takes it from the sound server: two or three packets within a tenth of a
// millisecond, then none for up to 200 ms, so a stamp lies anywhere from
// nothing to a fifth of a second after the sound. Positions of the speaker
// read at such times scatter by hundreds of samples, which hides the
// few-sample steps of a speaker that stood still.
//
// A stamp is late or on time, never early, so the sound's own times lie on
// the lower edge of the stamps set against the device's sample count. The
// clock fits a line through the earliest stamp (against the count) of each
// half second of samples over the last four seconds, lowers it onto the
// earliest of them, and gives the times on that line; a stamp below the
// line lowers it at once. Where the lower edge itself moves (the device
// lost samples the count does not hold, or its time base jumped), the line
// starts again: at once for an edge that fell, after two half seconds that
// agree for one that rose (a single late half second is a reader held up,
// not the device).
//
// A device with exact stamps keeps them exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

class CCaptureClock {
 public:
  // Times are in 100 ns units; nRate sample frames a second.
  void Init(int nRate);
  void Clear();
  // A stamp: the packet starting nSample sample frames after the start was
  // handed over at nTime.
  void AddStamp(uint64_t nSample, uint64_t nTime);
  bool IsKnown() const { return m_bKnown; }
  // The time sample nSample was captured at (0 while no stamp is known).
  uint64_t TimeOf(uint64_t nSample) const;

  // Half a second of samples: each gives the line its earliest stamp.
  static constexpr int kBlocksPerSecond = 2;
  // Half seconds the line is fitted over; with fewer than kSlopeBlocks it
  // is flat, at the earliest of them.
  static constexpr std::size_t kFitBlocks = 8;
  static constexpr std::size_t kSlopeBlocks = 4;
  // An earliest stamp this far off the line (100 ns) moves the edge.
  static constexpr int64_t kEdgeMove = 100000;  // 10 ms
  // Two half seconds above the line agree within this.
  static constexpr int64_t kEdgeAgree = 20000;  // 2 ms

 private:
  struct TPoint {
    uint64_t nSample;
    int64_t nOffset;  // the stamp less the count's own time
  };
  // The time of sample nSample by the device's count alone (100 ns).
  int64_t CountTime(uint64_t nSample) const;
  int64_t OffsetOf(uint64_t nSample, uint64_t nTime) const;
  // The line's offset at nSample; false with fewer than two points.
  bool LineAt(uint64_t nSample, double& fOffset) const;
  void CloseBlock();

  int m_nRate = 0;
  bool m_bKnown = false;
  std::deque<TPoint> m_points;  // the half seconds' earliest stamps
  bool m_bRisen = false;        // a half second above the line, held
  TPoint m_risen{};
  bool m_bBlock = false;        // a stamp is held for the current half second
  uint64_t m_nBlock = 0;        // which half second
  TPoint m_blockLeast{};
  TPoint m_least{};             // the earliest stamp since the line started
};
