// Heap blocks a test hands to code that must free them, such as a window
// message's payload whose type the test cannot replace with a counting
// one: the test program's operator delete counts the frees of the blocks
// being watched, until operator new hands a block's place out again.
#pragma once

namespace mainwndtest {

// Starts counting the frees of the block (at most 16 blocks at once).
void WatchFrees(const void* pBlock);
// The frees of the block since it was watched, and the watch ends.
int TakeFreeCount(const void* pBlock);

}  // namespace mainwndtest
