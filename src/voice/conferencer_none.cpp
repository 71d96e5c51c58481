// No conference subsystem is linked in: the engine runs without conferences.
#include "voice/conferencer.h"

IConferencer* CreateConferencer() { return nullptr; }
