/*
 * Implements the wizard's three pages: an info page shown before a reader starts, a message page
 * for invitation texts and a list page with check boxes. Each page holds a reference to the wizard
 * and reads the mode from it, so its SetupForMode must run after the wizard has stored the new
 * mode. On the list page a ticked or cleared box arrives as a notification and is passed to the
 * wizard's selection, from which the later add and invite steps work. The m_bSearching flag holds
 * this path shut while code rather than the user is filling the list.
 */
#include "contacts/import_contacts_pages.h"

#include "afx/afxdd.h"
#include "afx/afxmodule.h"
#include "base/identity.h"
#include "contacts/contactsres.h"
#include "contacts/import_contacts_dlg.h"
#include "shell/resourcestrings.h"
#include "shell/translationset.h"
#include "ui/sortclass.h"

// ---- The info page ----------------------------------------------------------

CImportContactsInfoDlg::CImportContactsInfoDlg(CImportContactsDlg& wizard)
    : COptionsPage(IDD_IMPORT_INFO), m_wizard(wizard) {}

// DDX_Control attaches the members to their controls during dialog initialisation, so m_picture
// and m_progress must not be used before the page's window has been created.
void CImportContactsInfoDlg::DoDataExchange(CDataExchange* pDX) {
  COptionsPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_IMPORT_PICTURE, m_picture);
  DDX_Control(pDX, IDC_IMPORT_PROGRESS, m_progress);
}

BOOL CImportContactsInfoDlg::OnInitDialog() {
  COptionsPage::OnInitDialog();
  TranslateWindow(this, false);
  return TRUE;
}

// Only the Skype and Outlook modes begin with this page. For the others the text and picture are
// left as they are.
void CImportContactsInfoDlg::SetupForMode() {
  const EImportMode eMode = m_wizard.GetMode();
  if (eMode != eImportSkype && eMode != eImportOutlook) return;
  const bool bSkype = eMode == eImportSkype;
  SetDlgItemText(IDC_IMPORT_EXPLANATION, LoadResourceString(bSkype ? IDS_IMPORT_SKYPE_ACCESS : IDS_IMPORT_MAIL_ACCESS));
  m_picture.LoadFromResource(bSkype ? IDB_IMPORT_SKYPE_ACCESS : IDB_IMPORT_MAIL_ACCESS, "PNG");
  m_picture.Invalidate();
}

// The bar is also set back to 0, so that it starts empty when it is next shown.
void CImportContactsInfoDlg::HideProgress() {
  m_progress.ShowWindow(SW_HIDE);
  GetDlgItem(IDC_IMPORT_WAIT)->ShowWindow(SW_HIDE);
  m_progress.SetPos(0);
}

// ---- The message page -------------------------------------------------------

CImportContactsMessageDlg::CImportContactsMessageDlg(CImportContactsDlg& wizard)
    : COptionsPage(IDD_IMPORT_MESSAGE), m_wizard(wizard) {}

// The edit control is bound twice: m_strMessage carries its text and m_editor gives access to the
// control itself, for the length limit. The text and the check box reach the members only through
// UpdateData(TRUE), which the senders call first.
void CImportContactsMessageDlg::DoDataExchange(CDataExchange* pDX) {
  COptionsPage::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_IMPORT_SEND, m_nSend);
  DDX_Text(pDX, IDC_IMPORT_MESSAGE, m_strMessage);
  DDX_Control(pDX, IDC_IMPORT_MESSAGE, m_editor);
  DDX_Control(pDX, IDC_IMPORT_MESSAGE_TITLE, m_title);
  DDX_Control(pDX, IDC_IMPORT_MESSAGE_EXPLANATION, m_explanation);
}

BOOL CImportContactsMessageDlg::OnInitDialog() {
  COptionsPage::OnInitDialog();
  TranslateWindow(this, false);
  GetDlgItem(IDC_IMPORT_CHARACTERS)->ShowWindow(SW_HIDE);
  return TRUE;
}

// The leading :: picks the free function. Without it the method would call itself without end.
char CImportContactsMessageDlg::FoldCharacter(char ch) { return ::FoldCharacter(ch); }

