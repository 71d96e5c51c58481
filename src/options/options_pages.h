// The pages of the options sheet. Each exchanges plain members with its
// controls; the opener fills the members before the sheet opens and takes
// them back after OK. On OK the sheet sends every page WM_APP, on which it
// reads its controls again and finishes its own work.
#pragma once

#include <functional>

#include "afx/afxstr.h"
#include "options/connection_status.h"
#include "options/options_page.h"
#include "options/page_look.h"
#include "ui/infownd.h"
#include "ui/staticadvanced.h"
#include "ui/xhtmlstatic.h"

class COptionsPageGeneral : public COptionsPage {
 public:
  COptionsPageGeneral();
  int m_nAwayMinutes = 0;
  int m_nNotAvailableMinutes = 0;
  // The main window's edit-profile command, run by the "Edit my profile"
  // link over the still open sheet.
  std::function<void()> m_fnEditProfile;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  LRESULT OnFinish(WPARAM, LPARAM);
  void OnEditProfileLink();
  DECLARE_MESSAGE_MAP()

 private:
  CPageLook m_look;
  CStaticAdvanced m_editProfileLink;
};

class COptionsPagePrivacy : public COptionsPage {
 public:
  COptionsPagePrivacy();
  int m_nAllowCalls = 0;   // 0 anyone, 1 contacts only
  int m_nAllowChats = 0;
  int m_nKeepChatHistory = 0;
  // The user's data folder, where the chat histories are; none offers no
  // clearing.
  CString m_strDataFolder;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  // Deletes every chat history of the user's folder once the user agrees.
  void OnClearHistory();
  DECLARE_MESSAGE_MAP()

 private:
  CPageLook m_look;
};

class COptionsPageNotfications : public COptionsPage {
 public:
  COptionsPageNotfications();
  int m_nComesOnline = 0;
  int m_nCallsMe = 0;
  int m_nAuthorizesMe = 0;
  int m_nShowOnIncomingCall = 0;
  int m_nShowOnOutgoingCall = 0;
  int m_nShowOnError = 0;
  int m_nHideOnConnection = 0;
  int m_nOnTopWhenConnected = 0;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  LRESULT OnFinish(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  CPageLook m_look;
};

class COptionsPageSoundDevices : public COptionsPage {
 public:
  COptionsPageSoundDevices();
  CString m_strInput, m_strOutput, m_strRing, m_strInputSP, m_strOutputSP;
  int m_nRingPcSpeaker = 0;
  int m_nAutoVolume = 1;

  // The text that marks a stored device that is not plugged in.
  static CString Unavailable(const CString& strName);
  // The wave devices of the system in the boxes, the stored ones chosen.
  void FillDeviceLists();

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  LRESULT OnFinish(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  CPageLook m_look;
};

class COptionsPageHotKeys : public COptionsPage {
 public:
  COptionsPageHotKeys();
  int m_nEnabled = 0;
  int m_nSelectedRow = 0;
  int m_anKeyEnabled[5] = {};
  unsigned short m_anVirtualKey[5] = {};
  unsigned short m_anModifiers[5] = {};  // 1 Alt, 2 Control, 4 Shift

  // "CTRL + ", "ALT + ", "SHIFT + " as the modifiers say, then the key's name.
  static CString FormatHotKey(unsigned short nModifiers, unsigned short nVirtualKey);

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnEnableAll();
  void OnToggleKey();
  // The capture dialog takes the selected row's new combination; a
  // disabled row is enabled with it.
  void OnChangeKey();
  void OnListChanged(NMHDR* pNotify, LRESULT* pResult);
  LRESULT OnFinish(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowRowState(int nRow);
  void EnableControls();
  CPageLook m_look;
};

class COptionsPageConnection : public COptionsPage {
 public:
  COptionsPageConnection();
  int m_nSpeed = 0;
  int m_nUseOwnPort = 0;
  int m_nOwnPort = 0;
  int m_nProxyAuthentication = 0;
  CString m_strProxyUser;
  CString m_strProxyPassword;
  int m_nAlternatives = 0;
  int m_nProxyDetection = 0;
  int m_nProxyPort = 0;
  CString m_strProxyHost;
  // Where the status comes from, set by the opener; none shows nothing.
  IConnectionStatusSource* m_pStatusSource = nullptr;

