// The import wizard's found lines: reading them into the entries to search,
// the user search of each address, and the list items the user chooses
// from.
#include <memory>

#include "base/identity.h"
#include "contacts/contactsres.h"
#include "contacts/import_contacts_dlg.h"
#include "contacts/import_memory_registry.h"
#include "kernel/contact_message.h"
#include "shell/html_text.h"
#include "shell/resourcestrings.h"

namespace {

// For these result codes OnSearchAnswer sets the retry timer; any other code except 1 gives the
// address up at once.
bool IsRetriedResult(uint32_t nResult) { return nResult == 4 || nResult == 5 || nResult == 14 || nResult == 29; }

}  // namespace

void CImportContactsDlg::InsertListItem(const CString& strText, EImportImage eImage, bool bChecked, DWORD_PTR dwData) {
  m_listPage.InsertItem(strText, int(eImage), bChecked, dwData);
}

// Returns false when the contact is not taken into the table, and then no item appears. With bShow
// false only the table is filled, as OnUserFound needs, since it inserts an item of its own.
bool CImportContactsDlg::AddToImportTable(CContact& contact, bool bShow) {
  // A received user already on offer (a second list while the first shows,
  // or a list naming the user twice) stays one entry: renamed, it would
  // name another account, and its add request would go there.
  CContact offered;
  if (m_eMode == eImportReceived && contact.m_eKind == eContactUser &&
      m_importTable.Find(contact.m_strUserName, offered))
    return false;
  if (!m_importTable.Add(contact)) return false;
  if (!bShow) return true;
  CString text = contact.m_strUserName;
  if (!contact.m_strDisplayName.IsEmpty())
    text.Format("%s (%s)", contact.m_strDisplayName.GetString(), contact.m_strUserName.GetString());
  // The item carries a number instead of its name, because the text may be "Display (user)" and
  // sorting moves rows about. m_itemKeys leads from the number back to the user name, and the
  // counter gives the next item a different one.
  const DWORD_PTR dwKey = m_nNextItemKey++;
  m_itemKeys[dwKey] = contact.m_strUserName;
  if (contact.m_eKind == eContactUser) {
    // A contact already held is listed with its box clear, so it is not chosen again by default; a
    // new user starts checked.
    const bool bKnown = m_services.pKernel->HoldsContact(contact.m_strUserName);
    InsertListItem(text, bKnown ? eImageKnownUser : eImageNewUser, !bKnown, dwKey);
  } else {
    InsertListItem(text, eImagePhone, true, dwKey);
  }
  return true;
}

// Goes from item data to user name to table entry. Returns false when the number is unknown or the
// table no longer holds the name, as after ClearFound, which empties the table but leaves
// m_itemKeys.
bool CImportContactsDlg::GetImportEntryByItem(DWORD_PTR dwData, CContact& contact) {
  auto it = m_itemKeys.find(dwData);
  return it != m_itemKeys.end() && m_importTable.Find(it->second, contact);
}

void CImportContactsDlg::ShowReceivedHeader(const CContact& sender) {
  m_sender = sender;
  CString name = sender.m_strUserName;
  if (!sender.m_strDisplayName.IsEmpty())
    name.Format("%s (%s)", sender.m_strDisplayName.GetString(), sender.m_strUserName.GetString());
  // The names are the sender's own texts: escaped, they cannot add markup
  // or a link to the header.
  m_listPage.SetHeader(FormatResourceString(IDS_IMPORT_SENDER_HEADER, LPCTSTR(EscapeHtmlText(name))));
}

// Splits the delivered lines into those to search, the phone entries and the items to show at
// once. Copy replaces the old contents of m_lines and phoneEntries instead of appending to them.
void CImportContactsDlg::ReadLines(const CStringArray& lines) {
  TFoundLists found;
  ReadFoundLines(lines, m_importTable, found);
  m_lines.Copy(found.lines);
  m_selection.phoneEntries.Copy(found.phoneEntries);
  for (const TImportItem& item : found.items) InsertListItem(item.strText, item.eImage, item.bChecked);
}

// Sets the pass back to the first line and starts it. From here the answers drive it: SearchNext
// sends one address, and the next line has to wait until that search is settled.
void CImportContactsDlg::StartSearchPass(int nDelivered) {
  m_bUserMatched = false;
  m_nSearchIndex = 0;
  // Ten delivered lines give a range of 11. AdvanceSearch steps the bar once for each line left in
  // m_lines, which can be fewer than were delivered after the review.
  m_listPage.ShowSearchProgress(true, nDelivered + 1);
  m_listPage.m_bPaused = false;
  m_listPage.SetDlgItemText(IDC_IMPORT_PAUSE, LoadResourceString(IDS_IMPORT_PAUSE));
  // Must be loaded before SearchNext below, which asks it whether a line is new. Without a memory
  // object every line counts as new.
  if (m_pMemory) {
    CImportMemoryRegistry store(ImportMemorySource(m_eMode));
    m_pMemory->Load(store);
  }
  m_nLastQueryId = 0;
  SearchNext();
}

