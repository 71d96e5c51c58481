// The server's messages and the windows' requests against a logged-on
// kernel: contact and group pushes fill the stores and tell the main
// window, presence changes, error texts, pending requests with their ids
// and time-outs, account requests, answers addressed to a window, and the
// messages that do not come from where they claim to.
#include <gtest/gtest.h>

#include "kernel/kernel_strings.h"
#include "kernel/testing/kernel_harness.h"

namespace {

using Zel::Kernel::Testing::CFakeWindows;
using Zel::Kernel::Testing::CKernelHarness;
using Zel::Kernel::Testing::TWindowMessage;
using TValues = Zel::Ng::Signalling::TSignalingValues;

// Google Test builds a new fixture for each test, so every test starts with its own kernel,
// server, transport and fake windows, already logged on. A failed ASSERT in SetUp keeps the test
// body from running.
class KernelMessages : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(h.Init());
    ASSERT_TRUE(h.LogOn());
    // Logging on may itself send window messages. They are dropped here so that the exact lists
    // compared with Notes() hold just what the test caused.
    h.m_windows.Clear();
  }
  // Pushes leave nResult at -1, while replies pass a result code. In these tests 1 is the code of
  // a reply that takes effect.
  CVoipSignalingMessageV2 Server(int32_t nType, int32_t nResult = -1) { return h.m_server.Message(nType, nResult); }
  // Builds a contact element whose two names differ, such as "bob" and "Mr bob". A note that shows
  // "bob" therefore proves that the user name was used and not the display name.
  static TValues::IEUserInfoV2 User(const char* pszName, EUserStatus eStatus = eStatusOffline) {
    TValues::IEUserInfoV2 info;
    info.nKind = eContactUser;
    info.strUserName = pszName;
    info.strDisplayName = CString("Mr ") + pszName;
    info.nStatus = uint32_t(eStatus);
    return info;
  }
  // The kernel message's records: code and text.
  std::vector<std::pair<int32_t, std::string>> Notes() {
    std::vector<std::pair<int32_t, std::string>> notes;
    for (const TWindowMessage& message : h.m_windows.To(h.m_windows.m_hMain))
      if (message.nMessage == CFakeWindows::kKernelMessage) notes.emplace_back(int32_t(message.wParam), message.strText);
    return notes;
  }

  CKernelHarness h;
  // An invented handle that is never a real window. The fake windows treat it as existing once a
  // test sets its entry in m_windows to true, which the tests that await answers do first.
  const TWindowHandle hDialog = reinterpret_cast<TWindowHandle>(0x4000);
};

