// The add-contact dialog on real windows over a fake kernel: opening from a
// call, the phone form's button and rows, a malformed number, the send and
// its reply; the user search's replies, its ends and its 20-second wait.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "afx/afxwinapp.h"
#include "dialogs/add_contact_dlg.h"
#include "dialogs/dialogsres.h"
#include "dialogs/tests/fake_search_kernel.h"
#include "testkit/screen.h"

namespace {

using dialogstest::CFakeSearchKernel;
using dialogstest::Reply;

// Drives the real dialog by window messages and records what leaves it: message boxes, invitations
// and add results in the vectors, requests and added contacts in the fake kernel. Nothing here
// waits for a network or a real timer.
class AddContactDialogTest : public ::testing::Test {
 protected:
  AddContactDialogTest() {
    services.pKernel = &kernel;
    services.fnMessageBox = [this](const CString& strText, UINT) { boxes.push_back(strText.Std()); };
    // Find must give more than 0, so text that begins with "@" does not count as an address.
    services.fnIsEmailAddress = [](const CString& strText) { return strText.Find('@') > 0; };
    services.fnInvite = [this](const CString& strText) { invited.push_back(strText.Std()); };
    services.fnProductName = [] { return CString("Phonaro"); };
    services.fnAddContactResult = [this](WPARAM wParam, LPARAM lParam) {
      results.push_back(wParam);
      // The callback receives the reply message as its own, so the fixture has to delete it.
      delete reinterpret_cast<CVoipSignalingMessageV2*>(lParam);
    };
    dialog = std::make_unique<CAddContactV4Dlg>(services);
  }

  HWND Phone() { return dialog->PhonePage().m_hWnd; }
  HWND User() { return dialog->UserPage().m_hWnd; }
  // IsWindowVisible also needs the parents to be visible, so this is false for a control on a
  // hidden page, whatever the control's own state.
  static bool Visible(HWND hPage, int nID) { return ::IsWindowVisible(::GetDlgItem(hPage, nID)); }
  static bool Enabled(HWND hPage, int nID) { return ::IsWindowEnabled(::GetDlgItem(hPage, nID)); }
  static std::string Text(HWND hPage, int nID) {
    char sz[512] = "";
    ::GetDlgItemTextA(hPage, nID, sz, sizeof(sz));
    return sz;
  }
  // Sends the notification straight to the page, so it arrives even when the button is disabled or
  // hidden. Tests that care about that state check Enabled or Visible separately.
  static void Click(HWND hPage, int nID) {
    ::SendMessageA(hPage, WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), LPARAM(::GetDlgItem(hPage, nID)));
  }
  // Packs the request id into the high word and the code into the low word: request 41 with code 1
  // is 0x00290001.
  void SendSearchReply(uint32_t nRequest, uint32_t nCode, CVoipSignalingMessageV2* pReply) {
    dialog->SendMessage(CAddContactV4Dlg::kSearchReply, WPARAM(nRequest << 16 | nCode), LPARAM(pReply));
  }
  void Search(const char* pszText) {
    ::SetDlgItemTextA(User(), IDC_USER_TEXT, pszText);
    Click(User(), IDC_USER_SEARCH);
  }

  // Declared before the dialog, so it is destroyed after it and services.pKernel stays valid for
  // the dialog's whole life.
  CFakeSearchKernel kernel;
  TAddContactServices services;
  std::unique_ptr<CAddContactV4Dlg> dialog;
  std::vector<std::string> boxes;
  std::vector<std::string> invited;
  std::vector<WPARAM> results;
};

