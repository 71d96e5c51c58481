// TTapPeak: an echo filter's strongest tap and the share of the taps'
// energy it holds. A filter that learnt one echo path holds much of it in
// one tap (0.4 on the bench's loop); one still learning spreads it thinly.
#pragma once

struct TTapPeak {
  int nAt = 0;
  double fShare = 0.0;
};

inline TTapPeak StrongestTapOf(const float* pTaps, int nTaps) {
  TTapPeak peak;
  double fAll = 0.0, fPeak = 0.0;
  for (int i = 0; i < nTaps; ++i) {
    const double f = double(pTaps[i]) * pTaps[i];
    fAll += f;
    if (f > fPeak) {
      fPeak = f;
      peak.nAt = i;
    }
  }
  peak.fShare = fAll > 0.0 ? fPeak / fAll : 0.0;
  return peak;
}