// Prefers the kernel's invitation text and falls back to the built-in one when that is empty. Only
// m_strMessage is filled, and SetupForMode brings it to the screen afterwards.
void CImportContactsMessageDlg::FillMailInvitation() {
  CString text = m_wizard.Services().pKernel->GetTellAFriendText();
  if (text.IsEmpty()) text = LoadResourceString(IDS_IMPORT_DEFAULT_INVITATION);
  const CContact own = m_wizard.Services().pHost->GetOwnProfile();
  m_strMessage = FillInvitationFields(text, {GetWwwUrl(), GetBrandProductName(), own.m_strUserName, own.FormatName("FMLC")});
}

// Prepares the text, title and send box for the mode. The members are set first, and a single
// UpdateData at the end copies them to the controls.
void CImportContactsMessageDlg::SetupForMode() {
  const CString strProduct = GetBrandProductName();
  CWnd* pExplanation = GetDlgItem(IDC_IMPORT_MESSAGE_EXPLANATION);
  CWnd* pCheck = GetDlgItem(IDC_IMPORT_SEND);
  // The received mode hides these two controls and lowers the text limit to 255. As the page is
  // reused, each call first restores the usual state.
  pExplanation->ShowWindow(SW_SHOW);
  pCheck->ShowWindow(SW_SHOW);
  m_editor.LimitText(450);
  switch (m_wizard.GetMode()) {
    case eImportMessengerCheck:
    case eImportMessenger:
    case eImportMessengerAuto:
    case eImportOutlook:
      FillMailInvitation();
      m_title.SetFontBold(TRUE);
      SetDlgItemText(IDC_IMPORT_MESSAGE_TITLE, FormatResourceString(IDS_IMPORT_INFORM, LPCTSTR(strProduct)));
      SetDlgItemText(IDC_IMPORT_MESSAGE_EXPLANATION,
                     FormatResourceString(IDS_IMPORT_MAIL_EXPLANATION, LPCTSTR(strProduct), "an email", LPCTSTR(strProduct)));
      // The send box starts ticked at each opening, whatever the user left it at the last time.
      m_nSend = 1;
      break;
    // The title text is not set here, because the wizard's Open writes it with the address that
    // was not found.
    case eImportTellAddress:
      FillMailInvitation();
      m_title.SetFontBold(TRUE);
      SetDlgItemText(IDC_IMPORT_MESSAGE_EXPLANATION, LoadResourceString(IDS_IMPORT_TELL_EXPLANATION));
      m_nSend = 1;
      break;
    case eImportSkype: {
      const CString own = m_wizard.Services().pHost->GetOwnProfile().m_strUserName;
      // The arguments must keep the order and number of the placeholders in the resource string.
      // Product name and user name are passed more than once because the text repeats them.
      m_strMessage = FormatResourceString(IDS_IMPORT_SKYPE_INVITATION, LPCTSTR(strProduct), LPCTSTR(strProduct),
                                          LPCTSTR(DownloadAddress(GetClientUrl())), "en", LPCTSTR(own),
                                          LPCTSTR(strProduct), LPCTSTR(own));
      m_title.SetFontBold(TRUE);
      SetDlgItemText(IDC_IMPORT_MESSAGE_TITLE, FormatResourceString(IDS_IMPORT_INFORM, LPCTSTR(strProduct)));
      SetDlgItemText(IDC_IMPORT_MESSAGE_EXPLANATION, FormatResourceString(IDS_IMPORT_MESSAGE_EXPLANATION,
                                                                          LPCTSTR(strProduct), "a message",
                                                                          LPCTSTR(strProduct)));
      SetDlgItemText(IDC_IMPORT_SEND, FormatResourceString(IDS_IMPORT_SEND_TO_UNKNOWN, "message"));
      m_nSend = 1;
      break;
    }
    case eImportReceived:
      m_strMessage = LoadResourceString(IDS_IMPORT_ASK_AUTHORISATION);
      pExplanation->ShowWindow(SW_HIDE);
      pCheck->ShowWindow(SW_HIDE);
      // The request for authorisation has a shorter limit than the 450 characters set above.
      m_editor.LimitText(255);
      break;
    default:
      SetDlgItemText(IDC_IMPORT_MESSAGE_TITLE, "");
      SetDlgItemText(IDC_IMPORT_MESSAGE_EXPLANATION, "");
      // Returning here skips UpdateData, so an old message or box state is not written to the
      // controls.
      return;
  }
  UpdateData(FALSE);
}

