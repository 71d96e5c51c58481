// The history page over a real history store in a memory file system: the
// rows each entry kind makes, newest first; the row menu by selection;
// deleting after the question; names found for numbers by the sweep and
// kept in the file; viewing a queued message marks it read.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "afx/afxmt.h"
#include "pages/history_page.h"
#include "pages/tests/pages_window_test.h"
#include "records/history_records.h"
#include "records/testing/memory_user_files.h"
#include "testkit/uiscript.h"

namespace {

using pagestest::Pump;

// Reads the store's record objects.
class CRecordReader : public IHistoryEntryReader {
 public:
  // The reader casts straight to the concrete record class, which holds because the fixture's own
  // factory makes each record these tests add.
  THistoryCallFacts ReadCall(IHistoryCall& call) override {
    const TCallHistoryFields& fields = static_cast<CCallHistoryRecord&>(call).m_fields;
    THistoryCallFacts facts;
    facts.strNumber = fields.strNumber;
    facts.strName = fields.strName;
    facts.strDateText = FormatTime(fields.nStartTime);
    facts.nStartTime = fields.nStartTime;
    facts.nEndCause = fields.nEndCause;
    facts.strEndCauseText = fields.strEndCause;
    facts.nCallType = fields.nCallType;
    // Call types 1 and 3 read as direction 1 and every other type as direction 2. The type 2 that
    // Call() stores therefore makes a row with an icon of direction 2.
    facts.nDirection = fields.nCallType == 1 || fields.nCallType == 3 ? 1 : 2;
    return facts;
  }
  THistorySmsFacts ReadSms(IHistorySms& sms) override {
    const TSmsHistoryFields& fields = static_cast<CSmsHistoryRecord&>(sms).m_fields;
    THistorySmsFacts facts;
    // With a name stored the text is "name (number)"; without one it is the bare number, which is
    // how the SMS in the first test comes to be listed as "+49170".
    facts.strOtherPartyText = fields.strOtherPartyName.IsEmpty()
                                  ? fields.strOtherPartyNumber
                                  : fields.strOtherPartyName + " (" + fields.strOtherPartyNumber + ")";
    facts.nDirection = fields.nDirection;
    facts.nState = fields.nState;
    facts.strStatusText = fields.nState == 3 ? "Failed" : "Sent";
    facts.nEndCause = fields.nEndCause;
    return facts;
  }
  THistoryClick2CallFacts ReadClick2Call(IHistoryClick2Call& click2Call) override {
    const TClick2CallHistoryFields& fields = static_cast<CClick2CallHistoryRecord&>(click2Call).m_fields;
    THistoryClick2CallFacts facts;
    facts.strANumber = fields.strANumber;
    facts.strBNumber = fields.strBNumber;
    facts.strDateText = FormatTime(fields.nStartTime);
    facts.nStartTime = fields.nStartTime;
    facts.strEndText = "Ended";
    // A fixed cause of 1 keeps the row free of a "more info" link, so its description is just
    // "Ended".
    facts.nEndCause = 1;
    return facts;
  }
  // Gives number and name apart, unlike ReadSms, which joins them into one text for display.
  void GetSmsParty(IHistorySms& sms, CString& strNumber, CString& strName) override {
    strNumber = static_cast<CSmsHistoryRecord&>(sms).m_fields.strOtherPartyNumber;
    strName = static_cast<CSmsHistoryRecord&>(sms).m_fields.strOtherPartyName;
  }
  CString GetSmsText(IHistorySms& sms) override { return static_cast<CSmsHistoryRecord&>(sms).m_fields.strMessage; }
  // Writes into the record itself, so the next ReadCall returns the new name and the store has it
  // to write out. The sweep test depends on both.
  void SetCallOtherPartyName(IHistoryCall& call, const CString& strName) override {
    static_cast<CCallHistoryRecord&>(call).m_fields.strName = strName;
  }
  void SetSmsOtherPartyName(IHistorySms& sms, const CString& strName) override {
    static_cast<CSmsHistoryRecord&>(sms).m_fields.strOtherPartyName = strName;
  }
  // A time becomes "t" and the raw number, such as "t300", so the text depends on neither the time
  // zone nor the current day.
  CString FormatTime(int64_t nTime) override {
    CString strText;
    strText.Format("t%lld", static_cast<long long>(nTime));
    return strText;
  }
};

// The memory file base is constructed before the fixture's members, so Services() can already be
// used in the constructor's initialiser list.
class HistoryPage : public testing::Test, protected Zel::Calls::CMemoryUserFiles {
 protected:
  HistoryPage() : m_factory(Services()), m_store(&m_lock, m_factory, Services()) {}
  void SetUp() override {
    ASSERT_TRUE(m_frame.Open("History", 400, 420));
    THistoryPageServices services;
    // The user name picks the file: "al" leads to data\History_al.dat, which the tests read back.
    services.fnUserName = [] { return CString("al"); };
    // The name is filled in even when the number does not match, so a caller must go by the return
    // value. For "+4940" it gets "Office" together with false.
    services.fnFindNameByNumber = [](const CString& strNumber, CString& strName) {
      strName = "Office";
      return strNumber == "+4930";
    };
    // Records the question and answers with m_bYes as it stands at that moment, so a test can
    // change the answer between two deletions.
    services.fnAskYesNo = [this](const CString& strText) {
      m_log.push_back("ask " + strText.Std());
      return m_bYes;
    };
    // The " (info)" suffix appears only when the page asks for the system's tooltip background
    // colour, which lets a log line check the colour too.
    services.fnShowMessage = [this](CWnd*, const CString& strSender, const CString& strText, COLORREF crBack) {
      m_log.push_back("view " + strSender.Std() + ": " + strText.Std() +
                      (crBack == ::GetSysColor(COLOR_INFOBK) ? " (info)" : ""));
    };
    services.fnStartCall = [this](int nKind, const CString& strTarget, const CString& strFirst) {
      m_log.push_back("call " + std::to_string(nKind) + " " + strTarget.Std() + " " + strFirst.Std());
    };
    m_pPage = std::make_unique<CChildDlgHistory>(TPageServices(), m_store, m_reader, services);
    ASSERT_TRUE(m_pPage->Create(165, &m_frame));
    m_pPage->ShowWindow(SW_SHOW);
    m_pPage->LoadHistory();
    Pump();
  }
  // When an assertion in SetUp fails before the page is made, TearDown still runs, hence the null
  // check. Otherwise the window goes while the frame and the store it uses still exist.
  void TearDown() override {
    if (m_pPage) m_pPage->DestroyWindow();
  }
  // The end text is "Normal" whatever the cause, so a test that passes another cause changes the
  // icon and the link but not the wording.
  IHistoryCall* Call(const char* pszNumber, const char* pszName, int64_t nStart, int32_t nCause = 1) {
    auto* pCall = static_cast<CCallHistoryRecord*>(m_factory.CreateCall());
    pCall->m_fields.strNumber = pszNumber;
    pCall->m_fields.strName = pszName;
    pCall->m_fields.nStartTime = nStart;
    pCall->m_fields.nEndCause = nCause;
    pCall->m_fields.strEndCause = "Normal";
    pCall->m_fields.nCallType = 2;
    return pCall;
  }
  CHistoryListCtrl& List() { return m_pPage->GetList(); }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 0; i < List().GetItemCount(); ++i) names.push_back(List().GetItemAt(i)->strName.Std());
    return names;
  }
  // Rows are indexes in the shown order, newest first. The selection is cleared once and then each
  // row is added to it, which is how Select({0, 1}) ends with both selected.
  void Select(std::vector<int> rows) {
    List().ClearSelection();
    for (int nRow : rows) List().SelectItem(List().GetItemAt(nRow), false, true);
  }

  // Declaration order matters: the store is built from the lock and the factory, and the page from
  // the store and the reader. Destruction runs the other way, so the page goes before what it
  // uses.
  CCriticalSection m_lock;
  CHistoryRecordFactory m_factory;
  CHistoryStore m_store;
  CRecordReader m_reader;
  pagestest::CRecordingFrame m_frame;
  std::unique_ptr<CChildDlgHistory> m_pPage;
  std::vector<std::string> m_log;
  bool m_bYes = false;
};

