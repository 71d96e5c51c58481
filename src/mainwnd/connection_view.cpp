/*
 * Turns the kernel's connection notifications into changes of the window and of the shared account
 * state. The phase handlers set texts and arm or stop timers, so a timer started in one phase is
 * often stopped in another. A successful logon first takes the profile and the user name from the
 * server's reply, because the title, lists, counter and links set up afterwards are built from
 * them. A refused logon hands its message to a running wizard; otherwise it leads to an update
 * offer, or to a message box and then the logon dialog.
 */
#include "mainwnd/connection_view.h"

#include "kernel/contact_message.h"

namespace {

enum : uint32_t {
  kTextNotLoggedOn = 211,
  kTextLoggedOn = 232,
  kTextLoggingOn = 256,
  kTextLoggedOnElsewhere = 369,
  kTextConnecting = 426,
  kTextBothMissing = 439,
  kTextNameMissing = 440,
  kTextPasswordMissing = 441,
  kTextMissedCalls = 451,
  kTextMissedCallsHint = 457,
  kTextLoggingOff = 604,
  kTextOneMissedCall = 768,
  kTextOutlookError = 772,
  kTextClickToLogon = 814,
  kTextPresentationRestricted = 885,
  kTextUpdateNow = 161,
  kTextClose = 163,
};

constexpr uint32_t kMessageBoxOk = 0;
constexpr int32_t kFirstCustomButton = 23;
constexpr int32_t kIdOk = 1;
constexpr int32_t kTrayLoggedOff = 2;
constexpr int32_t kTrayLoggedOn = 3;

}  // namespace

bool IsUsableUserName(const CString& strUserName) {
  if (strUserName.IsEmpty() || strUserName.GetLength() > 40) return false;
  for (int i = 0; i < strUserName.GetLength(); ++i) {
    // Without the cast, a byte such as 0xE9 would be negative where char is signed, and the test
    // against 0x20 would refuse names with accented letters.
    const unsigned char ch = static_cast<unsigned char>(strUserName[i]);
    if (ch < 0x20 || ch == 0x7F || ch == '\\' || ch == '/') return false;
  }
  return true;
}

void CConnectionView::ShowPhase(uint32_t nTextId) {
  const CString strText = m_texts.Load(nTextId);
  m_window.SetStatusText(strText);
  m_window.SetNoticeText(strText);
}

// The look shared by a logon elsewhere and a refused logon. The account's status must change
// before the last step, which draws the icon from it.
void CConnectionView::ShowOfflineLook() {
  m_account.nOwnStatus = eStatusOffline;
  m_window.SetWindowTitle(m_strProductName + " - " + m_texts.Load(kTextNotLoggedOn));
  m_window.SetStatusText(m_texts.Load(kTextNotLoggedOn));
  m_window.SetNoticeText(m_texts.Load(kTextNotLoggedOn) + "\r\n" + m_texts.Load(kTextClickToLogon));
  m_window.SetStatusIcon(m_account.nOwnStatus);
}

void CConnectionView::OnConnecting() {
  m_window.KillTimer(kTimerWebConfigRefresh);
  m_window.SetTimer(kTimerBlinkConnecting, 500);
  ShowPhase(kTextConnecting);
}

// Ending the dialog is what lets the modal RunRelogonDialog call, begun in OnReconnectScheduled,
// return.
void CConnectionView::OnBeforeLoggingOn() {
  if (m_window.IsRelogonDialogOpen()) m_window.EndRelogonDialog();
}

void CConnectionView::OnLoggingOn() {
  m_window.HideLogonNotice();
  m_window.KillTimer(kTimerWebConfigRefresh);
  m_window.SetTimer(kTimerBlinkConnecting, 500);
  ShowPhase(kTextLoggingOn);
}

// Pages, contacts module and periodic timers stop here already, while the logoff is still under
// way. The blink timer armed here runs until OnDisconnected stops it.
void CConnectionView::OnLoggingOff() {
  m_window.ShowSkinControls(false);
  m_window.ShowPage(kPageNone);
  m_window.StopContactsModule();
  m_window.KillTimer(kTimerWebConfigRefresh);
  m_window.KillTimer(kTimerOnlineContacts);
  m_window.KillTimer(kTimerWanTestStart);
  m_window.SetTimer(kTimerBlinkLoggingOff, 500);
  ShowPhase(kTextLoggingOff);
}

void CConnectionView::OnNatWorking() { ShowPhase(kTextLoggedOn); }

