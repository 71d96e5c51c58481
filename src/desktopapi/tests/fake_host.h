// A stand-in for the main window: contacts, history and devices the test
// sets, and a record of every request and action the API made.
#pragma once

#include <cstdint>
#include <vector>

#include "base/ticksource.h"
#include "desktopapi/api_host.h"

// Time stands still until a test moves m_nNow, so a limit can be tried to the exact millisecond.
class CTestTicks final : public ITickSource {
 public:
  uint32_t GetTickMs() override { return m_nNow; }
  uint32_t m_nNow = 5000;
};

// Each override first records its call and then answers from the fields a test sets. Records add
// up over the whole test; a test that wants a fresh count clears them itself.
class CFakeApiHost : public IDesktopApiHost {
 public:
  struct TAction {
    int32_t nAction;
    CString strArgument;
  };
  struct TStart {
    int32_t nMode;
    CString strTarget;
    bool bDirect;
    CString strContactName;
    int32_t nContactKind;
  };

  void ApiLog(const CString& strText) override { m_trace.push_back(strText); }
  // Mode 0 gives the own contact, mode 1 the whole list, and otherwise strName is looked up by
  // exact match. Mode 1 replaces the caller's vector, while the others append to it.
  bool ApiGetContacts(int32_t nMode, std::vector<CContact>& contacts, const CString& strName) override {
    // The mode is used as an index, so it must be 0, 1 or 2.
    ++m_anContactFetches[nMode];
    if (nMode == 0) {
      if (m_bHasProfile) contacts.push_back(m_own);
      return m_bHasProfile;
    }
    if (nMode == 1) {
      contacts = m_contacts;
      // An empty list counts as failure.
      return !m_contacts.empty();
    }
    for (const CContact& contact : m_contacts)
      if (contact.m_strUserName == strName) {
        contacts.push_back(contact);
        break;
      }
    // Recorded whether or not a contact matched. The result is true either way, so a miss shows
    // only as nothing added.
    m_lookups.push_back(strName);
    return true;
  }
  bool ApiGetCallHistory(std::vector<TApiHistoryEntry>& entries) override {
    ++m_nHistoryFetches;
    entries = m_history;
    return true;
  }
  bool ApiAudioDevice(int32_t nType, CString& strName) override {
    m_deviceOps.push_back(nType);
    // Even types read and odd types write slot nType / 2: 6 reads slot 3 and 7 writes it. Four
    // slots allow types 0 to 7.
    if (nType % 2 == 0) {
      strName = m_astrDevices[nType / 2];
    } else {
      m_astrDevices[nType / 2] = strName;
    }
    return true;
  }
  bool ApiStartCall(int32_t nMode, const CString& strTarget, uint32_t& nCallId, bool bDirect,
                    const CString& strContactName, int32_t nContactKind) override {
    m_starts.push_back({nMode, strTarget, bDirect, strContactName, nContactKind});
    // The id is filled in even when the start is reported as failed.
    nCallId = m_nNextCallId;
    return m_bCallsStart;
  }
  bool ApiPostRequest(uint32_t nCallId, int32_t nRequest) override {
    // The id is stored as signed to fit the pair type the tests compare with.
    m_requests.push_back({int32_t(nCallId), nRequest});
    return true;
  }
  bool ApiUiAction(int32_t nAction, const CString& strArgument, CString& strOut) override {
    m_actions.push_back({nAction, strArgument});
    // The text is handed out on failure too.
    strOut = m_strActionOut;
    return m_bActionsSucceed;
  }

  CContact m_own;
  bool m_bHasProfile = true;
  std::vector<CContact> m_contacts;
  std::vector<TApiHistoryEntry> m_history;
  CString m_astrDevices[4];
  uint32_t m_nNextCallId = 3;
  bool m_bCallsStart = true;
  CString m_strActionOut;
  bool m_bActionsSucceed = true;

  std::vector<CString> m_trace;
  // One counter for each mode of ApiGetContacts.
  int m_anContactFetches[3] = {};
  int m_nHistoryFetches = 0;
  std::vector<CString> m_lookups;
  std::vector<int32_t> m_deviceOps;
  std::vector<TStart> m_starts;
  std::vector<std::pair<int32_t, int32_t>> m_requests;
  std::vector<TAction> m_actions;
};

// Sets name, kind and status; other fields keep the defaults of CContact until a test fills them.
inline CContact MakeContact(const char* pszName, EContactKind eKind, EUserStatus eStatus) {
  CContact contact;
  contact.m_strUserName = pszName;
  contact.m_eKind = eKind;
  contact.m_eStatus = eStatus;
  return contact;
}
