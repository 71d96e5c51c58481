#include "ui/xdialogtemplate.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "afx/afxmodule.h"
#include "afx/afxwinapp.h"
#include "afx/afxwnd.h"
#include "shell/resourcestrings.h"
#include "base/identity.h"
#include "ui/uires.h"

namespace {

constexpr WORD kButtonAtom = 0x80;
constexpr WORD kStaticAtom = 0x82;
constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kStaticStyle = WS_CHILD | WS_VISIBLE;
constexpr DWORD kCheckBoxStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kDialogStyle = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | DS_ABSALIGN |
                               DS_3DLOOK | DS_MODALFRAME | DS_NOIDLEMSG;
constexpr DWORD kDialogExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT;
constexpr int kIconId = 1000;
constexpr int kFirstStaticId = 1001;
constexpr int kLastButtonId = 26;
constexpr int kButtonHeight = 26;
constexpr int kButtonGap = 6;
constexpr int kMaxCustomButtons = 4;
constexpr int kMaxCaptionCharacters = 1023;
constexpr UINT_PTR kCountdownTimer = 1;
constexpr UINT_PTR kEnableTimer = 2;
// The size of NONCLIENTMETRICS without its last field, which older
// systems do not know.
constexpr UINT kNonClientMetricsSize = offsetof(NONCLIENTMETRICSA, iPaddedBorderWidth);

struct TButtonSpec {
  int nID;
  UINT nCaption;
};

// The buttons of a set (the style's low four bits), left to right.
std::vector<TButtonSpec> ButtonSet(UINT nSet, bool bYesToAll, bool bNoToAll) {
  const TButtonSpec ok = {IDOK, IDS_MSGBOX_OK}, cancel = {IDCANCEL, IDS_MSGBOX_CANCEL};
  const TButtonSpec abort = {IDABORT, IDS_MSGBOX_ABORT}, retry = {IDRETRY, IDS_MSGBOX_RETRY};
  const TButtonSpec ignore = {IDIGNORE, IDS_MSGBOX_IGNORE}, cont = {IDCONTINUE, IDS_MSGBOX_CONTINUE};
  std::vector<TButtonSpec> yesNo = {{IDYES, IDS_MSGBOX_YES}};
  if (bYesToAll) yesNo.push_back({eMsgBoxIdYesToAll, IDS_MSGBOX_YES_TO_ALL});
  yesNo.push_back({IDNO, IDS_MSGBOX_NO});
  if (bNoToAll) yesNo.push_back({eMsgBoxIdNoToAll, IDS_MSGBOX_NO_TO_ALL});
  switch (nSet) {
    case MB_OKCANCEL: return {ok, cancel};
    case MB_ABORTRETRYIGNORE: return {abort, retry, ignore};
    case MB_YESNOCANCEL: yesNo.push_back(cancel); return yesNo;
    case MB_YESNO: return yesNo;
    case MB_RETRYCANCEL: return {retry, cancel};
    case MB_CANCELTRYCONTINUE: return {cancel, {IDTRYAGAIN, IDS_MSGBOX_TRY_AGAIN}, cont};
    case eMsgBoxContinueAbort: return {cont, abort};
    case eMsgBoxSkipSkipAllCancel: return {{eMsgBoxIdSkip, IDS_MSGBOX_SKIP}, {eMsgBoxIdSkipAll, IDS_MSGBOX_SKIP_ALL}, cancel};
    case eMsgBoxIgnoreIgnoreAllCancel: return {ignore, {eMsgBoxIdIgnoreAll, IDS_MSGBOX_IGNORE_ALL}, cancel};
    default: return {ok};  // MB_OK and the unused sets
  }
}

bool SetHasCancel(UINT nSet) {
  return nSet == MB_OKCANCEL || nSet == MB_YESNOCANCEL || nSet == MB_RETRYCANCEL || nSet == MB_CANCELTRYCONTINUE ||
         nSet == eMsgBoxSkipSkipAllCancel || nSet == eMsgBoxIgnoreIgnoreAllCancel;
}

CString LoadStringFrom(HINSTANCE hInstance, UINT nID) {
  if (!hInstance) return LoadResourceString(nID);
  char szText[512] = "";
  const int nLength = ::LoadStringA(hInstance, nID, szText, sizeof szText);
  return CString(szText, std::max(0, nLength));
}

void AppendWide(std::vector<BYTE>& bytes, const CString& strText) {
  wchar_t wszText[kMaxCaptionCharacters + 1] = {};
  const int nLength = MultiByteToWideChar(CP_ACP, 0, strText, std::min(strText.GetLength(), kMaxCaptionCharacters),
                                          wszText, kMaxCaptionCharacters);
  const auto* pBytes = reinterpret_cast<const BYTE*>(wszText);
  bytes.insert(bytes.end(), pBytes, pBytes + (size_t(std::max(0, nLength)) + 1) * sizeof(wchar_t));
}

template <class T>
void Append(std::vector<BYTE>& bytes, const T& value) {
  const auto* pBytes = reinterpret_cast<const BYTE*>(&value);
  bytes.insert(bytes.end(), pBytes, pBytes + sizeof value);
}

}  // namespace