// ---- The list page ----------------------------------------------------------

namespace {

// The position in this array is the image index in the list. InsertItem callers pass an image
// value as that index, so reordering the array without the matching enumeration would give the
// items wrong icons.
const UINT kIconIds[CImportContactsListDlg::kIcons] = {
    IDI_IMPORT_NEW_USER, IDI_IMPORT_KNOWN_USER, IDI_IMPORT_MESSENGER_INVITE, IDI_IMPORT_SKYPE_OUT,
    IDI_IMPORT_SKYPE_USER, IDI_IMPORT_PHONE, IDI_IMPORT_MAIL_INVITE, IDI_IMPORT_PHONE, IDI_IMPORT_MOBILE};

// The image index of each legend icon.
int ImageOfIcon(UINT nIcon) {
  // The first match wins: IDI_IMPORT_PHONE stands at positions 5 and 7, and the result is 5. An
  // icon that is not in the array gives 0.
  for (int i = 0; i < CImportContactsListDlg::kIcons; ++i)
    if (kIconIds[i] == nIcon) return i;
  return 0;
}

// A list view with check boxes keeps the box as a state image: 1 is the empty box and 2 the ticked
// one. In the item state these are the values 0x1000 and 0x2000.
constexpr UINT kUnchecked = INDEXTOSTATEIMAGEMASK(1);
constexpr UINT kChecked = INDEXTOSTATEIMAGEMASK(2);

}  // namespace

BEGIN_MESSAGE_MAP(CImportContactsListDlg, COptionsPage)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_IMPORT_LIST, OnItemChanged)
  ON_NOTIFY(NM_CLICK, IDC_IMPORT_LIST, OnListClick)
  ON_BN_CLICKED(IDC_IMPORT_SELECT_ALL, OnSelectAll)
  ON_BN_CLICKED(IDC_IMPORT_DESELECT_ALL, OnDeselectAll)
  ON_BN_CLICKED(IDC_IMPORT_PAUSE, OnPauseResume)
  ON_BN_CLICKED(IDC_IMPORT_ADD_MOBILE, OnAddMobileContact)
END_MESSAGE_MAP()

CImportContactsListDlg::CImportContactsListDlg(CImportContactsDlg& wizard)
    : COptionsPage(IDD_IMPORT_LIST), m_wizard(wizard) {}

// The page owns the icons it loaded. The image list holds copies of its own, so it is not
// affected.
CImportContactsListDlg::~CImportContactsListDlg() {
  for (HICON hIcon : m_ahIcons)
    if (hIcon) DestroyIcon(hIcon);
}

void CImportContactsListDlg::DoDataExchange(CDataExchange* pDX) {
  COptionsPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_IMPORT_LIST, m_list);
  DDX_Control(pDX, IDC_IMPORT_HEADER, m_header);
  DDX_Control(pDX, IDC_IMPORT_PROGRESS, m_progress);
  DDX_Control(pDX, IDC_IMPORT_LIST_SEPARATOR, m_separator);
}

BOOL CImportContactsListDlg::OnInitDialog() {
  COptionsPage::OnInitDialog();
  const HINSTANCE hInstance = AfxGetResourceHandle();
  for (int i = 0; i < kIcons; ++i)
    m_ahIcons[i] = HICON(::LoadImageA(hInstance, MAKEINTRESOURCEA(kIconIds[i]), IMAGE_ICON, 16, 16, 0));
  ClearControl(IDC_IMPORT_INFO1);
  m_images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 1);
  // The icons are added in the order of kIconIds, which makes image n of the list the icon at
  // position n of the array.
  for (HICON hIcon : m_ahIcons) m_images.Add(hIcon);
  m_list.SetImageList(&m_images, LVSIL_SMALL);
  // The check box style supplies the state images on which OnItemChanged and SetAllChecks rely.
  m_list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  m_list.InsertColumn(0, "", LVCFMT_LEFT, 300);
  m_list.DeleteAllItems();
  TranslateWindow(this, true);
  return TRUE;
}

