#include <gtest/gtest.h>

#include "kernel/contact.h"
#include "pages/tests/contact_list_fixture.h"

namespace {

constexpr int32_t kGermany = 276;

class MostUsedGroup : public ContactListFixture, public testing::Test {
 protected:
  TItem* Entry(const char* pszDestination, uint32_t nCalls, uint32_t nMessages, const char* pszContact = "",
               int32_t nType = 0) {
    TItem* pItem = m_model.AddMostUsedItem(pszDestination, nType);
    m_model.UpdateMostUsedItem(pItem, pszDestination, nType, 100, nCalls, 200, nMessages, pszContact, nType);
    return pItem;
  }
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const TItem* pItem : m_model.GetMostUsedGroup()->children) names.push_back(Name(pItem));
    return names;
  }
};

TEST_F(MostUsedGroup, CreatedOnceAtTheTop) {
  Contact("ann");
  m_model.AddGroupItem(0, 1, "G", true);
  TItem* pGroup = m_model.CreateMostUsedGroup();
  EXPECT_EQ(pGroup, m_model.CreateMostUsedGroup());
  EXPECT_EQ(pGroup, m_model.GetTopLevel().front());
  EXPECT_EQ(36, pGroup->GetHeight());
  // A group 0 added afterwards does not take the most-used group in.
  m_model.AddGroupItem(-1, 0, "Contacts", true);
  EXPECT_EQ(nullptr, m_model.GetParentItem(pGroup));
}

TEST_F(MostUsedGroup, EntriesSortByUseThenName) {
  m_model.CreateMostUsedGroup();
  Entry("Bea", 2, 2);
  Entry("Al", 3, 1);
  Entry("Five", 5, 0);
  Entry("Cy", 0, 0);
  m_model.SortItems(1);
  EXPECT_EQ((std::vector<std::string>{"Five", "Al", "Bea", "Cy"}), Entries());
}

TEST_F(MostUsedGroup, TrimsTheLeastUsedEntryOnePerUpdate) {
  m_model.CreateMostUsedGroup();
  for (uint32_t i = 1; i <= 10; ++i) Entry(("+49301" + std::to_string(i)).c_str(), i, 0);
  EXPECT_EQ(10u, m_model.GetMostUsedGroup()->children.size());
  Entry("+4930111", 20, 0);  // the 11th removes the entry used once
  EXPECT_EQ(10u, m_model.GetMostUsedGroup()->children.size());
  TItem* pFound = nullptr;
  EXPECT_FALSE(m_model.FindMostUsedItem("+493011", kGermany, 0, pFound));
  m_model.ShowMostUsedGroup(true, 5);
  m_model.UpdateMostUsedItem(m_model.GetMostUsedGroup()->children.front(), "+4930111", 0, 1, 20, 1, 0, "", 0);
  EXPECT_EQ(9u, m_model.GetMostUsedGroup()->children.size());
}

TEST_F(MostUsedGroup, EntryFollowsItsContact) {
  TItem* pAnn = Contact("ann", eContactPhone, "Ann");
  m_model.SetItemNumber(pAnn, 0, "+49 30 1234", 2);
  m_model.CreateMostUsedGroup();
  TItem* pEntry = Entry("ann", 1, 0, "ann", eContactPhone);
  EXPECT_EQ(pAnn->pData, pEntry->pData);
  EXPECT_EQ(1u, pAnn->pData->nCallCount);  // the counters go to the shared record
  m_view.repainted.clear();
  m_model.SetItemStatus(pAnn, eStatusOnline);
  EXPECT_EQ((std::vector<const TContactListItem*>{pAnn, pEntry}), m_view.repainted);
  // Found by the contact's number too, for a destination type other than 0.
  TItem* pFound = nullptr;
  EXPECT_TRUE(m_model.FindMostUsedItem("030 1234", kGermany, 2, pFound));
  EXPECT_EQ(pEntry, pFound);
  // When the page no longer names the contact, the entry gets data of its
  // own: its destination as its only number, without a type icon.
  m_model.UpdateMostUsedItem(pEntry, "+49301234", 0, 5, 2, 0, 0, "", 0);
  EXPECT_NE(pAnn->pData, pEntry->pData);
  EXPECT_EQ(CString("+49301234"), pEntry->pData->astrNumbers[0]);
  EXPECT_EQ(-1, pEntry->pData->anNumberTypes[0]);
  EXPECT_EQ(1u, pAnn->pData->rows.size());
  EXPECT_TRUE(m_model.FindMostUsedItem("0301234", kGermany, 0, pFound));
  m_model.RemoveMostUsedItemByKey("0301234", kGermany, 0);
  EXPECT_TRUE(m_model.GetMostUsedGroup()->children.empty());
}

TEST_F(MostUsedGroup, HidingAndTheFilter) {
  m_model.CreateMostUsedGroup();
  TItem* pEntry = Entry("+4930", 1, 0);
  m_model.ShowMostUsedGroup(false, 10);
  EXPECT_EQ(0, m_model.GetTotalHeight());
  EXPECT_FALSE(pEntry->bVisible);
  // The filter hides the group; clearing it gives back its saved state.
  m_model.SetFilterText("x");
  m_model.SetFilterText("");
  EXPECT_FALSE(pEntry->bVisible);
  m_model.ShowMostUsedGroup(true, 10);
  EXPECT_EQ(36, m_model.GetTotalHeight());
  // Showing the group while a filter is set clears the filter.
  m_model.SetFilterText("4930");
  m_model.ShowMostUsedGroup(true, 10);
  EXPECT_EQ(CString(), m_model.GetFilterText());
  EXPECT_EQ(1, m_view.nSearchBoxClears);
  EXPECT_TRUE(pEntry->bVisible);
}

}  // namespace