TEST_F(KernelMessages, ContactsGroupsAndPresenceFillTheStores) {
  CVoipSignalingMessageV2 groups = Server(MT_GROUP_LIST);
  for (int i = 1; i <= 2; ++i) {
    TValues::IEContactGroupV1 group;
    group.nId = uint16_t(i);
    group.strName.Format("Group %d", i);
    groups.AddContactGroup(group);
  }
  h.Deliver(groups);

  CVoipSignalingMessageV2 contacts = Server(MT_CONTACT_INFO);
  for (const char* pszName : {"bob", "carol", "dave"}) contacts.AddUserInfo(User(pszName));
  h.Deliver(contacts);

  // A single contact travels in the message's own user element instead of the list used above.
  // This form can also carry an approval text, a group number and forwarding.
  CVoipSignalingMessageV2 single = Server(MT_CONTACT_INFO);
  single.m_ieUserInfoV2 = User("erin", eStatusShouldBeApproved);
  single.SetPresent(CVoipSignalingMessageV2::eUserInfoV2);
  single.m_ieApprovalTextV1.strText = "please";
  single.SetPresent(CVoipSignalingMessageV2::eApprovalTextV1);
  single.m_ieContactGroupNrV1.nValue = 2;
  single.SetPresent(CVoipSignalingMessageV2::eContactGroupNrV1);
  // No value is filled in for forwarding. The presence of the element alone makes
  // IsForwardingActive() true below.
  single.SetPresent(CVoipSignalingMessageV2::eForwardingActiveV1);
  h.Deliver(single);

  // One status message changes two things, the picture checksum and the status, and so yields two
  // notes. The picture note comes first, then the presence note with the old and new status:
  // "carol:2->3" is offline to online.
  CVoipSignalingMessageV2 presence = Server(MT_CONTACT_STATUS);
  presence.m_ieUsernameV1.strText = "carol";
  presence.SetPresent(CVoipSignalingMessageV2::eUsernameV1);
  presence.m_ieUserstatusV2.nStatus = eStatusOnline;
  presence.SetPresent(CVoipSignalingMessageV2::eUserstatusV2);
  presence.m_ieDisplayPictureChecksumV1.nValue = 77;
  presence.SetPresent(CVoipSignalingMessageV2::eDisplayPictureChecksumV1);
  h.Deliver(presence);
  // The same message object is sent again with just the name changed, so the unknown name is the
  // sole reason why no ninth note appears.
  presence.m_ieUsernameV1.strText = "nobody";  // not in the store: nothing
  h.Deliver(presence);

  EXPECT_EQ((std::vector<std::pair<int32_t, std::string>>{{eNotifyGroupAdded, "1"},
                                                          {eNotifyGroupAdded, "2"},
                                                          {eNotifyContactAdded, "bob"},
                                                          {eNotifyContactAdded, "carol"},
                                                          {eNotifyContactAdded, "dave"},
                                                          {eNotifyContactAdded, "erin"},
                                                          {eNotifyPictureChanged, "carol"},
                                                          {eNotifyPresence, "carol:2->3"}}),
            Notes());
  CContactStore& store = h.m_pKernel->GetContactStore();
  EXPECT_EQ(3, store.GetCount());  // erin asks for approval
  EXPECT_EQ(1, store.GetOnlineCount());
  int32_t nKind = eContactUser;
  CContact erin;
  // A contact that waits for approval is left out of GetCount() but can still be looked up by
  // name, so the count is no measure of what the store holds.
  ASSERT_TRUE(store.GetContact("erin", nKind, erin));
  EXPECT_EQ(CString("please"), erin.m_strApprovalText);
  EXPECT_EQ(2u, erin.m_nGroupId);
  EXPECT_TRUE(erin.IsForwardingActive());
  CString strName;
  EXPECT_TRUE(h.m_pKernel->GetGroupStore().GetGroupName(2, strName));
  EXPECT_EQ(CString("Group 2"), strName);

  // A new logon empties the stores for the server's lists.
  h.m_pKernel->PostEvent(evtUdpStopped);
  // The reference was taken before the event, so the store has to be emptied in place. A kernel
  // that replaced the object would leave this reference dangling.
  EXPECT_EQ(0, store.GetCount());
}

