// The lengths of received codec frames a stream takes: each codec's one
// frame of 20 ms (G.729 in whole speech frames of 10 bytes and at most one
// comfort-noise frame of 2 bytes, 20 bytes at most). Frames of any other
// length, and frames of numbers that are no codec, are dropped.
#pragma once

#include "codecs/codec_ids.h"

class CZelBase;

// The bytes of one frame of the codec; 0 for G.729, whose frames vary, and
// -1 for a number that is no codec.
int ExpectedFrameLength(TCodecId nCodec);
bool IsAcceptedFrameLength(TCodecId nCodec, int nLength);
// IsAcceptedFrameLength; a frame it refuses is logged (when there is a log)
// as dropped by pszWhere.
bool CheckReceivedFrameLength(CZelBase* pLog, const char* pszWhere, TCodecId nCodec, int nLength);
