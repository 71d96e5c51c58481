// What the signal path asks of the conferencer: mixing the conference
// streams into what the speaker plays, into the echo reference, and into
// what the microphone sends. The conferencer implements it; without a
// conference nothing is mixed.
#pragma once

#include <cstdint>

class CReferenceReader;

class IConferenceMixing {
 public:
  // Adds the streams' playout into a frame about to be played at stream
  // position nStreamPosition (bytes since the speaker started).
  virtual void MixSpeaker(int16_t* pFrame, int nBytes, uint64_t nStreamPosition) = 0;
  // Adds the streams' playout at a speaker position into the echo reference.
  // The main stream's playout was just read there by the reader given; each
  // stream's is read along with it (the same positions at the same step),
  // so every stream stays unbroken however the reader's step moves.
  virtual void MixPlayout(uint32_t nPosition, const CReferenceReader& mainReader, int16_t* pFrame) = 0;
  // Hands the processed microphone frame and the main stream's playout at
  // the capture position (without the streams' mix) to the streams; may add
  // the streams' audio to the frame.
  virtual void MixSend(int16_t* pFrame, const int16_t* pMainPlayout) = 0;

 protected:
  ~IConferenceMixing() = default;
};
