// CSkinDialog: realising the skin (window shape, style, size and place; the
// elements' windows, pictures, fonts and colours) and the credit strip.
#include "skin/skin_browser.h"
#include "skin/skin_button.h"
#include "skin/skin_dialog.h"
#include "skin/skin_document.h"
#include "skin/skin_draw.h"
#include "skin/skin_edit.h"
#include "skin/skin_list_ctrl.h"
#include "skin/skin_progress.h"
#include "skin/skin_radio.h"
#include "skin/skin_static.h"
#include "skin/skin_text.h"
#include "skin/zip_file.h"

// Where the dialog's skin files are read from while it is applied: the
// archive (file or resource) opened once, or the folder.
class CSkinDialog::CSkinSource {
 public:
  CSkinSource(int nKind, const CString& strPath, UINT nResourceId) : m_nKind(nKind), m_strPath(strPath) {
    if (nKind == eSourceArchive)
      m_bArchive = m_zip.Open(strPath.GetString());
    else if (nKind == eSourceResource)
      m_bArchive = OpenSkinResource(m_zip, nResourceId);
  }
  bool IsArchive() const { return m_bArchive; }
  bool IsFolder() const { return m_nKind == eSourceFolder; }
  bool IsUsable() const { return m_bArchive || IsFolder(); }

  HBITMAP LoadPicture(const CString& strName) {
    if (strName.IsEmpty()) return nullptr;
    if (m_bArchive) return LoadPictureFromZip(m_zip, strName);
    if (IsFolder()) return LoadPictureFromFile(Path(strName));
    return nullptr;
  }
  bool ReadBytes(const CString& strName, std::vector<unsigned char>& bytes) {
    if (strName.IsEmpty()) return false;
    if (m_bArchive) return ReadZipItemBytes(m_zip, strName, bytes);
    if (IsFolder()) return ReadFileBytes(Path(strName), bytes);
    return false;
  }
  bool LoadImage(const CString& strName, CGdiImage& image) {
    if (strName.IsEmpty()) return false;
    if (m_bArchive) {
      std::vector<unsigned char> bytes;
      return ReadZipItemBytes(m_zip, strName, bytes) && image.LoadFromMemory(bytes.data(), int(bytes.size()));
    }
    return IsFolder() && image.LoadFromFile(Path(strName), false);
  }

 private:
  CString Path(const CString& strName) const { return m_strPath + "\\" + strName; }

  int m_nKind;
  CString m_strPath;
  CZipFile m_zip;
  bool m_bArchive = false;
};

namespace {

CRect WindowRectIn(CWnd* pWnd, CWnd* pParent) {
  CRect rect;
  pWnd->GetWindowRect(&rect);
  pParent->ScreenToClient(&rect);
  return rect;
}

}  // namespace

bool CSkinDialog::IsCreditElement(const TSkinElement& element) {
  return element.strId == "credits" || element.strId == "freedays" || element.strId == "buycredit";
}

int CSkinDialog::GetStatusBarHeight() const {
  if (!m_bHasStatusBar || !m_statusBar.GetSafeHwnd()) return 0;
  CRect rcStatus;
  m_statusBar.GetClientRect(&rcStatus);
  return rcStatus.Height();
}

void CSkinDialog::RegisterFont(const TSkinElement& element, CSkinSource& source) {
  if (element.strFontFile.IsEmpty()) return;
  std::vector<unsigned char> bytes;
  if (source.ReadBytes(element.strFontFile, bytes))
    CSkinDocument::GetInstance().RegisterFont(element.strFontFile, bytes);
}

void CSkinDialog::ApplyViewRegion() {
  if (!m_hViewBackground) return;
  if (m_nViewBackgroundMode == eSkinBackgroundMask) {
    HRGN hRegion = CreateRegionFromBitmap(m_hViewBackground, m_crViewMask, 0);
    if (hRegion) {
      SetWindowRgn(hRegion, TRUE);  // the system owns the region from now on
      BITMAP bitmap = {};
      GetObject(m_hViewBackground, sizeof bitmap, &bitmap);
      SetWindowPos(nullptr, 0, 0, bitmap.bmWidth, bitmap.bmHeight, SWP_NOMOVE | SWP_NOZORDER);
    }
  } else if (m_nAppliedBackgroundMode == eSkinBackgroundMask) {
    SetWindowRgn(nullptr, TRUE);
  }
  m_nAppliedBackgroundMode = m_nViewBackgroundMode;
}

