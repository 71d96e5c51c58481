// The send-contacts dialog on a real window over a fake kernel: rows move
// with their user names, Send waits for recipients and contacts, every
// recipient gets each chosen contact once, paced by the window's timer,
// and refusals are reported.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "dialogs/dialogsres.h"
#include "dialogs/send_contacts_dlg.h"
#include "testkit/wait.h"

namespace {

// Records starts, sends and closes in the order they come, and lets each call succeed, so refusals
// reach the dialog only through the notices the test hands it. Session ids count up from 20: bob
// and carol get 20 and 21, and the second Send gets 22 and 23.
class CFakeContactsKernel final : public ISendContactsKernel {
 public:
  bool IsLoggedOn() override { return true; }
  bool StartContactsSession(HWND, UINT, const CString& strRecipient, int32_t& nId) override {
    nId = m_nNext++;
    started.push_back(strRecipient.Std());
    return true;
  }
  bool SendSessionMessage(int32_t nId, CVoipSignalingMessageV2& message) override {
    sent.push_back(std::to_string(nId) + " " + message.m_ieUserInfoV2.strUserName.Std());
    return true;
  }
  void CloseSession(int32_t nId, int32_t) override { closed.push_back(nId); }
  bool GetSessionEndInfo(int32_t, int32_t& nCause, int32_t& nSide) override {
    nCause = 2;
    nSide = 5;
    return true;
  }
  std::vector<CContact> Contacts() override {
    // Only the second contact has a display name, so one row shows both names.
    std::vector<CContact> contacts(3);
    contacts[0].m_strUserName = "anna";
    contacts[1].m_strUserName = "bert";
    contacts[1].m_strDisplayName = "Bert B.";
    contacts[2].m_strUserName = "cees";
    return contacts;
  }
  bool GetContact(const CString& strUserName, CContact& contact) override {
    contact.m_strUserName = strUserName;
    return true;
  }

  std::vector<std::string> started, sent;
  std::vector<int32_t> closed;

 private:
  int32_t m_nNext = 20;
};

// Dispatches what is waiting and returns once the queue is empty, without blocking. Windows
// delivers WM_TIMER through the queue, so the dialog's pacing stands still unless this is called
// again and again.
void Pump() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

TEST(SendContactsDialog, SendsEachChosenContactOncePerRecipient) {
  CFakeContactsKernel kernel;
  std::vector<std::string> boxes;
  TSendContactsServices services;
  services.pKernel = &kernel;
  services.fnMessageBox = [&](const CString& strText, UINT) { boxes.push_back(strText.Std()); };
  CSendContactsDlg dialog(services);
  dialog.ShowForUser("");
  HWND hDialog = dialog.m_hWnd;
  HWND hAll = ::GetDlgItem(hDialog, IDC_SEND_ALL);
  ASSERT_EQ(::SendMessageA(hAll, LB_GETCOUNT, 0, 0), 3);
  char szRow[64] = "";
  ::SendMessageA(hAll, LB_GETTEXT, 1, LPARAM(szRow));
  EXPECT_STREQ(szRow, "Bert B. (bert)");
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(hDialog, IDC_SEND_SEND)));

  // Anna and Cees move over with their user names.
  ::SendMessageA(hAll, LB_SETSEL, TRUE, 0);
  ::SendMessageA(hAll, LB_SETSEL, TRUE, 2);
  // Sent rather than posted, so the handler has finished before the next line counts the rows.
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SEND_ADD, BN_CLICKED), LPARAM(::GetDlgItem(hDialog, IDC_SEND_ADD)));
  EXPECT_EQ(::SendDlgItemMessageA(hDialog, IDC_SEND_CHOSEN, LB_GETCOUNT, 0, 0), 2);
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(hDialog, IDC_SEND_SEND))) << "no recipient yet";
  // The blank entries between semicolons must not count as recipients; the starts below are just
  // bob and carol.
  dialog.SetDlgItemText(IDC_SEND_RECIPIENTS, " bob ; carol;;");
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(hDialog, IDC_SEND_SEND)));

  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SEND_SEND, BN_CLICKED), LPARAM(::GetDlgItem(hDialog, IDC_SEND_SEND)));
  EXPECT_EQ(kernel.started, (std::vector<std::string>{"bob", "carol"}));

  dialog.OnSessionNotice(3, 20, nullptr);
  dialog.OnSessionNotice(4, 20, nullptr);  // up again by another route: nothing twice
  EXPECT_FALSE(dialog.IsWindowVisible()) << "hidden once a session has started sending";
  dialog.OnSessionNotice(5, 21, nullptr);
  // The sends need several timer ticks. A session closes after its last contact, so two closes
  // mean the record is complete; the assert stops the test before it compares a partial one.
  ASSERT_TRUE(testkit::WaitUntil([&] {
    Pump();
    return kernel.closed.size() == 2;
  }));
  // Session 20 gets its whole list before 21 begins, although both were up before the first tick
  // was pumped.
  EXPECT_EQ(kernel.sent, (std::vector<std::string>{"20 anna", "20 cees", "21 anna", "21 cees"}));
  EXPECT_EQ(kernel.closed, (std::vector<int32_t>{20, 21}));

  // Refusals: a user who does not exist, and one who is busy.
  dialog.SetDlgItemText(IDC_SEND_RECIPIENTS, "dave;erik");
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SEND_SEND, BN_CLICKED), LPARAM(::GetDlgItem(hDialog, IDC_SEND_SEND)));
  CVoipSignalingMessageV2 refusal;
  refusal.m_ieResultV1.nCode = 3;
  // The code and the mark that the element is present are separate, so both are set.
  refusal.SetPresent(CVoipSignalingMessageV2::eResultV1);
  // Session 22 is dave's and 23 is erik's. Erik's notice carries no message, so it holds no result
  // code of its own.
  dialog.OnSessionNotice(6, 22, &refusal);
  dialog.OnSessionNotice(2, 23, nullptr);
  // Comparing the whole list also proves that the first, successful sending raised no message box.
  EXPECT_EQ(boxes, (std::vector<std::string>{
                       "User 'dave' does not exist.",
                       "User erik is currently receiving contacts from another user; please try again later."}));
}

}  // namespace
