// The value syntax of the skin description and how attributes set an
// element's values.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "skin/skin_element_values.h"
#include "skin/skin_format.h"

namespace {

TEST(SkinFormat, Colors) {
  // Results are COLORREF values with red in the lowest byte, so "#FF8000" becomes 0x000080FF.
  // Decimal parts are cut to one byte: 300 gives 44 and -1 gives 255. Five hex digits are enough,
  // "#12345" being read as 12, 34 and 5. A blank may stand before a number but not before a comma.
  const struct {
    const char* pszText;
    bool bValid;
    DWORD crColor;
  } aCases[] = {
      {"#FF8000", true, 0x000080FF}, {"#ff8000", true, 0x000080FF}, {"255,128,0", true, 0x000080FF},
      {"#f4f4f4", true, 0x00F4F4F4}, {"116,116,179", true, 0x00B37474}, {"300,0,0", true, 44},
      {"#12345", true, 0x00053412},  {"#1234", false, 0},             {"#ff80", false, 0},
      {"255,128", false, 0},         {"", false, 0},                  {"red", false, 0},
      {" 1, 2, 3", true, 0x00030201}, {"1 ,2,3", false, 0}, {"-1,0,0", true, 0xFF},        {"99999999999,0,0", true, 0xFF},
  };
  for (const auto& c : aCases) {
    // An unlikely start value: after a failed parse it must still be there, so callers keep their
    // former colour.
    DWORD crColor = 0xDEADBEEF;
    EXPECT_EQ(ParseSkinColor(c.pszText, crColor), c.bValid) << c.pszText;
    EXPECT_EQ(crColor, c.bValid ? c.crColor : 0xDEADBEEF) << c.pszText;
  }
}

TEST(SkinFormat, Coordinates) {
  // The first letter in either case names the edge and the number after the word is the offset, 0
  // if there is none. An unknown letter such as in "X5" sets no edge and gives 0, not 5. Numbers
  // too large stop at 2147483647.
  const struct {
    const char* pszText;
    int nEdge;
    int nValue;
  } aCases[] = {
      {"R-185", eSkinEdgeRight, -185},  {"r-185", eSkinEdgeRight, -185}, {"RIGHT-185", eSkinEdgeRight, -185},
      {"right", eSkinEdgeRight, 0},     {"-5", eSkinEdgeNone, -5},       {"X5", eSkinEdgeNone, 0},
      {"W", eSkinEdgeWidth, 0},         {"B-116", eSkinEdgeBottom, -116}, {"h-198", eSkinEdgeHeight, -198},
      {"C+75", eSkinEdgeCenter, 75},    {"c-80", eSkinEdgeCenter, -80},  {"36", eSkinEdgeNone, 36},
      {"center", eSkinEdgeCenter, 0},   {"top12", eSkinEdgeTop, 12},     {"L3", eSkinEdgeLeft, 3},
      {"99999999999", eSkinEdgeNone, 2147483647},
  };
  for (const auto& c : aCases) {
    int nEdge = eSkinEdgeNone;
    // Each case expects another value than this one, which shows that the number is written even
    // when the text holds none.
    int nValue = 12345;
    ParseSkinCoordinate(c.pszText, nEdge, nValue);
    EXPECT_EQ(nEdge, c.nEdge) << c.pszText;
    EXPECT_EQ(nValue, c.nValue) << c.pszText;
  }
  // Without a prefix an edge set earlier stays.
  int nEdge = eSkinEdgeBottom;
  int nValue = 0;
  ParseSkinCoordinate("20", nEdge, nValue);
  EXPECT_EQ(nEdge, eSkinEdgeBottom);
}

TEST(SkinFormat, WordsAndFlags) {
  EXPECT_EQ(ParseSkinAnchors("Left,top"), DWORD(eSkinAnchorLeft | eSkinAnchorTop));
  // The words height and width are accepted in the list but add no anchor.
  EXPECT_EQ(ParseSkinAnchors("left,right,top,height"), DWORD(eSkinAnchorLeft | eSkinAnchorRight | eSkinAnchorTop));
  EXPECT_EQ(ParseSkinAnchors("right,bottom,width,height"), DWORD(eSkinAnchorRight | eSkinAnchorBottom));
  // Words may be separated by a blank as well as by a comma.
  EXPECT_EQ(ParseSkinAnchors("centerX relativey"), DWORD(eSkinAnchorCenterX | eSkinAnchorRelativeY));
  // Modes do not combine as anchors do: two words still yield a single mode.
  EXPECT_EQ(ParseSkinBackgroundMode("tile,stretch"), DWORD(eSkinBackgroundStretch));
  EXPECT_EQ(ParseSkinBackgroundMode("Mask"), DWORD(eSkinBackgroundMask));
  EXPECT_EQ(ParseSkinBackgroundMode("none"), 0u);
  for (const char* psz : {"yes", "true", "on", "ON", "True"}) EXPECT_TRUE(ParseSkinBool(psz)) << psz;
  // The whole word has to match, so "onn" is false, and the digit 1 does not count as true.
  for (const char* psz : {"no", "1", "", "false", "onn"}) EXPECT_FALSE(ParseSkinBool(psz)) << psz;
  EXPECT_EQ(ParseSkinOrientation("lr"), 1);
  EXPECT_EQ(ParseSkinOrientation("BT"), 4);
  EXPECT_EQ(ParseSkinOrientation("horizontal"), 0);
  int nCode = 0;
  // The two letters may come in either order, as "tl" and "LT" both give 2.
  const std::vector<std::pair<const char*, int>> locations = {{"cc", 1}, {"tl", 2}, {"LT", 2}, {"tc", 3}, {"tr", 4},
                                                              {"cl", 5}, {"rc", 6}, {"bl", 7}, {"bc", 8}, {"rb", 9}};
  for (const auto& location : locations) {
    EXPECT_TRUE(ParseSkinTextLocation(location.first, nCode));
    EXPECT_EQ(nCode, location.second) << location.first;
  }
  // An unknown location reports failure and leaves the code of the caller unchanged.
  nCode = 4;
  EXPECT_FALSE(ParseSkinTextLocation("middle", nCode));
  EXPECT_EQ(nCode, 4);
  int nType = -1;
  EXPECT_TRUE(SkinElementTypeOfName("Button", nType));
  EXPECT_EQ(nType, eSkinButton);
  EXPECT_TRUE(SkinElementTypeOfName("OFFLINEIMAGE", nType));
  EXPECT_EQ(nType, eSkinOfflineImage);
  EXPECT_FALSE(SkinElementTypeOfName("Skin", nType));
  EXPECT_FALSE(SkinElementTypeOfName("#text", nType));
  EXPECT_EQ(nType, eSkinOfflineImage);
}

const TSkinSystemColors kSystem = {0x00C0C0C0, 0x00FFFFFF, 0x00000000, 0x00FF0000, 0x00FFFFFF};

// Starts from reset values and applies the attributes in the order given, which matters since some
// results depend on earlier ones. Each value is passed twice, in lower case and as written, so
// that an attribute can use either form.
TSkinElementValues Apply(const std::vector<std::pair<const char*, const char*>>& attributes) {
  TSkinElementValues values;
  values.ResetValues(kSystem);
  for (const auto& attribute : attributes) {
    std::string lower = attribute.second;
    // The cast is needed because tolower is undefined for negative values, which a plain char can
    // hold.
    for (char& c : lower) c = char(tolower((unsigned char)c));
    values.ApplyAttribute(attribute.first, lower.c_str(), attribute.second);
  }
  return values;
}

TEST(SkinElementValues, CoordinatesInDocumentOrder) {
  // The right edge turns into a width by subtracting the left: 75 - (-75) = 150.
  TSkinElementValues v = Apply({{"left", "C-75"}, {"right", "C+75"}});
  EXPECT_EQ(v.nXEdge, eSkinEdgeCenter);
  EXPECT_EQ(v.nX, -75);
  EXPECT_EQ(v.nWidth, 150);
  // With no left given, the position still has its reset value of -1, so the width becomes -30 -
  // (-1) = -29.
  v = Apply({{"right", "R-30"}});
  EXPECT_EQ(v.nXEdge, eSkinEdgeRight);
  EXPECT_EQ(v.nX, -1);
  EXPECT_EQ(v.nWidth, -29);
  v = Apply({{"left", "0"}, {"top", "59"}, {"width", "W"}, {"height", "h-198"}});
  EXPECT_EQ(v.nX, 0);
  EXPECT_EQ(v.nY, 59);
  EXPECT_EQ(v.nWidthEdge, eSkinEdgeWidth);
  EXPECT_EQ(v.nWidth, 0);
  EXPECT_EQ(v.nHeightEdge, eSkinEdgeHeight);
  EXPECT_EQ(v.nHeight, -198);
  // The bottom works as the right does, -20 - 10 = -30, and the edge of the later attribute
  // replaces the one stored for the top.
  v = Apply({{"top", "10"}, {"bottom", "B-20"}});
  EXPECT_EQ(v.nYEdge, eSkinEdgeBottom);
  EXPECT_EQ(v.nHeight, -30);
  // Repeated anchor attributes add up instead of replacing each other.
  v = Apply({{"anchor", "left"}, {"Anchor", "bottom"}});
  EXPECT_EQ(v.nAnchors, DWORD(eSkinAnchorLeft | eSkinAnchorBottom));
}

TEST(SkinElementValues, ColoursFontsAndTexts) {
  TSkinElementValues v = Apply({{"textcolor", "#102030"}, {"textcolorpressed", "#405060"}});
  EXPECT_EQ(v.crTextColor1, 0x00302010u);
  EXPECT_EQ(v.crTextColor2, 0x00605040u);
  EXPECT_TRUE(v.bTextColor1Given && v.bTextColor2Given);
  // A colour that does not parse unmarks the given colours and changes none.
  v = Apply({{"tc", "1,2,3"}, {"textcolorhover", "9,9,9"}, {"color3", "nonsense"}});
  EXPECT_EQ(v.crTextColor1, 0x00030201u);
  EXPECT_FALSE(v.bTextColor1Given || v.bTextColor2Given || v.bColor3Given || v.bHoverColorGiven);
  EXPECT_EQ(v.crColor3, kSystem.crWindowText);
  // The first background colour goes to two fields, the background and the first fill; bkcolor2
  // sets the second fill.
  v = Apply({{"bkColor", "#010203"}, {"bkcolor2", "#040506"}});
  EXPECT_EQ(v.crBackground, 0x00030201u);
  EXPECT_EQ(v.crFill1, 0x00030201u);
  EXPECT_EQ(v.crFill2, 0x00060504u);
  // In contrast to bkcolor, maskcolor leaves the first fill at the system's window colour. The
  // border colour shares the field of the second fill.
  v = Apply({{"maskcolor", "255,0,255"}, {"bordercolor", "#000000"}});
  EXPECT_EQ(v.crBackground, 0x00FF00FFu);
  EXPECT_EQ(v.crFill1, kSystem.crWindow);
  EXPECT_EQ(v.crFill2, 0u);
  // Font sizes are stored as negative heights whichever sign is written: 11 becomes -11 and -12
  // stays. Zero remains zero.
  v = Apply({{"fontsize", "11"}, {"fzp", "-12"}, {"fn", "Tahoma"}, {"ff", "Skin.TTF"}});
  EXPECT_EQ(v.nFontSize, -11);
  EXPECT_EQ(v.nFontSizePressed, -12);
  EXPECT_STREQ(v.strFontName.GetString(), "tahoma");
  EXPECT_STREQ(v.strFontFile.GetString(), "skin.ttf");
  EXPECT_EQ(Apply({{"fontsize", "0"}}).nFontSize, 0);
  // The label text is taken as written, while picture names and links come from the lower-case
  // form. A border of "1" is false, following the words ParseSkinBool knows.
  v = Apply({{"bitmap", "button.AddContact.bmp"}, {"text", "Call Now"}, {"caption", "ON"}, {"border", "1"},
             {"cursor", "Hand"}, {"fixtext", "yes"}, {"tl", "cc"}, {"htm", "4"}, {"orientation", "lr"},
             {"hyperlink", "https://Example.org/"}});
  EXPECT_STREQ(v.strImageNormal.GetString(), "button.addcontact.bmp");
  EXPECT_STREQ(v.strText.GetString(), "Call Now");
  EXPECT_TRUE(v.bCaption);
  EXPECT_FALSE(v.bBorder);
  EXPECT_TRUE(v.bHandCursor);
  EXPECT_TRUE(v.bFixText);
  EXPECT_EQ(v.nTextLocation, 1);
  EXPECT_EQ(v.nHorizontalMargin, 4);
  EXPECT_EQ(v.nOrientation, 1);
  EXPECT_STREQ(v.strHyperlink.GetString(), "https://example.org/");
  EXPECT_FALSE(v.ApplyAttribute("unknown", "x", "x"));
}

TEST(SkinElementValues, ResetKeepsTheHoverColourAndCopyMarksRead) {
  // The hex colour is blue, which is 0x00FF0000 as a COLORREF. Reset clears the mark that it was
  // given but not the colour.
  TSkinElementValues v = Apply({{"hovertextcolor", "#0000ff"}, {"id", "close"}});
  EXPECT_TRUE(v.bHoverColorGiven);
  v.ResetValues(kSystem);
  EXPECT_FALSE(v.bHoverColorGiven);
  EXPECT_EQ(v.crHoverText, 0x00FF0000u);
  EXPECT_TRUE(v.strId.IsEmpty());
  EXPECT_EQ(v.crSelectedBackground, kSystem.crHighlight);
  TSkinElementValues target;
  EXPECT_FALSE(target.bRead);
  // A new object is not marked as read; copying values into it sets the mark along with them.
  target.CopyValuesFrom(Apply({{"left", "3"}}));
  EXPECT_TRUE(target.bRead);
  EXPECT_EQ(target.nX, 3);
}

}  // namespace