void CSkinDialog::ApplyWindowPlacement() {
  int nExtraHeight = 0;
  if (::GetMenu(m_hWnd)) nExtraHeight += GetSystemMetrics(SM_CYMENU);
  nExtraHeight += GetStatusBarHeight();
  if (m_nViewBackgroundMode == eSkinBackgroundMask) {
    ModifyStyle(WS_CAPTION | WS_THICKFRAME, 0);
    if (m_nViewX != -1 && m_nViewY != -1)
      SetWindowPos(nullptr, m_nViewX, m_nViewY, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    else
      SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    return;
  }
  if (m_nDepth == 0 && m_nViewWidth != -1 && m_nViewHeight != -1) {
    if (m_bViewCaption) {
      ModifyStyle(0, WS_CAPTION | WS_THICKFRAME);
      m_nViewWidth += 2 * GetSystemMetrics(SM_CXFRAME);
      m_nViewHeight += GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION);
    } else {
      ModifyStyle(WS_CAPTION, WS_THICKFRAME);
      m_nViewWidth += 2 * GetSystemMetrics(SM_CXFRAME);
      m_nViewHeight += GetSystemMetrics(SM_CYFRAME);
    }
  }
  CRect rcParent(0, 0, 0, 0);
  if (CWnd* pParent = GetParent()) pParent->GetClientRect(&rcParent);
  int x = m_nViewX;
  int y = m_nViewY;
  int nWidth = m_nViewWidth;
  int nHeight = m_nViewHeight;
  if (m_nViewXEdge == eSkinEdgeLeft) x += rcParent.left;
  else if (m_nViewXEdge == eSkinEdgeRight) x += rcParent.right;
  else if (m_nViewXEdge == eSkinEdgeCenter) x += rcParent.Width() / 2;
  if (m_nViewYEdge == eSkinEdgeTop) y += rcParent.top;
  else if (m_nViewYEdge == eSkinEdgeBottom) y += rcParent.bottom;
  else if (m_nViewYEdge == eSkinEdgeCenter) y += rcParent.Height() / 2;
  if (m_nViewWidthEdge == eSkinEdgeWidth) nWidth += rcParent.Width();
  if (m_nViewHeightEdge == eSkinEdgeHeight) nHeight += rcParent.Height();
  const bool bPlace = m_nViewX != -1 && m_nViewY != -1;
  const bool bSize = m_nViewWidth != -1 && m_nViewHeight != -1;
  if (bPlace && bSize)
    SetWindowPos(nullptr, x, y, nWidth, nHeight + nExtraHeight, SWP_NOZORDER | SWP_FRAMECHANGED);
  else if (bPlace)
    SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  else if (bSize)
    SetWindowPos(nullptr, 0, 0, nWidth, nHeight + nExtraHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

CRect CSkinDialog::ElementRect(const TSkinElement& element) const {
  const CRect& r = m_rcReference;
  const int nStatus = GetStatusBarHeight();
  int x = element.nX;
  int y = element.nY;
  int w = element.nWidth;
  int h = element.nHeight;
  if (element.nXEdge == eSkinEdgeLeft) x = r.left + x;
  else if (element.nXEdge == eSkinEdgeRight) x = r.right + x;
  else if (element.nXEdge == eSkinEdgeCenter) x = r.Width() / 2 + x;
  if (element.nYEdge == eSkinEdgeTop) y = r.top + y;
  else if (element.nYEdge == eSkinEdgeBottom) y = r.bottom + y - nStatus;
  else if (element.nYEdge == eSkinEdgeCenter) y = (r.Height() - nStatus) / 2 + y;
  if (element.nWidthEdge == eSkinEdgeWidth) w = r.Width() + w;
  if (element.nHeightEdge == eSkinEdgeHeight) h = r.Height() + h - nStatus;
  return CRect(x, y, x + w, y + h);
}

void CSkinDialog::ApplySkin() {
  if (m_hViewBackground) DeleteObject(m_hViewBackground);
  m_hViewBackground = nullptr;
  CSkinSource source(m_nSourceKind, m_strSourcePath, m_nResourceId);
  if (source.IsUsable()) {
    m_hViewBackground = source.LoadPicture(m_strViewBackground);
    ApplyViewRegion();
  }
  ApplyWindowPlacement();
  GetClientRect(&m_rcReference);

  std::vector<TSkinElement*> elements;
  ForEachElement([&](TSkinElement& element) { elements.push_back(&element); });
  for (TSkinElement* pElement : elements) ApplyElement(*pElement, source);
  Invalidate(TRUE);
  ArrangeCreditStrip();
}

void CSkinDialog::ApplyElement(TSkinElement& element, CSkinSource& source) {
  CWnd* pWnd = element.pWnd && element.pWnd->GetSafeHwnd() ? element.pWnd : nullptr;
  if (element.nType == eSkinView) {
    if (pWnd) {
      pWnd->ShowWindow(SW_HIDE);
      static_cast<CSkinDialog*>(pWnd)->ApplySkin();
      element.rcPlaced = WindowRectIn(pWnd, this);
    }
    return;
  }
  const bool bBare = element.nType == eSkinCtrl || element.nType == eSkinImage || element.nType == eSkinOfflineImage;
  if (!bBare) {
    if (!element.bRead) {
      if (pWnd) pWnd->ShowWindow(SW_HIDE);
      return;
    }
    if (pWnd) {
      pWnd->ModifyStyleEx(element.bBorder ? 0 : WS_EX_CLIENTEDGE, element.bBorder ? WS_EX_CLIENTEDGE : 0,
                          SWP_FRAMECHANGED);
      // The owner shows the credit strip; offline, the marked windows are
      // hidden whatever they are.
      const bool bHide = !m_bOnline && element.bHideWhenOffline;
      if (bHide || !IsCreditElement(element)) pWnd->ShowWindow(bHide ? SW_HIDE : SW_SHOW);
    }
  }
  CRect rect = ElementRect(element);
  if (IsCreditElement(element) && pWnd) {
    const CRect rcNow = WindowRectIn(pWnd, this);
    rect.left = rcNow.left;
    rect.right = rcNow.right;
  }
  const int x = rect.left;
  const int y = rect.top;
  const int w = rect.Width();
  const int h = rect.Height();
  const UINT nPlace = SWP_NOZORDER | SWP_FRAMECHANGED;
  std::vector<unsigned char> fontBytes;

  switch (element.nType) {
    case eSkinCtrl:
      if (element.hBitmap) DeleteObject(element.hBitmap);
      element.hBitmap = source.LoadPicture(element.strImageNormal);
      break;
    case eSkinButton:
      if (auto* pButton = static_cast<CSkinButton2*>(pWnd)) {
        CGdiImage normal, pressed, disabled;
        const bool bNormal = source.LoadImage(element.strImageNormal, normal);
        const bool bPressed = source.LoadImage(element.strImagePressed, pressed);
        const bool bDisabled = source.LoadImage(element.strImageDisabled, disabled);
        RegisterFont(element, source);
        pButton->ModifyStyle(bNormal ? 0 : BS_OWNERDRAW, bNormal ? BS_OWNERDRAW : 0);
        const COLORREF crKey = kSkinColorKey;
        pButton->SetImages(bNormal ? &normal : nullptr, bPressed ? &pressed : nullptr, bDisabled ? &disabled : nullptr,
                           &crKey);
        pButton->SetTextLocation(element.nTextLocation);
        pButton->SetTextMargins(element.nHorizontalMargin, element.nVerticalMargin);
        pButton->SetCaption(element.strText);
        const COLORREF crText1 = element.crTextColor1;
        const COLORREF crText2 = element.crTextColor2;
        const COLORREF crHover = element.crHoverText;
        pButton->SetTextColors(element.bTextColor1Given ? &crText1 : nullptr,
                               element.bTextColor2Given ? &crText2 : nullptr,
                               element.bHoverColorGiven ? &crHover : nullptr);
        pButton->SetFontName(element.strFontName);
        const int nPressedSize = element.nFontSizePressed;
        pButton->SetFontHeights(element.nFontSize, nPressedSize == -1 ? nullptr : &nPressedSize);
        pButton->SetFixText(element.bFixText);
        pButton->SetHandCursor(element.bHandCursor);
        if (bNormal)
          pButton->SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | nPlace);
        else
          pButton->SetWindowPos(nullptr, x, y, w, h, nPlace);
      }
      break;
    case eSkinEditBox:
    case eSkinTextBox:
      if (auto* pEdit = static_cast<CSkinEdit*>(pWnd)) {
        RegisterFont(element, source);
        pEdit->SetSkinFont(nullptr, 0, element.strFontName, element.nFontSize);
        pEdit->SetBkColor(element.crFill1);
        pEdit->SetTextColor(element.crTextColor1);
        pEdit->MoveWindow(x, y, w, h, TRUE);
      }
      break;
    case eSkinComboBox:
      if (auto* pCombo = static_cast<CSkinCombo*>(pWnd)) {
        pCombo->SetBkColor(element.crFill1);
        pCombo->SetTextColor(element.crTextColor1);
        pCombo->SetBorderColor(element.crFill2);
        pCombo->MoveWindow(x, y, w, h, TRUE);
      }
      break;
    case eSkinList:
      if (auto* pList = static_cast<CSkinListCtrl*>(pWnd)) {
        if (!element.bCaption) pList->ModifyStyle(0, LVS_NOCOLUMNHEADER, SWP_FRAMECHANGED);
        pList->ResetColors();
        if (element.crFill1 == element.crFill2 && element.crTextColor1 == element.crTextColor2)
          pList->SetColors(element.crTextColor1, element.crFill1);
        else
          pList->SetAlternateColors(element.crTextColor1, element.crFill1, element.crTextColor2, element.crFill2);
        pList->SetSelectionColors(element.crSelectedText, element.crSelectedBackground);
        pList->SetSkinFont(element.strFontName, element.nFontSize);
        pList->SetItemHeight(element.nItemHeight);
        pList->SetWindowPos(nullptr, x, y, w, h, nPlace | SWP_NOCOPYBITS);
        CRect rcList;
        pList->GetClientRect(&rcList);
        CHeaderCtrl* pHeader = pList->GetHeaderCtrl();
        const int nColumns = pHeader ? pHeader->GetItemCount() : 0;
        auto& widths = pList->GetInitialColumnWidths();
        widths.clear();
        for (int i = 0; i < nColumns; ++i) {
          pList->SetColumnWidth(i, rcList.Width() / nColumns);
          widths.push_back(UINT(pList->GetColumnWidth(i)));
        }
      }
      break;
    case eSkinContactList:
    case eSkinActiveCallList:
    case eSkinCallList:
      if (pWnd) {
        if (element.nType != eSkinContactList) {
          pWnd->ShowWindow(SW_SHOW);
          if (auto* pColors = dynamic_cast<ISkinListColors*>(pWnd)) pColors->ResetColors();
        }
        pWnd->SetWindowPos(nullptr, x, y, w, h, nPlace | SWP_NOCOPYBITS);
      }
      break;
    case eSkinImage:
      if (element.pImage) {
        HBITMAP hBitmap = source.LoadPicture(element.strImageNormal);
        element.pImage->SetBitmap(hBitmap, kSkinColorKey);
        element.pImage->SetImage(element.strImageNormal);
        if (hBitmap) DeleteObject(hBitmap);
      }
      break;
    case eSkinHyperlink:
    case eSkinText:
      if (pWnd) pWnd->MoveWindow(x, y, w, h, TRUE);
      break;
    case eSkinBrowser:
      if (auto* pBrowser = static_cast<CSkinBrowser*>(pWnd)) {
        pBrowser->SetWindowPos(nullptr, x, y, w, h, nPlace);
        pBrowser->PlaceForSkin();
      }
      break;
    case eSkinProgress:
      if (auto* pMeter = static_cast<CSkinProgressCtrl*>(pWnd)) {
        pMeter->SetBkColor(element.crFill1);
        pMeter->SetOrientation(element.nOrientation);
        pMeter->SetWindowPos(nullptr, x, y, w, h, nPlace);
        if (element.bTextColor1Given && element.bTextColor2Given && element.bColor3Given)
          pMeter->SetColors(element.crTextColor1, element.crTextColor2, element.crColor3);
        else if (element.bTextColor1Given && element.bTextColor2Given)
          pMeter->SetColors(element.crTextColor1, element.crTextColor2);
        else if (element.bTextColor1Given)
          pMeter->SetColors(element.crTextColor1);
        else
          pMeter->SetColors();
      }
      break;
    case eSkinSlider:
      if (auto* pSlider = static_cast<CSkinSliderCtrl*>(pWnd)) {
        pSlider->SetBkColor(element.crFill1);
        pSlider->SetOrientation(element.nOrientation);
        pSlider->SetWindowPos(nullptr, x, y, w, h, nPlace);
      }
      break;
    case eSkinStatic:
      if (auto* pStatic = static_cast<CSkinStatic*>(pWnd)) {
        RegisterFont(element, source);
        pStatic->SetSkinFont(nullptr, 0, element.strFontName, element.nFontSize);
        pStatic->SetBkColor(element.crFill1);
        pStatic->SetTextColor(element.crTextColor1);
        pStatic->MoveWindow(x, y, w, h, TRUE);
      }
      break;
    case eSkinStaticV2:
      if (pWnd) {
        RegisterFont(element, source);
        pWnd->MoveWindow(x, y, w, h, TRUE);
      }
      break;
    case eSkinComboBoxV2:
      if (auto* pCombo = static_cast<CSkinComboV2*>(pWnd)) {
        RegisterFont(element, source);
        pCombo->SetSkinFont(nullptr, 0, element.strFontName, element.nFontSize);
        pCombo->SetBkColor(element.crFill1);
        pCombo->SetTextColor(element.crTextColor1);
        pCombo->MoveWindow(x, y, w, h, TRUE);
      }
      break;
    case eSkinDateTime:
      if (auto* pPicker = static_cast<CSkinDateTimePicker*>(pWnd)) {
        RegisterFont(element, source);
        pPicker->SetSkinFont(nullptr, 0, element.strFontName, element.nFontSize);
        pPicker->SetBkColor(element.crFill1);
        pPicker->SetTextColor(element.crTextColor1);
        pPicker->MoveWindow(x, y, w, h, TRUE);
      }
      break;
    case eSkinRadio:
      if (auto* pRadio = static_cast<CSkinRadio*>(pWnd)) {
        RegisterFont(element, source);
        pRadio->SetFontName(element.strFontName);
        pRadio->SetBkColor(element.crFill1);
        pRadio->SetTextColor(element.crTextColor1);
        pRadio->MoveWindow(x, y, w, h, TRUE);
      }
      break;
    case eSkinOfflineImage:
      element.offlineImage.clear();
      source.ReadBytes(element.strImageNormal, element.offlineImage);
      break;
    default:
      break;
  }
  if (element.nType == eSkinImage) {
    const CSize natural = element.pImage ? element.pImage->GetSize() : CSize(0, 0);
    element.rcPlaced = CRect(x, y, x + (element.nWidth == -1 ? natural.cx : w),
                             y + (element.nHeight == -1 ? natural.cy : h));
  } else if (pWnd) {
    element.rcPlaced = WindowRectIn(pWnd, this);
  }
}

void CSkinDialog::ArrangeCreditStrip() {
  CWnd* apWnd[3] = {GetSkinWindow("credits"), GetSkinWindow("freedays"), GetSkinWindow("buycredit")};
  for (CWnd* pWnd : apWnd)
    if (!pWnd || !pWnd->GetSafeHwnd() || !::IsWindow(pWnd->GetSafeHwnd())) return;
  int anWidth[3] = {};
  int nTotal = 0;
  int nVisible = 0;
  for (int i = 0; i < 3; ++i) {
    if (!apWnd[i]->IsWindowVisible()) continue;
    // The content is measured now rather than taken from the last painting:
    // a window once made zero wide would never paint, and so never grow.
    if (i < 2) {
      auto* pText = dynamic_cast<CSkinText*>(apWnd[i]);
      anWidth[i] = pText ? pText->MeasureText().Width() : 0;
    } else {
      auto* pButton = dynamic_cast<CSkinButton2*>(apWnd[i]);
      anWidth[i] = pButton ? pButton->MeasureContentWidth() : 0;
    }
    nTotal += anWidth[i];
    ++nVisible;
  }
  if (nVisible == 0) return;
  nTotal += 20 * (nVisible - 1);
  CRect rcClient;
  GetClientRect(&rcClient);
  int x = (rcClient.left + rcClient.right) / 2 - nTotal / 2;
  for (int i = 0; i < 3; ++i) {
    if (!apWnd[i]->IsWindowVisible()) continue;
    const CRect rcNow = WindowRectIn(apWnd[i], this);
    const CRect rcNew(x, rcNow.top, x + anWidth[i], rcNow.bottom);
    if (!rcNew.EqualRect(&rcNow)) apWnd[i]->MoveWindow(&rcNew, TRUE);
    x = rcNew.right + 20;
  }
}
