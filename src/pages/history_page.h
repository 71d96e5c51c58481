// CChildDlgHistory: the history page. The logged-on user's history store
// as rows, newest first: finished calls, queued messages, SMS and
// click-to-calls. From a row the user calls back, views a message, plays a
// recording, deletes entries, clears the history and adds the other party
// as a contact. A slow sweep gives entries stored by number only the name
// of the contact that owns the number.
#pragma once

#include <cstdint>
#include <functional>

#include "pages/history_entry_reader.h"
#include "pages/history_list_ctrl.h"
#include "pages/history_rows.h"
#include "pages/page_base.h"
#include "records/history_store.h"

struct THistoryPageServices {
  std::function<CString()> fnUserName;
  std::function<int()> fnLanguageId;
  // The name of the one contact that owns the number; false when none or
  // more than one does.
  std::function<bool(const CString& strNumber, CString& strName)> fnFindNameByNumber;
  // Whether a contact of that name exists, and calling it.
  std::function<bool(const CString& strName)> fnIsContactName;
  std::function<void(const CString& strName)> fnCallContact;
  // Kind 1 a user, 2 a number; a first leg makes a phone-to-phone call.
  std::function<void(int nKind, const CString& strTarget, const CString& strFirstLeg)> fnStartCall;
  std::function<void(const CString& strNumber, const CString& strName)> fnOpenAddContact;
  // True when the user agrees to clear the whole history.
  std::function<bool()> fnConfirmClearHistory;
  // A yes-or-no question.
  std::function<bool(const CString& strText)> fnAskYesNo;
  // The message viewer, in the background colour.
  std::function<void(CWnd* pOwner, const CString& strSender, const CString& strText, COLORREF crBackground)>
      fnShowMessage;
  // The notification popup: whether it shows the entry now, hiding it,
  // and the next unread queued message.
  std::function<bool(uint32_t nEntry)> fnPopupShowsEntry;
  std::function<void()> fnHidePopup;
  std::function<void()> fnShowNextUnreadMessage;
  std::function<void(const CString& strPath)> fnOpenFile;
};

class CChildDlgHistory : public CPageBase {
 public:
  CChildDlgHistory(const TPageServices& page, CHistoryStore& store, IHistoryEntryReader& reader,
                   const THistoryPageServices& services);

  bool LoadSkin(CSkinDocument& document);
  CHistoryListCtrl& GetList() { return m_list; }

  void LoadHistory();
  void ClearHistory(bool bDeleteFiles);
  void AddEntry(IHistoryCall* pCall);
  uint32_t AddQueuedMessage(CQueuedMessage* pMessage);
  uint32_t AddSms(IHistorySms* pSms);
  void AddClick2Call(IHistoryClick2Call* pClick2Call);
  void UpdateEntry(uint32_t nEntry);
  void UpdateSmsEntry(const CString& strGuid);
  void ScheduleRefresh();
  // Rows for the store's entries the list does not show yet: the calls'
  // hand-overs and the SMS sending add to the store itself.
  void ShowStoreAdditions();
  void SaveHistory() { m_store.Save(); }
  void OnDeleteEntries();
  // The row menu for the selection; empty when none is shown.
  THistoryMenu GetRowMenu();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  bool PreTranslatePageMessage(MSG* pMsg) override;
  void OnShowWindow(BOOL bShow, UINT nStatus);
  void OnDestroy();
  void OnContextMenu(CWnd* pWnd, CPoint point);
  void OnListDblClk(NMHDR* pHeader, LRESULT* pResult);
  void OnListItemChanged(NMHDR* pHeader, LRESULT* pResult);
  void OnCallEntry();
  void OnViewEntry();
  void OnPlayback();
  void OnClearHistory();
  void OnAddToContacts();
  void OnTimer(UINT_PTR nIdEvent);
  DECLARE_MESSAGE_MAP()

 private:
  THistoryRowTexts RowTexts() const;
  void UpdateItemTexts(CHistoryListCtrl::TItem* pItem);
  void ShowAdded(uint32_t nEntry);
  void SortList() { m_list.SortItems(false, 2); }
  uint32_t FirstSelectedEntry(bool* pFound);
  void SweepOneRow();

  CHistoryStore& m_store;
  IHistoryEntryReader& m_reader;
  THistoryPageServices m_history;
  CHistoryListCtrl m_list;
  CHistoryListCtrl* m_pList = nullptr;
  int64_t m_nDayStamp = 0;
  int m_nSweepIndex = 0;
};
