/*
 * Collects the contacts a signalling message offers, the single element before the list, and
 * filters out the ones not to be shown.
 */
#include "contacts/received_contacts.h"

#include "kernel/contact_message.h"

std::vector<CContact> ReceivedContacts(const CVoipSignalingMessageV2& message, const CString& strOwnUserName,
                                       EContactKind eOwnKind, const std::function<bool(const CContact&)>& fnHeld) {
  // The pointers refer into message, so the elements are not copied here.
  std::vector<const TUserInfoElement*> elements;
  if (message.IsPresent(CVoipSignalingMessageV2::eUserInfoV2)) elements.push_back(&message.m_ieUserInfoV2);
  if (message.IsListPresent(CVoipSignalingMessageV2::eUserInfoV2))
    for (const TUserInfoElement& element : message.m_lstUserInfoV2) elements.push_back(&element);
  std::vector<CContact> offered;
  for (const TUserInfoElement* pElement : elements) {
    CContact contact;
    contact.Clear();
    ContactFromMessage(message, contact, pElement);
    if (contact.m_strUserName == strOwnUserName && contact.m_eKind == eOwnKind) continue;
    // An empty function means that no store check is made.
    if (fnHeld && fnHeld(contact)) continue;
    offered.push_back(contact);
  }
  return offered;
}
