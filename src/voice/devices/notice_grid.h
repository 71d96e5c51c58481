// CNoticeGrid: the part of a done notice's lateness that the device's
// mixer period adds. A device that mixes in periods of kTick hands each
// buffer back at the first period's tick after the buffer's last sample
// sounded, so each notice comes late by a term in [0, kTick) set by where
// that buffer ends against the ticks, and the same for every buffer of a
// whole number of periods. A short buffer moves the term by its shortfall
// modulo a period, up or down: read as the device's position, such a
// shift is a step of a few milliseconds that no stall explains, and a
// loss of the same size looks the same.
//
// The ticks' phase is learnt from the notices' times: they come together
// a little after the ticks. Each notice then bounds where the line of the
// device's play lies: the buffer ended no later than its notice came, and
// after the tick before the one it came at. The line is kept where it was
// while the bounds of the last notices allow it, and moved by as little as
// they force it to: a move up is a loss, and a shift of the ticks' term,
// which leaves the bounds around the line, moves nothing.
#pragma once

#include <cstdint>

class CNoticeGrid {
 public:
  static constexpr uint64_t kTick = 100000;  // 10 ms in 100 ns
  // Notices the phase is learnt over, and how near after a tick (100 ns)
  // those that count for it come.
  static constexpr int kPhaseNotices = 48;
  static constexpr uint64_t kNearTick = 25000;
  // Notices whose bounds on the line are taken together.
  static constexpr int kBoundNotices = 32;
  // Notices in a row that show a loss the bounds from below cannot.
  static constexpr int kRiseNotices = 3;
  // The least rise of the line shown as one (100 ns).
  static constexpr uint64_t kShownRise = 60000;

  void Reset() { *this = CNoticeGrid(); }
  // A notice that came at nFine (100 ns) with nDoneBytes handed back in
  // all, at fBytesPer100ns: how far after the line of the device's play it
  // came (100 ns); 0 while no ticks are seen.
  uint64_t Lateness(uint64_t nFine, uint64_t nDoneBytes, double fBytesPer100ns);
  // Whether the notices were ever seen coming just after ticks of one
  // phase: since, their term is taken out.
  bool Seen() const { return m_bEverSeen; }

 private:
  void LearnPhase(uint64_t nFine);

  uint64_t m_aPhases[kPhaseNotices] = {};
  int m_nPhases = 0;
  int m_nNext = 0;
  uint64_t m_nPhase = 0;
  bool m_bSeen = false;
  bool m_bEverSeen = false;
  // Times less the time the bytes take, from the first notice (100 ns):
  // the line, and the bounds on it of the last notices.
  bool m_bStarted = false;
  uint64_t m_nOriginFine = 0;
  uint64_t m_nOriginBytes = 0;
  double m_fLine = 0.0;
  double m_fShown = 0.0;
  double m_fLastLow = 0.0;
  // When the last notice came (100 ns).
  uint64_t m_nLastFine = 0;
  double m_afLow[kBoundNotices] = {};
  double m_afHigh[kBoundNotices] = {};
  int m_nBounds = 0;
};
