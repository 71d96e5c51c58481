/*
 * Loads and saves the main window's preferences by walking tables that tie a section and value
 * name to a default, a reading rule and a member. LoadSettings takes the account, the audio
 * devices, the numbers, the language and the sort method in that order, and LoadNumbers passes
 * some values on to the host as soon as they are read. SaveSettings walks the same tables, so a
 * plain number needs just a row and a member to be both loaded and saved.
 */
#include "mainwnd/main_settings.h"

namespace {

enum ERule : uint8_t {
  eBool,              // true only when the stored number is 1
  eAsStored,          // the number as it is
  eKeepChatHistory,   // a bool held by the chat history, not a member
  eWriteOnly,         // written on every save, never read
};

// An eBool row sets pbFlag, eAsStored and eWriteOnly rows set pnValue, and the eKeepChatHistory
// row leaves both null. LoadNumbers goes by the rule and SaveNumbers mostly by which pointer is
// set, so the two must agree in each row.
struct TNumberValue {
  const char* pszSection;
  const char* pszValue;
  // This default, not the member's initializer, decides when the value is missing:
  // m_bAllowMultiCalls starts true in the struct but becomes false here, as its row says 0.
  uint32_t nDefault;
  ERule eRule;
  bool TMainSettings::*pbFlag;
  int32_t TMainSettings::*pnValue;
};

using S = TMainSettings;

// In the order of loading; saving writes them in the same order.
const TNumberValue kNumberValues[] = {
    {"AudioDevices", "ShowWizard", 1, eBool, &S::m_bShowWizard, nullptr},
    {"Hotkeys", "Enabled", 1, eBool, &S::m_bHotKeysEnabled, nullptr},
    {"View", "ShowOnIncomingCall", 1, eBool, &S::m_bShowOnIncomingCall, nullptr},
    {"View", "ShowOnOutgoingCall", 1, eBool, &S::m_bShowOnOutgoingCall, nullptr},
    {"View", "HideOnConnection", 0, eBool, &S::m_bHideOnConnection, nullptr},
    {"View", "ShowOnError", 1, eBool, &S::m_bShowOnError, nullptr},
    {"View", "OnTopWhenConnected", 0, eBool, &S::m_bOnTopWhenConnected, nullptr},
    {"General", "AwayMinutes", 5, eAsStored, nullptr, &S::m_nAwayMinutes},
    {"General", "NotAvailableMinutes", 20, eAsStored, nullptr, &S::m_nNotAvailableMinutes},
    {"General", "AllowMultiCalls", 0, eBool, &S::m_bAllowMultiCalls, nullptr},
    {"Privacy", "AllowCalls", 0, eAsStored, nullptr, &S::m_nAllowCalls},
    {"Privacy", "AllowChats", 0, eAsStored, nullptr, &S::m_nAllowChats},
    {"Privacy", "KeepChatHistory", 0, eKeepChatHistory, nullptr, nullptr},
    {"Notifications", "AuthorizesMe", 1, eAsStored, nullptr, &S::m_nNotifyAuthorizesMe},
    {"Notifications", "CallMe", 1, eAsStored, nullptr, &S::m_nNotifyCallMe},
    {"Notifications", "ComesOnline", 1, eAsStored, nullptr, &S::m_nNotifyComesOnline},
};

// The position is the index into m_nSoundAlerts, so reordering these names would attach stored
// choices to other sounds.
const char* const kSoundAlertNames[kSoundAlertCount] = {"Busy",           "CallResumed",    "ContactsOnline",
                                                        "Hangup",         "ICallSomeone",   "MessageArrives",
                                                        "OnHold",         "SomebodyIsCalling"};

// Kept apart from kNumberValues because the sound alerts are loaded and saved between the two
// tables.
const TNumberValue kMiddleValues[] = {
    {"SoundDevices", "AutoVolumeControl", 1, eAsStored, nullptr, &S::m_nAutoVolumeControl},
    {"SoundDevices", "PcSpeaker", 0, eAsStored, nullptr, &S::m_nPcSpeaker},
    {"Hotkeys", "EnterWill", 0, eAsStored, nullptr, &S::m_nEnterWill},
};

struct THotKeyNames {
  const char* pszFlag;
  const char* pszCode;
  const char* pszModifiers;
  uint32_t nDefaultFlag;
  uint32_t nDefaultCode;
  uint32_t nDefaultModifiers;
};

// The row number is the index into m_HotKeys. Just the first key is enabled when nothing is
// stored.
const THotKeyNames kHotKeyNames[kHotKeyCount] = {
    {"ClipKey", "ClipboardVKCode", "ClipboardModifiers", 1, 0x7B, 0},
    {"DialKey", "DialVKCode", "DialModifiers", 0, 0x44, 6},
    {"HangupKey", "HangupVKCode", "HangupModifiers", 0, 0x48, 6},
    {"AnswerKey", "AnswerVKCode", "AnswerModifiers", 0, 0x41, 6},
    {"OffhookKey", "OffhookVKCode", "OffhookModifiers", 0, 0x4F, 6},
};

const TNumberValue kLastValues[] = {
    {"Connection", "Alternatives", 1, eAsStored, nullptr, &S::m_nAlternatives},
    {"Connection", "UsePortSetting", 0, eAsStored, nullptr, &S::m_nUsePortSetting},
    {"Connection", "UseOwnerPort", 3830, eAsStored, nullptr, &S::m_nOwnerPort},
    {"Connection", "Detection", 0, eAsStored, nullptr, &S::m_nDetection},
    {"Connection", "Port", 0, eAsStored, nullptr, &S::m_nPort},
    {"Connection", "Speed", 0, eAsStored, nullptr, &S::m_nSpeed},
    {"Advanced", "ChatPopup", 1, eAsStored, nullptr, &S::m_nChatPopup},
    {"Advanced", "ChatShowTime", 1, eAsStored, nullptr, &S::m_nChatShowTime},
    {"Advanced", "OtherAssociate", 1, eAsStored, nullptr, &S::m_nOtherAssociate},
    {"Advanced", "OtherWinamp", 0, eAsStored, nullptr, &S::m_nOtherWinamp},
    {"Advanced", "StartupOnWindows", 1, eAsStored, nullptr, &S::m_nStartupOnWindows},
    {"Advanced", "StartupUpdates", 1, eAsStored, nullptr, &S::m_nStartupUpdates},
    {"Advanced", "ChatStyle", 0, eAsStored, nullptr, &S::m_nChatStyle},
    {"Advanced", "AutoPhonebook", 1, eAsStored, nullptr, &S::m_nAutoPhonebook},
    {"Advanced", "ChatHistory", 0, eWriteOnly, nullptr, &S::m_nChatHistory},
};

// The default is put back after a failed read, so the result does not depend on what the profile
// did to nValue.
uint32_t ReadNumber(IMainProfile& profile, const char* pszSection, const char* pszValue, uint32_t nDefault) {
  uint32_t nValue = nDefault;
  if (!profile.ReadNumber(pszSection, pszValue, nValue)) nValue = nDefault;
  return nValue;
}

// Works on a lowered copy, so "USB Headset" counts as well as "headset".
bool IsHeadset(const CString& strName) {
  CString strLower = strName;
  strLower.MakeLower();
  return strLower.Find("headset") >= 0;
}

// The first device whose name does (or does not) say headset; else device 0.
CString PickDevice(const std::vector<CString>& devices, int nHeadsetWish) {
  // With the devices "Speakers" and "USB Headset", a wish of 1 gives the second and -1 the first.
  // If no name fits, or the wish is 0, the front device is taken.
  if (nHeadsetWish != 0)
    for (const CString& strName : devices)
      if (IsHeadset(strName) == (nHeadsetWish > 0)) return strName;
  // The list must not be empty here; LoadSettings checks that before it calls.
  return devices.front();
}

enum EDeviceKind : uint8_t { eWaveIn, eWaveOut };

struct TDeviceValue {
  const char* pszValue;
  CString TMainSettings::*pstrName;
  EDeviceKind eKind;
  int nHeadsetWish;  // 1 a headset, -1 not a headset, 0 device 0
};

// One table serves loading, trimming and saving. The wish matters just while a value is missing
// from the profile: once saved, the name is read back as stored.
const TDeviceValue kDeviceValues[] = {
    {"Input", &S::m_strInputDevice, eWaveIn, 1},
    {"Output", &S::m_strOutputDevice, eWaveOut, 1},
    {"InputSP", &S::m_strInputDeviceSP, eWaveIn, 1},
    {"OutputSP", &S::m_strOutputDeviceSP, eWaveOut, 0},
    {"Ring", &S::m_strRingDevice, eWaveOut, -1},
};

void LoadNumbers(TMainSettings& settings, IMainProfile& profile, IMainSettingsHost& host, const TNumberValue* pBegin,
                 const TNumberValue* pEnd) {
  for (const TNumberValue* p = pBegin; p != pEnd; ++p) {
    // A write-only row leaves its member as it was, and SaveNumbers still writes that member out.
    if (p->eRule == eWriteOnly) continue;
    const uint32_t nValue = ReadNumber(profile, p->pszSection, p->pszValue, p->nDefault);
    switch (p->eRule) {
      case eBool:
        // Any stored number but 1 reads as false, so 2 is off here, though a value taken as stored
        // would count it as on.
        settings.*(p->pbFlag) = nValue == 1;
        break;
      case eKeepChatHistory:
        // There is no member to set: the host holds this flag, and SaveNumbers asks it back with
        // GetKeepChatHistory.
        host.SetKeepChatHistory(nValue == 1);
        break;
      default:
        settings.*(p->pnValue) = int32_t(nValue);
        break;
    }
    // The side effects of the values that have them, right after the read.
    if (p->pnValue == &S::m_nSpeed) {
      // The speed is handed over even when it is the default 0. The row is recognised by its
      // member pointer, so renaming the stored value would not disturb this.
      host.SetConnectionSpeed(settings.m_nSpeed);
    } else if (p->pnValue == &S::m_nOtherAssociate) {
      // Registers just when the setting asks for it and the protocol is not yet registered. If
      // that fails the member drops to 0, and the next save stores the 0.
      if (settings.m_nOtherAssociate != 0 && !host.IsCalltoProtocolRegistered())
        settings.m_nOtherAssociate = host.RegisterCalltoProtocol(true) ? 1 : 0;
    } else if (p->pnValue == &S::m_nStartupOnWindows) {
      // Loading can switch this on but not off: a stored 0 makes no call to the host. The same
      // goes for the automatic phone book below.
      if (settings.m_nStartupOnWindows != 0) host.SetRunAtWindowsStart(true);
    } else if (p->pnValue == &S::m_nAutoPhonebook) {
      if (settings.m_nAutoPhonebook != 0) host.SetAutoPhonebook(true);
    }
  }
}

void SaveNumbers(const TMainSettings& settings, IMainProfile& profile, IMainSettingsHost& host,
                 const TNumberValue* pBegin, const TNumberValue* pEnd) {
  for (const TNumberValue* p = pBegin; p != pEnd; ++p) {
    uint32_t nValue;
    // Must be tested first: this row has neither member pointer, so falling through to the last
    // branch would use a null one.
    if (p->eRule == eKeepChatHistory)
      nValue = host.GetKeepChatHistory() ? 1 : 0;
    else if (p->pbFlag)
      nValue = settings.*(p->pbFlag) ? 1 : 0;
    else
      nValue = uint32_t(settings.*(p->pnValue));
    profile.WriteNumber(p->pszSection, p->pszValue, nValue);
  }
}

// Takes the length from the array's type, so a row added to a table is covered without a count to
// keep in step. A plain pointer does not compile here.
template <size_t N>
const TNumberValue* End(const TNumberValue (&values)[N]) {
  return values + N;
}

// The language choice of older versions: a type and a file, converted into
// the selected file once and then deleted.
void ConvertLegacyLanguage(TMainSettings& settings, IMainProfile& profile, IMainSettingsHost& host) {
  if (!profile.OpenSection("Settings")) return;
  uint32_t nType = 0;
  // Without a stored type there is nothing to convert. After the first conversion has deleted it,
  // later loads leave here.
  if (!profile.ReadNumber("Settings", "LanguageType", nType)) return;
  static const char* const kBuiltInFiles[] = {"dutch.lang", "german.lang", "french.lang"};
  // The profile holds unsigned numbers; read as signed, a stored 0xFFFFFFFF becomes the -1 tested
  // below.
  const int32_t nLanguageType = int32_t(nType);
  if (nLanguageType == -1) {
    CString strFile;
    if (!profile.ReadText("Settings", "LanguageFile", strFile)) strFile.Empty();
    settings.m_strSelectedLanguageFile = strFile;
  } else if (nLanguageType >= 1 && nLanguageType <= 3) {
    // Types count from 1 and the array from 0, so type 2 picks "german.lang". The program folder
    // already ends in a backslash.
    settings.m_strSelectedLanguageFile = host.GetProgramFolder() + kBuiltInFiles[nLanguageType - 1];
  }
  // Both values go even when the type was none of the known ones, such as 0; the selected file
  // then stays as it was loaded.
  profile.DeleteValue("Settings", "LanguageType");
  profile.DeleteValue("Settings", "LanguageFile");
}

}  // namespace