void CConnectionView::OnReconnectScheduled(uint32_t nDelayMs) {
  if (!m_kernel.HasSwitch("rd")) return;
  const int32_t nAttempts = m_kernel.GetReconnectAttempts();
  // RunRelogonDialog is modal, so another notice can arrive while an earlier call is still inside
  // it. The open dialog then gets the new countdown instead of a second dialog on top.
  if (m_window.IsRelogonDialogOpen())
    m_window.SetRelogonCountdown(nDelayMs, nAttempts);
  else
    m_window.RunRelogonDialog(nDelayMs, nAttempts);
}

void CConnectionView::OnOnlineContactsTimer() {
  if (m_kernel.IsLoggedOn())
    m_kernel.RequestOnlineContacts();
  else
    m_window.KillTimer(kTimerOnlineContacts);
}

void CConnectionView::OnDisconnected(uint32_t nReasonId) {
  m_window.ShowSkinControls(false);
  m_window.ShowPage(kPageNone);
  m_account.bChargeInfoPending = true;
  m_window.StopContactsModule();
  m_window.ClearAccountInfo();
  m_account.ownProfile.Clear();
  m_window.SetAddCreditsLink(CString());
  m_window.SetAccountNotice(CString(), CString(), 0);
  m_window.KillTimer(kTimerWebConfigRefresh);
  m_window.KillTimer(kTimerOnlineContacts);
  m_window.BroadcastLoggedOff();
  m_window.KillTimer(kTimerIdleWatch);
  m_account.nOwnStatus = eStatusOffline;
  m_window.SetWindowTitle(m_strProductName + " - " + m_texts.Load(kTextNotLoggedOn));
  // Only the status text carries the reason. Id 0 means none was given and falls back to the plain
  // not-logged-on text, which the title and the notice show in either case.
  m_window.SetStatusText(m_texts.Load(nReasonId ? nReasonId : kTextNotLoggedOn));
  m_window.SetNoticeText(m_texts.Load(kTextNotLoggedOn) + "\r\n" + m_texts.Load(kTextClickToLogon));
  m_window.SetStatusIcon(m_account.nOwnStatus);
  m_window.KillTimer(kTimerBlinkConnecting);
  m_window.KillTimer(kTimerBlinkLoggingOff);
  m_window.ClearContactList();
  m_window.HideNoticePopups();
  m_window.ShowContactFilter(false);
  m_window.ClearUserLists();
  m_window.SetTrayIconState(kTrayLoggedOff);
  m_window.SetContactCount(0, 0);
  m_window.ClearAccountInfo();
  m_window.UpdateBanner(CString());
}

void CConnectionView::OnLoggedOnElsewhere() {
  ShowOfflineLook();
  m_account.bFreeTrialSms = true;
  m_window.SetSmsFreeTrialMode(true);
  m_window.ShowLogonNotice(FormatText(m_texts, kTextLoggedOnElsewhere, m_strProductName.GetString()));
}

void CConnectionView::TakeOwnProfile(const CVoipSignalingMessageV2& reply) {
  CContact& profile = m_account.ownProfile;
  ContactFromMessage(reply, profile, nullptr);
  // A reply without this element leaves the flags as ContactFromMessage left them.
  if (reply.IsPresent(CVoipSignalingMessageV2::eVerificationInfoV1))
    for (int i = 0; i < kContactNumbers; ++i) profile.m_abVerified[i] = reply.m_ieVerificationInfoV1.abVerified[i] ? 1 : 0;
  // A caller-ID verification keeps its pending request in the wizard's
  // page that sent it and ends with it: the window holds none to forget.
  profile.m_eKind = eContactUser;
  if (reply.IsPresent(CVoipSignalingMessageV2::eForwardInfoV1)) {
    TForwardRecord forward;
    forward.nValue = int32_t(reply.m_ieForwardInfoV1.nValue);
    for (int i = 0; i < kForwardNumbers; ++i) {
      forward.abFlags[i] = reply.m_ieForwardInfoV1.aForwards[i].bActive ? 1 : 0;
      forward.astrNumbers[i] = reply.m_ieForwardInfoV1.aForwards[i].strNumber;
    }
    profile.SetForwardInfo(&forward);
  } else {
    // A reply without forward data passes null rather than skipping the call, so the profile is
    // told that there is none.
    profile.SetForwardInfo(nullptr);
  }
}

