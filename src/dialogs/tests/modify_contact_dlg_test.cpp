// The modify-contact dialog on real windows: laid out for a phone contact
// and for a user of the service and back, OK's rule with the name markers,
// a malformed number, and the change sent under the old user name.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "afx/afxwinapp.h"
#include "dialogs/dialogsres.h"
#include "dialogs/modify_contact_dlg.h"
#include "testkit/screen.h"

namespace {

// The services handed to the dialog are lambdas that write into the members of this fixture, so a
// test works the controls and then reads what was sent or reported. The dialog is built once per
// test and shown again for each contact, which is how left-over state from an earlier contact
// comes to light.
class ModifyContactDialogTest : public ::testing::Test {
 protected:
  ModifyContactDialogTest() {
    // The pair holds the name the contact had before the change and the name it has now. Returning
    // true accepts the change, after which the dialog closes.
    services.fnModifyContact = [this](const CString& strOld, CContact& contact) {
      sent.emplace_back(strOld.Std(), contact.m_strUserName.Std());
      last.Assign(contact);
      return true;
    };
    services.fnOwnCountry = [] { return 276; };
    services.fnReportProposal = [this](uint32_t nKind, uint32_t nFlags) { reports.emplace_back(nKind, nFlags); };
    dialog = std::make_unique<CModifyContactDlg>(services);
    phone.m_eKind = eContactPhone;
    phone.m_strUserName = "Ann Lee";
    phone.m_strFirstName = "Ann";
    phone.m_strLastName = "Lee";
    phone.m_strEmail = "ann@example.org";
    phone.m_astrNumbers[0] = "+4930123456";
    phone.m_anNumberTypes[0] = 3;
    // This contact has no first or last name, so its title has to fall back to the user name.
    user.m_eKind = eContactUser;
    user.m_strUserName = "bob77";
    user.m_astrNumbers[0] = "+31151234567";
    user.m_anNumberTypes[0] = 2;
  }

