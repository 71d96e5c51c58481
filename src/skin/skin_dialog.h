// CSkinDialog: the base of every skinned window (the main window and its
// pages). A dialog built from an ordinary template whose controls the skin
// takes over: the owner registers its views, bare elements, controls and
// attached windows by name; a loader reads skin.xml into one element record
// per name (and reloads the process-wide skin document from the same
// source); ApplySkin realises the records (window shape, size and place,
// every control's images, font, colours and position); the dialog paints
// its background and images itself, double-buffered, keeps the controls in
// place by their anchors when it is resized, and can switch to an offline
// screen. Names are compared without regard to case. UI thread only.
//
// Skin data never crashes the window: an element, image, font or bitmap
// that cannot be used is left out, and whatever the skin says, every loop
// it drives is bounded.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "afx/afxdlg.h"
#include "skin/skin_element_values.h"
#include "skin/skin_format.h"
#include "skin/skin_image.h"
#include "tables/tableinstances.h"
#include "ui/customstatusbar.h"

class CXmlDocument;
class CZipFile;

// The list windows of the main window's pages (element types 6, 7 and 8)
// belong to those pages; they give the skin engine a maker so that it can
// create them for list elements of other skinned dialogs, and the two call
// lists reset their colours through this interface.
class ISkinListColors {
 public:
  virtual void ResetColors() = 0;

 protected:
  ~ISkinListColors() = default;
};
typedef CWnd* (*TSkinListMaker)(int nType);
void SetSkinListMaker(TSkinListMaker pfnMaker);

class CSkinDialog : public CDialog {
 public:
  // Where a dialog's skin comes from.
  enum ESource { eSourceNone = 0, eSourceArchive = 1, eSourceFolder = 2, eSourceResource = 3 };

  struct TSkinElement : TSkinElementValues {
    TSkinElement();
    ~TSkinElement();
    TSkinElement(const TSkinElement&) = delete;
    TSkinElement& operator=(const TSkinElement&) = delete;

    // Back to the defaults (system colours read now); the type, the window,
    // the owner's flags and the bitmap stay.
    void Reset();
    // Takes the values a skin read gave (not the type, window, owner's
    // flags, background colour and current rectangle) and marks the record
    // read; false, taking nothing, when the types differ.
    bool CopyValues(const TSkinElement& source);

    int nType = 0;
    CWnd* pWnd = nullptr;           // the element's control or view
    CSkinImage* pImage = nullptr;   // type 10: the picture the dialog paints
    bool bOwnsWindow = false;       // the record made the window and deletes it
    bool bHideWhenOffline = false;  // set by the owner
    bool bStayHidden = false;       // set by the owner: not shown when going online
    HBITMAP hBitmap = nullptr;      // a bare element's picture, owned
    CRect rcPlaced{-1, -1, -1, -1}; // client coordinates when the skin was applied
    CRect rcCurrent;                // where the element is now
    std::vector<unsigned char> offlineImage;  // type 21: the picture file's bytes
  };

  CSkinDialog(UINT nIDTemplate, bool bHasStatusBar, CWnd* pParentWnd = nullptr);
  ~CSkinDialog() override;

  // Registration (names lower-cased); each returns null when the name is taken.
  void SetViewName(const CString& strName);
  const CString& GetViewName() const { return m_strViewName; }
  TSkinElement* AddSkinView(const CString& strName, CSkinDialog* pChild);
  // The record stays the caller's.
  TSkinElement* AddSkinElement(const CString& strName, TSkinElement* pRecord);
  // Creates the control class of the type and subclasses the dialog item.
  TSkinElement* SubclassSkinControl(int nType, const CString& strName, UINT nControlId);
  // Types 6, 7, 8 and 20 only; the window stays the caller's.
  TSkinElement* AttachSkinWindow(int nType, const CString& strName, CWnd* pWnd);
  CWnd* GetSkinWindow(const CString& strName) const;
  bool FindSkinElement(const CString& strName, TSkinElement*& pRecord) const;

  // Loading: reset, read skin.xml into the records (and those of the views),
  // and reload the skin document from the same source.
  bool LoadSkinFromZip(const CString& strPath);
  bool LoadSkinFromFolder(const CString& strFolder);
  bool LoadSkinFromResource(UINT nResourceId);
  bool ReadSkinElements(CXmlDocument& document);
  void ResetSkin();

  // Applying and painting.
  void ApplySkin();
  void ApplyViewRegion();
  static bool IsCreditElement(const TSkinElement& element);
  void ArrangeCreditStrip();
  void PaintSkin(CDC* pDC);