// Runs the whole setup even when pReply is null; the profile and the user name then stay as they
// were. While the wizard runs, its result field is set first.
void CConnectionView::OnLoggedOn(const CVoipSignalingMessageV2* pReply) {
  if (m_account.bWizardRunning) m_account.nWizardLogonResult = 1;
  m_window.ShowSkinControls(true);
  m_window.ShowAccountElements();
  m_window.ShowPage(kPageStart);
  m_window.CountUsage("LogonOk");
  if (pReply) {
    TakeOwnProfile(*pReply);
    const auto& info = pReply->m_ieUserInfoV2;
    // The user name comes from the server: it names registry keys and files
    // from here on, so one that could not is not taken.
    const bool bNameUsable = IsUsableUserName(info.strUserName);
    if (pReply->m_ieHeaderV2.nMessageType == MT_REGISTER_REPLY) {
      // The registration's own number for click-to-call: the first number,
      // or a later mobile one.
      for (int i = 0; i < kContactNumbers; ++i) {
        const auto& number = info.aNumbers[i];
        // Each match overwrites the one before, so the last one stays. With a number at index 0
        // and mobile ones at 1 and 3, "Cli" ends up with the number at index 3.
        if ((i == 0 || number.nType == CVoipSignalingMessageV2::eMobile) && !number.strNumber.IsEmpty())
          m_profile.SetString(UserSection("Click2Call", m_account.strUserName), "Cli", number.strNumber);
      }
    }
    // An unusable name leaves the one the account already had, and the lists, the missed-call
    // counter and the links below then go by that one.
    if (bNameUsable) m_account.strUserName = info.strUserName;
  }
  const CString& strUser = m_account.strUserName;
  ShowPhase(kTextLoggedOn);
  m_window.SetStatusIcon(m_account.nOwnStatus);
  m_window.KillTimer(kTimerBlinkConnecting);
  m_window.ClearContactList();
  m_window.SetTrayIconState(kTrayLoggedOn);
  m_window.ShowContactFilter(true);
  m_window.ShowPage(kPageStart);
  m_window.LoadUserLists(strUser);
  m_window.SetContactCount(0, 0);
  UpdateWindowTitle();
  m_window.SetTimer(kTimerIdleWatch, 1000);
  m_kernel.SetConnectionSpeed();
  ShowMissedCalls(m_profile.GetInt(UserSection("CallHistory", strUser), "Missed Calls", 0));
  m_window.ResumeTellAFriend();
  m_window.UpdateBanner(m_account.ownProfile.m_strUserName);
  m_window.SetAddCreditsLink(strUser);
  m_window.SetAccountNotice(strUser, CString(), 0);
  // The user's own profile is opened only when the stored logon counter is at least 4, the setting
  // is still 0 and the profile has no display name.
  if (m_profile.GetInt("Stats", "LogonOk", 0) > 3 &&
      m_profile.GetInt("Settings", "ProfileDialogShowAtLeastOnce", 0) == 0 &&
      m_account.ownProfile.m_strDisplayName.IsEmpty())
    m_window.OpenOwnProfileDialog();
  m_window.SetTimer(kTimerWebConfigRefresh, m_kernel.GetWebConfigInterval());
  uint32_t nOnlineContactsMs = 0;
  if (m_kernel.GetShowOnlineContacts(nOnlineContactsMs)) {
    // The first request goes out at once, because the timer fires only after a full period. With
    // the switch off, the other branch stops a timer left from an earlier logon.
    m_kernel.RequestOnlineContacts();
    m_window.SetTimer(kTimerOnlineContacts, nOnlineContactsMs);
  } else {
    m_window.KillTimer(kTimerOnlineContacts);
  }
  if (m_window.IsContactsModuleWanted()) {
    CString strErrorName;
    uint32_t nError = 0;
    // A failed start does not end the logon: the error is shown, the module is switched off and
    // the setup goes on.
    if (!m_window.StartContactsModule(strErrorName, nError)) {
      m_window.MessageBox(FormatText(m_texts, kTextOutlookError, strErrorName.GetString(), unsigned(nError)),
                          "Outlook contacts error", eIconHand);
      m_window.SwitchOffContactsModule();
    }
  }
  // Armed last, so the 30 seconds begin only after the modal error box above has been closed.
  m_window.SetTimer(kTimerWanTestStart, 30000);
}

// A count of 0 or less shows nothing, so OnLoggedOn can pass the stored counter unchecked. A count
// of 1 picks the singular text, while 5 is formatted into the plural one.
void CConnectionView::ShowMissedCalls(int32_t nCount) {
  if (nCount <= 0) return;
  if (m_window.IsMessagePopupVisible()) {
    m_account.bMissedCallsPending = true;
    return;
  }
  const CString strText =
      nCount == 1 ? m_texts.Load(kTextOneMissedCall) : FormatText(m_texts, kTextMissedCalls, int(nCount));
  m_window.ShowMissedCallsPopup(strText, m_texts.Load(kTextMissedCallsHint));
}