CXDialogTemplate::CXDialogTemplate(LPCTSTR pszMemoryKey, LPCTSTR pszMessage, LPCTSTR pszCaption, UINT nStyle,
                                   const ExtendedMessageBoxParams& params)
    : m_strMemoryKey(pszMemoryKey), m_params(params), m_nStyle(nStyle) {
  for (UINT i = 0; i < 18; ++i) m_astrCaptions[i] = LoadResourceString(IDS_MSGBOX_ABORT + i);
  m_astrCaptions[18] = m_params.dwReportButtonCaptionId
                           ? LoadStringFrom(m_params.hInstanceStrings, m_params.dwReportButtonCaptionId)
                           : CString(m_params.szReportButtonCaption);
  m_strMessage = IS_INTRESOURCE(pszMessage)
                     ? LoadStringFrom(m_params.hInstanceStrings ? m_params.hInstanceStrings : AfxGetResourceHandle(),
                                      UINT(reinterpret_cast<UINT_PTR>(pszMessage)))
                     : CString(pszMessage);
  m_strCaption = GetBrandProductName() + " - " + pszCaption;
  m_strCustomButtons = m_params.dwCustomButtonsId
                           ? LoadStringFrom(m_params.hInstanceStrings, m_params.dwCustomButtonsId)
                           : CString(m_params.szCustomButtons);
  Layout();
}

CXDialogTemplate::~CXDialogTemplate() {
  if (m_hFont) DeleteObject(m_hFont);
}

void CXDialogTemplate::AddItem(WORD wAtom, DWORD dwStyle, const CRect& rcPixels, int nID, LPCTSTR pszCaption) {
  TItem item = {};
  item.item.style = dwStyle;
  item.item.id = WORD(nID);
  // Dialog units from pixels: the item is laid out on the dialog's grid.
  const LONG nBase = GetDialogBaseUnits();
  const int nBaseX = LOWORD(nBase), nBaseY = HIWORD(nBase);
  item.item.x = short(rcPixels.left * 4 / nBaseX);
  item.item.y = short(rcPixels.top * 8 / nBaseY);
  item.item.cx = short(rcPixels.Width() * 4 / nBaseX);
  item.item.cy = short(rcPixels.Height() * 8 / nBaseY);
  item.wClassAtom = wAtom;
  item.strCaption = pszCaption;
  m_items.push_back(item);
}

void CXDialogTemplate::AddButton(int nID, LPCTSTR pszCaption, CRect& rcButton, int nButtonWidth) {
  DWORD dwStyle = kButtonStyle;
  if (m_nButtonsCreated == m_nDefaultButton) {
    dwStyle |= BS_DEFPUSHBUTTON;
    m_nDefaultId = nID;
  }
  ++m_nButtonsCreated;
  AddItem(kButtonAtom, dwStyle, rcButton, nID, pszCaption);
  rcButton.OffsetRect(nButtonWidth + kButtonGap, 0);
}

