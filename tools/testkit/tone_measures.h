// Measures of a recorded signal that the audio tests and the loopback
// operator's media gateway share: a test tone, the share of a block's
// energy at one frequency (Goertzel), the strongest frequency, and levels.
// Platform-free.
#pragma once

#include <cstdint>
#include <vector>

namespace testkit {

std::vector<int16_t> MakeTone(int nRate, double fHz, double fAmplitude, int nSamples);
// Share of a block's energy at the frequency (Goertzel): near 1 for a pure tone.
double ToneShare(const int16_t* pSamples, int nSamples, double fHz, int nRate);
// The frequency, on a grid of nStepHz from nStepHz up to below half the
// rate, that holds the most of the block's energy; 0 for a silent block.
double DominantFrequency(const int16_t* pSamples, int nSamples, int nRate, double fStepHz = 10.0);
// Over the 20 ms blocks of a span: how many are audible (RMS above the
// level), and how many of those carry the tone (share above 0.8). A busy
// machine makes Wine's audio drop out now and then; these count what came.
struct TToneCount {
  int nBlocks = 0;
  int nAudible = 0;
  int nTone = 0;
};
TToneCount CountToneBlocks(const std::vector<int16_t>& samples, int nFrom, int nTo, int nRate, double fHz,
                           double fLevel);
double Rms(const int16_t* pSamples, int nSamples);

}  // namespace testkit
