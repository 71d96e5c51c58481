/*
 * Finds a string id's English text by linear search through a table built from the included list;
 * the first match wins.
 */
#include "calls/call_strings.h"

namespace {

struct TEntry {
  uint32_t nId;
  const char* pszText;
};

const TEntry kEntries[] = {
#define CALL_STRING(id, text) {id, text},
#include "calls/call_string_list.inc"
#undef CALL_STRING
};

}  // namespace

const char* CallStringEnglish(uint32_t nId) {
  for (const TEntry& entry : kEntries)
    if (entry.nId == nId) return entry.pszText;
  return nullptr;
}