void CXDialogTemplate::Layout() {
  NONCLIENTMETRICSA metrics = {};
  metrics.cbSize = kNonClientMetricsSize;
  SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, kNonClientMetricsSize, &metrics, 0);
  m_hFont = CreateFontIndirectA(&metrics.lfMessageFont);
  HDC hDC = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  HGDIOBJ hOldFont = SelectObject(hDC, m_hFont);
  const int nScreenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int nIconWidth = GetSystemMetrics(SM_CXICON), nIconHeight = GetSystemMetrics(SM_CYICON);

  // The icon: a custom one, or the system's of the style.
  const UINT nIconFlag = m_nStyle & MB_ICONMASK;
  if (m_params.dwIconId || m_params.szIcon[0]) {
    HINSTANCE hIconModule = m_params.hInstanceIcon ? m_params.hInstanceIcon : AfxGetResourceHandle();
    m_hIcon = LoadIconA(hIconModule, m_params.dwIconId ? MAKEINTRESOURCEA(m_params.dwIconId) : m_params.szIcon);
  } else if (nIconFlag) {
    LPCSTR pszStandard = IDI_EXCLAMATION;
    if (nIconFlag == MB_ICONHAND) pszStandard = IDI_HAND;
    if (nIconFlag == MB_ICONQUESTION) pszStandard = IDI_QUESTION;
    if (nIconFlag == MB_ICONASTERISK) pszStandard = IDI_ASTERISK;
    m_hIcon = LoadIconA(nullptr, pszStandard);
  }

  // The message, measured in a square.
  const int nSide = nScreenWidth / 2 + 100 - (nIconFlag ? nIconWidth + 16 : 0);
  CRect rcMeasure(0, 0, nSide, nSide);
  DrawTextA(hDC, m_strMessage, -1, &rcMeasure, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
  CRect rcText(16, 16, rcMeasure.Width() + 28, rcMeasure.Height() + 21);
  m_rcDialog.SetRect(0, 0, rcText.Width() + 16, std::max(70, int(rcText.Height()) + 16));
  CRect rcIcon(0, 0, 0, 0);
  if (m_hIcon) {
    rcIcon.SetRect(8, 8, 8 + nIconWidth + 2, 8 + nIconHeight + 2);
    AddItem(kStaticAtom, kStaticStyle, rcIcon, kIconId, "");
    rcText.OffsetRect(nIconWidth + 8, 0);
    m_rcDialog.right = rcText.right + 8;
  }
  AddItem(kStaticAtom, kStaticStyle, rcText, m_nNextStaticId++, m_strMessage);

  // The buttons: custom captions, or the style's set, then Help and report.
  struct TButton {
    int nID;
    CString strCaption;
  };
  std::vector<TButton> buttons;
  const UINT nSet = m_nStyle & MB_TYPEMASK;
  if (!m_strCustomButtons.IsEmpty()) {
    int nStart = 0;
    for (int nID = eMsgBoxIdCustom1; nID < eMsgBoxIdCustom1 + kMaxCustomButtons && nStart >= 0; ++nID) {
      const int nBreak = m_strCustomButtons.Find('\n', nStart);
      buttons.push_back({nID, nBreak < 0 ? m_strCustomButtons.Mid(nStart) : m_strCustomButtons.Mid(nStart, nBreak - nStart)});
      nStart = nBreak < 0 ? -1 : nBreak + 1;
    }
  } else {
    const bool bYesNo = nSet == MB_YESNO || nSet == MB_YESNOCANCEL;
    for (const TButtonSpec& spec : ButtonSet(nSet, bYesNo && (m_nStyle & eMsgBoxYesToAll), bYesNo && (m_nStyle & eMsgBoxNoToAll)))
      buttons.push_back({spec.nID, m_astrCaptions[spec.nCaption - IDS_MSGBOX_ABORT]});
    if (SetHasCancel(nSet)) m_nOptions |= eHasCancel;
    if (nSet == MB_OK) m_nOptions |= eOkOnly;
  }
  if (m_nStyle & MB_HELP) buttons.push_back({eMsgBoxIdHelp, m_astrCaptions[IDS_MSGBOX_HELP - IDS_MSGBOX_ABORT]});
  if (m_params.pfnReport) buttons.push_back({eMsgBoxIdReport, m_astrCaptions[18]});

  const int nButtonWidth = m_params.nTimeoutSeconds ? 100 : 90;
  const int nButtons = int(buttons.size());
  const int nRowWidth = nButtons * nButtonWidth + (nButtons - 1) * kButtonGap;
  const int nRowTop = std::max(rcText.bottom, rcIcon.bottom) + 10;
  m_rcDialog.bottom = std::max(int(m_rcDialog.bottom), nRowTop + kButtonHeight + 12);
  if (m_rcDialog.Width() < nRowWidth + 32) m_rcDialog.right = nRowWidth + 32;
  const int nRowLeft = (m_params.dwOptions & kMsgBoxRightJustifyButtons) ? m_rcDialog.Width() - kButtonGap - nRowWidth
                                                                          : (m_rcDialog.Width() - nRowWidth) / 2;
  m_nDefaultButton = int((m_nStyle & MB_DEFMASK) >> 8);
  if (m_nDefaultButton > 5 || m_nDefaultButton >= nButtons) m_nDefaultButton = 0;
  CRect rcButton(nRowLeft, nRowTop, nRowLeft + nButtonWidth, nRowTop + kButtonHeight);
  for (const TButton& button : buttons) AddButton(button.nID, button.strCaption, rcButton, nButtonWidth);
  int nRowBottom = nRowTop + kButtonHeight;
  const int nRowRight = nRowLeft + nRowWidth;

  // The check box below the buttons.
  const UINT nCheckFlags[3] = {eMsgBoxDontAskAgain, eMsgBoxDontTellAgain, eMsgBoxDontShowAgain};
  for (int i = 0; i < 3; ++i) {
    if (!(m_nStyle & nCheckFlags[i])) continue;
    m_nOptions |= 1 << i;
    const CString& strCaption = m_astrCaptions[IDS_MSGBOX_DONT_ASK_AGAIN - IDS_MSGBOX_ABORT + UINT(i)];
    CRect rcCaption(0, 0, nScreenWidth / 3, 0);
    DrawTextA(hDC, strCaption, -1, &rcCaption, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    const CRect rcCheck(17, nRowTop + 38, 17 + rcCaption.Width() + rcCaption.Width() / 3, nRowTop + 38 + 16);
    AddItem(kButtonAtom, kCheckBoxStyle, rcCheck, eMsgBoxIdCheckBox, strCaption);
    nRowBottom = rcCheck.top + 16;
    m_rcDialog.bottom = rcCheck.top + 24;
    if (m_rcDialog.right < rcCheck.right) m_rcDialog.right = rcCheck.right;
    break;
  }
  if (nRowBottom >= m_rcDialog.bottom) m_rcDialog.bottom = nRowBottom + 16;
  if (m_rcDialog.right < nRowRight + 16) m_rcDialog.right = nRowRight + 16;

  SelectObject(hDC, hOldFont);
  DeleteDC(hDC);
}

std::vector<BYTE> CXDialogTemplate::BuildTemplate() const {
  std::vector<BYTE> bytes;
  DLGTEMPLATE header = {};
  header.style = kDialogStyle | ((m_nStyle & MB_SYSTEMMODAL) ? DS_SYSMODAL : 0);
  header.dwExtendedStyle = kDialogExStyle;
  header.cdit = WORD(m_items.size());
  const LONG nBase = GetDialogBaseUnits();
  header.cx = short(m_rcDialog.Width() * 4 / LOWORD(nBase));
  header.cy = short(m_rcDialog.Height() * 8 / HIWORD(nBase));
  Append(bytes, header);
  Append(bytes, WORD(0));  // no menu
  Append(bytes, WORD(0));  // the dialog class
  AppendWide(bytes, m_strCaption);
  for (const TItem& item : m_items) {
    while (bytes.size() % 4) bytes.push_back(0);
    Append(bytes, item.item);
    Append(bytes, WORD(0xFFFF));
    Append(bytes, item.wClassAtom);
    AppendWide(bytes, item.strCaption);
    Append(bytes, WORD(0));  // no creation data
  }
  return bytes;
}

int CXDialogTemplate::Run(HWND hWndParent) {
  const std::vector<BYTE> bytes = BuildTemplate();
  HLOCAL hBlock = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, bytes.size());
  if (!hBlock) return IDCANCEL;
  void* pBlock = LocalLock(hBlock);
  if (!pBlock) {
    LocalFree(hBlock);
    return IDCANCEL;
  }
  std::memcpy(pBlock, bytes.data(), bytes.size());
  const INT_PTR nResult = DialogBoxIndirectParamA(AfxGetInstanceHandle(), static_cast<LPCDLGTEMPLATE>(pBlock),
                                                  hWndParent, &MessageBoxDialogProc, reinterpret_cast<LPARAM>(this));
  LocalUnlock(hBlock);
  LocalFree(hBlock);
  return int(nResult);
}

