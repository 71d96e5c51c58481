/*
 * Keeps a list control in step with a history store and carries out the commands given on its
 * rows. The entry id ties the two together: a row holds only the id, and handlers look the entry
 * up in the store again when they need it. Texts flow from the store through the reader into a
 * facts struct, then through the Make...Row functions into the list, with UpdateItemTexts as the
 * one place that writes them. Decisions about calls and menus come from functions without a
 * window, and effects outside the page go through optional callbacks. Two timers refresh rows
 * later.
 */
#include "pages/history_page.h"

#include <ctime>

#include "afx/afxdd.h"
#include "base/identity.h"
#include "pages/page_menu.h"
#include "shell/resourcestrings.h"
#include "skin/skin_format.h"

namespace {

constexpr UINT kTemplate = 165;
constexpr UINT kListId = 1479;
constexpr UINT_PTR kDayTimer = 1;
constexpr UINT_PTR kSweepTimer = 2;
constexpr UINT kDayCheckMs = 5000;
constexpr UINT kSweepStartMs = 20000;
constexpr UINT kSweepStepMs = 500;
constexpr int kCallListPopup = 3;

constexpr uint32_t kDeleteSeveral = 189;
constexpr uint32_t kDeleteOne = 190;

int DayOfMonth(int64_t nTime) {
  const time_t t = time_t(nTime);
  struct tm local = {};
  localtime_s(&local, &t);
  return local.tm_mday;
}

}  // namespace

BEGIN_MESSAGE_MAP(CChildDlgHistory, CPageBase)
  ON_WM_SHOWWINDOW()
  ON_WM_DESTROY()
  ON_WM_CONTEXTMENU()
  ON_NOTIFY(NM_DBLCLK, kListId, OnListDblClk)
  ON_NOTIFY(LVN_ITEMCHANGED, kListId, OnListItemChanged)
  ON_COMMAND(kCmdHistoryCall, OnCallEntry)
  ON_COMMAND(kCmdHistoryView, OnViewEntry)
  ON_COMMAND(kCmdHistoryPlayback, OnPlayback)
  ON_COMMAND(kCmdHistoryDelete, OnDeleteEntries)
  ON_COMMAND(kCmdHistoryClear, OnClearHistory)
  ON_COMMAND(kCmdHistoryAddContact, OnAddToContacts)
  ON_WM_TIMER()
END_MESSAGE_MAP()

CChildDlgHistory::CChildDlgHistory(const TPageServices& page, CHistoryStore& store, IHistoryEntryReader& reader,
                                   const THistoryPageServices& services)
    : CPageBase(kTemplate, page), m_store(store), m_reader(reader), m_history(services) {}

bool CChildDlgHistory::LoadSkin(CSkinDocument& document) {
  return LoadSkinImages(GetSkinImages(), document, this, "skin/view/view", "CallList");
}

void CChildDlgHistory::DoDataExchange(CDataExchange* pDX) {
  CPageBase::DoDataExchange(pDX);
  DDX_Control(pDX, kListId, m_list);
}

BOOL CChildDlgHistory::OnInitDialog() {
  CPageBase::OnInitDialog();
  // m_pList stays null until the list control is attached, and the focus and mouse handlers test
  // it for that reason.
  m_pList = &m_list;
  AttachSkinWindow(eSkinCallList, "calllist1", m_pList);
  // The day the row texts are taken to belong to; OnTimer compares the current day with it.
  m_nDayStamp = int64_t(time(nullptr));
  SetTimer(kDayTimer, kDayCheckMs);
  EnableToolTipTable();
  AddToolTip(kListId, CString());  // the page gives the list no text
  return TRUE;
}

void CChildDlgHistory::OnShowWindow(BOOL bShow, UINT nStatus) {
  CPageBase::OnShowWindow(bShow, nStatus);
  if (bShow && m_services.fnCanPageTakeFocus && m_services.fnCanPageTakeFocus() && m_pList) m_pList->SetFocus();
}

void CChildDlgHistory::OnDestroy() {
  // With false the store is emptied in memory but not saved, so closing the page does not write an
  // empty history. It runs before the base handler, while the page still has its list.
  ClearHistory(false);
  CPageBase::OnDestroy();
}

bool CChildDlgHistory::PreTranslatePageMessage(MSG* pMsg) {
  // The list has seen its mouse moves in its own pre-translation.
  return pMsg->message == WM_MOUSEMOVE && m_pList && pMsg->hwnd == m_pList->m_hWnd;
}