// Entries go in with times 100, 300, 200, 400 and 150, so the expected order can only come from
// sorting by time, not from the order of adding.
TEST_F(HistoryPage, RowsOfEachKindNewestFirst) {
  m_pPage->AddEntry(Call("", "", 100));
  m_pPage->AddEntry(Call("+4930", "Bob", 300, 17));
  auto* pSms = static_cast<CSmsHistoryRecord*>(m_factory.CreateSms());
  pSms->m_fields.nTime = 200;
  pSms->m_fields.strOtherPartyNumber = "+49170";
  pSms->m_fields.nDirection = 2;
  pSms->m_fields.nState = 3;
  m_pPage->AddSms(pSms);
  auto* pMessage = new CQueuedMessage;
  pMessage->m_nTime = 400;
  pMessage->m_strSender = "support";
  pMessage->m_strText = "hello";
  m_pPage->AddQueuedMessage(pMessage);
  auto* pClick2Call = static_cast<CClick2CallHistoryRecord*>(m_factory.CreateClick2Call());
  pClick2Call->m_fields.nStartTime = 150;
  pClick2Call->m_fields.strANumber = "+1";
  pClick2Call->m_fields.strBNumber = "+2";
  m_pPage->AddClick2Call(pClick2Call);
  EXPECT_EQ((std::vector<std::string>{"support", "Bob (+4930)", "+49170", "Phone-to-phone (+1 to +2)",
                                      "private number"}),
            Names());
  // Bob's call has direction 2 and takes the icon after eHistoryIconFailed, since call icons come
  // in pairs by direction. Causes of 1 leave a plain text, while his cause 17 and the SMS state 3
  // bring a link.
  struct {
    int nRow;
    int nIcon;
    const char* pszDescriptionStart;
  } const rows[] = {{0, eHistoryIconMessageUnread, "hello"},
                    {1, eHistoryIconFailed + 1, "Normal (<a href="},
                    {2, eHistoryIconSmsFailed, "Failed (<a href="},
                    {3, eHistoryIconClick2Call, "Ended"},
                    {4, eHistoryIconOutgoing, "Normal"}};
  for (const auto& row : rows) {
    EXPECT_EQ(row.nIcon, List().GetItemAt(row.nRow)->nIcon) << row.nRow;
    // Find returning 0 means the description begins with the expected text; the address inside a
    // link is not compared here.
    EXPECT_EQ(0, List().GetItemAt(row.nRow)->strDescription.Find(row.pszDescriptionStart)) << row.nRow;
  }
  pagestest::SaveScreenshot(m_frame.GetSafeHwnd(), "history_page");
  // Everything went into the user's file.
  EXPECT_NE(std::string::npos, m_files.Contents("data\\History_al.dat").find("support"));
}

