// The main window's own commands: page switching, bringing the window
// forward and hiding it, the dial box, the window buttons and messages.
#include <algorithm>
#include <iterator>

#include "base/textutils.h"
#include "base/usersettings.h"
#include "dialogs/add_contact_rules.h"
#include "dialogs/select_number_dlg.h"
#include "kernel/contact_group.h"
#include "kernel/kernel.h"
#include "kernel/kernel_records.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/main_wnd_contact_dialogs.h"
#include "mainwnd/main_wnd_api.h"
#include "mainwnd/main_wnd_calls.h"
#include "mainwnd/main_wnd_import.h"
#include "mainwnd/sms_sending.h"
#include "mainwnd/timer_rules.h"
#include "mainwndres.h"
#include "shell/applog.h"
#include "skin/skin_button.h"
#include "skin/skin_document.h"
#include "version.h"

namespace {

// Brings the window above the others and gives it the focus. Only a
// screen saver in front is closed; no other program's window is touched.
void BringWindowToForeground(CWnd* pWnd) {
  BOOL bScreenSaver = FALSE;
  if (SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &bScreenSaver, 0) && bScreenSaver) {
    HWND hForeground = ::GetForegroundWindow();
    char szClass[64] = {};
    if (hForeground && GetClassNameA(hForeground, szClass, sizeof(szClass)) &&
        lstrcmpiA(szClass, "WindowsScreenSaverClass") == 0)
      ::PostMessageA(hForeground, WM_CLOSE, 0, 0);
  }
  pWnd->ShowWindow(SW_RESTORE);
  pWnd->UpdateWindow();
  HWND hForeground = ::GetForegroundWindow();
  const DWORD dwForegroundThread = hForeground ? GetWindowThreadProcessId(hForeground, nullptr) : 0;
  const DWORD dwThisThread = GetCurrentThreadId();
  if (dwForegroundThread && dwForegroundThread != dwThisThread) {
    AttachThreadInput(dwForegroundThread, dwThisThread, TRUE);
    ::SetForegroundWindow(pWnd->m_hWnd);
    AttachThreadInput(dwForegroundThread, dwThisThread, FALSE);
  } else {
    ::SetForegroundWindow(pWnd->m_hWnd);
  }
  pWnd->Invalidate();
  if (!(pWnd->GetExStyle() & WS_EX_TOPMOST)) {
    const UINT nFlags = SWP_NOMOVE | SWP_NOSIZE;
    ::SetWindowPos(pWnd->m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, nFlags);
    ::SetWindowPos(pWnd->m_hWnd, HWND_TOP, 0, 0, 0, 0, nFlags);
    ::SetWindowPos(pWnd->m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, nFlags);
  }
}

const char* const kTabNames[] = {"show.start", "show.contacts", "show.dialpad", "show.directcall",
                                 "show.sms",   "show.calllist", "show.activecalls"};
// The pages by the skin views they are registered under, in tab order.
const char* const kPageViews[] = {"Start", "contacts", "numpad", "DirectCall", "Sms", "CallList", "ActiveCalls"};

}  // namespace

bool CPhonaroDlg::IsStartTabHidden() {
  CWnd* pTab = GetSkinWindow("show.start");
  return !pTab || !pTab->IsWindowVisible();
}

