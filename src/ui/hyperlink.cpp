#include "ui/hyperlink.h"

#include "shell/translationset.h"
#include "ui/link_text.h"
#include "ui/urlopen.h"

namespace {

constexpr UINT_PTR kToolId = 1001;

}  // namespace

bool OpenUrlWithLanguage(const CString& strUrl) {
  CString strLanguage;
  strLanguage.Format(strUrl.Find('?') < 0 ? "?languagecode=%s" : "&languagecode=%s",
                     LPCTSTR(GetTranslationSet().GetLanguageCode()));
  return OpenExternalUrl(strUrl + strLanguage) == eUrlOpened;
}

BEGIN_MESSAGE_MAP(CMyHyperLink, CStatic)
  ON_WM_MOUSEMOVE()
  ON_WM_SETCURSOR()
  ON_CONTROL_REFLECT(STN_CLICKED, OnClicked)
  ON_WM_CTLCOLOR_REFLECT()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CMyHyperLink::~CMyHyperLink() {
  if (m_toolTip.m_hWnd) m_toolTip.DestroyWindow();
}

void CMyHyperLink::PreSubclassWindow() {
  ModifyStyle(0, SS_NOTIFY);
  LOGFONT lf = {};
  CFont* pFont = GetFont();
  if (!pFont || !pFont->GetLogFont(&lf)) GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfUnderline = FALSE;
  m_plain.CreateFontIndirect(&lf);
  lf.lfUnderline = TRUE;
  m_font.CreateFontIndirect(&lf);
  SetFont(&m_font, TRUE);
  m_hCursor = LoadCursor(nullptr, IDC_HAND);
  CStatic::SetCursor(m_hCursor);
  CStatic::PreSubclassWindow();
  if (m_toolTip.Create(this, TTS_ALWAYSTIP)) {
    CRect rcClient;
    GetClientRect(&rcClient);
    m_toolTip.AddTool(this, "", &rcClient, kToolId);
  }
}

BOOL CMyHyperLink::PreTranslateMessage(MSG* pMsg) {
  if (m_toolTip.m_hWnd) m_toolTip.RelayEvent(pMsg);
  return CStatic::PreTranslateMessage(pMsg);
}

void CMyHyperLink::SetText(const CString& strText) {
  m_strText = strText;
  SetWindowText(strText);
}

BOOL CMyHyperLink::OnSetCursor(CWnd*, UINT, UINT) {
  ::SetCursor(m_hCursor);
  return TRUE;
}

void CMyHyperLink::OnClicked() {
  if (m_bNotifyParent) {
    if (CWnd* pParent = GetParent()) pParent->SendMessage(kClickedMessage, WPARAM(GetDlgCtrlID()), 0);
  } else {
    OpenUrlWithLanguage(m_strUrl);
  }
  Invalidate();
}

HBRUSH CMyHyperLink::CtlColor(CDC* pDC, UINT) {
  pDC->SetTextColor(m_crLink);
  pDC->SetBkMode(TRANSPARENT);
  return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

void CMyHyperLink::OnPaint() {
  CPaintDC dc(this);
  PaintLinkText(*this, dc, m_plain, m_font);
}
