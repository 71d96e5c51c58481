/*
 * Fills, runs and reads the pages of the options. When a page opens it translates itself, applies
 * its look, prepares its controls and shows the values of its members in them; DoDataExchange
 * carries the values in both directions. While it is open, its handlers read the controls and
 * enable or grey those that depend on them. Pages that take WM_APP bring their members into their
 * final form then, so the owner sends it before using them. Two pages also observe the link to the
 * service, from OnInitDialog until OnDestroy.
 */
#include "options/options_pages.h"

#include "afx/afxdd.h"

#include <commctrl.h>
#include "base/identity.h"
#include "options/optionsres.h"
#include "options/set_hotkey.h"
#include "shell/resourcestrings.h"
#include "shell/translationset.h"
#include "voice/devices/audio_device_list.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace {

// Pages translate themselves as they open.
void Translate(CWnd* pPage) { TranslateWindow(pPage, false); }

// A control that the page does not have is passed over, so callers need not test for it.
void Enable(CWnd* pPage, int nId, bool bEnable) {
  if (HWND hWnd = ::GetDlgItem(pPage->m_hWnd, nId)) ::EnableWindow(hWnd, bEnable);
}

void Show(CWnd* pPage, int nId) {
  if (HWND hWnd = ::GetDlgItem(pPage->m_hWnd, nId)) ::ShowWindow(hWnd, SW_SHOW);
}

// Asks the button itself, not the member that the last UpdateData filled. An indeterminate button
// counts as not checked.
bool IsChecked(CWnd* pPage, int nId) { return ::IsDlgButtonChecked(pPage->m_hWnd, nId) == BST_CHECKED; }

// The connection status's text, a dark slate grey.
constexpr COLORREF kStatusTextColour = 0x004F4F2F;
// A COLORREF is laid out as 0x00BBGGRR, so the FF here is the blue part.
constexpr COLORREF kLinkBlue = 0x00FF0000;

// A static of the page made a blue, underlined link that tells the page
// when it is clicked.
void MakeLink(CStaticAdvanced& link, CWnd* pPage, int nId, const CString& strText) {
  // Without the control there is no window for the calls below to work on.
  if (!link.SubclassDlgItem(nId, pPage)) return;
  link.SetText(strText).SetFontUnderline(TRUE).SetTextColor(kLinkBlue);
  // A static sends its parent STN_CLICKED only with SS_NOTIFY; without it the pages' link handlers
  // would not run.
  link.ModifyStyle(0, SS_NOTIFY);
  // A disabled control gets no mouse input, so the link must be enabled whatever the template
  // says.
  link.EnableWindow(TRUE);
}

}  // namespace

// General.

namespace {

// The id is used both in the message map and in MakeLink; the two must name the same control or
// clicks go nowhere.
constexpr int kEditProfileLink = 1138;

}  // namespace

BEGIN_MESSAGE_MAP(COptionsPageGeneral, COptionsPage)
  ON_MESSAGE(WM_APP, OnFinish)
  ON_STN_CLICKED(kEditProfileLink, OnEditProfileLink)
END_MESSAGE_MAP()

COptionsPageGeneral::COptionsPageGeneral()
    : COptionsPage(IDD_OPTIONS_GENERAL),
      m_look({1087, 1088}, {},
             {{IDC_GENERAL_AWAY_IMAGE, IDB_OPTIONS_AWAY},
              {IDC_GENERAL_NOT_AVAILABLE_IMAGE, IDB_OPTIONS_NOT_AVAILABLE},
              {IDC_GENERAL_PROFILE_IMAGE, IDB_OPTIONS_PROFILE}}) {}

// The page has no UpdateData(FALSE) of its own and leaves it to the base class to show the
// members, so the owner must set them before the page is created.
BOOL COptionsPageGeneral::OnInitDialog() {
  COptionsPage::OnInitDialog();
  Translate(this);
  m_look.Apply(*this);
  MakeLink(m_editProfileLink, this, kEditProfileLink,
           FormatResourceString(IDS_EDIT_MY_PROFILE, GetBrandProductName().GetString()));
  return TRUE;
}

void COptionsPageGeneral::OnEditProfileLink() {
  // Without a handler from the owner a click on the link has no effect.
  if (m_fnEditProfile) m_fnEditProfile();
}

void COptionsPageGeneral::DoDataExchange(CDataExchange* pDX) {
  COptionsPage::DoDataExchange(pDX);
  DDX_Text(pDX, 1019, m_nAwayMinutes);
  DDX_Text(pDX, 1020, m_nNotAvailableMinutes);
}

LRESULT COptionsPageGeneral::OnFinish(WPARAM, LPARAM) {
  // The minutes are read from the edits here, so the owner finds the typed values in the members
  // once this message has been handled.
  UpdateData(TRUE);
  return 0;
}

// Privacy.

BEGIN_MESSAGE_MAP(COptionsPagePrivacy, COptionsPage)
  ON_BN_CLICKED(1172, OnClearHistory)
END_MESSAGE_MAP()

COptionsPagePrivacy::COptionsPagePrivacy()
    : COptionsPage(IDD_OPTIONS_PRIVACY),
      m_look({1162}, {1174, 1173},
             {{IDC_PRIVACY_CALLS_IMAGE, IDB_OPTIONS_ALLOW_CALLS}, {IDC_PRIVACY_CHATS_IMAGE, IDB_OPTIONS_ALLOW_CHATS}}) {}

