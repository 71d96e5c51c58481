// The texts the main window's parts show: loaded by string-table id,
// translated on the way (the program's resource strings), and formatted
// with printf arguments.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "afx/afxstr.h"

class ITexts {
 public:
  virtual ~ITexts() = default;
  // The entry, translated; empty when there is none.
  virtual CString Load(uint32_t nId) = 0;
};

// The entry of the id used as the format of the arguments.
CString FormatText(ITexts& texts, uint32_t nId, ...);
