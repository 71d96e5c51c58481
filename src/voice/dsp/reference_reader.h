// CReferenceReader: reads the speaker's stream for the echo canceller at a
// fractional step (the ratio of the speaker's clock to the microphone's),
// one frame at a time.
//
// Every output sample is the stream evaluated at its exact fractional time
// by a windowed-sinc interpolator (32 taps, Kaiser window, a table of 256
// phases with linear interpolation between them), so the reference the
// canceller learns from keeps its shape however the fractional phase moves:
// a band-limited stream read at 0.98 or 1.02 matches the ideally resampled
// stream within -70 dB up to 0.4 of the sample rate. At a step of exactly 1
// and a whole phase the output is the input, delayed.
//
// The output lags the stream by kDelay samples (half the taps), so the
// reader never needs a sample beyond what it consumes. It keeps the stream
// it read (about a quarter of a second at 16 kHz) so that a reader moved
// back, as when a speaker's stall is taken back, reads on exactly.
#pragma once

#include <cstdint>
#include <vector>

class CReferenceReader {
 public:
  static constexpr int kTaps = 32;
  static constexpr int kDelay = kTaps / 2;
  // Steps are kept within these: the speaker buffers hand out no more than
  // ceil(1.025 frames) + 1 samples at a time.
  static constexpr double kMinStep = 0.975;
  static constexpr double kMaxStep = 1.025;

  bool Init(int nFrameLength);
  void Close();
  bool IsInitialized() const { return m_nFrame > 0; }
  // Forgets the stream read so far (silence before the next frame).
  void Restart();
  // The stream samples the next frame at this step reads and consumes from
  // the reader's position: at most ceil(1.025 frames) + 1.
  int Needed(double fStep) const;
  // Makes the next frame from the Needed(fStep) samples at pInput (none:
  // silence); the frame stays valid until the next call.
  const int16_t* Read(double fStep, const int16_t* pInput);
  // The reader's position went back by nSamples of the stream, which it
  // reads again: exact while its history holds them, a restart otherwise.
  void MoveBack(int nSamples);
  // The reader's position goes forward by the nStream samples of the
  // stream at pSkipped, of which the first nKnown are known (the rest,
  // not given to the speaker yet, are silence): they join the stream read,
  // so the next frame reads on from them as the speaker played them. pOut
  // receives the nOut outputs at fStep apart that end a step before the
  // next frame's first: the reference the reader skipped. Returns how
  // many of them (the first ones) are made of known samples only. A skip
  // longer than MostSkipped() takes nothing in and makes no output known:
  // the next frame reads on from the new position.
  int SkipForward(const int16_t* pSkipped, int nStream, int nKnown, double fStep, int16_t* pOut, int nOut);
  int MostSkipped() const { return m_nKeep; }
  // The mean step the outputs about fLag outputs before the next frame's
  // first were read at (a frame's worth of them, centred there); those of
  // the next frame, not read yet, count at fNextStep. An echo that lies
  // fLag samples into the canceller's filter moves along it, from one
  // frame to the next, by as much as the stream under it was read faster
  // or slower than the speaker played it: at the step it was read at
  // then, not at the one the newest frame is read at.
  double StepAt(double fLag, double fNextStep) const;
  // Stream samples from the newest sample handed out to the reader's
  // position (the next sample it consumes).
  double GetLag() const { return double(m_nFill) - m_fLast; }
  // Reads another stream along with a lead reader that has just read its
  // frame: from the same positions at the same step, so that stream comes
  // out as continuous as the lead's and equally far behind. The lead's moves
  // back are followed exactly; after the lead's restart, or on this
  // reader's first frame, the other stream before reads as silence.
  const int16_t* ReadAlong(const CReferenceReader& lead, const int16_t* pInput);

 private:
  static double ClampStep(double f) { return f > kMaxStep ? kMaxStep : f >= kMinStep ? f : kMinStep; }
  // The stream at M fractional times, in buffer samples.
  template <int M>
  void Interpolate(const double* afTime, float* afOut) const;
  static int16_t ToSample(float f);
  // Room at the buffer's end for nNew samples: the oldest beyond the
  // history leave, and as many more as they need.
  void MakeRoom(int nNew);

  int m_nFrame = 0;
  int m_nKeep = 0;             // stream samples kept for moves back
  std::vector<float> m_buffer; // the stream read, oldest first
  int m_nFill = 0;
  double m_fNext = 0.0;        // the next output's time, in buffer samples
  double m_fLast = 0.0;        // the newest output's time
  std::vector<int16_t> m_frame;
  // The steps the last frames were read at: more than the canceller's
  // filter (128 ms) and a frame hold.
  static constexpr int kStepFrames = 16;
  double m_afStep[kStepFrames] = {};
  int m_nSteps = 0;      // frames in it
  int m_nNextStep = 0;   // where the next frame's goes
  // Where the last Read started and what it took, for readers along.
  struct TReadStart {
    int nFill = 0;
    double fNext = 0.0;
    double fStep = 1.0;
  };
  TReadStart m_lastRead;
  unsigned m_nRestarts = 0;      // this reader's restarts
  unsigned m_nLeadRestarts = 0;  // the lead's, as last read along
  bool m_bAlong = false;         // it has read along a lead
};