namespace {

// The pattern brings its own backslash, so the folder in front of it is given without one at its
// end.
const char kChatHistoryPattern[] = "\\ChatHistory_*.xml";

// One matching name is enough for the answer; the search handle is closed at once.
bool AnyChatHistory(const CString& strFolder) {
  // With an empty folder the pattern would begin with a backslash and search the root of the
  // current drive.
  if (strFolder.IsEmpty()) return false;
  WIN32_FIND_DATAA found;
  HANDLE hFind = ::FindFirstFileA(strFolder + kChatHistoryPattern, &found);
  if (hFind == INVALID_HANDLE_VALUE) return false;
  ::FindClose(hFind);
  return true;
}

}  // namespace

BOOL COptionsPagePrivacy::OnInitDialog() {
  COptionsPage::OnInitDialog();
  Translate(this);
  m_look.Apply(*this);
  // The clear button is offered only if the data folder holds a matching name at this moment.
  Enable(this, 1172, AnyChatHistory(m_strDataFolder));
  return TRUE;
}

// The files are deleted as soon as the question is answered with OK, not when the options are
// closed, so cancelling the options later does not bring them back.
void COptionsPagePrivacy::OnClearHistory() {
  if (::MessageBoxA(m_hWnd, LoadResourceString(IDS_OPTIONS_CLEAR_HISTORY_QUESTION), GetBrandProductName(),
                    MB_OKCANCEL) != IDOK)
    return;
  // The same guard as in AnyChatHistory, and weightier here: without it the loop would delete
  // matching files in the root of the current drive.
  if (!m_strDataFolder.IsEmpty()) {
    WIN32_FIND_DATAA found;
    HANDLE hFind = ::FindFirstFileA(m_strDataFolder + kChatHistoryPattern, &found);
    if (hFind != INVALID_HANDLE_VALUE) {
      do {
        // A file that cannot be deleted is left; the others still go.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
          ::DeleteFileA(m_strDataFolder + "\\" + found.cFileName);
      } while (::FindNextFileA(hFind, &found));
      ::FindClose(hFind);
    }
  }
  // The button stays grey until the page is opened again and searches the folder anew.
  Enable(this, 1172, false);
}

void COptionsPagePrivacy::DoDataExchange(CDataExchange* pDX) {
  COptionsPage::DoDataExchange(pDX);
  // The id is that of the first button in its group, and the member holds the position of the
  // chosen one counted from 0, or -1 for none. Where a group ends is set by the group styles in
  // the template, so reordering the buttons there changes what a stored number means.
  DDX_Radio(pDX, 1097, m_nAllowCalls);
  DDX_Radio(pDX, 1100, m_nAllowChats);
  DDX_Check(pDX, 1049, m_nKeepChatHistory);
}

// Notifications.

BEGIN_MESSAGE_MAP(COptionsPageNotfications, COptionsPage)
  ON_MESSAGE(WM_APP, OnFinish)
END_MESSAGE_MAP()

COptionsPageNotfications::COptionsPageNotfications()
    : COptionsPage(IDD_OPTIONS_NOTIFICATIONS),
      m_look({1145}, {1146, 1163, 1159, 1160},
             {{IDC_NOTIFICATIONS_FIRST_IMAGE + 0, IDB_OPTIONS_COMES_ONLINE},
              {IDC_NOTIFICATIONS_FIRST_IMAGE + 1, IDB_OPTIONS_CALLS_ME},
              {IDC_NOTIFICATIONS_FIRST_IMAGE + 2, IDB_OPTIONS_AUTHORIZES_ME},
              {IDC_NOTIFICATIONS_FIRST_IMAGE + 3, IDB_OPTIONS_INCOMING_CALL},
              {IDC_NOTIFICATIONS_FIRST_IMAGE + 4, IDB_OPTIONS_OUTGOING_CALL},
              {IDC_NOTIFICATIONS_FIRST_IMAGE + 5, IDB_OPTIONS_ERROR},
              {IDC_NOTIFICATIONS_FIRST_IMAGE + 6, IDB_OPTIONS_CONNECTION},
              {IDC_NOTIFICATIONS_FIRST_IMAGE + 7, IDB_OPTIONS_ON_TOP}}) {}

BOOL COptionsPageNotfications::OnInitDialog() {
  COptionsPage::OnInitDialog();
  Translate(this);
  m_look.Apply(*this);
  return TRUE;
}

void COptionsPageNotfications::DoDataExchange(CDataExchange* pDX) {
  COptionsPage::DoDataExchange(pDX);
  // Control ids count within one page only: 1049 is the incoming call box here, but the chat
  // history box on the privacy page and the volume box on the sound devices page.
  DDX_Check(pDX, 1153, m_nComesOnline);
  DDX_Check(pDX, 1154, m_nCallsMe);
  DDX_Check(pDX, 1157, m_nAuthorizesMe);
  DDX_Check(pDX, 1049, m_nShowOnIncomingCall);
  DDX_Check(pDX, 1050, m_nShowOnOutgoingCall);
  DDX_Check(pDX, 1236, m_nShowOnError);
  DDX_Check(pDX, 1051, m_nHideOnConnection);
  DDX_Check(pDX, 1052, m_nOnTopWhenConnected);
}

LRESULT COptionsPageNotfications::OnFinish(WPARAM, LPARAM) {
  UpdateData(TRUE);
  return 0;
}

// Sound devices.

BEGIN_MESSAGE_MAP(COptionsPageSoundDevices, COptionsPage)
  ON_MESSAGE(WM_APP, OnFinish)
END_MESSAGE_MAP()

COptionsPageSoundDevices::COptionsPageSoundDevices()
    : COptionsPage(IDD_OPTIONS_SOUND_DEVICES), m_look({1207}, {1246, 1245, 1248}, {}) {}

