// Translating open windows through the program-wide translation set: every
// kind of control the translation knows, switched from one language to
// another and back to English while the window stays open.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "afx/afxmenu.h"
#include "shell/translationset.h"
#include "uitest.h"

namespace {

void LoadLanguage(const char* pszName, const char* const (*pPairs)[2], size_t nPairs) {
  std::string text = std::string("FILEVERSION=2\r\nLANGUAGE=") + pszName + "\r\nLANGVERSION=1\r\n";
  for (size_t i = 0; i < nPairs; ++i)
    text += std::string("ORIGINAL=") + pPairs[i][0] + "\r\nTRANSLATION=" + pPairs[i][1] + "\r\n";
  GetTranslationSet().LoadLanguageText(text.data(), text.size());
}

CString Text(HWND hWnd) {
  char szText[256] = {};
  ::GetWindowTextA(hWnd, szText, int(sizeof szText));
  return szText;
}

CString ComboItem(HWND hCombo, int nItem) {
  char szText[256] = {};
  ::SendMessageA(hCombo, CB_GETLBTEXT, WPARAM(nItem), reinterpret_cast<LPARAM>(szText));
  return szText;
}

CString Column(HWND hList, int nColumn) {
  char szText[256] = {};
  LVCOLUMNA column = {};
  column.mask = LVCF_TEXT;
  column.pszText = szText;
  column.cchTextMax = int(sizeof szText);
  ::SendMessageA(hList, LVM_GETCOLUMNA, WPARAM(nColumn), reinterpret_cast<LPARAM>(&column));
  return szText;
}

CString Part(HWND hBar, int nPart) {
  char szText[256] = {};
  ::SendMessageA(hBar, SB_GETTEXTA, WPARAM(nPart), reinterpret_cast<LPARAM>(szText));
  return szText;
}

CString MenuItem(HMENU hMenu, UINT nPosition) {
  char szText[256] = {};
  ::GetMenuStringA(hMenu, nPosition, szText, int(sizeof szText), MF_BYPOSITION);
  return szText;
}

TEST(TranslateWindow, OpenWindowsFollowEachLanguageAndReturnToEnglish) {
  uitest::CTestFrame frame;
  ASSERT_TRUE(frame.Open("Options", 400, 200));
  const HWND hFrame = frame.GetSafeHwnd();
  const HINSTANCE hInstance = ::GetModuleHandleA(nullptr);
  const HWND hLabel = ::CreateWindowA("STATIC", "Volume", WS_CHILD | WS_VISIBLE, 5, 5, 100, 20, hFrame, nullptr,
                                      hInstance, nullptr);
  const HWND hEdit = ::CreateWindowA("EDIT", "Volume", WS_CHILD | WS_VISIBLE, 110, 5, 100, 20, hFrame, nullptr,
                                     hInstance, nullptr);
  const HWND hCombo = ::CreateWindowA("COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 5, 30, 150, 100,
                                      hFrame, nullptr, hInstance, nullptr);
  const char* apszItems[] = {"Low", "Medium", "High"};
  for (int i = 0; i < 3; ++i) {
    ::SendMessageA(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(apszItems[i]));
    ::SendMessageA(hCombo, CB_SETITEMDATA, WPARAM(i), LPARAM(100 + i));
  }
  ::SendMessageA(hCombo, CB_SETCURSEL, 1, 0);
  const HWND hList = ::CreateWindowA(WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 5, 60, 300, 80, hFrame,
                                     nullptr, hInstance, nullptr);
  const char* apszColumns[] = {"Name", "Number"};
  for (int i = 0; i < 2; ++i) {
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 100;
    column.pszText = const_cast<LPSTR>(apszColumns[i]);
    ::SendMessageA(hList, LVM_INSERTCOLUMNA, WPARAM(i), reinterpret_cast<LPARAM>(&column));
  }
  const HWND hStatus = ::CreateWindowA(STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, hFrame, nullptr,
                                       hInstance, nullptr);
  const int anParts[] = {100, -1};
  ::SendMessageA(hStatus, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(anParts));
  ::SendMessageA(hStatus, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>("Online"));
  ::SendMessageA(hStatus, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>("Name"));
  HMENU hMenuBar = ::CreateMenu();
  HMENU hFile = ::CreatePopupMenu();
  ::AppendMenuA(hFile, MF_STRING, 101, "Options...");
  ::AppendMenuA(hFile, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuA(hFile, MF_STRING, 102, "Exit");
  ::AppendMenuA(hMenuBar, MF_POPUP, reinterpret_cast<UINT_PTR>(hFile), "File");
  ::SetMenu(hFrame, hMenuBar);
  ::SetWindowTextA(hFrame, "Options");

  const char* const german[][2] = {{"Volume", "Lautst\xE4rke"}, {"Low", "Leise"}, {"High", "Laut"},
                                   {"Name", "Name DE"},         {"Number", "Nummer"}, {"Online", "Angemeldet"},
                                   {"File", "Datei"},           {"Exit", "Beenden"}, {"Options", "Optionen"},
                                   {"Options...", "Optionen..."}};
  const char* const french[][2] = {{"Volume", "Volume FR"}, {"Low", "Bas"},      {"Medium", "Moyen"},
                                   {"Name", "Nom"},         {"File", "Fichier"}, {"Options", "Options FR"}};
  struct TExpected {
    const char* pszLabel;
    const char* apszItems[3];
    const char* apszColumns[2];
    const char* apszParts[2];
    const char* pszFile;
    const char* pszExit;
    const char* pszTitle;
  };
  const TExpected englishTexts = {"Volume",  {"Low", "Medium", "High"}, {"Name", "Number"}, {"Online", "Name"},
                                  "File",    "Exit",                    "Options"};
  const TExpected germanTexts = {"Lautst\xE4rke", {"Leise", "Medium", "Laut"}, {"Name DE", "Nummer"},
                                 {"Angemeldet", "Name DE"}, "Datei", "Beenden", "Optionen"};
  const TExpected frenchTexts = {"Volume FR", {"Bas", "Moyen", "High"}, {"Nom", "Number"}, {"Online", "Nom"},
                                 "Fichier", "Exit", "Options FR"};
  auto expect = [&](const TExpected& e, const char* pszStep) {
    SCOPED_TRACE(pszStep);
    EXPECT_STREQ(e.pszLabel, Text(hLabel));
    EXPECT_STREQ("Volume", Text(hEdit));  // edits keep what the user typed
    for (int i = 0; i < 3; ++i) {
      EXPECT_STREQ(e.apszItems[i], ComboItem(hCombo, i));
      EXPECT_EQ(LRESULT(100 + i), ::SendMessageA(hCombo, CB_GETITEMDATA, WPARAM(i), 0));
    }
    EXPECT_EQ(1, ::SendMessageA(hCombo, CB_GETCURSEL, 0, 0));
    for (int i = 0; i < 2; ++i) EXPECT_STREQ(e.apszColumns[i], Column(hList, i));
    for (int i = 0; i < 2; ++i) EXPECT_STREQ(e.apszParts[i], Part(hStatus, i));
    EXPECT_STREQ(e.pszFile, MenuItem(hMenuBar, 0));
    EXPECT_STREQ(e.pszExit, MenuItem(hFile, 2));
    EXPECT_EQ(hFile, ::GetSubMenu(hMenuBar, 0));  // the submenu stays attached
    EXPECT_STREQ(e.pszTitle, Text(hFrame));
  };

  LoadLanguage("Deutsch", german, std::size(german));
  TranslateWindow(&frame, true);
  expect(germanTexts, "German");
  LoadLanguage("Francais", french, std::size(french));
  TranslateWindow(&frame, true);
  expect(frenchTexts, "French");
  GetTranslationSet().Reset();
  TranslateWindow(&frame, true);
  expect(englishTexts, "English");

  // A window translated without keeping its originals keeps the translated
  // texts: they are looked up as English next time.
  LoadLanguage("Deutsch", german, std::size(german));
  TranslateWindow(&frame, false);
  GetTranslationSet().Reset();
  TranslateWindow(&frame, false);
  EXPECT_STREQ("Lautst\xE4rke", Text(hLabel));
  frame.DestroyWindow();
}

}  // namespace
