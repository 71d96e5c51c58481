// CImportContactsDlg: the contact import wizard. One modeless dialog serves
// every job of importing, choosing and inviting contacts, chosen by its
// mode: reading the messenger's, the mail program's and the other
// messenger's contacts, finding which of them use the service and adding
// the chosen ones, inviting the others, adding the inviting friend and
// received contacts, and the SMS and direct call pages' number pickers.
// Contacts read from another program are shown to the user before anything
// is sent to the server; nothing is added without the user choosing it.
//
// Messages the wizard window receives (all on the user-interface thread,
// each payload deleted by the wizard on its first line):
//   kSearchAnswer  WM_APP+0  kernel: wparam request id << 16 | 0 answer or
//                            1 time-out; lparam the answer (heap) or null
//   kAddAnswer     WM_APP+1  kernel: as kSearchAnswer, for an add request
//   kMailAnswer    WM_APP+2  kernel: wparam 0; lparam the answer (heap)
#pragma once

#include <map>
#include <memory>

#include "afx/afxdlg.h"
#include "contacts/found_lines.h"
#include "contacts/import_contacts_pages.h"
#include "contacts/import_memory.h"
#include "contacts/import_selection.h"
#include "contacts/import_wizard_services.h"
#include "signalling/message.h"
#include "ui/busydlg.h"
#include "ui/captiondialog.h"
#include "ui/separator.h"

class CImportContactsDlg : public CCaptionDialog {
 public:
  static constexpr UINT kSearchAnswer = WM_APP + 0;
  static constexpr UINT kAddAnswer = WM_APP + 1;
  static constexpr UINT kMailAnswer = WM_APP + 2;
  // Where the main window's readers report.
  static constexpr UINT kSkypeReport = WM_APP + 11;
  static constexpr UINT kOutlookReport = WM_APP + 13;

  enum ETimer : UINT_PTR { eAddTimer = 1, eMailTimer = 2, eRetryTimer = 3 };
  static constexpr UINT kAddTimeoutMs = 5000;
  static constexpr UINT kMailTimeoutMs = 5000;
  static constexpr UINT kRetryMs = 1000;

  CImportContactsDlg(CWnd* pParent, TImportWizardServices services);
  ~CImportContactsDlg() override;

  void Open(EImportMode eMode);
  void ShowCentered();
  void Hide();
  void Retranslate();

  // The found lines of a reader (modes 1, 2, 9, 10, 11).
  void OnContactsFound(const CStringArray& lines);
  // The other messenger's friend list (mode 8).
  void OnSkypeContacts(const CStringArray& lines);
  void FindInviter(const CString& strUserName);
  // Offers a contact; with the flag it gets a list item. A received user
  // already on offer is not offered again (false).
  bool AddToImportTable(CContact& contact, bool bShow);
  int GetImportCount() { return int(m_importTable.GetCount()); }
  void ShowReceivedHeader(const CContact& sender);
  void FillPhonebookNumbers();
  void FillSmsRecipients(const CString& strName, const CString& strNumber, bool bRefill);
  // The add-contact dialog's answer while the SMS picker shows: the new
  // contact's mobile numbers join the list with their boxes set.
  void OfferAddedContact(const CVoipSignalingMessageV2& answer);
  void SetSmsPageTarget(HWND hWnd, UINT nMessage);
  void SetDirectCallPageTarget(HWND hWnd, UINT nMessage);
  // The invitation address of mode 3, set before Open.
  void SetInviteAddress(const CString& strAddress) { m_strInviteAddress = strAddress; }

  bool IsReviewing() const { return m_bReviewing; }

  // What the pages read and change.
  EImportMode GetMode() const { return m_eMode; }
  TImportSelection& Selection() { return m_selection; }
  CImportTable& ImportTable() { return m_importTable; }
  bool GetImportEntry(int nIndex, CContact& contact) { return m_importTable.GetAt(size_t(nIndex), contact); }
  // The entry whose key the item's data names.
  bool GetImportEntryByItem(DWORD_PTR dwData, CContact& contact);
  const TImportWizardServices& Services() const { return m_services; }
  void SearchNext();
  void ClearUserMatched() { m_bUserMatched = false; }
  void EnableButtons(bool bNext, bool bBack);
  // Posts WM_CLOSE to itself, which ends as Cancel does.
  void CloseWizard();

