// Contacts another user sends over a contacts session: the session is
// taken while the received-contacts wizard is free, and the contacts it
// brings that the user has not got yet are offered there, under the
// sender's name: the contact's record when the sender is a contact, else
// the sender's user name alone.
#include "contacts/received_contacts.h"
#include "kernel/contact_store.h"
#include "kernel/kernel.h"
#include "mainwnd/main_wnd_import.h"

bool CMainWndImportParts::CanReceiveContacts() {
  CImportContactsDlg& wizard = Wizard(eReceivedWizard);
  return !wizard.GetSafeHwnd() || !wizard.IsWindowVisible();
}

void CMainWndImportParts::OnContactsReceived(const CString& strSender, const CVoipSignalingMessageV2& message) {
  if (!m_pKernel) return;
  CImportContactsDlg& wizard = Wizard(eReceivedWizard);
  wizard.Open(eImportReceived);
  CContactStore& store = m_pKernel->GetContactStore();
  auto held = [&store](const CContact& contact) {
    int32_t nKind = contact.m_eKind;
    CContact stored;
    return store.GetContact(contact.m_strUserName, nKind, stored);
  };
  for (CContact& contact : ReceivedContacts(message, m_pKernel->GetUserName(), GetOwnProfile().m_eKind, held))
    wizard.AddToImportTable(contact, true);
  int32_t nAnyKind = eContactNone;
  CContact sender;
  if (!store.GetContact(strSender, nAnyKind, sender)) {
    // A stranger still gets named: the header would otherwise keep the
    // last sender's name, or the template's unfilled text.
    sender.Clear();
    sender.m_strUserName = strSender;
  }
  wizard.ShowReceivedHeader(sender);
  if (wizard.GetImportCount() > 0)
    wizard.ShowCentered();
  else
    wizard.Hide();
}
