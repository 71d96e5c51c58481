// A stand-in of the main window's connection side and of the kernel behind
// it, recording every effect as one line.
#pragma once

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "mainwnd/connection_view.h"

// Records every effect as one line: "Name(arguments)".
class CRecordingWindow final : public IConnectionWindow, public IConnectionKernel {
 public:
  // One scripted outcome of RunLogonDialog. The texts are bare pointers, so what they point to
  // must outlive the entry's time in m_logonAnswers; string literals do.
  struct TLogonEntry {
    bool bOk;
    const char* pszUser;
    const char* pszPassword;
  };

  // The recording methods append through here, so the order of m_lines is the order of the calls,
  // across the window and the kernel side alike.
  void Add(const std::string& strLine) { m_lines.push_back(strLine); }
  static std::string S(const CString& str) { return str.GetString(); }
  // Compares the whole line, arguments included: "Icon(3)" does not match a recorded "Icon(30)".
  bool Has(const std::string& strLine) const {
    return std::find(m_lines.begin(), m_lines.end(), strLine) != m_lines.end();
  }
  // Counts lines by their beginning, so "Timer(" finds timers with any arguments, while "Timer(1"
  // also counts "Timer(12,500)". Close the argument with its comma or bracket to count just one.
  size_t Count(const std::string& strPrefix) const {
    // rfind with position 0 can match nowhere but at the start of the line, which makes it a
    // prefix test.
    return size_t(std::count_if(m_lines.begin(), m_lines.end(),
                                [&](const std::string& s) { return s.rfind(strPrefix, 0) == 0; }));
  }

  CString GetWindowTitle() override { return m_strTitle; }
  // Keeps the title as well as recording it, so GetWindowTitle gives back the last one set. The
  // getter itself leaves no line.
  void SetWindowTitle(const CString& strTitle) override {
    m_strTitle = strTitle;
    Add("Title(" + S(strTitle) + ")");
  }
  void SetStatusText(const CString& strText) override { Add("Status(" + S(strText) + ")"); }
  void SetNoticeText(const CString& strText) override { Add("Notice(" + S(strText) + ")"); }
  void SetStatusIcon(int32_t nStatus) override { Add("Icon(" + std::to_string(nStatus) + ")"); }
  void SetTrayIconState(int32_t nState) override { Add("Tray(" + std::to_string(nState) + ")"); }
  void ShowSkinControls(bool bShow) override { Add(bShow ? "SkinShown" : "SkinHidden"); }
  void ShowAccountElements() override { Add("AccountElements"); }
  void ShowPage(int32_t nPage) override { Add("Page(" + std::to_string(nPage) + ")"); }
  // No timer runs here: SetTimer(5, 1000) leaves just "Timer(5,1000)", and KillTimer(5) adds
  // "Kill(5)" without checking that the timer was ever set.
  void SetTimer(uint32_t nTimer, uint32_t nMs) override {
    Add("Timer(" + std::to_string(nTimer) + "," + std::to_string(nMs) + ")");
  }
  void KillTimer(uint32_t nTimer) override { Add("Kill(" + std::to_string(nTimer) + ")"); }
  void ShowLogonNotice(const CString& strText) override { Add("LogonNotice(" + S(strText) + ")"); }
  void HideLogonNotice() override { Add("HideLogonNotice"); }
  bool IsMessagePopupVisible() override { return m_bMessagePopup; }
  // The bar parts the two texts, so an empty second one still shows, as in "MissedCalls(text|)".
  void ShowMissedCallsPopup(const CString& strText, const CString& strSecond) override {
    Add("MissedCalls(" + S(strText) + "|" + S(strSecond) + ")");
  }
  void HideNoticePopups() override { Add("HidePopups"); }
  void SetSmsFreeTrialMode(bool bFreeTrial) override { Add(bFreeTrial ? "SmsFreeTrial(1)" : "SmsFreeTrial(0)"); }
  void SetAddCreditsLink(const CString& strUser) override { Add("CreditsLink(" + S(strUser) + ")"); }
  void SetAccountNotice(const CString& strUser, const CString& strText, int32_t nKind) override {
    Add("AccountNotice(" + S(strUser) + "|" + S(strText) + "|" + std::to_string(nKind) + ")");
  }
  void SetContactCount(int32_t nCount, int32_t nOnline) override {
    Add("ContactCount(" + std::to_string(nCount) + "," + std::to_string(nOnline) + ")");
  }
  void ClearContactList() override { Add("ClearContacts"); }
  void ShowContactFilter(bool bShow) override { Add(bShow ? "Filter(1)" : "Filter(0)"); }
  void LoadUserLists(const CString& strUser) override { Add("LoadLists(" + S(strUser) + ")"); }
  void ClearUserLists() override { Add("ClearLists"); }
  void ClearAccountInfo() override { Add("ClearAccountInfo"); }
  void UpdateBanner(const CString& strUser) override { Add("Banner(" + S(strUser) + ")"); }
  void ResumeTellAFriend() override { Add("TellAFriend"); }
  void OpenOwnProfileDialog() override { Add("ProfileDialog"); }
  void StopContactsModule() override { Add("StopModule"); }
  // The error name and number are filled in even when m_bModuleStarts lets the start succeed, so
  // the return value alone tells the two outcomes apart.
  bool StartContactsModule(CString& strErrorName, uint32_t& nError) override {
    strErrorName = "MODULE_NOT_FOUND";
    nError = 126;
    Add("StartModule");
    return m_bModuleStarts;
  }
  bool IsContactsModuleWanted() override { return m_bModuleWanted; }
  void SwitchOffContactsModule() override { Add("ModuleOff"); }
  void BroadcastLoggedOff() override { Add("Broadcast"); }
  void CountUsage(const char* pszCounter) override { Add(std::string("Count(") + pszCounter + ")"); }
  // Answers 1 whatever the style. The style is recorded in decimal, so 0x30 appears as 48.
  int32_t MessageBox(const CString& strText, const CString& strCaption, uint32_t nStyle) override {
    Add("Box(" + S(strText) + "|" + S(strCaption) + "|" + std::to_string(nStyle) + ")");
    return 1;
  }
  int32_t UpdateOfferBox(const CString& strText, const CString& strButtons) override {
    Add("UpdateBox(" + S(strText) + "|" + S(strButtons) + ")");
    return m_nUpdateAnswer;
  }
  // Records the user and password as passed in, before an answer overwrites them, so the line
  // shows what the dialog would have been prefilled with.
  bool RunLogonDialog(CString& strUser, CString& strPassword) override {
    Add("LogonDialog(" + S(strUser) + "|" + S(strPassword) + ")");
    // With no answer left the dialog counts as refused, and the caller's two strings stay as they
    // were.
    if (m_logonAnswers.empty()) return false;
    // A copy, not a reference: pop_front destroys the element that front() refers to.
    const TLogonEntry entry = m_logonAnswers.front();
    m_logonAnswers.pop_front();
    // Both texts are handed back even when bOk is false, so a cancelled entry can still change the
    // caller's strings.
    strUser = entry.pszUser;
    strPassword = entry.pszPassword;
    return entry.bOk;
  }
  bool StartVersionRequest() override {
    Add("VersionRequest");
    return true;
  }
  bool IsRelogonDialogOpen() override { return m_bRelogonOpen; }
  void SetRelogonCountdown(uint32_t nDelay, int32_t nAttempts) override {
    Add("Countdown(" + std::to_string(nDelay) + "," + std::to_string(nAttempts) + ")");
  }
  // Returns at once instead of blocking like a modal dialog, and neither this nor EndRelogonDialog
  // changes m_bRelogonOpen. A test that needs the dialog open sets that flag itself.
  void RunRelogonDialog(uint32_t nDelay, int32_t nAttempts) override {
    Add("RelogonDialog(" + std::to_string(nDelay) + "," + std::to_string(nAttempts) + ")");
  }
  void EndRelogonDialog() override { Add("EndRelogon"); }

