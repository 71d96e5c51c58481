/*
 * Turns the facts about the selection into a plan of menu entries without touching a menu.
 * PlanContactMenu goes from the special cases to the ordinary one and returns early: nothing
 * selected, several rows, no row, no contact, a contact awaiting approval, then a plain contact.
 * The steps only add to the plan's sets, so a command can stand in removed and also in grayed or
 * enabled. The call submenu has to be planned before the menu's default is settled, because
 * planning may remove it.
 */
#include "pages/contact_menu_rules.h"

#include "pages/contact_list_model.h"

using namespace ContactMenu;

namespace {

constexpr int32_t kStatusOffline = 2;
constexpr int32_t kStatusOnlineSip = 8;
constexpr int32_t kStatusWaitingForApproval = 100;
constexpr int32_t kStatusAskingForApproval = 101;
constexpr uint32_t kIncomingNumberType = 4;

bool IsEchoContact(const CContact& contact) { return contact.m_strUserName.CompareNoCase("echo123") == 0; }

void RemoveAll(TContactMenuPlan& plan, std::initializer_list<uint32_t> commands) {
  plan.removed.insert(commands.begin(), commands.end());
}

// Kept with the home page in its text, or removed when there is none to
// visit.
void PlanWebpage(TContactMenuPlan& plan, const CContact& contact) {
  // Status 100 hides the home page even when there is one; status 101 still shows it.
  if (contact.m_strUrl.IsEmpty() || int32_t(contact.m_eStatus) == kStatusWaitingForApproval)
    plan.removed.insert(kVisitWebpage);
  else
    plan.texts[kVisitWebpage] = " [" + contact.m_strUrl + "]";
}

// Candidates are tried in a fixed order: the computer call, the incoming number, then for each
// index the number and its second number. The first one kept becomes the submenu's default.
void PlanCallSubmenu(TContactMenuPlan& plan, const CContact& contact) {
  bool bIsUserName = false;
  // Called for its out parameter, which tells whether the default destination is the user name;
  // the destination itself is not needed here.
  contact.GetDefaultDestination(bIsUserName);
  auto keep = [&plan](uint32_t nCommand, const CString& strText) {
    plan.texts[nCommand] = strText;
    // Zero means that no default has been chosen yet, so later entries do not displace an earlier
    // one.
    if (!plan.nCallDefault) plan.nCallDefault = nCommand;
  };
  bool bComputerOrIncoming = false;
  if (bIsUserName) {
    plan.nCallDefault = kComputer;
    bComputerOrIncoming = true;
  } else {
    plan.removed.insert(kComputer);
  }
  if (!contact.m_strIncomingNumber.IsEmpty()) {
    keep(kIncomingNumber, NumberTypeName(kIncomingNumberType) + ":\t+" + contact.m_strIncomingNumber);
    bComputerOrIncoming = true;
  } else {
    plan.removed.insert(kIncomingNumber);
  }
  bool bNumber = false;
  for (int i = 0; i < kContactNumbers; ++i) {
    // Pairs a number with its command. With five numbers, index 2 gives 32795 for the number and
    // 32800 for the second number. The strings are held by reference, so the contact must outlive
    // the array, as it does here.
    const struct {
      const CString& strNumber;
      uint32_t nType;
      uint32_t nCommand;
    } numbers[] = {{contact.m_astrNumbers[i], contact.m_anNumberTypes[i], kFirstNumber + uint32_t(i)},
                   {contact.m_astrSecondNumbers[i], contact.m_anSecondNumberTypes[i],
                    kFirstNumber + kContactNumbers + uint32_t(i)}};
    for (const auto& number : numbers) {
      if (number.strNumber.IsEmpty()) {
        plan.removed.insert(number.nCommand);
      } else {
        keep(number.nCommand, NumberTypeName(number.nType) + ":\t" + number.strNumber);
        bNumber = true;
      }
    }
  }
  // With nothing to call, the submenu goes only for an offline contact; at another status it
  // stays.
  if (!bComputerOrIncoming && !bNumber && int32_t(contact.m_eStatus) == kStatusOffline) plan.removed.insert(kCallSubmenu);
}

}  // namespace