// ---------------------------------------------------------------------------
// The running box

INT_PTR CALLBACK CXDialogTemplate::MessageBoxDialogProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  if (nMsg == WM_INITDIALOG) {
    SetWindowLongPtrA(hWnd, GWLP_USERDATA, lParam);
    reinterpret_cast<CXDialogTemplate*>(lParam)->OnInitDialog(hWnd);
    return FALSE;  // the focus is set
  }
  auto* pBox = reinterpret_cast<CXDialogTemplate*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
  if (!pBox) return FALSE;
  switch (nMsg) {
    case WM_TIMER:
      pBox->OnTimer(hWnd, wParam);
      return TRUE;
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
      pBox->StopCountdown(hWnd);
      return FALSE;
    case WM_COMMAND:
      pBox->StopCountdown(hWnd);
      pBox->OnCommand(hWnd, wParam);
      return TRUE;
    default:
      return FALSE;
  }
}

LRESULT CALLBACK CXDialogTemplate::IconPaintProc(HWND hWnd, UINT nMsg, WPARAM, LPARAM) {
  if (nMsg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC hDC = BeginPaint(hWnd, &ps);
    DrawIcon(hDC, 0, 0, reinterpret_cast<HICON>(GetWindowLongPtrA(hWnd, GWLP_USERDATA)));
    EndPaint(hWnd, &ps);
  }
  return 0;
}

