/*
 * Fills the options sheet with copies, lets the user edit them and, on OK, carries the values back
 * into the window's settings and through the host into the user's options. Settings are taken over
 * field by field, and a side effect follows the fields it depends on. Those that are costly or
 * reach outside, such as a new logon or the Run entry, happen only when their value really
 * changed. Saving comes last, when both sets of values are complete.
 */
#include "mainwnd/options_exchange.h"

namespace {
constexpr int32_t kPortChangedReason = 2;
}

bool ExchangeOptions(TMainSettings& settings, const CContact& ownProfile, bool bSpeakerPhone,
                     IOptionsHost& host) {
  TOptionsSheetValues values;
  values.settings = settings;
  values.nKeepChatHistory = host.GetKeepChatHistory() ? 1 : 0;
  values.nAssociate = host.IsCalltoProtocolRegistered() ? 1 : 0;
  values.user = host.GetUserOptions();
  // Two equal copies: the sheet edits one, and the other shows afterwards whether the user changed
  // anything.
  values.ownProfileUntouched.Assign(ownProfile);
  values.ownProfile.Assign(ownProfile);
  // Up to here only copies were filled, so a cancelled sheet leaves the settings and the host's
  // values as they were.
  if (!host.RunOptionsSheet(values)) return false;
  const TMainSettings& edited = values.settings;

  settings.m_nAwayMinutes = edited.m_nAwayMinutes;
  settings.m_nNotAvailableMinutes = edited.m_nNotAvailableMinutes;
  settings.m_nAllowCalls = edited.m_nAllowCalls;
  settings.m_nAllowChats = edited.m_nAllowChats;
  host.SetKeepChatHistory(values.nKeepChatHistory != 0);
  settings.m_nNotifyAuthorizesMe = edited.m_nNotifyAuthorizesMe;
  settings.m_nNotifyCallMe = edited.m_nNotifyCallMe;
  settings.m_nNotifyComesOnline = edited.m_nNotifyComesOnline;
  settings.m_bShowOnIncomingCall = edited.m_bShowOnIncomingCall;
  settings.m_bShowOnOutgoingCall = edited.m_bShowOnOutgoingCall;
  settings.m_bHideOnConnection = edited.m_bHideOnConnection;
  settings.m_bShowOnError = edited.m_bShowOnError;
  settings.m_bOnTopWhenConnected = edited.m_bOnTopWhenConnected;
  if (!settings.m_bOnTopWhenConnected) host.DropTopMost();

  settings.m_strInputDevice = edited.m_strInputDevice;
  settings.m_strOutputDevice = edited.m_strOutputDevice;
  settings.m_strRingDevice = edited.m_strRingDevice;
  settings.m_strInputDeviceSP = edited.m_strInputDeviceSP;
  settings.m_strOutputDeviceSP = edited.m_strOutputDeviceSP;
  settings.m_nAutoVolumeControl = edited.m_nAutoVolumeControl;
  settings.m_nPcSpeaker = edited.m_nPcSpeaker;
  settings.m_bHotKeysEnabled = edited.m_bHotKeysEnabled;
  // Without the tables on the page the edited hot keys mean nothing, and the present ones are
  // kept.
  if (values.bHotKeyTables)
    for (int i = 0; i < kHotKeyCount; ++i) settings.m_HotKeys[i] = edited.m_HotKeys[i];
  // Must follow the copying above, so that the host registers with the new switch and keys in
  // place.
  host.RegisterHotKeys();

  settings.m_nAlternatives = edited.m_nAlternatives;
  settings.m_nDetection = edited.m_nDetection;
  settings.m_nPort = edited.m_nPort;
  settings.m_nSpeed = edited.m_nSpeed;
  // Read again, as the sheet has run since the first read. The edited fields are laid over this
  // fresh copy group by group.
  TUserOptionValues user = host.GetUserOptions();
  user.bProxyAuthentication = values.user.bProxyAuthentication;
  user.strProxyUserName = values.user.strProxyUserName;
  user.strProxyPassword = values.user.strProxyPassword;
  host.SetConnectionSpeed(settings.m_nSpeed);

  // A changed fixed port takes effect with a new logon.
  const bool bPortSwitched = edited.m_nUsePortSetting != settings.m_nUsePortSetting;
  // A different port number counts only while the fixed port is on before and after. Going from
  // 5000 to 6000 with it on means a new logon; with it off both times the number is not even taken
  // over.
  const bool bPortMoved = edited.m_nUsePortSetting != 0 && settings.m_nUsePortSetting != 0 &&
                          edited.m_nOwnerPort != settings.m_nOwnerPort;
  if (bPortSwitched || bPortMoved) {
    settings.m_nUsePortSetting = edited.m_nUsePortSetting;
    settings.m_nOwnerPort = edited.m_nOwnerPort;
    // The port is set before the logoff and logon, so the new session finds it; -1 lets go of the
    // fixed one.
    host.SetLocalPort(settings.m_nUsePortSetting != 0 ? settings.m_nOwnerPort : -1);
    host.Logoff(kPortChangedReason, "Port settings changed in the options screen");
    host.SetSmsFreeTrialMode(true);
    host.Logon(settings.m_strUserName);
  }

  settings.m_nChatPopup = edited.m_nChatPopup;
  settings.m_nChatShowTime = edited.m_nChatShowTime;
  settings.m_nOtherAssociate = values.nAssociate;
  // Asks the system anew, since the link may have changed while the sheet was open. The setting
  // follows the outcome and not the wish: if registering fails it becomes 0, and if removing fails
  // it stays 1.
  const bool bRegistered = host.IsCalltoProtocolRegistered();
  if (values.nAssociate != 0 && !bRegistered)
    settings.m_nOtherAssociate = host.RegisterCalltoProtocol(true) ? 1 : 0;
  else if (values.nAssociate == 0 && bRegistered)
    settings.m_nOtherAssociate = host.RegisterCalltoProtocol(false) ? 0 : 1;
  settings.m_nOtherWinamp = edited.m_nOtherWinamp;
  // The Run entry is touched only on a change, so an unrelated OK leaves it alone.
  if (edited.m_nStartupOnWindows != settings.m_nStartupOnWindows) {
    settings.m_nStartupOnWindows = edited.m_nStartupOnWindows;
    host.SetRunAtWindowsStart(settings.m_nStartupOnWindows != 0);
  }
  settings.m_nStartupUpdates = edited.m_nStartupUpdates;
  settings.m_nChatStyle = edited.m_nChatStyle;
  if (edited.m_nAutoPhonebook != settings.m_nAutoPhonebook) {
    settings.m_nAutoPhonebook = edited.m_nAutoPhonebook;
    host.SetAutoPhonebook(settings.m_nAutoPhonebook != 0);
  }

  user.bShowMostUsed = values.user.bShowMostUsed;
  user.nMaxMostUsed = values.user.nMaxMostUsed;
  // The most-used and proxy values go to the host now; the voicemail fields still hold what the
  // host had and follow in the second call below.
  host.SetUserOptions(user);
  host.ShowMostUsedGroup(user.bShowMostUsed, user.nMaxMostUsed);
  host.RefreshMostUsedSoon();

  CContact profile;
  profile.Assign(ownProfile);
  // An unedited profile is sent on as ownProfile stands now, not as the copy made before the sheet
  // ran. The comparison further down then finds no difference, and nothing goes to the server.
  if (values.ownProfile != values.ownProfileUntouched) profile.Assign(values.ownProfile);

  settings.m_bAllowMultiCalls = edited.m_bAllowMultiCalls;
  // Needs the device names taken over above; the speakerphone has a pair of its own.
  if (bSpeakerPhone)
    host.UseAudioDevices(settings.m_strInputDeviceSP, settings.m_strOutputDeviceSP, true);
  else
    host.UseAudioDevices(settings.m_strInputDevice, settings.m_strOutputDevice, false);

  user.bVoicemailEnabled = values.user.bVoicemailEnabled;
  user.nVoicemailDelay = values.user.nVoicemailDelay;
  user.bVoicemailNotifyBySms = values.user.bVoicemailNotifyBySms;
  user.strVoicemailNotifyNumbers = values.user.strVoicemailNotifyNumbers;
  user.bVoicemailRemotePlayback = values.user.bVoicemailRemotePlayback;
  user.strVoicemailRemoteNumbers = values.user.strVoicemailRemoteNumbers;
  user.bVoicemailCustomWelcome = values.user.bVoicemailCustomWelcome;
  host.SetUserOptions(user);
  host.RefreshTitle();
  if (profile != ownProfile) host.SendUserInfo(profile);
  // Saving follows the last SetUserOptions, so that the voicemail values are in what is saved.
  host.SaveUserSettings();
  host.SaveSettings();
  return true;
}