// Shows the page of the tab and hides the six others; none hides them all.
void CPhonaroDlg::ShowPage(int32_t nId) {
  if (nId == -1) return;
  if (nId != ePageNone && IsOnline()) nId = NormalisePageId(nId, IsStartTabHidden());
  for (int32_t nTab = ePageStart; nTab <= ePageActiveCalls; ++nTab) {
    if (auto* pButton = static_cast<CSkinButton2*>(GetSkinWindow(kTabNames[nTab - ePageStart])))
      pButton->SetSelected(nTab == nId);
    if (nTab == nId && nTab == ePageNumpad) ClearDialText();
  }
  // Hidden first, so that two pages never show at once.
  for (int32_t nTab = ePageStart; nTab <= ePageActiveCalls; ++nTab) {
    CWnd* pPage = GetSkinWindow(kPageViews[nTab - ePageStart]);
    if (nTab != nId && pPage && ::IsWindow(pPage->m_hWnd)) pPage->ShowWindow(SW_HIDE);
  }
  if (nId >= ePageStart && nId <= ePageActiveCalls) {
    CWnd* pPage = GetSkinWindow(kPageViews[nId - ePageStart]);
    if (pPage && ::IsWindow(pPage->m_hWnd)) pPage->ShowWindow(SW_SHOW);
  }
  m_nCurrentPage = nId;
}

void CPhonaroDlg::ShowNextPage() {
  ShowPage(NeighbourPage(m_nCurrentPage, 1, [this](int32_t nId) {
    CWnd* pTab = GetSkinWindow(kTabNames[nId - ePageStart]);
    return pTab && pTab->IsWindowVisible();
  }));
}

void CPhonaroDlg::ShowPreviousPage() {
  ShowPage(NeighbourPage(m_nCurrentPage, -1, [this](int32_t nId) {
    CWnd* pTab = GetSkinWindow(kTabNames[nId - ePageStart]);
    return pTab && pTab->IsWindowVisible();
  }));
}

void CPhonaroDlg::ShowMainWindow() { BringWindowToForeground(this); }

void CPhonaroDlg::HideToTray() {
  ShowWindow(SW_MINIMIZE);
  ShowWindow(SW_HIDE);
}

void CPhonaroDlg::OnPageButton(UINT nId) {
  m_nPageBeforeCall = -1;
  ShowPage(int32_t(nId));
}

void CPhonaroDlg::OnMaximizeButton() {
  if (IsIconic())
    ShowWindow(SW_MAXIMIZE);
  else
    ShowWindow(IsZoomed() ? SW_RESTORE : SW_MAXIMIZE);
}

void CPhonaroDlg::OnShow() { ShowMainWindow(); }

// The dial box: the edit inside combo box 1096.
CString CPhonaroDlg::GetDialText() {
  CString strText;
  CWnd* pCombo = GetDlgItem(IDC_DIAL_BOX);
  if (pCombo) pCombo->GetWindowText(strText);
  return strText;
}

void CPhonaroDlg::SetDialText(const CString& strText) {
  CWnd* pCombo = GetDlgItem(IDC_DIAL_BOX);
  if (!pCombo) return;
  if (GetDialText() != strText) pCombo->SetWindowText(strText);
  OnDialTextChanged(false);
}

void CPhonaroDlg::AppendDialChar(char c) {
  CString strText = GetDialText();
  strText += c;
  if (CWnd* pCombo = GetDlgItem(IDC_DIAL_BOX)) pCombo->SetWindowText(strText);
  OnDialTextChanged(false);
}

void CPhonaroDlg::ClearDialText() {
  if (GetDialText().IsEmpty()) return;
  if (CWnd* pCombo = GetDlgItem(IDC_DIAL_BOX)) pCombo->SetWindowText("");
  OnDialTextChanged(false);
}

void CPhonaroDlg::DialBackspace() {
  const CString strText = GetDialText();
  if (strText.IsEmpty()) return;
  if (CWnd* pCombo = GetDlgItem(IDC_DIAL_BOX)) pCombo->SetWindowText(strText.Left(strText.GetLength() - 1));
  OnDialTextChanged(false);
}

// Only the user's own typing reaches the desktop API's clients.
void CPhonaroDlg::OnDialTextChanged(bool bNotify) {
  if (bNotify && m_pApiParts) m_pApiParts->NotifyDialText(GetDialText());
}

void CPhonaroDlg::OnDialEditChange() { OnDialTextChanged(true); }

void CPhonaroDlg::OnDialSelChange() {}

