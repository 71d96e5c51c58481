// The contacts page's tooltip over its list: what the pointer rests on
// decides the text, and a number under it is priced by the server, asked
// once each time the pointer reaches another number or kind.
#include "pages/contact_tip_texts.h"
#include "pages/contacts_page.h"
#include "records/country_table.h"
#include "shell/resourcestrings.h"

namespace {

constexpr UINT kListId = 1407;
constexpr int32_t kNumberCharge = 1;
constexpr int32_t kPhoneToPhoneCharge = 4;
constexpr uint32_t kGroupTip = 675;

}  // namespace

bool CChildDlgContacts::PreTranslatePageMessage(MSG* pMsg) {
  if (pMsg->message != WM_MOUSEMOVE || !m_pList->GetSafeHwnd() || pMsg->hwnd != m_pList->GetSafeHwnd())
    return false;
  // The move's own point, in the list's client coordinates: where the
  // pointer was when it moved, not where it is by now.
  const CPoint point(short(LOWORD(pMsg->lParam)), short(HIWORD(pMsg->lParam)));
  CString strNumber, strPhoneToPhone;
  THover hover;
  hover.pRow = m_pList->Model().HitTest(point.x, point.y);
  hover.bMessageIcon = m_pList->HitSmsIcon(point.x, point.y);
  hover.bChatIcon = m_pList->HitChatIcon(point.x, point.y);
  hover.bNumber = m_pList->HitNumber(point.x, point.y, &strNumber);
  hover.bPhoneToPhone = m_pList->HitPhoneToPhoneNumber(point.x, point.y, &strPhoneToPhone);
  if (!(hover == m_hover)) {
    m_hover = hover;
    // Deactivated and activated again, the tooltip asks for a new text.
    GetToolTip().Activate(FALSE);
    GetToolTip().Activate(TRUE);
  }
  const bool bPrices = m_contacts.fnIsChargeInfoEnabled && m_contacts.fnIsChargeInfoEnabled();
  if (bPrices && hover.bNumber) {
    HoverNumber(strNumber, kNumberCharge);
  } else if (bPrices && hover.bPhoneToPhone) {
    HoverNumber(strPhoneToPhone, kPhoneToPhoneCharge);
  } else {
    m_charge.ClearText();
    m_strHoverNumber.Empty();
  }
  // The list's own mouse handling (hot rows, dragging) still gets the move,
  // and the page's tooltip sees it on the way.
  return false;
}

void CChildDlgContacts::HoverNumber(const CString& strNumber, int32_t nKind) {
  if (strNumber == m_strHoverNumber && nKind == m_nHoverKind) return;
  m_strHoverNumber = strNumber;
  m_nHoverKind = nKind;
  m_charge.ClearText();
  if (m_contacts.fnRequestChargeInfo)
    m_contacts.fnRequestChargeInfo(m_hWnd, kChargeInfoReply, m_charge.PendingId(), nKind, strNumber);
}

LRESULT CChildDlgContacts::OnChargeInfoReply(WPARAM wParam, LPARAM lParam) {
  TakeChargeReply(m_charge, wParam, lParam, m_contacts.fnCancelRequest, m_contacts.fnFormatMoney,
                  FormatContactChargeInfo);
  return 0;
}

CString CChildDlgContacts::GetToolTipText(UINT nControlId) const {
  if (nControlId != kListId || !m_pList->GetSafeHwnd() || m_pList->IsDragging()) return CString();
  CContactListCtrl& list = *m_pList;
  CPoint point;
  ::GetCursorPos(&point);
  list.ScreenToClient(&point);
  CRect rcClient;
  list.GetClientRect(&rcClient);
  if (!rcClient.PtInRect(point)) return CString();
  CContactListModel& model = list.Model();
  const CContactListModel::TItem* pRow = model.HitTest(point.x, point.y);
  if (!pRow) return CString();
  const int32_t nType = model.GetItemType(pRow);
  if (nType == kContactListGroup) return LoadResourceString(kGroupTip);
  if (nType != kContactListContact && nType != kContactListMostUsedEntry) return CString();
  CContact contact;
  const bool bFound = m_contacts.fnGetContact &&
                      m_contacts.fnGetContact(model.GetItemUserName(pRow), model.GetItemContactType(pRow), contact);
  if (!bFound)
    return nType == kContactListMostUsedEntry ? DestinationTipText(model.GetItemDestination(pRow), m_charge.Text())
                                              : CString();
  EContactTipSpot eSpot = eTipDetails;
  if (list.HitSmsIcon(point.x, point.y))
    eSpot = eTipMessageIcon;
  else if (list.HitChatIcon(point.x, point.y))
    eSpot = eTipChatIcon;
  else if (list.HitNumber(point.x, point.y, nullptr))
    eSpot = eTipNumber;
  else if (list.HitPhoneToPhoneNumber(point.x, point.y, nullptr))
    eSpot = eTipPhoneToPhone;
  TContactTipTools tools;
  tools.fnLoadString = [](uint32_t nId) { return LoadResourceString(nId); };
  tools.fnCountryName = [](int32_t nCountry) { return CountryNameFromCode(nCountry, CString()); };
  return ContactTipText(contact, eSpot, nType == kContactListContact, m_charge.Text(), tools);
}
