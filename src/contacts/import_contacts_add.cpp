// The import wizard adds the contacts the user chose: one add request at a
// time while the busy box shows, or all at once for received contacts.
#include <memory>

#include "contacts/contactsres.h"
#include "contacts/import_contacts_dlg.h"
#include "shell/resourcestrings.h"

namespace {

// AddStep fills number slots 0 to 4 of a contact, so the contact's number arrays must have at
// least this many elements.
constexpr int kMergedNumbers = 5;

}  // namespace

// The timer is started before the request goes out. OnAddAnswer later matches the answer against
// the low 16 bits of m_nAddRequestId.
bool CImportContactsDlg::SendAdd(const CContact& contact, bool bArmTimer) {
  if (bArmTimer) SetTimer(eAddTimer, kAddTimeoutMs, nullptr);
  return m_services.pKernel->AddContact(m_hWnd, kAddAnswer, m_nAddRequestId, contact);
}

void CImportContactsDlg::ShowMessagePage() {
  m_infoPage.ShowWindow(SW_HIDE);
  m_listPage.ShowWindow(SW_HIDE);
  m_messagePage.ShowWindow(SW_SHOW);
  EnableButtons(true, true);
}

// Restarts the walk at the first table entry. If an add is already under way, the loop is ended
// instead of starting a second one.
void CImportContactsDlg::StartAddLoop() {
  m_nAddIndex = 0;
  if (m_bBusy) {
    EndAddLoop(false);
    return;
  }
  AddStep(true);
}

// Advances through the table from m_nAddIndex until one request has been sent, then returns;
// OnAddAnswer raises the index and calls it again with false. Entries that were not chosen, are no
// longer listed or are already held are passed over in the same call. When the table is exhausted,
// the loop ends through EndAddLoop.
void CImportContactsDlg::AddStep(bool bFromNext) {
  CContact entry;
  while (m_importTable.GetAt(size_t(m_nAddIndex), entry)) {
    m_bBusy = true;
    const CString key = PhoneEntryKey(entry);
    bool bSent = false;
    if (ArrayContains(m_selection.phoneEntries, key)) {
      // The numbers of the same contact, chosen, go in one request.
      int nSlot = 0;
      bool bDeleted = false;
      CContact other;
      // The scan starts at the entry itself, so its own number lands in slot 0 and those of its
      // namesakes follow.
      for (int i = m_nAddIndex; nSlot < kMergedNumbers && m_importTable.GetAt(size_t(i), other); ++i) {
        const CString otherKey = PhoneEntryKey(other);
        if (!ArrayContains(m_selection.phoneEntries, otherKey)) continue;
        CString name = other.m_strUserName;
        // The import table makes names unique by adding one digit, which is cut off here for the
        // comparison: for the entry "Ann", "Ann1" has length 4 against 3 and becomes "Ann" again.
        if (name.GetLength() == entry.m_strUserName.GetLength() + 1) name = name.Left(name.GetLength() - 1);
        if (name != entry.m_strUserName) continue;
        entry.m_astrNumbers[nSlot] = other.m_astrNumbers[0];
        entry.m_anNumberTypes[nSlot] = other.m_anNumberTypes[0];
        ++nSlot;
        const int nItem = m_listPage.FindItem(otherKey);
        if (nItem >= 0) {
          m_listPage.List().DeleteItem(nItem);
          // Dropping the key from the selection keeps the outer loop from sending this number
          // again when it reaches the entry.
          RemoveFirst(m_selection.phoneEntries, otherKey);
          bDeleted = true;
        }
      }
      // Without a deleted list item nothing was left to add for this contact.
      if (bDeleted && !m_services.pKernel->HoldsContact(entry.m_strUserName)) {
        entry.m_eKind = eContactPhone;
        bSent = SendAdd(entry, true);
      }
    } else if (!entry.m_strEmail.IsEmpty() && ArrayContains(m_selection.usersToAdd, entry.m_strEmail)) {
      RemoveFirst(m_selection.usersToAdd, entry.m_strEmail);
      int nItem = -1;
      for (int i = 0; i < m_listPage.List().GetItemCount(); ++i) {
        // The list shows a name with the address in brackets, so the address is cut out of the
        // item text before comparing.
        if (FoundLineAddress(m_listPage.List().GetItemText(i, 0)) == entry.m_strEmail) {
          nItem = i;
          break;
        }
      }
      if (nItem >= 0) {
        m_listPage.List().DeleteItem(nItem);
        if (!m_services.pKernel->HoldsContact(entry.m_strUserName)) {
          entry.m_eKind = eContactUser;
          bSent = SendAdd(entry, true);
        }
      }
    }
    if (bSent) {
      if (bFromNext) {
        // The flag is set only while ShowModal is running. Later steps run from the answers that
        // arrive meanwhile, and they close the box through this flag.
        m_bBusyShown = true;
        m_busyDialog.ShowModal("%s", LPCTSTR(LoadResourceString(IDS_IMPORT_ADDING)));
        m_bBusyShown = false;
      }
      // m_nAddIndex still points at the entry just sent; the answer handler moves it on.
      return;
    }
    ++m_nAddIndex;
  }
  // A loop that went on after a time-out ends on the message page.
  const bool bAfterTimeout = m_bAddTimedOut;
  // Cleared here so that the next loop does not inherit the time-out.
  m_bAddTimedOut = false;
  EndAddLoop(bAfterTimeout);
}