// OnFinish removes exactly this ending again, so both places must build it alike, from the same
// resource string and with the same blank and brackets.
CString COptionsPageSoundDevices::Unavailable(const CString& strName) {
  return strName + " (" + LoadResourceString(IDS_OPTIONS_NOT_AVAILABLE) + ")";
}

BOOL COptionsPageSoundDevices::OnInitDialog() {
  COptionsPage::OnInitDialog();
  Translate(this);
  m_look.Apply(*this);
  // Runs before the controls below are shown, and ends by showing the members, so the lists and
  // their selections are complete by then.
  FillDeviceLists();
  for (int nId : {1210, 1097, 1248, 1048}) Show(this, nId);
  return TRUE;
}

// Recording devices go into two boxes and playback devices into three. Each box is also paired
// with the member that holds its stored choice, so that a choice missing from the system can be
// added to that box alone.
void COptionsPageSoundDevices::FillDeviceLists() {
  for (int nId : {1095, 1096, 1097, 1098, 1099}) ::SendDlgItemMessageA(m_hWnd, nId, CB_RESETCONTENT, 0, 0);
  // Lists one kind of device: every name found goes into each of the boxes, then each stored
  // choice is compared with what was found.
  auto Fill = [this](int nKind, std::initializer_list<int> boxes,
                     std::initializer_list<std::pair<int, CString*>> chosen) {
    CAudioDeviceList devices;
    devices.Enumerate(nKind);
    for (int i = 0; i < devices.GetCount(); ++i) {
      const CString strName = devices.GetName(i);
      for (int nId : boxes)
        ::SendDlgItemMessageA(m_hWnd, nId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(strName.GetString()));
    }
    // A stored device that is not plugged in stays chosen, marked.
    for (const auto& box : chosen) {
      // A missing device is marked in the member as well as in the list. UpdateData(FALSE) finds
      // the entry to select by its text, so the two must be the same.
      if (devices.Contains(*box.second)) continue;
      *box.second = Unavailable(*box.second);
      ::SendDlgItemMessageA(m_hWnd, box.first, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(box.second->GetString()));
    }
  };
  Fill(eAudioWaveIn, {1095, 1098}, {{1095, &m_strInput}, {1098, &m_strInputSP}});
  Fill(eAudioWaveOut, {1096, 1097, 1099}, {{1096, &m_strOutput}, {1097, &m_strRing}, {1099, &m_strOutputSP}});
  // Comes after both fills, because a box can only select a name that is already in its list.
  UpdateData(FALSE);
}

void COptionsPageSoundDevices::DoDataExchange(CDataExchange* pDX) {
  COptionsPage::DoDataExchange(pDX);
  DDX_CBString(pDX, 1095, m_strInput);
  DDX_CBString(pDX, 1096, m_strOutput);
  DDX_CBString(pDX, 1097, m_strRing);
  DDX_CBString(pDX, 1098, m_strInputSP);
  DDX_CBString(pDX, 1099, m_strOutputSP);
  DDX_Check(pDX, 1048, m_nRingPcSpeaker);
  DDX_Check(pDX, 1049, m_nAutoVolume);
}

LRESULT COptionsPageSoundDevices::OnFinish(WPARAM, LPARAM) {
  // A device that was missing keeps its stored name.
  const CString strMark = " (" + LoadResourceString(IDS_OPTIONS_NOT_AVAILABLE) + ")";
  // Reverses Unavailable on the members as the last UpdateData left them: the name is cut where
  // the mark begins, and a name without the mark is kept whole.
  for (CString* pName : {&m_strInput, &m_strOutput, &m_strRing, &m_strInputSP, &m_strOutputSP}) {
    const int nAt = pName->Find(strMark);
    if (nAt >= 0) *pName = pName->Left(nAt);
  }
  return 0;
}

// Hot keys.

BEGIN_MESSAGE_MAP(COptionsPageHotKeys, COptionsPage)
  ON_BN_CLICKED(1140, OnEnableAll)
  ON_BN_CLICKED(1141, OnToggleKey)
  ON_BN_CLICKED(1099, OnChangeKey)
  ON_NOTIFY(LVN_ITEMCHANGED, 1098, OnListChanged)
  ON_MESSAGE(WM_APP, OnFinish)
END_MESSAGE_MAP()

COptionsPageHotKeys::COptionsPageHotKeys() : COptionsPage(IDD_OPTIONS_HOTKEYS), m_look({1139}, {}, {}) {}

// The bits are those of RegisterHotKey: 1 ALT, 2 CTRL, 4 SHIFT. Modifiers 6 with a key therefore
// give "CTRL + SHIFT + " and the key's name, in this fixed order whatever the user pressed first.
// Modifiers and key both 0 give an empty text, which leaves the key column blank.
CString COptionsPageHotKeys::FormatHotKey(unsigned short nModifiers, unsigned short nVirtualKey) {
  CString strText;
  if (nModifiers & 2) strText += "CTRL + ";
  if (nModifiers & 1) strText += "ALT + ";
  if (nModifiers & 4) strText += "SHIFT + ";
  if (nVirtualKey) strText += NameOfKey(nVirtualKey, false);
  return strText;
}

