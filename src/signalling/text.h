// The text type of the signalling values and the few operations the codec
// needs of it.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"

namespace Zel::Ng::Signalling {

inline uint32_t TextLength(const CString& s) { return static_cast<uint32_t>(s.GetLength()); }
inline const char* TextData(const CString& s) { return s.GetString(); }
inline void AssignText(CString& s, const char* p, uint32_t n) { s = CString(p, static_cast<int>(n)); }

}  // namespace Zel::Ng::Signalling
