#include "app/program_pages.h"

#include <windows.h>

#include <thread>

#include "base/usersettings.h"
#include "base/winsysinfo.h"
#include "kernel/contact_group.h"
#include "kernel/kernel.h"
#include "shell/applog.h"
#include "ui/urlopen.h"

namespace {

// The logged-on user's settings, read afresh: the open groups are kept
// per user.
CString ReadOpenGroups(CKernel& kernel) {
  CUserSettings settings(nullptr);
  if (!settings.Load(kernel.GetUserName())) return CString();
  return settings.GetExpandedGroups();
}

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
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SLIST, szSeparator, sizeof(szSeparator)) <= 1 || !szSeparator[0])
    return CString(",");
  return CString(szSeparator[0]);
}

}  // namespace

CProgramPages::CProgramPages(CKernel& kernel) : m_kernel(kernel) {
  BindStart();
  // The contacts page joins several recipients with the separator the SMS
  // page and its hand-over split at.
  m_services.sms.fnListSeparator = ListSeparator;
  m_services.contacts.fnListSeparator = ListSeparator;
  BindContacts();
}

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
  start.fnLog = [](const CString& strLine) { LogLine("%s", strLine.GetString()); };
}

void CProgramPages::BindContacts() {
  TContactsPageServices& contacts = m_services.contacts;
  contacts.fnGetContact = [this](const CString& strUserName, int32_t nKind, CContact& contact) {
    return m_kernel.GetContactStore().GetContact(strUserName, nKind, contact);
  };
  // A group's parent travels in the group element's type field.
  contacts.fnGetGroup = [this](int32_t nGroupId, int32_t& nParentId, CString& strName) {
    CContactGroup group;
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
  contacts.fnFindContactByNumber = [this](const CString& strNumber, int32_t nCountry, CString& strUserName,
                                          int32_t& nKind) {
    bool bAmbiguous = false;
    return m_kernel.GetContactStore().FindByNumber(strNumber, nCountry, strUserName, nKind, bAmbiguous, true) &&
           !bAmbiguous;
  };
  contacts.fnDeleteContact = [this](const CString& strUserName, int32_t nKind) {
    CContact contact;
    if (m_kernel.GetContactStore().GetContact(strUserName, nKind, contact)) m_kernel.SendContactRemoved(contact);
  };
  contacts.fnDeleteGroup = [this](int32_t nGroupId) {
    CContactGroup group;
    if (m_kernel.GetGroupStore().GetGroup(nGroupId, group)) m_kernel.RemoveGroup(group);
  };
  contacts.fnSetContactGroups = [this](const CContact& contact) { m_kernel.MoveContactToGroup(contact); };
  contacts.fnModifyGroup = [this](int32_t nGroupId, int32_t nParentId, const CString& strName) {
    m_kernel.GetGroupStore().UpdateGroup(nGroupId, CContactGroup(nGroupId, nParentId, strName));
    m_kernel.SendGroupUpdate(nGroupId);
  };
  contacts.fnModifyContact = [this](const CString& strOldUserName, const CContact& contact) {
    CContact copy(contact);
    m_kernel.ModifyContact(strOldUserName, copy);
  };
  contacts.fnRemoveMostUsed = [this](const CString& strDestination, int32_t nCountry, int32_t nType) {
    CMostUsedContacts& mostUsed = m_kernel.GetMostUsed();
    if (!mostUsed.Remove(strDestination, nCountry, nType)) return false;
    mostUsed.Save();
    return true;
  };
  contacts.fnClearMostUsed = [this] { return m_kernel.GetMostUsed().RemoveAllAndSave(); };
  contacts.fnIsLoggedOn = [this] { return m_kernel.IsLoggedOn(); };
  contacts.fnAddGroup = [this](HWND hWindow, UINT nMessage, int32_t nParentId, const CString& strName) {
    uint32_t nRequestId = 0;
    m_kernel.AddGroup(hWindow, nMessage, nRequestId, CContactGroup(0, nParentId, strName));
  };
}