THistoryRowTexts CChildDlgHistory::RowTexts() const {
  THistoryRowTexts texts;
  texts.strPrivateNumber = LoadResourceString(456);
  texts.strMoreInfo = LoadResourceString(681);
  texts.strDuration = LoadResourceString(597);
  texts.strClick2CallFormat = LoadResourceString(617);
  texts.strErrorPageUrl = GetErrorPageUrl();
  // Name and language are asked for on each call, so a row built later uses the values of that
  // moment. Without the callbacks they are empty and 0.
  texts.strUserName = m_history.fnUserName ? m_history.fnUserName() : CString();
  texts.nLanguageId = m_history.fnLanguageId ? m_history.fnLanguageId() : 0;
  return texts;
}

void CChildDlgHistory::UpdateItemTexts(CHistoryListCtrl::TItem* pItem) {
  // UpdateEntry passes on the result of its search untested, so an id without a row ends here.
  if (!pItem) return;
  const uint32_t nEntry = uint32_t(pItem->nEntryId);
  THistoryRow row;
  bool bFound = true;
  // The kind of entry is found by trying the store's lookups in turn; the first that returns an
  // object decides how the row is built. When none does, the row keeps what it shows.
  if (IHistoryCall* pCall = m_store.GetCall(nEntry)) {
    row = MakeCallRow(m_reader.ReadCall(*pCall), RowTexts());
  } else if (CQueuedMessage* pMessage = m_store.GetQueuedMessage(nEntry)) {
    THistoryQueuedMessageFacts facts;
    facts.strSender = pMessage->m_strSender;
    facts.strText = pMessage->m_strText;
    // The queued message and SMS branches take the time from the store, not from the object. One
    // value serves both the shown text and the sort time, so the two cannot disagree.
    int64_t nTime = 0;
    m_store.GetEntryTime(nEntry, nTime);
    facts.nTime = nTime;
    facts.strTimeText = m_reader.FormatTime(nTime);
    facts.bRead = pMessage->m_bRead;
    row = MakeQueuedMessageRow(facts);
  } else if (IHistorySms* pSms = m_store.GetSms(nEntry)) {
    THistorySmsFacts facts = m_reader.ReadSms(*pSms);
    int64_t nTime = 0;
    m_store.GetEntryTime(nEntry, nTime);
    facts.nTime = nTime;
    facts.strTimeText = m_reader.FormatTime(nTime);
    row = MakeSmsRow(facts, RowTexts());
  } else if (IHistoryClick2Call* pClick2Call = m_store.GetClick2Call(nEntry)) {
    row = MakeClick2CallRow(m_reader.ReadClick2Call(*pClick2Call), RowTexts());
  } else {
    bFound = false;
  }
  if (!bFound) return;
  // Name and description are written only when their flags are set; a received SMS, for example,
  // leaves the description alone. Time and icon are written on every update.
  if (row.bNameSet) m_list.SetItemName(pItem, row.strName);
  m_list.SetItemTime(pItem, row.strTimeText, row.nTime);
  if (row.bDescriptionSet) m_list.SetItemDescription(pItem, row.strDescription);
  m_list.SetItemIcon(pItem, row.nIcon);
}

void CChildDlgHistory::LoadHistory() {
  // The user name has to be set before the load, which reads the history of that user. Rows
  // already in the list are not removed here.
  m_store.SetUserName(m_history.fnUserName ? m_history.fnUserName() : CString());
  m_store.LoadUserHistory();
  uint32_t nEntry = 0;
  // Ids are unsigned in the store and signed in the list. The casts keep the bits, so 0xFFFFFFFF
  // is held as -1 and turns back into the same id when a handler looks it up.
  for (bool bMore = m_store.GetFirstEntry(nEntry); bMore; bMore = m_store.GetNextEntry(nEntry))
    UpdateItemTexts(m_list.AddItem(int32_t(nEntry)));
  if (m_history.fnShowNextUnreadMessage) m_history.fnShowNextUnreadMessage();
  // Sorting waits until the rows have their times, and is done once for the whole load instead of
  // once per row.
  SortList();
  m_nSweepIndex = 0;
  // The first row is swept after 20 seconds and the others follow at half-second steps, so 100
  // rows take about 70 seconds.
  SetTimer(kSweepTimer, kSweepStartMs);
}

void CChildDlgHistory::ClearHistory(bool bDeleteFiles) {
  m_store.Clear(bDeleteFiles);
  // Saving after the clear makes the empty history the stored one; without it the old entries
  // could come back at the next load.
  if (bDeleteFiles) m_store.Save();
  // The window test lets the store be cleared even when the list control has no window.
  if (::IsWindow(m_list.m_hWnd)) m_list.RemoveAllItems();
}