// The message page is needed only while invitations are waiting to be sent; otherwise the wizard
// closes, unless the caller insists on the page.
void CImportContactsDlg::EndAddLoop(bool bAlwaysMessagePage) {
  if (m_bBusyShown) m_busyDialog.Close(1);
  if (!bAlwaysMessagePage && m_selection.invitations.IsEmpty()) {
    CloseWizard();
    return;
  }
  ShowMessagePage();
}

// Sends one request for the first usable line and returns; OnAddAnswer calls it again for the
// next. Here the shrinking selection keeps the place, not an index.
void CImportContactsDlg::AddSkypeOutNumbers(bool bFromNext) {
  m_bBusy = true;
  while (!m_selection.usersToAdd.IsEmpty()) {
    const CString line = m_selection.usersToAdd[0];
    CString name, number;
    SplitSkypeOutLine(line, name, number);
    const int nItem = m_listPage.FindItem(line);
    // The line is removed before any check, so each pass shortens the list and the loop ends even
    // if every line is skipped.
    m_selection.usersToAdd.RemoveAt(0);
    if (nItem < 0) continue;
    m_listPage.List().DeleteItem(nItem);
    CContact contact;
    contact.Clear();
    contact.m_eKind = eContactPhone;
    contact.m_strUserName = name;
    contact.m_astrNumbers[0] = number;
    contact.m_anNumberTypes[0] = 0;
    if (m_services.pKernel->HoldsContact(name)) continue;
    SendAdd(contact, true);
    if (bFromNext) {
      m_bBusyShown = true;
      m_busyDialog.ShowModal("%s", LPCTSTR(LoadResourceString(IDS_IMPORT_ADDING)));
      m_bBusyShown = false;
    }
    return;
  }
  EndSkypeOutAdding();
}

// Reached once no chosen number is left; it makes the same choice between closing and the message
// page as EndAddLoop(false).
void CImportContactsDlg::EndSkypeOutAdding() {
  if (m_bBusyShown) m_busyDialog.Close(1);
  if (m_selection.invitations.IsEmpty()) {
    CloseWizard();
    return;
  }
  ShowMessagePage();
}

// Sends the checked phone contacts at once and takes them and the unchecked ones out of the table.
// What remains are checked contacts of other kinds, which first need a request text. With a
// checked phone contact, a checked user and an unchecked row, one entry remains and the title
// shows 1.
void CImportContactsDlg::AddReceivedContacts() {
  m_listPage.ShowWindow(SW_HIDE);
  m_messagePage.ShowWindow(SW_SHOW);
  CListCtrl& list = m_listPage.List();
  for (int i = 0; i < list.GetItemCount(); ++i) {
    // The row is tied to its contact by item data, and rows are not deleted here, so removing
    // table entries does not disturb the loop.
    const DWORD_PTR dwKey = list.GetItemData(i);
    CContact entry;
    if (!GetImportEntryByItem(dwKey, entry)) continue;
    const bool bChecked = ListView_GetCheckState(list.m_hWnd, i) != 0;
    if (bChecked && entry.m_eKind == eContactPhone) {
      SendAdd(entry, false);
      m_importTable.Remove(entry.m_strUserName);
    } else if (!bChecked) {
      m_importTable.Remove(entry.m_strUserName);
    }
  }
  if (m_importTable.GetCount() == 0) {
    CloseWizard();
    return;
  }
  m_messagePage.SetDlgItemText(IDC_IMPORT_MESSAGE_TITLE,
                               FormatResourceString(IDS_IMPORT_ADD_AND_REQUEST, int(m_importTable.GetCount())));
  EnableButtons(true, true);
}