// While the wizard runs, no box or dialog opens here: result 17 and the refusal's text, caption
// and icon are left in the account state for it.
void CConnectionView::OnLogonRefused(const CVoipSignalingMessageV2* pReply) {
  if (m_account.bWizardRunning) m_account.nWizardLogonResult = 17;
  m_window.KillTimer(kTimerWebConfigRefresh);
  m_window.CountUsage("LogonFail");
  m_window.KillTimer(kTimerBlinkConnecting);
  ShowOfflineLook();
  const bool bShowDialog = !m_account.bWizardRunning;
  const TLogonRefusal refusal = DescribeLogonRefusal(pReply, m_strProductName, m_texts);
  // Freed before the logon dialog can open, because RunLogonDialogLoop fills the dialog with the
  // kernel's password.
  if (refusal.bForgetPassword) m_kernel.FreeAccountPassword();
  if (m_account.bWizardRunning) {
    m_account.strWizardLogonError = refusal.strText;
    m_account.strWizardLogonErrorCaption = refusal.strCaption;
    m_account.nWizardLogonErrorIcon = refusal.nIcon;
    return;
  }
  if (refusal.bOfferUpdate) {
    const CString strButtons = m_texts.Load(kTextUpdateNow) + "\n" + m_texts.Load(kTextClose);
    // The first line of strButtons is the first custom button, so only "update now" starts the
    // version request. Either answer ends the handling without the logon dialog.
    if (m_window.UpdateOfferBox(refusal.strText, strButtons) == kFirstCustomButton) m_window.StartVersionRequest();
    return;
  }
  m_window.MessageBox(refusal.strText, refusal.strCaption, refusal.nIcon);
  if (bShowDialog) RunLogonDialogLoop();
}

// Cancelling returns at once, with nothing from that round stored and no settings saved. After OK
// the entries are stored even when incomplete, so the next round shows what was already typed.
// Settings are saved only once both name and password are present.
void CConnectionView::RunLogonDialogLoop() {
  for (;;) {
    CString strUser = m_account.strUserName;
    CString strPassword = m_kernel.GetAccountPassword();
    // The dialog's OK has already started the logon with what was entered.
    if (!m_window.RunLogonDialog(strUser, strPassword)) return;
    m_account.strUserName = strUser;
    m_kernel.SetAccountPassword(strPassword);
    // The local copy is emptied once the kernel has the password, so it is not held while the
    // message box below waits; the check asks the kernel instead.
    strPassword.Empty();
    const bool bNoName = m_account.strUserName.IsEmpty();
    const bool bNoPassword = m_kernel.GetAccountPassword().IsEmpty();
    if (!bNoName && !bNoPassword) break;
    const uint32_t nText = bNoName && bNoPassword ? kTextBothMissing : bNoName ? kTextNameMissing : kTextPasswordMissing;
    m_window.MessageBox(m_texts.Load(nText), CString(), eIconInformation);
  }
  m_kernel.SaveSettings();
}

void CConnectionView::RefreshWindowTitle() {
  if (m_kernel.IsLoggedOn()) UpdateWindowTitle();
}

// Builds "product - user" and adds the caller ID in brackets when there is one to show. An ID of
// 4930 gives " (+4930)", while +4930 keeps its own plus sign. The profile must be filled before
// this runs, since the user name and the own numbers come from it.
void CConnectionView::UpdateWindowTitle() {
  const CString strCurrent = m_window.GetWindowTitle();
  const CContact& profile = m_account.ownProfile;
  CString strTitle;
  strTitle.Format("%s - %s", m_strProductName.GetString(), profile.m_strUserName.GetString());
  CString strId = m_kernel.GetCallerIdForCalls();
  const CString strRestricted = m_texts.Load(kTextPresentationRestricted);
  // An ID that is not one of the user's own numbers is replaced: the restricted text by nothing,
  // so no brackets appear, and anything else by the profile's incoming number, which may itself be
  // empty.
  if (!profile.IsOwnNumber(strId)) strId = strId == strRestricted ? CString() : profile.m_strIncomingNumber;
  if (!strId.IsEmpty() && strId != strRestricted)
    strTitle.AppendFormat(strId[0] == '+' ? " (%s)" : " (+%s)", strId.GetString());
  // The window is touched only when the text differs, so repeated calls with unchanged data leave
  // the title alone.
  if (strTitle != strCurrent) m_window.SetWindowTitle(strTitle);
}