// Empties what an earlier pass left: the list, the entries and choices and
// the table.
void CImportContactsDlg::ClearFound() {
  m_listPage.List().DeleteAllItems();
  m_lines.RemoveAll();
  m_selection.seenSkypeLines.RemoveAll();
  m_selection.ClearChoices();
  m_importTable.Clear();
}

// Whether a pass over the lines can start: there are some and the user is
// logged on (if not, the wizard says so and closes).
bool CImportContactsDlg::CanSearch(const CStringArray& lines) {
  if (lines.IsEmpty()) return false;
  if (m_services.pKernel->IsLoggedOn()) return true;
  OnNotLoggedOn();
  return false;
}

// Receives the lines read for an import. A contact file is searched straight away with no list
// shown, while the other modes stop at the review and search nothing until ConfirmReview.
void CImportContactsDlg::OnContactsFound(const CStringArray& lines) {
  if (!IsSearchedImport(m_eMode) && m_eMode != eImportContactFile) return;
  // The messenger's contacts are offered once per account.
  if (m_eMode == eImportMessengerCheck && OfferedBefore()) {
    CloseWizard();
    return;
  }
  if (!m_bOpened || (m_eMode == eImportMessengerAuto && OfferedBefore())) {
    CloseWizard();
    return;
  }
  if (m_eMode == eImportContactFile) {
    // Emptied before the check, so that a refused start leaves no lines of an earlier file behind.
    m_lines.RemoveAll();
    if (!CanSearch(lines)) return;
    m_lines.Copy(lines);
    m_nFileIndex = 0;
    m_nLastQueryId = 0;
    SearchNext();
    return;
  }
  m_listPage.List().EnableWindow(FALSE);
  ClearFound();
  m_infoPage.HideProgress();
  if (!CanSearch(lines)) return;
  ShowForReview(lines);
}

// The contacts read from the other program are shown before any of them
// is looked up on the server: each address the search would send is an
// item with its box set, the user clears those that are to stay private,
// and "Next >" starts the search with the rest.
void CImportContactsDlg::ShowForReview(const CStringArray& lines) {
  // Item changes leave the choice lists alone while the user reviews.
  m_listPage.m_bSearching = true;
  m_bReviewing = true;
  // Kept for ConfirmReview, which sizes the progress bar by it even if the user has cleared some
  // lines.
  m_nDelivered = int(lines.GetSize());
  ReadLines(lines);
  for (int i = 0; i < m_lines.GetSize(); ++i) {
    const CString& entry = m_lines[i];
    // Phone entries are left to ReadLines, and a line without an email address gets no item
    // because the search would not send it. Such a line stays in m_lines, and the pass later steps
    // over it.
    if (ArrayContains(m_selection.phoneEntries, entry) || !IsEmailAddress(FoundLineAddress(entry))) continue;
    // The item text is the unchanged line, which lets ConfirmReview find it again in m_lines. The
    // invitation picture is provisional until the search has listed the address anew.
    InsertListItem(entry, m_eMode == eImportOutlook ? eImageMailInvite : eImageMessengerInvite, true);
  }
  m_listPage.SortList(false);
  m_listPage.SetDlgItemText(IDC_IMPORT_TOP_LINE, FormatResourceString(IDS_IMPORT_FOUND_COUNT, "", m_nDelivered));
  m_listPage.List().EnableWindow(TRUE);
  m_listPage.EnableSelectButtons(true);
  EnableButtons(true, false);
  m_infoPage.ShowWindow(SW_HIDE);
  m_messagePage.ShowWindow(SW_HIDE);
  ShowWindow(SW_SHOW);
  m_listPage.ShowWindow(SW_SHOW);
  m_services.pHost->ActivateMainWindow();
}