void CImportContactsDlg::SendAuthorisationRequests() {
  // Copies the typed text from the page's controls into its members; without it m_strMessage would
  // not hold what the user entered.
  m_messagePage.UpdateData(TRUE);
  CContact entry;
  // Nothing is removed while sending, so the index reaches every remaining entry.
  for (size_t i = 0; m_importTable.GetAt(i, entry); ++i) {
    entry.m_strApprovalText = m_messagePage.m_strMessage;
    SendAdd(entry, false);
  }
  CloseWizard();
}

void CImportContactsDlg::ReportReceivedAnswer(bool bTimedOut, uint32_t nResult) {
  if (m_bBusyShown) m_busyDialog.Close(1);
  // A time-out is handled first because nResult is then no usable answer: it is 0 when no message
  // came.
  if (bTimedOut) {
    Message(LoadResourceString(IDS_IMPORT_UNABLE_TO_ADD));
    return;
  }
  switch (nResult) {
    case 1:
      break;
    case 2:
      Message(LoadResourceString(IDS_IMPORT_ALREADY_CONTACT));
      break;
    case 3:
      Message(LoadResourceString(IDS_IMPORT_USER_NOT_FOUND));
      break;
    case 4:
      Message(LoadResourceString(IDS_IMPORT_SERVER_ERROR));
      break;
    case 7:
      Message(LoadResourceString(IDS_IMPORT_NOT_LOGGED_ON));
      break;
    case 8:
      Message(LoadResourceString(IDS_IMPORT_INVALID_USERNAME));
      break;
    default:
      Message(FormatResourceString(IDS_IMPORT_UNKNOWN_REASON, int(nResult)));
      break;
  }
}

LRESULT CImportContactsDlg::OnAddAnswer(WPARAM wParam, LPARAM lParam) {
  // Takes ownership at once, so the answer is freed on every return path, including the one for an
  // outdated request.
  std::unique_ptr<CVoipSignalingMessageV2> pAnswer(reinterpret_cast<CVoipSignalingMessageV2*>(lParam));
  // The low word of wParam signals a time-out, and a missing message counts as one too.
  const bool bTimedOut = (wParam & 0xFFFF) != 0 || !pAnswer;
  const uint32_t nResult = pAnswer ? pAnswer->m_ieResultV1.nCode : 0;
  // Received contacts are sent together and without a timer, so each answer is reported on its
  // own, before the request id is looked at.
  if (m_eMode == eImportReceived) {
    ReportReceivedAnswer(bTimedOut, nResult);
    return 0;
  }
  // Only 16 bits of the id fit in the high word: 0x12345 is compared as 0x2345. A mismatch returns
  // before KillTimer, so the timer of the current request keeps running.
  if (uint32_t(wParam >> 16) != (m_nAddRequestId & 0xFFFF)) return 0;
  KillTimer(eAddTimer);
  switch (m_eMode) {
    case eImportMessengerCheck:
    case eImportMessenger:
    case eImportMessengerAuto:
    case eImportOutlook:
      // Results 2 and 3, already a contact and user not found, concern one entry only, so the loop
      // continues as after 1. Any other result or a time-out ends the import.
      if (bTimedOut || nResult < 1 || nResult > 3) {
        if (m_bBusyShown) m_busyDialog.Close(1);
        CloseWizard();
        return 0;
      }
      ++m_nAddIndex;
      AddStep(false);
      break;
    case eImportSkype:
      // The Skype import goes on with the next number whatever the result was.
      AddSkypeOutNumbers(false);
      break;
    case eImportContactFile:
      SearchNext();
      break;
    default:
      break;
  }
  return 0;
}
