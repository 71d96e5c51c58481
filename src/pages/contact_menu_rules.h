// Which entries the contacts page's context menu keeps for the selection:
// removed, grayed and enabled entries, the texts that replace placeholders,
// and the default entries of the menu and of its call submenu. The page
// applies the plan to its popup and then drops separators left leading,
// trailing or doubled.
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "afx/afxstr.h"
#include "kernel/contact.h"

namespace ContactMenu {
// The entries by their commands; the two submenus by ids of their own.
constexpr uint32_t kCallSubmenu = 1;
constexpr uint32_t kViewSubmenu = 2;
constexpr uint32_t kCallContact = 32780;
constexpr uint32_t kSendSms = 33110;
constexpr uint32_t kChat = 32953;
constexpr uint32_t kSendEmail = 32818;
constexpr uint32_t kVisitWebpage = 32827;
constexpr uint32_t kRenameContact = 33121;
constexpr uint32_t kModifyContact = 32779;
constexpr uint32_t kAddContact = 32777;
constexpr uint32_t kDeleteContact = 32778;
constexpr uint32_t kSetSpeedDial = 32962;
constexpr uint32_t kRemoveFromMostUsed = 33174;
constexpr uint32_t kMessageHistory = 33115;
constexpr uint32_t kSendContacts = 32935;
constexpr uint32_t kSendCard = 33183;
constexpr uint32_t kCreateGroup = 33147;
constexpr uint32_t kReach = 32879;
constexpr uint32_t kComputer = 32956;
constexpr uint32_t kIncomingNumber = 32939;
constexpr uint32_t kFirstNumber = 32793;  // 32793 to 32802: the five numbers, then the five second numbers
}  // namespace ContactMenu

// What the menu is decided on: the selection and the first selected row's
// contact.
struct TContactMenuFacts {
  int nSelected = 0;
  int32_t nRowType = 0;          // of the first selected row (kContactListContact, ...)
  bool bRowFound = true;         // false when the selection lies in closed groups only
  uint32_t nUseCount = 0;        // a most-used entry's calls and messages
  bool bContactFound = false;    // the row's contact is in the store
  CContact contact;              // when found
  bool bFirstHasMobile = false;  // several selected: the first one's contact has a mobile number
  bool bChatHistoryExists = false;
  bool bForceChat = false;       // the "forcechat" switch
};

struct TContactMenuPlan {
  bool bShow = true;
  std::set<uint32_t> removed;
  std::set<uint32_t> grayed;
  std::set<uint32_t> enabled;
  // An entry's new text; for Visit Webpage what follows its translated text.
  std::map<uint32_t, CString> texts;
  uint32_t nDefault = 0;      // of the menu; kCallSubmenu for the submenu
  uint32_t nCallDefault = 0;  // of the call submenu
};

// strDeleteMany is the text for "Delete Contact..." with several rows
// selected.
TContactMenuPlan PlanContactMenu(const TContactMenuFacts& facts, const CString& strDeleteMany);