TEST_F(KernelMessages, ContactChangesRemovalsAndTheirErrors) {
  CVoipSignalingMessageV2 contacts = Server(MT_CONTACT_INFO);
  contacts.m_ieUserInfoV2 = User("bob");
  contacts.SetPresent(CVoipSignalingMessageV2::eUserInfoV2);
  h.Deliver(contacts);

  CVoipSignalingMessageV2 changed = Server(MT_CONTACT_MODIFIED);
  // The change carries the new record and, in a separate element, a user name. The note joins two
  // names with an arrow, and they are equal here because the status and city change but not the
  // name.
  changed.m_ieUserInfoV2 = User("bob", eStatusBusy);
  changed.m_ieUserInfoV2.strCity = "Utrecht";
  changed.SetPresent(CVoipSignalingMessageV2::eUserInfoV2);
  changed.m_ieUsernameV1.strText = "bob";
  changed.SetPresent(CVoipSignalingMessageV2::eUsernameV1);
  h.Deliver(changed);

  // The text depends on the reply type as well as the code: 2 means an existing name for a modify
  // reply but gives the general text for a move reply. The general text adds the server's words in
  // brackets when there are any. Without them it ends in "Error 2 " with the trailing space, which
  // the comparison includes.
  const struct {
    int32_t nType;
    uint32_t nResult;
    const char* pszResultText;
    const char* pszExpected;
  } aFailures[] = {
      {MT_MODIFY_CONTACT_REPLY, 2, "", "Unable to modify the contact, the name already exists."},
      {MT_RENAME_CONTACT_REPLY, 8, "", "Unable to modify the contact, the name is invalid."},
      {MT_RENAME_CONTACT_REPLY, 5, "db down", "Unable to modify this contact.\r\nError 5 (db down)"},
      {MT_MOVE_CONTACT_REPLY, 2, "", "Unable to modify this contact.\r\nError 2 "},
      {MT_MODIFY_GROUP_REPLY, 37, "",
       "You have reached the maximum group depth.\r\nNo more subgroups can be added to this group."},
      {MT_REMOVE_GROUP_REPLY, 38, "",
       "The selected group is not empty.\r\nMove / delete all subitems in order to delete this group."},
  };
  for (const auto& c : aFailures) {
    // One reply is built for all six types, with more elements marked present than a single type
    // needs. A server message that lacks a mandatory element would end in a log-off instead of the
    // error text under test.
    CVoipSignalingMessageV2 reply = Server(c.nType, int32_t(c.nResult));
    reply.m_ieResultV1.strText = c.pszResultText;
    reply.m_ieUsernameV1.strText = "bob";
    reply.SetPresent(CVoipSignalingMessageV2::eUsernameV1);
    reply.SetPresent(CVoipSignalingMessageV2::eUserInfoV2);
    reply.SetPresent(CVoipSignalingMessageV2::eDisplayNameV1);
    reply.SetPresent(CVoipSignalingMessageV2::eContactTypeV1);
    reply.SetPresent(CVoipSignalingMessageV2::eContactGroupNrV1);
    reply.SetPresent(CVoipSignalingMessageV2::eContactGroupV1);
    h.Deliver(reply);
  }

  CVoipSignalingMessageV2 removed = Server(MT_REMOVE_CONTACT_REPLY, 1);
  removed.m_ieUserInfoV2 = User("bob");
  removed.SetPresent(CVoipSignalingMessageV2::eUserInfoV2);
  h.Deliver(removed);

  // The failed replies must add nothing but their texts: no change or removal note may appear
  // between them, and bob stays in the store until the successful removal at the end.
  std::vector<std::pair<int32_t, std::string>> expected{{eNotifyContactAdded, "bob"},
                                                        {eNotifyContactChanged, "bob->bob"}};
  for (const auto& c : aFailures) expected.emplace_back(eNotifyText, c.pszExpected);
  expected.emplace_back(eNotifyContactRemoved, "bob");
  EXPECT_EQ(expected, Notes());
  EXPECT_EQ(0, h.m_pKernel->GetContactStore().GetCount());
}

