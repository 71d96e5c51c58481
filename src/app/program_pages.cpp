// winsock2.h goes before anything that brings windows.h.
#include <winsock2.h>

#include "app/program_pages.h"

#include <windows.h>

#include <string>
#include <thread>

#include "base/usersettings.h"
#include "base/winsysinfo.h"
#include "calls/system_call_platform.h"
#include "kernel/contact_group.h"
#include "kernel/display_picture.h"
#include "kernel/kernel.h"
#include "pages/history_call_reader.h"
#include "shell/applog.h"
#include "ui/urlopen.h"

namespace {

// The logged-on user's settings, read afresh: the open groups are kept
// per user.
CString ReadOpenGroups(CKernel& kernel) {
  // Settings that can't be loaded give an empty text, the same as a user with no stored open
  // groups.
  CUserSettings settings(nullptr);
  if (!settings.Load(kernel.GetUserName())) return CString();
  return settings.GetExpandedGroups();
}

// Loads the user's settings before changing the one value, so that Save writes it together with
// the rest; when the load fails, nothing is written.
void WriteOpenGroups(CKernel& kernel, const CString& strText) {
  CUserSettings settings(nullptr);
  if (!settings.Load(kernel.GetUserName())) return;
  settings.SetExpandedGroups(strText);
  settings.Save();
}

// The first character of the user's list separator, as the main window's
// SMS sending splits at it; "," when the locale gives none.
CString ListSeparator() {
  char szSeparator[8] = {};
  // The returned length counts the closing null, so 1 is an empty separator and 0 a failure; both
  // fall back to the comma. A plain ";" returns 2 and passes.
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SLIST, szSeparator, sizeof(szSeparator)) <= 1 || !szSeparator[0])
    return CString(",");
  // Only the first character counts: a locale separator of "; " becomes ";".
  return CString(szSeparator[0]);
}

// The active calls page's view of the kernel's calls: the kernel's own
// answers, with the texts it keeps in out parameters returned.
class CKernelActiveCalls final : public IActiveCallsKernel {
 public:
  // Keeps a reference only, so the kernel must outlive this adapter. No call state is cached here;
  // each question goes to the kernel when the page asks it.
  explicit CKernelActiveCalls(CKernel& kernel) : m_kernel(kernel) {}

  int32_t GetObjectKind(int32_t nId) override { return m_kernel.GetObjectKind(nId); }
  bool GetCallGroupId(int32_t nId, int32_t& nGroupId) override { return m_kernel.GetCallGroupId(nId, nGroupId); }
  bool GetClick2CallNumbers(int32_t nId, CString& strA, CString& strB) override {
    return m_kernel.GetClick2CallNumbers(nId, strA, strB);
  }
  bool GetPeerUserName(int32_t nId, CString& strName) override { return m_kernel.GetPeerUserName(nId, strName); }
  bool GetCallNumberAndName(int32_t nId, CString& strNumber, CString& strName) override {
    return m_kernel.GetCallNumberAndName(nId, strNumber, strName);
  }
  CString GetStateText(int32_t nId) override { return m_kernel.GetStateText(nId); }
  // The kernel's result is not checked: if it leaves strText alone, the page gets an empty text.
  // The charge and time texts below work the same way.
  CString GetDurationText(int32_t nId) override {
    CString strText;
    m_kernel.GetDurationText(nId, strText);
    return strText;
  }
  CString GetChargeText(int32_t nId) override {
    CString strText;
    m_kernel.GetCallChargeText(nId, strText);
    return strText;
  }
  CString GetTimeText(int32_t nId) override {
    CString strText;
    m_kernel.GetDateText(nId, strText, 1);
    return strText;
  }
  // The kernel keeps no usual price to compare with.
  CString GetComparisonText(int32_t) override { return CString(); }
  CString GetCallDisplayName(int32_t nId) override { return m_kernel.GetCallDisplayName(nId); }
  int32_t GetCallType(int32_t nId) override { return m_kernel.GetCallType(nId); }
  bool IsCallActive(int32_t nId) override { return m_kernel.IsCallActive(nId); }
  bool IsCallOnHold(int32_t nId) override { return m_kernel.IsCallOnHold(nId); }
  bool IsCallRinging(int32_t nId, int32_t& nDirection) override { return m_kernel.IsCallRinging(nId, nDirection); }
  // The kernel also reports the direction of the call, which this page's interface has no place
  // for, so it is dropped here; IsCallRinging does pass it on.
  bool IsCallSettingUp(int32_t nId) override {
    int32_t nDirection = 0;
    return m_kernel.IsCallSettingUp(nId, nDirection);
  }
  bool IsCallEstablished(int32_t nId) override { return m_kernel.IsCallEstablished(nId); }
  bool IsCallInConference(int32_t nId) override { return m_kernel.IsCallInConference(nId); }
  int32_t GetConnectedCallId() override { return m_kernel.GetConnectedCallId(); }
  // The kernel fills the caller's array in place. An array parameter is only a pointer, so the
  // compiler does not check that the caller really has four floats.
  bool GetCallLevels(int32_t nId, float afLevels[4]) override { return m_kernel.GetCallLevels(nId, afLevels); }
  void HoldCall(int32_t nId, bool bHold) override { m_kernel.HoldCall(nId, bHold, 0); }
  void HangupCall(int32_t nId, const CString& strReason, int32_t nEndCause, int32_t nCleanupDelayMs) override {
    m_kernel.HangupCall(nId, strReason, nEndCause, nCleanupDelayMs);
  }
  void AddToConference(int32_t nId) override { m_kernel.AddCallToConference(nId); }
  void RemoveFromConference(int32_t nId) override { m_kernel.RemoveCallFromConference(nId); }
  void SetCallOtherPartyName(int32_t nId, const CString& strName) override {
    m_kernel.SetCallOtherPartyName(nId, strName);
  }

