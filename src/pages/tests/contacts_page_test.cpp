// The contacts page: rows follow the stores as the main window reports
// them; selecting a contact puts its destination into the dial box, a
// group clears it; opening a group is remembered at once.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pages/contacts_page.h"
#include "pages/tests/pages_window_test.h"
#include "testkit/uiscript.h"

namespace {

using pagestest::Pump;

class ContactsPage : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_frame.Open("Contacts", 320, 380));
    TContactsPageServices services;
    services.fnGetContact = [this](const CString& strUser, int32_t, CContact& contact) {
      auto it = m_contacts.find(strUser.Std());
      if (it == m_contacts.end()) return false;
      contact = it->second;
      return true;
    };
    services.fnGetGroup = [](int32_t nId, int32_t& nParent, CString& strName) {
      nParent = 0;
      strName = "Friends";
      return nId == 3;
    };
    services.fnOpenGroups = [] { return CString(";3;"); };
    services.fnSetOpenGroups = [this](const CString& strText) { m_log.push_back("open " + strText.Std()); };
    services.fnSetDialText = [this](const CString& strText) { m_log.push_back("dial " + strText.Std()); };
    services.fnClearDialText = [this] { m_log.push_back("clear"); };
    m_pPage = std::make_unique<CChildDlgContacts>(TPageServices(), services);
    ASSERT_TRUE(m_pPage->Create(164, &m_frame));
    m_pPage->ShowWindow(SW_SHOW);
    Pump();
  }
  void AddContact(const char* pszUser, const char* pszNumber, uint64_t nGroups) {
    CContact contact;
    contact.m_strUserName = pszUser;
    contact.m_eKind = eContactPhone;
    contact.m_nGroupId = nGroups;
    contact.m_astrNumbers[0] = pszNumber;
    contact.m_anNumberTypes[0] = 3;
    m_contacts[pszUser] = contact;
  }

  pagestest::CRecordingFrame m_frame;
  std::unique_ptr<CChildDlgContacts> m_pPage;
  std::map<std::string, CContact> m_contacts;
  std::vector<std::string> m_log;
};

TEST_F(ContactsPage, RowsFollowTheStoresAndSelectionFillsTheDialBox) {
  bool bAdded = false;
  m_pPage->UpdateGroup(3, &bAdded);
  EXPECT_TRUE(bAdded);
  m_pPage->UpdateGroup(9, &bAdded);  // no such group
  EXPECT_FALSE(bAdded);
  AddContact("ann", "+4930", uint64_t(1) << 3);
  m_pPage->UpdateContact(nullptr, "ann", eContactPhone, &bAdded);
  EXPECT_TRUE(bAdded);
  m_pPage->UpdateContact(nullptr, "nobody", eContactPhone, &bAdded);
  EXPECT_FALSE(bAdded);
  CContactListModel& model = m_pPage->GetList().Model();
  CContactListModel::TItem* pAnn = nullptr;
  ASSERT_TRUE(model.FindContactItem("ann", eContactPhone, pAnn));
  CContactListModel::TItem* pGroup = nullptr;
  ASSERT_TRUE(model.FindGroupItem(3, pGroup));
  EXPECT_EQ(pGroup, model.GetParentItem(pAnn));
  EXPECT_TRUE(pGroup->bOpen);  // remembered open
  pagestest::SaveScreenshot(m_frame.GetSafeHwnd(), "contacts_page");
  // A click on the contact's row selects it: its number goes to the dial box.
  const TListRect rcAnn = model.GetItemRect(pAnn);
  testkit::PostClick(m_pPage->GetList().GetSafeHwnd(), rcAnn.left + 40, rcAnn.top + 5);
  Pump();
  ASSERT_FALSE(m_log.empty());
  EXPECT_EQ("dial +4930", m_log.back());
  m_pPage->RemoveContact("ann", eContactPhone);
  EXPECT_FALSE(model.FindContactItem("ann", eContactPhone, pAnn));
  m_pPage->RemoveAll();
  EXPECT_FALSE(model.FindGroupItem(3, pGroup));
}

}  // namespace