BOOL COptionsPageHotKeys::OnInitDialog() {
  COptionsPage::OnInitDialog();
  Translate(this);
  m_look.Apply(*this);
  HWND hList = ::GetDlgItem(m_hWnd, 1098);
  ListView_SetExtendedListViewStyle(hList, LVS_EX_FULLROWSELECT);
  RECT rc;
  ::GetClientRect(hList, &rc);
  const int w = rc.right - rc.left;
  // The columns take 37, 21 and 42 percent, each rounded down, and the first gets the pixels lost
  // by that. For a width of 250 they are 92, 52 and 105, together 249, so the first becomes 93 and
  // the list is filled exactly.
  int anWidth[3] = {int(w / 100.0 * 37), int(w / 100.0 * 21), int(w / 100.0 * 42)};
  if (anWidth[0] + anWidth[1] + anWidth[2] < w) anWidth[0] += w - (anWidth[0] + anWidth[1] + anWidth[2]);
  const UINT anColumn[3] = {IDS_HOTKEY_ACTION, IDS_HOTKEY_STATUS, IDS_HOTKEY_KEY};
  for (int i = 0; i < 3; ++i) {
    CString strTitle = LoadResourceString(anColumn[i]);
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = anWidth[i];
    column.pszText = const_cast<char*>(strTitle.GetString());
    ListView_InsertColumn(hList, i, &column);
  }
  // Inserted at the top from the last to the first, so row i is hot key i.
  const UINT anAction[5] = {IDS_HOTKEY_CLIPBOARD_DIAL, IDS_HOTKEY_DIAL, IDS_HOTKEY_HANGUP, IDS_HOTKEY_ANSWER,
                            IDS_HOTKEY_OFFHOOK};
  for (int i = 4; i >= 0; --i) {
    CString strAction = LoadResourceString(anAction[i]);
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = 0;
    item.pszText = const_cast<char*>(strAction.GetString());
    ListView_InsertItem(hList, &item);
    CString strKey = FormatHotKey(m_anModifiers[i], m_anVirtualKey[i]);
    // Row 0 is the row just inserted. Its status column is left for later, when the rows have
    // their final places.
    ListView_SetItemText(hList, 0, 2, const_cast<char*>(strKey.GetString()));
  }
  // Only now does row i stand for hot key i; during the insertion each new row pushed the earlier
  // ones down.
  for (int i = 0; i < 5; ++i) ShowRowState(i);
  UpdateData(FALSE);
  ::SetFocus(hList);
  // Set before the row is selected, because the selection raises OnListChanged, which leads to
  // EnableControls and its use of this index.
  m_nSelectedRow = 0;
  ListView_SetItemState(hList, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  EnableControls();
  return TRUE;
}

void COptionsPageHotKeys::DoDataExchange(CDataExchange* pDX) {
  COptionsPage::DoDataExchange(pDX);
  DDX_Check(pDX, 1140, m_nEnabled);
}

// The row number is also the index of the hot key, so it must be 0 to 4.
void COptionsPageHotKeys::ShowRowState(int nRow) {
  CString strStatus = LoadResourceString(m_anKeyEnabled[nRow] ? IDS_HOTKEY_ENABLED : IDS_HOTKEY_DISABLED);
  ListView_SetItemText(::GetDlgItem(m_hWnd, 1098), nRow, 1, const_cast<char*>(strStatus.GetString()));
}

// m_nSelectedRow must be 0 to 4 here, as it is used as an index without a test. The button is
// labelled with what a click will do, not with the present state: an enabled key shows the text
// for disabling. The check box for all keys greys the list and both buttons but leaves each key's
// own state alone.
void COptionsPageHotKeys::EnableControls() {
  for (int nId : {1098, 1141, 1099}) Enable(this, nId, m_nEnabled != 0);
  SetDlgItemText(1141, LoadResourceString(m_anKeyEnabled[m_nSelectedRow] ? IDS_HOTKEY_DISABLE_BUTTON
                                                                         : IDS_HOTKEY_ENABLE_BUTTON));
}

void COptionsPageHotKeys::OnEnableAll() {
  UpdateData(TRUE);
  EnableControls();
  // Selects the current row again, so the list shows which key the two buttons act on.
  ListView_SetItemState(::GetDlgItem(m_hWnd, 1098), m_nSelectedRow, LVIS_SELECTED | LVIS_FOCUSED,
                        LVIS_SELECTED | LVIS_FOCUSED);
}

void COptionsPageHotKeys::OnToggleKey() {
  // There are five hot keys, and any other row would reach outside their arrays.
  if (m_nSelectedRow < 0 || m_nSelectedRow > 4) return;
  m_anKeyEnabled[m_nSelectedRow] = !m_anKeyEnabled[m_nSelectedRow];
  ShowRowState(m_nSelectedRow);
  // The key's state has changed, so the button's label must change with it.
  EnableControls();
}

void COptionsPageHotKeys::OnChangeKey() {
  // The row is kept in a local, so that everything after the modal dialog concerns the key it was
  // opened for, even if the selection has moved.
  const int nRow = m_nSelectedRow;
  if (nRow < 0 || nRow > 4) return;
  CSetHotkey capture(this);
  capture.m_nVirtualKey = m_anVirtualKey[nRow];
  capture.m_nModifiers = m_anModifiers[nRow];
  // The dialog works on its own copies, so any answer but OK leaves the stored key as it was.
  if (capture.DoModal() != IDOK) return;
  m_anVirtualKey[nRow] = capture.m_nVirtualKey;
  m_anModifiers[nRow] = capture.m_nModifiers;
  ListView_SetItemText(::GetDlgItem(m_hWnd, 1098), nRow, 2, const_cast<char*>(capture.m_strKeyName.GetString()));
  // Choosing a key also switches it on if it was disabled; its status text and the button's label
  // then have to follow.
  if (!m_anKeyEnabled[nRow]) {
    m_anKeyEnabled[nRow] = 1;
    ShowRowState(nRow);
    EnableControls();
  }
}

void COptionsPageHotKeys::OnListChanged(NMHDR*, LRESULT* pResult) {
  // The list also reports a row that loses its selection, when no row may be selected at all. The
  // result is then -1 and the last row stays current, which keeps m_nSelectedRow a valid index.
  const int nRow = ListView_GetNextItem(::GetDlgItem(m_hWnd, 1098), -1, LVNI_SELECTED);
  if (nRow >= 0 && nRow <= 4) m_nSelectedRow = nRow;
  EnableControls();
  *pResult = 0;
}

LRESULT COptionsPageHotKeys::OnFinish(WPARAM, LPARAM) {
  UpdateData(TRUE);
  return 0;
}

// Connection.

BEGIN_MESSAGE_MAP(COptionsPageConnection, COptionsPage)
  ON_EN_CHANGE(1019, OnPortChanged)
  ON_BN_CLICKED(1048, OnUsePort)
  ON_BN_CLICKED(1206, OnProxyAuthentication)
  ON_CBN_SELCHANGE(1095, OnSpeedChanged)
  ON_MESSAGE(WM_APP, OnFinish)
  ON_MESSAGE(COptionsPageConnection::kStatusChanged, OnStatusChanged)
  ON_WM_CTLCOLOR()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

COptionsPageConnection::COptionsPageConnection()
    : COptionsPage(IDD_OPTIONS_CONNECTION), m_look({1115, 1124}, {}, {}) {}

BOOL COptionsPageConnection::OnInitDialog() {
  COptionsPage::OnInitDialog();
  Translate(this);
  m_look.Apply(*this);
  // Changes of the link are posted to this window from now on; OnDestroy ends it with the same
  // window and message.
  if (m_pStatusSource) m_pStatusSource->Observe(true, m_hWnd, kStatusChanged);
  // The proxy authentication controls are hidden but still take part in DoDataExchange, so the
  // stored user, password and check mark pass through the page.
  for (int nId : {1206, 1122, 1101, 1123, 1102}) ::ShowWindow(::GetDlgItem(m_hWnd, nId), SW_HIDE);
  const UINT anDetection[] = {IDS_OPTIONS_PROXY_AUTOMATIC, IDS_OPTIONS_PROXY_HTTPS, IDS_OPTIONS_PROXY_SOCKS5};
  for (int i = 0; i < 3; ++i) {
    const CString strItem = LoadResourceString(anDetection[i]);
    const LRESULT nItem = ::SendDlgItemMessageA(m_hWnd, 1119, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(strItem.GetString()));
    ::SendDlgItemMessageA(m_hWnd, 1119, CB_SETITEMDATA, WPARAM(nItem), i);
  }
  // The hidden detection box always says automatic, so OK stores 0.
  m_nProxyDetection = 0;
  for (UINT nId : {UINT(IDS_OPTIONS_HIGH_SPEED), UINT(IDS_OPTIONS_DIALUP)}) {
    const CString strItem = LoadResourceString(nId);
    ::SendDlgItemMessageA(m_hWnd, 1095, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(strItem.GetString()));
  }
  // The boxes must have their items before this, since DDX_CBIndex selects by position.
  UpdateData(FALSE);
  Show(this, 1048);
  Show(this, 1019);
  Enable(this, 1019, m_nUseOwnPort != 0);
  // Kept as the value to return to when a port out of range is typed.
  m_nPortAtOpening = m_nOwnPort;
  // Reads the controls into the members, so it must follow the UpdateData(FALSE) above; earlier it
  // would replace the stored values with those of the unfilled controls.
  UpdateProxyControls();
  UpdateStatusText();
  // Set last, so that OnPortChanged ignores changes raised while the page is still being filled.
  m_bInitialised = true;
  return TRUE;
}

void COptionsPageConnection::UpdateStatusText() {
  // Without a source the status control keeps the text it has.
  if (!m_pStatusSource) return;
  SetDlgItemText(kStatusId, ConnectionStatusText(m_pStatusSource->GetConnectionInfo(), GetBrandProductName()));
}

LRESULT COptionsPageConnection::OnStatusChanged(WPARAM, LPARAM) {
  UpdateStatusText();
  return 0;
}

HBRUSH COptionsPageConnection::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  // The base class still chooses the background brush; only the text colour of the status control
  // is replaced, after the base has set its own.
  HBRUSH hBrush = COptionsPage::OnCtlColor(pDC, pWnd, nCtlColor);
  if (pWnd && pWnd->GetDlgCtrlID() == kStatusId) pDC->SetTextColor(kStatusTextColour);
  return hBrush;
}

