// Turning a spectrum by a delay: bin k by k times one bin's turn.
//
// Bin k0 + j turns by the turn of k0 times that of j, so one cosine and sine
// serve each of kRun steps and each run of kRun bins, not one for every
// bin; and no product is carried from bin to bin, so the bins of a run do
// not wait on one another.
#pragma once

#include <cmath>

// Calls fnBin(k, c, s) for bins 0 to nBins - 1, with c and s the cosine and
// sine of k * fTurn (radians).
template <typename TFnBin>
void ForEachBinTurn(double fTurn, int nBins, TFnBin&& fnBin) {
  constexpr int kRun = 32;
  double afCos[kRun], afSin[kRun];
  for (int j = 0; j < kRun; ++j) {
    afCos[j] = std::cos(fTurn * j);
    afSin[j] = std::sin(fTurn * j);
  }
  for (int k0 = 0; k0 < nBins; k0 += kRun) {
    const double fCos = std::cos(fTurn * k0), fSin = std::sin(fTurn * k0);
    const int n = nBins - k0 < kRun ? nBins - k0 : kRun;
    for (int j = 0; j < n; ++j)
      fnBin(k0 + j, float(fCos * afCos[j] - fSin * afSin[j]), float(fSin * afCos[j] + fCos * afSin[j]));
  }
}
