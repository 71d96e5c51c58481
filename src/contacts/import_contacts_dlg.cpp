/*
 * Opens the contact import wizard in one of its modes and routes buttons, timers and cancelling to
 * the step that fits. Open creates the window on first use, stores the mode, lets the list and
 * message pages lay themselves out for it and decides what becomes visible. From then on OnNext
 * and OnBack choose their action from the page that is showing together with m_eMode, so the
 * visibility of the pages is part of the wizard's state. Kernel requests are tracked by their ids
 * and timers, and cancelling hides the window rather than destroying it, so the same object can be
 * opened again.
 */
#include "contacts/import_contacts_dlg.h"

#include "afx/afxdd.h"
#include "base/identity.h"
#include "contacts/contactsres.h"
#include "contacts/outlook_contact_reader.h"
#include "contacts/skype_import_client.h"
#include "shell/resourcestrings.h"
#include "shell/translationset.h"

// The kernel's answers arrive as window messages, so the window has to exist, though it need not
// be visible, for a search, add or mail step to go on.
BEGIN_MESSAGE_MAP(CImportContactsDlg, CCaptionDialog)
  ON_BN_CLICKED(IDC_IMPORT_BACK, OnBack)
  ON_BN_CLICKED(IDC_IMPORT_NEXT, OnNext)
  ON_MESSAGE(CImportContactsDlg::kSearchAnswer, OnSearchAnswer)
  ON_MESSAGE(CImportContactsDlg::kAddAnswer, OnAddAnswer)
  ON_MESSAGE(CImportContactsDlg::kMailAnswer, OnMailAnswer)
  ON_WM_TIMER()
  ON_WM_CLOSE()
END_MESSAGE_MAP()

CImportContactsDlg::CImportContactsDlg(CWnd* pParent, TImportWizardServices services)
    : CCaptionDialog(IDD_IMPORT_CONTACTS, pParent),
      m_services(std::move(services)),
      m_busyDialog(this),
      m_pParentWindow(pParent),
      m_infoPage(*this),
      m_listPage(*this),
      m_messagePage(*this) {
  m_sender.Clear();
  // Without a clock service no import memory is made and m_pMemory stays null.
  if (m_services.pClock) m_pMemory.reset(new CImportMemory(*m_services.pClock));
}

// Withdraws what the current mode may still have under way at the kernel, because the answers are
// addressed to this window.
CImportContactsDlg::~CImportContactsDlg() {
  IImportKernel* pKernel = m_services.pKernel;
  switch (m_eMode) {
    case eImportMessengerCheck:
    case eImportMessenger:
    case eImportMessengerAuto:
    case eImportOutlook:
      // An id of 0 means that no such request was made, so the kernel is not asked about it.
      for (uint32_t nId : {m_nSearchRequestId, m_nAddRequestId})
        if (nId && pKernel->IsRequestPending(nId)) pKernel->CancelRequest(nId);
      pKernel->CancelMailRequest();
      break;
    case eImportTellAddress:
    case eImportInviter:
      pKernel->CancelMailRequest();
      break;
    default:
      break;
  }
  // The window goes while the pages and controls are still alive, since members are destroyed only
  // after this body has run.
  if (m_hWnd) DestroyWindow();
}

void CImportContactsDlg::DoDataExchange(CDataExchange* pDX) {
  CCaptionDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_IMPORT_SEPARATOR, m_separator);
}

BOOL CImportContactsDlg::OnInitDialog() {
  CCaptionDialog::OnInitDialog();
  TranslateWindow(this, false);
  CreatePages();
  CenterWindow();
  return TRUE;
}

// Each page is created only if it has no window yet, so a repeated call does no harm. The pages
// are children of the wizard and stay hidden or visible as Open and the buttons decide.
void CImportContactsDlg::CreatePages() {
  if (!m_infoPage.m_hWnd) m_infoPage.Create(IDD_IMPORT_INFO, this);
  if (!m_listPage.m_hWnd) m_listPage.Create(IDD_IMPORT_LIST, this);
  if (!m_messagePage.m_hWnd) m_messagePage.Create(IDD_IMPORT_MESSAGE, this);
}