// "Next >" after the review: the cleared addresses are neither searched
// nor offered, the cleared phone entries not chosen; the search starts.
void CImportContactsDlg::ConfirmReview() {
  m_bReviewing = false;
  CListCtrl& list = m_listPage.List();
  // Runs from the end because DeleteItem moves the later rows up. Going forwards, deleting row 0
  // would turn row 1 into row 0 and the loop would pass over it.
  for (int i = list.GetItemCount() - 1; i >= 0; --i) {
    const CString text = list.GetItemText(i, 0);
    const bool bChecked = ListView_GetCheckState(list.m_hWnd, i) != 0;
    if (ArrayContains(m_selection.phoneEntries, text)) {
      // Phone items stay in the list whether checked or not, as no search lists them again;
      // clearing the box just takes the entry out of the choice.
      if (!bChecked) RemoveFirst(m_selection.phoneEntries, text);
      continue;
    }
    if (!bChecked) RemoveFirst(m_lines, text);
    // The search lists the address again with what it found.
    list.DeleteItem(i);
  }
  list.EnableWindow(FALSE);
  m_listPage.EnableSelectButtons(false);
  EnableButtons(false, false);
  // m_bSearching is still true from the review and stays so until OnSearchFinished, so the items
  // the search inserts do not alter the choice lists it fills itself.
  StartSearchPass(m_nDelivered);
}

// When no checking function was supplied nothing counts as an address, so no search is sent and no
// invitation is offered.
bool CImportContactsDlg::IsEmailAddress(const CString& strText) {
  return !strText.IsEmpty() && m_services.fnIsEmailAddress && m_services.fnIsEmailAddress(strText);
}

// Needs no server search: ReadSkypeLines sorts the lines into users to add and invitations, and
// the list can be used as soon as it is filled.
void CImportContactsDlg::OnSkypeContacts(const CStringArray& lines) {
  if (m_eMode != eImportSkype) return;
  // Held until the items are in and sorted. The choices are copied from the lists read below, and
  // item changes during the filling must not touch them.
  m_listPage.m_bSearching = true;
  ClearFound();
  m_listPage.SetHeader(FormatResourceString(IDS_IMPORT_RECEIVED_FROM, LPCTSTR(GetBrandProductName()), "Skype"));
  m_listPage.List().EnableWindow(FALSE);
  m_listPage.EnableSelectButtons(false);
  EnableButtons(false, false);
  m_infoPage.ShowWindow(SW_HIDE);
  m_messagePage.ShowWindow(SW_HIDE);
  ShowWindow(SW_SHOW);
  m_listPage.ShowWindow(SW_SHOW);

  TSkypeLists found;
  found.seen.Copy(m_selection.seenSkypeLines);
  ReadSkypeLines(lines, found);
  m_selection.seenSkypeLines.Copy(found.seen);
  m_lines.Copy(found.lines);
  m_selection.usersToAdd.Copy(found.usersToAdd);
  m_selection.invitations.Copy(found.invitations);
  for (const TImportItem& item : found.items) InsertListItem(item.strText, item.eImage, item.bChecked);

  m_listPage.SortList(false);
  m_listPage.List().EnableWindow(TRUE);
  m_listPage.m_bSearching = false;
  m_listPage.EnableSelectButtons(true);
  EnableButtons(true, false);
  const int nItems = m_listPage.List().GetItemCount();
  // With no items the top line keeps the text it had.
  if (nItems > 0) m_listPage.SetDlgItemText(IDC_IMPORT_TOP_LINE, FormatResourceString(IDS_IMPORT_FOUND_COUNT, "", nItems));
  m_services.pHost->ActivateMainWindow();
}

// The answer comes back later as the message kSearchAnswer. There is one m_nSearchRequestId, so
// one search is followed at a time, and OnSearchAnswer drops answers to any other request.
void CImportContactsDlg::SendSearch(const CString& strAddress) {
  Zel::Ng::Signalling::TSignalingValues::IESearchInfoV3 search;
  search.nSearchKind = 4;
  search.strSearchText = strAddress;
  search.nUpperBound = 0xFFFF;
  search.bFlag = true;
  m_services.pKernel->SearchUsersV3(m_hWnd, kSearchAnswer, m_nSearchRequestId, search);
}

// Sends at most one search and returns. For the list modes m_nSearchIndex stays on the line until
// AdvanceSearch, so calling this again sends the same address once more.
void CImportContactsDlg::SearchNext() {
  if (m_eMode == eImportContactFile) {
    while (m_nFileIndex < m_lines.GetSize()) {
      // The file index moves on before the search is sent, so in this mode the next call takes the
      // next entry.
      const CString entry = m_lines[m_nFileIndex++];
      if (IsEmailAddress(entry)) {
        SendSearch(entry);
        return;
      }
    }
    CloseWizard();
    return;
  }
  // A pause takes effect between two searches. OnSearchFinished then opens the list for use while
  // m_nSearchIndex keeps the place.
  if (m_listPage.m_bPaused) {
    OnSearchFinished();
    return;
  }
  if (m_nSearchIndex < m_lines.GetSize()) {
    CString address;
    const bool bNew = !m_pMemory || m_pMemory->IsNewEntry(m_lines[m_nSearchIndex], address);
    if (!m_pMemory) address = FoundLineAddress(m_lines[m_nSearchIndex]);
    if (bNew && IsEmailAddress(address)) {
      SendSearch(address);
      return;
    }
  }
  // Reached when nothing was sent. An address the memory does not call new is thus offered as an
  // invitation without asking the server, because AdvanceSearch finds no match for it.
  AdvanceSearch();
}

