// The chat history viewer's frame on a real window: its toolbar, title,
// the file its view is sent to, Delete History and closing.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include "dialogs/chat_history_frame.h"
#include "records/file_system.h"
#include "records/testing/fixed_zone_clock.h"
#include "records/testing/memory_file_system.h"
#include "testkit/screen.h"

namespace {

using Zel::Calls::JoinPath;

class ChatHistoryFrameTest : public ::testing::Test {
 protected:
  ChatHistoryFrameTest() {
    TChatHistoryFrameServices services;
    services.viewer.files.pFiles = &files;
    services.viewer.files.pClock = &clock;
    services.viewer.files.fnDataFolder = [](CString& strFolder) {
      strFolder = "C:\\data";
      return true;
    };
    // A stub is enough, since the test only asks whether the file was written beside the history
    // and not what it contains.
    services.viewer.fnLoadStyleSheet = [](CString& strText) {
      strText = "<x>Date</x>";
      return true;
    };
    services.fnOwnUserName = [] { return CString("alice"); };
    // The answer is read when the question is asked, so the test can switch from No to Yes between
    // two commands on the same frame.
    services.fnConfirm = [this](const CString& strQuestion) {
      questions.push_back(strQuestion.Std());
      return bAnswerYes;
    };
    frame = std::make_unique<CChatHistoryFrame>(services);
  }

  CString ButtonText(UINT nCommand) {
    HWND hBar = ::GetDlgItem(frame->m_hWnd, CChatHistoryFrame::kToolbarId);
    // The toolbar message is given no buffer size, so the buffer must be longer than the labels.
    // If the button is missing it stays empty and the comparison fails.
    char szText[64] = "";
    ::SendMessageA(hBar, TB_GETBUTTONTEXTA, nCommand, LPARAM(szText));
    return szText;
  }

  Zel::Calls::CMemoryFileSystem files;
  Zel::Calls::CFixedZoneClock clock;
  // Declared after the files and the clock, so it is destroyed before them; its services hold
  // pointers to both.
  std::unique_ptr<CChatHistoryFrame> frame;
  std::vector<std::string> questions;
  bool bAnswerYes = false;
};

TEST_F(ChatHistoryFrameTest, ShowsAPartnersHistoryAndDeletesIt) {
  ASSERT_TRUE(frame->CreateFrame());
  EXPECT_FALSE(frame->IsWindowVisible()) << "created hidden";
  EXPECT_EQ(ButtonText(CChatHistoryFrame::kRefresh), "Refresh");
  EXPECT_EQ(ButtonText(CChatHistoryFrame::kDeleteHistory), "Delete History");
  EXPECT_EQ(0u, frame->GetExStyle() & WS_EX_CLIENTEDGE);

  // The history lies in a folder named after the own user, here alice, and the file is named after
  // the partner. The frame has to arrive at the same path by itself.
  const std::string history = JoinPath(JoinPath("C:\\data", "alice"), "ChatHistory_bob.xml").Std();
  files.m_files[history] = "<Log/>";
  frame->ShowForUser("bob");
  CString strTitle;
  frame->GetWindowText(strTitle);
  EXPECT_EQ(strTitle, "Message history for bob");
  if (!frame->HasView()) {
    // Wine here has no browser engine: the frame shows nothing, as without
    // a view on Windows.
    EXPECT_FALSE(frame->IsWindowVisible());
    EXPECT_EQ(frame->GetNavigationTarget(), "");
  } else {
    EXPECT_TRUE(frame->IsWindowVisible());
    EXPECT_EQ(frame->GetNavigationTarget().Std(), history);
    EXPECT_TRUE(files.Has(JoinPath(JoinPath("C:\\data", "alice"), "ChatHistory.xsl").Std()));
  }
  // Without a view the frame is still hidden here. Showing it gives the screenshot something to
  // capture and lets the later check prove that deleting hides it.
  frame->ShowWindow(SW_SHOW);
  std::string strError;
  EXPECT_TRUE(testkit::SaveScreenshot(frame->m_hWnd, "dialogs", "chat-history", strError)) << strError;

  // No keeps the file; Yes deletes that partner's file and hides the frame.
  frame->SendMessage(WM_COMMAND, CChatHistoryFrame::kDeleteHistory);
  EXPECT_TRUE(files.Has(history));
  // The first command asked once and named the partner; the file is still there because the answer
  // was No.
  EXPECT_EQ(questions, std::vector<std::string>{"Are you sure you want to delete the message history for bob ?"});
  bAnswerYes = true;
  // No partner is passed with the command: the frame remembers the one from ShowForUser.
  frame->SendMessage(WM_COMMAND, CChatHistoryFrame::kDeleteHistory);
  EXPECT_FALSE(files.Has(history));
  EXPECT_FALSE(frame->IsWindowVisible());

  // Closing only hides the frame.
  frame->ShowWindow(SW_SHOW);
  // The frame was shown again just before, as the deletion had hidden it and the check below would
  // otherwise pass without the close doing anything.
  frame->SendMessage(WM_CLOSE);
  // The window still exists after the close, so the same frame can be shown again later.
  EXPECT_TRUE(::IsWindow(frame->m_hWnd));
  EXPECT_FALSE(frame->IsWindowVisible());
}

}  // namespace
