// The one rule by which every engine thread takes the owner's frame lock:
// a single wait for whichever comes first of the frame lock and the
// thread's stop event, the frame lock first. A thread that sees its stop
// event never waits for the frame lock again, so an owner may stop the
// engine while it holds the frame lock (a call holds the kernel lock).
//
// A frame lock without a kernel handle (a critical section) cannot share a
// wait; it is then tried every millisecond, with the stop event checked in
// between, so the rule holds for it too.
#pragma once

#include <windows.h>

class CSyncObject;

// True with the frame lock held (a null lock counts as held); false when
// the stop event was signalled first. An auto-reset stop event is consumed.
bool WaitForFrameLockOrStop(CSyncObject* pFrameLock, HANDLE hStop);
// Releases what WaitForFrameLockOrStop took.
void ReleaseFrameLock(CSyncObject* pFrameLock);
// Takes the frame lock when it is free at once; never waits.
bool TryFrameLock(CSyncObject* pFrameLock);
