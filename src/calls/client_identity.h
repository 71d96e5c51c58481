// What the client's requests to the server say of the client itself: the
// product version and the network adapter's MAC address, each when known.
#pragma once

#include "calls/call_services.h"
#include "signalling/message.h"

void AddClientIdentity(ICallPlatform& platform, CVoipSignalingMessageV2& message);