void CChildDlgHistory::ShowAdded(uint32_t nEntry) {
  // The texts go in before the sort because UpdateItemTexts also sets the time the sort compares.
  UpdateItemTexts(m_list.AddItem(int32_t(nEntry)));
  SortList();
}

void CChildDlgHistory::AddEntry(IHistoryCall* pCall) { ShowAdded(m_store.AddCall(pCall)); }

uint32_t CChildDlgHistory::AddQueuedMessage(CQueuedMessage* pMessage) {
  const uint32_t nEntry = m_store.AddQueuedMessage(pMessage);
  ShowAdded(nEntry);
  return nEntry;
}

uint32_t CChildDlgHistory::AddSms(IHistorySms* pSms) {
  const uint32_t nEntry = m_store.AddSms(pSms);
  ShowAdded(nEntry);
  return nEntry;
}

void CChildDlgHistory::AddClick2Call(IHistoryClick2Call* pClick2Call) { ShowAdded(m_store.AddClick2Call(pClick2Call)); }

void CChildDlgHistory::ShowStoreAdditions() {
  bool bAdded = false;
  uint32_t nEntry = 0;
  for (bool bMore = m_store.GetFirstEntry(nEntry); bMore; bMore = m_store.GetNextEntry(nEntry)) {
    // Entries that already have a row are skipped, so the call can be repeated without showing an
    // entry twice. The list is sorted only if something was added.
    if (m_list.FindItemByEntryId(int32_t(nEntry))) continue;
    UpdateItemTexts(m_list.AddItem(int32_t(nEntry)));
    bAdded = true;
  }
  if (bAdded) SortList();
}

void CChildDlgHistory::UpdateEntry(uint32_t nEntry) { UpdateItemTexts(m_list.FindItemByEntryId(int32_t(nEntry))); }

void CChildDlgHistory::UpdateSmsEntry(const CString& strGuid) {
  for (int i = 0; i < m_list.GetItemCount(); ++i) {
    CHistoryListCtrl::TItem* pItem = m_list.GetItemAt(i);
    IHistorySms* pSms = m_store.GetSms(uint32_t(pItem->nEntryId));
    // GetSms gives null for rows of other kinds, which are passed over. The identifiers are
    // compared without regard to case, and the search ends at the first match.
    if (pSms && pSms->GetGuid().CompareNoCase(strGuid) == 0) {
      UpdateItemTexts(pItem);
      return;
    }
  }
}

void CChildDlgHistory::ScheduleRefresh() {
  KillTimer(kSweepTimer);
  // Starts again at the first row, even if an earlier sweep had reached the end. Only the first
  // step comes at once; OnTimer spaces the later ones at 500 ms.
  m_nSweepIndex = 0;
  SetTimer(kSweepTimer, 1);
}

void CChildDlgHistory::OnTimer(UINT_PTR nIdEvent) {
  if (nIdEvent == kDayTimer) {
    const int64_t nNow = int64_t(time(nullptr));
    if (DayOfMonth(nNow) != DayOfMonth(m_nDayStamp)) {
      // A new day rebuilds the texts of every row, not just the newest ones, and then becomes the
      // day to compare with.
      for (int i = 0; i < m_list.GetItemCount(); ++i) UpdateItemTexts(m_list.GetItemAt(i));
      m_nDayStamp = nNow;
    }
  } else if (nIdEvent == kSweepTimer) {
    // The timer is used as a single shot: stopped first and set again only after the row is done.
    // This replaces the start delay of 20 seconds or 1 ms with the step time, and leaves the timer
    // off once the index passes the last row.
    KillTimer(kSweepTimer);
    if (m_nSweepIndex < m_list.GetItemCount()) {
      SweepOneRow();
      ++m_nSweepIndex;
      SetTimer(kSweepTimer, kSweepStepMs);
    }
  }
  CPageBase::OnTimer(nIdEvent);
}

// Gives the row's call or SMS the name of the one contact that owns its
// number, when it has no name yet.
void CChildDlgHistory::SweepOneRow() {
  CHistoryListCtrl::TItem* pItem = m_list.GetItemAt(m_nSweepIndex);
  if (!pItem || !m_history.fnFindNameByNumber) return;
  const uint32_t nEntry = uint32_t(pItem->nEntryId);
  CString strName;
  if (IHistoryCall* pCall = m_store.GetCall(nEntry)) {
    const THistoryCallFacts facts = m_reader.ReadCall(*pCall);
    // A name already present ends the step before any lookup, so the sweep never replaces one. A
    // failed lookup leaves the entry unchanged too, and neither case causes a save.
    if (!facts.strName.IsEmpty() || !m_history.fnFindNameByNumber(facts.strNumber, strName)) return;
    m_reader.SetCallOtherPartyName(*pCall, strName);
  } else if (IHistorySms* pSms = m_store.GetSms(nEntry)) {
    CString strNumber, strPartyName;
    m_reader.GetSmsParty(*pSms, strNumber, strPartyName);
    if (!strPartyName.IsEmpty() || !m_history.fnFindNameByNumber(strNumber, strName)) return;
    m_reader.SetSmsOtherPartyName(*pSms, strName);
  } else {
    return;
  }
  // The new name must already be with the entry here, since the row is built by reading the entry
  // again. The save follows each name found, so a sweep that is cut short keeps its results.
  UpdateItemTexts(pItem);
  SaveHistory();
}