// A control that the dialog does not have is passed over, so callers need not check for it.
void CImportContactsListDlg::ShowControl(int nControl, bool bShow) {
  if (CWnd* pControl = GetDlgItem(nControl)) pControl->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

// Empties and disables a legend line that the mode does not use. SetControlText is its counterpart
// and enables the line again, which lets the modes share the same controls.
void CImportContactsListDlg::ClearControl(int nControl) {
  if (CWnd* pControl = GetDlgItem(nControl)) {
    pControl->SetWindowText("");
    pControl->EnableWindow(FALSE);
  }
}

void CImportContactsListDlg::SetControlText(int nControl, const CString& strText) {
  if (CWnd* pControl = GetDlgItem(nControl)) {
    pControl->SetWindowText(strText);
    pControl->EnableWindow(TRUE);
  }
}

void CImportContactsListDlg::SetLegendIcon(int nControl, int nImage) {
  // The icon comes from a list built like the page's own, so that it looks
  // as the list's items do; the list goes, the icon stays with the control.
  CImageList temporary;
  temporary.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 1);
  for (HICON hIcon : m_ahIcons) temporary.Add(hIcon);
  const HICON hIcon = temporary.ExtractIcon(nImage);
  // STM_SETICON hands back the icon that was there before. Each call extracts a new one, so the
  // old one must be destroyed here or every opening would leave some behind.
  const HICON hOld = HICON(SendDlgItemMessage(nControl, STM_SETICON, WPARAM(hIcon), 0));
  if (hOld) DestroyIcon(hOld);
}

void CImportContactsListDlg::SetHeader(const CString& strText) { m_header.SetWindowText(strText); }

