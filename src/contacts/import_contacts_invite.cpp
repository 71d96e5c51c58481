// The import wizard's invitations (by the server's mail or by the other
// messenger's chat) and the number pickers of the SMS and direct call
// pages.
#include <memory>
#include <vector>

#include "contacts/contactsres.h"
#include "contacts/import_contacts_dlg.h"
#include "contacts/number_pickers.h"
#include "contacts/skype_import_client.h"
#include "contacts/tell_a_friend.h"
#include "shell/resourcestrings.h"

namespace {

// Tells in which modes a mail answer is heeded. OnMailAnswer drops answers that arrive after the
// wizard has moved to another mode.
bool IsMailMode(EImportMode eMode) {
  return IsSearchedImport(eMode) || eMode == eImportTellAddress;
}

}  // namespace

// Sends the invitations one after another: this method starts the first, and OnMailAnswer starts
// each following one when the server has accepted the one before. With the send box cleared, the
// wizard just closes.
void CImportContactsDlg::SendMailInvitations() {
  m_messagePage.UpdateData(TRUE);
  if (!m_messagePage.m_nSend) {
    CloseWizard();
    return;
  }
  const CContact own = m_services.pHost->GetOwnProfile();
  m_strOwnEmail = own.m_strEmail;
  m_strOwnUserName = own.m_strUserName;
  m_strOwnDisplayName = own.m_strDisplayName;
  // From -1 SendNextMail begins at position 0. If the value is still -1 afterwards, there was
  // nobody to invite and no busy dialog is needed.
  m_nInvitePos = -1;
  SendNextMail();
  if (m_nInvitePos < 0) {
    CloseWizard();
    return;
  }
  // ShowModal returns only when the dialog is closed, so the flag must be set before it.
  // OnMailAnswer and MailFailed read the flag to know whether there is a dialog to close.
  m_bBusyShown = true;
  m_busyDialog.ShowModal("%s", LPCTSTR(LoadResourceString(IDS_IMPORT_SENDING_MAIL)));
  m_bBusyShown = false;
}

// Moves to the next invitation that is not a user to add and sends its
// request; m_nInvitePos is -1 when there is none.
void CImportContactsDlg::SendNextMail() {
  const CStringArray& invitations = m_selection.invitations;
  // With invitations A, B and C, and B among the users to add, the position goes from -1 to 0,
  // then to 2, then back to -1.
  int nPos = m_nInvitePos + 1;
  while (nPos < invitations.GetSize() && ArrayContains(m_selection.usersToAdd, invitations[nPos])) ++nPos;
  if (nPos >= invitations.GetSize()) {
    m_nInvitePos = -1;
    return;
  }
  m_nInvitePos = nPos;
  // The text travels as the request's own escaped value: its line breaks
  // are written "<BR>" there, the page keeps its own.
  const TInviter inviter{m_strOwnUserName, m_strOwnDisplayName, m_strOwnEmail};
  // Setting a timer with the same id restarts it, so every request gets the full time-out for
  // itself.
  SetTimer(eMailTimer, kMailTimeoutMs, nullptr);
  m_services.pKernel->SendMailRequest(m_hWnd, kMailAnswer,
                                      MakeTellAFriendRequest(inviter, invitations[nPos], m_messagePage.m_strMessage));
}

// Closing the busy dialog lets SendMailInvitations return. The wizard is not closed, so the
// message page stays for another attempt.
void CImportContactsDlg::MailFailed(const CString& strText) {
  Message(strText);
  if (m_bBusyShown) m_busyDialog.Close(1);
}

LRESULT CImportContactsDlg::OnMailAnswer(WPARAM, LPARAM lParam) {
  // The pointer takes ownership at once, so the answer is also deleted when the next line ignores
  // it. A position below 0 means that no mail is awaited.
  std::unique_ptr<CVoipSignalingMessageV2> pAnswer(reinterpret_cast<CVoipSignalingMessageV2*>(lParam));
  if (!pAnswer || !IsMailMode(m_eMode) || m_nInvitePos < 0) return 0;
  KillTimer(eMailTimer);
  const uint32_t nResult = pAnswer->m_ieResultV1.nCode;
  switch (nResult) {
    case 1:
      // Code 1 moves on to the next invitation. Only when none is left are the busy dialog and the
      // wizard closed.
      SendNextMail();
      if (m_nInvitePos < 0) {
        if (m_bBusyShown) m_busyDialog.Close(1);
        CloseWizard();
      }
      break;
    case 4:
    case 5:
    case 14:
    case 16:
    case 29:
      // The position is reset before the failure is shown, so a mail answer that comes in
      // meanwhile is ignored and the remaining invitations are not sent.
      m_nInvitePos = -1;
      MailFailed(LoadResourceString(IDS_IMPORT_SERVER_ERROR));
      break;
    case 7:
      m_nInvitePos = -1;
      MailFailed(LoadResourceString(IDS_IMPORT_NOT_LOGGED_ON));
      break;
    default:
      m_nInvitePos = -1;
      MailFailed(FormatResourceString(IDS_IMPORT_UNKNOWN_REASON, int(nResult)));
      break;
  }
  return 0;
}

