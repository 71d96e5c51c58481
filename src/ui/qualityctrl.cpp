#include "ui/qualityctrl.h"

#include <algorithm>

#include "shell/resourcestrings.h"
#include "base/identity.h"
#include "ui/controlbase.h"
#include "ui/uires.h"

namespace {

const char kClassName[] = "ZelQualityCtrl";
const UINT kLevelImages[CQualityCtrl::kLevels] = {IDB_QUALITY_LEVEL0, IDB_QUALITY_LEVEL1, IDB_QUALITY_LEVEL2,
                                                  IDB_QUALITY_LEVEL3, IDB_QUALITY_LEVEL4, IDB_QUALITY_LEVEL5};
constexpr int kLevelChangeDelayMs = 500;
constexpr int kHoverDelayMs = 250;

}  // namespace

BEGIN_MESSAGE_MAP(CQualityCtrl, CWnd)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_MOUSEMOVE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CQualityCtrl::CQualityCtrl() {
  RegisterControlClass(kClassName);
  for (int i = 0; i < kLevels; ++i) m_images[i].LoadFromResource(kLevelImages[i], "PNG");
}

CQualityCtrl::~CQualityCtrl() { delete m_pInfoWnd; }

BOOL CQualityCtrl::Create(LPCTSTR pszText, const RECT& rect, CWnd* pParent, UINT nID, DWORD dwStyle) {
  if (!CWnd::Create(kClassName, pszText, dwStyle, rect, pParent, nID)) return FALSE;
  SetUpPopup();
  return TRUE;
}

void CQualityCtrl::PreSubclassWindow() {
  CWnd::PreSubclassWindow();
  SetUpPopup();
}

void CQualityCtrl::SetUpPopup() {
  ModifyStyle(WS_BORDER | WS_TABSTOP, WS_CHILD | WS_TABSTOP);
  if (!m_pInfoWnd) m_pInfoWnd = new CInfoWnd;
}

CString CQualityCtrl::GetLevelText(int nLevel) {
  if (nLevel < 0 || nLevel >= kLevels) return CString();
  CString strText = LoadResourceString(IDS_QUALITY_LEVEL0 + UINT(nLevel));
  if (!strText.IsEmpty()) strText += "\r\n" + FormatResourceString(IDS_QUALITY_MORE_INFO, LPCTSTR(GetWwwUrl()), nLevel);
  return strText;
}

void CQualityCtrl::SetLevel(int nLevel) {
  nLevel = std::clamp(nLevel, 0, kLevels - 1);
  if (nLevel == m_nLevel) return;
  m_nLevel = nLevel;
  if (m_pInfoWnd && m_pInfoWnd->m_hWnd && m_pInfoWnd->IsWindowVisible()) {
    CPoint ptCursor;
    GetCursorPos(&ptCursor);
    m_pInfoWnd->Show(ptCursor.x, ptCursor.y, kLevelChangeDelayMs, GetLevelText(m_nLevel));
  }
  Invalidate(TRUE);
}

BOOL CQualityCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CQualityCtrl::OnPaint() {
  CPaintDC dc(this);
  CRect rcClient;
  GetClientRect(&rcClient);
  // The pictures have transparent parts: the background goes first.
  dc.FillSolidRect(rcClient, GetSysColor(COLOR_BTNFACE));
  m_images[m_nLevel].DrawInRect(&dc, rcClient);
}

void CQualityCtrl::OnMouseMove(UINT nFlags, CPoint point) {
  if (m_pInfoWnd) {
    if (!m_pInfoWnd->m_hWnd) m_pInfoWnd->Create(this);
    CPoint ptScreen = point;
    ClientToScreen(&ptScreen);
    m_pInfoWnd->Show(ptScreen.x, ptScreen.y, kHoverDelayMs, GetLevelText(m_nLevel));
  }
  CWnd::OnMouseMove(nFlags, point);
}

void CQualityCtrl::OnDestroy() {
  CWnd::OnDestroy();
  if (m_pInfoWnd) {
    if (m_pInfoWnd->m_hWnd) m_pInfoWnd->DestroyWindow();
    delete m_pInfoWnd;
    m_pInfoWnd = nullptr;
  }
}
