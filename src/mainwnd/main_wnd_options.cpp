// The Options commands: the options sheet filled from the window's
// settings and the user's, and what its OK changes.
#include "afx/afxwinapp.h"
#include "kernel/kernel.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/options_exchange.h"
#include "mainwnd/timer_rules.h"
#include "options/options_sheet.h"

namespace {

// The callback number of phone-to-phone calls, kept per user in the profile.
const char kCallbackSectionPrefix[] = "Click2Call\\";
const char kCallbackEntry[] = "Cli";

// The pages' members from the values the window hands over.
void FillSheet(const TOptionsSheetValues& values, COptionsSheetV2& sheet) {
  const TMainSettings& s = values.settings;
  sheet.m_pageGeneral.m_nAwayMinutes = s.m_nAwayMinutes;
  sheet.m_pageGeneral.m_nNotAvailableMinutes = s.m_nNotAvailableMinutes;

  sheet.m_pagePrivacy.m_nAllowCalls = s.m_nAllowCalls;
  sheet.m_pagePrivacy.m_nAllowChats = s.m_nAllowChats;
  sheet.m_pagePrivacy.m_nKeepChatHistory = values.nKeepChatHistory;

  COptionsPageNotfications& notify = sheet.m_pageNotifications;
  notify.m_nComesOnline = s.m_nNotifyComesOnline;
  notify.m_nCallsMe = s.m_nNotifyCallMe;
  notify.m_nAuthorizesMe = s.m_nNotifyAuthorizesMe;
  notify.m_nShowOnIncomingCall = s.m_bShowOnIncomingCall ? 1 : 0;
  notify.m_nShowOnOutgoingCall = s.m_bShowOnOutgoingCall ? 1 : 0;
  notify.m_nShowOnError = s.m_bShowOnError ? 1 : 0;
  notify.m_nHideOnConnection = s.m_bHideOnConnection ? 1 : 0;
  notify.m_nOnTopWhenConnected = s.m_bOnTopWhenConnected ? 1 : 0;

  COptionsPageSoundDevices& sound = sheet.m_pageSoundDevices;
  sound.m_strInput = s.m_strInputDevice;
  sound.m_strOutput = s.m_strOutputDevice;
  sound.m_strRing = s.m_strRingDevice;
  sound.m_strInputSP = s.m_strInputDeviceSP;
  sound.m_strOutputSP = s.m_strOutputDeviceSP;
  sound.m_nRingPcSpeaker = s.m_nPcSpeaker;
  sound.m_nAutoVolume = s.m_nAutoVolumeControl;

  COptionsPageHotKeys& keys = sheet.m_pageHotKeys;
  keys.m_nEnabled = s.m_bHotKeysEnabled ? 1 : 0;
  for (int i = 0; i < kHotKeyCount; ++i) {
    keys.m_anKeyEnabled[i] = s.m_HotKeys[i].Enabled ? 1 : 0;
    keys.m_anVirtualKey[i] = static_cast<unsigned short>(s.m_HotKeys[i].VKCode);
    keys.m_anModifiers[i] = static_cast<unsigned short>(s.m_HotKeys[i].Modifiers);
  }

  COptionsPageConnection& connection = sheet.m_pageConnection;
  connection.m_nSpeed = s.m_nSpeed;
  connection.m_nUseOwnPort = s.m_nUsePortSetting;
  connection.m_nOwnPort = s.m_nOwnerPort;
  connection.m_nAlternatives = s.m_nAlternatives;
  connection.m_nProxyDetection = s.m_nDetection;
  connection.m_nProxyPort = s.m_nPort;
  connection.m_nProxyAuthentication = values.user.bProxyAuthentication ? 1 : 0;
  connection.m_strProxyUser = values.user.strProxyUserName;
  connection.m_strProxyPassword = values.user.strProxyPassword;

  COptionsPageAdvanced& advanced = sheet.m_pageAdvanced;
  advanced.m_nStartWithWindows = s.m_nStartupOnWindows;
  advanced.m_nCheckForUpdates = s.m_nStartupUpdates;
  advanced.m_nAssociateCallto = values.nAssociate;
  advanced.m_nAutoPhonebook = s.m_nAutoPhonebook;
  advanced.m_nShowMostUsed = values.user.bShowMostUsed ? 1 : 0;
  advanced.m_nMostUsedSize = values.user.nMaxMostUsed;
  advanced.m_nChatStyle = s.m_nChatStyle;
  advanced.m_nChatShowTime = s.m_nChatShowTime;
  advanced.m_nChatPopup = s.m_nChatPopup;
  advanced.m_nWinampPause = s.m_nOtherWinamp;

  COptionsPageCallSettings& calls = sheet.m_pageCallSettings;
  calls.m_nForwardMode = values.ownProfile.m_nForwardValue;
  calls.m_nForwardFlag = values.ownProfile.m_abForwardFlags[0] ? 1 : 0;
  calls.m_strForwardDestination = values.ownProfile.m_astrForwardNumbers[0];
  calls.m_strAreaCode = values.ownProfile.m_strAreaCode;
  calls.m_nAllowSecondCall = s.m_bAllowMultiCalls ? 1 : 0;
}

// The edited members back into the values, after OK.
void TakeSheet(const COptionsSheetV2& sheet, TOptionsSheetValues& values) {
  TMainSettings& s = values.settings;
  s.m_nAwayMinutes = sheet.m_pageGeneral.m_nAwayMinutes;
  s.m_nNotAvailableMinutes = sheet.m_pageGeneral.m_nNotAvailableMinutes;

  s.m_nAllowCalls = sheet.m_pagePrivacy.m_nAllowCalls;
  s.m_nAllowChats = sheet.m_pagePrivacy.m_nAllowChats;
  values.nKeepChatHistory = sheet.m_pagePrivacy.m_nKeepChatHistory;

  const COptionsPageNotfications& notify = sheet.m_pageNotifications;
  s.m_nNotifyComesOnline = notify.m_nComesOnline;
  s.m_nNotifyCallMe = notify.m_nCallsMe;
  s.m_nNotifyAuthorizesMe = notify.m_nAuthorizesMe;
  s.m_bShowOnIncomingCall = notify.m_nShowOnIncomingCall != 0;
  s.m_bShowOnOutgoingCall = notify.m_nShowOnOutgoingCall != 0;
  s.m_bShowOnError = notify.m_nShowOnError != 0;
  s.m_bHideOnConnection = notify.m_nHideOnConnection != 0;
  s.m_bOnTopWhenConnected = notify.m_nOnTopWhenConnected != 0;

  const COptionsPageSoundDevices& sound = sheet.m_pageSoundDevices;
  s.m_strInputDevice = sound.m_strInput;
  s.m_strOutputDevice = sound.m_strOutput;
  s.m_strRingDevice = sound.m_strRing;
  s.m_strInputDeviceSP = sound.m_strInputSP;
  s.m_strOutputDeviceSP = sound.m_strOutputSP;
  s.m_nPcSpeaker = sound.m_nRingPcSpeaker;
  s.m_nAutoVolumeControl = sound.m_nAutoVolume;

  const COptionsPageHotKeys& keys = sheet.m_pageHotKeys;
  s.m_bHotKeysEnabled = keys.m_nEnabled != 0;
  for (int i = 0; i < kHotKeyCount; ++i) {
    s.m_HotKeys[i].Enabled = keys.m_anKeyEnabled[i] != 0;
    s.m_HotKeys[i].VKCode = keys.m_anVirtualKey[i];
    s.m_HotKeys[i].Modifiers = keys.m_anModifiers[i];
  }

  const COptionsPageConnection& connection = sheet.m_pageConnection;
  s.m_nSpeed = connection.m_nSpeed;
  s.m_nUsePortSetting = connection.m_nUseOwnPort;
  s.m_nOwnerPort = connection.m_nOwnPort;
  s.m_nAlternatives = connection.m_nAlternatives;
  s.m_nDetection = connection.m_nProxyDetection;
  s.m_nPort = connection.m_nProxyPort;
  values.user.bProxyAuthentication = connection.m_nProxyAuthentication != 0;
  values.user.strProxyUserName = connection.m_strProxyUser;
  values.user.strProxyPassword = connection.m_strProxyPassword;

  const COptionsPageAdvanced& advanced = sheet.m_pageAdvanced;
  s.m_nStartupOnWindows = advanced.m_nStartWithWindows;
  s.m_nStartupUpdates = advanced.m_nCheckForUpdates;
  values.nAssociate = advanced.m_nAssociateCallto;
  s.m_nAutoPhonebook = advanced.m_nAutoPhonebook;
  values.user.bShowMostUsed = advanced.m_nShowMostUsed != 0;
  values.user.nMaxMostUsed = advanced.m_nMostUsedSize;
  s.m_nChatStyle = advanced.m_nChatStyle;
  s.m_nChatShowTime = advanced.m_nChatShowTime;
  s.m_nChatPopup = advanced.m_nChatPopup;
  s.m_nOtherWinamp = advanced.m_nWinampPause;

  // The call settings edit a copy of the own profile; the window compares it
  // with the untouched one and sends it only when it changed.
  const COptionsPageCallSettings& calls = sheet.m_pageCallSettings;
  values.ownProfile.m_nForwardValue = calls.m_nForwardMode;
  values.ownProfile.m_abForwardFlags[0] = calls.m_nForwardFlag == 1 ? 1 : 0;
  values.ownProfile.m_astrForwardNumbers[0] = calls.m_strForwardDestination;
  values.ownProfile.m_strAreaCode = calls.m_strAreaCode;
  s.m_bAllowMultiCalls = calls.m_nAllowSecondCall != 0;
}

class CWindowOptionsHost : public IOptionsHost {
 public:
  explicit CWindowOptionsHost(CPhonaroDlg& window, CKernel* pKernel, IMainSettingsHost& settingsHost)
      : m_window(window), m_pKernel(pKernel), m_settingsHost(settingsHost) {
    // Until the per-user settings are kept, the most-used list has its
    // default size, which the sheet accepts on OK.
    m_user.nMaxMostUsed = COptionsPageAdvanced::kMaxMostUsed;
  }