  static constexpr int kMaxPort = 65535;
  static constexpr int kStatusId = 1594;
  // The message the status source sends on every change of the link.
  static constexpr UINT kStatusChanged = WM_APP + 1;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnPortChanged();
  void OnUsePort();
  void OnProxyAuthentication();
  void OnSpeedChanged();
  LRESULT OnFinish(WPARAM, LPARAM);
  LRESULT OnStatusChanged(WPARAM, LPARAM);
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void UpdateProxyControls();
  void UpdateStatusText();
  int m_nPortAtOpening = 0;
  bool m_bInitialised = false;
  CPageLook m_look;
};

class COptionsPageAdvanced : public COptionsPage {
 public:
  COptionsPageAdvanced();
  int m_nStartWithWindows = 0;
  int m_nCheckForUpdates = 0;
  int m_nAssociateCallto = 0;
  int m_nAutoPhonebook = 0;
  int m_nShowMostUsed = 0;
  int m_nMostUsedSize = 10;
  int m_nChatStyle = 0;
  CString m_strChatStyle;
  int m_nChatShowTime = 0;
  int m_nChatPopup = 0;
  int m_nWinampPause = 0;

  static constexpr int kMinMostUsed = 1;
  static constexpr int kMaxMostUsed = 10;
  static constexpr UINT kMostUsedSizeId = 1542;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnShowMostUsed();
  void OnChatStyleChanged();
  LRESULT OnFinish(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void EnableMostUsedSize();
  CPageLook m_look;
};

// The own profile's values the call settings page edits.
struct TOwnCallSettings {
  int nForwardMode = 0;
  int nForwardFlag = 0;
  CString strForwardDestination;
  CString strAreaCode;
};

class COptionsPageCallSettings : public COptionsPage {
 public:
  COptionsPageCallSettings();
  int m_nForwardMode = 0;  // 0 never, 1 always, 2 when offline, 3 when offline, away or not available
  int m_nForwardFlag = 0;
  CString m_strForwardDestination;
  CString m_strCallbackNumber;
  CString m_strAreaCode;
  int m_nAllowSecondCall = 0;
  // Set by the opener. The link's state: forwarding is edited only while
  // logged on, and a logon reloads the profile's values; none counts as
  // logged on. The main window's own profile as it is now; none keeps the
  // values the opener set. The operator's web page of an id, for the
  // explanations' links; none leaves them without an address.
  IConnectionStatusSource* m_pStatusSource = nullptr;
  std::function<TOwnCallSettings()> m_fnOwnProfile;
  std::function<CString(int nPage)> m_fnWebPageUrl;

  static constexpr int kAreaCodeId = 1429;
  static constexpr int kForwardModeId = 1095;
  static constexpr int kForwardDestinationId = 1374;
  static constexpr int kCallbackNumberId = 1428;
  // The operator's pages the explanations link to.
  static constexpr int kRatesPage = 7;
  static constexpr int kForwardingPage = 8;
  static constexpr int kPhoneToPhonePage = 9;
  static constexpr int kAreaCodePage = 10;
  const CInfoWnd& GetInfoWnd() const { return m_infoWnd; }

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  // Only digits stay in the area code; anything else is taken out again.
  void OnAreaCodeChanged();
  LRESULT OnFinish(WPARAM, LPARAM);
  LRESULT OnLinkChanged(WPARAM nState, LPARAM);
  void OnShowWindow(BOOL bShow, UINT nStatus);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  // The profile's values into the members and the controls.
  void LoadFromProfile();
  // Forwarding is chosen only while logged on; its destination only while
  // it forwards.
  void UpdateControls();
  bool IsLoggedOn() const;

  CInfoWnd m_infoWnd;
  bool m_bInitialised = false;
  CPageLook m_look;
  CXHTMLStatic m_forwardingHelp, m_phoneToPhoneHelp, m_areaCodeHelp;
};

class COptionsPageCallerId : public COptionsPage {
 public:
  COptionsPageCallerId();
  // The main window's edit-profile command, run by the page's link over
  // the still open sheet.
  std::function<void()> m_fnEditProfile;

 protected:
  BOOL OnInitDialog() override;
  void OnEditProfileLink();
  DECLARE_MESSAGE_MAP()

 private:
  CPageLook m_look;
  CStaticAdvanced m_editProfileLink;
};

// Never shown; its members pass through the sheet unchanged.
class COptionsPageVoicemail : public COptionsPage {
 public:
  COptionsPageVoicemail();
};