TEST_F(KernelMessages, RequestIdsAnswersAndTimeouts) {
  // Answers are posted to existing windows only, so the dialog must exist before the first answer
  // arrives.
  h.m_windows.m_windows[hDialog] = true;
  CContact contact;
  contact.m_eKind = eContactUser;
  contact.m_strUserName = "frank";
  uint32_t nFirst = 0;
  ASSERT_TRUE(h.m_pKernel->AddContact(hDialog, CFakeWindows::kAnswerMessage, nFirst, contact));
  EXPECT_EQ(1u, nFirst);
  // The id handed to the caller is also sent as the query id. The server's answer repeats it, and
  // that is how the kernel finds the window waiting for it.
  const auto& sent = *h.Transport().LastOfType(MT_ADD_CONTACT)->pMessage;
  EXPECT_EQ(1u, sent.m_ieQueryIdV1.nValue);
  EXPECT_EQ("frank", sent.m_ieUsernameV1.strText.Std());

  // A search takes every answer until its time-out.
  TValues::IESearchInfoV2 search;
  search.strSearchText = "fr";
  uint32_t nSearch = 0;
  ASSERT_TRUE(h.m_pKernel->SearchUsersV2(hDialog, CFakeWindows::kAnswerMessage, nSearch, search));
  EXPECT_EQ(2u, nSearch);
  // A search may be answered several times, so an answer must not end the request. Each of the
  // three reaches the dialog, and each moves the time-out forward.
  for (int i = 0; i < 3; ++i) {
    CVoipSignalingMessageV2 answer = Server(MT_SEARCH_USERS_REPLY, 1);
    answer.m_ieQueryIdV1.nValue = nSearch;
    answer.SetPresent(CVoipSignalingMessageV2::eQueryIdV1);
    h.Deliver(answer);
  }
  // The contact's one answer ends its request; a second is nobody's.
  for (int i = 0; i < 2; ++i) {
    // Both rounds deliver the same answer. The first removes request 1, so the second finds no
    // request with that id and the dialog sees 1 << 16 just once.
    CVoipSignalingMessageV2 added = Server(MT_ADD_CONTACT_REPLY, 1);
    added.m_ieUsernameV1.strText = "frank";
    added.SetPresent(CVoipSignalingMessageV2::eUsernameV1);
    added.m_ieQueryIdV1.nValue = nFirst;
    added.SetPresent(CVoipSignalingMessageV2::eQueryIdV1);
    h.Deliver(added);
  }
  EXPECT_FALSE(h.m_pKernel->IsRequestPending(nFirst));
  EXPECT_TRUE(h.m_pKernel->IsRequestPending(nSearch));
  // The clock stops one millisecond before the 60,000 are over, and the next step of 1 completes
  // them, which pins the limit exactly.
  h.Advance(59999);  // 30 s of the request and 30 s of grace from its last answer
  EXPECT_TRUE(h.m_pKernel->IsRequestPending(nSearch));
  h.Advance(1);
  EXPECT_FALSE(h.m_pKernel->IsRequestPending(nSearch));

  std::vector<uintptr_t> wparams;
  for (const TWindowMessage& message : h.m_windows.To(hDialog)) wparams.push_back(message.wParam);
  // The high 16 bits of wParam carry the request id and the low 16 bits tell an answer (0) from a
  // time-out (1). The search gives 131072 three times, the contact 65536, and the search's end
  // 131073.
  EXPECT_EQ((std::vector<uintptr_t>{2u << 16, 2u << 16, 2u << 16, 1u << 16, (2u << 16) + 1}), wparams);
  int32_t nKind = eContactUser;
  EXPECT_TRUE(h.m_pKernel->GetContactStore().Exists("frank", nKind));
}

TEST_F(KernelMessages, RequestIdsWrapAndSkipHeldOnes) {
  h.m_windows.m_windows[hDialog] = true;
  TValues::IESearchInfoV2 search;
  uint32_t nId = 0;
  // Ids 1 and 2 stay held; then the counter runs on to its end.
  ASSERT_TRUE(h.m_pKernel->SearchUsersV2(hDialog, 1, nId, search));
  ASSERT_TRUE(h.m_pKernel->SearchUsersV2(hDialog, 1, nId, search));
  // Cancelling an id does not bring it back at once: after 3 is released the next request gets 4.
  // The last id is kept, so 1, 2 and 59999 are held when the loop ends. The clock never moves in
  // this test, so no request is lost to a time-out.
  for (uint32_t nExpected = 3; nExpected <= 59999; ++nExpected) {
    ASSERT_TRUE(h.m_pKernel->SearchUsersV2(hDialog, 1, nId, search));
    ASSERT_EQ(nExpected, nId);
    if (nExpected != 59999) h.m_pKernel->CancelRequest(nId);
  }
  ASSERT_TRUE(h.m_pKernel->SearchUsersV2(hDialog, 1, nId, search));
  EXPECT_EQ(3u, nId);  // 59,999 wraps to 1; 1 and 2 are held
  // With every id held, no request can be made.
  for (uint32_t i = 4; i <= 59998; ++i) ASSERT_TRUE(h.m_pKernel->SearchUsersV2(hDialog, 1, nId, search));
  // The loop before this line took 4 to 59998, which with 1, 2, 3 and 59999 makes all 59,999 ids.
  // The search for a free id must then give up instead of going round for ever.
  EXPECT_FALSE(h.m_pKernel->SearchUsersV2(hDialog, 1, nId, search));
}