void LoadSettings(TMainSettings& settings, IMainProfile& profile, IMainSettingsHost& host) {
  // Emptied first, so that a password from an earlier load does not survive when the method below
  // is not 0 and no password is read.
  settings.m_passwordData.clear();
  if (!profile.ReadText("Accounts", "Username", settings.m_strUserName)) settings.m_strUserName.Empty();
  if (ReadNumber(profile, "Accounts", "PasswordMethod", 0) == 0) {
    if (!profile.ReadBinary("Accounts", "Password", settings.m_passwordData)) settings.m_passwordData.clear();
  }

  // A present device value is taken even when empty; a missing one is
  // replaced by a device of that kind, the list built afresh each time.
  for (const TDeviceValue& device : kDeviceValues) {
    CString strName;
    if (profile.ReadText("AudioDevices", device.pszValue, strName)) {
      settings.*(device.pstrName) = strName;
      continue;
    }
    // Asked for just when a name is missing, so a profile with all five device names causes no
    // enumeration.
    const std::vector<CString> devices =
        device.eKind == eWaveIn ? host.EnumWaveInDevices() : host.EnumWaveOutDevices();
    // With no device of that kind the member keeps what it held before the load.
    if (!devices.empty()) settings.*(device.pstrName) = PickDevice(devices, device.nHeadsetWish);
  }
  // Trims stored and picked names alike, so the next save writes them without outer spaces.
  for (const TDeviceValue& device : kDeviceValues) (settings.*(device.pstrName)).Trim();

  LoadNumbers(settings, profile, host, kNumberValues, End(kNumberValues));
  for (int i = 0; i < kSoundAlertCount; ++i)
    settings.m_nSoundAlerts[i] = int32_t(ReadNumber(profile, "SoundAlerts", kSoundAlertNames[i], 1));
  LoadNumbers(settings, profile, host, kMiddleValues, End(kMiddleValues));
  for (int i = 0; i < kHotKeyCount; ++i)
    settings.m_HotKeys[i].Enabled = ReadNumber(profile, "Hotkeys", kHotKeyNames[i].pszFlag, kHotKeyNames[i].nDefaultFlag) == 1;
  // Flags, codes and modifiers are read in three separate passes, and SaveSettings writes them in
  // the same grouping.
  for (int i = 0; i < kHotKeyCount; ++i)
    settings.m_HotKeys[i].VKCode = ReadNumber(profile, "Hotkeys", kHotKeyNames[i].pszCode, kHotKeyNames[i].nDefaultCode);
  for (int i = 0; i < kHotKeyCount; ++i)
    settings.m_HotKeys[i].Modifiers =
        ReadNumber(profile, "Hotkeys", kHotKeyNames[i].pszModifiers, kHotKeyNames[i].nDefaultModifiers);
  LoadNumbers(settings, profile, host, kLastValues, End(kLastValues));

  if (!profile.ReadText("Settings", "SelectedLanguageFile", settings.m_strSelectedLanguageFile))
    settings.m_strSelectedLanguageFile.Empty();
  if (!profile.ReadText("Settings", "CustomLanguageFile", settings.m_strCustomLanguageFile))
    settings.m_strCustomLanguageFile.Empty();
  // Has to follow the reading of SelectedLanguageFile: an old choice overrides it, and in the
  // other order the read would overwrite the converted file.
  ConvertLegacyLanguage(settings, profile, host);
  settings.m_nSortMethod = int32_t(ReadNumber(profile, "Settings", "SortMethod", 1));
}