  // Layout, offline mode.
  void RepositionElements();
  void EnterOfflineMode();
  void LeaveOfflineMode();
  void SetOfflineText(const CString& strText);
  bool IsOnline() const { return m_bOnline; }

  // What the owner and the tests read.
  CSkinImageArray& GetSkinImages() { return m_images; }
  bool HasStatusBar() const { return m_bHasStatusBar; }
  CCustomStatusBarCtrl& GetStatusBar() { return m_statusBar; }
  int GetStatusBarHeight() const;
  int GetDepth() const { return m_nDepth; }
  int GetSourceKind() const { return m_nSourceKind; }
  const CString& GetSourcePath() const { return m_strSourcePath; }
  const CRect& GetReferenceRect() const { return m_rcReference; }
  CSize GetViewSize() const { return CSize(m_nViewWidth, m_nViewHeight); }
  DWORD GetViewBackgroundMode() const { return m_nViewBackgroundMode; }
  COLORREF GetBackgroundColor() const { return m_crBackground; }
  bool HasViewBackground() const { return m_hViewBackground != nullptr; }
  // Visits every record in ascending order of its name.
  template <class TVisit>
  void ForEachElement(TVisit visit) const;

  // The image rectangle for painting, from the placed rectangle and the
  // present client size.
  CRect GetAnchoredImageRect(const TSkinElement& element) const;

 protected:
  BOOL OnInitDialog() override;
  void OnPaint();
  void OnDestroy();
  LRESULT OnSizingMessage(WPARAM wParam, LPARAM lParam);
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT pMeasureItem);
  void OnGetMinMaxInfo(MINMAXINFO* pInfo);
  void OnSize(UINT nType, int cx, int cy);
  void OnTimer(UINT_PTR nIDEvent);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* pParams);
  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT nMessage);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnLButtonDown(UINT nFlags, CPoint point);
  int OnCreate(LPCREATESTRUCT pCreate);
  LRESULT OnExitSizeMove(WPARAM wParam, LPARAM lParam);
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  LRESULT OnPrintClient(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  struct TReadContext;
  class CSkinSource;
  static void OnSkinNode(void* pContext, int nEvent, CString strPath, CString strNodeName, CString strParentId,
                         CString strAttributeName, CString strAttributeValue);
  bool LoadFromArchive(CZipFile& zip, int nKind, const CString& strPath, UINT nResourceId);
  TSkinElement* Find(const CString& strName) const;
  bool Enter(TSkinElement* pRecord);
  void TakeViewValues(const TSkinElement& view);
  void ApplyElement(TSkinElement& element, CSkinSource& source);
  void ApplyWindowPlacement();
  void RegisterFont(const TSkinElement& element, CSkinSource& source);
  CRect ElementRect(const TSkinElement& element) const;
  void OpenLinksAt(const CPoint& point, bool bOpen, bool& bFound);

  CSkinImageArray m_images;
  CCustomStatusBarCtrl m_statusBar;
  CString m_strViewName;
  int m_nSourceKind = eSourceNone;
  CString m_strSourcePath;
  UINT m_nResourceId = 0;
  DWORD m_nViewBackgroundMode = 0;
  DWORD m_nAppliedBackgroundMode = 0;
  int m_nViewX = -1;
  int m_nViewY = -1;
  int m_nViewWidth = -1;
  int m_nViewHeight = -1;
  int m_nViewXEdge = 0;
  int m_nViewYEdge = 0;
  int m_nViewWidthEdge = 0;
  int m_nViewHeightEdge = 0;
  CString m_strViewBackground;
  COLORREF m_crViewMask = GetSysColor(COLOR_BTNFACE);
  bool m_bViewCaption = false;
  Zel::Tables::CSkinElementTable m_elements;
  Zel::Tables::CSkinElementTable m_imageElements;
  CRect m_rcReference;
  int m_nDepth = 0;
  HBITMAP m_hViewBackground = nullptr;
  COLORREF m_crBackground = GetSysColor(COLOR_BTNFACE);
  bool m_bHasStatusBar;
  bool m_bOnline = true;
  CString m_strOfflineText;
};

template <class TVisit>
void CSkinDialog::ForEachElement(TVisit visit) const {
  auto& elements = const_cast<Zel::Tables::CSkinElementTable&>(m_elements);
  CString strKey;
  void* pData = nullptr;
  for (int nFound = elements.FindFromKey(strKey, pData); nFound; nFound = elements.FindNextKey(strKey, pData))
    visit(*static_cast<TSkinElement*>(pData));
}