void COptionsPageConnection::OnDestroy() {
  // Done while the window still exists, so that the source stops using its handle before it
  // becomes invalid.
  if (m_pStatusSource) m_pStatusSource->Observe(false, m_hWnd, kStatusChanged);
  COptionsPage::OnDestroy();
}

void COptionsPageConnection::DoDataExchange(CDataExchange* pDX) {
  COptionsPage::DoDataExchange(pDX);
  DDX_CBIndex(pDX, 1095, m_nSpeed);
  DDX_Check(pDX, 1048, m_nUseOwnPort);
  DDX_Text(pDX, 1019, m_nOwnPort);
  DDX_Check(pDX, 1206, m_nProxyAuthentication);
  DDX_Text(pDX, 1101, m_strProxyUser);
  DDX_Text(pDX, 1102, m_strProxyPassword);
  DDX_Check(pDX, 1118, m_nAlternatives);
  DDX_CBIndex(pDX, 1119, m_nProxyDetection);
  DDX_Text(pDX, 1100, m_nProxyPort);
  DDV_MinMaxInt(pDX, m_nProxyPort, 0, kMaxPort);
  // The host comes last and is skipped once the exchange has failed, so a proxy port outside 0 to
  // kMaxPort leaves m_strProxyHost as it was.
  if (pDX->m_bFailed) return;
  DDX_Text(pDX, 1020, m_strProxyHost);
}

