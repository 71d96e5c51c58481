// The value syntax of the skin description.
#include "skin/skin_format.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Lower(const char* pszText) {
  std::string text = pszText ? pszText : "";
  for (char& c : text) c = char(tolower((unsigned char)c));
  return text;
}

bool Contains(const std::string& text, const char* pszWord) { return text.find(pszWord) != std::string::npos; }

}  // namespace

bool SkinElementTypeOfName(const char* pszName, int& nType) {
  static const struct {
    const char* pszName;
    int nType;
  } kNames[] = {
      {"ctrl", eSkinCtrl},         {"button", eSkinButton},         {"editbox", eSkinEditBox},
      {"textbox", eSkinTextBox},   {"combobox", eSkinComboBox},     {"list", eSkinList},
      {"view", eSkinView},         {"image", eSkinImage},           {"hyperlink", eSkinHyperlink},
      {"browser", eSkinBrowser},   {"progress", eSkinProgress},     {"slider", eSkinSlider},
      {"static", eSkinStatic},     {"staticv2", eSkinStaticV2},     {"comboboxv2", eSkinComboBoxV2},
      {"datetime", eSkinDateTime}, {"radio", eSkinRadio},           {"text", eSkinText},
      {"offlineimage", eSkinOfflineImage},
  };
  const std::string name = Lower(pszName);
  for (const auto& entry : kNames) {
    if (name == entry.pszName) {
      nType = entry.nType;
      return true;
    }
  }
  return false;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = char(tolower((unsigned char)c));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// One field as scanf reads it: blanks, an optional sign, then digits (at
// most nMaxDigits of them; decimal ones saturate instead of overflowing).
// False when no digit follows.
bool ScanField(const char*& p, int nBase, int nMaxDigits, long long& nValue) {
  while (isspace((unsigned char)*p)) ++p;
  bool bNegative = false;
  if (*p == '+' || *p == '-') bNegative = *p++ == '-';
  int nDigits = 0;
  nValue = 0;
  for (; nDigits < nMaxDigits; ++nDigits, ++p) {
    const int nDigit = nBase == 16 ? HexDigit(*p) : (isdigit((unsigned char)*p) ? *p - '0' : -1);
    if (nDigit < 0) break;
    if (nValue < (1LL << 40)) nValue = nValue * nBase + nDigit;
  }
  if (bNegative) nValue = -nValue;
  return nDigits > 0;
}

}  // namespace

bool ParseSkinColor(const char* pszText, DWORD& crColor) {
  if (!pszText || !*pszText) return false;
  long long anComponent[3] = {};
  const char* p = pszText;
  const bool bHex = *p == '#';
  if (bHex) ++p;
  for (int i = 0; i < 3; ++i) {
    if (!bHex && i > 0 && *p++ != ',') return false;
    if (!ScanField(p, bHex ? 16 : 10, bHex ? 2 : 64, anComponent[i])) return false;
  }
  crColor = DWORD(anComponent[0] & 0xFF) | DWORD(anComponent[1] & 0xFF) << 8 | DWORD(anComponent[2] & 0xFF) << 16;
  return true;
}

int ParseSkinInteger(const char* pszText) {
  if (!pszText) return 0;
  // atoi's digits, without its undefined behaviour on overflow: the value
  // saturates at the limits of a 32-bit integer.
  const char* p = pszText;
  while (isspace((unsigned char)*p)) ++p;
  bool bNegative = false;
  if (*p == '+' || *p == '-') bNegative = *p++ == '-';
  long long nValue = 0;
  for (; isdigit((unsigned char)*p); ++p) {
    nValue = nValue * 10 + (*p - '0');
    if (nValue > 2147483648LL) nValue = 2147483648LL;
  }
  if (bNegative) nValue = -nValue;
  if (nValue > 2147483647LL) nValue = 2147483647LL;
  return int(nValue);
}

void ParseSkinCoordinate(const char* pszText, int& nEdge, int& nValue) {
  const std::string text = Lower(pszText);
  static const struct {
    const char* pszWord;
    int nEdge;
  } kWords[] = {{"left", eSkinEdgeLeft},     {"right", eSkinEdgeRight}, {"top", eSkinEdgeTop},
                {"bottom", eSkinEdgeBottom}, {"center", eSkinEdgeCenter}, {"width", eSkinEdgeWidth},
                {"height", eSkinEdgeHeight}};
  size_t nSkip = 0;
  for (const auto& word : kWords) {
    if (text.compare(0, strlen(word.pszWord), word.pszWord) == 0) {
      nEdge = word.nEdge;
      nSkip = strlen(word.pszWord);
      break;
    }
  }
  if (nSkip == 0 && !text.empty()) {
    static const char kLetters[] = "lrtbcwh";
    const char* pLetter = strchr(kLetters, text[0]);
    if (pLetter && *pLetter) {
      nEdge = int(pLetter - kLetters) + 1;
      nSkip = 1;
    }
  }
  nValue = ParseSkinInteger(text.c_str() + nSkip);
}

bool ParseSkinBool(const char* pszText) {
  const std::string text = Lower(pszText);
  return text == "yes" || text == "true" || text == "on";
}

DWORD ParseSkinAnchors(const char* pszText) {
  const std::string text = Lower(pszText);
  static const struct {
    const char* pszWord;
    DWORD nFlag;
  } kWords[] = {{"left", eSkinAnchorLeft},           {"right", eSkinAnchorRight},
                {"top", eSkinAnchorTop},             {"bottom", eSkinAnchorBottom},
                {"relativex", eSkinAnchorRelativeX}, {"relativey", eSkinAnchorRelativeY},
                {"centerx", eSkinAnchorCenterX},     {"centery", eSkinAnchorCenterY}};
  DWORD nFlags = 0;
  for (const auto& word : kWords)
    if (Contains(text, word.pszWord)) nFlags |= word.nFlag;
  return nFlags;
}

DWORD ParseSkinBackgroundMode(const char* pszText) {
  const std::string text = Lower(pszText);
  if (Contains(text, "stretch")) return eSkinBackgroundStretch;
  if (Contains(text, "tile")) return eSkinBackgroundTile;
  if (Contains(text, "mask")) return eSkinBackgroundMask;
  return 0;
}

bool ParseSkinTextLocation(const char* pszText, int& nCode) {
  static const struct {
    const char* pszWord;
    int nCode;
  } kWords[] = {{"cc", 1}, {"lt", 2}, {"tl", 2}, {"ct", 3}, {"tc", 3}, {"rt", 4}, {"tr", 4}, {"lc", 5}, {"cl", 5},
                {"rc", 6}, {"cr", 6}, {"lb", 7}, {"bl", 7}, {"cb", 8}, {"bc", 8}, {"rb", 9}, {"br", 9}};
  const std::string text = Lower(pszText);
  for (const auto& word : kWords) {
    if (text == word.pszWord) {
      nCode = word.nCode;
      return true;
    }
  }
  return false;
}

int ParseSkinOrientation(const char* pszText) {
  const std::string text = Lower(pszText);
  if (text == "lr") return 1;
  if (text == "rl") return 2;
  if (text == "tb") return 3;
  if (text == "bt") return 4;
  return 0;
}
