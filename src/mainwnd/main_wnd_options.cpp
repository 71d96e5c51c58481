// The Options commands: the options sheet filled from the window's
// settings and the user's, and what its OK changes.
#include "afx/afxwinapp.h"
#include "base/usersettings.h"
#include "dialogs/chat_history.h"
#include "kernel/kernel.h"
#include "kernel/system_services.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/main_wnd_calls.h"
#include "mainwnd/options_exchange.h"
#include "mainwnd/timer_rules.h"
#include "mainwndres.h"
#include "options/kernel_connection_status.h"
#include "options/options_sheet.h"
#include "pages/main_window_pages.h"

#include <memory>

namespace {

// The callback number of phone-to-phone calls, kept per user in the profile.
const char kCallbackSectionPrefix[] = "Click2Call\\";
const char kCallbackEntry[] = "Cli";

// One value between a page's member and the window's: into the page when
// filling the sheet, back from it after OK. Check boxes hold 0 or 1.
struct TSheetExchange {
  bool bTake;
  void Pass(int& nPage, int32_t& nValue) const { bTake ? void(nValue = nPage) : void(nPage = nValue); }
  void Pass(int& nPage, bool& bValue) const { bTake ? void(bValue = nPage != 0) : void(nPage = bValue ? 1 : 0); }
  void Pass(int& nPage, uint8_t& nFlag) const { bTake ? void(nFlag = nPage == 1 ? 1 : 0) : void(nPage = nFlag ? 1 : 0); }
  void Pass(CString& strPage, CString& strValue) const { bTake ? void(strValue = strPage) : void(strPage = strValue); }
  void Pass(unsigned short& nPage, uint32_t& nValue) const {
    bTake ? void(nValue = nPage) : void(nPage = static_cast<unsigned short>(nValue));
  }
};

// The pages' members and the values the window hands over, one way or the
// other.
void ExchangeSheet(const TSheetExchange& x, TOptionsSheetValues& values, COptionsSheetV2& sheet) {
  TMainSettings& s = values.settings;
  x.Pass(sheet.m_pageGeneral.m_nAwayMinutes, s.m_nAwayMinutes);
  x.Pass(sheet.m_pageGeneral.m_nNotAvailableMinutes, s.m_nNotAvailableMinutes);

  x.Pass(sheet.m_pagePrivacy.m_nAllowCalls, s.m_nAllowCalls);
  x.Pass(sheet.m_pagePrivacy.m_nAllowChats, s.m_nAllowChats);
  x.Pass(sheet.m_pagePrivacy.m_nKeepChatHistory, values.nKeepChatHistory);

  COptionsPageNotfications& notify = sheet.m_pageNotifications;
  x.Pass(notify.m_nComesOnline, s.m_nNotifyComesOnline);
  x.Pass(notify.m_nCallsMe, s.m_nNotifyCallMe);
  x.Pass(notify.m_nAuthorizesMe, s.m_nNotifyAuthorizesMe);
  x.Pass(notify.m_nShowOnIncomingCall, s.m_bShowOnIncomingCall);
  x.Pass(notify.m_nShowOnOutgoingCall, s.m_bShowOnOutgoingCall);
  x.Pass(notify.m_nShowOnError, s.m_bShowOnError);
  x.Pass(notify.m_nHideOnConnection, s.m_bHideOnConnection);
  x.Pass(notify.m_nOnTopWhenConnected, s.m_bOnTopWhenConnected);

  COptionsPageSoundDevices& sound = sheet.m_pageSoundDevices;
  x.Pass(sound.m_strInput, s.m_strInputDevice);
  x.Pass(sound.m_strOutput, s.m_strOutputDevice);
  x.Pass(sound.m_strRing, s.m_strRingDevice);
  x.Pass(sound.m_strInputSP, s.m_strInputDeviceSP);
  x.Pass(sound.m_strOutputSP, s.m_strOutputDeviceSP);
  x.Pass(sound.m_nRingPcSpeaker, s.m_nPcSpeaker);
  x.Pass(sound.m_nAutoVolume, s.m_nAutoVolumeControl);

  COptionsPageHotKeys& keys = sheet.m_pageHotKeys;
  x.Pass(keys.m_nEnabled, s.m_bHotKeysEnabled);
  for (int i = 0; i < kHotKeyCount; ++i) {
    x.Pass(keys.m_anKeyEnabled[i], s.m_HotKeys[i].Enabled);
    x.Pass(keys.m_anVirtualKey[i], s.m_HotKeys[i].VKCode);
    x.Pass(keys.m_anModifiers[i], s.m_HotKeys[i].Modifiers);
  }

  COptionsPageConnection& connection = sheet.m_pageConnection;
  x.Pass(connection.m_nSpeed, s.m_nSpeed);
  x.Pass(connection.m_nUseOwnPort, s.m_nUsePortSetting);
  x.Pass(connection.m_nOwnPort, s.m_nOwnerPort);
  x.Pass(connection.m_nAlternatives, s.m_nAlternatives);
  x.Pass(connection.m_nProxyDetection, s.m_nDetection);
  x.Pass(connection.m_nProxyPort, s.m_nPort);
  x.Pass(connection.m_nProxyAuthentication, values.user.bProxyAuthentication);
  x.Pass(connection.m_strProxyUser, values.user.strProxyUserName);
  x.Pass(connection.m_strProxyPassword, values.user.strProxyPassword);

  COptionsPageAdvanced& advanced = sheet.m_pageAdvanced;
  x.Pass(advanced.m_nStartWithWindows, s.m_nStartupOnWindows);
  x.Pass(advanced.m_nCheckForUpdates, s.m_nStartupUpdates);
  x.Pass(advanced.m_nAssociateCallto, values.nAssociate);
  x.Pass(advanced.m_nAutoPhonebook, s.m_nAutoPhonebook);
  x.Pass(advanced.m_nShowMostUsed, values.user.bShowMostUsed);
  x.Pass(advanced.m_nMostUsedSize, values.user.nMaxMostUsed);
  x.Pass(advanced.m_nChatStyle, s.m_nChatStyle);
  x.Pass(advanced.m_nChatShowTime, s.m_nChatShowTime);
  x.Pass(advanced.m_nChatPopup, s.m_nChatPopup);
  x.Pass(advanced.m_nWinampPause, s.m_nOtherWinamp);

  // The call settings edit a copy of the own profile; the window compares it
  // with the untouched one and sends it only when it changed.
  COptionsPageCallSettings& calls = sheet.m_pageCallSettings;
  x.Pass(calls.m_nForwardMode, values.ownProfile.m_nForwardValue);
  x.Pass(calls.m_nForwardFlag, values.ownProfile.m_abForwardFlags[0]);
  x.Pass(calls.m_strForwardDestination, values.ownProfile.m_astrForwardNumbers[0]);
  x.Pass(calls.m_strAreaCode, values.ownProfile.m_strAreaCode);
  x.Pass(calls.m_nAllowSecondCall, s.m_bAllowMultiCalls);
}

// The own profile's values the call settings page edits.
TOwnCallSettings OwnCallSettings(const CContact& profile) {
  TOwnCallSettings own;
  own.nForwardMode = profile.m_nForwardValue;
  own.nForwardFlag = profile.m_abForwardFlags[0] ? 1 : 0;
  own.strForwardDestination = profile.m_astrForwardNumbers[0];
  own.strAreaCode = profile.m_strAreaCode;
  return own;
}

class CWindowOptionsHost : public IOptionsHost {
 public:
  explicit CWindowOptionsHost(CPhonaroDlg& window, CKernel* pKernel, IMainSettingsHost& settingsHost,
                              const CContact& ownProfile)
      : m_window(window), m_pKernel(pKernel), m_settingsHost(settingsHost), m_ownProfile(ownProfile) {
    // Logged off, the most-used list has its default size, which the sheet
    // accepts on OK.
    m_user.nMaxMostUsed = COptionsPageAdvanced::kMaxMostUsed;
  }

