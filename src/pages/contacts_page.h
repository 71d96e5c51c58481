// CChildDlgContacts: the contacts page. The user's contacts, groups and
// most-used destinations in one list, kept in step with the stores as the
// main window reports changes; selecting a contact puts its destination
// into the main window's dial box, and the open groups are remembered.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "base/mostusedentry.h"
#include "kernel/contact.h"
#include "pages/contact_list_ctrl.h"
#include "pages/page_base.h"
#include "pages/speed_dial_list.h"
#include "signalling/message.h"

struct TContactsPageServices {
  // The store's copy of the contact (name, kind); false when there is none.
  std::function<bool(const CString& strUserName, int32_t nKind, CContact& contact)> fnGetContact;
  // The group's parent and name; false when there is none.
  std::function<bool(int32_t nGroupId, int32_t& nParentId, CString& strName)> fnGetGroup;
  // The contact's speed-dial slot as text; empty when it has none.
  std::function<CString(const CString& strUserName)> fnSpeedDialOf;
  // The open-group text of the user's settings (";0;5;").
  std::function<CString()> fnOpenGroups;
  std::function<void(const CString& strText)> fnSetOpenGroups;
  // The main window's sort method (1 by kind and state, then by name).
  std::function<int()> fnSortMethod;
  std::function<void(const CString& strText)> fnSetDialText;
  std::function<void()> fnClearDialText;
  std::function<void(const CString& strUserName)> fnRequestDisplayPicture;
  // The user's display picture from the data folder; false when none.
  std::function<bool(const CString& strUserName, CGdiImage& picture)> fnLoadDisplayPicture;
  std::function<void(HWND hWindow)> fnExcludeFromShortcuts;
  // Starts a call: type 1 a user, 2 a number, 3 a user through SIP.
  std::function<void(int nType, const CString& strDestination, bool bPhoneToPhone)> fnStartCall;
  std::function<void(const CString& strUserName)> fnOpenChat;
  std::function<void(const CString& strText)> fnShowMessage;
  // The SMS page addressed to the number of the contact.
  std::function<void(const CString& strNumber, const CString& strUserName, int32_t nKind)> fnOpenSmsPage;
  // The user's choice among several mobile numbers; empty when cancelled.
  std::function<CString(const std::vector<CString>& numbers)> fnSelectNumber;
  // The user's own country code, from the user's own profile.
  std::function<int32_t()> fnOwnCountry;
  // The most-used list's entry of (destination, country, type); false when
  // there is none.
  std::function<bool(const CString& strDestination, int32_t nCountry, int32_t nType, TMostUsedEntry& entry)>
      fnLookupMostUsed;
  // The one contact holding the number; false when none or several do.
  std::function<bool(const CString& strNumber, int32_t nCountry, CString& strUserName, int32_t& nKind)>
      fnFindContactByNumber;
  // The add-contact dialog for a new contact in the groups of the mask.
  std::function<void(uint64_t nGroupMask)> fnOpenAddContactDialog;
  // A Yes/No question; true on Yes.
  std::function<bool(const CString& strQuestion)> fnAskYesNo;
  // Asks the server to delete the contact; its row goes when it is reported removed.
  std::function<void(const CString& strUserName, int32_t nKind)> fnDeleteContact;
  std::function<void(int32_t nGroupId)> fnDeleteGroup;
  // Stores the contact's new group mask at the server.
  std::function<void(const CContact& contact)> fnSetContactGroups;
  // Stores the group's new parent and name at the server.
  std::function<void(int32_t nGroupId, int32_t nParentId, const CString& strName)> fnModifyGroup;
  // Asks the server for a new group; the row comes when it is reported
  // added, and the server's answer comes to the window as the message.
  std::function<void(HWND hWindow, UINT nMessage, int32_t nParentId, const CString& strName)> fnAddGroup;
  // Removes the destination from the most-used list; true when it was there.
  std::function<bool(const CString& strDestination, int32_t nCountry, int32_t nType)> fnRemoveMostUsed;
  // Stores the contact's new names (and user name) at the server.
  std::function<void(const CString& strOldUserName, const CContact& contact)> fnModifyContact;
  // The main window's speed-dial list, and the question for a contact's
  // slot (the current one in, the chosen one out; false when cancelled).
  CSpeedDialList* pSpeedDial = nullptr;
  std::function<bool(const CString& strUserName, const CString& strName, int32_t nKind, CString& strSlot)>
      fnAskSpeedDial;
  // Empties the most-used list; true when its emptied file was saved.
  std::function<bool()> fnClearMostUsed;
  // The separator the SMS page splits several recipients at.
  std::function<CString()> fnListSeparator;
  std::function<bool()> fnIsLoggedOn;
  // The main window's contact windows: the profile, the modify-contact
  // dialog, the chat history and the send-contacts dialog.
  std::function<void(const CContact& contact)> fnShowProfile;
  std::function<void(const CContact& contact)> fnShowModifyContact;
  std::function<void(const CString& strUserName)> fnShowMessageHistory;
  std::function<void(const CString& strUserName)> fnShowSendContacts;
  // The number a contact card goes to; empty when the user cancelled.
  std::function<CString()> fnAskCardNumber;
  // Whether the user's chat history with the contact exists.
  std::function<bool(const CString& strUserName)> fnHasChatHistory;
  // The "forcechat" switch: chat is offered to offline users too.
  std::function<bool()> fnForceChat;
  // Sends the card by SMS to the number.
  std::function<void(const CString& strNumber, const CVoipSignalingMessageV2::IESmsVcardV1& card)> fnSendCard;
  // The price of a call to the hovered number (kind 1 a number, 4 the
  // phone-to-phone icon of one): the answer comes to the window as the
  // message, with the request id the kernel wrote.
  std::function<bool()> fnIsChargeInfoEnabled;
  std::function<void(HWND hWindow, UINT nMessage, uint32_t& nRequestId, int32_t nKind, const CString& strNumber)>
      fnRequestChargeInfo;
  std::function<void(uint32_t nRequestId)> fnCancelRequest;
  std::function<CString(int64_t nAmount)> fnFormatMoney;
};

