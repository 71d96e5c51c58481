/*
 * Copies contact, group and most-used records into rows of the list model, and picks a row's icon
 * from the data the row then holds. The three Apply functions share one pattern: look for an
 * existing row, add one if there is none, then write the current values, so the same call serves
 * for a new record and a changed one. They return null when no row results, and callers must allow
 * for that. The echo test contact is told apart by its user name throughout.
 */
#include "pages/contact_rows.h"

#include "kernel/contact.h"

// The results follow the order of the number-type pictures: globe 0, fax 1, home 2, mobile 3, VoIP
// 4, office 5. The two numberings differ, so a contact's type must pass through here before it is
// used for a row; office is 3 at neither end but goes from 2 to 5.
int32_t RowNumberType(uint32_t nContactNumberType) {
  switch (nContactNumberType) {
    case 1: return 2;
    case 2: return 5;
    case 3: return 3;
    case 4: return 4;
    case 5: return 1;
    default: return -1;
  }
}

bool IsEchoTestContact(const CString& strUserName) { return strUserName.CompareNoCase("echo123") == 0; }

// Later choices override earlier ones. A user "anna" with the display name "Anna B" and no other
// names shows as "Anna B"; once a first name or company is set, the formatted name wins. A display
// name counts for contacts of the user kind only.
CString ContactRowDisplayName(const CContact& contact) {
  CString strName = contact.m_strUserName;
  if (contact.m_eKind == eContactUser && !contact.m_strDisplayName.IsEmpty()) strName = contact.m_strDisplayName;
  // The formatted name stands in for the user name when no name is given,
  // so it is taken only for a contact with names of its own.
  const bool bNames = !contact.m_strFirstName.IsEmpty() || !contact.m_strMiddleName.IsEmpty() ||
                      !contact.m_strLastName.IsEmpty() || !contact.m_strCompany.IsEmpty();
  if (bNames) {
    const CString strFormatted = FormatContactName(contact, "FMLC");
    if (!strFormatted.IsEmpty()) strName = strFormatted;
  }
  return strName;
}

CString ContactDialText(const CContact& contact) {
  if (IsEchoTestContact(contact.m_strUserName)) return "ECHO123";
  bool bIsUserName = false;
  return contact.GetDefaultDestination(bIsUserName);
}

bool IsGroupOpenInText(const CString& strOpenGroups, int32_t nGroupId) {
  CString strKey;
  // The semicolons on both sides keep group 5 from matching inside ";15;". The text therefore
  // needs a leading and a trailing semicolon for its first and last groups to be found.
  strKey.Format(";%d;", int(nGroupId));
  return strOpenGroups.Find(strKey) >= 0;
}

CContactListModel::TItem* ApplyContactRow(CContactListModel& model, const CContact& contact, const CString* pOldName,
                                          const CString& strSpeedDial, bool* pAdded) {
  if (pAdded) *pAdded = false;
  const int32_t nKind = contact.m_eKind;
  CContactListModel::TItem* pItem = nullptr;
  // After a rename the row is looked up under the old name, since the model still files it there.
  // If that finds nothing, pItem stays null and a row is added below.
  if (pOldName && *pOldName != contact.m_strUserName) {
    if (model.FindContactItem(*pOldName, nKind, pItem)) model.SetItemUserName(pItem, contact.m_strUserName);
  } else {
    model.FindContactItem(contact.m_strUserName, nKind, pItem);
  }
  // The opposite of the test in ContactRowDisplayName. Without names of its own, the contact's
  // display name fills the first name line.
  const bool bNoNames = contact.m_strFirstName.IsEmpty() && contact.m_strMiddleName.IsEmpty() &&
                        contact.m_strLastName.IsEmpty() && contact.m_strCompany.IsEmpty();
  if (!pItem) {
    if (bNoNames)
      pItem = model.AddContactItem(contact.m_strUserName, nKind, contact.m_strUserName, contact.m_strDisplayName, "", "",
                                   "");
    else
      pItem = model.AddContactItem(contact.m_strUserName, nKind, contact.m_strUserName, contact.m_strFirstName,
                                   contact.m_strMiddleName, contact.m_strLastName, contact.m_strCompany);
    // The model made no row, so leave before the setters below use the pointer; *pAdded is still
    // false.
    if (!pItem) return nullptr;
    if (pAdded) *pAdded = true;
  }
  // Filed under the group of the lowest membership bit only.
  for (int32_t nBit = 0; nBit < 64; ++nBit) {
    // Membership bits 3 and 5 (value 40) file the row under group 3. With no bit set the group is
    // left as it was. The one is widened to 64 bits first because shifting a plain int by 32 or
    // more is undefined.
    if (contact.m_nGroupId & (uint64_t(1) << nBit)) {
      model.SetItemGroup(pItem, nBit);
      break;
    }
  }
  // The echo test contact skips these details on a refresh, but its group, display name and status
  // are still set.
  if (!IsEchoTestContact(contact.m_strUserName)) {
    model.SetItemContactType(pItem, nKind);
    model.SetItemNameLine(pItem, 1, bNoNames ? contact.m_strDisplayName : contact.m_strFirstName);
    model.SetItemNameLine(pItem, 2, contact.m_strMiddleName);
    model.SetItemNameLine(pItem, 3, contact.m_strLastName);
    if (nKind == eContactPhone) model.SetItemNameLine(pItem, 4, contact.m_strCompany);
    model.SetItemSpeedDial(pItem, strSpeedDial);
    model.SetItemHasMobile(pItem, contact.GetMobileNumber());
    model.SetItemHasPhone(pItem, contact.GetNonFaxNumber());
    for (int i = 0; i < kContactNumbers; ++i) {
      // The slots run through the first numbers and then the second ones: with five numbers, index
      // 2 fills slots 2 and 7.
      model.SetItemNumber(pItem, i, contact.m_astrNumbers[i], RowNumberType(contact.m_anNumberTypes[i]));
      model.SetItemNumber(pItem, kContactNumbers + i, contact.m_astrSecondNumbers[i],
                          RowNumberType(contact.m_anSecondNumberTypes[i]));
    }
  }
  const CString strDisplayName = ContactRowDisplayName(contact);
  if (model.GetItemDisplayName(pItem) != strDisplayName) model.SetItemDisplayName(pItem, strDisplayName);
  model.SetItemStatus(pItem, contact.m_eStatus);
  const int32_t nStatus = contact.m_eStatus;
  // The SIP status is not among these, so such a row is not flagged online here although it has a
  // badge of its own.
  model.SetItemOnline(pItem, nStatus == eStatusOnline || nStatus == eStatusAway || nStatus == eStatusNA ||
                                 nStatus == eStatusBusy);
  return pItem;
}