// A call's other party got a name (WM_APP + 3, posted by the kernel's
// threads): the heap text is the window's from delivery on.
LRESULT CPhonaroDlg::OnCallPartyName(WPARAM wParam, LPARAM lParam) {
  std::unique_ptr<CString> name(reinterpret_cast<CString*>(lParam));
  if (m_pKernel) m_pKernel->SetCallOtherPartyName(int32_t(wParam), name ? *name : CString());
  return 0;
}

// The call buttons.
int32_t CPhonaroDlg::GetRingingCallId() {
  if (!m_pKernel) return -1;
  std::vector<int32_t> ids;
  m_pKernel->GetActiveCalls(&ids);
  for (int32_t nId : ids) {
    int32_t nDirection = 0;
    if (m_pKernel->IsCallRinging(nId, nDirection) && nDirection == 1) return nId;
  }
  return -1;
}

bool CPhonaroDlg::AcceptCallButtonPress() {
  const DWORD dwNow = GetTickCount();
  if (dwNow - m_dwLastCallButtonTick < 2000) return false;
  m_dwLastCallButtonTick = dwNow;
  return true;
}

void CPhonaroDlg::StartDialledCall(int32_t nKind, bool bPhoneToPhone) {
  if (!m_pCallParts) return;
  m_pCallParts->Calls().StartCall(nKind, GetDialText(), false, false, nullptr, false, bPhoneToPhone, nullptr);
}

void CPhonaroDlg::OnOffHook() {
  const int32_t nRinging = GetRingingCallId();
  if (nRinging >= 0) {
    if (m_pCallParts) m_pCallParts->Calls().AnswerIncomingCall(nRinging);
    return;
  }
  if (!AcceptCallButtonPress()) return;
  UpdateCallButtons();
  CContact contact;
  if (!GetDialText().IsEmpty())
    StartDialledCall(0, false);
  else if (GetSelectedContact(contact, nullptr) && m_pPages)
    m_pPages->Contacts().CallContact(contact, false);
}

void CPhonaroDlg::OnPhoneToPhone() {
  if (!AcceptCallButtonPress()) return;
  UpdateCallButtons();
  CContact contact;
  CString strUserName;
  if (GetSelectedContact(contact, &strUserName) && m_pPages && GetDialText() == strUserName) {
    m_pPages->Contacts().CallContact(contact, true);
    return;
  }
  StartDialledCall(0, true);
}

void CPhonaroDlg::OnOnHook() {
  if (m_pCallParts) m_pCallParts->Calls().HangUpCalls("Onhook button pressed", 1);
}