  CImportContactsInfoDlg& InfoPage() { return m_infoPage; }
  CImportContactsListDlg& ListPage() { return m_listPage; }
  CImportContactsMessageDlg& MessagePage() { return m_messagePage; }

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override {}
  void OnCancel() override { OnCancelClicked(); }
  void OnClose() { OnCancelClicked(); }
  void OnBack();
  void OnNext();
  void OnCancelClicked();
  void OnTimer(UINT_PTR nIDEvent);
  LRESULT OnSearchAnswer(WPARAM wParam, LPARAM lParam);
  LRESULT OnAddAnswer(WPARAM wParam, LPARAM lParam);
  LRESULT OnMailAnswer(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  // Opening and the pages.
  void ShowWithPage(CWnd& page);
  void SetTitle(const CString& strTitle);
  void CreatePages();
  void CancelSearch();
  void OnNotLoggedOn();
  bool OfferedBefore();
  CString AccountKey(const char* pszKey);

  // The search pass (the found lines).
  void ClearFound();
  bool CanSearch(const CStringArray& lines);
  void ReadLines(const CStringArray& lines);
  void ShowForReview(const CStringArray& lines);
  void ConfirmReview();
  bool IsEmailAddress(const CString& strText);
  void StartSearchPass(int nDelivered);
  void SendSearch(const CString& strAddress);
  void OnUserFound(CContact& contact);
  void AdvanceSearch();
  void OnSearchFinished();
  void NextAfterSearch();
  void InsertListItem(const CString& strText, EImportImage eImage, bool bChecked, DWORD_PTR dwData = 0);

  // Adding the chosen contacts.
  void StartAddLoop();
  void AddStep(bool bFromNext);
  void EndAddLoop(bool bAlwaysMessagePage);
  bool SendAdd(const CContact& contact, bool bArmTimer);
  void AddSkypeOutNumbers(bool bFromNext);
  void EndSkypeOutAdding();
  void AddReceivedContacts();
  void SendAuthorisationRequests();
  void ReportReceivedAnswer(bool bTimedOut, uint32_t nResult);
  void ShowMessagePage();

  // Invitations and pickers.
  void SendMailInvitations();
  void SendNextMail();
  void MailFailed(const CString& strText);
  void SendSkypeInvitations();
  void DeliverPicks();
  void Message(const CString& strText);

  TImportWizardServices m_services;
  EImportMode m_eMode = eImportNone;
  bool m_bOpened = false;
  bool m_bBusy = false;
  bool m_bUserMatched = false;
  // The found contacts are shown for the user to clear those that are not
  // to be looked up; nothing has gone to the server yet.
  bool m_bReviewing = false;
  int m_nDelivered = 0;
  int m_nSearchRetries = 0;
  int m_nAddIndex = 0;
  int m_nFileIndex = 0;
  uint32_t m_nLastQueryId = 0;
  CStringArray m_lines;
  int m_nSearchIndex = 0;
  TImportSelection m_selection;
  int m_nInvitePos = -1;
  CBusyDlg m_busyDialog;
  bool m_bBusyShown = false;
  bool m_bAddTimedOut = false;
  CString m_strOwnEmail;
  CString m_strOwnUserName;
  CString m_strOwnDisplayName;
  CString m_strInviterName;
  uint32_t m_nSearchRequestId = 0;
  uint32_t m_nAddRequestId = 0;
  CContact m_sender;
  HWND m_hSmsTarget = nullptr;
  HWND m_hDirectCallTarget = nullptr;
  UINT m_nSmsMessage = 0;
  UINT m_nDirectCallMessage = 0;
  CWnd* m_pParentWindow;
  CImportTable m_importTable;
  // The list items' data: a number standing for the table entry's key.
  std::map<DWORD_PTR, CString> m_itemKeys;
  DWORD_PTR m_nNextItemKey = 1;
  std::unique_ptr<CImportMemory> m_pMemory;
  CImportContactsInfoDlg m_infoPage;
  CImportContactsListDlg m_listPage;
  CImportContactsMessageDlg m_messagePage;
  CString m_strInviteAddress;
  CSeparator m_separator;
};
