// The contacts page's commands that hand the selected contacts to other
// windows: the web page, the profile, the chat history, sending contacts,
// modifying a contact, an SMS to the selected contacts and a contact card
// by SMS; and the server's answer to a new group.
#include <memory>

#include "base/textutils.h"
#include "pages/contacts_page.h"
#include "shell/resourcestrings.h"
#include "shell/translationset.h"
#include "ui/hyperlink.h"

namespace {

constexpr UINT kNotLoggedOn = 211;
// The texts of a refused new group, by the server's result code.
const struct {
  uint32_t nCode;
  UINT nText;
} kAddGroupRefusals[] = {{4, 557}, {7, 558}, {35, 670}, {36, 671}, {37, 674}};
// Contact cards hold the name, the company, five numbers, the e-mail
// address, the home page and the address, in this order.
constexpr int kCardNumbers = 5;

}  // namespace

void CChildDlgContacts::OnVisitWebpage() {
  CContact contact;
  if (SelectedContact(contact) && !contact.m_strUrl.IsEmpty()) OpenUrlWithLanguage(contact.m_strUrl);
}

void CChildDlgContacts::OnViewProfile() {
  CContact contact;
  if (SelectedContact(contact) && m_contacts.fnShowProfile) m_contacts.fnShowProfile(contact);
}

void CChildDlgContacts::OnMessageHistory() {
  CContact contact;
  if (SelectedContact(contact) && m_contacts.fnShowMessageHistory)
    m_contacts.fnShowMessageHistory(contact.m_strUserName);
}

void CChildDlgContacts::OnSendContacts() {
  CContact contact;
  if (SelectedContact(contact) && m_contacts.fnShowSendContacts) m_contacts.fnShowSendContacts(contact.m_strUserName);
}

void CChildDlgContacts::OnModifyContact() {
  CContact contact;
  if (!SelectedContact(contact)) return;
  if (!m_contacts.fnIsLoggedOn || !m_contacts.fnIsLoggedOn()) {
    if (m_contacts.fnShowMessage) m_contacts.fnShowMessage(LoadResourceString(kNotLoggedOn));
    return;
  }
  if (m_contacts.fnShowModifyContact) m_contacts.fnShowModifyContact(contact);
}

// One message to every selected contact that has a mobile number. The
// names and numbers are joined with the separator the SMS page splits
// recipients at, so that each number gets its own message.
void CChildDlgContacts::OnSendSms() {
  CContactListModel& model = m_pList->Model();
  CStringArray names, numbers;
  for (CContactListModel::TItem* pItem = model.GetFirstSelectedItem(); pItem; pItem = model.GetNextSelectedItem(pItem)) {
    const int32_t nType = model.GetItemType(pItem);
    if (nType != kContactListContact && nType != kContactListMostUsedEntry) continue;
    CContact contact;
    CString strMobile;
    if (!m_contacts.fnGetContact ||
        !m_contacts.fnGetContact(model.GetItemUserName(pItem), model.GetItemContactType(pItem), contact) ||
        !contact.GetMobileNumber(&strMobile))
      continue;
    names.Add(model.GetItemUserName(pItem));
    numbers.Add(strMobile);
  }
  if (numbers.GetSize() == 0 || !m_contacts.fnOpenSmsPage) return;
  const CString strSeparator = m_contacts.fnListSeparator ? m_contacts.fnListSeparator() : CString(";");
  CString strNames, strNumbers;
  JoinStringArray(names, strSeparator, strNames);
  JoinStringArray(numbers, strSeparator, strNumbers);
  m_contacts.fnOpenSmsPage(strNumbers, strNames, eContactPhone);
}

void CChildDlgContacts::OnSendCard() {
  CContact contact;
  if (!SelectedContact(contact) || !m_contacts.fnAskCardNumber || !m_contacts.fnSendCard) return;
  const CString strNumber = m_contacts.fnAskCardNumber();
  if (strNumber.IsEmpty()) return;
  CVoipSignalingMessageV2::IESmsVcardV1 card;
  int nText = 0;
  card.astrTexts[nText++] = FormatContactName(contact, "FMLC");
  card.astrTexts[nText++] = contact.m_strCompany;
  for (int i = 0; i < kCardNumbers; ++i) card.astrTexts[nText++] = contact.m_astrNumbers[i];
  card.astrTexts[nText++] = contact.m_strEmail;
  card.astrTexts[nText++] = contact.m_strUrl;
  card.astrTexts[nText++] = contact.m_strAddress;
  m_contacts.fnSendCard(strNumber, card);
}

// Accepted, the new group's row is opened to and its name edited in place;
// refused, the reason is shown.
LRESULT CChildDlgContacts::OnAddGroupReply(WPARAM wParam, LPARAM lParam) {
  std::unique_ptr<CVoipSignalingMessageV2> answer(reinterpret_cast<CVoipSignalingMessageV2*>(lParam));
  if ((wParam & 0xFFFF) != 0) {
    CString strText = "Unable to add group";
    GetTranslationSet().TranslateString(strText);
    if (m_contacts.fnShowMessage) m_contacts.fnShowMessage(strText);
    return 0;
  }
  if (!answer) return 0;
  const uint32_t nCode = answer->m_ieResultV1.nCode;
  if (nCode == 1) {
    CContactListModel& model = m_pList->Model();
    CContactListModel::TItem* pItem = nullptr;
    if (!model.FindGroupItem(answer->m_ieContactGroupV1.nId, pItem) || !pItem) return 0;
    if (CContactListModel::TItem* pParent = model.GetParentItem(pItem)) model.ExpandItem(pParent, true, true, true);
    model.SelectItem(pItem, true, true);
    model.SetFocusItem(pItem, true);
    m_pList->BeginEdit();
    return 0;
  }
  for (const auto& refusal : kAddGroupRefusals)
    if (refusal.nCode == nCode && m_contacts.fnShowMessage) m_contacts.fnShowMessage(LoadResourceString(refusal.nText));
  return 0;
}