// Runs on each change of the field, not just when it is left. 0 and kMaxPort themselves are
// accepted; for a number outside them the user is told and the field returns to the port the page
// was opened with, not to the last good one typed.
void COptionsPageConnection::OnPortChanged() {
  if (!m_bInitialised) return;
  UpdateData(TRUE);
  if (m_nOwnPort >= 0 && m_nOwnPort <= kMaxPort) return;
  CString strText;
  strText.Format("Use port value between 0 and %d", kMaxPort);
  ::MessageBoxA(m_hWnd, strText, "Invalid port value", MB_ICONINFORMATION);
  m_nOwnPort = m_nPortAtOpening;
  UpdateData(FALSE);
}

void COptionsPageConnection::OnUsePort() {
  UpdateData(TRUE);
  // The port can be edited only while the box for using it is checked.
  Enable(this, 1019, IsChecked(this, 1048));
}

void COptionsPageConnection::OnProxyAuthentication() { UpdateProxyControls(); }

void COptionsPageConnection::OnSpeedChanged() { UpdateData(TRUE); }

void COptionsPageConnection::UpdateProxyControls() {
  UpdateData(TRUE);
  for (int nId : {1122, 1101, 1123, 1102}) Enable(this, nId, m_nProxyAuthentication != 0);
}

LRESULT COptionsPageConnection::OnFinish(WPARAM, LPARAM) {
  UpdateData(TRUE);
  return 0;
}

// Advanced.

BEGIN_MESSAGE_MAP(COptionsPageAdvanced, COptionsPage)
  ON_BN_CLICKED(1049, OnShowMostUsed)
  ON_CBN_SELCHANGE(1111, OnChatStyleChanged)
  ON_MESSAGE(WM_APP, OnFinish)
END_MESSAGE_MAP()

COptionsPageAdvanced::COptionsPageAdvanced()
    : COptionsPage(IDD_OPTIONS_ADVANCED), m_look({1230}, {1105, 1106, 1107}, {}) {}

BOOL COptionsPageAdvanced::OnInitDialog() {
  COptionsPage::OnInitDialog();
  Translate(this);
  m_look.Apply(*this);
  const CString strProduct = GetBrandProductName();
  CString strText;
  GetDlgItemText(1108, strText);
  CString strFormatted;
  strFormatted.Format(strText, strProduct.GetString());
  SetDlgItemText(1108, strFormatted);
  SetDlgItemText(1073, FormatResourceString(IDS_OPTIONS_ASSOCIATE, strProduct.GetString()));
  const CString strDefault = FormatResourceString(IDS_OPTIONS_CHAT_DEFAULT, strProduct.GetString());
  const CString strIrc = LoadResourceString(IDS_OPTIONS_CHAT_IRC);
  int nData = 0;
  for (const CString* pItem : {&strDefault, &strIrc}) {
    // The item data, 0 for the product's own style and 1 for IRC, is what OnFinish stores as text,
    // while m_nChatStyle holds the position in the box.
    const LRESULT nItem = ::SendDlgItemMessageA(m_hWnd, 1111, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pItem->GetString()));
    ::SendDlgItemMessageA(m_hWnd, 1111, CB_SETITEMDATA, WPARAM(nItem), nData++);
  }
  UpdateData(FALSE);
  for (int nId : {1049, 1542, 1543}) Show(this, nId);
  // Looks at the check box itself, so it has to follow the UpdateData(FALSE) that sets it.
  EnableMostUsedSize();
  return TRUE;
}

void COptionsPageAdvanced::DoDataExchange(CDataExchange* pDX) {
  COptionsPage::DoDataExchange(pDX);
  DDX_Check(pDX, 1108, m_nStartWithWindows);
  DDX_Check(pDX, 1109, m_nCheckForUpdates);
  DDX_Check(pDX, 1073, m_nAssociateCallto);
  DDX_Check(pDX, 1048, m_nAutoPhonebook);
  DDX_Check(pDX, 1049, m_nShowMostUsed);
  DDX_Text(pDX, 1542, m_nMostUsedSize);
  DDX_CBIndex(pDX, 1111, m_nChatStyle);
  DDX_Check(pDX, 1112, m_nChatShowTime);
  DDX_Check(pDX, 1113, m_nChatPopup);
  DDX_Check(pDX, 1114, m_nWinampPause);
}

void COptionsPageAdvanced::OnShowMostUsed() {
  UpdateData(TRUE);
  EnableMostUsedSize();
}

void COptionsPageAdvanced::OnChatStyleChanged() {
  const LRESULT nItem = ::SendDlgItemMessageA(m_hWnd, 1111, CB_GETCURSEL, 0, 0);
  // With nothing selected the previous style is kept.
  if (nItem != CB_ERR) m_nChatStyle = int(nItem);
}

// The size field and its companion control 1543 are usable only while the most used list is
// switched on.
void COptionsPageAdvanced::EnableMostUsedSize() {
  const bool bOn = IsChecked(this, 1049);
  Enable(this, 1542, bOn);
  Enable(this, 1543, bOn);
}

