// The search dialog on real windows over a fake kernel: the criteria rule,
// a search that cannot start, replies that accumulate in the results, a
// late reply of another search, and the texts for nothing found.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "dialogs/dialogsres.h"
#include "dialogs/search_dlg.h"
#include "dialogs/tests/fake_search_kernel.h"
#include "shell/translationset.h"
#include "testkit/screen.h"

namespace {

using dialogstest::CFakeSearchKernel;
using dialogstest::Reply;

// The dialog is already shown with an empty text when a test starts. Tests act through control
// messages and hand in replies themselves, so the fake kernel answers nothing on its own and a
// search stays open until a test ends it.
class SearchDialogTest : public ::testing::Test {
 protected:
  SearchDialogTest() {
    services.pKernel = &kernel;
    // A real message box would wait for a click and stop the test, so its text is recorded
    // instead.
    services.fnMessageBox = [this](const CString& strText, UINT) { boxes.push_back(strText.Std()); };
    // The position must be above 0, so a text that starts with the sign is no address, and neither
    // is one without it, where Find gives -1.
    services.fnIsEmailAddress = [](const CString& strText) { return strText.Find('@') > 0; };
    services.fnInvite = [this](const CString& strText) { invited.push_back(strText.Std()); };
    dialog = std::make_unique<CSearchDlg>(services);
    dialog->Show("");
  }

  bool Visible(int nID) { return ::IsWindowVisible(::GetDlgItem(dialog->m_hWnd, nID)); }
  bool Enabled(int nID) { return ::IsWindowEnabled(::GetDlgItem(dialog->m_hWnd, nID)); }
  void Click(int nID) { dialog->SendMessage(WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), LPARAM(::GetDlgItem(dialog->m_hWnd, nID))); }
  void Type(int nID, const char* pszText) {
    dialog->SetDlgItemText(nID, pszText);  // a single-line edit reports the change
  }
  void Send(uint32_t nRequest, uint32_t nCode, CVoipSignalingMessageV2* pReply) {
    // The id is packed into the upper 16 bits and the code into the lower ones, the layout that
    // ReadSearchReply takes apart.
    dialog->SendMessage(CSearchDlg::kReply, WPARAM(nRequest << 16 | nCode), LPARAM(pReply));
  }

  CFakeSearchKernel kernel;
  TSearchServices services;
  std::unique_ptr<CSearchDlg> dialog;
  std::vector<std::string> boxes;
  std::vector<std::string> invited;
};

std::string ItemText(HWND hDialog, int nID, int nIndex) {
  char szText[256] = {};
  ::SendDlgItemMessageA(hDialog, nID, CB_GETLBTEXT, WPARAM(nIndex), LPARAM(szText));
  return szText;
}

