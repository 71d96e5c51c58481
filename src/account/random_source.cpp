/*
 * Turns random 32-bit words into bounded numbers by rejection.
 */
#include "account/random_source.h"

unsigned RandomBelow(IRandomSource& source, unsigned nBound) {
  // For nBound 10 the limit is 4294967290, so 4294967290 to 4294967295 are redrawn.
  const uint32_t nLimit = uint32_t(0xFFFFFFFFu - 0xFFFFFFFFu % nBound);
  for (;;) {
    uint32_t nValue = 0;
    if (!source.Fill(&nValue, sizeof(nValue))) return 0;
    if (nValue < nLimit) return nValue % nBound;
  }
}
