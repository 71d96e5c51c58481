#include "pages/active_call_list_ctrl.h"

namespace {

constexpr UINT kHoldImage = 895;
constexpr UINT kDefaultPicture = 924;

// The picture box: 50 pixels square, 10 pixels from the left, centred.
CRect PictureBox(const CRect& rcRow) {
  const int nCentre = rcRow.top + rcRow.Height() / 2;
  return CRect(rcRow.left + 10, nCentre - 25, rcRow.left + 60, nCentre + 25);
}

}  // namespace

CActiveCallListCtrl::CActiveCallListCtrl() : CRowListCtrl("ActiveCallListCtrl", kRowHeight, "activecalllist") {
  m_holdImage.LoadFromResource(kHoldImage, "PNG");
  m_defaultPicture.LoadFromResource(kDefaultPicture, "PNG");
}

CActiveCallListCtrl::TCall* CActiveCallListCtrl::AddCall(int32_t nCallId) {
  TCall* pRow = new TCall;
  pRow->nCallId = nCallId;
  pRow->picture = m_defaultPicture;
  AppendRow(pRow);
  return pRow;
}

void CActiveCallListCtrl::RemoveCall(int32_t nCallId) {
  if (TCall* pRow = FindCall(nCallId)) DeleteRow(pRow);
}

CActiveCallListCtrl::TCall* CActiveCallListCtrl::FindCall(int32_t nCallId) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetRowAt(i)->nCallId == nCallId) return GetRowAt(i);
  return nullptr;
}

void CActiveCallListCtrl::SetText(TCall* pRow, CString TCall::*pField, const CString& strText, int nTop, int nBottom,
                                  bool bRightColumn) {
  if (!pRow || pRow->*pField == strText) return;
  pRow->*pField = strText;
  if (!m_hWnd) return;
  const CRect rcRow = GetRowRect(pRow);
  CRect rcBox = bRightColumn ? CRect(rcRow.right - 100, rcRow.top + nTop, rcRow.right - 5, rcRow.top + nBottom)
                             : CRect(rcRow.left + 70, rcRow.top + nTop, rcRow.right - 95, rcRow.top + nBottom);
  InvalidateRect(&rcBox, FALSE);
}

void CActiveCallListCtrl::SetTitle(TCall* pRow, const CString& strText) {
  SetText(pRow, &TCall::strTitle, strText, 5, 23, false);
}
void CActiveCallListCtrl::SetState(TCall* pRow, const CString& strText) {
  SetText(pRow, &TCall::strState, strText, 23, 35, false);
}
void CActiveCallListCtrl::SetCharge(TCall* pRow, const CString& strText) {
  SetText(pRow, &TCall::strCharge, strText, 35, 47, false);
}
void CActiveCallListCtrl::SetNote(TCall* pRow, const CString& strText) {
  SetText(pRow, &TCall::strNote, strText, 47, 59, false);
}
void CActiveCallListCtrl::SetTime(TCall* pRow, const CString& strText) {
  SetText(pRow, &TCall::strTime, strText, 0, kRowHeight / 2, true);
}
void CActiveCallListCtrl::SetDuration(TCall* pRow, const CString& strText) {
  SetText(pRow, &TCall::strDuration, strText, kRowHeight / 2, kRowHeight, true);
}

void CActiveCallListCtrl::SetHold(TCall* pRow, bool bOnHold) {
  if (!pRow || pRow->bOnHold == bOnHold) return;
  pRow->bOnHold = bOnHold;
  // A held call's picture is grey and lightened.
  pRow->picture.SetGrayscale(bOnHold);
  pRow->picture.SetBrightness(bOnHold ? 30 : 0);
  if (!bOnHold) pRow->picture.ResetColorMatrix();
  if (m_hWnd) {
    const CRect rcBox = PictureBox(GetRowRect(pRow));
    InvalidateRect(&rcBox, FALSE);
  }
}

void CActiveCallListCtrl::SetPicture(TCall* pRow, const CGdiImage& image) {
  if (!pRow) return;
  pRow->picture = image;
  if (pRow->bOnHold) {
    pRow->picture.SetGrayscale(true);
    pRow->picture.SetBrightness(30);
  }
  InvalidatePart(pRow, 0, kRowHeight, 0);
}

void CActiveCallListCtrl::PaintRow(CDC& dc, TRow* pBase, const CRect& rcRow) {
  TCall* pRow = static_cast<TCall*>(pBase);
  const CRect rcPicture = PictureBox(rcRow);
  pRow->picture.DrawInRect(&dc, rcPicture);
  if (pRow->bOnHold) {
    const int nWidth = int(m_holdImage.GetWidth()), nHeight = int(m_holdImage.GetHeight());
    const CRect rcHold(rcPicture.right - nWidth, rcPicture.bottom - nHeight, rcPicture.right, rcPicture.bottom);
    dc.FillSolidRect(&rcHold, RGB(255, 255, 255));
    m_holdImage.DrawAt(&dc, rcHold.left, rcHold.top);
  }
  const UINT nLine = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
  CFont* pOld = dc.SelectObject(&m_boldFont);
  CRect rcTitle(rcRow.left + 70, rcRow.top + 5, rcRow.right - 95, rcRow.top + 23);
  dc.DrawText(pRow->strTitle, &rcTitle, nLine);
  dc.SelectObject(&m_plainFont);
  CRect rcDuration(rcRow.right - 100, rcRow.top + kRowHeight / 2, rcRow.right - 5, rcRow.bottom);
  dc.DrawText(pRow->strDuration, &rcDuration, DT_SINGLELINE | DT_TOP | DT_END_ELLIPSIS | DT_NOPREFIX);
  CRect rcTime(rcRow.right - 100, rcRow.top, rcRow.right - 5, rcRow.top + kRowHeight / 2);
  dc.DrawText(pRow->strTime, &rcTime, DT_SINGLELINE | DT_BOTTOM | DT_END_ELLIPSIS | DT_NOPREFIX);
  dc.SelectObject(&m_smallFont);
  CRect rcState(rcRow.left + 70, rcRow.top + 23, rcRow.right - 95, rcRow.top + 35);
  dc.DrawText(pRow->strState, &rcState, nLine);
  CRect rcCharge(rcRow.left + 70, rcRow.top + 35, rcRow.right - 95, rcRow.top + 47);
  dc.DrawText(pRow->strCharge, &rcCharge, nLine);
  CRect rcNote(rcRow.left + 70, rcRow.top + 47, rcRow.right - 95, rcRow.top + 59);
  pRow->links.SetLogFont(&m_smallFont);
  pRow->links.Draw(&dc, pRow->strNote, &rcNote, DT_SINGLELINE);
  dc.SelectObject(pOld);
}