// What the pages ask of the window itself: the dial box, the calls, the
// pages and its message boxes. The program's services stay where given.
void CPhonaroDlg::BindWindowPageServices(TMainWindowPageServices& services) {
  auto ask = [this](const CString& strText, UINT nType) { return ::MessageBoxA(m_hWnd, strText, PHONARO_PRODUCT_NAME, nType); };
  auto startCall = [this](int nKind, const CString& strDestination, bool bPhoneToPhone) {
    if (m_pCallParts)
      m_pCallParts->Calls().StartCall(nKind, strDestination, false, false, nullptr, false, bPhoneToPhone, nullptr);
  };
  // Every key typed on a page meets the window's shortcuts first.
  services.page.fnHandleShortcut = [this](MSG* pMsg) { return HandleKeyboardShortcut(pMsg); };
  services.activeCalls.fnVolumeSlider = [this](CWnd* pSlider) { ApplySliderVolume(pSlider); };
  TContactsPageServices& contacts = services.contacts;
  contacts.fnSortMethod = [this] { return int(m_settings.m_nSortMethod); };
  contacts.fnSetDialText = [this](const CString& strText) { SetDialText(strText); };
  contacts.fnClearDialText = [this] { ClearDialText(); };
  contacts.fnStartCall = startCall;
  contacts.fnExcludeFromShortcuts = [this](HWND hWnd) { AddNoShortcutWindow(hWnd); };
  contacts.fnOpenChat = [this](const CString& strUserName) { OpenChat(strUserName, false); };
  contacts.fnRequestDisplayPicture = [this](const CString& strUserName) { RequestDisplayPicture(strUserName); };
  contacts.fnShowMessage = [ask](const CString& strText) { ask(strText, MB_OK | MB_ICONINFORMATION); };
  contacts.fnAskYesNo = [ask](const CString& strText) { return ask(strText, MB_YESNO | MB_ICONQUESTION) == IDYES; };
  contacts.fnOwnCountry = [this] { return m_pCallParts ? m_pCallParts->Account().ownProfile.m_nCountry : 0; };
  contacts.fnShowProfile = [this](const CContact& contact) {
    if (m_pCallParts) m_pCallParts->ContactDialogs().ShowProfile(contact, false);
  };
  contacts.fnOpenAddContactDialog = [this](uint64_t nGroupMask) {
    if (m_pCallParts)
      m_pCallParts->ContactDialogs().OpenAddContactDialog(CString(), CString(), nGroupMask, EAddContactOrigin::kPlain);
  };
  contacts.fnShowModifyContact = [this](const CContact& contact) {
    if (m_pCallParts) m_pCallParts->ContactDialogs().ModifyContact(contact);
  };
  BindContactDialogServices(contacts);
  contacts.fnAskCardNumber = [this] {
    CSmsVcardDlg dialog(this);
    return dialog.DoModal() == IDOK ? dialog.m_strNumber : CString();
  };
  contacts.fnSendCard = [this](const CString& strNumber, const CVoipSignalingMessageV2::IESmsVcardV1& card) {
    TSmsOptions options;
    options.bVcard = true;
    options.vcard = card;
    SendSms(strNumber, CString(), CString(), CString(), &options);
  };
  services.sms.fnSendSms = [this](const CString& strNumbers, const CString& strNames, const CString& strSender,
                                  const CString& strText, const CVoipSignalingMessageV2::TDateTime* pSchedule) {
    TSmsOptions options;
    if (pSchedule) {
      options.bSchedule = true;
      options.schedule = *pSchedule;
    }
    return SendSms(strNumbers, strNames, strSender, strText, &options);
  };
  contacts.fnForceChat = [this] { return m_services.pSystem && m_services.pSystem->HasSwitch("forcechat"); };
  const auto separator = contacts.fnListSeparator;
  contacts.fnOpenSmsPage = [this, separator](const CString& strNumbers, const CString& strNames, int32_t nKind) {
    PrepareSmsToContacts(strNumbers, strNames, nKind, separator ? separator() : CString(";"));
  };

  services.dialPad.fnAppendToDialBox = [this](const CString& strText) {
    for (int i = 0; i < strText.GetLength(); ++i) AppendDialChar(strText[i]);
  };
  services.dialPad.fnPlayDtmfKey = [this](char chKey) {
    if (m_pCallParts) m_pCallParts->Tones().PlayKeyTone(chKey);
  };

  services.sms.fnShowPage = [this](int32_t nPage) { ShowPage(nPage); };
  services.sms.fnCurrentPage = [this] { return m_nCurrentPage; };
  services.sms.fnMessageBox = [this, ask](const CString& strText, const CString& strCaption, UINT nType) {
    return strCaption.IsEmpty() ? ask(strText, nType) : ::MessageBoxA(m_hWnd, strText, strCaption, nType);
  };
  services.sms.fnOpenPicker = [this](HWND hTarget, UINT nMessage) {
    if (m_pImportParts) m_pImportParts->OpenSmsPicker(hTarget, nMessage);
  };
  services.directCall.fnOpenPhonebook = [this](HWND hTarget, UINT nMessage) {
    if (m_pImportParts) m_pImportParts->OpenPhonebookPicker(hTarget, nMessage);
  };
  services.start.fnFormatCurrency = [this](const CString& strCurrency, const CString& strAmount) {
    return m_pCallParts ? m_pCallParts->FormatCurrencyAmount(strCurrency, strAmount) : strAmount;
  };
  services.start.fnSetFreeDaysText = [this](const CString& strText) {
    if (m_freeDaysText.GetSafeHwnd()) m_freeDaysText.SetWindowText(strText);
  };
  services.directCall.fnStartCall = [startCall](const CString& strDestination) {
    startCall(0, strDestination, true);
  };
  services.activeCalls.fnAnswerCall = [this](int32_t nCallId) {
    if (m_pCallParts) m_pCallParts->Calls().AnswerIncomingCall(nCallId);
  };
  services.activeCalls.fnShowMessage = [ask](const CString& strText) { ask(strText, MB_OK | MB_ICONINFORMATION); };
  BindHistoryPageServices(services.history);
  BindPagePriceServices(services);
  BindSmsPageServices(services);
}