TEST_F(KernelMessages, RequestsOfAGoneWindowAreNotAnsweredAndNothingIsSentWhileNotLoggedOn) {
  const TWindowHandle hGone = reinterpret_cast<TWindowHandle>(0x5000);
  h.m_windows.m_windows[hGone] = true;
  CContactGroup group(0, 0, "Work");
  uint32_t nId = 0;
  ASSERT_TRUE(h.m_pKernel->AddGroup(hGone, CFakeWindows::kAnswerMessage, nId, group));
  // The window closes between the request and its answer, as when a user shuts a dialog early. The
  // kernel has to check for the window when the answer comes, not just when the request is made.
  h.m_windows.m_windows[hGone] = false;
  CVoipSignalingMessageV2 added = Server(MT_ADD_GROUP_REPLY, 1);
  GroupToElement(CContactGroup(9, 0, "Work"), added.m_ieContactGroupV1);
  added.SetPresent(CVoipSignalingMessageV2::eContactGroupV1);
  added.m_ieQueryIdV1.nValue = nId;
  added.SetPresent(CVoipSignalingMessageV2::eQueryIdV1);
  h.Deliver(added);
  // An answer for a closed window is dropped without ending the request, so its id stays taken
  // until the time-out frees it.
  EXPECT_TRUE(h.m_windows.To(hGone).empty());
  EXPECT_TRUE(h.m_pKernel->IsRequestPending(nId));  // ends by its time-out
  h.Advance(60000);
  EXPECT_FALSE(h.m_pKernel->IsRequestPending(nId));

  h.m_pKernel->PostEvent(evtUdpStopped);
  uint32_t nNext = 0;
  CContact contact;
  // Away from the logged-on state a request is refused before an id is given out, so the caller's
  // variable keeps its 0.
  EXPECT_FALSE(h.m_pKernel->AddContact(hDialog, 1, nNext, contact));
  EXPECT_FALSE(h.m_pKernel->SetUserStatus(eStatusAway));
  EXPECT_EQ(0u, nNext);
}

TEST_F(KernelMessages, AccountRequestsAnswerTheirDialog) {
  h.m_windows.m_windows[hDialog] = true;
  CString strNew = "n3w";
  CString strOld = "0ld";
  ASSERT_TRUE(h.m_pKernel->ChangePassword(hDialog, CFakeWindows::kAnswerMessage, strNew, strOld));
  // ChangePassword takes both strings by reference and blanks them, so that the passwords do not
  // linger in the dialog's variables. The sent message has its own copies, as the next checks
  // show. A caller that needs the text afterwards must copy it before the call.
  EXPECT_EQ(0, strNew[0]);
  EXPECT_EQ(0, strOld[0]);
  const auto& change = *h.Transport().LastOfType(MT_CHANGE_PASSWORD)->pMessage;
  EXPECT_EQ("n3w", change.m_iePasswordV1.strText.Std());
  EXPECT_EQ("0ld", change.m_ieOldPasswordV1.strText.Std());
  EXPECT_TRUE(change.IsPresent(CVoipSignalingMessageV2::eUniqueIdV1));
  // This reply carries no query id, unlike the answers to contact and group requests. The kernel
  // matches it to the waiting dialog by itself and passes the result code on as text, here "1".
  CVoipSignalingMessageV2 reply = Server(MT_CHANGE_PASSWORD_REPLY, 1);
  reply.SetPresent(CVoipSignalingMessageV2::ePasswordV1);
  h.Deliver(reply);
  ASSERT_EQ(1u, h.m_windows.To(hDialog).size());
  EXPECT_EQ("1", h.m_windows.To(hDialog)[0].strText);

  // The e-mail change times out: the dialog gets a failure.
  ASSERT_TRUE(h.m_pKernel->ChangeEmail(hDialog, CFakeWindows::kAnswerMessage, "new@example.org"));
  // An account request has failed after 30 seconds, without the further 30 seconds of grace that a
  // search gets.
  h.Advance(30000);
  ASSERT_EQ(2u, h.m_windows.To(hDialog).size());
  EXPECT_EQ("14", h.m_windows.To(hDialog)[1].strText);
}