void CImportContactsDlg::EnableButtons(bool bNext, bool bBack) {
  GetDlgItem(IDC_IMPORT_NEXT)->EnableWindow(bNext);
  GetDlgItem(IDC_IMPORT_BACK)->EnableWindow(bBack);
}

void CImportContactsDlg::SetTitle(const CString& strTitle) {
  SetWindowText(strTitle);
  if (m_services.fnSetDialogIcon) m_services.fnSetDialogIcon(this);
}

// Acts only when the wizard itself is hidden. If it is already on screen, the page that the user
// is looking at stays, and the caller must switch pages itself.
void CImportContactsDlg::ShowWithPage(CWnd& page) {
  if (IsWindowVisible()) return;
  ShowWindow(SW_SHOW);
  page.ShowWindow(SW_SHOW);
}

// Stops the retry timer as well as the pending request. With the request alone cancelled, the
// timer would still call SearchNext and carry on the old pass.
void CImportContactsDlg::CancelSearch() {
  ::KillTimer(m_hWnd, eRetryTimer);
  if (m_nSearchRequestId && m_services.pKernel->IsRequestPending(m_nSearchRequestId))
    m_services.pKernel->CancelRequest(m_nSearchRequestId);
}

void CImportContactsDlg::Open(EImportMode eMode) {
  if (!m_hWnd) {
    if (!Create(IDD_IMPORT_CONTACTS, m_pParentWindow)) return;
    CenterWindow();
  }
  m_bBusy = false;
  if (m_bReviewing) {
    // A review cut short by a new opening leaves the list to the new mode.
    m_bReviewing = false;
    m_listPage.m_bSearching = false;
  }
  // The mode has to be stored before the two SetupForMode calls, because the pages ask the wizard
  // for it through GetMode.
  m_eMode = eMode;
  m_listPage.SetupForMode();
  m_messagePage.SetupForMode();
  const CString strProduct = GetBrandProductName();
  switch (eMode) {
    case eImportMessengerCheck:
      CancelSearch();
      m_listPage.ShowWindow(SW_HIDE);
      m_messagePage.ShowWindow(SW_HIDE);
      // Next keeps whatever state it had, and only Back is switched off.
      EnableButtons(GetDlgItem(IDC_IMPORT_NEXT)->IsWindowEnabled(), false);
      SetTitle(FormatResourceString(IDS_IMPORT_TITLE, "Msn messenger"));
      break;
    case eImportMessenger:
      CancelSearch();
      if (!m_messagePage.IsWindowVisible()) {
        m_messagePage.ShowWindow(SW_HIDE);
        EnableButtons(false, false);
      }
      SetTitle(FormatResourceString(IDS_IMPORT_TITLE, "Msn messenger"));
      ShowWithPage(m_listPage);
      break;
    case eImportTellAddress:
      CancelSearch();
      // The message page leaves its title alone in this mode, so the title with the address is
      // filled in here, after SetupForMode.
      m_messagePage.SetDlgItemText(IDC_IMPORT_MESSAGE_TITLE,
                                   FormatResourceString(IDS_IMPORT_ADDRESS_NOT_FOUND, LPCTSTR(m_strInviteAddress)));
      // The invitation goes to this address alone, not again to those of
      // earlier openings.
      m_selection.ClearChoices();
      m_selection.invitations.Add(m_strInviteAddress);
      SetTitle(LoadResourceString(IDS_IMPORT_TELL_A_FRIEND));
      ShowWithPage(m_messagePage);
      GetDlgItem(IDC_IMPORT_BACK)->ShowWindow(SW_HIDE);
      break;
    case eImportInviter:
    case eImportMessengerAuto:
    case eImportContactFile:
      // These modes work without showing anything. The window is kept hidden as the receiver of
      // answers and timer messages.
      CancelSearch();
      ShowWindow(SW_HIDE);
      break;
    case eImportReceived:
      m_listPage.ShowWindow(SW_SHOW);
      m_messagePage.ShowWindow(SW_HIDE);
      GetDlgItem(IDC_IMPORT_BACK)->ShowWindow(SW_HIDE);
      SetTitle(LoadResourceString(IDS_IMPORT_RECEIVED_TITLE));
      break;
    case eImportSkype:
    case eImportOutlook:
      // Entries of an earlier import are dropped before the reader delivers new ones.
      m_importTable.Clear();
      m_strOwnUserName = m_services.pHost->GetOwnProfile().m_strUserName;
      m_infoPage.SetupForMode();
      m_listPage.ShowWindow(SW_HIDE);
      m_messagePage.ShowWindow(SW_HIDE);
      EnableButtons(true, false);
      SetTitle(FormatResourceString(IDS_IMPORT_TITLE, eMode == eImportSkype ? "Skype" : "Outlook"));
      // A hidden wizard starts at the info page, where Next launches the reader. One that is
      // already on screen goes straight to the list page.
      if (!IsWindowVisible()) {
        ShowWithPage(m_infoPage);
      } else {
        m_infoPage.ShowWindow(SW_HIDE);
        m_listPage.ShowWindow(SW_SHOW);
      }
      break;
    case eImportSmsPicker:
    case eImportPhonebook:
      GetDlgItem(IDC_IMPORT_BACK)->ShowWindow(SW_HIDE);
      SetTitle(LoadResourceString(eMode == eImportSmsPicker ? IDS_IMPORT_SMS_TITLE : IDS_IMPORT_PHONEBOOK_TITLE));
      ShowWithPage(m_listPage);
      break;
    default:
      break;
  }
  m_bOpened = true;
}