LRESULT COptionsPageAdvanced::OnFinish(WPARAM, LPARAM) {
  UpdateData(TRUE);
  const LRESULT nItem = ::SendDlgItemMessageA(m_hWnd, 1111, CB_GETCURSEL, 0, 0);
  // Stores the data of the selected item as text, so the IRC style gives "1". With no selection
  // m_strChatStyle keeps its earlier value.
  if (nItem != CB_ERR)
    m_strChatStyle.Format("%d", int(::SendDlgItemMessageA(m_hWnd, 1111, CB_GETITEMDATA, WPARAM(nItem), 0)));
  return 0;
}

// Call settings.

namespace {

// A grey hint in an empty edit.
void SetCue(CWnd* pPage, int nId, UINT nText) {
  const CString strCue = LoadResourceString(nText);
  // EM_SETCUEBANNER takes wide text, so the string is widened character by character. The FALSE
  // sent with it makes the hint vanish as soon as the field gets the focus.
  const std::wstring cue(strCue.GetString(), strCue.GetString() + strCue.GetLength());
  ::SendDlgItemMessageW(pPage->m_hWnd, nId, EM_SETCUEBANNER, FALSE, reinterpret_cast<LPARAM>(cue.c_str()));
}

}  // namespace

BEGIN_MESSAGE_MAP(COptionsPageCallSettings, COptionsPage)
  ON_EN_CHANGE(kAreaCodeId, OnAreaCodeChanged)
  ON_BN_CLICKED(1048, UpdateControls)
  ON_CBN_SELCHANGE(kForwardModeId, UpdateControls)
  ON_MESSAGE(WM_APP, OnFinish)
  ON_MESSAGE(COptionsPageConnection::kStatusChanged, OnLinkChanged)
  ON_WM_SHOWWINDOW()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

COptionsPageCallSettings::COptionsPageCallSettings()
    : COptionsPage(IDD_OPTIONS_CALL_SETTINGS),
      m_look({1373, 1384, 1378, 1375}, {}, {{IDC_CALL_SETTINGS_IMAGE, IDB_OPTIONS_FORWARD}}) {}

BOOL COptionsPageCallSettings::OnInitDialog() {
  COptionsPage::OnInitDialog();
  Translate(this);
  m_look.Apply(*this);
  m_infoWnd.Create(this);
  m_infoWnd.SetShowAlways(true);
  // Without a provider from the owner the help texts are still shown, with empty page addresses in
  // them.
  auto Url = [this](int nPage) { return m_fnWebPageUrl ? m_fnWebPageUrl(nPage) : CString(); };
  if (m_forwardingHelp.SubclassDlgItem(1377, this))
    m_forwardingHelp.SetWindowText(FormatResourceString(IDS_CALL_FORWARDING_HELP, GetBrandProductName().GetString(),
                                                        Url(kRatesPage).GetString(),
                                                        Url(kForwardingPage).GetString()));
  if (m_phoneToPhoneHelp.SubclassDlgItem(1427, this))
    m_phoneToPhoneHelp.SetWindowText(FormatResourceString(IDS_PHONE_TO_PHONE_HELP, Url(kPhoneToPhonePage).GetString()));
  if (m_areaCodeHelp.SubclassDlgItem(1430, this))
    m_areaCodeHelp.SetWindowText(FormatResourceString(IDS_AREA_CODE_HELP, Url(kAreaCodePage).GetString()));
  if (m_pStatusSource) m_pStatusSource->Observe(true, m_hWnd, COptionsPageConnection::kStatusChanged);
  // The position in this list is the forward mode itself: 0 is "Never" and 2 is "When offline".
  // LoadFromProfile and UpdateControls rely on this order, and the items must be there before the
  // profile is loaded.
  for (const char* pszItem : {"Never", "Always", "When offline", "When offline, away or not available"})
    ::SendDlgItemMessageA(m_hWnd, kForwardModeId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pszItem));
  LoadFromProfile();
  SetCue(this, kForwardDestinationId, IDS_FORWARD_DESTINATION_CUE);
  SetCue(this, kCallbackNumberId, IDS_CALLBACK_NUMBER_CUE);
  ::SendDlgItemMessageA(m_hWnd, kAreaCodeId, EM_LIMITTEXT, 9, 0);
  ::SendDlgItemMessageA(m_hWnd, kForwardDestinationId, EM_LIMITTEXT, 39, 0);
  ::SendDlgItemMessageA(m_hWnd, kCallbackNumberId, EM_LIMITTEXT, 39, 0);
  // Until this is set, OnAreaCodeChanged and UpdateControls return at once, so events during the
  // set-up do not read half-filled controls. That is also why UpdateControls is called after it.
  m_bInitialised = true;
  UpdateControls();
  return TRUE;
}

// Runs when the page opens and again on logon, when the profile's values replace what stands in
// the forwarding and area code fields. Without a profile function the members are shown as the
// owner set them.
void COptionsPageCallSettings::LoadFromProfile() {
  if (m_fnOwnProfile) {
    const TOwnCallSettings own = m_fnOwnProfile();
    m_nForwardMode = own.nForwardMode;
    m_nForwardFlag = own.nForwardFlag;
    m_strForwardDestination = own.strForwardDestination;
    m_strAreaCode = own.strAreaCode;
  }
  // 1 to 3 choose that mode; anything else is "Never".
  if (m_nForwardMode < 1 || m_nForwardMode > 3) m_nForwardMode = 0;
  Enable(this, kCallbackNumberId, true);
  UpdateData(FALSE);
}

// A page without a status source counts as logged on, so its controls stay usable.
bool COptionsPageCallSettings::IsLoggedOn() const {
  return !m_pStatusSource || m_pStatusSource->GetConnectionInfo().bLoggedOn;
}