TEST_F(KernelMessages, AnUnrequestedPasswordChangeLogsOff) {
  // The reply is the same as in the test before, but no ChangePassword call came first. With no
  // dialog waiting for it, the kernel takes it as a change made elsewhere and ends the session
  // with that reason.
  CVoipSignalingMessageV2 reply = Server(MT_CHANGE_PASSWORD_REPLY, 1);
  reply.SetPresent(CVoipSignalingMessageV2::ePasswordV1);
  h.Deliver(reply);
  const auto* pLogoff = h.Transport().LastOfType(MT_LOGOFF);
  ASSERT_NE(nullptr, pLogoff);
  EXPECT_EQ(uint32_t(eLogoffPasswordChanged), pLogoff->pMessage->m_ieReasonV1.nReason);
  EXPECT_EQ("The password was changed from another location", pLogoff->pMessage->m_ieReasonV1.strText.Std());
}

TEST_F(KernelMessages, RequestsCarryTheirElements) {
  ASSERT_TRUE(h.m_pKernel->SetUserStatus(eStatusAway));
  EXPECT_EQ(uint32_t(eStatusAway), h.Transport().LastOfType(MT_SET_STATUS)->pMessage->m_ieUserstatusV2.nStatus);

  uint32_t nId = 0;
  // The argument 4 is sent as click-to-call type 2, and true adds the mark that the destination is
  // a contact. The second call, with 6 and false, leaves the click-to-call element out altogether.
  ASSERT_TRUE(h.m_pKernel->RequestChargeInfo(hDialog, 1, nId, 4, 7, "src", "+3120", true));
  const auto& charge = *h.Transport().LastOfType(MT_CHARGE_INFO)->pMessage;
  EXPECT_EQ(2u, charge.m_ieClickToCallTypeV1.nValue);
  EXPECT_TRUE(charge.IsPresent(CVoipSignalingMessageV2::eDestinationIsContactV1));
  EXPECT_EQ("+3120", charge.m_ieDestinationV1.strDestination.Std());
  EXPECT_EQ(nId, charge.m_ieQueryIdV1.nValue);
  ASSERT_TRUE(h.m_pKernel->RequestChargeInfo(hDialog, 1, nId, 6, 7, "src", "+3120", false));
  EXPECT_FALSE(h.Transport().LastOfType(MT_CHARGE_INFO)->pMessage->IsPresent(CVoipSignalingMessageV2::eClickToCallTypeV1));

  // Groups: 24 adds, 25 changes, 26 removes (the message types of the protocol).
  h.m_pKernel->GetGroupStore().AddGroup(new CContactGroup(0x10005, 1, "Family"));
  // The store knows the group by a 32-bit id, but the element carries 16 bits, so 0x10005 goes out
  // as 5. The update is looked up by the full id, and 77 fails below because no such group is
  // stored.
  ASSERT_TRUE(h.m_pKernel->SendGroupUpdate(0x10005));
  EXPECT_EQ(5, h.Transport().LastOfType(MT_MODIFY_GROUP)->pMessage->m_ieContactGroupV1.nId);
  ASSERT_TRUE(h.m_pKernel->RemoveGroup(CContactGroup(5, 1, "Family")));
  EXPECT_NE(nullptr, h.Transport().LastOfType(MT_REMOVE_GROUP));
  EXPECT_FALSE(h.m_pKernel->SendGroupUpdate(77));

  // With an empty first argument nothing is sent, whatever the numbers are.
  h.m_pKernel->SendQueuedMessage("", 1, 2, 3, 4);
  EXPECT_EQ(nullptr, h.Transport().LastOfType(MT_QUEUED_MESSAGE));
  h.m_pKernel->SendUsageStatistics();
  const auto& stats = h.Transport().LastOfType(MT_STATISTICS)->pMessage->m_ieClientStatsV2;
  // The counter left out takes no slot, so the ones after it move down by one. Slot 7 holds 107
  // and slot 8 already holds 109.
  EXPECT_EQ(107u, stats.anCounters[7]);  // StartP2P
  EXPECT_EQ(109u, stats.anCounters[8]);  // ConnPSTN, after the click-to-call counter left out

  CContact profile;
  profile.m_strUserName = "alice";
  profile.m_strDisplayName = "Alice";
  ASSERT_TRUE(h.m_pKernel->SendUserInfo(profile));
  const auto& own = *h.Transport().LastOfType(MT_SET_PROFILE)->pMessage;
  // The profile above sets two names and nothing about forwarding, so the active forward in the
  // message has to come from somewhere other than the profile.
  EXPECT_TRUE(own.m_ieForwardInfoV1.aForwards[0].bActive);
  EXPECT_EQ(uint32_t(eContactUser), own.m_ieUserInfoV2.nKind);
}