CContactListModel::TItem* ApplyGroupRow(CContactListModel& model, int32_t nParentId, int32_t nGroupId,
                                        const CString& strName, const CString& strOpenGroups, bool* pAdded) {
  if (pAdded) *pAdded = false;
  CContactListModel::TItem* pItem = nullptr;
  if (!model.FindGroupItem(nGroupId, pItem)) {
    // The stored open state is applied only when the row is made; refreshing an existing group
    // does not open or close it.
    pItem = model.AddGroupItem(nParentId, nGroupId, strName, IsGroupOpenInText(strOpenGroups, nGroupId));
    if (!pItem) return nullptr;
    if (pAdded) *pAdded = true;
  }
  // An existing row is moved and renamed here too, so a changed parent or name needs no separate
  // call.
  model.SetItemGroup(pItem, nParentId);
  model.SetItemUserName(pItem, strName);
  model.SetItemDisplayName(pItem, strName);
  return pItem;
}

CContactListModel::TItem* ApplyMostUsedRow(CContactListModel& model, const CString& strDestination,
                                           int32_t nDestinationType, const TMostUsedEntry& entry, int32_t nCountry,
                                           const TMostUsedOwner& owner, bool* pAdded) {
  if (pAdded) *pAdded = false;
  // Refused before the model is touched. Type 0 may pass without an owner.
  if (nDestinationType != 0 && !owner.bFound) return nullptr;
  CString strRowDestination = strDestination;
  CContactListModel::TItem* pItem = nullptr;
  // The owner's name and kind are tried first, then the destination with its own type. This lets a
  // destination join the row its contact already has instead of getting a second one.
  if (!owner.bFound || !model.FindMostUsedItem(owner.strUserName, nCountry, owner.nKind, pItem)) {
    // A row found by the destination itself keeps the text it shows.
    if (model.FindMostUsedItem(strDestination, nCountry, nDestinationType, pItem))
      strRowDestination = model.GetItemDisplayName(pItem);
  }
  if (!pItem) {
    pItem = model.AddMostUsedItem(strDestination, nDestinationType);
    if (!pItem) return nullptr;
    if (pAdded) *pAdded = true;
  }
  // Runs for new and found rows alike. Without an owner it passes on the owner's defaults, an
  // empty name and kind 0, unless the caller filled them.
  model.UpdateMostUsedItem(pItem, strRowDestination, nDestinationType, entry.nLastUse, uint32_t(entry.nUseCount),
                           entry.nLastSmsUse, uint32_t(entry.nSmsUseCount), owner.strUserName, owner.nKind);
  return pItem;
}

TContactIcon ChooseContactIcon(const TContactListItemData& data, bool bMostUsedEntry) {
  using namespace ContactIcons;
  TContactIcon icon;
  switch (data.nContactType) {
    case eContactUser: {
      // In the most-used group the echo contact falls through to the ordinary status badges.
      const bool bEcho = !bMostUsedEntry && IsEchoTestContact(data.strUserName);
      icon.nFace = bEcho ? kNumberFace : IsOnlineStatus(data.nStatus) ? kOnlineFace : kOfflineFace;
      if (bEcho) {
        icon.nBadge = kTestBadge;
        break;
      }
      switch (data.nStatus) {
        case eStatusOnline: icon.nBadge = kOnlineBadge; break;
        case eStatusAway: icon.nBadge = kAwayBadge; break;
        case eStatusNA: icon.nBadge = kNaBadge; break;
        case eStatusBusy: icon.nBadge = kBusyBadge; break;
        case eStatusOnlineSip: icon.nBadge = kSipBadge; break;
        case eStatusWaitingForApproval:
        case eStatusShouldBeApproved: icon.nBadge = kApprovalBadge; break;
        // Offline and unlisted statuses end here. A user with a phone number gets the number face
        // as the badge, since calls can still reach that number.
        default: icon.nBadge = data.bHasPhone ? kNumberFace : kOfflineBadge; break;
      }
      break;
    }
    case eContactPhone: icon.nFace = bMostUsedEntry ? kNumberFace : kPhoneFace; break;
    case eContactModule: {
      bool bNumber = false;
      // One non-empty number is enough for the filled card.
      for (const CString& strNumber : data.astrNumbers) bNumber = bNumber || !strNumber.IsEmpty();
      icon.nFace = bNumber ? kCard : kEmptyCard;
      break;
    }
    default:
      // Outside the most-used group an unknown type keeps face and badge at 0, and DrawContactIcon
      // then paints nothing.
      if (bMostUsedEntry) icon.nFace = kNumberFace;
      break;
  }
  return icon;
}