 private:
  CKernel& m_kernel;
};

}  // namespace

// The service struct receives raw pointers into this object and callbacks that capture it, which
// is why the class can't be copied. Several Bind methods fill different fields of the same page's
// services, so each must set single fields and never assign a whole page struct, or it would wipe
// what an earlier one set.
CProgramPages::CProgramPages(CKernel& kernel, const TCallServices& callServices)
    : m_kernel(kernel), m_pActiveCalls(std::make_unique<CKernelActiveCalls>(kernel)) {
  m_services.pActiveCalls = m_pActiveCalls.get();
  BindStart();
  // The contacts page joins several recipients with the separator the SMS
  // page and its hand-over split at.
  m_services.sms.fnListSeparator = ListSeparator;
  m_services.contacts.fnListSeparator = ListSeparator;
  BindContacts();
  BindHistory(callServices);
  BindPrices();
  BindPictures(callServices);
}

// The file services are copied into the callback, so it doesn't depend on the caller's struct
// after construction. The picture is decoded only if its bytes could be read; either failure
// returns false. Both pages get their own copy of the same loader.
void CProgramPages::BindPictures(const TCallServices& callServices) {
  const Zel::Calls::TUserFileServices files = callServices.files;
  auto load = [files](const CString& strUserName, CGdiImage& picture) {
    std::string bytes;
    return Zel::Kernel::ReadDisplayPicture(strUserName, bytes, files) &&
           picture.LoadFromMemory(bytes.data(), int(bytes.size()));
  };
  m_services.contacts.fnLoadDisplayPicture = load;
  m_services.activeCalls.fnLoadDisplayPicture = load;
}