void CXDialogTemplate::SetCloseCommand(HWND hWnd, bool bEnabled) {
  EnableMenuItem(GetSystemMenu(hWnd, FALSE), SC_CLOSE, MF_BYCOMMAND | (bEnabled ? MF_ENABLED : MF_GRAYED));
}

void CXDialogTemplate::OnInitDialog(HWND hWnd) {
  const WPARAM wFont = reinterpret_cast<WPARAM>(m_hFont);
  for (int nID = kFirstStaticId; nID < m_nNextStaticId; ++nID) SendDlgItemMessageA(hWnd, nID, WM_SETFONT, wFont, 0);
  for (int nID = 1; nID <= kLastButtonId; ++nID)
    if (HWND hButton = GetDlgItem(hWnd, nID)) SendMessageA(hButton, WM_SETFONT, wFont, 0);
  for (int nID : {int(eMsgBoxIdHelp), int(eMsgBoxIdCheckBox), int(eMsgBoxIdReport)})
    if (HWND hItem = GetDlgItem(hWnd, nID)) SendMessageA(hItem, WM_SETFONT, wFont, 0);
  SendDlgItemMessageA(hWnd, eMsgBoxIdCheckBox, BM_SETCHECK, BST_UNCHECKED, 0);

  if (m_params.nDisabledSeconds) {
    for (int nID = 1; nID <= kLastButtonId; ++nID)
      if (HWND hButton = GetDlgItem(hWnd, nID)) EnableWindow(hButton, FALSE);
    SetCloseCommand(hWnd, false);
  }
  SetFocus(GetDlgItem(hWnd, m_nDefaultId));
  if (!CloseAllowed()) SetCloseCommand(hWnd, false);

  if (HWND hIcon = GetDlgItem(hWnd, kIconId)) {
    SetWindowLongPtrA(hIcon, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(m_hIcon));
    SetWindowLongPtrA(hIcon, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&IconPaintProc));
  }
  // On its owner, or in the middle of the screen.
  CWnd::FromHandle(hWnd)->CenterWindow();
  if (m_nStyle & MB_TOPMOST) SetWindowPos(hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  if (m_nStyle & MB_SETFOREGROUND) SetForegroundWindow(hWnd);
  if (m_params.nTimeoutSeconds) {
    m_nSecondsLeft = m_params.nTimeoutSeconds;
    SetTimer(hWnd, kCountdownTimer, 1000, nullptr);
  }
  if (m_params.nDisabledSeconds) SetTimer(hWnd, kEnableTimer, UINT(m_params.nDisabledSeconds) * 1000, nullptr);
}