  int32_t GetReconnectAttempts() override { return 6; }
  void SetConnectionSpeed() override { Add("Speed"); }
  uint32_t GetWebConfigInterval() override { return 43200000; }
  // The interval of 600000 ms, ten minutes, is set even when the answer is false.
  bool GetShowOnlineContacts(uint32_t& nIntervalMs) override {
    nIntervalMs = 600000;
    return m_bOnlineContacts;
  }
  void RequestOnlineContacts() override { Add("OnlineContacts"); }
  bool IsLoggedOn() override { return m_bLoggedOn; }
  // Knows the one switch "rd"; any other name is off. The std::string makes this a comparison of
  // contents, not of pointers.
  bool HasSwitch(const char* pszSwitch) override { return m_bRdSwitch && std::string(pszSwitch) == "rd"; }
  CString GetCallerIdForCalls() override { return m_strCallerId; }
  CString GetAccountPassword() override { return m_strPassword; }
  // Stores silently, unlike FreeAccountPassword, which records a line. A test checks a stored
  // password through m_strPassword.
  void SetAccountPassword(const CString& strPassword) override { m_strPassword = strPassword; }
  void FreeAccountPassword() override {
    m_strPassword.Empty();
    Add("FreePassword");
  }
  void SaveSettings() override { Add("Save"); }

  // Public, so a test can clear it between two steps and look at the later lines alone.
  std::vector<std::string> m_lines;
  CString m_strTitle;
  // A password is held from the start; a test of the case without one empties this first.
  CString m_strPassword = "secret";
  CString m_strCallerId;
  bool m_bMessagePopup = false;
  bool m_bModuleWanted = false;
  bool m_bModuleStarts = true;
  bool m_bOnlineContacts = false;
  // Set by the test alone: no method here changes it, so recording a logon or logoff effect does
  // not alter what IsLoggedOn answers.
  bool m_bLoggedOn = false;
  bool m_bRdSwitch = false;
  bool m_bRelogonOpen = false;
  int32_t m_nUpdateAnswer = 2;
  // Used from the front, one entry for each RunLogonDialog call.
  std::deque<TLogonEntry> m_logonAnswers;
};
