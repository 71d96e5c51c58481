// Waiting on the thread that owns windows for another thread that sends
// messages to those windows (the video engine's stop thread stops the
// capture window through SendMessage): the wait dispatches the messages
// sent to this thread, so neither blocks the other. Posted messages stay
// queued.
#pragma once

#include <windows.h>

// Waits until the object is signalled.
void WaitDispatchingSentMessages(HANDLE hObject);