TEST_F(KernelMessages, AnswersToAWindowOnlyForWhatThisClientAsked) {
  const TWindowHandle hLookup = reinterpret_cast<TWindowHandle>(intptr_t(0x6000));
  h.m_windows.m_windows[hLookup] = true;
  CString strGuid;
  // The kernel makes up a tag for this lookup and returns it in strGuid. An answer must bring the
  // tag back to be let through to the window.
  h.m_pKernel->SendWindowMessage(strGuid, "grace", 0x6000, 0x8000);
  ASSERT_FALSE(strGuid.IsEmpty());
  // Window and message number are right in all four answers. They differ in tag and origin alone,
  // so those two decide which one is delivered.
  auto answer = [&](const CString& strTag, int32_t nChannel, bool bDirect) {
    CVoipSignalingMessageV2 reply = Server(MT_USER_LOOKUP);
    reply.m_ieWindowMsgV1 = {0x6000, 0x8000, strTag};
    reply.SetPresent(CVoipSignalingMessageV2::eWindowMsgV1);
    h.Deliver(reply, nChannel, bDirect);
  };
  answer("forged", -1, false);
  answer(strGuid, 3, true);   // from a peer
  answer(strGuid, -1, false);
  answer(strGuid, -1, false);  // used up
  // The delivery is awaited instead of being expected straight after Deliver(). The clock then
  // moves on once more before the count is taken, so that a second delivery would show up in it.
  ASSERT_TRUE(h.WaitFor([&] { return !h.m_windows.To(hLookup).empty(); }));
  h.Advance(1);
  const auto delivered = h.m_windows.To(hLookup);
  ASSERT_EQ(1u, delivered.size());
  EXPECT_EQ(strGuid.Std(), delivered[0].strText);
  // Four answers came in and one was delivered. The other three, with the wrong tag, from a peer
  // and with a spent tag, each leave a log line.
  EXPECT_EQ(3u, h.m_host.LogLinesWith("WindowMsgV1 for window").size());
}