// Follows the phone form from a call to the reply. The number arrives with blanks, brackets and a
// dash and is shown without them, while the leading "+" stays.
TEST_F(AddContactDialogTest, APhoneContactFromACall) {
  dialog->Open("+49 (30) 123-456", "", 1, 276, EAddContactOrigin::kCall);
  ASSERT_TRUE(dialog->IsWindowVisible());
  EXPECT_EQ(Text(dialog->m_hWnd, IDC_ADD_USER_RADIO), "Add a Phonaro user");
  EXPECT_FALSE(Enabled(dialog->m_hWnd, IDC_ADD_USER_RADIO)) << "a call locks the dialog to the phone page";
  EXPECT_EQ(Text(Phone(), IDC_PHONE_NUMBER1), "+4930123456");
  EXPECT_FALSE(Enabled(Phone(), IDC_PHONE_ADD)) << "a number alone";
  EXPECT_TRUE(Visible(Phone(), IDC_PHONE_NUMBER2));
  EXPECT_FALSE(Visible(Phone(), IDC_PHONE_NUMBER3));

  // Opening again while shown changes nothing.
  dialog->Open("+31 15 999", "Other", 1, 276, EAddContactOrigin::kPlain);
  EXPECT_EQ(Text(Phone(), IDC_PHONE_NUMBER1), "+4930123456");

  ::SetDlgItemTextA(Phone(), IDC_PHONE_COMPANY, "Acme");
  // The number was there already; the company completes the form, which a number alone did not.
  EXPECT_TRUE(Enabled(Phone(), IDC_PHONE_ADD));
  ::SetDlgItemTextA(Phone(), IDC_PHONE_NUMBER2, "12x");
  // A further number row appears as soon as the one before it has text, even text that is not a
  // valid number.
  EXPECT_TRUE(Visible(Phone(), IDC_PHONE_NUMBER3));
  Click(Phone(), IDC_PHONE_ADD);
  EXPECT_TRUE(kernel.added.empty()) << "a malformed number is not sent";
  EXPECT_TRUE(Enabled(Phone(), IDC_PHONE_ADD));

  ::SetDlgItemTextA(Phone(), IDC_PHONE_NUMBER2, "+4940555");
  // IDOK is what the dialog manager sends for Enter; it must submit the phone form as the button
  // does.
  dialog->SendMessage(WM_COMMAND, IDOK, 0);  // Enter
  ASSERT_EQ(kernel.added.size(), 1u);
  EXPECT_EQ(kernel.added[0].m_strCompany, "Acme");
  EXPECT_EQ(kernel.added[0].m_astrNumbers[1], "+4940555");
  EXPECT_FALSE(Visible(Phone(), IDC_PHONE_ADD));
  EXPECT_TRUE(Visible(Phone(), IDC_PHONE_CLEAR)) << "Clear Fields takes Add Contact's place after a send";
  std::string strError;
  EXPECT_TRUE(testkit::SaveScreenshot(dialog->m_hWnd, "dialogs", "add_contact_phone", strError)) << strError;

  // The reply carries the id of the last request in its high word and code 0 in its low word. The
  // message passes to fnAddContactResult, where the fixture deletes it.
  dialog->SendMessage(CAddContactV4Dlg::kAddReply, WPARAM(kernel.nLastId << 16), LPARAM(new CVoipSignalingMessageV2));
  EXPECT_FALSE(dialog->IsWindowVisible()) << "the reply closes the dialog";
  ASSERT_EQ(results.size(), 1u);

  // The next plain opening offers the user page again.
  dialog->Open("", "", 1, 276, EAddContactOrigin::kPlain);
  // The lock to the phone page belongs to the opening from a call and must not outlast it. Add
  // Contact is back as well, but disabled because the form is empty again.
  EXPECT_TRUE(Enabled(dialog->m_hWnd, IDC_ADD_USER_RADIO));
  EXPECT_TRUE(Visible(Phone(), IDC_PHONE_ADD));
  EXPECT_FALSE(Enabled(Phone(), IDC_PHONE_ADD));
}

