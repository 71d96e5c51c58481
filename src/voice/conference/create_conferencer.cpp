// The engine's conferencer is the conference mix of this folder.
#include <new>

#include "voice/conference/conference_mixer.h"

IConferencer* CreateConferencer() { return new (std::nothrow) CConferencer; }