// One set of callbacks serves the contacts, direct call and SMS pages, so prices are switched,
// cancelled and formatted alike on all three. The switch is read from the web configuration at
// each call, so a configuration that arrives after construction still takes effect.
void CProgramPages::BindPrices() {
  auto enabled = [this] { return m_kernel.GetWebConfig().GetRequestChargeInfo(); };
  auto cancel = [this](uint32_t nRequestId) { m_kernel.CancelRequest(nRequestId); };
  auto money = [](int64_t nAmount) { return CSystemCallTexts().FormatMoneyAmount(nAmount); };
  m_services.contacts.fnIsChargeInfoEnabled = enabled;
  m_services.contacts.fnCancelRequest = cancel;
  m_services.contacts.fnFormatMoney = money;
  m_services.directCall.fnIsChargeInfoEnabled = enabled;
  m_services.directCall.fnCancelRequest = cancel;
  m_services.directCall.fnFormatMoney = money;
  m_services.sms.fnIsChargeInfoEnabled = enabled;
  m_services.sms.fnCancelRequest = cancel;
  m_services.sms.fnFormatMoney = money;
  m_services.sms.fnAllowFreeTrialSms = [this] { return m_kernel.GetWebConfig().GetAllowFreeTrialSms(); };
  // Loaded afresh at each call, so a sender stored meanwhile, for example by the number
  // verification, is seen. An empty text means that the settings could not be loaded or hold no
  // sender.
  m_services.sms.fnSmsOriginator = [this] {
    CUserSettings settings(nullptr);
    return settings.Load(m_kernel.GetUserName()) ? settings.GetSmsOriginator() : CString();
  };
  // Save runs only if the load worked and SetSmsOriginator accepted the sender; otherwise the
  // stored settings stay as they are, and the page is not told.
  m_services.sms.fnSetSmsOriginator = [this](const CString& strSender) {
    CUserSettings settings(nullptr);
    if (settings.Load(m_kernel.GetUserName()) && settings.SetSmsOriginator(strSender)) settings.Save();
  };
}

// The history page shows the kernel's history store, whose objects are
// the calls' own; the speed-dial list lives with the pages.
void CProgramPages::BindHistory(const TCallServices& callServices) {
  // The reader asks back for a contact's display name through this callback. An unknown name gives
  // an empty text, and the kind that the store reports is not used.
  m_pHistoryReader = std::make_unique<CHistoryCallReader>(callServices, [this](const CString& strName) {
    int32_t nKind = 0;
    CString strDisplayName;
    return m_kernel.GetContactStore().GetDisplayName(strName, nKind, strDisplayName) ? strDisplayName : CString();
  });
  // Points at the kernel's own store, not a copy, so the page sees calls as they are added and the
  // kernel must outlive the pages.
  m_services.pHistoryStore = &m_kernel.GetHistoryStore();
  m_services.pHistoryReader = m_pHistoryReader.get();
  // The list gets the address of m_legacySpeedDial, which is declared before it and so is built
  // earlier and destroyed later.
  m_pSpeedDial = std::make_unique<CSpeedDialList>(callServices.files, &m_legacySpeedDial);
  m_services.contacts.pSpeedDial = m_pSpeedDial.get();
}

// Each callback asks the kernel at the time of the call, so the logon state and the bonus setting
// are current even though the binding is done once, before any logon.
void CProgramPages::BindStart() {
  TStartPageServices& start = m_services.start;
  start.fnIsLoggedOn = [this] { return m_kernel.IsLoggedOn(); };
  start.fnIsBonusEnabled = [this] { return m_kernel.GetWebConfig().IsBonusEnabled(); };
  start.fnSendRequest = [this](HWND hWindow, UINT nMessage, uint32_t& nRequestId, CVoipSignalingMessageV2& request) {
    m_kernel.SendRequest(hWindow, nMessage, nRequestId, request, 5000, -1);
  };
  start.fnCancelRequest = [this](uint32_t nRequestId) { m_kernel.CancelRequest(nRequestId); };
  start.fnCreateGuid = [](CString& strGuid) { return CreateGuidString(strGuid); };
  // The shell may take its time over an address: the page does not wait.
  start.fnOpenUrlAsync = [](const CString& strUrl) { std::thread([strUrl] { OpenExternalUrl(strUrl); }).detach(); };
  // The line is passed as an argument and not as the format, so a percent sign in it, as in an
  // encoded address, is logged as it stands.
  start.fnLog = [](const CString& strLine) { LogLine("%s", strLine.GetString()); };
}