// The SMS page addressed to the numbers and names, each list joined with
// the separator: several pairs become one "name <number>" line each.
// The SMS page gets the contacts' names and numbers as its recipients, one
// line a contact, and shows with an empty message.
void CPhonaroDlg::PrepareSmsToContacts(const CString& strNumbers, const CString& strNames, int32_t nValue,
                                       const CString& strSeparator) {
  CWnd* pTab = GetSkinWindow("show.sms");
  if (!m_pPages || !pTab || !pTab->IsWindowVisible()) return;
  const TSmsPageRecipients recipients =
      SmsPageRecipients(strNumbers, strNames, nValue, strSeparator.IsEmpty() ? ';' : strSeparator[0]);
  m_pPages->Sms().SetRecipients(recipients.strText, recipients.nValue);
  UpdateData(TRUE);
  ShowPage(ePageSms);
}

void CPhonaroDlg::AddNoShortcutWindow(HWND hWnd) {
  if (hWnd && std::find(m_noShortcutWindows.begin(), m_noShortcutWindows.end(), hWnd) == m_noShortcutWindows.end())
    m_noShortcutWindows.push_back(hWnd);
}

namespace {
// The SMS page's sender box, recipients, text, date, time, Send and
// phone book buttons; the direct call page's caller-ID box, destination
// and Call button.
constexpr int kSmsPageFields[] = {1095, 1498, 1020, 1490, 1491, 1482, 1099};
constexpr int kDirectCallPageFields[] = {1095, 1443, 1047};

// Whether the window is one of the page's fields or inside one (a combo
// box's edit).
template <size_t N>
bool IsInPageField(CWnd& page, HWND hTarget, const int (&anIds)[N]) {
  if (!page.GetSafeHwnd()) return false;
  for (HWND hWnd = hTarget; hWnd; hWnd = ::GetParent(hWnd)) {
    const HWND hParent = ::GetParent(hWnd);
    if (hParent == page.m_hWnd)
      return std::find(std::begin(anIds), std::end(anIds), ::GetDlgCtrlID(hWnd)) != std::end(anIds);
    if (!hParent) break;
  }
  return false;
}
}  // namespace

bool CPhonaroDlg::IsNoShortcutWindow(HWND hTarget) {
  if (!hTarget) return false;
  if (std::find(m_noShortcutWindows.begin(), m_noShortcutWindows.end(), hTarget) != m_noShortcutWindows.end())
    return true;
  return m_pPages && (IsInPageField(m_pPages->Sms(), hTarget, kSmsPageFields) ||
                      IsInPageField(m_pPages->DirectCall(), hTarget, kDirectCallPageFields));
}

