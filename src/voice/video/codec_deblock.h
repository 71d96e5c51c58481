// The video decoder's post-filter: the deblocking filter of MPEG-4 Part 2
// (ISO/IEC 14496-2, Annex F) across the 8 x 8 block edges of one plane,
// first the vertical edges, then the horizontal ones. Flat regions are
// smoothed over nine taps, others get the edge filter at the two samples
// beside the edge.
#pragma once

#include <cstdint>

void DeblockPlane(uint8_t* pPlane, int nWidth, int nHeight);