  bool RunOptionsSheet(TOptionsSheetValues& values) override {
    COptionsSheetV2 sheet(&m_window);
    sheet.m_bAllowCustomCallerId = m_pKernel && m_pKernel->GetWebConfig().GetAllowCustomCallerId();
    FillSheet(values, sheet);
    CWinApp* pApp = AfxGetApp();
    const CString strCallbackSection = kCallbackSectionPrefix + values.settings.m_strUserName;
    if (pApp) sheet.m_pageCallSettings.m_strCallbackNumber = pApp->GetProfileString(strCallbackSection, kCallbackEntry, "");
    if (sheet.DoModal() != IDOK) return false;
    TakeSheet(sheet, values);
    if (pApp) pApp->WriteProfileString(strCallbackSection, kCallbackEntry, sheet.m_pageCallSettings.m_strCallbackNumber);
    return true;
  }
  bool GetKeepChatHistory() override { return m_settingsHost.GetKeepChatHistory(); }
  void SetKeepChatHistory(bool bKeep) override { m_settingsHost.SetKeepChatHistory(bKeep); }
  TUserOptionValues GetUserOptions() override { return m_user; }
  void SetUserOptions(const TUserOptionValues& values) override { m_user = values; }
  void SaveUserSettings() override {}
  void DropTopMost() override {
    m_window.SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  }
  void RegisterHotKeys() override { m_window.RegisterHotKeys(); }
  void SetConnectionSpeed(int32_t nSpeed) override {
    if (m_pKernel) m_pKernel->SetConnectionSpeed(nSpeed);
  }
  void SetLocalPort(int32_t) override {}
  void Logoff(int32_t nReason, const CString& strText) override {
    if (!m_pKernel) return;
    TCodeText reason;
    reason.nCode = nReason;
    reason.strText = strText;
    m_pKernel->Logoff(reason);
  }
  void SetSmsFreeTrialMode(bool) override {}
  void Logon(const CString& strUserName) override {
    if (!m_pKernel) return;
    CString strPassword = m_window.GetAccountPassword();
    m_pKernel->Logon(strUserName, strPassword);
  }
  bool IsCalltoProtocolRegistered() override { return m_settingsHost.IsCalltoProtocolRegistered(); }
  bool RegisterCalltoProtocol(bool bRegister) override { return m_settingsHost.RegisterCalltoProtocol(bRegister); }
  void SetRunAtWindowsStart(bool bOn) override { m_settingsHost.SetRunAtWindowsStart(bOn); }
  void SetAutoPhonebook(bool bOn) override { m_settingsHost.SetAutoPhonebook(bOn); }
  void ShowMostUsedGroup(bool, int32_t) override {}
  void RefreshMostUsedSoon() override { m_window.SetTimer(MainTimers::eMostUsedAgain, 100); }
  void UseAudioDevices(const CString& strInput, const CString& strOutput, bool) override {
    if (m_pKernel) m_pKernel->ChangeAudioDevices(strInput, strOutput);
  }
  void RefreshTitle() override {}
  void SendUserInfo(CContact& profile) override {
    if (m_pKernel) m_pKernel->SendUserInfo(profile);
  }
  void SaveSettings() override { m_window.SaveSettings(); }

 private:
  CPhonaroDlg& m_window;
  CKernel* m_pKernel;
  IMainSettingsHost& m_settingsHost;
  TUserOptionValues m_user;
};

}  // namespace

void CPhonaroDlg::ShowOptions(int) {
  CWindowOptionsHost host(*this, m_pKernel, *m_services.pSettingsHost);
  ExchangeOptions(m_settings, m_bFreeTrialSms, m_ownProfile, m_bSpeakerPhone, host);
}

void CPhonaroDlg::OnOptions() { ShowOptions(-1); }