// Insert adds a contact while the contacts page shows; Delete removes the
// selection of the contacts page's list or of the history page.
bool CPhonaroDlg::HandlePageEditKey(const MSG& msg, bool bControl, bool bShift) {
  if (!m_pPages || (msg.wParam != VK_INSERT && msg.wParam != VK_DELETE)) return false;
  if (m_nCurrentPage == ePageContacts && m_pPages->Contacts().IsWindowVisible()) {
    CChildDlgContacts& contacts = m_pPages->Contacts();
    if (msg.wParam == VK_INSERT) {
      if (bControl || bShift) return false;
      contacts.OnAddContact();
      return true;
    }
    return msg.hwnd == contacts.GetList().GetSafeHwnd() && contacts.DeleteSelection();
  }
  CChildDlgHistory* pHistory = HistoryPage();
  if (msg.wParam == VK_DELETE && m_nCurrentPage == ePageHistory && pHistory && pHistory->IsWindowVisible()) {
    pHistory->OnDeleteEntries();
    return true;
  }
  return false;
}

// The desktop API's arrow keys move the selection of the contact list (all
// four) while the contacts page shows, else of the history list (up and
// down) while the history page shows; true when the key went to a list.
bool CPhonaroDlg::PostApiArrowKey(const MSG& msg) {
  const bool bUpDown = msg.wParam == VK_UP || msg.wParam == VK_DOWN;
  if (!m_pPages || !(bUpDown || msg.wParam == VK_LEFT || msg.wParam == VK_RIGHT)) return false;
  CChildDlgContacts& contacts = m_pPages->Contacts();
  if (contacts.GetSafeHwnd() && contacts.IsWindowVisible()) {
    contacts.GetList().PostMessage(WM_KEYDOWN, msg.wParam, msg.lParam);
    return true;
  }
  CChildDlgHistory* pHistory = HistoryPage();
  if (!bUpDown || !pHistory || !pHistory->GetSafeHwnd() || !pHistory->IsWindowVisible()) return false;
  pHistory->GetList().PostMessage(WM_KEYDOWN, msg.wParam, msg.lParam);
  return true;
}

// The pages are views of the window: made and registered before the skin
// is read, so that the skin places them and their own elements.
void CPhonaroDlg::CreatePages() {
  if (!m_services.pPages || m_pPages) return;
  TMainWindowPageServices services = *m_services.pPages;
  BindWindowPageServices(services);
  m_pPages = std::make_unique<CMainWindowPages>(services);
  // Each page is announced in the log before it is made.
  if (!m_pPages->Create(*this, [](char cStep) { LogLine("Creating child windows - %c", cStep); })) {
    LogLine("A page of the main window could not be created (%lu)", GetLastError());
    return;
  }
  // No account information yet: the start page says so.
  m_pPages->Start().UpdateBalance(true, nullptr);
}

void CPhonaroDlg::LoadPagesSkin() {
  if (m_pPages) m_pPages->LoadSkin(CSkinDocument::GetInstance());
}