  bool Visible(int nID) { return ::IsWindowVisible(::GetDlgItem(dialog->m_hWnd, nID)); }
  bool Enabled(int nID) { return ::IsWindowEnabled(::GetDlgItem(dialog->m_hWnd, nID)); }
  std::string Text(int nID) {
    char sz[256] = "";
    ::GetDlgItemTextA(dialog->m_hWnd, nID, sz, sizeof(sz));
    return sz;
  }
  // The rectangle is mapped from screen to client coordinates, so two places can be compared even
  // if the dialog itself has moved in between.
  CRect Place(int nID) {
    CRect rc;
    ::GetWindowRect(::GetDlgItem(dialog->m_hWnd, nID), &rc);
    ::MapWindowPoints(nullptr, dialog->m_hWnd, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
  }

  TModifyContactServices services;
  std::unique_ptr<CModifyContactDlg> dialog;
  std::vector<std::pair<std::string, std::string>> sent;
  std::vector<std::pair<uint32_t, uint32_t>> reports;
  CContact last;
  CContact phone;
  CContact user;
};

TEST_F(ModifyContactDialogTest, LayoutForEachKindAndBack) {
  dialog->ShowContact(phone);
  ASSERT_TRUE(dialog->IsWindowVisible());
  EXPECT_FALSE(Visible(IDC_MODIFY_SUPPLIED_GROUP));
  EXPECT_TRUE(Visible(IDC_MODIFY_FIRST));
  EXPECT_EQ(Text(IDC_MODIFY_BANNER), "Ann Lee");
  // The places of the first layout are kept to compare with the third one, after the user layout
  // has moved the controls.
  const CRect rcNumbers = Place(IDC_MODIFY_NUMBER1);
  const CRect rcOk = Place(IDOK);
  CRect rcWindow;
  dialog->GetWindowRect(&rcWindow);
  std::string strError;
  EXPECT_TRUE(testkit::SaveScreenshot(dialog->m_hWnd, "dialogs", "modify_contact_phone", strError)) << strError;

  dialog->ShowContact(user);
  EXPECT_TRUE(Visible(IDC_MODIFY_SUPPLIED_GROUP));
  EXPECT_FALSE(Visible(IDC_MODIFY_FIRST));
  EXPECT_FALSE(Visible(IDC_MODIFY_COUNTRY));
  EXPECT_EQ(Text(IDC_MODIFY_SUPPLIED1), "+31151234567");
  // The field is hidden for a user but still filled, so its text can be read.
  EXPECT_EQ(Text(IDC_MODIFY_FIRST), "bob77") << "no name: the title";
  EXPECT_TRUE(Enabled(IDOK)) << "a user needs no number of its own";
  EXPECT_TRUE(testkit::SaveScreenshot(dialog->m_hWnd, "dialogs", "modify_contact_user", strError)) << strError;

  // Going back must undo the moves of the user layout. Offsets that added up from one opening to
  // the next would show here as a different place or window height.
  dialog->ShowContact(phone);
  EXPECT_EQ(Place(IDC_MODIFY_NUMBER1), rcNumbers) << "the same places as the first time";
  EXPECT_EQ(Place(IDOK), rcOk);
  CRect rcAgain;
  dialog->GetWindowRect(&rcAgain);
  EXPECT_EQ(rcAgain.Height(), rcWindow.Height());
  EXPECT_EQ(Text(IDC_MODIFY_SUPPLIED1), "") << "nothing of the user is left in the hidden fields";
}

TEST_F(ModifyContactDialogTest, OkNeedsANameAndANumber) {
  dialog->ShowContact(phone);
  EXPECT_TRUE(Enabled(IDOK));
  EXPECT_FALSE(Visible(IDC_MODIFY_MARK_FIRST));
  ::SetDlgItemTextA(dialog->m_hWnd, IDC_MODIFY_NUMBER1, "");
  // The name is still complete here, so the missing number alone disables OK.
  EXPECT_FALSE(Enabled(IDOK));
  EXPECT_FALSE(Visible(IDC_MODIFY_MARK_FIRST)) << "no number: no balloon nor markers";
  ::SetDlgItemTextA(dialog->m_hWnd, IDC_MODIFY_NUMBER1, "+4930123456");
  ::SetDlgItemTextA(dialog->m_hWnd, IDC_MODIFY_FIRST, "");
  ::SetDlgItemTextA(dialog->m_hWnd, IDC_MODIFY_LAST, "");
  // The number is back and both name fields are empty, so now the name is what is missing, and
  // this case does show the markers and the balloon.
  EXPECT_FALSE(Enabled(IDOK));
  EXPECT_TRUE(Visible(IDC_MODIFY_MARK_FIRST));
  // Find returns -1 when the text is absent, so any other value means the balloon contains it.
  EXPECT_NE(dialog->Balloon().GetText().Find("is required"), -1);
  dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(dialog->IsWindowVisible());
  EXPECT_TRUE(sent.empty());
}

TEST_F(ModifyContactDialogTest, OkChecksTheNumbersAndSendsUnderTheOldName) {
  dialog->ShowContact(phone);
  ::SetDlgItemTextA(dialog->m_hWnd, IDC_MODIFY_NUMBER1 + 1, "12ab");
  // SendMessage returns after the dialog has handled the command, so the results can be checked
  // without waiting. The bad number sits in the second field, while the first one is valid.
  dialog->SendMessage(WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(dialog->IsWindowVisible());
  EXPECT_NE(dialog->Balloon().GetText().Find("not in the correct format"), -1);

  ::SetDlgItemTextA(dialog->m_hWnd, IDC_MODIFY_NUMBER1 + 1, " +4940555 ");
  ::SendDlgItemMessageA(dialog->m_hWnd, IDC_MODIFY_TYPE1 + 1, CB_SETCURSEL, 1, 0);
  ::SetDlgItemTextA(dialog->m_hWnd, IDC_MODIFY_LAST, "Ma");
  dialog->SendMessage(WM_COMMAND, IDOK, 0);
  ASSERT_EQ(sent.size(), 1u);
  // The change goes out under the name from before the edit, while the contact itself already
  // carries the new name, built from "Ann" and "Ma".
  EXPECT_EQ(sent[0].first, "Ann Lee");
  EXPECT_EQ(sent[0].second, "Ann Ma");
  // The blanks typed around the number are gone, and the type is the one chosen in the list next
  // to the same field.
  EXPECT_EQ(last.m_astrNumbers[1], "+4940555");
  EXPECT_EQ(last.m_anNumberTypes[1], 1u);
  EXPECT_FALSE(dialog->IsWindowVisible());
}

// Opened to propose a change, the dialog offers "Don't ask me again",
// reports how the proposal ended, and remembers a ticked box for the
// contact under the proposal key; a plain opening does neither.
TEST_F(ModifyContactDialogTest, AProposalIsReportedAndRemembered) {
  constexpr char kKey[] = "Software\\PhonaroTest\\ModifyProposal";
  // The key is removed before the test as well as after it, so a value left by a run that broke
  // off cannot satisfy the last check.
  RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
  CWinApp app{"ModifyProposalTest"};
  app.SetRegistryKey("PhonaroTest\\ModifyProposal");

  dialog->ShowContact(phone);
  EXPECT_FALSE(Visible(IDC_MODIFY_DONT_ASK));
  dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
  // The cancel of a plain opening must not count as an answer to a proposal.
  EXPECT_TRUE(reports.empty());

  dialog->ShowContact(phone, true, "Proposals");
  EXPECT_TRUE(Visible(IDC_MODIFY_DONT_ASK));
  EXPECT_GT(Place(IDC_MODIFY_DONT_ASK).top, Place(IDC_MODIFY_NUMBER1).top) << "below the numbers it moved with";
  dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);

  dialog->ShowContact(phone, true, "Proposals");
  EXPECT_FALSE(::IsDlgButtonChecked(dialog->m_hWnd, IDC_MODIFY_DONT_ASK)) << "unticked at each opening";
  ::CheckDlgButton(dialog->m_hWnd, IDC_MODIFY_DONT_ASK, BST_CHECKED);
  ::SetDlgItemTextA(dialog->m_hWnd, IDC_MODIFY_EMAIL, "ann@example.net");
  dialog->SendMessage(WM_COMMAND, IDOK, 0);
  EXPECT_FALSE(dialog->IsWindowVisible());
  // The cancelled proposal gives kind 1 without flags. The accepted one gives kind 2 with flags 3,
  // which is 1 for the ticked box plus 2 for the changed e-mail address.
  EXPECT_EQ(reports, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0}, {2, 3}}));
  // The entry is named after the contact, below the section passed to ShowContact. The default is
  // 0, so a 1 proves that the value was written.
  EXPECT_EQ(app.GetProfileInt("Proposals\\AutoModifyContactSettings", phone.m_strUserName, 0), 1u);
  RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
}

}  // namespace
