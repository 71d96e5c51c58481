// The options sheet on real windows: its pages hand back what they were
// given, take what the user changed, refuse a most-used list size outside
// 1 to 10, and the sheet remembers the last page shown.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "afx/afxwinapp.h"
#include "base/identity.h"
#include "options/options_sheet.h"
#include "options/optionsres.h"
#include "options/set_hotkey.h"
#include "testkit/screen.h"
#include "testkit/testkit.h"
#include "testkit/uiscript.h"

namespace {

// The sheet posts this message to itself to start its script. WM_APP upwards is the range Windows
// leaves to applications, so the number cannot collide with a system message.
constexpr UINT WM_RUN_SCRIPT = WM_APP + 100;

// A sheet that runs a script once it is open, inside its modal loop.
class CScriptedSheet : public COptionsSheetV2 {
 public:
  // The script has to end in Ok or Cancel, because nothing else here closes the sheet and DoModal
  // would go on waiting. Scripts capture the test's locals by reference, which holds because they
  // run before DoModal returns.
  std::function<void(CScriptedSheet&)> m_script;

  // BM_CLICK is sent, not posted, so the page has handled the click when this returns and the
  // script can read the outcome on its next line. A click that opens a modal dialog or a message
  // box therefore blocks here until that window closes.
  void Click(CWnd& page, int nId) {
    ::SendMessageA(::GetDlgItem(page.m_hWnd, nId), BM_CLICK, 0, 0);
  }
  // Replaces the whole text of the control. An edit control notifies its parent of the change
  // while the text is being set, so a page that checks its input has already reacted when this
  // returns.
  void Type(CWnd& page, int nId, const char* pszText) { ::SetDlgItemTextA(page.m_hWnd, nId, pszText); }
  // Sends the same command as the OK button. The sheet may refuse it and stay open, and then the
  // script simply continues after this call.
  void Ok() { SendMessage(WM_COMMAND, IDOK, 0); }
  void Cancel() { SendMessage(WM_COMMAND, IDCANCEL, 0); }

