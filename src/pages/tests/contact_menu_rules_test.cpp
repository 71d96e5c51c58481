// The contacts page's context menu as the plan leaves it: the template's
// top-level entries without the removed ones and without stray separators.
#include <gtest/gtest.h>

#include <vector>

#include "pages/contact_list_model.h"
#include "pages/contact_menu_rules.h"

namespace {

using namespace ContactMenu;

// An entry of 0 is a separator. The expected lists in the tests follow this order.
const std::vector<uint32_t> kTemplate = {kCallSubmenu, kCallContact, kSendSms, kChat, kSendEmail, kVisitWebpage, 0,
                                         kRenameContact, kModifyContact, kAddContact, kDeleteContact, kSetSpeedDial,
                                         kRemoveFromMostUsed, 0, kViewSubmenu, kSendContacts, kSendCard, 0, kCreateGroup,
                                         kReach};

// Replays the plan on the template. A separator is kept only behind a real entry, and one left at
// the end is taken off, so the result never starts or ends with one or has two in a row.
std::vector<uint32_t> Shown(const TContactMenuPlan& plan) {
  std::vector<uint32_t> entries;
  for (uint32_t nEntry : kTemplate) {
    if (plan.removed.count(nEntry)) continue;
    if (nEntry == 0 && (entries.empty() || entries.back() == 0)) continue;
    entries.push_back(nEntry);
  }
  while (!entries.empty() && entries.back() == 0) entries.pop_back();
  return entries;
}

// Builds the facts for one selected contact row that is in the store. The status is passed as a
// plain number, which lets tests use values such as 100 directly.
TContactMenuFacts OneContact(EContactKind eKind, int32_t nStatus) {
  TContactMenuFacts facts;
  facts.nSelected = 1;
  facts.nRowType = kContactListContact;
  facts.bContactFound = true;
  facts.contact.m_strUserName = "ann";
  facts.contact.m_eKind = eKind;
  facts.contact.m_eStatus = EUserStatus(nStatus);
  return facts;
}

TEST(ContactMenuRules, MenusBySelection) {
  TContactMenuFacts none;
  // With nothing selected, the separator before kRenameContact falls away because the list is
  // still empty, and the one before kCreateGroup because the last entry kept is already a
  // separator.
  EXPECT_EQ((std::vector<uint32_t>{kAddContact, 0, kCreateGroup}), Shown(PlanContactMenu(none, "many")));

  TContactMenuFacts two = OneContact(eContactUser, 3);
  two.nSelected = 2;
  TContactMenuPlan plan = PlanContactMenu(two, "Delete contacts...");
  EXPECT_EQ((std::vector<uint32_t>{kSendSms, 0, kAddContact, kDeleteContact, 0, kSendContacts, kSendCard, 0,
                                   kCreateGroup}),
            Shown(plan));
  // The second argument of PlanContactMenu becomes the text of the delete entry when several rows
  // are selected.
  EXPECT_EQ(CString("Delete contacts..."), plan.texts[kDeleteContact]);
  // The entry is shown but not enabled until the first selected contact has a mobile number.
  EXPECT_FALSE(plan.enabled.count(kSendSms));
  two.bFirstHasMobile = true;
  EXPECT_TRUE(PlanContactMenu(two, "").enabled.count(kSendSms));

  // A row gone from the store leaves "Call Contact" alone.
  TContactMenuFacts gone = OneContact(eContactUser, 3);
  gone.bContactFound = false;
  EXPECT_EQ((std::vector<uint32_t>{kCallContact}), Shown(PlanContactMenu(gone, "")));
  gone.nRowType = kContactListMostUsedEntry;
  plan = PlanContactMenu(gone, "");
  EXPECT_EQ((std::vector<uint32_t>{kCallContact, 0, kRemoveFromMostUsed}), Shown(plan));
  // The entry of a most-used row stays visible but gray while its use count is zero, and a count
  // of 2 enables it below.
  EXPECT_TRUE(plan.grayed.count(kRemoveFromMostUsed));
  gone.nUseCount = 2;
  EXPECT_TRUE(PlanContactMenu(gone, "").enabled.count(kRemoveFromMostUsed));

  TContactMenuFacts closed = OneContact(eContactUser, 3);
  closed.bRowFound = false;
  // If the row itself is no longer found, the plan asks for no menu at all.
  EXPECT_FALSE(PlanContactMenu(closed, "").bShow);
}

TEST(ContactMenuRules, CallSubmenuAndChat) {
  // Offline, no numbers: no call submenu; with one number it is its default.
  TContactMenuFacts offline = OneContact(eContactUser, 2);
  TContactMenuPlan plan = PlanContactMenu(offline, "");
  EXPECT_TRUE(plan.removed.count(kCallSubmenu));
  EXPECT_TRUE(plan.grayed.count(kChat));
  offline.bForceChat = true;
  // bForceChat lifts the graying that comes from being offline.
  EXPECT_FALSE(PlanContactMenu(offline, "").grayed.count(kChat));
  offline.contact.m_astrNumbers[1] = "+4930";
  offline.contact.m_anNumberTypes[1] = eNumberMobile;
  plan = PlanContactMenu(offline, "");
  EXPECT_FALSE(plan.removed.count(kCallSubmenu));
  EXPECT_EQ(kCallSubmenu, plan.nDefault);
  // The command id is kFirstNumber plus the slot, so the number in slot 1 keeps its own id
  // although slot 0 is empty. With nobody online to call, this single number becomes the default.
  EXPECT_EQ(kFirstNumber + 1, plan.nCallDefault);
  // The tab puts the number into the menu's right-hand column.
  EXPECT_EQ(NumberTypeName(eNumberMobile) + ":\t+4930", plan.texts[kFirstNumber + 1]);
  EXPECT_TRUE(plan.removed.count(kFirstNumber) && plan.removed.count(kComputer) && plan.removed.count(kIncomingNumber));
  // A number of the mobile type is what enables the text message entry for a single contact.
  EXPECT_TRUE(plan.enabled.count(kSendSms));

  // Online through SIP: no chat; online, the user name is the default call.
  TContactMenuFacts sip = OneContact(eContactUser, 8);
  plan = PlanContactMenu(sip, "");
  EXPECT_TRUE(plan.removed.count(kChat));
  EXPECT_EQ(kComputer, plan.nCallDefault);
  // An entry is either removed or grayed, so the removed chat entry must not be listed as gray
  // too.
  EXPECT_FALSE(plan.grayed.count(kChat));

  // "Send E-mail...", "Reach..." and (for one contact) the card never show.
  for (uint32_t nEntry : {kSendEmail, kReach, kSendCard, kCallContact}) EXPECT_TRUE(plan.removed.count(nEntry));
}

TEST(ContactMenuRules, HomePageAndApproval) {
  TContactMenuFacts facts = OneContact(eContactUser, 3);
  facts.contact.m_strUrl = "http://example.org";
  // The address is put in brackets behind a space, ready to follow the entry's own text.
  EXPECT_EQ(CString(" [http://example.org]"), PlanContactMenu(facts, "").texts[kVisitWebpage]);
  facts.contact.m_strUrl.Empty();
  EXPECT_TRUE(PlanContactMenu(facts, "").removed.count(kVisitWebpage));

  // Waiting for approval: no calls and no home page; asking for it keeps
  // the home page.
  facts.contact.m_strUrl = "http://example.org";
  facts.contact.m_eStatus = EUserStatus(100);
  TContactMenuPlan plan = PlanContactMenu(facts, "");
  for (uint32_t nEntry : {kCallSubmenu, kCallContact, kVisitWebpage, kSendSms, kChat, kModifyContact})
    EXPECT_TRUE(plan.removed.count(nEntry)) << nEntry;
  // The history entry is gray until a chat history exists, and bChatHistoryExists changes that
  // below.
  EXPECT_TRUE(plan.grayed.count(kMessageHistory));
  // The same facts go on with their address still set, so just the status and the history flag
  // differ from the plan before.
  facts.contact.m_eStatus = EUserStatus(101);
  facts.bChatHistoryExists = true;
  plan = PlanContactMenu(facts, "");
  EXPECT_FALSE(plan.removed.count(kVisitWebpage));
  EXPECT_FALSE(plan.grayed.count(kMessageHistory));

  // A telephone-number contact has neither chat nor contacts to send.
  TContactMenuFacts phone = OneContact(eContactPhone, 0);
  plan = PlanContactMenu(phone, "");
  EXPECT_TRUE(plan.removed.count(kChat) && plan.removed.count(kSendContacts));
}

}  // namespace