// The kernel's contact and group news: the contacts page's rows follow the
// stores, and the start page counts the contacts. The payload stays the
// caller's.
void CPhonaroDlg::OnPagesKernelContent(int32_t nCode, intptr_t lParam) {
  if (!m_pPages || !m_pKernel) return;
  CChildDlgContacts& contacts = m_pPages->Contacts();
  CContactStore& store = m_pKernel->GetContactStore();
  bool bCountChanged = false;
  switch (nCode) {
    case eNotifyContactAdded:
      if (const auto* pName = reinterpret_cast<const CString*>(lParam)) {
        // A name can be held both as a telephone-number contact and as a
        // user: each gets its row.
        for (int32_t nKind : {int32_t(eContactPhone), int32_t(eContactUser)}) {
          CContact contact;
          int32_t nFound = nKind;
          // A user who asks to be approved gets a row only once approved.
          if (!store.GetContact(*pName, nFound, contact) ||
              (m_pContactDialogParts && !m_pContactDialogParts->ApproveIfAsked(contact)))
            continue;
          bool bChanged = false;
          contacts.UpdateContact(nullptr, *pName, contact.m_eKind, &bChanged);
          if (bChanged && m_pApiParts)
            m_pApiParts->NotifyContactStatus(contact.m_strUserName, contact.m_eKind, contact.m_eStatus, false);
        }
        bCountChanged = true;
      }
      break;
    case eNotifyGroupAdded:
      if (const auto* pId = reinterpret_cast<const int32_t*>(lParam)) contacts.UpdateGroup(*pId);
      break;
    case eNotifyPresence:
      if (const auto* pChange = reinterpret_cast<const TPresenceChange*>(lParam)) {
        contacts.RefreshContact(pChange->strUserName, eContactUser);
        bCountChanged = true;
        if (m_pApiParts)
          m_pApiParts->NotifyContactStatus(pChange->strUserName, pChange->nKind, pChange->nNewStatus, false);
      }
      break;
    case eNotifyContactChanged:
      if (const auto* pChange = reinterpret_cast<const TContactChange*>(lParam))
        contacts.UpdateContact(pChange->strOldUserName.IsEmpty() ? nullptr : &pChange->strOldUserName,
                               pChange->strNewUserName, pChange->contact.m_eKind);
      break;
    case eNotifyGroupChanged:
      if (const auto* pGroup = reinterpret_cast<const CContactGroup*>(lParam)) contacts.UpdateGroup(pGroup->m_nId);
      break;
    case eNotifyContactRenamed:
    case eNotifyContactMoved:
      if (const auto* pMessage = reinterpret_cast<const CVoipSignalingMessageV2*>(lParam))
        contacts.UpdateContact(nullptr, pMessage->m_ieUsernameV1.strText, int32_t(pMessage->m_ieContactTypeV1.nValue));
      break;
    case eNotifyContactRemoved:
      if (const auto* pContact = reinterpret_cast<const CContact*>(lParam)) {
        if (m_pApiParts)
          m_pApiParts->NotifyContactStatus(pContact->m_strUserName, pContact->m_eKind, pContact->m_eStatus, true);
        contacts.RemoveContact(pContact->m_strUserName, pContact->m_eKind);
        bCountChanged = true;
      }
      break;
    case eNotifyGroupRemoved:
      if (const auto* pGroup = reinterpret_cast<const CContactGroup*>(lParam)) contacts.RemoveGroup(pGroup->m_nId);
      break;
    default:
      break;
  }
  if (bCountChanged) m_pPages->Start().SetContactCount(store.GetCount(), store.GetOnlineCount());
}

// ---- The start page and log-off ----------------------------------------------

namespace {

// The start page's copy of the account information; its timers count the
// free days and the voucher down until the next information replaces it.
void TakeAccountFigures(const TAccountInfo& info, TStartAccountFigures& figures) {
  figures.bFreeDays = info.bHasFreeDays;
  figures.nDaysLeft = int32_t(info.freeDays.nValue);
  figures.bBalance = info.bHasBalance;
  figures.nBalance = info.balance.llBalance;
  figures.strCurrency = info.balance.strCurrency;
  figures.bVoucher = info.bHasVoucher;
  figures.nVoucherSecondsLeft = int32_t(info.voucher.nValue);
  figures.bBonus = info.bHasBonus;
  figures.bBonusFlag1 = info.bonus.bFlag1;
  figures.bBonusFlag2 = info.bonus.bFlag2;
}

}  // namespace

void CPhonaroDlg::UpdateStartPageAccount(const TAccountInfo& info, const CVoipSignalingMessageV2::TDateTime* pDate) {
  if (!m_pPages) return;
  TakeAccountFigures(info, m_pPages->StartFigures());
  if (m_pPages->Start().GetSafeHwnd()) m_pPages->Start().UpdateBalance(true, pDate);
}

