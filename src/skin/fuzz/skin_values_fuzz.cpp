// The values of a skin description on arbitrary text: colours,
// coordinates, numbers, flags, anchors, modes, text locations and element
// names. A colour that reads is written back and reads the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "skin/skin_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  const std::string text(reinterpret_cast<const char*>(pData), nSize);
  const char* pszText = text.c_str();
  DWORD crColor = 0;
  if (ParseSkinColor(pszText, crColor)) {
    char szHex[16];
    snprintf(szHex, sizeof szHex, "#%02x%02x%02x", unsigned(crColor & 0xFF), unsigned(crColor >> 8 & 0xFF),
             unsigned(crColor >> 16 & 0xFF));
    DWORD crAgain = 0;
    if (!ParseSkinColor(szHex, crAgain) || crAgain != crColor) abort();
  }
  int nEdge = -1, nValue = 0, nCode = 0, nType = 0;
  ParseSkinCoordinate(pszText, nEdge, nValue);
  (void)ParseSkinInteger(pszText);
  (void)ParseSkinBool(pszText);
  (void)ParseSkinAnchors(pszText);
  (void)ParseSkinBackgroundMode(pszText);
  (void)ParseSkinTextLocation(pszText, nCode);
  (void)ParseSkinOrientation(pszText);
  (void)SkinElementTypeOfName(pszText, nType);
  return 0;
}