 protected:
  BOOL OnInitDialog() override {
    COptionsSheetV2::OnInitDialog();
    // Posted rather than called, so the script starts only after this handler has returned and the
    // modal loop fetches the message. By then the base class has set up the sheet and the pages
    // the scripts work on.
    PostMessage(WM_RUN_SCRIPT);
    return TRUE;
  }
  LRESULT OnRunScript(WPARAM, LPARAM) {
    // A sheet without a script is allowed; calling an empty std::function would throw.
    if (m_script) m_script(*this);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CScriptedSheet, COptionsSheetV2)
  ON_MESSAGE(WM_RUN_SCRIPT, OnRunScript)
END_MESSAGE_MAP()

CWinApp& App() {
  // One application object serves all the tests, made at the first call of App. Tests call it
  // before they build a sheet, often only for this effect. What a sheet stores under its registry
  // key is still there for the next test.
  static CWinApp s_app("PhonaroOptionsTest");
  // The comma expression gives the static something to be initialised with, so the registry key is
  // set exactly once however often App is called.
  static bool s_bKey = (s_app.SetRegistryKey("PhonaroTests"), true);
  (void)s_bKey;
  return s_app;
}

// Gives the pages recognisable values, so that a setting lost or mixed up on the way through the
// controls shows. Tests rely on some of them, such as the 5 away minutes and port 5060, and also
// on what is left unset: the first test expects 0 for m_nAllowChats and m_nComesOnline.
void Fill(CScriptedSheet& sheet) {
  sheet.m_pageGeneral.m_nAwayMinutes = 5;
  sheet.m_pageGeneral.m_nNotAvailableMinutes = 20;
  sheet.m_pagePrivacy.m_nAllowCalls = 1;
  sheet.m_pagePrivacy.m_nKeepChatHistory = 1;
  sheet.m_pageNotifications.m_nCallsMe = 1;
  sheet.m_pageNotifications.m_nOnTopWhenConnected = 1;
  sheet.m_pageSoundDevices.m_strOutput = "PhonaroSpeaker";
  sheet.m_pageHotKeys.m_nEnabled = 1;
  sheet.m_pageConnection.m_nSpeed = 1;
  sheet.m_pageConnection.m_nUseOwnPort = 1;
  sheet.m_pageConnection.m_nOwnPort = 5060;
  sheet.m_pageConnection.m_nProxyPort = 8080;
  sheet.m_pageConnection.m_strProxyUser = "proxyuser";
  sheet.m_pageAdvanced.m_nShowMostUsed = 1;
  sheet.m_pageAdvanced.m_nMostUsedSize = 7;
  sheet.m_pageAdvanced.m_nAutoPhonebook = 1;
  sheet.m_pageCallSettings.m_nForwardMode = 2;
  sheet.m_pageCallSettings.m_strForwardDestination = "+31201234567";
  sheet.m_pageCallSettings.m_strAreaCode = "020";
}

TEST(OptionsSheet, PagesHandBackTheirSettingsAndTakeTheUsersChanges) {
  App();
  {
    CScriptedSheet sheet;
    Fill(sheet);
    sheet.m_nStartPage = 0;
    // OK without any edit: the values compared below must survive opening and closing the sheet
    // unchanged.
    sheet.m_script = [](CScriptedSheet& s) { s.Ok(); };
    ASSERT_EQ(IDOK, sheet.DoModal());
    EXPECT_EQ(5, sheet.m_pageGeneral.m_nAwayMinutes);
    EXPECT_EQ(20, sheet.m_pageGeneral.m_nNotAvailableMinutes);
    EXPECT_EQ(1, sheet.m_pagePrivacy.m_nAllowCalls);
    EXPECT_EQ(0, sheet.m_pagePrivacy.m_nAllowChats);
    EXPECT_EQ(1, sheet.m_pagePrivacy.m_nKeepChatHistory);
    EXPECT_EQ(1, sheet.m_pageNotifications.m_nCallsMe);
    EXPECT_EQ(0, sheet.m_pageNotifications.m_nComesOnline);
    EXPECT_EQ(1, sheet.m_pageNotifications.m_nOnTopWhenConnected);
    EXPECT_STREQ("PhonaroSpeaker", sheet.m_pageSoundDevices.m_strOutput);
    EXPECT_EQ(1, sheet.m_pageHotKeys.m_nEnabled);
    EXPECT_EQ(1, sheet.m_pageConnection.m_nSpeed);
    EXPECT_EQ(5060, sheet.m_pageConnection.m_nOwnPort);
    EXPECT_EQ(8080, sheet.m_pageConnection.m_nProxyPort);
    EXPECT_STREQ("proxyuser", sheet.m_pageConnection.m_strProxyUser);
    EXPECT_EQ(7, sheet.m_pageAdvanced.m_nMostUsedSize);
    EXPECT_EQ(1, sheet.m_pageAdvanced.m_nAutoPhonebook);
    EXPECT_STREQ("0", sheet.m_pageAdvanced.m_strChatStyle);
    EXPECT_EQ(2, sheet.m_pageCallSettings.m_nForwardMode);
    EXPECT_STREQ("+31201234567", sheet.m_pageCallSettings.m_strForwardDestination);
    EXPECT_STREQ("020", sheet.m_pageCallSettings.m_strAreaCode);
  }
  {
    CScriptedSheet sheet;
    Fill(sheet);
    sheet.m_script = [](CScriptedSheet& s) {
      // Control ids are unique only within a page: 1019 is the away minutes here and the own port
      // on the Connection page below. That is why Type and Click take the page as well as the id.
      s.Type(s.m_pageGeneral, 1019, "9");
      // A click toggles the box, so the result depends on where it starts: m_nAllowChats is 0
      // after Fill, and one click makes it 1.
      s.Click(s.m_pagePrivacy, 1101);
      s.Click(s.m_pageNotifications, 1153);
      s.Type(s.m_pageConnection, 1019, "7000");
      s.Type(s.m_pageAdvanced, COptionsPageAdvanced::kMostUsedSizeId, "3");
      ::SendDlgItemMessageA(s.m_pageAdvanced.m_hWnd, 1111, CB_SETCURSEL, 1, 0);
      s.Type(s.m_pageCallSettings, 1428, "+3130123");
      s.Ok();
    };
    ASSERT_EQ(IDOK, sheet.DoModal());
    EXPECT_EQ(9, sheet.m_pageGeneral.m_nAwayMinutes);
    EXPECT_EQ(1, sheet.m_pagePrivacy.m_nAllowChats);
    EXPECT_EQ(1, sheet.m_pageNotifications.m_nComesOnline);
    EXPECT_EQ(7000, sheet.m_pageConnection.m_nOwnPort);
    EXPECT_EQ(3, sheet.m_pageAdvanced.m_nMostUsedSize);
    // The style is handed back as the text of the list index, so index 1 gives "1". CB_SETCURSEL
    // sends the page no change notification, so the page must have the new choice by reading the
    // box itself.
    EXPECT_STREQ("1", sheet.m_pageAdvanced.m_strChatStyle);
    EXPECT_STREQ("+3130123", sheet.m_pageCallSettings.m_strCallbackNumber);
  }
  {
    // Cancel hands back nothing the user typed.
    CScriptedSheet sheet;
    Fill(sheet);
    sheet.m_script = [](CScriptedSheet& s) {
      s.Type(s.m_pageGeneral, 1019, "42");
      s.Cancel();
    };
    ASSERT_EQ(IDCANCEL, sheet.DoModal());
    EXPECT_EQ(5, sheet.m_pageGeneral.m_nAwayMinutes);
  }
}

// The General page's link names the product, the caller-ID page's points
// to the profile; both run the window's edit-profile command while the
// sheet stays open.
TEST(OptionsSheet, TheEditProfileLinksNameTheProductAndRunTheCommand) {
  App();
  CScriptedSheet sheet;
  Fill(sheet);
  // Without this the sheet leaves out the caller-ID row, and the script needs that page's window.
  sheet.m_bAllowCustomCallerId = true;
  int nGeneralRuns = 0, nCallerIdRuns = 0;
  sheet.m_pageGeneral.m_fnEditProfile = [&] { ++nGeneralRuns; };
  sheet.m_pageCallerId.m_fnEditProfile = [&] { ++nCallerIdRuns; };
  std::string strLink, strCallerIdLink;
  bool bLinkEnabled = false, bCallerIdLinkEnabled = false;
  // The links are clicked by the notification a static control sends its parent, not by BM_CLICK,
  // which is a button message. Text and state are read first, so they are what the user would have
  // seen before the click.
  auto Click = [](CWnd& page, int nId, std::string& strText, bool& bEnabled) {
    const HWND hLink = ::GetDlgItem(page.m_hWnd, nId);
    char szText[128] = "";
    ::GetWindowTextA(hLink, szText, sizeof szText);
    strText = szText;
    // Recorded separately because the command below is sent straight to the page and would arrive
    // even if the link were disabled.
    bEnabled = ::IsWindowEnabled(hLink) != FALSE;
    page.SendMessage(WM_COMMAND, MAKEWPARAM(nId, STN_CLICKED), LPARAM(hLink));
  };
  sheet.m_script = [&](CScriptedSheet& s) {
    Click(s.m_pageGeneral, 1138, strLink, bLinkEnabled);
    Click(s.m_pageCallerId, 1139, strCallerIdLink, bCallerIdLinkEnabled);
    s.Cancel();
  };
  ASSERT_EQ(IDCANCEL, sheet.DoModal());
  EXPECT_EQ(strLink, "Edit my " + std::string(GetBrandProductName().GetString()) + " profile");
  EXPECT_TRUE(bLinkEnabled);
  EXPECT_EQ(nGeneralRuns, 1);
  EXPECT_EQ(strCallerIdLink, "Click here to go to the 'customize profile' screen");
  EXPECT_TRUE(bCallerIdLinkEnabled);
  EXPECT_EQ(nCallerIdRuns, 1);
}

TEST(OptionsSheet, AMostUsedListSizeOutsideOneToTenKeepsTheSheetOpen) {
  App();
  // The two values next to the allowed range, one below 1 and one above 10. The script later
  // enters 10, which shows that the upper end itself is accepted.
  for (const char* pszSize : {"0", "11"}) {
    SCOPED_TRACE(pszSize);
    CScriptedSheet sheet;
    Fill(sheet);
    // Starts on General, so that finding the Advanced row selected later is the work of the
    // refusal and not of a remembered page.
    sheet.m_nStartPage = 0;
    int nRowAfterRefusal = -1;
    bool bStillOpen = false;
    CString strBalloon;
    sheet.m_script = [&](CScriptedSheet& s) {
      s.Type(s.m_pageAdvanced, COptionsPageAdvanced::kMostUsedSizeId, pszSize);
      s.Ok();
      // The modal loop goes on (the sheet shows once the loop is idle).
      bStillOpen = s.ContinueModal() != FALSE;
      // The OK was pressed while General was selected, so the sheet itself has to move to the page
      // with the bad value, where the user can correct it.
      nRowAfterRefusal = s.GetSelectedRow();
      strBalloon = s.GetInfoWnd().GetText();
      // The style bit is tested instead of IsWindowVisible, which would also require the sheet,
      // the page's ancestor, to be visible, and the sheet is not shown yet at this point.
      EXPECT_NE(0u, s.m_pageAdvanced.GetStyle() & WS_VISIBLE) << "the Advanced page is the one shown";
      // The refusal must leave the sheet usable: a corrected value and a second OK close it
      // normally, and DoModal returns IDOK.
      s.Type(s.m_pageAdvanced, COptionsPageAdvanced::kMostUsedSizeId, "10");
      s.Ok();
    };
    ASSERT_EQ(IDOK, sheet.DoModal());
    EXPECT_TRUE(bStillOpen);
    EXPECT_EQ(COptionsSheetV2::kRowAdvanced, nRowAfterRefusal);
    EXPECT_STREQ("Please enter a value between 1 and 10", strBalloon);
    EXPECT_EQ(10, sheet.m_pageAdvanced.m_nMostUsedSize);
  }
}

TEST(OptionsSheet, TheAreaCodeKeepsOnlyDigits) {
  App();
  CScriptedSheet sheet;
  Fill(sheet);
  CString strField, strBalloon;
  sheet.m_script = [&](CScriptedSheet& s) {
    s.Type(s.m_pageCallSettings, COptionsPageCallSettings::kAreaCodeId, "02x0");
    // Read before OK, so the filtering must happen as the text changes and not only when the page
    // is saved. From "02x0" the x goes and the digits 020 remain.
    s.m_pageCallSettings.GetDlgItemText(COptionsPageCallSettings::kAreaCodeId, strField);
    strBalloon = s.m_pageCallSettings.GetInfoWnd().GetText();
    s.Ok();
  };
  ASSERT_EQ(IDOK, sheet.DoModal());
  EXPECT_STREQ("020", strField);
  EXPECT_STREQ("The character you entered is invalid.\r\nValid characters are 0 through 9.", strBalloon);
  EXPECT_STREQ("020", sheet.m_pageCallSettings.m_strAreaCode);
}

TEST(OptionsSheet, AStoredDeviceThatIsNotThereShowsAsNotAvailableAndComesBackPlain) {
  App();
  CScriptedSheet sheet;
  Fill(sheet);
  sheet.m_pageSoundDevices.m_strRing = "Unplugged Headset";
  CString strShown;
  sheet.m_script = [&](CScriptedSheet& s) {
    s.m_pageSoundDevices.GetDlgItemText(1097, strShown);
    s.Ok();
  };
  ASSERT_EQ(IDOK, sheet.DoModal());
  EXPECT_STREQ("Unplugged Headset (Not available)", strShown);
  // The suffix is for display only. If it came back with the name, it would be stored as part of
  // it and no longer match the device once that is plugged in again.
  EXPECT_STREQ("Unplugged Headset", sheet.m_pageSoundDevices.m_strRing);
}

TEST(OptionsSheet, HotKeysShowTheirStateAndKeysAndToggleByRow) {
  App();
  // The modifiers are the MOD_ flags of RegisterHotKey: Alt is 1, Control 2 and Shift 4. So 3 is
  // Control and Alt together, and 4 is Shift alone.
  EXPECT_STREQ("CTRL + ALT + D", COptionsPageHotKeys::FormatHotKey(3, 'D'));
  EXPECT_STREQ("SHIFT + F", COptionsPageHotKeys::FormatHotKey(4, 'F'));
  CScriptedSheet sheet;
  Fill(sheet);
  // The three arrays run in parallel, with the list's row as their index: entry 0 in each
  // describes the first row.
  sheet.m_pageHotKeys.m_anKeyEnabled[0] = 1;
  sheet.m_pageHotKeys.m_anVirtualKey[0] = 'D';
  sheet.m_pageHotKeys.m_anModifiers[0] = 3;
  CString strStatus0, strKey0, strStatus2, strButton;
  sheet.m_script = [&](CScriptedSheet& s) {
    HWND hList = ::GetDlgItem(s.m_pageHotKeys.m_hWnd, 1098);
    char sz[64];
    // Column 1 holds the state and column 2 the key combination.
    ListView_GetItemText(hList, 0, 1, sz, sizeof sz);
    strStatus0 = sz;
    ListView_GetItemText(hList, 0, 2, sz, sizeof sz);
    strKey0 = sz;
    // The button offers the opposite of the row's state. Only row 0 is enabled at this point, so
    // "Disable Hotkey" must refer to that row.
    s.m_pageHotKeys.GetDlgItemText(1141, strButton);
    // Row 2 selected, its button pressed: the Hangup hot key is on.
    ListView_SetItemState(hList, 2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    s.Click(s.m_pageHotKeys, 1141);
    ListView_GetItemText(hList, 2, 1, sz, sizeof sz);
    strStatus2 = sz;
    s.Ok();
  };
  ASSERT_EQ(IDOK, sheet.DoModal());
  EXPECT_STREQ("Enabled", strStatus0);
  EXPECT_STREQ("CTRL + ALT + D", strKey0);
  EXPECT_STREQ("Disable Hotkey", strButton);
  EXPECT_STREQ("Enabled", strStatus2);
  EXPECT_EQ(1, sheet.m_pageHotKeys.m_anKeyEnabled[2]);
  // Row 1 was neither enabled nor selected, so the button must have changed the selected row
  // alone.
  EXPECT_EQ(0, sheet.m_pageHotKeys.m_anKeyEnabled[1]);
}

// The capture dialog of the hot keys page, as the user meets it: it shows
// the row's combination, takes the keys pressed into it and closes with the
// button given. What it showed at opening comes back in nShownAtOpening.
struct TCapture {
  // In the form of HKM_GETHOTKEY: the virtual key in the low byte, the HOTKEYF_ flags in the high
  // byte.
  WORD nShownAtOpening = 0;
  // Stays false unless the control is seen to hold the expected combination, so a script that
  // stops early cannot pass.
  bool bTookTheKeys = false;
};

// The focus is set first because keyboard input goes to the focused window. Callers list the
// modifiers before the letter: Control and Shift must already be down when K goes down, or the
// control would take a plain K.
void PressInto(HWND hDialog, const std::vector<WORD>& keys) {
  ::SetForegroundWindow(hDialog);
  ::SetFocus(::GetDlgItem(hDialog, CSetHotkey::kHotKeyId));
  for (WORD nKey : keys) testkit::SendKeyboardKey(nKey, true);
  // Released in reverse, the letter first and the modifiers last. Every key pressed is released
  // again, so no modifier is still held when the next capture begins.
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) testkit::SendKeyboardKey(*it, false);
}

// Only queues the steps; they run after this function has returned. The keys and the button are
// therefore captured by value, while the capture is held by reference and must outlive the script.
// A step that returns false is not done yet and is tried again.
void CaptureKeys(testkit::CUiScript& script, TCapture& capture, std::vector<WORD> keys, WORD nExpected,
                 int nButton) {
  // Shared by the steps, because the first one learns the handle and the later ones need it. A
  // plain local would be gone by the time they run.
  auto hDialog = std::make_shared<HWND>(nullptr);
  script
      .Then([hDialog, &capture] {
        *hDialog = testkit::FindOwnWindow("Set hotkey");
        // The script is started before the dialog is opened, so the first tries may find no
        // window.
        if (!*hDialog) return false;
        capture.nShownAtOpening =
            WORD(::SendDlgItemMessageA(*hDialog, CSetHotkey::kHotKeyId, HKM_GETHOTKEY, 0, 0));
        return true;
      })
      .Then([hDialog, keys] {
        PressInto(*hDialog, keys);
        return true;
      })
      .Then([hDialog, &capture, nExpected] {
        // The keys arrive through the input queue.
        const WORD nNow = WORD(::SendDlgItemMessageA(*hDialog, CSetHotkey::kHotKeyId, HKM_GETHOTKEY, 0, 0));
        // Waiting for the full combination matters: if the next step pressed the button sooner,
        // the dialog could close before the keys had reached it.
        capture.bTookTheKeys = nNow == nExpected;
        return capture.bTookTheKeys;
      })
      .Then([hDialog, nButton] {
        ::PostMessageA(*hDialog, WM_COMMAND, nButton, 0);
        return true;
      });
}

// The returned string is a copy, so it keeps what the row said at this moment even when the row
// changes later. Text beyond 63 characters is cut off.
CString RowText(HWND hList, int nRow, int nColumn) {
  char sz[64] = "";
  ListView_GetItemText(hList, nRow, nColumn, sz, sizeof sz);
  return sz;
}

// A watchdog timer: cancels the capture dialog a script left open.
VOID CALLBACK CancelHotkeyCapture(HWND, UINT, UINT_PTR, DWORD) {
  // A timer from SetTimer repeats until it is killed, so a second dialog left open is cancelled at
  // a later tick as well. While no capture dialog is open, a tick does nothing.
  if (HWND hDialog = testkit::FindOwnWindow("Set hotkey")) ::PostMessageA(hDialog, WM_COMMAND, IDCANCEL, 0);
}

TEST(OptionsSheet, ChangeHotkeyTakesTheKeysPressedAndCancelKeepsTheRow) {
  App();
  // The hot key control and RegisterHotKey number their flags differently: Shift is 1 and Alt 4 in
  // HOTKEYF_, the reverse in MOD_, and Control is 2 in both. So Control and Alt, 3 as MOD_,
  // becomes 6. With both 1 and 4 set, 5 stays 5, and 17, which has a bit beyond these three, is
  // expected back as it was.
  EXPECT_EQ(5, CSetHotkey::SwapAltAndShift(5));
  EXPECT_EQ(6, CSetHotkey::SwapAltAndShift(3));
  EXPECT_EQ(17, CSetHotkey::SwapAltAndShift(17));
  CScriptedSheet sheet;
  Fill(sheet);
  // The Dial hot key is Ctrl+Alt+D and disabled; the Hangup one Shift+H.
  sheet.m_pageHotKeys.m_anVirtualKey[1] = 'D';
  sheet.m_pageHotKeys.m_anModifiers[1] = MOD_CONTROL | MOD_ALT;
  sheet.m_pageHotKeys.m_anVirtualKey[2] = 'H';
  sheet.m_pageHotKeys.m_anModifiers[2] = MOD_SHIFT;
  sheet.m_pageHotKeys.m_anKeyEnabled[2] = 1;
  TCapture changed, cancelled;
  CString strKey1, strStatus1, strButton1, strKey2Before, strKey2After;
  bool bScriptsFinished = false;
  sheet.m_script = [&](CScriptedSheet& s) {
    s.ShowWindow(SW_SHOW);
    // Row 4 is the Hot Keys page.
    s.SelectPage(4);
    HWND hList = ::GetDlgItem(s.m_pageHotKeys.m_hWnd, 1098);
    ListView_SetItemState(hList, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    testkit::CUiScript change;
    CaptureKeys(change, changed, {VK_CONTROL, VK_SHIFT, 'K'}, MAKEWORD('K', HOTKEYF_CONTROL | HOTKEYF_SHIFT), IDOK);
    // Started before the click, because the click returns only when the capture dialog has closed,
    // and it is the script that closes it. The row texts read after the click therefore show the
    // finished change.
    change.Start();
    s.Click(s.m_pageHotKeys, 1099);
    strKey1 = RowText(hList, 1, 2);
    strStatus1 = RowText(hList, 1, 1);
    s.m_pageHotKeys.GetDlgItemText(1141, strButton1);

    ListView_SetItemState(hList, 2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    strKey2Before = RowText(hList, 2, 2);
    testkit::CUiScript cancel;
    CaptureKeys(cancel, cancelled, {VK_MENU, 'J'}, MAKEWORD('J', HOTKEYF_ALT), IDCANCEL);
    cancel.Start();
    s.Click(s.m_pageHotKeys, 1099);
    strKey2After = RowText(hList, 2, 2);
    // Both clicks have returned here, but a dialog may also have been closed by the watchdog. Only
    // finished scripts prove that the keys and the buttons were really used.
    bScriptsFinished = change.Finished() && cancel.Finished();
    s.Ok();
  };
  // A capture dialog still open two minutes on (a script that gave up) is
  // cancelled, so a fault fails the test instead of hanging it.
  const UINT_PTR nWatchdog = SetTimer(nullptr, 0, 2 * 60 * 1000, CancelHotkeyCapture);
  ASSERT_EQ(IDOK, sheet.DoModal());
  KillTimer(nullptr, nWatchdog);
  ASSERT_TRUE(bScriptsFinished);
  // The stored Ctrl+Alt shows as the control's Ctrl+Alt.
  EXPECT_EQ(MAKEWORD('D', HOTKEYF_CONTROL | HOTKEYF_ALT), changed.nShownAtOpening);
  EXPECT_TRUE(changed.bTookTheKeys);
  EXPECT_EQ('K', sheet.m_pageHotKeys.m_anVirtualKey[1]);
  // The control reported Control and Shift as 2 + 1 = 3, and the page must store them as 2 + 4 =
  // 6. Without the swap of Alt and Shift, 3 would mean Control and Alt.
  EXPECT_EQ(MOD_CONTROL | MOD_SHIFT, sheet.m_pageHotKeys.m_anModifiers[1]);
  EXPECT_EQ(1, sheet.m_pageHotKeys.m_anKeyEnabled[1]) << "a changed key is enabled";
  EXPECT_STREQ("Enabled", strStatus1);
  EXPECT_STREQ("Disable Hotkey", strButton1);
  EXPECT_NE(-1, strKey1.Find("K")) << strKey1.GetString();
  EXPECT_NE(-1, strKey1.Find("+")) << strKey1.GetString();
  // Cancel leaves the Hangup row as it was, though keys were pressed.
  EXPECT_EQ(MAKEWORD('H', HOTKEYF_SHIFT), cancelled.nShownAtOpening);
  // Shows that Cancel had something to throw away: the control already held Alt+J when the dialog
  // was closed.
  EXPECT_TRUE(cancelled.bTookTheKeys);
  EXPECT_STREQ(strKey2Before, strKey2After);
  EXPECT_EQ('H', sheet.m_pageHotKeys.m_anVirtualKey[2]);
  EXPECT_EQ(MOD_SHIFT, sheet.m_pageHotKeys.m_anModifiers[2]);
}

// The kernel's link as the connection page sees it.
class CFakeLink : public IConnectionStatusSource {
 public:
  // Keeps a single observer: adding replaces the one before, and removing clears it whichever
  // window asks. Both kinds of call are counted.
  void Observe(bool bAdd, HWND hWnd, UINT nMessage) override {
    m_hObserver = bAdd ? hWnd : nullptr;
    m_nMessage = nMessage;
    ++m_nObserveCalls;
  }
  TConnectionInfo GetConnectionInfo() override { return m_info; }
  // The kernel tells its observers of a new state.
  void Change(const TConnectionInfo& info) {
    // The new state is stored before the message goes out, because the page asks for it with
    // GetConnectionInfo while handling the message. The message is sent, so the page has updated
    // itself when Change returns.
    m_info = info;
    if (m_hObserver) ::SendMessageA(m_hObserver, m_nMessage, 3, 0);
  }

  TConnectionInfo m_info;
  HWND m_hObserver = nullptr;
  UINT m_nMessage = 0;
  int m_nObserveCalls = 0;
};

// The texts expected below show how the numbers are read: transport 0 is UDP, 1 is TCP and any
// other, such as 7, is UNKNOWN.
TConnectionInfo Link(bool bLoggedOn, int32_t nTransport, const char* pszPublic, bool bViaProxy, const char* pszProxy,
                     uint32_t nNat) {
  TConnectionInfo info;
  info.bLoggedOn = bLoggedOn;
  info.nTransport = nTransport;
  info.strPublicAddress = pszPublic;
  info.bViaProxy = bViaProxy;
  info.strProxyAddress = pszProxy;
  info.nNatType = nNat;
  return info;
}

TEST(OptionsSheet, TheConnectionStatusTellsHowTheServiceIsReached) {
  App();
  // The cases cover the sentences that drop out: no address sentence when the address is empty, no
  // NAT sentence for type 5, and none behind a proxy even though that case has type 6. While
  // logged off a single sentence is left.
  struct TCase {
    TConnectionInfo info;
    const char* pszText;
  } const cases[] = {
      {Link(false, 0, "", false, "", 0), "You are currently not connected to the Phonaro service."},
      {Link(true, 1, "198.51.100.7", true, "203.0.113.9", 6),
       "You are connected to the Phonaro service via proxy 203.0.113.9 using TCP.\n"
       "Your public IP address is 198.51.100.7."},
      {Link(true, 0, "198.51.100.7", false, "", 6),
       "You are directly connected to the Phonaro service using UDP.\nYour public IP address is 198.51.100.7.\n\n"
       "You are connected to the Internet through a symmetric NAT (type 6)."},
      {Link(true, 0, "", false, "", 1),
       "You are directly connected to the Phonaro service using UDP.\n\n"
       "You are connected to the Internet through a direct internet connection."},
      {Link(true, 0, "", false, "", 3),
       "You are directly connected to the Phonaro service using UDP.\n\n"
       "You are connected to the Internet through a port restricted cone NAT."},
      {Link(true, 0, "", false, "", 5), "You are directly connected to the Phonaro service using UDP."},
      {Link(true, 7, "", false, "", 0), "You are directly connected to the Phonaro service using UNKNOWN."},
  };
  for (const TCase& c : cases) EXPECT_STREQ(c.pszText, ConnectionStatusText(c.info, "Phonaro"));

  // The page shows the status at opening and follows every change at once.
  CFakeLink link;
  link.m_info = Link(false, 0, "", false, "", 0);
  CScriptedSheet sheet;
  sheet.m_pageConnection.m_pStatusSource = &link;
  CString strAtOpening, strAfterLogon;
  HWND hObserver = nullptr;
  sheet.m_script = [&](CScriptedSheet& s) {
    s.m_pageConnection.GetDlgItemText(COptionsPageConnection::kStatusId, strAtOpening);
    // Taken while the page is open, since the link forgets the window once the page stops
    // observing.
    hObserver = link.m_hObserver;
    link.Change(Link(true, 0, "198.51.100.7", false, "", 2));
    s.m_pageConnection.GetDlgItemText(COptionsPageConnection::kStatusId, strAfterLogon);
    s.Cancel();
  };
  ASSERT_EQ(IDCANCEL, sheet.DoModal());
  const CString strProduct = GetBrandProductName();
  EXPECT_STREQ(ConnectionStatusText(Link(false, 0, "", false, "", 0), strProduct), strAtOpening);
  EXPECT_STREQ(ConnectionStatusText(link.m_info, strProduct), strAfterLogon);
  EXPECT_NE(-1, strAfterLogon.Find("cone NAT")) << strAfterLogon.GetString();
  EXPECT_NE(nullptr, hObserver) << "the open page does not observe the link";
  EXPECT_EQ(nullptr, link.m_hObserver) << "the closed page still observes the link";
  // One call to start observing and one to stop; more would mean that the page registered or left
  // twice.
  EXPECT_EQ(2, link.m_nObserveCalls);
}

// The call settings choose forwarding only while logged on, and its
// destination only while it forwards; a logon reloads the profile's values;
// the explanations link to the operator's pages.
TEST(OptionsSheet, CallForwardingFollowsTheLogonAndTheChosenMode) {
  App();
  CFakeLink link;
  TOwnCallSettings own;
  own.strAreaCode = "020";
  CScriptedSheet sheet;
  Fill(sheet);
  COptionsPageCallSettings& calls = sheet.m_pageCallSettings;
  calls.m_pStatusSource = &link;
  // Returns the current content of own at each call, so the changes the script makes to it reach
  // the page the next time it loads the profile.
  calls.m_fnOwnProfile = [&] { return own; };
  // Puts the requested page number into the address, so the checks at the end can tell which of
  // the operator's pages each explanation links to.
  calls.m_fnWebPageUrl = [](int nPage) {
    CString strUrl;
    strUrl.Format("http://operator.test/page%d", nPage);
    return strUrl;
  };
  struct TState {
    bool bModeEnabled = false;
    bool bDestinationEnabled = false;
    CString strDestination;
  };
  TState offline, online, never, always;
  CString strForwardingHelp, strPhoneHelp, strAreaHelp;
  sheet.m_script = [&](CScriptedSheet& s) {
    CWnd& page = s.m_pageCallSettings;
    s.SelectPage(COptionsSheetV2::kRowCallSettings);
    auto State = [&] {
      TState state;
      state.bModeEnabled = ::IsWindowEnabled(::GetDlgItem(page.m_hWnd, COptionsPageCallSettings::kForwardModeId));
      state.bDestinationEnabled =
          ::IsWindowEnabled(::GetDlgItem(page.m_hWnd, COptionsPageCallSettings::kForwardDestinationId));
      page.GetDlgItemText(COptionsPageCallSettings::kForwardDestinationId, state.strDestination);
      return state;
    };
    // CB_SETCURSEL changes the selection without telling the parent, so the notification that a
    // user's choice would cause is sent by hand. Without it the page would not enable or disable
    // the destination.
    auto Choose = [&](int nMode) {
      const HWND hBox = ::GetDlgItem(page.m_hWnd, COptionsPageCallSettings::kForwardModeId);
      ::SendMessageA(hBox, CB_SETCURSEL, WPARAM(nMode), 0);
      page.SendMessage(WM_COMMAND, MAKEWPARAM(COptionsPageCallSettings::kForwardModeId, CBN_SELCHANGE), LPARAM(hBox));
    };
    offline = State();
    // The server's profile arrives with the logon.
    own.nForwardMode = 1;
    // The profile must be complete before link.Change, because the page reloads it during that
    // call.
    own.strForwardDestination = "+31207654321";
    TConnectionInfo loggedOn;
    loggedOn.bLoggedOn = true;
    link.Change(loggedOn);
    online = State();
    // Mode 0 does not forward, so the destination goes off; mode 1 below forwards and brings it
    // back.
    Choose(0);
    never = State();
    Choose(1);
    always = State();
    page.GetDlgItemText(1377, strForwardingHelp);
    page.GetDlgItemText(1427, strPhoneHelp);
    page.GetDlgItemText(1430, strAreaHelp);
    s.Ok();
  };
  ASSERT_EQ(IDOK, sheet.DoModal());
  EXPECT_FALSE(offline.bModeEnabled);
  EXPECT_FALSE(offline.bDestinationEnabled);
  EXPECT_TRUE(online.bModeEnabled);
  EXPECT_TRUE(online.bDestinationEnabled);
  EXPECT_STREQ("+31207654321", online.strDestination);
  EXPECT_FALSE(never.bDestinationEnabled);
  EXPECT_TRUE(always.bDestinationEnabled);
  EXPECT_EQ(1, calls.m_nForwardMode);
  // The number outlives the moment in which its field was disabled.
  EXPECT_STREQ("+31207654321", calls.m_strForwardDestination);
  EXPECT_STREQ("020", calls.m_strAreaCode);
  for (const char* pszPage : {"page7", "page8"})
    EXPECT_NE(-1, strForwardingHelp.Find(CString("http://operator.test/") + pszPage)) << strForwardingHelp.GetString();
  EXPECT_NE(-1, strForwardingHelp.Find(GetBrandProductName())) << strForwardingHelp.GetString();
  EXPECT_NE(-1, strPhoneHelp.Find("http://operator.test/page9")) << strPhoneHelp.GetString();
  EXPECT_NE(-1, strAreaHelp.Find("http://operator.test/page10")) << strAreaHelp.GetString();
  EXPECT_EQ(nullptr, link.m_hObserver) << "the closed page still observes the link";
}

// Answers the thread's first message box other than the sheet with a button.
bool AnswerMessageBox(HWND hSheet, int nButton) {
  // Returns false while no box is up yet, so the calling script step tries again until the page
  // has opened one.
  for (HWND hWnd : testkit::ThreadWindows(GetCurrentThreadId())) {
    char szClass[16] = "";
    GetClassNameA(hWnd, szClass, sizeof szClass);
    // "#32770" is the window class of every standard dialog, message boxes included. The sheet is
    // a dialog too, so it has to be excluded by its handle.
    if (hWnd == hSheet || strcmp(szClass, "#32770") != 0 || !IsWindowVisible(hWnd)) continue;
    PostMessage(hWnd, WM_COMMAND, nButton, 0);
    return true;
  }
  return false;
}

TEST(OptionsSheet, ClearHistoryDeletesTheChatHistoriesOnceTheUserAgrees) {
  App();
  char szTemp[MAX_PATH];
  GetTempPathA(MAX_PATH, szTemp);
  // GetTempPathA returns a path that ends in a backslash, so the name can follow directly. The
  // process id keeps test runs at the same time out of each other's folder.
  const std::string folder = std::string(szTemp) + "phonaro-privacy-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string keep = folder + "\\Contacts.xml";
  for (const std::string& name : {folder + "\\ChatHistory_alice.xml", folder + "\\ChatHistory_bob.xml", keep})
    CloseHandle(CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  // Counts only names that match the history pattern, so Contacts.xml is left out. FindFirstFileA
  // returns an invalid handle when nothing matches, and that counts as 0 and must not be closed.
  auto Histories = [&] {
    int n = 0;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "\\ChatHistory_*.xml").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return 0;
    do ++n;
    while (FindNextFileA(h, &found));
    FindClose(h);
    return n;
  };

  // The order matters: the refused round leaves both files in place for the round that deletes
  // them. The other way round, the second sheet would open with no history to clear.
  for (int nAnswer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(nAnswer);
    CScriptedSheet sheet;
    Fill(sheet);
    sheet.m_pagePrivacy.m_strDataFolder = folder.c_str();
    bool bEnabledBefore = false, bEnabledAfter = false;
    testkit::CUiScript answer;
    // The sheet's handle is read when the step runs; at this point the window does not exist yet.
    answer.Then([&] { return AnswerMessageBox(sheet.m_hWnd, nAnswer); });
    sheet.m_script = [&](CScriptedSheet& s) {
      bEnabledBefore = ::IsWindowEnabled(::GetDlgItem(s.m_pagePrivacy.m_hWnd, 1172)) != FALSE;
      answer.Start();
      s.Click(s.m_pagePrivacy, 1172);
      bEnabledAfter = ::IsWindowEnabled(::GetDlgItem(s.m_pagePrivacy.m_hWnd, 1172)) != FALSE;
      s.Cancel();
    };
    ASSERT_EQ(IDCANCEL, sheet.DoModal());
    EXPECT_TRUE(answer.Finished());
    EXPECT_TRUE(bEnabledBefore);
    // After Cancel both histories remain and the button stays on; after OK there is nothing left
    // to clear and it goes off.
    EXPECT_EQ(nAnswer == IDCANCEL, bEnabledAfter);
    EXPECT_EQ(nAnswer == IDCANCEL ? 2 : 0, Histories());
  }
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(keep.c_str())) << "other files stay";
  DeleteFileA(keep.c_str());
  RemoveDirectoryA(folder.c_str());

  // Without any history the button stays off.
  CScriptedSheet sheet;
  sheet.m_pagePrivacy.m_strDataFolder = szTemp;
  // Starts as true, so the false expected below can only come from the script.
  bool bEnabled = true;
  sheet.m_script = [&](CScriptedSheet& s) {
    bEnabled = ::IsWindowEnabled(::GetDlgItem(s.m_pagePrivacy.m_hWnd, 1172)) != FALSE;
    s.Cancel();
  };
  sheet.DoModal();
  EXPECT_FALSE(bEnabled);
}

TEST(OptionsSheet, APortAboveTheLastPortIsRefusedAndThePreviousOneComesBack) {
  App();
  CScriptedSheet sheet;
  Fill(sheet);
  CString strShown;
  testkit::CUiScript answer;
  answer.Then([&] { return AnswerMessageBox(sheet.m_hWnd, IDOK); });
  sheet.m_script = [&](CScriptedSheet& s) {
    // The page complains while the text is being set, so the call to Type below returns only after
    // this script has answered the box.
    answer.Start();
    s.Type(s.m_pageConnection, 1019, "70000");
    // Read before OK: the last port is 65535, so 70000 is refused and the field must already show
    // Fill's 5060 again.
    s.m_pageConnection.GetDlgItemText(1019, strShown);
    s.Ok();
  };
  ASSERT_EQ(IDOK, sheet.DoModal());
  EXPECT_TRUE(answer.Finished()) << "the user was told";
  EXPECT_STREQ("5060", strShown);
  EXPECT_EQ(5060, sheet.m_pageConnection.m_nOwnPort);
}

// Every row shows its page's icon (each a tile of its own colour) and the
// nine rows all fit into the list, which has no scroll bar.
TEST(OptionsSheet, EveryRowShowsItsPagesIconAndAllRowsFitTheList) {
  App();
  // In the order of the rows, the caller-ID row last; entry i is compared with the pixel taken
  // from row i.
  const COLORREF aTiles[9] = {RGB(0x4a, 0x7f, 0xc1), RGB(0x6b, 0x8e, 0x23), RGB(0xd0, 0x8a, 0x1a),
                              RGB(0x7b, 0x5e, 0xa7), RGB(0x5a, 0x6b, 0x7b), RGB(0x2a, 0x9d, 0x8f),
                              RGB(0x8a, 0x5a, 0x44), RGB(0x2e, 0x8b, 0x57), RGB(0xb5, 0x48, 0x5d)};
  CScriptedSheet sheet;
  sheet.m_bAllowCustomCallerId = true;
  std::vector<COLORREF> shown;
  CRect rcLastRow, rcList;
  sheet.m_script = [&](CScriptedSheet& s) {
    HWND hList = ::GetDlgItem(s.m_hWnd, IDC_OPTIONS_PAGE_LIST);
    // The modal loop shows the sheet once it is idle; the script runs before.
    s.ShowWindow(SW_SHOW);
    std::string error;
    EXPECT_TRUE(testkit::SaveScreenshot(s.m_hWnd, "options", "sheet-icons", error)) << error;
    for (int i = 0; i < s.GetRowCount(); ++i) {
      CRect rcRow;
      ListView_GetItemRect(hList, i, &rcRow, LVIR_BOUNDS);
      // The tile's left edge, beside the glyph, half-way down the icon.
      shown.push_back(testkit::ClientPixel(hList, rcRow.left + 2 + 2, rcRow.top + 2 + 12, i == 0));
      // Rows follow one another downwards, so if the last one ends inside the list, the others do
      // too.
      rcLastRow = rcRow;
    }
    ::GetClientRect(hList, &rcList);
    s.Cancel();
  };
  ASSERT_EQ(IDCANCEL, sheet.DoModal());
  // An assertion, because the loop below uses the same index for the nine colours.
  ASSERT_EQ(9u, shown.size());
  for (size_t i = 0; i < shown.size(); ++i)
    EXPECT_TRUE(testkit::NearColour(aTiles[i], shown[i])) << "row " << i << ": " << std::hex << shown[i];
  EXPECT_GE(rcLastRow.Height(), COptionsSheetV2::kIconSize);
  EXPECT_LE(rcLastRow.bottom, rcList.bottom);
}

// The sheet shows the program's icon, and every page its small pictures
// beside its settings (each a tile of its own colour), its section titles
// as bars that start in the highlight colour, and its sub-headings in bold.
TEST(OptionsSheet, EveryPageShowsItsPicturesTitlesAndBoldHeadings) {
  App();
  // The row is part of the key because control ids repeat between pages: 1287 appears on rows 1,
  // 2, 7 and 8.
  struct TPicture {
    int nRow;
    int nControl;
    COLORREF crTile;
  };
  // Must stay sorted by row. The pixels are collected page by page and then compared by position,
  // so an entry out of order would be checked against another picture's colour.
  const TPicture aPictures[] = {
      {0, 1537, RGB(0xe0, 0xa8, 0x00)}, {0, 1288, RGB(0xc8, 0x40, 0x2a)}, {0, 1289, RGB(0x4a, 0x7f, 0xc1)},
      {1, 1287, RGB(0x3a, 0x8d, 0x3a)}, {1, 1493, RGB(0x3d, 0x6f, 0xb6)}, {2, 1287, RGB(0x2e, 0x9d, 0x4e)},
      {2, 1288, RGB(0x2a, 0x7f, 0xb0)}, {2, 1289, RGB(0x6b, 0x8e, 0x23)}, {2, 1290, RGB(0x1f, 0x8f, 0x7a)},
      {2, 1291, RGB(0x8a, 0x4f, 0xb0)}, {2, 1292, RGB(0xd0, 0x30, 0x2a)}, {2, 1293, RGB(0x5a, 0x6b, 0x7b)},
      {2, 1294, RGB(0xb0, 0x70, 0x1c)}, {7, 1287, RGB(0x2e, 0x8b, 0x57)}, {8, 1287, RGB(0xb5, 0x48, 0x5d)}};
  // One list of control ids for each row, as in headings below. An empty list means that nothing
  // is checked on that page.
  const std::vector<std::vector<int>> titles = {{1087, 1088}, {1162}, {1145}, {1207}, {1139},
                                                {1115, 1124}, {1230}, {1373, 1384, 1378, 1375}, {1456}};
  const std::vector<std::vector<int>> headings = {{}, {1174, 1173}, {1146, 1163, 1159, 1160}, {1246, 1245, 1248},
                                                  {}, {}, {1105, 1107}, {}, {}};
  CScriptedSheet sheet;
  sheet.m_bAllowCustomCallerId = true;
  std::vector<COLORREF> shown;
  std::vector<std::string> plainTitles, plainHeadings;
  LRESULT nIcon = 0;
  sheet.m_script = [&](CScriptedSheet& s) {
    nIcon = s.SendMessage(WM_GETICON, ICON_SMALL, 0);
    // Has to follow the order of the sheet's rows, because nRow both selects the page and picks
    // its window here.
    CWnd* apPages[9] = {&s.m_pageGeneral,  &s.m_pagePrivacy,  &s.m_pageNotifications,
                        &s.m_pageSoundDevices, &s.m_pageHotKeys, &s.m_pageConnection,
                        &s.m_pageAdvanced, &s.m_pageCallSettings, &s.m_pageCallerId};
    s.ShowWindow(SW_SHOW);
    const COLORREF crHighlight = ::GetSysColor(COLOR_HIGHLIGHT);
    for (int nRow = 0; nRow < 9; ++nRow) {
      s.SelectPage(nRow);
      const HWND hPage = apPages[nRow]->m_hWnd;
      std::string error;
      const std::string strShot = "page-" + std::to_string(nRow);
      EXPECT_TRUE(testkit::SaveScreenshot(s.m_hWnd, "options", strShot.c_str(), error)) << error;
      for (const TPicture& picture : aPictures) {
        if (picture.nRow != nRow) continue;
        const HWND hPicture = ::GetDlgItem(hPage, picture.nControl);
        // The sample point scales with the control: at x = 2 in a picture 16 pixels wide, at x = 4
        // in one of 32.
        CRect rc;
        ::GetClientRect(hPicture, &rc);
        // The tile beside the glyph, half-way down.
        shown.push_back(testkit::ClientPixel(hPicture, rc.Width() * 2 / 16, rc.Height() / 2));
      }
      for (int nTitle : titles[size_t(nRow)]) {
        const HWND hTitle = ::GetDlgItem(hPage, nTitle);
        CRect rc;
        ::GetClientRect(hTitle, &rc);
        // Sampled one pixel from the left edge, since only the start of the bar has the highlight
        // colour. Misses are collected as row and control, such as "2:1145", so one bad title does
        // not end the run.
        if (!testkit::NearColour(crHighlight, testkit::ClientPixel(hTitle, 1, rc.Height() / 2)))
          plainTitles.push_back(std::to_string(nRow) + ":" + std::to_string(nTitle));
      }
      for (int nHeading : headings[size_t(nRow)]) {
        // Finds only a control that already has a window object attached. A heading the page never
        // attached gives null and is counted as plain.
        const auto* pHeading =
            static_cast<const CStaticAdvanced*>(CWnd::FromHandlePermanent(::GetDlgItem(hPage, nHeading)));
        if (!pHeading || pHeading->GetLogFont().lfWeight < FW_BOLD)
          plainHeadings.push_back(std::to_string(nRow) + ":" + std::to_string(nHeading));
      }
    }
    s.Cancel();
  };
  ASSERT_EQ(IDCANCEL, sheet.DoModal());
  EXPECT_NE(0, nIcon) << "the sheet does not show the program's icon";
  ASSERT_EQ(std::size(aPictures), shown.size());
  for (size_t i = 0; i < shown.size(); ++i)
    EXPECT_TRUE(testkit::NearColour(aPictures[i].crTile, shown[i]))
        << "page " << aPictures[i].nRow << ", control " << aPictures[i].nControl << ": " << std::hex << shown[i];
  // The message is built only when the check fails, so front() is never called on an empty list.
  EXPECT_TRUE(plainTitles.empty()) << plainTitles.front();
  EXPECT_TRUE(plainHeadings.empty()) << plainHeadings.front();
}

TEST(OptionsSheet, RemembersTheLastPageAndFallsBackToGeneral) {
  CWinApp& app = App();
  {
    // The caller-ID row is not offered: a stored row 8 opens General.
    app.WriteProfileInt("Settings", "LastOptionPage", 8);
    CScriptedSheet sheet;
    int nRows = 0, nRow = -1;
    sheet.m_script = [&](CScriptedSheet& s) {
      nRows = s.GetRowCount();
      nRow = s.GetSelectedRow();
      // Leaves the sheet on another row than the one it opened with, so the 3 read back below must
      // have been stored by this sheet.
      s.SelectPage(3);
      s.Cancel();
    };
    ASSERT_EQ(IDCANCEL, sheet.DoModal());
    EXPECT_EQ(8, nRows);
    EXPECT_EQ(0, nRow);
  }
  // The default of -1 would come back as a huge unsigned number, so a value that was never stored
  // cannot pass for 3.
  EXPECT_EQ(3u, app.GetProfileInt("Settings", "LastOptionPage", -1)) << "stored on Cancel too";
  {
    CScriptedSheet sheet;
    // With the caller-ID row offered there are nine rows, and the row stored by the sheet before,
    // 3, is opened again.
    sheet.m_bAllowCustomCallerId = true;
    int nRows = 0, nRow = -1;
    sheet.m_script = [&](CScriptedSheet& s) {
      nRows = s.GetRowCount();
      nRow = s.GetSelectedRow();
      s.Cancel();
    };
    ASSERT_EQ(IDCANCEL, sheet.DoModal());
    EXPECT_EQ(9, nRows);
    EXPECT_EQ(3, nRow);
  }
}

}  // namespace