uint32_t CChildDlgHistory::FirstSelectedEntry(bool* pFound) {
  CHistoryListCtrl::TItem* pItem = m_list.GetSelectedItem();
  *pFound = pItem != nullptr;
  // The 0 returned for an empty selection cannot be told from an id, so callers have to test
  // *pFound.
  return pItem ? uint32_t(pItem->nEntryId) : 0;
}

THistoryMenu CChildDlgHistory::GetRowMenu() {
  bool bFound = false;
  const uint32_t nEntry = FirstSelectedEntry(&bFound);
  // Without a selection the kind is -1, which BuildHistoryMenu answers with a hidden menu.
  const int nKind = bFound ? m_store.GetEntryType(nEntry) : -1;
  IHistoryCall* pCall = bFound ? m_store.GetCall(nEntry) : nullptr;
  // Passing null asks only whether there is a recording; OnPlayback passes a string to get the
  // path as well.
  return BuildHistoryMenu(m_list.GetSelectedCount(), nKind, pCall && pCall->GetRecordingFile(nullptr));
}

void CChildDlgHistory::OnContextMenu(CWnd*, CPoint point) {
  const THistoryMenu rows = GetRowMenu();
  // Nothing selected or an unknown kind ends here, before the popup is created.
  if (!rows.bShow) return;
  CPagePopupMenu menu(kCallListPopup);
  if (!menu) return;
  menu.Rebuild(rows.items, rows.nDefault);
  menu.Track(m_hWnd, point);
}

void CChildDlgHistory::OnListDblClk(NMHDR*, LRESULT* pResult) {
  if (pResult) *pResult = 0;
  bool bFound = false;
  const uint32_t nEntry = FirstSelectedEntry(&bFound);
  if (!bFound) return;
  const int nKind = m_store.GetEntryType(nEntry);
  // Each kind runs the command that BuildHistoryMenu marks as its default, so a change to one
  // belongs in the other as well.
  if (nKind == eHistoryEntryCall || nKind == eHistoryEntryClick2Call)
    OnCallEntry();
  else if (nKind == eHistoryEntrySms || nKind == eHistoryEntryMessage)
    OnViewEntry();
}

void CChildDlgHistory::OnListItemChanged(NMHDR*, LRESULT* pResult) {
  if (pResult) *pResult = 0;
}

void CChildDlgHistory::OnCallEntry() {
  bool bFound = false;
  const uint32_t nEntry = FirstSelectedEntry(&bFound);
  if (!bFound) return;
  // The action starts as eNothing and stays so for a queued message, which none of the branches
  // below handles.
  THistoryCallAction action;
  if (IHistoryCall* pCall = m_store.GetCall(nEntry)) {
    const THistoryCallFacts facts = m_reader.ReadCall(*pCall);
    // Without the callback or a name this is false, and a call made by name then goes to a user
    // instead of a contact.
    const bool bContact = m_history.fnIsContactName && !facts.strName.IsEmpty() && m_history.fnIsContactName(facts.strName);
    action = DecideCallBack(facts.strNumber, facts.strName, facts.nCallType, bContact);
  } else if (IHistoryClick2Call* pClick2Call = m_store.GetClick2Call(nEntry)) {
    const THistoryClick2CallFacts facts = m_reader.ReadClick2Call(*pClick2Call);
    action = DecideClick2CallBack(facts.strANumber, facts.strBNumber);
  } else if (IHistorySms* pSms = m_store.GetSms(nEntry)) {
    CString strNumber, strName;
    m_reader.GetSmsParty(*pSms, strNumber, strName);
    action = DecideSmsCallBack(strNumber);
  }
  switch (action.eKind) {
    case THistoryCallAction::eCallContact:
      if (m_history.fnCallContact) m_history.fnCallContact(action.strTarget);
      break;
    case THistoryCallAction::eCallUser:
      if (m_history.fnStartCall) m_history.fnStartCall(1, action.strTarget, CString());
      break;
    case THistoryCallAction::eCallNumber:
      if (m_history.fnStartCall) m_history.fnStartCall(2, action.strTarget, CString());
      break;
    case THistoryCallAction::eClick2Call:
      // The target is the second number of the entry, and the first number goes along as the first
      // leg. The other kinds pass an empty first leg.
      if (m_history.fnStartCall) m_history.fnStartCall(2, action.strTarget, action.strFirstLeg);
      break;
    case THistoryCallAction::eNothing:
      break;
  }
}