// Forwarding can be edited only while logged on, and its flag and destination only with a mode
// other than "Never". With "When offline" chosen, position 2, both are enabled; if the link then
// drops, they are greyed together with the mode box, but their contents stay.
void COptionsPageCallSettings::UpdateControls() {
  if (!m_bInitialised) return;
  bool bForwarding = false;
  if (IsLoggedOn()) {
    Enable(this, kCallbackNumberId, true);
    UpdateData(TRUE);
    Enable(this, kForwardModeId, true);
    const LRESULT nItem = ::SendDlgItemMessageA(m_hWnd, kForwardModeId, CB_GETCURSEL, 0, 0);
    // No mode is selected, so the flag and the destination keep the state they have.
    if (nItem == CB_ERR) return;
    m_nForwardMode = nItem >= 1 && nItem <= 3 ? int(nItem) : 0;
    bForwarding = m_nForwardMode != 0;
  } else {
    Enable(this, kForwardModeId, false);
  }
  Enable(this, 1048, bForwarding);
  Enable(this, kForwardDestinationId, bForwarding);
}

LRESULT COptionsPageCallSettings::OnLinkChanged(WPARAM nState, LPARAM) {
  // The kernel's state 3: logged on, with the profile the server keeps.
  if (nState == 3) LoadFromProfile();
  // Runs for every state, since losing the link has to grey the forwarding controls. After a logon
  // it follows the reload, so it goes by the mode just loaded.
  UpdateControls();
  return 0;
}

void COptionsPageCallSettings::OnShowWindow(BOOL bShow, UINT nStatus) {
  COptionsPage::OnShowWindow(bShow, nStatus);
  // The controls are brought in line with the link and the chosen mode each time the page is
  // shown. A call that comes before OnInitDialog has finished is ignored by UpdateControls.
  if (bShow) UpdateControls();
}

void COptionsPageCallSettings::OnDestroy() {
  // Ends what OnInitDialog began, while the window handle is still valid.
  if (m_pStatusSource) m_pStatusSource->Observe(false, m_hWnd, COptionsPageConnection::kStatusChanged);
  COptionsPage::OnDestroy();
}

// Keeps the area code to digits: for "04a0" the field is rewritten as "040" and a hint appears at
// it. The hint from an earlier mistake is hidden first, so it goes away with the next change.
void COptionsPageCallSettings::OnAreaCodeChanged() {
  if (!m_bInitialised) return;
  m_infoWnd.Hide();
  UpdateData(TRUE);
  CString strDigits;
  for (int i = 0; i < m_strAreaCode.GetLength(); ++i)
    if (m_strAreaCode[i] >= '0' && m_strAreaCode[i] <= '9') strDigits += m_strAreaCode[i];
  // Nothing had to be removed. This also ends the matter should the corrected text, written back
  // below, raise a change event of its own.
  if (strDigits == m_strAreaCode) return;
  m_strAreaCode = strDigits;
  UpdateData(FALSE);
  if (CWnd* pField = GetDlgItem(kAreaCodeId)) {
    pField->SetFocus();
    // Shown after the field has been rewritten, because a change event hides the hint.
    m_infoWnd.ShowAtWindow(pField, 100, LoadResourceString(IDS_OPTIONS_INVALID_CHARACTER), '0', '9');
  }
}

void COptionsPageCallSettings::DoDataExchange(CDataExchange* pDX) {
  COptionsPage::DoDataExchange(pDX);
  DDX_CBIndex(pDX, kForwardModeId, m_nForwardMode);
  DDX_Check(pDX, 1048, m_nForwardFlag);
  DDX_Text(pDX, kForwardDestinationId, m_strForwardDestination);
  DDX_Text(pDX, kCallbackNumberId, m_strCallbackNumber);
  DDX_Text(pDX, kAreaCodeId, m_strAreaCode);
  DDX_Check(pDX, 1052, m_nAllowSecondCall);
}

LRESULT COptionsPageCallSettings::OnFinish(WPARAM, LPARAM) {
  UpdateData(TRUE);
  return 0;
}

// Caller ID.

namespace {

// Ids count per page; the hot keys page uses 1139 for a control of its own.
constexpr int kCustomizeProfileLink = 1139;

}  // namespace

BEGIN_MESSAGE_MAP(COptionsPageCallerId, COptionsPage)
  ON_STN_CLICKED(kCustomizeProfileLink, OnEditProfileLink)
END_MESSAGE_MAP()

COptionsPageCallerId::COptionsPageCallerId()
    : COptionsPage(IDD_OPTIONS_CALLER_ID),
      m_look({1456}, {}, {{IDC_CALLER_ID_IMAGE, IDB_OPTIONS_PAGE_CALLER_ID}}) {}

BOOL COptionsPageCallerId::OnInitDialog() {
  COptionsPage::OnInitDialog();
  Translate(this);
  m_look.Apply(*this);
  CString strLink;
  // The link keeps the control's own text, unlike the one on the general page. It is read after
  // Translate, so MakeLink sets it again in the user's language.
  GetDlgItemText(kCustomizeProfileLink, strLink);
  MakeLink(m_editProfileLink, this, kCustomizeProfileLink, strLink);
  return TRUE;
}

void COptionsPageCallerId::OnEditProfileLink() {
  // The link does nothing unless the owner has supplied a handler.
  if (m_fnEditProfile) m_fnEditProfile();
}

COptionsPageVoicemail::COptionsPageVoicemail() : COptionsPage(200) {}