// The file mode has already moved its index and has no list to fill. The other modes must pass
// through AdvanceSearch, which settles the current line first.
void CImportContactsDlg::NextAfterSearch() {
  if (m_eMode == eImportContactFile)
    SearchNext();
  else
    AdvanceSearch();
}

LRESULT CImportContactsDlg::OnSearchAnswer(WPARAM wParam, LPARAM lParam) {
  // Takes ownership at once, so the message is freed on every return below, including the one for
  // an answer that is not ours.
  std::unique_ptr<CVoipSignalingMessageV2> pAnswer(reinterpret_cast<CVoipSignalingMessageV2*>(lParam));
  // The high word of wParam holds just the low 16 bits of the request id: an id of 0x12345 is
  // matched by 0x2345.
  if (uint32_t(wParam >> 16) != (m_nSearchRequestId & 0xFFFF)) return 0;
  const bool bTimedOut = (wParam & 0xFFFF) != 0 || !pAnswer;
  if (m_eMode == eImportInviter) {
    if (bTimedOut) {
      if (m_services.pKernel->IsRequestPending(m_nSearchRequestId)) m_services.pKernel->CancelRequest(m_nSearchRequestId);
      return 0;
    }
    if (pAnswer->m_ieResultV1.nCode != 1) return 0;
    CContact contact;
    contact.Clear();
    if (pAnswer->IsListPresent(CVoipSignalingMessageV2::eUserInfoV2) && !pAnswer->m_lstUserInfoV2.empty())
      ContactFromMessage(*pAnswer, contact, &pAnswer->m_lstUserInfoV2.front());
    else if (pAnswer->IsPresent(CVoipSignalingMessageV2::eUserInfoV2))
      ContactFromMessage(*pAnswer, contact);
    else
      return 0;
    // The contact is added only if the answer names exactly the awaited inviter and is not held
    // yet. Clearing the name afterwards keeps a second answer from adding the user again.
    if (!m_services.pKernel->HoldsContact(contact.m_strUserName) && contact.m_strUserName == m_strInviterName &&
        !m_strInviterName.IsEmpty()) {
      contact.m_eKind = eContactUser;
      SendAdd(contact, true);
      m_strInviterName.Empty();
    }
    return 0;
  }
  if (!IsSearchedImport(m_eMode) && m_eMode != eImportContactFile) return 0;
  // A search that timed out counts as one without a match, so in the list modes the address ends
  // up among the invitations.
  if (bTimedOut) {
    if (m_services.pKernel->IsRequestPending(m_nSearchRequestId)) m_services.pKernel->CancelRequest(m_nSearchRequestId);
    NextAfterSearch();
    return 0;
  }
  const uint32_t nResult = pAnswer->m_ieResultV1.nCode;
  if (nResult == 1) {
    m_nSearchRetries = 0;
    const uint32_t nQueryId = pAnswer->IsPresent(CVoipSignalingMessageV2::eQueryIdV1) ? pAnswer->m_ieQueryIdV1.nValue : 0;
    // Recognises a further answer to a query that named several users. If query 7 brought three
    // users, the first was used and 7 was kept; another answer with 7 only moves on. A missing id
    // reads as 0 and never matches.
    if (m_nLastQueryId > 0 && m_nLastQueryId == nQueryId) {
      NextAfterSearch();
      return 0;
    }
    m_nLastQueryId = 0;
    CContact contact;
    contact.Clear();
    const bool bList = pAnswer->IsListPresent(CVoipSignalingMessageV2::eUserInfoV2);
    const size_t nUsers = bList ? pAnswer->m_lstUserInfoV2.size()
                                : (pAnswer->IsPresent(CVoipSignalingMessageV2::eUserInfoV2) ? 1 : 0);
    if (nUsers == 0) {
      NextAfterSearch();
      return 0;
    }
    if (nUsers > 1) m_nLastQueryId = nQueryId;
    if (bList)
      ContactFromMessage(*pAnswer, contact, &pAnswer->m_lstUserInfoV2.front());
    else
      ContactFromMessage(*pAnswer, contact);
    if (m_eMode == eImportContactFile) {
      if (!m_services.pKernel->HoldsContact(contact.m_strUserName)) {
        contact.m_eKind = eContactUser;
        SendAdd(contact, true);
      }
    } else {
      // Does not move on to the next line. An answer without users or with the kept query id does
      // that, and until then m_bUserMatched records that this line found somebody.
      OnUserFound(contact);
    }
  } else if (IsRetriedResult(nResult)) {
    // The first and second failure set the timer, the third gives the address up. A result of 1 or
    // a step to the next line starts the count again.
    if (++m_nSearchRetries < 3)
      SetTimer(eRetryTimer, kRetryMs, nullptr);
    else
      NextAfterSearch();
  } else {
    NextAfterSearch();
  }
  return 0;
}

