// The active calls page over a kernel stand-in: each row's title from the
// call's number, names and contacts, holding and resuming (one call runs at
// a time), the row menu trimmed for the call, and the queries the main
// window asks.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/identity.h"
#include "pages/active_calls_page.h"
#include "pages/page_menu.h"
#include "pages/tests/pages_window_test.h"
#include "testkit/uiscript.h"

namespace {

using pagestest::Pump;

// The tests fill this by position (kind, group, user, number, name, then the two phone-to-phone
// numbers), so a new field belongs at the end or the case tables shift.
struct TFakeCall {
  int32_t nKind = 1;
  int32_t nGroup = -1;
  CString strUser, strNumber, strName, strA, strB, strComparison;
  int32_t nType = 0;
  bool bActive = true, bHeld = false, bSettingUp = false, bEstablished = true, bInConference = false;
  int32_t nRinging = 0;  // the direction while it rings
};

// Answers the page's questions from the calls map and writes its commands to the log, so a test
// sets up the calls, acts on the page and compares the log. Looking up an unknown id adds a
// default call: active, established, not held and in no group.
class CFakeKernel : public IActiveCallsKernel {
 public:
  int32_t GetObjectKind(int32_t nId) override { return calls[nId].nKind; }
  bool GetCallGroupId(int32_t nId, int32_t& nGroupId) override {
    nGroupId = calls[nId].nGroup;
    // A negative group means the call stands alone, which is the default.
    return nGroupId >= 0;
  }
  bool GetClick2CallNumbers(int32_t nId, CString& strA, CString& strB) override {
    strA = calls[nId].strA;
    strB = calls[nId].strB;
    return true;
  }
  bool GetPeerUserName(int32_t nId, CString& strName) override {
    strName = calls[nId].strUser;
    return !strName.IsEmpty();
  }
  bool GetCallNumberAndName(int32_t nId, CString& strNumber, CString& strName) override {
    strNumber = calls[nId].strNumber;
    strName = calls[nId].strName;
    return true;
  }
  CString GetStateText(int32_t) override { return "Connected"; }
  CString GetDurationText(int32_t) override { return "00:42"; }
  CString GetChargeText(int32_t) override { return ""; }
  CString GetTimeText(int32_t) override { return "12:00"; }
  CString GetComparisonText(int32_t nId) override { return calls[nId].strComparison; }
  CString GetCallDisplayName(int32_t nId) override { return calls[nId].strName; }
  int32_t GetCallType(int32_t nId) override { return calls[nId].nType; }
  bool IsCallActive(int32_t nId) override { return calls[nId].bActive; }
  bool IsCallOnHold(int32_t nId) override { return calls[nId].bHeld; }
  bool IsCallRinging(int32_t nId, int32_t& nDirection) override {
    nDirection = calls[nId].nRinging;
    return nDirection != 0;
  }
  bool IsCallSettingUp(int32_t nId) override { return calls[nId].bSettingUp; }
  bool IsCallEstablished(int32_t nId) override { return calls[nId].bEstablished; }
  bool IsCallInConference(int32_t nId) override { return calls[nId].bInConference; }
  int32_t GetConnectedCallId() override { return -1; }
  bool GetCallLevels(int32_t, float[4]) override { return false; }
  void HoldCall(int32_t nId, bool bHold) override {
    log.push_back((bHold ? "hold " : "resume ") + std::to_string(nId));
    // The new state is kept, so later questions see the call as held; a test that needs it running
    // again must reset the flag itself.
    calls[nId].bHeld = bHold;
  }
  void HangupCall(int32_t nId, const CString&, int32_t, int32_t) override { log.push_back("hangup " + std::to_string(nId)); }
  void AddToConference(int32_t nId) override { log.push_back("join " + std::to_string(nId)); }
  void RemoveFromConference(int32_t nId) override { log.push_back("leave " + std::to_string(nId)); }
  void SetCallOtherPartyName(int32_t nId, const CString& strName) override {
    // Only logged: the call's own strName stays as the test set it.
    log.push_back("name " + std::to_string(nId) + " " + strName.Std());
  }

