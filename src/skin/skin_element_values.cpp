// How the attributes of the skin description set an element's values.
#include "skin/skin_element_values.h"

#include <cctype>
#include <cstring>

#include "skin/skin_format.h"

namespace {

bool Is(const char* pszName, const char* pszList) {
  // pszList holds synonyms separated by "|"; names compare ignoring case.
  const size_t nName = strlen(pszName);
  for (const char* p = pszList; *p;) {
    const char* pEnd = strchr(p, '|');
    const size_t nWord = pEnd ? size_t(pEnd - p) : strlen(p);
    if (nWord == nName) {
      size_t i = 0;
      while (i < nWord && tolower((unsigned char)p[i]) == tolower((unsigned char)pszName[i])) ++i;
      if (i == nWord) return true;
    }
    if (!pEnd) break;
    p = pEnd + 1;
  }
  return false;
}

// A font size: a positive value is stored negated, as a character height.
int FontSize(const char* pszValue) {
  const int n = ParseSkinInteger(pszValue);
  return n > 0 ? -n : n;
}

}  // namespace

void TSkinElementValues::ResetValues(const TSkinSystemColors& colors) {
  const DWORD crKeptHover = crHoverText;
  *this = TSkinElementValues();
  crHoverText = crKeptHover;
  crBackground = colors.crButtonFace;
  crTextColor1 = crTextColor2 = crColor3 = colors.crWindowText;
  crFill1 = crFill2 = colors.crWindow;
  crSelectedText = colors.crHighlightText;
  crSelectedBackground = colors.crHighlight;
}

void TSkinElementValues::CopyValuesFrom(const TSkinElementValues& source) {
  *this = source;
  bRead = true;
}

bool TSkinElementValues::ApplyAttribute(const char* pszName, const char* pszValue, const char* pszWritten) {
  if (!pszName || !pszValue) return false;
  if (!pszWritten) pszWritten = pszValue;
  DWORD crColor = 0;
  // A colour that does not parse leaves the colour, and marks the four
  // colours that carry a mark as not given.
  auto color = [&](DWORD* pTarget1, DWORD* pTarget2, bool* pGiven1, bool* pGiven2) {
    if (!ParseSkinColor(pszValue, crColor)) {
      bTextColor1Given = bTextColor2Given = bColor3Given = bHoverColorGiven = false;
      return;
    }
    if (pTarget1) *pTarget1 = crColor;
    if (pTarget2) *pTarget2 = crColor;
    if (pGiven1) *pGiven1 = true;
    if (pGiven2) *pGiven2 = true;
  };
  int nValue = 0;
  if (Is(pszName, "id")) {
    strId = pszValue;
  } else if (Is(pszName, "left")) {
    ParseSkinCoordinate(pszValue, nXEdge, nX);
  } else if (Is(pszName, "top")) {
    ParseSkinCoordinate(pszValue, nYEdge, nY);
  } else if (Is(pszName, "right")) {
    ParseSkinCoordinate(pszValue, nXEdge, nValue);
    nWidth = int((long long)nValue - nX);
  } else if (Is(pszName, "bottom")) {
    ParseSkinCoordinate(pszValue, nYEdge, nValue);
    nHeight = int((long long)nValue - nY);
  } else if (Is(pszName, "width")) {
    ParseSkinCoordinate(pszValue, nWidthEdge, nWidth);
  } else if (Is(pszName, "height")) {
    ParseSkinCoordinate(pszValue, nHeightEdge, nHeight);
  } else if (Is(pszName, "anchor")) {
    nAnchors |= ParseSkinAnchors(pszValue);
  } else if (Is(pszName, "bkmode")) {
    nBackgroundMode = ParseSkinBackgroundMode(pszValue);
  } else if (Is(pszName, "bitmap|image|normal")) {
    strImageNormal = pszValue;
  } else if (Is(pszName, "pressed")) {
    strImagePressed = pszValue;
  } else if (Is(pszName, "disabled")) {
    strImageDisabled = pszValue;
  } else if (Is(pszName, "tooltip")) {
    strTooltip = pszValue;
  } else if (Is(pszName, "orientation")) {
    nOrientation = ParseSkinOrientation(pszValue);
  } else if (Is(pszName, "bkcolor")) {
    if (ParseSkinColor(pszValue, crColor)) crBackground = crFill1 = crFill2 = crColor;
    else color(nullptr, nullptr, nullptr, nullptr);
  } else if (Is(pszName, "bkcolor1")) {
    color(&crFill1, nullptr, nullptr, nullptr);
  } else if (Is(pszName, "bkcolor2|bordercolor")) {
    color(&crFill2, nullptr, nullptr, nullptr);
  } else if (Is(pszName, "maskcolor")) {
    color(&crBackground, nullptr, nullptr, nullptr);
  } else if (Is(pszName, "fontfile|ff")) {
    strFontFile = pszValue;
  } else if (Is(pszName, "fontname|fn")) {
    strFontName = pszValue;
  } else if (Is(pszName, "fontsize|fs")) {
    nFontSize = FontSize(pszValue);
  } else if (Is(pszName, "fontsizepressed|fzp")) {
    nFontSizePressed = FontSize(pszValue);
  } else if (Is(pszName, "textlocation|tl")) {
    ParseSkinTextLocation(pszValue, nTextLocation);
  } else if (Is(pszName, "horizontaltextmargin|htm")) {
    nHorizontalMargin = ParseSkinInteger(pszValue);
  } else if (Is(pszName, "verticaltextmargin|vtm")) {
    nVerticalMargin = ParseSkinInteger(pszValue);
  } else if (Is(pszName, "textcolor|tc")) {
    color(&crTextColor1, &crTextColor2, &bTextColor1Given, &bTextColor2Given);
  } else if (Is(pszName, "color1|textcolor1")) {
    color(&crTextColor1, nullptr, &bTextColor1Given, nullptr);
  } else if (Is(pszName, "color2|textcolor2|textcolorpressed")) {
    color(&crTextColor2, nullptr, &bTextColor2Given, nullptr);
  } else if (Is(pszName, "color3")) {
    color(&crColor3, nullptr, &bColor3Given, nullptr);
  } else if (Is(pszName, "selectedtextcolor|textcolorselected")) {
    color(&crSelectedText, nullptr, nullptr, nullptr);
  } else if (Is(pszName, "textcolorhover|hovertextcolor")) {
    color(&crHoverText, nullptr, &bHoverColorGiven, nullptr);
  } else if (Is(pszName, "selectedbkcolor")) {
    color(&crSelectedBackground, nullptr, nullptr, nullptr);
  } else if (Is(pszName, "itemheight")) {
    nItemHeight = ParseSkinInteger(pszValue);
  } else if (Is(pszName, "caption")) {
    bCaption = ParseSkinBool(pszValue);
  } else if (Is(pszName, "border")) {
    bBorder = ParseSkinBool(pszValue);
  } else if (Is(pszName, "hyperlink")) {
    strHyperlink = pszValue;
  } else if (Is(pszName, "text")) {
    strText = pszWritten;
  } else if (Is(pszName, "fixtext")) {
    bFixText = ParseSkinBool(pszValue);
  } else if (Is(pszName, "cursor")) {
    bHandCursor = strcmp(pszValue, "hand") == 0;
  } else {
    return false;
  }
  return true;
}