// Creates the window if needed but sets no mode and lays out no page, which remains the work of
// Open.
void CImportContactsDlg::ShowCentered() {
  if (!m_hWnd && !Create(IDD_IMPORT_CONTACTS, m_pParentWindow)) return;
  CenterWindow();
  ShowWindow(SW_SHOW);
}

void CImportContactsDlg::Hide() {
  if (m_hWnd) ShowWindow(SW_HIDE);
}

void CImportContactsDlg::Retranslate() {
  if (m_hWnd) TranslateWindow(this, true);
}

// The message is posted, not sent, so the calling handler runs to its end before the window is
// hidden.
void CImportContactsDlg::CloseWizard() { PostMessage(WM_CLOSE); }

// On the list page Back closes the wizard. On the message page it returns to the list, but only in
// the searched modes and the Skype mode. Elsewhere it does nothing.
void CImportContactsDlg::OnBack() {
  if (m_listPage.IsWindowVisible()) {
    CloseWizard();
    return;
  }
  const bool bBackMode = IsSearchedImport(m_eMode) || m_eMode == eImportSkype;
  if (m_messagePage.IsWindowVisible() && bBackMode) {
    m_bBusy = false;
    m_messagePage.ShowWindow(SW_HIDE);
    m_listPage.ShowWindow(SW_SHOW);
    EnableButtons(true, false);
  }
}

// The visible page is tested first and the mode second, so one button serves as confirm, add, send
// or start. A review in progress takes precedence over the mode's own list step, because the
// contacts must be confirmed before they are looked up.
void CImportContactsDlg::OnNext() {
  if (m_listPage.IsWindowVisible() && m_bReviewing) {
    ConfirmReview();
  } else if (m_listPage.IsWindowVisible()) {
    switch (m_eMode) {
      case eImportMessengerCheck:
      case eImportMessenger:
      case eImportMessengerAuto:
      case eImportOutlook:
        m_services.pHost->CloseProfileDlg();
        StartAddLoop();
        break;
      case eImportReceived:
        AddReceivedContacts();
        break;
      case eImportSkype:
        AddSkypeOutNumbers(true);
        break;
      case eImportSmsPicker:
      case eImportPhonebook:
        DeliverPicks();
        break;
      default:
        break;
    }
  } else if (m_messagePage.IsWindowVisible()) {
    switch (m_eMode) {
      case eImportMessengerCheck:
      case eImportMessenger:
      case eImportMessengerAuto:
      case eImportTellAddress:
      case eImportOutlook:
        SendMailInvitations();
        break;
      case eImportReceived:
        SendAuthorisationRequests();
        break;
      case eImportSkype:
        SendSkypeInvitations();
        break;
      default:
        CloseWizard();
        break;
    }
  } else if (m_infoPage.IsWindowVisible()) {
    if (m_eMode == eImportSkype && m_services.pSkype) {
      // Next is switched off so that a second click cannot start the reader again. The reader
      // reports to the host's report window, not to the wizard.
      GetDlgItem(IDC_IMPORT_NEXT)->EnableWindow(FALSE);
      m_services.pSkype->Start(m_services.pHost->GetReportWindow(), kSkypeReport);
    } else if (m_eMode == eImportOutlook && m_services.pOutlook) {
      GetDlgItem(IDC_IMPORT_NEXT)->EnableWindow(FALSE);
      m_services.pOutlook->Start(m_services.pHost->GetReportWindow(), kOutlookReport, m_infoPage.m_hWnd);
    }
  }
}

