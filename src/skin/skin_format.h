// The value syntax of the skin description (skin.xml): element names and
// their type codes, colours, coordinates with reference edges, anchor
// words, background modes, booleans, text locations and orientations.
// Names and words are matched without regard to case.
#pragma once

#include "afx/afxtypes.h"

// Element type codes.
enum ESkinElementType {
  eSkinCtrl = 0,           // a bare element whose image the owner uses itself
  eSkinButton = 1,
  eSkinEditBox = 2,
  eSkinTextBox = 3,
  eSkinComboBox = 4,
  eSkinList = 5,
  eSkinContactList = 6,    // not an element name: by id or value "contactlist"
  eSkinActiveCallList = 7, // not an element name: a list of id "activecalllist"
  eSkinCallList = 8,       // not an element name: a list of id "calllist1"
  eSkinView = 9,
  eSkinImage = 10,
  eSkinHyperlink = 11,
  eSkinBrowser = 12,
  eSkinProgress = 13,
  eSkinSlider = 14,
  eSkinStatic = 15,
  eSkinStaticV2 = 16,
  eSkinComboBoxV2 = 17,
  eSkinDateTime = 18,
  eSkinRadio = 19,
  eSkinText = 20,
  eSkinOfflineImage = 21,
};

// Reference edges of coordinates.
enum ESkinEdge {
  eSkinEdgeNone = 0,
  eSkinEdgeLeft = 1,
  eSkinEdgeRight = 2,
  eSkinEdgeTop = 3,
  eSkinEdgeBottom = 4,
  eSkinEdgeCenter = 5,
  eSkinEdgeWidth = 6,
  eSkinEdgeHeight = 7,
};

// Anchor flags.
enum ESkinAnchor : DWORD {
  eSkinAnchorLeft = 1,
  eSkinAnchorRight = 2,
  eSkinAnchorTop = 4,
  eSkinAnchorBottom = 8,
  eSkinAnchorRelativeX = 16,
  eSkinAnchorRelativeY = 32,
  eSkinAnchorCenterX = 256,
  eSkinAnchorCenterY = 512,
};

// Background modes of a view.
enum ESkinBackgroundMode : DWORD {
  eSkinBackgroundStretch = 1,
  eSkinBackgroundTile = 2,
  eSkinBackgroundMask = 4,
};

// The type code of an element name; false (type to be left as it was) for
// the root "Skin" and for names the format does not know.
bool SkinElementTypeOfName(const char* pszName, int& nType);

// "#rrggbb" or "r,g,b", each component keeping its low 8 bits; the colour
// is red | green << 8 | blue << 16. The out value is written only on success.
bool ParseSkinColor(const char* pszText, DWORD& crColor);

// An optional edge prefix (a word such as "right" or one letter such as
// "R") and an integer. Without a prefix the edge keeps its value.
void ParseSkinCoordinate(const char* pszText, int& nEdge, int& nValue);

// The C library's atoi: digits after an optional sign, 0 without any.
int ParseSkinInteger(const char* pszText);

// "yes", "true" or "on".
bool ParseSkinBool(const char* pszText);

// Every anchor word found anywhere in the text sets its flag.
DWORD ParseSkinAnchors(const char* pszText);

// The first of "stretch", "tile" and "mask" that occurs; 0 for none.
DWORD ParseSkinBackgroundMode(const char* pszText);

// "cc" 1, "lt"/"tl" 2 ... "rb"/"br" 9; false leaves the code unchanged.
bool ParseSkinTextLocation(const char* pszText, int& nCode);

// "LR" 1, "RL" 2, "TB" 3, "BT" 4; anything else 0.
int ParseSkinOrientation(const char* pszText);