TEST_F(KernelMessages, OnlyTheServerLinkSpeaksForTheServer) {
  // A peer's datagram that claims to be the server's log-off order.
  CVoipSignalingMessageV2 elsewhere = Server(MT_LOGGED_ON_ELSEWHERE);
  // The third argument marks the datagram as coming from a peer, here on channel 3. The message
  // type alone would log the client off, so the origin must be checked before the type is acted
  // on.
  h.Deliver(elsewhere, 3, true);
  EXPECT_TRUE(h.m_pKernel->IsLoggedOn());
  EXPECT_EQ(1u, h.m_host.LogLinesWith("without the peer flag from channel 3").size());

  // A message of the server that lacks a mandatory element.
  CVoipSignalingMessageV2 broken = Server(MT_CONTACT_STATUS);
  // The message is encoded here and its bytes are queued directly, because it must reach the
  // kernel without the elements a contact status needs. The bytes are kept in a vector since they
  // are sent twice.
  ASSERT_TRUE(broken.EncodeAt(eContextNone, 0, false));
  std::vector<uint8_t> bytes(broken.GetBuffer(), broken.GetBuffer() + broken.GetEncodedLength());
  h.Transport().QueueBytes(bytes, 4, true);  // from a peer: no answer, no log-off
  h.Pump();
  EXPECT_TRUE(h.m_pKernel->IsLoggedOn());
  EXPECT_EQ(nullptr, h.Transport().LastOfType(MT_ERROR));
  // The same bytes now arrive over the server link. This has to come after the peer's copy,
  // because it ends the session and the checks for the peer need a logged-on kernel.
  h.Transport().QueueBytes(bytes);
  h.Pump();
  const auto* pError = h.Transport().LastOfType(MT_ERROR);
  ASSERT_NE(nullptr, pError);
  EXPECT_EQ(30u, pError->pMessage->m_ieResultV1.nCode);
  EXPECT_EQ("Missing mandatory IE in received message", pError->pMessage->m_ieResultV1.strText.Std());
  EXPECT_EQ(uint32_t(eLogoffMissingElement), h.Transport().LastOfType(MT_LOGOFF)->pMessage->m_ieReasonV1.nReason);
  // The log-off returns the state to null, but the kernel still counts as connecting: a broken
  // message ends the session without ending the wish to be online.
  EXPECT_EQ(eStateNull, h.m_pKernel->GetState());
  EXPECT_TRUE(h.m_pKernel->IsConnecting());
}

TEST_F(KernelMessages, ServerNoticesAndForwardedMessages) {
  CVoipSignalingMessageV2 text = Server(MT_SERVER_TEXT);
  text.m_ieGenericTextV1.strText = "Maintenance at noon";
  text.SetPresent(CVoipSignalingMessageV2::eGenericTextV1);
  h.Deliver(text);
  CVoipSignalingMessageV2 balance = Server(MT_BALANCE, 1);
  h.Deliver(balance);
  CVoipSignalingMessageV2 status = Server(MT_SET_STATUS_REPLY, 1);
  status.m_ieUserstatusV2.nStatus = eStatusBusy;
  status.SetPresent(CVoipSignalingMessageV2::eUserstatusV2);
  h.Deliver(status);
  // The error goes last because it throws the kernel back to the null state, and the notices
  // before it need the session.
  CVoipSignalingMessageV2 error = Server(MT_ERROR, 12);
  error.m_ieResultV1.strText = "overloaded";
  h.Deliver(error);
  const auto notes = Notes();
  // The three notices must come first and in this order. The error may add notes of its own, so
  // the size is a lower bound, and ASSERT protects the indexing below.
  ASSERT_GE(notes.size(), 3u);
  EXPECT_EQ(std::make_pair(int32_t(eNotifyText), std::string("Maintenance at noon")), notes[0]);
  EXPECT_EQ(eNotifyBalance, notes[1].first);
  EXPECT_EQ(eNotifyOwnStatus, notes[2].first);
  EXPECT_EQ(1u, h.m_host.LogLinesWith("An error message was received (overloaded)").size());
  EXPECT_EQ(eStateNull, h.m_pKernel->GetState());
}

}  // namespace