// Unlike the mail invitations, these are sent in a single loop without waiting for answers, and
// the wizard closes right after.
void CImportContactsDlg::SendSkypeInvitations() {
  m_messagePage.UpdateData(TRUE);
  if (!m_messagePage.m_nSend) {
    CloseWizard();
    return;
  }
  // The folding is done on a copy, so the page's own text remains as it was entered.
  CString text = m_messagePage.m_strMessage;
  FoldText(text);
  const CStringArray& invitations = m_selection.invitations;
  for (int i = 0; i < invitations.GetSize(); ++i) {
    if (ArrayContains(m_selection.usersToAdd, invitations[i])) continue;
    CString command;
    command.Format("MESSAGE %s %s", FoundLineAddress(invitations[i]).GetString(), text.GetString());
    if (m_services.pSkype) m_services.pSkype->SendCommand(command);
  }
  CloseWizard();
}

void CImportContactsDlg::FillPhonebookNumbers() {
  m_selection.phonebookPicks.RemoveAll();
  // While m_bSearching is set, the list page ignores box changes. Without it, filling the list
  // would be taken for choices made by the user.
  m_listPage.m_bSearching = true;
  m_listPage.List().DeleteAllItems();
  for (const TPickerItem& item : PhonebookNumbers(m_services.pKernel->GetContacts()))
    m_listPage.InsertItem(item.strText, int(item.eImage), item.bChecked);
  m_listPage.SortList(false);
  m_listPage.m_bSearching = false;
}

// With bRefill the list is rebuilt from the contacts and the name and number are ignored. Without
// it the one number is added to the existing list, and since m_bSearching is not set here, its
// ticked box is recorded as a pick.
void CImportContactsDlg::FillSmsRecipients(const CString& strName, const CString& strNumber, bool bRefill) {
  if (bRefill) {
    m_selection.smsPicks.RemoveAll();
    m_listPage.m_bSearching = true;
    m_listPage.List().DeleteAllItems();
    for (const TPickerItem& item : SmsRecipientNumbers(m_services.pKernel->GetContacts()))
      m_listPage.InsertItem(item.strText, int(item.eImage), item.bChecked);
    m_listPage.SortList(false);
    m_listPage.m_bSearching = false;
    return;
  }
  std::vector<TPickerItem> items;
  CListCtrl& list = m_listPage.List();
  // The rows are copied only for AddSmsRecipient to work on. Just the new front item goes back to
  // the list, so the image and box state given to the copies have no effect there.
  for (int i = 0; i < list.GetItemCount(); ++i) items.push_back({list.GetItemText(i, 0), ePickerMobile, false});
  // The new recipient is the first item.
  if (AddSmsRecipient(items, strName, strNumber))
    m_listPage.InsertItem(items.front().strText, int(items.front().eImage), true);
}

// The answer matters only while the SMS picker is on screen. In other cases the list may belong to
// another mode.
void CImportContactsDlg::OfferAddedContact(const CVoipSignalingMessageV2& answer) {
  if (m_eMode != eImportSmsPicker || !GetSafeHwnd() || !IsWindowVisible()) return;
  const TAddedMobiles added = AddedContactMobiles(answer);
  for (const CString& number : added.numbers) FillSmsRecipients(added.strName, number, false);
}

void CImportContactsDlg::SetSmsPageTarget(HWND hWnd, UINT nMessage) {
  m_hSmsTarget = hWnd;
  m_nSmsMessage = nMessage;
}

void CImportContactsDlg::SetDirectCallPageTarget(HWND hWnd, UINT nMessage) {
  m_hDirectCallTarget = hWnd;
  m_nDirectCallMessage = nMessage;
}

void CImportContactsDlg::DeliverPicks() {
  const bool bSms = m_eMode == eImportSmsPicker;
  CStringArray& picks = bSms ? m_selection.smsPicks : m_selection.phonebookPicks;
  const char chSeparator = m_services.fnListSeparator ? m_services.fnListSeparator() : ',';
  const CString text = JoinPicks(picks, chSeparator);
  // The picks are emptied once joined, so the next delivery does not repeat them.
  picks.RemoveAll();
  const HWND hTarget = bSms ? m_hSmsTarget : m_hDirectCallTarget;
  const UINT nMessage = bSms ? m_nSmsMessage : m_nDirectCallMessage;
  // The string is allocated only when there is a live window to take it. The receiver then owns
  // the CString and has to delete it, since nothing here does.
  if (hTarget && ::IsWindow(hTarget) && nMessage != 0)
    ::SendMessageA(hTarget, nMessage, 0, reinterpret_cast<LPARAM>(new CString(text)));
  CloseWizard();
}

// The name is remembered in every mode, but the search runs only in the inviter mode and from
// three characters on. A name such as "ab" is not searched, yet it still has the stored inviter
// forgotten.
void CImportContactsDlg::FindInviter(const CString& strUserName) {
  m_strInviterName = strUserName;
  if (m_eMode != eImportInviter) return;
  if (strUserName.GetLength() >= 3) {
    Zel::Ng::Signalling::TSignalingValues::IESearchInfoV2 search;
    search.strSearchText = strUserName;
    search.nUpperBound = 0xFFFF;
    m_services.pKernel->SearchUsersV2(m_hWnd, kSearchAnswer, m_nSearchRequestId, search);
  }
  if (!strUserName.IsEmpty() && m_services.fnForgetInviter) m_services.fnForgetInviter();
}
