// CRenderPositionEdge: a speaker's play position between the steps of a
// device that reports it only in whole periods.
//
// Some render clients (Wine's, for one) move the position they report in
// steps of a period (10 ms), and stamp it with the time of the call, not
// the time the step was played. A read lies anywhere from nothing to one
// period after its step, so the position it gives is short of the truth by
// up to a period, and a stall of the speaker, which the device does not
// count, is seen only to within a period.
//
// Each read (position P at time t) bounds the line the device plays on:
// the true position at t lies in [P, P + period). Set against the nominal
// rate, the reads of a stretch (up to a second without a stall) give
// ranges for the line's offset that overlap, and their overlap puts the
// last step before each read within a range of times. The device's steps
// lie on one grid of its clock through every stretch: each read votes for
// the places of the grid within a step that its range allows, old votes
// fade, and the place with the most votes is the grid. A read is then put
// forward from the grid's last step to its time. A read whose range misses
// its stretch's (the speaker stood still, or the stream started again)
// begins a new stretch.
//
// The period is learnt from the moves between reads (see Refine). Until it
// is, and on a device whose positions move smoothly (its reads never lie
// half a period apart from its line), the positions pass as they came.
//
// A read made after the speaker stopped, whose step came before, is put
// forward as if it played on; only the next read can tell. The reader's
// lock holds such a read out of a stall's size (CReaderLock).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

class CRenderPositionEdge {
 public:
  // nFramesPerTick: the nominal play rate in frames per unit of time.
  explicit CRenderPositionEdge(double fFramesPerTick = 0.0) : m_fFramesPerTick(fFramesPerTick) {}
  void SetRate(double fFramesPerTick);
  void Clear();
  // The play position at nTime, refined from the position nPosition the
  // device reported at that time.
  uint64_t Refine(uint64_t nPosition, uint64_t nTime);
  // The learnt period in frames (0: none yet, or the positions move
  // smoothly).
  uint64_t Period() const { return m_bStepping ? m_nPeriod : 0; }

  // Reads kept for the edge: a second of 20 ms frames.
  static constexpr size_t kReads = 50;
  // Moves kept for the period, and how often one must come.
  static constexpr size_t kMoves = 64;
  static constexpr int kPeriodSeen = 4;
  // Places of the grid told apart within a step, and how fast old reads'
  // votes for them fade (by half in about 3 s of 20 ms reads).
  static constexpr size_t kGridBins = 64;
  static constexpr double kGridFade = 0.995;

 private:
  double m_fFramesPerTick;
  uint64_t m_nPeriod = 0;
  std::deque<uint64_t> m_moves;
  bool m_bLast = false;
  uint64_t m_nLastPosition = 0;
  uint64_t m_nLastTime = 0;
  uint64_t m_nOrigin = 0;         // time the offsets are taken from
  std::deque<double> m_offsets;  // lower bounds of the line's offset
  // The range of times the grid of steps may start from (width < 0: none).
  double m_fGridFrom = 0.0;
  double m_fGridWidth = -1.0;
  bool m_bStepping = false;  // reads were seen a good part of a period short
  std::array<double, kGridBins> m_gridVotes{};
  void NarrowGrid(double fFrom, double fWidth, double fSpan);
  // A position put forward to nTime from the last step on the grid.
  uint64_t OnGrid(uint64_t nPosition, uint64_t nTime, double fSpan) const;
};