void CImportContactsDlg::OnUserFound(CContact& contact) {
  const CString entry = m_nSearchIndex < m_lines.GetSize() ? m_lines[m_nSearchIndex] : CString();
  const CString address = FoundLineAddress(entry);
  if (IsEmailAddress(address)) {
    // The address comes from the line that was searched, whatever the answer itself carried.
    contact.m_strEmail = address;
    contact.m_eKind = eContactUser;
    AddToImportTable(contact, false);
    if (m_services.pKernel->HoldsContact(contact.m_strUserName)) {
      InsertListItem(entry, eImageKnownUser, false);
    } else {
      // The choice holds the email address, not the user name; the table entry made above holds
      // the full contact.
      m_selection.usersToAdd.Add(address);
      InsertListItem(entry, eImageNewUser, true);
    }
  }
  m_bUserMatched = true;
}

// Settles the current line and goes to the next. A line with an email address but no match becomes
// a checked invitation and, if there is a memory, is remembered as a non-user.
void CImportContactsDlg::AdvanceSearch() {
  m_listPage.StepProgress();
  m_nSearchRetries = 0;
  if (!m_bUserMatched && m_nSearchIndex < m_lines.GetSize()) {
    const CString entry = m_lines[m_nSearchIndex];
    const CString address = FoundLineAddress(entry);
    if (IsEmailAddress(address)) {
      m_selection.invitations.Add(address);
      InsertListItem(entry, m_eMode == eImportOutlook ? eImageMailInvite : eImageMessengerInvite, true);
      if (m_pMemory) {
        CImportMemoryRegistry store(ImportMemorySource(m_eMode));
        m_pMemory->RememberEntry(store, kNonUserEntry, entry);
      }
    }
  }
  // Cleared after the test above and before the next line, or one match would keep the following
  // address from being offered as an invitation.
  m_bUserMatched = false;
  ++m_nSearchIndex;
  // The end is tested before the logon, so a pass that has settled its last line still finishes
  // when the user has been logged off meanwhile.
  if (m_nSearchIndex >= m_lines.GetSize())
    OnSearchFinished();
  else if (m_services.pKernel->IsLoggedOn())
    SearchNext();
  else
    OnNotLoggedOn();
}

// Ends a pass and also serves a pause, handing the list and its buttons back to the user in both
// cases.
void CImportContactsDlg::OnSearchFinished() {
  m_listPage.m_bSearching = false;
  m_listPage.SortList(false);
  m_listPage.List().EnableWindow(TRUE);
  m_listPage.ShowSearchProgress(false, 0);
  if (m_nSearchIndex >= m_lines.GetSize()) m_listPage.GetDlgItem(IDC_IMPORT_PAUSE)->ShowWindow(SW_HIDE);
  m_listPage.SetHeader(FormatResourceString(IDS_IMPORT_RECEIVED_FROM, LPCTSTR(GetBrandProductName()),
                                            m_eMode == eImportOutlook ? "Outlook" : "MSN-Messenger"));
  // Outlook brings the list page to the front in any case; the other modes do so only if the
  // wizard is hidden, leaving a visible wizard on its present page.
  if (m_eMode == eImportOutlook) {
    m_infoPage.ShowWindow(SW_HIDE);
    m_messagePage.ShowWindow(SW_HIDE);
    ShowWindow(SW_SHOW);
    m_listPage.ShowWindow(SW_SHOW);
  } else if (!IsWindowVisible()) {
    m_messagePage.ShowWindow(SW_HIDE);
    ShowWindow(SW_SHOW);
    m_listPage.ShowWindow(SW_SHOW);
  }
  m_listPage.EnableSelectButtons(true);
  EnableButtons(true, false);
  m_services.pHost->ActivateMainWindow();
}
