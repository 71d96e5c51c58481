// IIR filters in caller memory: one direct-form filter of order N, or a
// cascade of second-order (biquad) sections.
//
// The caller asks the GetStateSize function of the filter's kind for the
// state's size, allocates that many bytes (any alignment), and builds the
// state in them with the matching Init; it then filters, reads or replaces
// the delay line, calls Free and releases its buffer. A state cannot be
// copied or moved, and serves one thread at a time.
//
// Taps as given: an order-N filter takes 2(N + 1) floats b0 .. bN, a0 .. aN
// for (b0 + b1 z^-1 + .. + bN z^-N) / (a0 + a1 z^-1 + .. + aN z^-N); a
// biquad cascade takes six floats per section, b0 b1 b2 a0 a1 a2, sections
// in cascade order. The state keeps them divided by a0 (by each section's
// a0) and runs the transposed direct form II:
//   y = b0 x + d0,  d(i) = b(i+1) x - a(i+1) y + d(i+1),  d(N) = 0.
// The delay line is N floats (2 per section: d0, d1), exchanged by the get
// and set functions in that order.
//
// Three kinds of state exist; each function accepts only its own:
//   order N, float samples    ippsIIRInit_32f            the _32f functions
//   order N, 16-bit samples   ippsIIRInit32f_16s         the 32f_16s functions
//   biquad, 16-bit samples    ippsIIRInit32f_BiQuad_16s  the 32f_16s functions
// 16-bit samples are filtered in float; each output is multiplied by
// 2^-scaleFactor, rounded and saturated to 16 bits (the generic form rounds
// halves away from zero, the vector forms to even); the delay line keeps
// the unscaled float values.
//
// Status numbers: 0; -8 a null pointer; -25 an order below 0, fewer than
// one section, or a filter whose state would exceed 2^31 - 1 bytes; -6 a
// length below 1; -17 a state of another kind; -10 an a0 (or a section's
// b0) that is zero or not a number; -13 a scale factor outside -127..127.
// After -10 from an Init the state pointer is written but the state must
// not be used; after -10 from ippsIIRSetTaps_32f the old taps stay.
#pragma once

#include <cstdint>

struct IIRState_32f;
// The 16-bit kinds share the record of the float kind.
using IIRState32f_16s = IIRState_32f;

int ippsIIRGetStateSize_32f(int nOrder, int* pBufferSize);
int ippsIIRInit_32f(IIRState_32f** ppState, const float* pTaps, int nOrder, const float* pDlyLine,
                    uint8_t* pBuf);
// Replaces the taps; the delay line stays.
int ippsIIRSetTaps_32f(const float* pTaps, IIRState_32f* pState);
// Copies N values into the delay line, or clears it when pDlyLine is null.
int ippsIIRSetDlyLine_32f(IIRState_32f* pState, const float* pDlyLine);
int ippsIIRGetDlyLine_32f(const IIRState_32f* pState, float* pDlyLine);
// Filters nLen samples in place.
int ippsIIR_32f_I(float* pSrcDst, int nLen, IIRState_32f* pState);
int ippsIIROne_32f(float fSrc, float* pDstVal, IIRState_32f* pState);
// Checks the kind; the memory stays the caller's.
int ippsIIRFree_32f(IIRState_32f* pState);

int ippsIIRGetStateSize32f_16s(int nOrder, int* pBufferSize);
int ippsIIRInit32f_16s(IIRState32f_16s** ppState, const float* pTaps, int nOrder,
                       const float* pDlyLine, uint8_t* pBuf);
int ippsIIRGetStateSize32f_BiQuad_16s(int nNumBq, int* pBufferSize);
int ippsIIRInit32f_BiQuad_16s(IIRState32f_16s** ppState, const float* pTaps, int nNumBq,
                              const float* pDlyLine, uint8_t* pBuf);
int ippsIIR32f_16s_ISfs(int16_t* pSrcDst, int nLen, IIRState32f_16s* pState, int nScaleFactor);
int ippsIIRGetDlyLine32f_16s(const IIRState32f_16s* pState, float* pDlyLine);
int ippsIIRFree32f_16s(IIRState32f_16s* pState);