class CChildDlgContacts : public CPageBase {
 public:
  static constexpr UINT kChargeInfoReply = WM_APP + 25;

  CChildDlgContacts(const TPageServices& page, const TContactsPageServices& services);
  ~CChildDlgContacts() override;

  bool LoadSkin(CSkinDocument& document);
  CContactListCtrl& GetList() { return *m_pList; }

  void UpdateContact(const CString* pOldName, const CString& strUserName, int32_t nKind, bool* pAdded = nullptr);
  void RefreshContact(const CString& strUserName, int32_t nKind);
  void RemoveContact(const CString& strUserName, int32_t nKind);
  void UpdateGroup(int32_t nGroupId, bool* pAdded = nullptr);
  void RemoveGroup(int32_t nGroupId);
  void RemoveAll();
  void RefreshList();
  // Adds or refreshes the destination's row in the most-used group.
  void UpdateMostUsed(const CString& strDestination, int32_t nType, bool* pAdded = nullptr);
  // Makes the most-used group when missing and shows or hides it, keeping
  // at most nMaximum entries.
  void ShowMostUsed(bool bShow, int nMaximum);
  // The Insert key: the add-contact dialog for the selected row's group.
  void OnAddContact();
  // The Delete key: deletes the selected contacts or group after asking;
  // false when the selection holds neither.
  bool DeleteSelection();
  // Calls the contact the way its kind asks for.
  void CallContact(const CContact& contact, bool bPhoneToPhone);
  // The price of the hovered number; empty while unknown.
  const CString& GetChargeText() const { return m_charge.Text(); }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnShowWindow(BOOL bShow, UINT nStatus);
  void OnDestroy();
  void OnListItemChanged(NMHDR* pHeader, LRESULT* pResult);
  void OnListDblClk(NMHDR* pHeader, LRESULT* pResult);
  void OnCallSelected();
  void OnChat();
  LRESULT OnSmsIconClicked(WPARAM wParam, LPARAM lParam);
  LRESULT OnChatIconClicked(WPARAM wParam, LPARAM lParam);
  LRESULT OnNumberClicked(WPARAM wParam, LPARAM lParam);
  LRESULT OnPhoneToPhoneClicked(WPARAM wParam, LPARAM lParam);
  void OnDeleteContacts();
  void OnDeleteGroup();
  void OnRenameContact();
  void OnRenameGroup();
  void OnCallNumber(UINT nId);
  void OnCallIncomingNumber();
  void OnCallComputer();
  void OnCreateGroup();
  void OnSetSpeedDial();
  void OnRemoveFromMostUsed();
  void OnClearMostUsed();
  LRESULT OnContactRenamed(WPARAM wParam, LPARAM lParam);
  LRESULT OnContactDropped(WPARAM wParam, LPARAM lParam);
  LRESULT OnGroupRenamed(WPARAM wParam, LPARAM lParam);
  LRESULT OnGroupDropped(WPARAM wParam, LPARAM lParam);
  LRESULT OnAddGroupReply(WPARAM wParam, LPARAM lParam);
  // The commands that hand the selected contact to other windows
  // (contacts_page_commands.cpp).
  void OnVisitWebpage();
  void OnViewProfile();
  void OnMessageHistory();
  void OnSendContacts();
  void OnModifyContact();
  void OnSendSms();
  void OnSendCard();
  // The context menus (contacts_page_menus.cpp).
  void OnContextMenu(CWnd* pWnd, CPoint point);
  void ShowContactMenu(CPoint point);
  void ShowModuleContactMenu(CPoint point);
  // The list's tooltip and the price of the hovered number
  // (contacts_page_tips.cpp).
  bool PreTranslatePageMessage(MSG* pMsg) override;
  CString GetToolTipText(UINT nControlId) const override;
  LRESULT OnChargeInfoReply(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  bool SelectedContact(CContact& contact, int32_t* pType = nullptr);
  // Whether the group is the ancestor group or lies below it.
  bool IsGroupWithin(int32_t nGroupId, int32_t nAncestorId);
  void StartCall(int nType, const CString& strDestination, bool bPhoneToPhone);

  TContactsPageServices m_contacts;
  // The numbers of the last mail-program contact menu, by entry index.
  std::map<int, CString> m_moduleNumbers;
  std::unique_ptr<CContactListCtrl> m_pList;

  // What lay under the pointer at its last move over the list.
  struct THover {
    const TContactListItem* pRow = nullptr;
    bool bMessageIcon = false, bChatIcon = false, bNumber = false, bPhoneToPhone = false;
    bool operator==(const THover& other) const {
      return pRow == other.pRow && bMessageIcon == other.bMessageIcon && bChatIcon == other.bChatIcon &&
             bNumber == other.bNumber && bPhoneToPhone == other.bPhoneToPhone;
    }
  };
  void HoverNumber(const CString& strNumber, int32_t nKind);
  THover m_hover;
  CString m_strHoverNumber;  // the number whose price was asked for last
  int32_t m_nHoverKind = 0;
  CChargeInfoRequest m_charge;
};
