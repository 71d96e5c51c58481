// A static initialiser of ordinary priority, as a codec's tables would have:
// it records the form it sees while it runs.

#include "dsp/core/cpu_dispatch.h"

extern int g_nFormSeenByStaticInit;
int g_nFormSeenByStaticInit = -1;

namespace {
struct TProbe {
  TProbe() { g_nFormSeenByStaticInit = GetProcessorVariant(); }
} g_Probe;
}  // namespace