// Serves Cancel, the close box and CloseWizard alike. It stops the mode's work and drops its
// table, then only hides the window, which Open can use again.
void CImportContactsDlg::OnCancelClicked() {
  m_services.pHost->CloseProfileDlg();
  m_bReviewing = false;
  switch (m_eMode) {
    case eImportMessengerCheck:
    case eImportMessenger:
    case eImportMessengerAuto:
    case eImportOutlook:
      CancelSearch();
      m_importTable.Clear();
      break;
    case eImportReceived:
      m_importTable.Clear();
      // The list items carry numbers that are looked up in m_itemKeys, so the map and the items
      // are emptied together.
      m_itemKeys.clear();
      m_listPage.List().DeleteAllItems();
      break;
    case eImportSkype:
      if (m_services.pSkype) m_services.pSkype->Cancel();
      m_importTable.Clear();
      break;
    default:
      break;
  }
  ShowWindow(SW_HIDE);
}

// Each timer works as a single shot: it is killed before its case runs, so one that the case sets
// anew is not lost.
void CImportContactsDlg::OnTimer(UINT_PTR nIDEvent) {
  ::KillTimer(m_hWnd, nIDEvent);
  IImportKernel* pKernel = m_services.pKernel;
  switch (nIDEvent) {
    case eAddTimer:
      // The add request got no answer in time. The contact file mode goes on with its next search,
      // while the others step the index past this contact and note the time-out before AddStep
      // continues.
      if (m_nAddRequestId && pKernel->IsRequestPending(m_nAddRequestId)) pKernel->CancelRequest(m_nAddRequestId);
      if (m_eMode == eImportContactFile) {
        SearchNext();
      } else {
        ++m_nAddIndex;
        m_bAddTimedOut = true;
        AddStep(false);
      }
      break;
    case eMailTimer:
      pKernel->CancelMailRequest();
      MailFailed(LoadResourceString(IDS_IMPORT_SERVER_ERROR));
      break;
    case eRetryTimer:
      SearchNext();
      break;
    default:
      break;
  }
}

void CImportContactsDlg::Message(const CString& strText) {
  if (m_services.fnMessageBox) m_services.fnMessageBox(this, strText);
}

// Makes a profile key per account: "MsnMessengerCounter" for user "user1" becomes
// "MsnMessengerCounter_user1". With nobody logged on the bare key is used.
CString CImportContactsDlg::AccountKey(const char* pszKey) {
  const CString strUser = m_services.pKernel->GetLoggedOnUserName();
  if (strUser.IsEmpty()) return pszKey;
  CString key;
  key.Format("%s_%s", pszKey, strUser.GetString());
  return key;
}

void CImportContactsDlg::OnNotLoggedOn() {
  const CString key = AccountKey("MsnMessengerCounter");
  // The stored counter goes down by one, for example from 3 to 2, and is left alone unless both
  // profile functions are supplied.
  if (m_services.fnGetProfileInt && m_services.fnWriteProfileInt)
    m_services.fnWriteProfileInt(key, m_services.fnGetProfileInt(key, 0) - 1);
  Message(LoadResourceString(IDS_IMPORT_NOT_LOGGED_ON));
  CloseWizard();
}

// Asking also records the offer: the first call for an account writes 1 and returns false, and
// later calls find the 1 and return true.
bool CImportContactsDlg::OfferedBefore() {
  const CString key = AccountKey("DoNotImportMsnContactsAgain");
  if (m_services.fnGetProfileInt && m_services.fnGetProfileInt(key, 0) == 1) return true;
  if (m_services.fnWriteProfileInt) m_services.fnWriteProfileInt(key, 1);
  return false;
}
