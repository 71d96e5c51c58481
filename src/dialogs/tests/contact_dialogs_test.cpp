// The main window's contact dialogs without a kernel: nothing opens the
// add-contact dialog while logged off, and the search, profile and
// modify-contact windows open where the main window asks for them.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "dialogs/contact_dialogs.h"
#include "dialogs/dialogsres.h"
#include "dialogs/tests/modal_driver.h"

namespace {

// One dialogs object serves all the requests in turn, so each step also runs with the windows of
// the earlier steps still around.
TEST(ContactDialogs, RoutesTheMainWindowsRequests) {
  std::vector<std::string> boxes;
  TContactDialogsServices services;
  // The recorder holds a reference to boxes, which is therefore declared before the dialogs that
  // may call it.
  services.fnMessageBox = [&](const CString& strText, UINT) { boxes.push_back(strText.Std()); };
  CContactDialogs dialogs(services);

  // With nothing but a message box service set, the request has to end in the message.
  dialogs.OpenAddContactDialog("+4930123456", "", 1, EAddContactOrigin::kPlain);
  EXPECT_EQ(boxes, std::vector<std::string>{"The client is not logged on"});
  // Both outcomes pass: a dialog that was never created has no handle, and a created one must be
  // hidden. Testing the handle first keeps the visibility call away from a null window.
  EXPECT_FALSE(dialogs.AddContactDialog().m_hWnd && dialogs.AddContactDialog().IsWindowVisible());

  dialogs.ShowSearchDialog("ann");
  EXPECT_TRUE(dialogs.SearchDialog().IsWindowVisible());

  // The same contact goes to the profile and to the modify window, so the name read back at the
  // end shows that the contact was handed over.
  CContact contact;
  contact.m_eKind = eContactPhone;
  contact.m_strUserName = "Ann Lee";
  contact.m_strFirstName = "Ann";
  contact.m_astrNumbers[0] = "+4930123456";
  dialogs.ShowProfile(contact, false);
  EXPECT_TRUE(dialogs.IsProfileVisible());
  dialogs.CloseProfile();
  EXPECT_FALSE(dialogs.IsProfileVisible());

  dialogs.ModifyContact(contact);
  EXPECT_TRUE(dialogs.ModifyContactDialog().IsWindowVisible());
  EXPECT_EQ(dialogs.ModifyContactDialog().Contact().m_strUserName, "Ann Lee");
}

TEST(ContactDialogs, TheApprovalQuestionShowsTheRequestersProfile) {
  TContactDialogsServices services;
  CContactDialogs dialogs(services);
  CContact requester;
  requester.m_eKind = eContactUser;
  requester.m_strUserName = "bob77";
  bool bProfileShown = false;
  // The driver is armed before AskApproval, because that call blocks in the modal loop until the
  // dialog ends. The callback runs inside the loop and must itself post the OK that ends it.
  dialogstest::DriveNextModal("Approval request", [&](HWND hDialog) {
    ::SendMessageA(hDialog, WM_COMMAND, MAKEWPARAM(IDC_APPROVE_IN_PROFILE, BN_CLICKED), 0);
    // The click was sent, not posted, so its handler has finished and the profile can be checked
    // here. The result is kept in a flag and tested after the dialog has closed.
    bProfileShown = dialogs.IsProfileVisible() && dialogs.ProfileDialog().Shown().m_strUserName == "bob77";
    ::PostMessageA(hDialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(dialogs.AskApproval(requester), IDOK);
  EXPECT_TRUE(bProfileShown) << "the question stays open beside the profile";
}

TEST(ContactDialogs, EditsTheOwnProfile) {
  CContact own;
  own.m_strUserName = "ann77";
  own.m_strFirstName = "Ann";
  own.m_strEmail = "ann@example.org";
  own.m_astrNumbers[0] = "+4917012345";
  own.m_anNumberTypes[0] = eNumberMobile;
  // The verified mark goes with the number that fnCallerIdSetting returns, which is why the first
  // caller ID button starts out checked.
  own.m_abVerified[0] = 1;
  std::vector<std::string> stored;
  TContactDialogsServices services;
  services.fnOwnProfile = [&] { return own; };
  // An @ in first place gives index 0 and is refused: at least one character must stand before it.
  services.fnIsEmailAddress = [](const CString& strText) { return strText.Find('@') > 0; };
  // Given without a plus. The dialog shows it as +3185000 and the same form is stored as caller
  // ID.
  services.fnVoipInNumber = [] { return CString("3185000"); };
  services.fnCallerIdSetting = [] { return CString("+4917012345"); };
  services.fnStoreCallerId = [&](const CString& strCallerId) { stored.push_back(strCallerId.Std()); };
  CContactDialogs dialogs(services);
  std::string strFirst, strVoipIn;
  bool bChosen = false;
  dialogstest::DriveNextModal("Customize your profile", [&](HWND hDialog) {
    // The controls are read before the choice is changed, so these values show how the dialog was
    // filled.
    strFirst = dialogstest::Text(hDialog, IDC_EDIT_FIRST);
    strVoipIn = dialogstest::Text(hDialog, IDC_EDIT_VOIPIN);
    bChosen = ::IsDlgButtonChecked(hDialog, IDC_EDIT_CALLERID1) != 0;
    // Moves the choice from the first number to the incoming number, so OK has a changed caller ID
    // to store.
    CheckRadioButton(hDialog, IDC_EDIT_CALLERID1, IDC_EDIT_CALLERID_NONE, IDC_EDIT_CALLERID_VOIPIN);
    ::PostMessageA(hDialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_TRUE(dialogs.EditOwnProfile(nullptr));
  EXPECT_EQ(strFirst, "Ann");
  EXPECT_EQ(strVoipIn, "+3185000") << "the incoming number with its plus";
  EXPECT_TRUE(bChosen) << "the verified caller ID is chosen";
  // Comparing the whole list also proves that the caller ID is stored exactly once.
  EXPECT_EQ(stored, std::vector<std::string>{"+3185000"});
}

}  // namespace