void CXDialogTemplate::OnTimer(HWND hWnd, UINT_PTR nIDEvent) {
  if (nIDEvent == kCountdownTimer) {
    if (m_nSecondsLeft <= 0) {
      KillTimer(hWnd, kCountdownTimer);
      SendMessageA(hWnd, WM_COMMAND, WPARAM(m_nDefaultId) | eMsgBoxTimedOut, 0);
      return;
    }
    HWND hDefault = GetDlgItem(hWnd, m_nDefaultId);
    if (!m_bCaptionSaved) {
      char szCaption[100] = "";
      GetWindowTextA(hDefault, szCaption, sizeof szCaption);
      m_strSavedDefaultCaption = szCaption;
      m_bCaptionSaved = true;
    }
    CString strCountdown;
    strCountdown.Format("%s = %d", LPCTSTR(m_strSavedDefaultCaption), m_nSecondsLeft);
    SetWindowTextA(hDefault, strCountdown);
    --m_nSecondsLeft;
  } else if (nIDEvent == kEnableTimer) {
    KillTimer(hWnd, kEnableTimer);
    for (int nID = 1; nID <= kLastButtonId; ++nID)
      if (HWND hButton = GetDlgItem(hWnd, nID)) EnableWindow(hButton, TRUE);
    if (CloseAllowed()) SetCloseCommand(hWnd, true);
    RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
}

void CXDialogTemplate::StopCountdown(HWND hWnd) {
  KillTimer(hWnd, kCountdownTimer);
  if (m_bCaptionSaved) SetDlgItemTextA(hWnd, m_nDefaultId, m_strSavedDefaultCaption);
}

void CXDialogTemplate::OnCommand(HWND hWnd, WPARAM wParam) {
  const int nID = LOWORD(wParam);
  switch (nID) {
    case eMsgBoxIdReport:
      if (m_params.pfnReport) m_params.pfnReport(m_strMessage, m_params.dwReportData);
      return;
    case eMsgBoxIdCheckBox:
    case IDCLOSE:
      return;
    case eMsgBoxIdHelp: {
      char szPath[MAX_PATH] = "";
      GetModuleFileNameA(nullptr, szPath, MAX_PATH);
      CString strHelp(szPath);
      const int nDot = strHelp.ReverseFind('.');
      if (nDot > strHelp.ReverseFind('\\')) strHelp = strHelp.Left(nDot);
      strHelp += ".hlp";
      if (m_params.dwHelpContextId)
        WinHelpA(hWnd, strHelp, HELP_CONTEXT, m_params.dwHelpContextId);
      else
        WinHelpA(hWnd, strHelp, HELP_PARTIALKEY, reinterpret_cast<ULONG_PTR>(""));
      return;
    }
    case IDCANCEL:
      // Also the close command and Escape (and the countdown on Cancel).
      if (m_nOptions & eHasCancel)
        EndDialog(hWnd, INT_PTR(UINT(IDCANCEL) | (UINT(wParam) & eMsgBoxTimedOut)));
      else if (m_nOptions & eOkOnly)
        EndDialog(hWnd, INT_PTR(UINT(IDOK) | (UINT(wParam) & eMsgBoxTimedOut)));
      return;
    default:
      break;
  }
  int nValue = nID;
  // The check box's kind is its flag: 1, 2 or 4 times eMsgBoxDontAskAgain.
  if (SendDlgItemMessageA(hWnd, eMsgBoxIdCheckBox, BM_GETCHECK, 0, 0) == BST_CHECKED)
    nValue |= (m_nOptions & eCheckBoxKindMask) * int(eMsgBoxDontAskAgain);
  if (CWinApp* pApp = AfxGetApp()) pApp->WriteProfileInt("MessageBoxMemory", m_strMemoryKey, nValue);
  EndDialog(hWnd, INT_PTR(UINT(nValue) | (UINT(wParam) & eMsgBoxTimedOut)));
}