TContactMenuPlan PlanContactMenu(const TContactMenuFacts& facts, const CString& strDeleteMany) {
  TContactMenuPlan plan;
  plan.nDefault = kCallSubmenu;
  plan.removed.insert(kReach);
  if (facts.nSelected == 0) {
    RemoveAll(plan, {kCallSubmenu, kCallContact, kSendSms, kChat, kSendEmail, kVisitWebpage, kRenameContact,
                     kModifyContact, kDeleteContact, kSetSpeedDial, kRemoveFromMostUsed, kViewSubmenu, kSendContacts,
                     kSendCard});
    plan.nDefault = 0;
    return plan;
  }
  if (facts.nSelected > 1) {
    RemoveAll(plan, {kCallSubmenu, kChat, kCallContact, kModifyContact, kRenameContact, kSendEmail, kVisitWebpage,
                     kSetSpeedDial, kRemoveFromMostUsed, kViewSubmenu});
    plan.texts[kDeleteContact] = strDeleteMany;
    // Without a mobile number the entry is left in the state the menu itself gives it, neither
    // grayed nor removed.
    if (facts.bFirstHasMobile) plan.enabled.insert(kSendSms);
    plan.nDefault = 0;
    return plan;
  }
  if (!facts.bRowFound) {
    plan.bShow = false;
    return plan;
  }
  // Settled before the test for a contact, so that a most-used row whose contact is gone still
  // gets its removal entry enabled, or grayed at a use count of zero.
  if (facts.nRowType == kContactListMostUsedEntry) {
    RemoveAll(plan, {kAddContact, kDeleteContact, kCreateGroup});
    (facts.nUseCount == 0 ? plan.grayed : plan.enabled).insert(kRemoveFromMostUsed);
  } else {
    plan.removed.insert(kRemoveFromMostUsed);
  }
  if (!facts.bContactFound) {
    // Only "Call Contact" (and the most-used entry's removal) stay.
    RemoveAll(plan, {kCallSubmenu, kSendSms, kChat, kSendEmail, kVisitWebpage, kRenameContact, kModifyContact,
                     kAddContact, kDeleteContact, kSetSpeedDial, kViewSubmenu, kSendContacts, kSendCard, kCreateGroup});
    plan.nDefault = 0;
    return plan;
  }
  const CContact& contact = facts.contact;
  const int32_t nStatus = int32_t(contact.m_eStatus);
  // A pending contact cannot be called or written to, and its most-used removal goes too, even if
  // the step above enabled it.
  if (nStatus == kStatusWaitingForApproval || nStatus == kStatusAskingForApproval) {
    RemoveAll(plan, {kCallSubmenu, kCallContact, kSendSms, kChat, kSendCard, kSendEmail, kModifyContact,
                     kSetSpeedDial, kRemoveFromMostUsed});
    if (IsEchoContact(contact)) plan.removed.insert(kSendContacts);
    PlanWebpage(plan, contact);
    if (!facts.bChatHistoryExists) plan.grayed.insert(kMessageHistory);
    plan.nDefault = 0;
    return plan;
  }
  if (contact.m_eKind == eContactPhone || IsEchoContact(contact)) RemoveAll(plan, {kChat, kSendContacts});
  plan.removed.insert(kSendCard);
  if (contact.m_eKind == eContactUser) {
    // An online user keeps chat unless the status is the SIP one. For a user who is not online
    // chat is grayed, and bForceChat lifts that.
    if (contact.IsOnline()) {
      if (nStatus == kStatusOnlineSip) plan.removed.insert(kChat);
    } else if (!facts.bForceChat) {
      plan.grayed.insert(kChat);
    }
  }
  PlanCallSubmenu(plan, contact);
  // The call submenu takes the place of the single call command for a known contact.
  plan.removed.insert(kCallContact);
  // Read after PlanCallSubmenu, which may have removed the submenu; a removed entry must not be
  // the default.
  plan.nDefault = plan.removed.count(kCallSubmenu) ? 0 : kCallSubmenu;
  plan.removed.insert(kSendEmail);
  PlanWebpage(plan, contact);
  if (contact.GetMobileNumber()) plan.enabled.insert(kSendSms);
  if (!facts.bChatHistoryExists) plan.grayed.insert(kMessageHistory);
  return plan;
}