  bool RunOptionsSheet(TOptionsSheetValues& values) override {
    COptionsSheetV2 sheet(&m_window);
    sheet.m_bAllowCustomCallerId = m_pKernel && m_pKernel->GetWebConfig().GetAllowCustomCallerId();
    // The General and caller-ID pages' links run the window's edit-profile
    // command over the open sheet.
    sheet.m_pageGeneral.m_fnEditProfile = [this] { m_window.SendMessage(WM_COMMAND, ID_PERSONAL_PROFILE); };
    sheet.m_pageCallerId.m_fnEditProfile = sheet.m_pageGeneral.m_fnEditProfile;
    // The connection page follows the kernel's link while it is open.
    std::unique_ptr<CKernelConnectionStatus> pStatus;
    if (m_pKernel) pStatus = std::make_unique<CKernelConnectionStatus>(*m_pKernel);
    sheet.m_pageConnection.m_pStatusSource = pStatus.get();
    // The call settings edit forwarding only while logged on, and a logon
    // brings the profile the server keeps.
    CKernelConnectionStatus* pLink = pStatus.get();
    sheet.m_pageCallSettings.m_pStatusSource = pLink;
    sheet.m_pageCallSettings.m_fnOwnProfile = [this] { return OwnCallSettings(m_ownProfile); };
    sheet.m_pageCallSettings.m_fnWebPageUrl = m_window.Services().pfnWebPageUrl;
    ExchangeSheet(TSheetExchange{false}, values, sheet);
    CWinApp* pApp = AfxGetApp();
    const CString strCallbackSection = kCallbackSectionPrefix + values.settings.m_strUserName;
    if (pApp) sheet.m_pageCallSettings.m_strCallbackNumber = pApp->GetProfileString(strCallbackSection, kCallbackEntry, "");
    // The privacy page clears the chat histories the account keeps in its
    // own data folder; without one it offers no clearing.
    TChatHistoryServices history;
    history.fnDataFolder = GetKernelDataFolder;
    if (!GetAppDataSubfolder(history, values.settings.m_strUserName, sheet.m_pagePrivacy.m_strDataFolder))
      sheet.m_pagePrivacy.m_strDataFolder.Empty();
    if (sheet.DoModal() != IDOK) return false;
    // The page's values go into the own profile as it is now: a logon
    // while the sheet was open brought the server's.
    values.ownProfileUntouched.Assign(m_ownProfile);
    values.ownProfile.Assign(m_ownProfile);
    ExchangeSheet(TSheetExchange{true}, values, sheet);
    if (pApp) pApp->WriteProfileString(strCallbackSection, kCallbackEntry, sheet.m_pageCallSettings.m_strCallbackNumber);
    // The direct-call page offers the callback number it now finds.
    if (CMainWindowPages* pPages = m_window.Pages())
      if (pPages->DirectCall().GetSafeHwnd()) pPages->DirectCall().EnableInput(m_pKernel && m_pKernel->IsLoggedOn());
    return true;
  }
  bool GetKeepChatHistory() override { return m_settingsHost.GetKeepChatHistory(); }
  void SetKeepChatHistory(bool bKeep) override { m_settingsHost.SetKeepChatHistory(bKeep); }
  // The proxy's log-on and the most-used list are the logged-on user's
  // values; the settings keep the proxy password enciphered.
  TUserOptionValues GetUserOptions() override {
    const CString strUserName = LoggedOnUserName();
    if (strUserName.IsEmpty()) return m_user;
    // The settings take the kernel's lock, as the kernel's own readers do.
    CUserSettings settings(m_pKernel->GetLock());
    if (settings.Load(strUserName)) {
      m_user.bProxyAuthentication = settings.GetProxyAuthentication();
      m_user.strProxyUserName = settings.GetProxyUsername();
      m_user.strProxyPassword = settings.GetProxyPassword();
      m_user.bShowMostUsed = settings.GetShowMostUsedContactList();
      m_user.nMaxMostUsed = settings.GetMaxMostUsedContactListItems();
    }
    return m_user;
  }
  void SetUserOptions(const TUserOptionValues& values) override { m_user = values; }
  void SaveUserSettings() override {
    const CString strUserName = LoggedOnUserName();
    if (strUserName.IsEmpty()) return;
    // The settings take the kernel's lock, as the kernel's own readers do.
    CUserSettings settings(m_pKernel->GetLock());
    if (!settings.Load(strUserName)) return;
    settings.SetProxyAuthentication(m_user.bProxyAuthentication);
    settings.SetProxyUsername(m_user.strProxyUserName);
    settings.SetProxyPassword(m_user.strProxyPassword);
    settings.SetShowMostUsedContactList(m_user.bShowMostUsed);
    settings.SetMaxMostUsedContactListItems(m_user.nMaxMostUsed);
    settings.Save();
  }
  void DropTopMost() override {
    m_window.SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  }
  void RegisterHotKeys() override { m_window.RegisterHotKeys(); }
  void SetConnectionSpeed(int32_t nSpeed) override {
    if (m_pKernel) m_pKernel->SetConnectionSpeed(nSpeed);
  }
  void SetLocalPort(int32_t nPort) override {
    if (m_pKernel) m_pKernel->GetTransport().SetLocalPort(nPort);
  }
  void Logoff(int32_t nReason, const CString& strText) override {
    if (!m_pKernel) return;
    TCodeText reason;
    reason.nCode = nReason;
    reason.strText = strText;
    m_pKernel->Logoff(reason);
  }
  void SetSmsFreeTrialMode(bool bOn) override { m_window.SetSmsFreeTrialMode(bOn); }
  void Logon(const CString& strUserName) override {
    if (!m_pKernel) return;
    CString strPassword = m_window.GetAccountPassword();
    m_pKernel->Logon(strUserName, strPassword);
  }
  bool IsCalltoProtocolRegistered() override { return m_settingsHost.IsCalltoProtocolRegistered(); }
  bool RegisterCalltoProtocol(bool bRegister) override { return m_settingsHost.RegisterCalltoProtocol(bRegister); }
  void SetRunAtWindowsStart(bool bOn) override { m_settingsHost.SetRunAtWindowsStart(bOn); }
  void SetAutoPhonebook(bool bOn) override { m_settingsHost.SetAutoPhonebook(bOn); }
  void ShowMostUsedGroup(bool bShow, int32_t nMax) override {
    CMainWindowPages* pPages = m_window.Pages();
    if (pPages && pPages->Contacts().GetSafeHwnd()) pPages->Contacts().ShowMostUsed(bShow, nMax);
  }
  void RefreshMostUsedSoon() override { m_window.SetTimer(MainTimers::eMostUsedAgain, 100); }
  void UseAudioDevices(const CString& strInput, const CString& strOutput, bool) override {
    if (m_pKernel) m_pKernel->ChangeAudioDevices(strInput, strOutput);
  }
  void RefreshTitle() override {
    if (CMainWndCallParts* pParts = m_window.CallParts()) pParts->RefreshWindowTitle();
  }
  void SendUserInfo(CContact& profile) override {
    if (m_pKernel) m_pKernel->SendUserInfo(profile);
  }
  void SaveSettings() override { m_window.SaveSettings(); }

 private:
  // Empty logged off: there is no user's key to read or write.
  CString LoggedOnUserName() { return m_pKernel ? m_pKernel->GetUserName() : CString(); }

  CPhonaroDlg& m_window;
  CKernel* m_pKernel;
  IMainSettingsHost& m_settingsHost;
  const CContact& m_ownProfile;
  TUserOptionValues m_user;
};

}  // namespace

void CPhonaroDlg::ShowOptions(int) {
  // The sheet edits the account's own profile, the one the server sent.
  CContact noProfile;
  const CContact& ownProfile = m_pCallParts ? m_pCallParts->Account().ownProfile : noProfile;
  CWindowOptionsHost host(*this, m_pKernel, *m_services.pSettingsHost, ownProfile);
  ExchangeOptions(m_settings, ownProfile, m_bSpeakerPhone, host);
}

void CPhonaroDlg::OnOptions() { ShowOptions(-1); }