void CPhonaroDlg::SetStartPageNotice(const CString& strUserName, const CString& strText, int32_t nAction) {
  if (m_pPages && m_pPages->Start().GetSafeHwnd()) m_pPages->Start().SetAccountNotice(strUserName, strText, nAction);
}

// While logged on the store's own counts are shown: the window's log-on
// steps show pages, and the contacts that arrive meanwhile are already
// counted when the log-on's zero count comes.
void CPhonaroDlg::SetPagesContactCount(int32_t nTotal, int32_t nOnline) {
  if (!m_pPages || !m_pPages->Start().GetSafeHwnd()) return;
  if (m_pKernel && m_pKernel->IsLoggedOn()) {
    nTotal = m_pKernel->GetContactStore().GetCount();
    nOnline = m_pKernel->GetContactStore().GetOnlineCount();
  }
  m_pPages->Start().SetContactCount(nTotal, nOnline);
}

void CPhonaroDlg::ClearPagesLists() {
  if (!m_pPages || !m_pPages->Contacts().GetSafeHwnd()) return;
  m_pPages->Contacts().RemoveAll();
  m_pPages->Contacts().RefreshList();
}

void CMainWndCallParts::SetAccountNotice(const CString& strUserName, const CString& strText, int32_t nKind) {
  m_window.SetStartPageNotice(strUserName, strText, nKind);
}

void CMainWndCallParts::SetContactCount(int32_t nTotal, int32_t nOnline) {
  m_window.SetPagesContactCount(nTotal, nOnline);
}

void CMainWndCallParts::ClearContactList() { m_window.ClearPagesLists(); }

void CMainWndCallParts::UpdateStartBalance(const CVoipSignalingMessageV2::TDateTime* pDate) {
  m_window.UpdateStartPageAccount(m_accountInfo.Info(), pDate);
}

// ---- The active calls page's rows ---------------------------------------------

namespace {

CChildDlgActiveCalls* ActiveCallsPage(CPhonaroDlg& window) {
  CMainWindowPages* pPages = window.Pages();
  return pPages && pPages->ActiveCalls().GetSafeHwnd() ? &pPages->ActiveCalls() : nullptr;
}

}  // namespace

void CMainWndCallParts::AddCallRow(int32_t nId) {
  m_rows.push_back(nId);
  if (CChildDlgActiveCalls* pPage = ActiveCallsPage(m_window)) pPage->AddCall(nId);
}

void CMainWndCallParts::UpdateCallRow(int32_t nId) {
  if (CChildDlgActiveCalls* pPage = ActiveCallsPage(m_window)) pPage->UpdateCall(nId);
}

void CMainWndCallParts::RemoveActiveCallsPageRow(int32_t nId) {
  if (CChildDlgActiveCalls* pPage = ActiveCallsPage(m_window)) pPage->RemoveCall(nId);
}

// ---- The most-used group at log-on ---------------------------------------------

void CPhonaroDlg::LoadPagesMostUsed(const CString& strUserName) {
  if (!m_pKernel) return;
  CMostUsedContacts& mostUsed = m_pKernel->GetMostUsed();
  mostUsed.RemoveAll();
  mostUsed.LoadForUser();
  if (!m_pPages || !m_pPages->Contacts().GetSafeHwnd()) return;
  bool bShow = true;
  int nMaximum = 10;
  CUserSettings settings(nullptr);
  if (settings.Load(strUserName)) {
    bShow = settings.GetShowMostUsedContactList();
    nMaximum = settings.GetMaxMostUsedContactListItems();
  }
  CChildDlgContacts& contacts = m_pPages->Contacts();
  contacts.ShowMostUsed(bShow, nMaximum);
  TMostUsedPosition position;
  TMostUsedEntry entry;
  for (bool bFound = mostUsed.GetFirst(position, entry); bFound; bFound = mostUsed.GetNext(position, entry))
    contacts.UpdateMostUsed(entry.destination, entry.nDestinationType);
}
