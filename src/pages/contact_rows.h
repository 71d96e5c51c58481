// The contacts page's rows from the contact and group stores' records: a
// contact's row filed under the group of its lowest membership bit, its
// name lines, numbers and state; a group's row opened as the stored
// open-group text says. The echo test contact keeps its user name alone.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "base/mostusedentry.h"
#include "pages/contact_list_model.h"

class CContact;

// The row's number type of a contact's number type: home 2, office 5,
// mobile 3, VoIP 4, fax 1, anything else -1.
int32_t RowNumberType(uint32_t nContactNumberType);
// The name the row sorts and shows under: the formatted first, middle and
// last name and company when there is one, else a user's display name,
// else the user name.
CString ContactRowDisplayName(const CContact& contact);
// What selecting the contact puts into the dial box.
CString ContactDialText(const CContact& contact);
bool IsEchoTestContact(const CString& strUserName);
// Whether the open-group text (";0;5;") names the group.
bool IsGroupOpenInText(const CString& strOpenGroups, int32_t nGroupId);

// Adds or refreshes the contact's row; a row under the old user name (when
// it differs) takes the new one. *pAdded tells whether a row was made.
CContactListModel::TItem* ApplyContactRow(CContactListModel& model, const CContact& contact, const CString* pOldName,
                                          const CString& strSpeedDial, bool* pAdded);
// Adds or refreshes the group's row, filed under its parent.
CContactListModel::TItem* ApplyGroupRow(CContactListModel& model, int32_t nParentId, int32_t nGroupId,
                                        const CString& strName, const CString& strOpenGroups, bool* pAdded);

// The contact a most-used destination belongs to, when there is one.
struct TMostUsedOwner {
  bool bFound = false;
  CString strUserName;
  int32_t nKind = 0;
};
// Adds or refreshes the row of the most-used entry (destination, type) in
// the most-used group with the entry's figures, linked to its contact's
// row. A user's or telephone-number contact's entry (type 1 or 2) is shown
// only while its contact exists: none without an owner. *pAdded tells
// whether a row was made.
CContactListModel::TItem* ApplyMostUsedRow(CContactListModel& model, const CString& strDestination,
                                           int32_t nDestinationType, const TMostUsedEntry& entry, int32_t nCountry,
                                           const TMostUsedOwner& owner, bool* pAdded);

// The pictures of a contact row's icon, as the program's PNG resources:
// a face or a card, and a status badge drawn over it (0 for none).
namespace ContactIcons {
enum : uint32_t {
  kPhoneFace = 1005, kOnlineFace = 935, kOfflineFace = 934, kNumberFace = 954,
  kOnlineBadge = 930, kAwayBadge = 926, kNaBadge = 928, kBusyBadge = 927, kOfflineBadge = 929,
  kSipBadge = 931, kApprovalBadge = 932, kTestBadge = 1056,
  kCard = 1004, kEmptyCard = 1015,
};
}  // namespace ContactIcons
struct TContactIcon {
  uint32_t nFace = 0;
  uint32_t nBadge = 0;
};
// A contact row's icon (bMostUsedEntry for an entry of the most-used
// group, which treats the echo test contact as any user and shows the
// plain green face for numbers and entries of no contact).
TContactIcon ChooseContactIcon(const TContactListItemData& data, bool bMostUsedEntry);
