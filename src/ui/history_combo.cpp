// CHistoryCombo: the remembered entries of a combo box.
#include "ui/history_combo.h"

#include "afx/afxmsgmap.h"
#include "afx/afxwinapp.h"

BEGIN_MESSAGE_MAP(CHistoryCombo, CComboBox)
  ON_WM_MOUSEMOVE()
  ON_WM_NCMOUSEMOVE()
  ON_WM_CREATE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

void CHistoryCombo::LoadHistory(const CString& strSection, const CString& strKeyPrefix) {
  m_strSection = strSection;
  m_strKeyPrefix = strKeyPrefix;
  CWinApp* pApp = AfxGetApp();
  if (!pApp) return;
  const int nCount = int(pApp->GetProfileInt(m_strSection.GetString(), "Count", 0));
  for (int i = 0; i < nCount; ++i) {
    CString strKey;
    strKey.Format("%s%02d", m_strKeyPrefix.GetString(), i);
    const CString strValue = pApp->GetProfileString(m_strSection.GetString(), strKey.GetString(), "");
    if (FindItem(strValue) < 0) InsertString(i, strValue.GetString());
  }
}

void CHistoryCombo::SaveHistory() {
  CWinApp* pApp = AfxGetApp();
  if (m_strSection.IsEmpty() || !pApp) return;
  const int nCount = GetCount();
  pApp->WriteProfileInt(m_strSection.GetString(), "Count", nCount);
  for (int i = 0; i < nCount; ++i) {
    CString strKey;
    strKey.Format("%s%02d", m_strKeyPrefix.GetString(), i);
    CString strText;
    GetLBText(i, strText);
    pApp->WriteProfileString(m_strSection.GetString(), strKey.GetString(), strText.GetString());
  }
}

void CHistoryCombo::AddToHistory(const CString& strText) {
  if (strText.IsEmpty()) return;
  const int nFound = FindItem(strText);
  if (nFound >= 0) DeleteString(UINT(nFound));
  InsertString(0, strText.GetString());
  while (GetCount() > kMaxEntries) DeleteString(kMaxEntries);
  SetCurSel(0);
  SaveHistory();
}

int CHistoryCombo::FindItem(const CString& strText) const {
  const int nCount = GetCount();
  for (int i = 0; i < nCount; ++i) {
    CString strEntry;
    GetLBText(i, strEntry);
    if (strEntry == strText) return i;
  }
  return -1;
}

BOOL CHistoryCombo::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_DELETE && GetDroppedState() &&
      m_dropDownList.GetSafeHwnd()) {
    const int nSelected = int(m_dropDownList.SendMessage(LB_GETCURSEL));
    if (nSelected >= 0) {
      DeleteString(UINT(nSelected));
      SaveHistory();
    }
  }
  return CComboBox::PreTranslateMessage(pMsg);
}

void CHistoryCombo::PreSubclassWindow() {
  CComboBox::PreSubclassWindow();
  AttachDropDownList();
}

int CHistoryCombo::OnCreate(LPCREATESTRUCT) {
  if (Default() == -1) return -1;
  AttachDropDownList();
  return 0;
}

void CHistoryCombo::OnDestroy() {
  if (m_dropDownList.GetSafeHwnd()) m_dropDownList.UnsubclassWindow();
  Default();
}

void CHistoryCombo::AttachDropDownList() {
  COMBOBOXINFO info = {};
  info.cbSize = sizeof info;
  if (!m_hWnd || !GetComboBoxInfo(&info) || !info.hwndList || m_dropDownList.GetSafeHwnd()) return;
  m_dropDownList.SubclassWindow(info.hwndList);
}

void CHistoryCombo::FollowMouse() {
  if (!GetDroppedState() || !m_dropDownList.GetSafeHwnd()) return;
  POINT point;
  GetCursorPos(&point);
  m_dropDownList.ScreenToClient(&point);
  const LRESULT lItem = m_dropDownList.SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
  if (HIWORD(lItem) == 0) SetCurSel(int(LOWORD(lItem)));
}

void CHistoryCombo::OnMouseMove(UINT, CPoint) {
  FollowMouse();
  Default();
}

void CHistoryCombo::OnNcMouseMove(UINT, CPoint) {
  FollowMouse();
  Default();
}
