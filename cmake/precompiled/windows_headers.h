// The Windows headers, compiled once per build for every source that
// includes them (winsock2.h must come before windows.h).
#include <winsock2.h>
#include <windows.h>