// Lays out the header, legend and buttons for the wizard's mode. The page lives on between
// openings, so a mode has to undo what another one may have left in the controls it uses.
void CImportContactsListDlg::SetupForMode() {
  const EImportMode eMode = m_wizard.GetMode();
  const CString strProduct = GetBrandProductName();
  // The first and sixth legend entries are shown only by the phone book mode, so they are hidden
  // here for all modes and shown again in that case.
  for (int nControl : {IDC_IMPORT_LEGEND_ICON1, IDC_IMPORT_INFO1, IDC_IMPORT_INFO6, IDC_IMPORT_LEGEND_ICON6})
    ShowControl(nControl, false);
  switch (eMode) {
    case eImportMessengerCheck:
    case eImportMessenger:
    case eImportMessengerAuto:
    case eImportOutlook:
      SetHeader(FormatResourceString(IDS_IMPORT_RECEIVING_FROM, LPCTSTR(strProduct),
                                     eMode == eImportOutlook ? "Outlook" : "MSN-messenger"));
      ClearControl(IDC_IMPORT_INFO1);
      SetControlText(IDC_IMPORT_LEGEND2, FormatResourceString(IDS_IMPORT_USING, LPCTSTR(strProduct)));
      SetControlText(IDC_IMPORT_LEGEND4, FormatResourceString(IDS_IMPORT_NOT_USING, LPCTSTR(strProduct)));
      if (eMode != eImportOutlook) ClearControl(IDC_IMPORT_LEGEND5);
      ClearControl(IDC_IMPORT_INFO6);
      SetLegendIcon(IDC_IMPORT_LEGEND_ICON2, ImageOfIcon(IDI_IMPORT_NEW_USER));
      SetLegendIcon(IDC_IMPORT_LEGEND_ICON3, ImageOfIcon(IDI_IMPORT_KNOWN_USER));
      // Contacts that do not use the service are invited by mail in the Outlook mode and get the
      // mail icon. The messenger modes have an icon of their own.
      SetLegendIcon(IDC_IMPORT_LEGEND_ICON4,
                    ImageOfIcon(eMode == eImportOutlook ? IDI_IMPORT_MAIL_INVITE : IDI_IMPORT_MESSENGER_INVITE));
      if (eMode == eImportOutlook) SetLegendIcon(IDC_IMPORT_LEGEND_ICON5, ImageOfIcon(IDI_IMPORT_PHONE));
      break;
    case eImportSkype:
      SetHeader(FormatResourceString(IDS_IMPORT_RECEIVED_FROM, LPCTSTR(strProduct), "Skype"));
      ClearControl(IDC_IMPORT_INFO1);
      SetControlText(IDC_IMPORT_LEGEND2, LoadResourceString(IDS_IMPORT_SKYPE_USERS));
      SetControlText(IDC_IMPORT_LEGEND3, LoadResourceString(IDS_IMPORT_SKYPE_OUT));
      for (int nControl : {IDC_IMPORT_LEGEND4, IDC_IMPORT_LEGEND5, IDC_IMPORT_INFO6}) ClearControl(nControl);
      SetLegendIcon(IDC_IMPORT_LEGEND_ICON2, ImageOfIcon(IDI_IMPORT_SKYPE_USER));
      SetLegendIcon(IDC_IMPORT_LEGEND_ICON3, ImageOfIcon(IDI_IMPORT_SKYPE_OUT));
      break;
    case eImportReceived: {
      const CString strEdition = GetEditionName();
      ClearControl(IDC_IMPORT_INFO1);
      SetControlText(IDC_IMPORT_LEGEND2, FormatResourceString(IDS_IMPORT_USING, LPCTSTR(strEdition)));
      SetControlText(IDC_IMPORT_LEGEND3, FormatResourceString(IDS_IMPORT_NOT_USING, LPCTSTR(strEdition)));
      for (int nControl : {IDC_IMPORT_LEGEND4, IDC_IMPORT_LEGEND5, IDC_IMPORT_INFO6}) ClearControl(nControl);
      SetLegendIcon(IDC_IMPORT_LEGEND_ICON2, ImageOfIcon(IDI_IMPORT_NEW_USER));
      SetLegendIcon(IDC_IMPORT_LEGEND_ICON3, ImageOfIcon(IDI_IMPORT_PHONE));
      // These contacts do not come from a search pass that would have to end first, so the user
      // may select or clear them all at once.
      EnableSelectButtons(true);
      break;
    }
    case eImportSmsPicker:
      SetHeader(LoadResourceString(IDS_IMPORT_SMS_HEADER));
      ClearControl(IDC_IMPORT_INFO1);
      SetControlText(IDC_IMPORT_LEGEND2, LoadResourceString(IDS_IMPORT_SMS_LEGEND));
      for (int nControl : {IDC_IMPORT_LEGEND3, IDC_IMPORT_LEGEND4, IDC_IMPORT_LEGEND5, IDC_IMPORT_INFO6})
        ClearControl(nControl);
      SetLegendIcon(IDC_IMPORT_LEGEND_ICON2, ImageOfIcon(IDI_IMPORT_MOBILE));
      // The phone book mode disables this separator, so it is enabled again here.
      GetDlgItem(IDC_IMPORT_LIST_SEPARATOR)->EnableWindow(TRUE);
      EnableSelectButtons(true);
      ShowControl(IDC_IMPORT_ADD_MOBILE, true);
      break;
    case eImportPhonebook:
      SetHeader(LoadResourceString(IDS_IMPORT_PHONEBOOK_HEADER));
      // Takes back the hiding at the start of the method, for this mode alone.
      for (int nControl : {IDC_IMPORT_LEGEND_ICON1, IDC_IMPORT_INFO1, IDC_IMPORT_INFO6, IDC_IMPORT_LEGEND_ICON6})
        ShowControl(nControl, true);
      SetControlText(IDC_IMPORT_INFO1, LoadResourceString(IDS_IMPORT_PHONEBOOK_LEGEND));
      for (int nControl : {IDC_IMPORT_LEGEND2, IDC_IMPORT_LEGEND3, IDC_IMPORT_LEGEND4, IDC_IMPORT_LEGEND5})
        ClearControl(nControl);
      SetControlText(IDC_IMPORT_INFO6, LoadResourceString(IDS_IMPORT_PHONEBOOK_MOBILE));
      SetLegendIcon(IDC_IMPORT_LEGEND_ICON1, ImageOfIcon(IDI_IMPORT_PHONE));
      SetLegendIcon(IDC_IMPORT_LEGEND_ICON6, ImageOfIcon(IDI_IMPORT_MOBILE));
      GetDlgItem(IDC_IMPORT_LIST_SEPARATOR)->EnableWindow(FALSE);
      // This mode takes one number at a time, which OnListClick enforces, so the buttons that
      // select or clear all rows have no use here.
      for (int nControl : {IDC_IMPORT_LIST_SEPARATOR, IDC_IMPORT_SELECT_ALL, IDC_IMPORT_DESELECT_ALL, IDC_IMPORT_PAUSE,
                           IDC_IMPORT_ADD_MOBILE})
        ShowControl(nControl, false);
      break;
    default:
      SetHeader("");
      break;
  }
  UpdateData(FALSE);
}