TEST_F(HistoryPage, MenuDeleteAndViewFollowTheSelection) {
  m_pPage->AddEntry(Call("+4930", "Bob", 100));
  auto* pMessage = new CQueuedMessage;
  pMessage->m_nTime = 400;
  pMessage->m_strSender = "support";
  pMessage->m_strText = "hello";
  m_pPage->AddQueuedMessage(pMessage);
  // Row 0 is the message, as its time 400 is later than the call's 100.
  Select({0});
  EXPECT_EQ((std::vector<unsigned>{kCmdHistoryView, 0, kCmdHistoryDelete, kCmdHistoryClear}),
            m_pPage->GetRowMenu().items);
  Select({0, 1});
  EXPECT_EQ((std::vector<unsigned>{kCmdHistoryView, 0, kCmdHistoryDelete, kCmdHistoryClear, 0}),
            m_pPage->GetRowMenu().items);
  // No keeps everything; yes deletes the selected rows and saves.
  m_pPage->OnDeleteEntries();
  // m_bYes is still false from the fixture, so the first question is answered no and both rows
  // stay.
  EXPECT_EQ(2, List().GetItemCount());
  m_bYes = true;
  Select({1});
  m_pPage->OnDeleteEntries();
  // The question follows the number of selected rows: plural for the two rows of the refused
  // attempt, singular for the one that was deleted.
  EXPECT_EQ((std::vector<std::string>{"ask Are you sure you want to delete the selected calls?",
                                      "ask Are you sure you want to delete the selected call?"}),
            m_log);
  EXPECT_EQ((std::vector<std::string>{"support"}), Names());
  EXPECT_EQ(std::string::npos, m_files.Contents("data\\History_al.dat").find("Bob"));
  // A double click on the message shows it and marks it read.
  m_log.clear();
  Select({0});
  Pump();
  // The point (20, 10) lies in the first row. The click is posted, so the Pump after it has to run
  // before the log is checked.
  pagestest::PostMouse(List().GetSafeHwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, 20, 10);
  Pump();
  EXPECT_EQ((std::vector<std::string>{"view support: hello (info)"}), m_log);
  EXPECT_EQ(eHistoryIconMessageRead, List().GetItemAt(0)->nIcon);
}

TEST_F(HistoryPage, SweepNamesNumbersAndKeepsThem) {
  m_pPage->AddEntry(Call("+4930", "", 100));
  m_pPage->AddEntry(Call("+4940", "", 200));
  m_pPage->ScheduleRefresh();
  // The sweep does its work while messages are pumped, so the test waits for its result. The last
  // name is that of the oldest entry, "+4930" at time 100.
  ASSERT_TRUE(testkit::PumpUntil([&] { return Names().back() == "Office (+4930)"; }));
  EXPECT_EQ("+4940", Names().front());  // a number of no contact keeps its number
  EXPECT_NE(std::string::npos, m_files.Contents("data\\History_al.dat").find("Office"));
  // Calling back the row of the number calls the number.
  Select({1});
  // SendMessage returns after the command is handled, so no Pump is needed. The entry now has a
  // name, but a call of type 2 with a number is called back by number; the empty first leg leaves
  // the trailing space in the log.
  m_pPage->SendMessage(WM_COMMAND, kCmdHistoryCall);
  EXPECT_EQ((std::vector<std::string>{"call 2 +4930 "}), m_log);
}

}  // namespace
