/*
 * Checks how an incoming call offer is started, refused or counted as missed. An offer built by
 * Offer goes into CIncomingCalls, which asks the host about contacts and active calls and starts
 * the call through it; the host writes each step as a line of text for comparison. Missed calls
 * also pass through a real CConnectionView into the fake profile and the recording window, so the
 * busy case checks those as well.
 */
#include "mainwnd/incoming_calls.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "mainwnd/tests/fake_profile.h"
#include "mainwnd/tests/fake_texts.h"
#include "mainwnd/tests/recording_connection_window.h"

namespace {

class CIncomingHost final : public IIncomingCallHost {
 public:
  bool CallsOnlyFromContacts() override { return m_bOnlyContacts; }
  bool AllowMultipleCalls() override { return m_bMultiple; }
  bool IsContact(const CString& strName) override { return m_contacts.count(strName.GetString()) != 0; }
  // The list may be null when only the number of calls is wanted.
  int32_t GetActiveCalls(std::vector<int32_t>* pIds) override {
    if (pIds) *pIds = m_active;
    return int32_t(m_active.size());
  }
  void LogLine(const CString& strLine) override { m_lines.push_back(strLine.GetString()); }
  // The line shows the arguments in the order kind, cause, refuse, type. The call id is set to 5
  // even when m_bStarts is false, so code that goes by the id instead of the result is caught.
  bool StartInboundCall(const CVoipSignalingMessageV2&, bool bP2P, int32_t nCause, bool bRefuse, int32_t nType,
                        int32_t& nCallId) override {
    m_lines.push_back("Start(" + std::string(bP2P ? "p2p" : "pstn") + "," + std::to_string(nCause) + "," +
                      std::to_string(bRefuse) + "," + std::to_string(nType) + ")");
    nCallId = 5;
    return m_bStarts;
  }
  // Just one number has an owner; for others strName is left untouched.
  bool FindNumberOwner(const CString& strNumber, int32_t, CString& strName) override {
    if (strNumber != "+31201234567") return false;
    strName = "Bob";
    return true;
  }
  void SetCallOtherPartyName(int32_t nCallId, const CString& strName) override {
    m_lines.push_back("Name(" + std::to_string(nCallId) + "," + strName.GetString() + ")");
  }

  bool m_bOnlyContacts = false;
  bool m_bMultiple = true;
  bool m_bStarts = true;
  std::set<std::string> m_contacts;
  std::vector<int32_t> m_active;
  std::vector<std::string> m_lines;
};

// The source element must be marked present besides being filled in. In these tests types 1 and 3
// start as "p2p" and type 2 as "pstn".
CVoipSignalingMessageV2 Offer(uint32_t nType, const char* pszFrom, bool bPrivate = false) {
  CVoipSignalingMessageV2 offer;
  offer.m_ieSourceV3.nType = nType;
  offer.m_ieSourceV3.strUserName = pszFrom;
  offer.m_ieSourceV3.bPrivate = bPrivate;
  offer.SetPresent(CVoipSignalingMessageV2::eSourceV3);
  return offer;
}

// The view and the call handler are built from the members above them, so the order of declaration
// matters.
class IncomingCallsTest : public ::testing::Test {
 protected:
  IncomingCallsTest() { m_account.strUserName = "alice"; }
  TAccountState m_account;
  CIncomingHost m_host;
  CRecordingWindow m_window;
  CFakeProfile m_profile;
  CFakeTexts m_texts;
  CConnectionView m_connection{m_account, m_window, m_window, m_profile, m_texts, "Phonaro"};
  CIncomingCalls m_incoming{m_account, m_host, m_connection, m_profile};
};

// Mallory's call is still started, but with cause 24 and the refuse flag set; carol's has cause 0
// and no flag.
TEST_F(IncomingCallsTest, StrangersAreRefusedWhenOnlyContactsMayCall) {
  m_host.m_bOnlyContacts = true;
  m_host.m_contacts = {"carol"};
  m_incoming.OnIncomingCall(Offer(1, "mallory"));
  m_incoming.OnIncomingCall(Offer(3, "carol"));
  EXPECT_EQ((std::vector<std::string>{"Start(p2p,24,1,1)", "Start(p2p,0,0,3)"}), m_host.m_lines);
}

// Each active call is logged before the new one starts. The refusal lies in cause 2 alone, as the
// refuse flag stays 0. The missed count goes from 0 to 1 under the account's own key.
TEST_F(IncomingCallsTest, ASecondCallWhileBusyIsAMissedCallRefusedAsBusy) {
  m_host.m_bMultiple = false;
  m_host.m_active = {2, 3};
  m_incoming.OnIncomingCall(Offer(1, "bob"));
  EXPECT_EQ((std::vector<std::string>{"BUSY with callid 2", "BUSY with callid 3", "Start(p2p,2,0,1)"}),
            m_host.m_lines);
  EXPECT_EQ(1, m_profile.GetInt("CallHistory\\alice", "Missed Calls", 0));
  EXPECT_TRUE(m_window.Has("MissedCalls([768]|[457])"));
}

// The first two offers have the same number and differ only in the private flag, so the missing
// second name is due to that flag. The third number has no owner. A call that fails to start gets
// no name either.
TEST_F(IncomingCallsTest, ATelephoneCallerIsNamedAfterTheContactOwningTheNumberUnlessPrivate) {
  m_incoming.OnIncomingCall(Offer(2, "+31201234567"));
  m_incoming.OnIncomingCall(Offer(2, "+31201234567", true));
  m_incoming.OnIncomingCall(Offer(2, "+4412345"));
  EXPECT_EQ((std::vector<std::string>{"Start(pstn,0,0,2)", "Name(5,Bob)", "Start(pstn,0,0,2)", "Start(pstn,0,0,2)"}),
            m_host.m_lines);
  m_host.m_lines.clear();
  m_host.m_bStarts = false;
  m_incoming.OnIncomingCall(Offer(2, "+31201234567"));
  EXPECT_EQ((std::vector<std::string>{"Start(pstn,0,0,2)"}), m_host.m_lines);
}

}  // namespace