// The dialog opens where the user left it, kept in the application's
// profile; without a stored place it is centred.
TEST_F(AddContactDialogTest, OpensWhereItWasLeft) {
  constexpr char kKey[] = "Software\\PhonaroTest\\AddContactPlace";
  // Removed before and after, so a place left by an interrupted run cannot decide the result and
  // none is left behind.
  RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
  {
    // The inner block ends the application object's life before its registry key is deleted.
    CWinApp app{"AddContactPlaceTest"};
    app.SetRegistryKey("PhonaroTest\\AddContactPlace");
    dialog->Open("", "", 1, 276, EAddContactOrigin::kPlain);
    CRect rcFirst;
    dialog->GetWindowRect(&rcFirst);
    dialog->SetWindowPos(nullptr, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dialog->SendMessage(WM_CLOSE);
    EXPECT_FALSE(dialog->IsWindowVisible());
    // Moves the hidden window away from 40, 50. Otherwise the second opening would pass just
    // because the window had never moved, without any stored place being read.
    dialog->SetWindowPos(nullptr, rcFirst.left, rcFirst.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dialog->Open("", "", 1, 276, EAddContactOrigin::kPlain);
    CRect rcAgain;
    dialog->GetWindowRect(&rcAgain);
    EXPECT_EQ(rcAgain.left, 40);
    EXPECT_EQ(rcAgain.top, 50);
    dialog->SendMessage(WM_CLOSE);
  }
  RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
}

// Both pages refuse with the same box, one for each click, and neither the added contacts nor the
// requests in the kernel grow.
TEST_F(AddContactDialogTest, NotLoggedOnSendsNothing) {
  kernel.bLoggedOn = false;
  dialog->Open("+4930123456", "Ann", 1, 276, EAddContactOrigin::kPlain);
  Click(Phone(), IDC_PHONE_ADD);
  dialog->SelectPage(1);
  Click(User(), IDC_USER_SEARCH);
  EXPECT_EQ(boxes, (std::vector<std::string>{"The client is not logged on", "The client is not logged on"}));
  EXPECT_TRUE(kernel.added.empty());
  EXPECT_TRUE(kernel.requests.empty());
  EXPECT_TRUE(Visible(User(), IDC_USER_SEARCH)) << "Stop Search only for a search that started";
  dialog->CloseIfOpen();
}

// Several replies make up one search: each adds its users, and an empty one ends it. Five and five
// users give ten rows.
TEST_F(AddContactDialogTest, SearchRepliesAccumulateAndEnd) {
  dialog->Open("", "bo", 1, 276, EAddContactOrigin::kPlain);
  dialog->SelectPage(1);
  EXPECT_EQ(Text(User(), IDC_USER_TEXT), "bo");
  Click(User(), IDC_USER_SEARCH);
  ASSERT_EQ(kernel.requests.size(), 1u);
  EXPECT_EQ(kernel.requests[0].nUpperBound, 65535);
  EXPECT_TRUE(Visible(User(), IDC_USER_STOP));
  EXPECT_FALSE(Enabled(dialog->m_hWnd, IDC_ADD_PHONE_RADIO));

  // 41 has to be the id the fake kernel gives this first search. The reply for 40 must be ignored,
  // or the count below would be eleven.
  SendSearchReply(41, 0, Reply({"b1", "b2", "b3", "b4", "b5"}));
  SendSearchReply(40, 0, Reply({"late"}));  // an earlier search's reply
  SendSearchReply(41, 0, Reply({"b6", "b7", "b8", "b9", "b10"}));
  EXPECT_TRUE(dialog->IsSearching());
  SendSearchReply(41, 0, Reply({}));
  EXPECT_FALSE(dialog->IsSearching());
  EXPECT_EQ(dialog->Results().GetResultCount(), 10);
  EXPECT_TRUE(dialog->Results().IsWindowVisible());
  EXPECT_TRUE(Visible(User(), IDC_USER_SEARCH));
  EXPECT_TRUE(Enabled(dialog->m_hWnd, IDC_ADD_PHONE_RADIO));
  // The empty reply only marks the end here; since users were found, it must not be reported as a
  // failure.
  EXPECT_TRUE(boxes.empty());
  std::string strError;
  EXPECT_TRUE(testkit::SaveScreenshot(dialog->m_hWnd, "dialogs", "add_contact_results", strError)) << strError;

  // Switching pages empties the results.
  ::SendMessageA(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_ADD_PHONE_RADIO, BN_CLICKED),
                 LPARAM(::GetDlgItem(dialog->m_hWnd, IDC_ADD_PHONE_RADIO)));
  // The radio button's click is sent by hand, so the page changes through the same command handler
  // as for a user.
  EXPECT_EQ(dialog->Results().GetResultCount(), 0);
  dialog->CloseIfOpen();
}

// Runs the ways a search can end without users on one dialog, one after another. Each has to leave
// the search stopped and the Search button back, which the next case relies on.
TEST_F(AddContactDialogTest, EndsOfAUserSearch) {
  struct TCase {
    const char* pszText;
    uint32_t nCode;  // 0 a reply, 1 the kernel's time-out, 99 the dialog's own wait
    int nResult;
    std::string box;
    std::string messagePart;
    std::string invited;
  };
  // Result 1 with plain text shows a message, but with an e-mail address it leads to an invitation
  // instead. The first text contains tags because the message is shown as HTML-like text: they
  // must come out escaped, not act as markup. Result 3, the time-out and the dialog's own wait
  // share one box.
  const TCase cases[] = {
      {"<i>x</i>", 0, 1, "", "Contact '&lt;i&gt;x&lt;/i&gt;' cannot be found", ""},
      {"ann@example.org", 0, 1, "", "", "ann@example.org"},
      {"ann", 0, 3, "Sorry, the search failed, please try again.", "", ""},
      {"ann", 1, 0, "Sorry, the search failed, please try again.", "", ""},
      {"ann", 99, 0, "Sorry, the search failed, please try again.", "", ""},
  };
  dialog->Open("", "", 1, 276, EAddContactOrigin::kPlain);
  for (const TCase& c : cases) {
    // Cleared so that each case is compared only with what it caused itself.
    boxes.clear();
    invited.clear();
    dialog->SelectPage(1);
    Search(c.pszText);
    ASSERT_TRUE(dialog->IsSearching()) << c.pszText;
    if (c.nCode == 99) {
      // Sends the timer message directly, so the case does not have to sit through the dialog's
      // 20-second wait.
      dialog->SendMessage(WM_TIMER, CAddContactV4Dlg::kSearchTimer, 0);
    } else {
      // Each search gets a new id, so the latest one is used. The time-out carries no reply, hence
      // the null pointer.
      SendSearchReply(kernel.nLastId, c.nCode, c.nCode == 0 ? Reply({}, c.nResult) : nullptr);
    }
    EXPECT_FALSE(dialog->IsSearching()) << c.pszText;
    // However the search ended, no request may remain outstanding in the kernel.
    EXPECT_FALSE(kernel.pending) << c.pszText;
    EXPECT_EQ(boxes, c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box}) << c.pszText;
    // An empty messagePart means the text is not checked, not that it must be empty.
    if (!c.messagePart.empty()) {
      EXPECT_NE(dialog->Results().GetMessageText().Find(c.messagePart.c_str()), -1)
          << dialog->Results().GetMessageText().Std();
    }
    EXPECT_EQ(invited, c.invited.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.invited});
    EXPECT_TRUE(Visible(User(), IDC_USER_SEARCH)) << c.pszText;
  }
  dialog->CloseIfOpen();
}

}  // namespace
