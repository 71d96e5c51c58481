// The main window's contact dialogs without a kernel: nothing opens the
// add-contact dialog while logged off, and the search, profile and
// modify-contact windows open where the main window asks for them.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "dialogs/contact_dialogs.h"

namespace {

TEST(ContactDialogs, RoutesTheMainWindowsRequests) {
  std::vector<std::string> boxes;
  TContactDialogsServices services;
  services.fnMessageBox = [&](const CString& strText, UINT) { boxes.push_back(strText.Std()); };
  CContactDialogs dialogs(services);

  dialogs.OpenAddContactDialog("+4930123456", "", 1, EAddContactOrigin::kPlain);
  EXPECT_EQ(boxes, std::vector<std::string>{"The client is not logged on"});
  EXPECT_FALSE(dialogs.AddContactDialog().m_hWnd && dialogs.AddContactDialog().IsWindowVisible());

  dialogs.ShowSearchDialog("ann");
  EXPECT_TRUE(dialogs.SearchDialog().IsWindowVisible());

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

}  // namespace