// Binds the contacts page to the kernel's contact, group and most-used stores. Lookups fill the
// page's out parameters and return whether they found something; changes go through the kernel or
// are saved at once.
void CProgramPages::BindContacts() {
  TContactsPageServices& contacts = m_services.contacts;
  contacts.fnGetContact = [this](const CString& strUserName, int32_t nKind, CContact& contact) {
    return m_kernel.GetContactStore().GetContact(strUserName, nKind, contact);
  };
  // A group's parent travels in the group element's type field.
  contacts.fnGetGroup = [this](int32_t nGroupId, int32_t& nParentId, CString& strName) {
    CContactGroup group;
    // On an unknown group the out parameters keep the caller's values, so the result must be
    // checked before they are used.
    if (!m_kernel.GetGroupStore().GetGroup(nGroupId, group)) return false;
    nParentId = group.m_nType;
    strName = group.m_strName;
    return true;
  };
  contacts.fnOpenGroups = [this] { return ReadOpenGroups(m_kernel); };
  contacts.fnSetOpenGroups = [this](const CString& strText) { WriteOpenGroups(m_kernel, strText); };
  contacts.fnLookupMostUsed = [this](const CString& strDestination, int32_t nCountry, int32_t nType,
                                     TMostUsedEntry& entry) {
    return m_kernel.GetMostUsed().GetEntry(strDestination, nCountry, nType, entry);
  };
  // A number that fits more than one contact counts as not found, so the page never shows an
  // arbitrary one of them. The out parameters may be filled even then; only the result tells
  // whether they count.
  contacts.fnFindContactByNumber = [this](const CString& strNumber, int32_t nCountry, CString& strUserName,
                                          int32_t& nKind) {
    bool bAmbiguous = false;
    return m_kernel.GetContactStore().FindByNumber(strNumber, nCountry, strUserName, nKind, bAmbiguous, true) &&
           !bAmbiguous;
  };
  // The kernel takes the whole contact for a removal while the page knows only name and kind, so
  // it is looked up first. A contact that is already gone is passed over silently.
  contacts.fnDeleteContact = [this](const CString& strUserName, int32_t nKind) {
    CContact contact;
    if (m_kernel.GetContactStore().GetContact(strUserName, nKind, contact)) m_kernel.SendContactRemoved(contact);
  };
  // Same pattern as for contacts: the id is turned into the stored group first, and an unknown id
  // does nothing.
  contacts.fnDeleteGroup = [this](int32_t nGroupId) {
    CContactGroup group;
    if (m_kernel.GetGroupStore().GetGroup(nGroupId, group)) m_kernel.RemoveGroup(group);
  };
  contacts.fnSetContactGroups = [this](const CContact& contact) { m_kernel.MoveContactToGroup(contact); };
  // The store is changed first because SendGroupUpdate gets only the id and none of the new
  // values. The parent goes in as the second constructor argument, the counterpart of the type
  // field read in fnGetGroup.
  contacts.fnModifyGroup = [this](int32_t nGroupId, int32_t nParentId, const CString& strName) {
    m_kernel.GetGroupStore().UpdateGroup(nGroupId, CContactGroup(nGroupId, nParentId, strName));
    m_kernel.SendGroupUpdate(nGroupId);
  };
  // The kernel works on a copy, so the page's contact stays as it was. The old user name is passed
  // separately because the contact may already carry a new one.
  contacts.fnModifyContact = [this](const CString& strOldUserName, const CContact& contact) {
    CContact copy(contact);
    m_kernel.ModifyContact(strOldUserName, copy);
  };
  // Saves only if an entry was really removed; false means that there was none and the stored list
  // was not written again.
  contacts.fnRemoveMostUsed = [this](const CString& strDestination, int32_t nCountry, int32_t nType) {
    CMostUsedContacts& mostUsed = m_kernel.GetMostUsed();
    if (!mostUsed.Remove(strDestination, nCountry, nType)) return false;
    mostUsed.Save();
    return true;
  };
  contacts.fnClearMostUsed = [this] { return m_kernel.GetMostUsed().RemoveAllAndSave(); };
  contacts.fnIsLoggedOn = [this] { return m_kernel.IsLoggedOn(); };
  // The new group is passed with 0 where fnModifyGroup gives an existing id: a group "Work" under
  // parent 12 becomes (0, 12, "Work"). The request id stays local, so the page can't cancel this
  // request by it.
  contacts.fnAddGroup = [this](HWND hWindow, UINT nMessage, int32_t nParentId, const CString& strName) {
    uint32_t nRequestId = 0;
    m_kernel.AddGroup(hWindow, nMessage, nRequestId, CContactGroup(0, nParentId, strName));
  };
}
