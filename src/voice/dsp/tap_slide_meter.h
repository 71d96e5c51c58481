// CTapSlideMeter: how far the echo canceller's taps moved along the
// reference between two looks, beyond the turns the caller gave them.
//
// A filter that holds the echo follows it when it slides slowly against
// the reference (the reference read at a ratio a little off the speaker's
// clock): its taps move with the echo, a little behind it. So their
// movement, less the turns told of, is the slide no one has turned the
// taps for yet. It is measured from the taps' spectra at the two looks:
// a delay of d samples turns bin k by -2 pi k d / L, and the phases of the
// later spectrum against the earlier (turned back by the turns told of)
// give d by a least-squares line through the origin, each bin weighted by
// its strength: first from the lower bins, whose phases a move of up to
// kMostMove samples turns by less than half a turn, then from all of them
// around that.
#pragma once

#include <vector>

#include "dsp/core/dsp_types.h"

class CTapSlideMeter {
 public:
  // Spectra of nBins bins (0 to L/2) of an L-point transform.
  void Init(int nBins);
  // Forgets the last look (the taps started again).
  void Reset();
  // Looks at the taps' spectrum, given all the turns and moves they were
  // given so far (later: positive): true, with the samples they moved
  // since the last look beyond those given since (later: positive), when
  // there was a last look, the taps hold an echo and the move is within
  // kMostMove.
  bool Look(const TComplex32f* pTaps, double fGiven, double& fMoved);

  static constexpr double kMostMove = 4.0;

 private:
  // The move that best fits the bins' phases up to nTop, each taken
  // within half a turn of what a move of fAround gives it.
  // Where pSpread is given, how far the phases lie off that move's line.
  double FitMove(int nTop, double fAround, double* pSpread) const;
  struct TCross {
    double fWeight = 0.0;
    double fPhase = 0.0;
  };
  std::vector<TCross> m_cross;
  int m_nBins = 0;
  std::vector<TComplex32f> m_last;
  bool m_bLast = false;
  double m_fGiven = 0.0;  // the turns given as of the last look
};
