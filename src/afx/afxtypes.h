// The Windows-style basic types (BOOL, BYTE, WORD, DWORD, UINT, LONG,
// LPCTSTR, POSITION...) for code that must also build without the Windows
// headers. The build picks platform/<system>/afxplatform.h.
#pragma once

#include <afxplatform.h>

#include <cassert>

// An opaque place in a list or map, handed out and taken back by the
// collection classes.
struct TPositionTag;
typedef TPositionTag* POSITION;

#ifndef ASSERT
#define ASSERT(f) assert(f)
#endif
#ifndef VERIFY
#ifdef NDEBUG
#define VERIFY(f) ((void)(f))
#else
#define VERIFY(f) assert(f)
#endif
#endif
