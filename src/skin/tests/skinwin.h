// What the skin engine's Windows tests share: the application object and a
// virtual desktop, screenshots under screenshots/skin of the build tree,
// skins made at test time (a skin folder with its pictures, an archive
// keeping skin.xml in a folder), and a main window with its seven pages
// bound to the skin as the program binds them, with stand-ins for the
// pages' own list windows.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "afx/afxwinapp.h"
#include "skin/skin_dialog.h"
#include "skin/skin_text.h"
#include "testkit/desktop.h"
#include "testkit/testkit.h"
#include "testkit/uiscript.h"

namespace skinwin {

// The test's application object: its profile lies in the test prefix.
CWinApp& App();
// The version of the skin the document loaded at its first use (0: none).
int FirstDocumentVersion();
testkit::CUrlRecorder& UrlRecorder();

// Saves the window as it shows into screenshots/skin/<name>.png.
void SaveScreenshot(CWnd* pWnd, const char* pszName);
// A pixel of the window's client area as the screen shows it after painting.
COLORREF ScreenPixel(CWnd* pWnd, int x, int y);
bool Near(COLORREF a, COLORREF b, int nTolerance = 24);

// A fresh, empty folder below the temporary folder.
std::string MakeTempFolder(const char* pszName);
void WriteBytes(const std::string& path, const void* pData, size_t nSize);
void WriteText(const std::string& path, const std::string& text);
// A 24-bit BMP file in memory.
std::vector<unsigned char> MakeBmp(int nWidth, int nHeight, const std::function<COLORREF(int x, int y)>& pixel);
// The build's skin.zip (the built-in skin as a file).
std::string BuiltInSkinZipPath();

// A skin folder of the test's own: a version 1 skin for the controls dialog
// and the main window, with a tiled background, pictures with links, an
// offline picture and a font file.
std::string MakeFixtureSkinFolder();
// The face of the fixture skin's font file.
extern const char* const kFixtureFontFace;

// A list window standing in for the pages' contact, call history and
// active-call lists: rows of sample text in the skin's list colours.
class CStandInList : public CWnd, public ISkinListColors {
 public:
  CStandInList(const char* pszElementId, std::vector<std::string> rows);
  void ResetColors() override;
  int GetResetCount() const { return m_nResets; }

 protected:
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  std::string m_elementId;
  std::vector<std::string> m_rows;
  int m_nResets = 0;
};

// One binding of a page or the main window: element type, name, control id.
struct TBinding {
  int nType;
  const char* pszName;
  UINT nControlId;
};

class CTestPage : public CSkinDialog {
 public:
  CTestPage(UINT nTemplate, std::vector<TBinding> bindings, const char* pszListName = nullptr, int nListType = 0,
            UINT nListId = 0, std::vector<std::string> listRows = {});
  UINT GetTemplateId() const { return m_nTemplate; }
  CStandInList* GetList() const { return m_pList.get(); }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}

 private:
  UINT m_nTemplate;
  std::vector<TBinding> m_bindings;
  const char* m_pszListName;
  int m_nListType;
  UINT m_nListId;
  std::unique_ptr<CStandInList> m_pList;
};

// The main window as the program builds it: views, bare elements,
// controls, text windows, then its pages.
class CTestMainWindow : public CSkinDialog {
 public:
  CTestMainWindow();
  ~CTestMainWindow() override;

  BOOL Open();
  // Loads and applies a skin (false when it could not be loaded).
  bool ApplyResourceSkin();
  bool ApplyFolderSkin(const std::string& folder);
  bool ApplyArchiveSkin(const std::string& path);
  // Shows the page of that name ("numpad"...), hiding the others, and
  // marks its tab.
  CTestPage* ShowPage(const char* pszView);
  CTestPage* Page(const char* pszView) const;
  CSkinText& Credits() { return m_credits; }
  CSkinText& FreeDays() { return m_freeDays; }
  TSkinElement& TaskBarWnd(int i) { return m_taskBarWnd[i]; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}

 private:
  bool AfterLoad(bool bLoaded);

  std::vector<std::pair<std::string, std::unique_ptr<CTestPage>>> m_pages;
  CSkinText m_credits;
  CSkinText m_freeDays;
  TSkinElement m_taskBarWnd[4];
};

}  // namespace skinwin
