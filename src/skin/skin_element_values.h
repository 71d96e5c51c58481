// The values a skin gives one element of a skinned window, and how each
// attribute of the skin description sets them. The skinned dialogs keep
// one such record per element (with the element's window beside it) and
// fill a working record while they walk skin.xml.
#pragma once

#include "afx/afxstr.h"
#include "afx/afxtypes.h"

// The system colours the defaults are made of (read when a record is reset).
struct TSkinSystemColors {
  DWORD crButtonFace;
  DWORD crWindow;
  DWORD crWindowText;
  DWORD crHighlight;
  DWORD crHighlightText;
};

struct TSkinElementValues {
  bool bRead = false;  // the skin gave values for this element in the last read
  CString strId;       // lower case
  CString strImageNormal;  // "bitmap", "image" or "normal"; a view's background
  CString strImagePressed;
  CString strImageDisabled;
  CString strTooltip;
  int nXEdge = 0;
  int nYEdge = 0;
  int nWidthEdge = 0;
  int nHeightEdge = 0;
  int nX = -1;  // -1: not given
  int nY = -1;
  int nWidth = -1;
  int nHeight = -1;
  CString strFontFile;
  int nFontSize = -1;  // negative: a character height
  int nFontSizePressed = -1;
  CString strFontName;
  DWORD crBackground = 0;  // "bkcolor" and "maskcolor" of a view
  DWORD nBackgroundMode = 0;
  DWORD nAnchors = 0;
  bool bCaption = false;
  bool bBorder = false;
  CString strHyperlink;
  CString strText;  // case kept
  bool bFixText = false;
  bool bTextColor1Given = false;
  bool bTextColor2Given = false;
  bool bColor3Given = false;
  bool bHoverColorGiven = false;
  DWORD crTextColor1 = 0;
  DWORD crTextColor2 = 0;
  DWORD crColor3 = 0;
  DWORD crFill1 = 0;
  DWORD crFill2 = 0;
  DWORD crSelectedText = 0;
  DWORD crHoverText = 0;  // meaningful only when given; kept by Reset
  DWORD crSelectedBackground = 0;
  int nItemHeight = -1;
  int nOrientation = 0;
  int nTextLocation = 0;
  int nHorizontalMargin = 0;
  int nVerticalMargin = 0;
  bool bHandCursor = false;

  // Back to the defaults (the colours from the system's).
  void ResetValues(const TSkinSystemColors& colors);
  // Sets what the attribute says; the value lower-cased, pszWritten the
  // value with its case as written (kept for "text"). False for attributes
  // the format does not know (they are ignored).
  bool ApplyAttribute(const char* pszName, const char* pszValue, const char* pszWritten);
  // Takes every value of the source and marks the record read.
  void CopyValuesFrom(const TSkinElementValues& source);
};