void CChildDlgHistory::OnViewEntry() {
  bool bFound = false;
  const uint32_t nEntry = FirstSelectedEntry(&bFound);
  if (!bFound) return;
  if (CQueuedMessage* pMessage = m_store.GetQueuedMessage(nEntry)) {
    if (m_history.fnShowMessage)
      m_history.fnShowMessage(this, pMessage->m_strSender, pMessage->m_strText, ::GetSysColor(COLOR_INFOBK));
    // Asked before the popup is hidden, because the answer also decides whether the next message
    // is shown at the end.
    const bool bInPopup = m_history.fnPopupShowsEntry && m_history.fnPopupShowsEntry(nEntry);
    if (bInPopup && m_history.fnHidePopup) m_history.fnHidePopup();
    // Marking comes before UpdateEntry so that the row gets the read icon, and before the next
    // unread message is requested so that this one no longer counts as unread.
    m_store.MarkQueuedMessageRead(nEntry);
    UpdateEntry(nEntry);
    if (bInPopup && m_history.fnShowNextUnreadMessage) m_history.fnShowNextUnreadMessage();
  } else if (IHistorySms* pSms = m_store.GetSms(nEntry)) {
    if (m_history.fnShowMessage)
      m_history.fnShowMessage(this, m_reader.ReadSms(*pSms).strOtherPartyText, m_reader.GetSmsText(*pSms),
                              ::GetSysColor(COLOR_GRADIENTINACTIVECAPTION));
  }
}

void CChildDlgHistory::OnPlayback() {
  bool bFound = false;
  const uint32_t nEntry = FirstSelectedEntry(&bFound);
  IHistoryCall* pCall = bFound ? m_store.GetCall(nEntry) : nullptr;
  CString strPath;
  if (pCall && pCall->GetRecordingFile(&strPath) && m_history.fnOpenFile) m_history.fnOpenFile(strPath);
}

void CChildDlgHistory::OnDeleteEntries() {
  const int nSelected = m_list.GetSelectedCount();
  if (nSelected > 0) {
    const CString strQuestion = LoadResourceString(nSelected > 1 ? kDeleteSeveral : kDeleteOne);
    // A refusal, or a missing callback, leaves through the return below with nothing deleted or
    // saved.
    if (m_history.fnAskYesNo && m_history.fnAskYesNo(strQuestion)) {
      // The selection is asked for anew each round because the row just handled is gone. The store
      // entry goes first, while the row can still supply its id, and removing the row is what
      // brings the loop to its end.
      while (CHistoryListCtrl::TItem* pItem = m_list.GetSelectedItem()) {
        m_store.RemoveEntry(uint32_t(pItem->nEntryId));
        m_list.RemoveItem(pItem);
      }
    } else {
      return;
    }
  }
  SaveHistory();
}

void CChildDlgHistory::OnClearHistory() {
  // Without the callback nothing is cleared, since there is no one to confirm it.
  if (m_history.fnConfirmClearHistory && m_history.fnConfirmClearHistory()) ClearHistory(true);
}

void CChildDlgHistory::OnAddToContacts() {
  bool bFound = false;
  const uint32_t nEntry = FirstSelectedEntry(&bFound);
  if (!bFound || !m_history.fnOpenAddContact) return;
  if (IHistoryCall* pCall = m_store.GetCall(nEntry)) {
    const THistoryCallFacts facts = m_reader.ReadCall(*pCall);
    m_history.fnOpenAddContact(facts.strNumber, facts.strName);
  } else if (IHistoryClick2Call* pClick2Call = m_store.GetClick2Call(nEntry)) {
    // A click-to-call offers its second number and no name. A queued message matches no branch, so
    // nothing opens for it.
    m_history.fnOpenAddContact(m_reader.ReadClick2Call(*pClick2Call).strBNumber, CString());
  } else if (IHistorySms* pSms = m_store.GetSms(nEntry)) {
    CString strNumber, strName;
    m_reader.GetSmsParty(*pSms, strNumber, strName);
    m_history.fnOpenAddContact(strNumber, strName);  // the stored number, not the shown text
  }
}
