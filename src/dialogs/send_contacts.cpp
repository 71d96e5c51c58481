/*
 * Turns typed recipients and chosen user names into paced messages, with a session per recipient.
 * Send records each recipient with its own copy of the names and asks for a session. Once
 * OnSessionUp reports it, the recipient's index joins m_sending, and OnPaceTimer works through
 * that queue from the front. The owner of the sender has to forward session notices and timer
 * ticks to it.
 */
#include "dialogs/send_contacts.h"

#include <algorithm>

#include "kernel/contact_message.h"

// "ann; ;bob" gives "ann" and "bob": the blank middle part is trimmed to nothing and dropped. The
// last part has no ";" after it, so its end becomes nLength, and nStart = nLength + 1 then ends
// the loop.
std::vector<CString> SplitRecipients(const CString& strText) {
  std::vector<CString> recipients;
  int nStart = 0;
  const int nLength = strText.GetLength();
  while (nStart <= nLength) {
    int nEnd = strText.Find(';', nStart);
    if (nEnd < 0) nEnd = nLength;
    CString strName = strText.Mid(nStart, nEnd - nStart);
    strName.Trim(' ');
    if (!strName.IsEmpty()) recipients.push_back(strName);
    nStart = nEnd + 1;
  }
  return recipients;
}

CString SendContactsRowText(const CContact& contact) {
  CString strRow;
  if (!contact.m_strDisplayName.IsEmpty()) {
    strRow.Format("%s (%s)", (LPCTSTR)contact.m_strDisplayName, (LPCTSTR)contact.m_strUserName);
    return strRow;
  }
  if (contact.m_strFirstName.IsEmpty() && contact.m_strMiddleName.IsEmpty() && contact.m_strLastName.IsEmpty() &&
      contact.m_strCompany.IsEmpty()) {
    return contact.m_strUserName;
  }
  const CString strName = FormatContactName(contact, "FMLC");
  if (strName == contact.m_strUserName) return strName;
  strRow.Format("%s (%s)", (LPCTSTR)strName, (LPCTSTR)contact.m_strUserName);
  return strRow;
}

void CSendContactsSender::Send(const std::vector<CString>& recipients, const std::vector<CString>& contacts) {
  for (const CString& strRecipient : recipients) {
    TRecipient recipient;
    recipient.strUserName = strRecipient;
    recipient.contacts = contacts;
    int32_t nId = -1;
    // A recipient whose session fails to start stays listed with id -1, which Find never matches,
    // so nothing is sent to it.
    if (m_link.StartSession(strRecipient, nId)) recipient.nSessionId = nId;
    m_recipients.push_back(std::move(recipient));
  }
}

CSendContactsSender::TRecipient* CSendContactsSender::Find(int32_t nSessionId) {
  if (nSessionId == -1) return nullptr;
  for (TRecipient& recipient : m_recipients) {
    if (recipient.nSessionId == nSessionId) return &recipient;
  }
  return nullptr;
}

const CSendContactsSender::TRecipient* CSendContactsSender::FindBySession(int32_t nSessionId) const {
  return const_cast<CSendContactsSender*>(this)->Find(nSessionId);
}

bool CSendContactsSender::OnSessionUp(int32_t nSessionId) {
  TRecipient* pRecipient = Find(nSessionId);
  if (!pRecipient || pRecipient->bSent) return false;
  pRecipient->bSent = true;
  const bool bIdle = m_sending.empty();
  // Stores an index, not the pointer, because a later Send may reallocate m_recipients. Entries
  // are only appended, so the index stays valid.
  m_sending.push_back(size_t(pRecipient - m_recipients.data()));
  // The first contact goes at once; the timer paces the rest.
  if (bIdle) OnPaceTimer();
  return true;
}

void CSendContactsSender::OnSessionEnded(int32_t nSessionId) {
  TRecipient* pRecipient = Find(nSessionId);
  if (!pRecipient) return;
  // The index may still be in m_sending; with id -1, OnPaceTimer drops it without closing the
  // session again.
  pRecipient->nSessionId = -1;
  pRecipient->contacts.clear();
}

bool CSendContactsSender::SendNext(TRecipient& recipient) {
  while (!recipient.contacts.empty()) {
    const CString strUserName = recipient.contacts.front();
    // Removed before the lookup, so a contact the store no longer has is passed over within the
    // same call and costs no tick.
    recipient.contacts.erase(recipient.contacts.begin());
    CContact contact;
    if (!m_link.GetContact(strUserName, contact)) continue;  // no longer in the store
    CVoipSignalingMessageV2 message;
    ContactToMessage(contact, message);
    message.SetPresent(CVoipSignalingMessageV2::eUserInfoV2);
    m_link.SendSessionMessage(recipient.nSessionId, message);
    return true;
  }
  return false;
}

// One contact a tick; a recipient with none left has its session closed
// on the tick after its last contact, and the next recipient goes on.
void CSendContactsSender::OnPaceTimer() {
  // Stopped first and set again only after a contact went out, so no tick is left running once the
  // queue is empty.
  m_link.KillPaceTimer();
  while (!m_sending.empty()) {
    TRecipient& recipient = m_recipients[m_sending.front()];
    if (recipient.nSessionId != -1 && SendNext(recipient)) {
      m_link.SetPaceTimer(kPaceMs);
      return;
    }
    if (recipient.nSessionId != -1) {
      m_link.CloseSession(recipient.nSessionId, kCloseReason);
      recipient.nSessionId = -1;
    }
    m_sending.erase(m_sending.begin());
  }
}