// After a change of language the items built from the string table show
// the new language with their data kept, and every choice starts again.
TEST_F(SearchDialogTest, RetranslateShowsTheItemsInTheNewLanguage) {
  const HWND hDialog = dialog->m_hWnd;
  Type(IDC_SEARCH_CITY, "Delft");
  ::SendDlgItemMessageA(hDialog, IDC_SEARCH_AGE, CB_SETCURSEL, 3, 0);
  const std::string text =
      "FILEVERSION=2\r\nLANGUAGE=Deutsch\r\nLANGVERSION=1\r\n"
      "ORIGINAL=<All countries>\r\nTRANSLATION=<Alle Laender>\r\n"
      "ORIGINAL=<All languages>\r\nTRANSLATION=<Alle Sprachen>\r\n"
      "ORIGINAL=<All ages>\r\nTRANSLATION=<Jedes Alter>\r\n"
      "ORIGINAL=Female\r\nTRANSLATION=Weiblich\r\n";
  // The translations must be loaded before Retranslate, which builds the items from the current
  // set.
  GetTranslationSet().LoadLanguageText(text.data(), text.size());
  dialog->Retranslate();
  // The set is shared by the whole program, so it is put back before the checks. The items hold
  // their own text by now, and later tests see the original language even if a check here fails.
  GetTranslationSet().Reset();

  EXPECT_EQ(ItemText(hDialog, IDC_SEARCH_COUNTRY, 0), "<Alle Laender>");
  EXPECT_EQ(ItemText(hDialog, IDC_SEARCH_LANGUAGE, 0), "<Alle Sprachen>");
  EXPECT_EQ(ItemText(hDialog, IDC_SEARCH_AGE, 0), "<Jedes Alter>");
  EXPECT_EQ(ItemText(hDialog, IDC_SEARCH_GENDER, 1), "Weiblich");
  // Two genders and the "any" item make 3. A second filling without clearing the list first would
  // give more.
  EXPECT_EQ(::SendDlgItemMessageA(hDialog, IDC_SEARCH_GENDER, CB_GETCOUNT, 0, 0), 3);
  // The data is the gender code and not the position: the item at index 1 stands for gender 2.
  EXPECT_EQ(::SendDlgItemMessageA(hDialog, IDC_SEARCH_GENDER, CB_GETITEMDATA, 1, 0), 2);
  for (int nID : {IDC_SEARCH_COUNTRY, IDC_SEARCH_LANGUAGE, IDC_SEARCH_GENDER, IDC_SEARCH_AGE})
    EXPECT_EQ(::SendDlgItemMessageA(hDialog, nID, CB_GETCURSEL, 0, 0), 0) << nID;
  // The first items still mean "any": a search by city alone asks for any
  // country and language.
  Click(IDC_SEARCH_START);
  // The typed city outlives the change of language, otherwise this search would have no criterion
  // and no request would reach the kernel.
  ASSERT_EQ(kernel.requests.size(), 1u);
  EXPECT_EQ(kernel.requests[0].nCriterion1, 0u);
  EXPECT_EQ(kernel.requests[0].nCriterion4, 0u);
  // The city is accepted in either of the two text criteria.
  EXPECT_TRUE(kernel.requests[0].strCriterion2 == "Delft" || kernel.requests[0].strCriterion3 == "Delft");
}

TEST_F(SearchDialogTest, CriteriaRuleAndASearchWithoutCriteria) {
  EXPECT_FALSE(Enabled(IDC_SEARCH_GENDER)) << "gender only narrows another criterion";
  EXPECT_FALSE(Enabled(IDC_SEARCH_AGE));
  Type(IDC_SEARCH_CITY, "Delft");
  EXPECT_TRUE(Enabled(IDC_SEARCH_GENDER));
  ::SendDlgItemMessageA(dialog->m_hWnd, IDC_SEARCH_AGE, CB_SETCURSEL, 6, 0);
  // Removing the last real criterion disables the age list and also resets it, so an old choice
  // cannot slip into the next search unseen.
  Type(IDC_SEARCH_CITY, "");
  EXPECT_FALSE(Enabled(IDC_SEARCH_AGE));
  EXPECT_EQ(::SendDlgItemMessageA(dialog->m_hWnd, IDC_SEARCH_AGE, CB_GETCURSEL, 0, 0), 0) << "set back";

  Click(IDC_SEARCH_START);
  // A search without criteria ends before the kernel is asked, and the reason appears in the
  // results area and not in a box.
  EXPECT_TRUE(kernel.requests.empty());
  EXPECT_NE(dialog->Results().GetMessageText().Find("Search failed"), -1) << dialog->Results().GetMessageText().Std();

  kernel.bLoggedOn = false;
  Type(IDC_SEARCH_TEXT, "bob");
  Click(IDC_SEARCH_START);
  // The list holds exactly one text, which also proves that the search without criteria above
  // opened no box.
  EXPECT_EQ(boxes, std::vector<std::string>{"The client is not logged on"});
}

TEST_F(SearchDialogTest, ASearchThatCannotStartEndsAtOnce) {
  // The fake kernel records the request and then refuses it, so one request is expected although
  // no search runs.
  kernel.bStarts = false;
  Type(IDC_SEARCH_TEXT, "bob");
  Click(IDC_SEARCH_START);
  ASSERT_EQ(kernel.requests.size(), 1u);
  EXPECT_EQ(boxes, std::vector<std::string>{"Failed to start search"});
  EXPECT_TRUE(Visible(IDC_SEARCH_START));
  EXPECT_FALSE(Visible(IDC_SEARCH_STOP)) << "Stop shows only for a search that started";
  EXPECT_TRUE(Enabled(IDC_SEARCH_TEXT));
  EXPECT_FALSE(Visible(IDC_SEARCH_BUSY));
}