void CImportContactsListDlg::EnableSelectButtons(bool bEnable) {
  GetDlgItem(IDC_IMPORT_SELECT_ALL)->EnableWindow(bEnable);
  GetDlgItem(IDC_IMPORT_DESELECT_ALL)->EnableWindow(bEnable);
}

// Showing restarts the bar: with nRange 40 it begins at 0 and is full after 40 calls of
// StepProgress. Hiding leaves the pause button as it is, and nRange is then not used.
void CImportContactsListDlg::ShowSearchProgress(bool bShow, int nRange) {
  ShowControl(IDC_IMPORT_SEARCHING, bShow);
  m_progress.ShowWindow(bShow ? SW_SHOW : SW_HIDE);
  if (!bShow) return;
  ShowControl(IDC_IMPORT_PAUSE, true);
  m_progress.SetStep(1);
  m_progress.SetRange32(0, nRange);
  m_progress.SetPos(0);
}

void CImportContactsListDlg::StepProgress() { m_progress.StepIt(); }

// Inserts at the top, so the latest item comes first, and returns the item's index or a negative
// value on failure. Setting the box makes the list send LVN_ITEMCHANGED at once, so a caller that
// fills the list must set m_bSearching first if the box is not to count as a choice.
int CImportContactsListDlg::InsertItem(const CString& strText, int nImage, bool bChecked, DWORD_PTR dwData) {
  const int nItem = m_list.InsertItem(0, strText, nImage);
  if (nItem < 0) return nItem;
  m_list.SetItemData(nItem, dwData);
  ListView_SetCheckState(m_list.m_hWnd, nItem, bChecked);
  return nItem;
}

// Compares the whole text exactly, including case, and returns the first matching row or -1.
int CImportContactsListDlg::FindItem(const CString& strText) const {
  for (int i = 0; i < m_list.GetItemCount(); ++i)
    if (m_list.GetItemText(i, 0) == strText) return i;
  return -1;
}

// When sorting by number, the number pass runs last and therefore decides the order.
void CImportContactsListDlg::SortList(bool bByNumber) {
  CSortClass sort(&m_list, 0);
  sort.Sort(true, CSortClass::eText);
  if (bByNumber) sort.Sort(true, CSortClass::eNumber);
}

// Turns a change of a check box, whether from a click, from SetAllChecks or from InsertItem, into
// a change of the wizard's selection.
void CImportContactsListDlg::OnItemChanged(NMHDR* pNotify, LRESULT* pResult) {
  *pResult = 0;
  const EImportMode eMode = m_wizard.GetMode();
  // In these modes the boxes are not mirrored in the selection, so changes to them are ignored
  // here.
  if (eMode == eImportTellAddress || eMode == eImportInviter || eMode == eImportReceived || eMode == eImportContactFile)
    return;
  m_wizard.Services().pHost->CloseProfileDlg();
  const auto* pChange = reinterpret_cast<const NMLISTVIEW*>(pNotify);
  if (pChange->iItem < 0 || m_bSearching) return;
  // Only a change of the check box counts; the selection and focus bits
  // that come with a click do not hide it.
  const UINT nNewCheck = pChange->uNewState & LVIS_STATEIMAGEMASK;
  // A change from 0x1000 to 0x2003 differs in the box bits and goes on. One from 0x2000 to 0x2003
  // only adds focus and selection, gives 0 and is ignored.
  if (((pChange->uOldState ^ pChange->uNewState) & LVIS_STATEIMAGEMASK) == 0) return;
  // Other state images, such as the 0 of an item without a box yet, are neither ticked nor
  // cleared.
  if (nNewCheck != kUnchecked && nNewCheck != kChecked) return;
  // The selection knows an item by its text, not by its row, so sorting the list does not disturb
  // it.
  const CString text = m_list.GetItemText(pChange->iItem, 0);
  if (nNewCheck == kUnchecked)
    m_wizard.Selection().OnUnchecked(eMode, text);
  else
    m_wizard.Selection().OnChecked(eMode, text, m_wizard.ImportTable());
}

