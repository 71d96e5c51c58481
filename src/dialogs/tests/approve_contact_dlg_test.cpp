// The approve-contact dialogs run modally: the greeting and its counter,
// the request text sent, and the incoming question with the requester's
// name as text, its profile button and the end by a logoff.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "dialogs/approve_contact_dlg.h"
#include "dialogs/dialogsres.h"
#include "modal_driver.h"

namespace {

using dialogstest::DriveNextModal;
using dialogstest::Text;

// The kind is set by hand because these dialogs are asked about a user, not a phone contact. An
// empty display name is allowed and makes the dialog show the user name alone.
CContact User(const char* pszUser, const char* pszDisplay) {
  CContact contact;
  contact.m_eKind = eContactUser;
  contact.m_strUserName = pszUser;
  contact.m_strDisplayName = pszDisplay;
  return contact;
}

TEST(ApproveContact, TheGreetingAndItsCounter) {
  CApproveContactOutDlg unchanged(User("bob", ""));
  // The driver is set up before DoModal, because DoModal does not return until the dialog ends;
  // the checks run while it is open.
  DriveNextModal("Say hello to your new contact(s)", [](HWND hDialog) {
    // Position 0 means that the text begins with this sentence; more may follow.
    EXPECT_EQ(Text(hDialog, IDC_APPROVE_OUT_TEXT).find("Add bob to your contact list"), 0u);
    EXPECT_EQ(Text(hDialog, IDC_APPROVE_OUT_COUNTER), "43 of 255 characters used");
    ::SendMessageA(hDialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(unchanged.DoModal(), IDOK);
  EXPECT_EQ(unchanged.GetRequestText(), "") << "the default greeting is sent as no text";

  CApproveContactOutDlg typed(User("bob", "Bobby"));
  DriveNextModal("Say hello to your new contact(s)", [](HWND hDialog) {
    EXPECT_NE(Text(hDialog, IDC_APPROVE_OUT_TEXT).find("Bobby (bob)"), std::string::npos);
    ::SetDlgItemTextA(hDialog, IDC_APPROVE_OUT_MESSAGE, "");
    ::SendDlgItemMessageA(hDialog, IDC_APPROVE_OUT_MESSAGE, EM_REPLACESEL, FALSE, LPARAM(std::string(300, 'x').c_str()));
    // Of the 300 typed characters the edit field keeps 255, so the counter stops at its limit and
    // the request text below has the same length.
    EXPECT_EQ(Text(hDialog, IDC_APPROVE_OUT_COUNTER), "255 of 255 characters used");
    ::SendMessageA(hDialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(typed.DoModal(), IDOK);
  EXPECT_EQ(typed.GetRequestText(), std::string(255, 'x').c_str());
}

TEST(ApproveContact, TheIncomingQuestion) {
  // Registering the same string gives the same message number everywhere, so the dialog can be
  // told which message means a logoff.
  const UINT nLoggedOff = ::RegisterWindowMessageA("Phonaro Session has been logged off");
  CContact requester = User("mallory", "<a href=\"http://evil\">Mal</a>");
  std::vector<std::string> shown;
  // The callback writes to the local vector by reference, which is why the vector is declared
  // before the dialog and outlives it.
  CApproveContactInDlg question(requester, nLoggedOff, [&](const CContact& c) { shown.push_back(c.m_strUserName.Std()); });
  DriveNextModal("Approval request", [&](HWND hDialog) {
    EXPECT_EQ(Text(hDialog, IDC_APPROVE_IN_MESSAGE), "Please allow me to see when you are online.");
    ::SendMessageA(hDialog, WM_COMMAND, MAKEWPARAM(IDC_APPROVE_IN_PROFILE, BN_CLICKED),
                   LPARAM(::GetDlgItem(hDialog, IDC_APPROVE_IN_PROFILE)));
    // The logoff after this check is posted, not sent, so this callback returns before the dialog
    // handles it and ends.
    EXPECT_TRUE(::IsWindow(hDialog)) << "the question stays open";
    ::PostMessageA(hDialog, nLoggedOff, 0, 0);
  });
  EXPECT_EQ(question.DoModal(), CApproveContactInDlg::kLoggedOff);
  EXPECT_EQ(shown, std::vector<std::string>{"mallory"});
  // The markup in the display name is escaped while the dialog's own bold tags stay, so the name
  // cannot form a link.
  EXPECT_EQ(question.GetHtmlText(),
            "<b>&lt;a href=&quot;http://evil&quot;&gt;Mal&lt;/a&gt; (mallory)</b> wants to add you to his/her "
            "contactlist.");
}

}  // namespace
