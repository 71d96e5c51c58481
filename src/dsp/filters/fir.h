// FIR filter over float samples:
//   y[n] = h[0] x[n] + h[1] x[n-1] + .. + h[L-1] x[n-L+1].
//
// ippsFIRInitAlloc_32f allocates a state for L taps (and an optional
// initial delay line); blocks of any length and single samples may then be
// filtered in any mix on it, as one continuous signal, until
// ippsFIRFree_32f. Filters of 64 taps or more also carry a real transform:
// a block of 512 samples or more on such a filter is convolved by
// overlap-save in the frequency domain, with the same delay line.
//
// The delay line as the caller sees it holds the last L inputs newest
// first: element 0 is x[n-1], element L-1 is x[n-L].
//
// Status numbers: 0; -8 a null pointer; -26 a tap count below 1; -6 a block
// length below 1; -17 a state of another kind; -9 no memory; the status of
// the real transform when it fails. A refused call writes nothing. One
// state serves one thread at a time; it cannot be copied or moved.
#pragma once

struct FIRState_32f;

// On success writes the new state to *ppState; on failure leaves it alone.
// pDlyLine (L floats, newest first) may be null for zeros.
int ippsFIRInitAlloc_32f(FIRState_32f** ppState, const float* pTaps, int nTapsLen,
                         const float* pDlyLine);
int ippsFIRFree_32f(FIRState_32f* pState);
// Source and destination must not overlap.
int ippsFIR_32f(const float* pSrc, float* pDst, int nIters, FIRState_32f* pState);
int ippsFIROne_32f(float fSrc, float* pDstVal, FIRState_32f* pState);
// Taps in natural order (L floats). Setting them keeps the delay line.
int ippsFIRGetTaps_32f(const FIRState_32f* pState, float* pTaps);
int ippsFIRSetTaps_32f(const float* pTaps, FIRState_32f* pState);
// The delay line, newest first (L floats); a null pDlyLine clears it.
int ippsFIRGetDlyLine_32f(const FIRState_32f* pState, float* pDlyLine);
int ippsFIRSetDlyLine_32f(FIRState_32f* pState, const float* pDlyLine);
