// CStretchSlope: the line of a device's positions against frame numbers,
// fitted within the stretches of positions between the reader's stall
// take-backs, and across each take-back only as far as the take-backs are
// known to be right.
//
// A stall taken back a little off leaves every position after it that much
// off the line through the ones before, and no later step mends it: over a
// window of many stalls such offsets add up, and a line through all the
// positions reads them as slope (a clock some tenths of a percent off that
// turns with every stall). Within a stretch there is no such offset. Across
// a take-back the jump between the stretches' middles still tells the
// slope, worth what the take-backs' errors (measured from how far such
// jumps lie off the slope, less the positions' own jitter) leave of it: all
// of it where stalls are taken back exactly, and where stretches are short
// and positions coarse that is most of what there is. For the same reason
// the line passes where the latest stretch lies, not through the middle of
// all the positions: each stretch's level is its own positions' middle
// joined with the level before it carried over the take-back, as far as
// each is known.
#pragma once

class CStretchSlope {
 public:
  // Every weight so far times fKeep (the fit's memory), then the position
  // y of frame x with a weight of 1, in the stretch in hand.
  void Add(double x, double y, double fKeep);
  // The stretch in hand ends (the reader took back or gave back a stall):
  // the next position starts another.
  void End();
  // The slope, or false while the stretches have no spread.
  bool Slope(double& fSlope) const;
  // What the slope is worth: the frames' spread within the stretches and
  // across the take-backs (the inverse of its variance, in units of the
  // positions' jitter).
  double Weight() const;
  // The positions' variance about the line within their stretches.
  double Jitter() const;
  // A point the line of slope fSlope passes through where the positions
  // now lie, and that point's variance; false before any position.
  struct TLevel {
    double fX = 0.0, fY = 0.0, fVar = 0.0;
  };
  bool Level(double fSlope, TLevel& level) const;

 private:
  double OffsetVar() const { return m_fOffsetVar > 0.0 ? m_fOffsetVar : 0.0; }
  // What the jump from the last stretch to the one in hand is worth.
  double LinkWorth() const;
  // The sums the slope is the ratio of, with that jump or without it.
  void Sums(bool bToHand, double& fXX, double& fXY) const;
  double SlopeVar() const;
  // The fits of the stretches, weighted: the one in hand (its middle and
  // centred sums, and its count of positions), and those before it pooled.
  double m_fWeight = 0.0, m_fMeanX = 0.0, m_fMeanY = 0.0, m_fXX = 0.0, m_fXY = 0.0, m_fYY = 0.0;
  int m_nPoints = 0;
  double m_fDoneXX = 0.0, m_fDoneXY = 0.0;
  // A stretch of fewer positions tells its slope only across its ends:
  // within it, the few positions' jitter and those read as the device
  // began to stand (or stood in a stall no step told) outweigh the slope.
  static constexpr int kLeastPoints = 25;
  double InHand(double fSum) const { return m_nPoints >= kLeastPoints ? fSum : 0.0; }
  // Each stretch's squares about its own line, and their degrees of
  // freedom, pooled: the jitter.
  double m_fJitterSquares = 0.0, m_fJitterFreedom = 0.0;
  // The last stretch that ended: its middle and count, and its level.
  bool m_bLast = false;
  double m_fLastMeanX = 0.0, m_fLastMeanY = 0.0;
  int m_nLastPoints = 0;
  TLevel m_last;
  // The jumps between stretches, each weighted by what it is worth.
  double m_fLinkXX = 0.0, m_fLinkXY = 0.0;
  // The take-backs' error (its variance), over the last kOffsetMemory,
  // from none as if kOffsetPrior take-backs had been exact: a single jump
  // tells little of it.
  static constexpr int kOffsetMemory = 16;
  static constexpr int kOffsetPrior = 4;
  double m_fOffsetVar = 0.0;
  int m_nOffsets = kOffsetPrior;
};