TEST_F(SearchDialogTest, RepliesAccumulateUntilOneWithoutUsers) {
  Type(IDC_SEARCH_TEXT, "bo");
  ::SendDlgItemMessageA(dialog->m_hWnd, IDC_SEARCH_AGE, CB_SETCURSEL, 6, 0);
  // Starting swaps the Start button for Stop and locks the text until the search ends.
  Click(IDC_SEARCH_START);
  ASSERT_EQ(kernel.requests.size(), 1u);
  EXPECT_EQ(kernel.requests[0].strSearchText, "bo");
  // The age item at index 6 reaches the kernel as the limits of that band.
  EXPECT_EQ(kernel.requests[0].nLowerBound, 50);
  EXPECT_EQ(kernel.requests[0].nUpperBound, 65535);
  EXPECT_TRUE(Visible(IDC_SEARCH_STOP));
  EXPECT_FALSE(Visible(IDC_SEARCH_START));
  EXPECT_FALSE(Enabled(IDC_SEARCH_TEXT));

  // The fake kernel gives 41 to the first search of a test.
  Send(41, 0, Reply({"bob", "boris"}));
  Send(40, 0, Reply({"late"}));  // an earlier search's reply
  Send(41, 0, Reply({"bodo"}));
  // Two users from the first reply and one from the last make 3, as the user sent under id 40 is
  // ignored. The search goes on, because a reply with users does not end it.
  EXPECT_EQ(dialog->Results().GetResultCount(), 3);
  EXPECT_TRUE(dialog->IsSearching());
  // An empty reply marks the end. As users are already listed, this counts as found and brings no
  // message about missing contacts.
  Send(41, 0, Reply({}));
  EXPECT_FALSE(dialog->IsSearching());
  // The dialog cancels the request itself when the search ends, without a click on Stop.
  EXPECT_EQ(kernel.nCancels, 1);
  EXPECT_EQ(dialog->Results().GetResultCount(), 3);
  EXPECT_TRUE(Visible(IDC_SEARCH_START));
  CString strCounter;
  dialog->Results().GetDlgItemText(IDC_RESULTS_COUNTER, strCounter);
  EXPECT_EQ(strCounter, "3 users found");
  std::string strError;
  EXPECT_TRUE(testkit::SaveScreenshot(dialog->m_hWnd, "dialogs", "search", strError)) << strError;
}

TEST_F(SearchDialogTest, EndsOfASearch) {
  struct TCase {
    const char* pszText;
    uint32_t nCode;
    int nResult;
    std::string box;
    std::string messagePart;
    std::string invited;
  };
  // The first text contains markup and has to appear escaped in the message. The second is an
  // e-mail address nobody was found for, which leads to an invitation instead of a message. The
  // last two end in a box, one for a bad result and one for a timeout.
  const TCase cases[] = {
      {"<b>x</b>", 0, 1, "", "Contact '&lt;b&gt;x&lt;/b&gt;' cannot be found", ""},
      {"bob@example.com", 0, 1, "", "", "bob@example.com"},
      {"bob", 0, 3, "Sorry, the search failed, please try again.", "", ""},
      {"bob", 1, 0, "Sorry, the search timed out. Please try to refine your search criteria and try again.", "", ""},
  };
  for (const TCase& c : cases) {
    // One dialog serves all the cases, so the records of the case before are emptied first.
    boxes.clear();
    invited.clear();
    dialog->Show(c.pszText);
    Click(IDC_SEARCH_START);
    // The id of the search just started is read from the kernel, since it rises with each case. A
    // timeout comes with code 1 and no message at all.
    Send(kernel.nLastId, c.nCode, c.nCode == 0 ? Reply({}, c.nResult) : nullptr);
    EXPECT_FALSE(dialog->IsSearching()) << c.pszText;
    EXPECT_EQ(boxes, c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box}) << c.pszText;
    if (!c.messagePart.empty()) {
      EXPECT_NE(dialog->Results().GetMessageText().Find(c.messagePart.c_str()), -1)
          << dialog->Results().GetMessageText().Std();
    }
    // Just the address leads to an invitation, so the other cases expect an empty list.
    EXPECT_EQ(invited, c.invited.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.invited});
    EXPECT_TRUE(Enabled(IDC_SEARCH_TEXT));
  }
}

}  // namespace