void SaveSettings(const TMainSettings& settings, IMainProfile& profile, IMainSettingsHost& host) {
  // Writes names that were picked automatically too, so from the next load on they count as stored
  // and are no longer picked anew.
  for (const TDeviceValue& device : kDeviceValues)
    profile.WriteText("AudioDevices", device.pszValue, settings.*(device.pstrName));
  SaveNumbers(settings, profile, host, kNumberValues, End(kNumberValues));
  for (int i = 0; i < kSoundAlertCount; ++i)
    profile.WriteNumber("SoundAlerts", kSoundAlertNames[i], uint32_t(settings.m_nSoundAlerts[i]));
  SaveNumbers(settings, profile, host, kMiddleValues, End(kMiddleValues));
  for (int i = 0; i < kHotKeyCount; ++i)
    profile.WriteNumber("Hotkeys", kHotKeyNames[i].pszFlag, settings.m_HotKeys[i].Enabled ? 1 : 0);
  for (int i = 0; i < kHotKeyCount; ++i) profile.WriteNumber("Hotkeys", kHotKeyNames[i].pszCode, settings.m_HotKeys[i].VKCode);
  for (int i = 0; i < kHotKeyCount; ++i)
    profile.WriteNumber("Hotkeys", kHotKeyNames[i].pszModifiers, settings.m_HotKeys[i].Modifiers);
  SaveNumbers(settings, profile, host, kLastValues, End(kLastValues));
  // An empty choice is stored as the word "english", so the next load yields that word and not an
  // empty string.
  profile.WriteText("Settings", "SelectedLanguageFile",
                    settings.m_strSelectedLanguageFile.IsEmpty() ? CString("english") : settings.m_strSelectedLanguageFile);
  profile.WriteText("Settings", "CustomLanguageFile", settings.m_strCustomLanguageFile);
  profile.WriteNumber("Settings", "SortMethod", uint32_t(settings.m_nSortMethod));
}