  std::map<int32_t, TFakeCall> calls;
  std::vector<std::string> log;
};

// The services write to the same log as the kernel, so one comparison covers the order of both.
class ActiveCallsPage : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_frame.Open("Active calls", 400, 420));
    TActiveCallsServices services;
    services.fnContactNameOfUser = [](const CString& strUser) {
      return strUser == "bob" ? CString("Bob Builder") : CString();
    };
    services.fnPhoneContactNameOfNumber = [](const CString& strNumber) {
      // RowTitles uses this number without a name and expects the bare number, so the title does
      // not ask for the phone contact; RefreshCallContacts does.
      return strNumber == "+4930" ? CString("Office") : CString();
    };
    services.fnAnswerCall = [this](int32_t nId) { m_kernel.log.push_back("answer " + std::to_string(nId)); };
    services.fnMainContextMenu = [this](CWnd*, CPoint) { m_kernel.log.push_back("main menu"); };
    services.fnShowMessage = [this](const CString& strText) { m_kernel.log.push_back("message " + strText.Std()); };
    // The space is there to show that the name is escaped in the disclaimer link.
    services.fnUserName = [] { return CString("al ice"); };
    services.fnLanguageId = [] { return 7u; };
    m_pPage = std::make_unique<CChildDlgActiveCalls>(TPageServices(), m_kernel, services);
    ASSERT_TRUE(m_pPage->Create(724, &m_frame));
    m_pPage->ShowWindow(SW_SHOW);
    Pump();
  }
  CActiveCallListCtrl::TCall* Row(int32_t nId) { return m_pPage->GetList().FindCall(nId); }

  pagestest::CRecordingFrame m_frame;
  CFakeKernel m_kernel;
  // Declared last so that it is destroyed first, while the kernel and the frame window it was
  // given still exist.
  std::unique_ptr<CChildDlgActiveCalls> m_pPage;
};

// Each case is a call of its own, with ids from 0 in table order, so row 6 is the phone-to-phone
// call. A user's contact name comes before the number in the title, and a name without a number
// stands alone.
TEST_F(ActiveCallsPage, RowTitles) {
  struct {
    TFakeCall call;
    const char* pszTitle;
  } cases[] = {
      {{1, -1, "echo123"}, "echo123"},
      {{1, -1, "Echo123", "", "Tester"}, "Echo123"},  // the test call's name, never a contact's
      {{1, -1, "bob", "+4930"}, "Bob Builder (+4930)"},
      {{1, -1, "", "+4930", "Office"}, "Office (+4930)"},
      {{1, -1, "", "+4930"}, "+4930"},
      {{1, -1, "", "", "Somebody"}, "Somebody"},
      {{3, -1, "", "", "", "+111", "+222"}, "Phone-to-phone (+111 to +222)"},
  };
  int32_t nId = 0;
  for (auto& c : cases) {
    m_kernel.calls[nId] = c.call;
    m_pPage->AddCall(nId);
    EXPECT_EQ(c.pszTitle, Row(nId)->strTitle.Std()) << nId;
    ++nId;
  }
  EXPECT_FALSE(Row(6)->bOnHold);
  // A call of a group refreshes the group's row.
  m_kernel.calls[20] = TFakeCall{1, -1, "", "+4930", "Group"};
  m_pPage->AddCall(20);
  // Only the group id matters here: call 21 belongs to call 20 and has no row of its own.
  m_kernel.calls[21] = TFakeCall{1, 20};
  // Set after row 20 was added, so the note can only have come from the update of call 21.
  m_kernel.calls[20].strComparison = "Saved 80%";
  m_pPage->UpdateCall(21);
  // The comparison text is followed by the disclaimer link, with the user name escaped ("al ice"
  // becomes al%20ice) and the language id from the services.
  EXPECT_EQ("Saved 80% (<a href=" + GetWwwUrl().Std() + "/disclaimer/?username=al%20ice&language=7>Disclaimer</a>)",
            Row(20)->strNote.Std());
  EXPECT_EQ(nullptr, Row(21));  // updates never add rows
  // The count is one past the last row, and gives -1 instead of a call id.
  EXPECT_EQ(-1, m_pPage->GetCallAt(m_pPage->GetCallCount()));
  pagestest::SaveScreenshot(m_frame.GetSafeHwnd(), "active_calls_page");
}