// Decides by the horizontal position of the click: from 21 to 39 it is on the icon and can open
// the contact's profile, further right it acts on the row's box. A profile opened earlier is
// closed first.
void CImportContactsListDlg::OnListClick(NMHDR* pNotify, LRESULT* pResult) {
  *pResult = 0;
  const auto* pClick = reinterpret_cast<const NMITEMACTIVATE*>(pNotify);
  const int nItem = pClick->iItem;
  const int x = pClick->ptAction.x;
  const EImportMode eMode = m_wizard.GetMode();
  IImportHost* pHost = m_wizard.Services().pHost;
  if (eMode == eImportReceived) {
    pHost->CloseProfileDlg();
    CContact entry;
    // The entry is found through the item's data rather than its row, so it is still the right one
    // when rows and table are in different order.
    if (nItem >= 0 && m_wizard.GetImportEntryByItem(m_list.GetItemData(nItem), entry) && x > 20 && x < 40)
      pHost->ShowProfile(entry, this);
    return;
  }
  if (!IsSearchedImport(eMode) && eMode != eImportSmsPicker && eMode != eImportPhonebook) return;
  pHost->CloseProfileDlg();
  CContact entry;
  // This only tests that the table has an entry at that index. The contact to show is searched for
  // below by e-mail address, because new items go to the top of the list and row numbers need not
  // match table positions.
  if (nItem >= 0 && m_wizard.GetImportEntry(nItem, entry) && x > 20 && x < 40) {
    const CString address = FoundLineAddress(m_list.GetItemText(nItem, 0));
    for (int i = 0; m_wizard.GetImportEntry(i, entry); ++i) {
      if (entry.m_strEmail == address) {
        pHost->ShowProfile(entry, this);
        break;
      }
    }
  } else if (nItem >= 0 && x > 20) {
    if (eMode == eImportPhonebook) {
      // All boxes are cleared before the clicked one is ticked, so at most this number remains
      // chosen. Each change passes through OnItemChanged, which keeps the picks in step.
      SetAllChecks(false);
      ListView_SetCheckState(m_list.m_hWnd, nItem, TRUE);
    } else {
      // Clicking the text toggles the box, so the user need not hit the small box itself.
      ListView_SetCheckState(m_list.m_hWnd, nItem, !ListView_GetCheckState(m_list.m_hWnd, nItem));
    }
  } else if (nItem >= 0 && x < 20 && eMode == eImportPhonebook) {
    // A click in the box column of the phone book also clears the rows, so that no earlier number
    // stays chosen beside the new one.
    SetAllChecks(false);
  }
}

// Each box that really changes sends its own notification, so the selection is updated row by row
// through OnItemChanged and needs no separate handling here.
void CImportContactsListDlg::SetAllChecks(bool bChecked) {
  for (int i = m_list.GetNextItem(-1, LVNI_ALL); i >= 0; i = m_list.GetNextItem(i, LVNI_ALL))
    ListView_SetCheckState(m_list.m_hWnd, i, bChecked);
}

void CImportContactsListDlg::OnSelectAll() { SetAllChecks(true); }

void CImportContactsListDlg::OnDeselectAll() { SetAllChecks(false); }

// Pausing only sets the flag and changes the button's caption. Resuming does the real work: it
// puts the page back into its searching state and then calls SearchNext.
void CImportContactsListDlg::OnPauseResume() {
  if (!m_bPaused) {
    m_bPaused = true;
    SetDlgItemText(IDC_IMPORT_PAUSE, LoadResourceString(IDS_IMPORT_RESUME));
    return;
  }
  m_bPaused = false;
  SetDlgItemText(IDC_IMPORT_PAUSE, LoadResourceString(IDS_IMPORT_PAUSE));
  // The list is disabled while the search goes on, so the user cannot change boxes under it.
  m_list.EnableWindow(FALSE);
  m_wizard.ClearUserMatched();
  // Must be set before SearchNext, so that items put into the list during the pass are not taken
  // for the user's choices.
  m_bSearching = true;
  ShowControl(IDC_IMPORT_SEARCHING, true);
  m_progress.ShowWindow(SW_SHOW);
  EnableSelectButtons(false);
  m_wizard.EnableButtons(false, false);
  m_wizard.SearchNext();
}

// The picker stays open meanwhile. The numbers of the contact added there come back through the
// wizard's OfferAddedContact.
void CImportContactsListDlg::OnAddMobileContact() { m_wizard.Services().pHost->OpenAddPhoneContact(); }