// Call 2 is held, and resuming it must first hold the other running calls. While call 3 is being
// set up the resume is refused as a whole: a message is shown and no call changes state.
TEST_F(ActiveCallsPage, ResumingHoldsTheOthersUnlessOneIsBeingSetUp) {
  for (int32_t nId : {1, 2, 3}) {
    m_kernel.calls[nId].strNumber = "+1";
    m_pPage->AddCall(nId);
  }
  m_kernel.calls[2].bHeld = true;
  m_kernel.calls[3].bSettingUp = true;
  m_pPage->ToggleHold(2);
  EXPECT_EQ((std::vector<std::string>{"message Sorry, you cannot resume a call while another call is being set-up."}),
            m_kernel.log);
  m_kernel.log.clear();
  m_kernel.calls[3].bSettingUp = false;
  // A double click on the held call's row resumes it.
  m_pPage->GetList().SelectRow(Row(2), true, true);
  Pump();
  // Call 2 has the second row, so one row height plus 10 lands 10 pixels inside it.
  pagestest::PostMouse(m_pPage->GetList().GetSafeHwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, 100,
                       CActiveCallListCtrl::kRowHeight + 10);
  Pump();
  // The order counts: both other calls are on hold before call 2 resumes, so two calls never run
  // together.
  EXPECT_EQ((std::vector<std::string>{"hold 1", "hold 3", "resume 2"}), m_kernel.log);
  m_kernel.log.clear();
  // The resume above put call 1 on hold; it must be running again, or the toggle would test a
  // resume.
  m_kernel.calls[1].bHeld = false;
  m_kernel.calls[1].bSettingUp = true;
  m_pPage->ToggleHold(1);  // a call being set up is not held
  // An id of -1 stands for no call and is ignored.
  m_pPage->ToggleHold(-1);
  EXPECT_TRUE(m_kernel.log.empty());
}

// Covers which commands the row menu keeps for a call's state, which menu opens for several
// selected rows, and how the commands and the answering pick their calls.
TEST_F(ActiveCallsPage, RowMenuAndTheMainMenu) {
  for (int32_t nId : {1, 2}) m_pPage->AddCall(nId);
  auto entries = [&](int32_t nId) {
    CPagePopupMenu menu(6);
    m_pPage->TrimRowMenu(menu, nId);
    std::vector<UINT> ids;
    // GetMenuItemID gives 0 for a separator and -1 for a submenu, so the expected lists also show
    // that neither is left in the trimmed menu.
    for (int i = 0; i < ::GetMenuItemCount(menu.Get()); ++i) ids.push_back(::GetMenuItemID(menu.Get(), i));
    return ids;
  };
  m_kernel.calls[1].nRinging = 2;  // outgoing, ringing
  m_kernel.calls[1].bEstablished = false;
  EXPECT_EQ((std::vector<UINT>{32829, 33149}), entries(1));
  // Direction 1 is an incoming call. The conference flag takes the join command 33149 out of this
  // menu, while call 1 keeps it.
  m_kernel.calls[2].nRinging = 1;
  m_kernel.calls[2].bInConference = true;
  EXPECT_EQ((std::vector<UINT>{32895, 32829, 32873, 33165}), entries(2));
  // With two rows selected the main window's menu shows.
  m_pPage->GetList().SelectRow(Row(1), true, true);
  // The false keeps row 1 selected, so two rows are selected when the menu is asked for.
  m_pPage->GetList().SelectRow(Row(2), false, true);
  // SendMessage returns after the page has handled the message, so the log can be compared without
  // pumping.
  m_pPage->SendMessage(WM_CONTEXTMENU, WPARAM(m_pPage->GetSafeHwnd()), MAKELPARAM(50, 50));
  EXPECT_EQ((std::vector<std::string>{"main menu"}), m_kernel.log);
  // The row commands act on the selected rows in list order.
  m_kernel.log.clear();
  m_pPage->SendMessage(WM_COMMAND, 32829);
  m_pPage->SendMessage(WM_COMMAND, 33149);
  // Call 2 is joined although its own menu lacks that command: the command goes to each selected
  // row without repeating the menu's choice.
  EXPECT_EQ((std::vector<std::string>{"hangup 1", "hangup 2", "join 1", "join 2"}), m_kernel.log);
  // Call 1 comes first in the list and rings too, but it is outgoing, so the call to answer is 2.
  EXPECT_EQ(2, m_pPage->GetCallToAnswer());
  m_kernel.log.clear();
  m_pPage->AnswerFirstRingingCall();
  EXPECT_EQ((std::vector<std::string>{"answer 2"}), m_kernel.log);
}

// All three calls have the number of the contact "Office". Call 2 already has a name and call 3
// goes to a user, so only call 1 is given the contact's name.
TEST_F(ActiveCallsPage, TelephoneCallsGetTheirContactsName) {
  m_kernel.calls[1] = TFakeCall{1, -1, "", "+4930"};
  m_kernel.calls[1].nType = 2;
  m_kernel.calls[2] = TFakeCall{1, -1, "", "+4930", "Known"};
  m_kernel.calls[2].nType = 1;
  m_kernel.calls[3] = TFakeCall{1, -1, "bob", "+4930"};
  m_kernel.calls[3].nType = 0;  // a call to a user
  for (int32_t nId : {1, 2, 3}) m_pPage->AddCall(nId);
  m_pPage->RefreshCallContacts();
  EXPECT_EQ((std::vector<std::string>{"name 1 Office"}), m_kernel.log);
}

}  // namespace
