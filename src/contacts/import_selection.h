// What the import wizard's list page keeps in step with its check boxes:
// the lists of chosen contacts (users to add, phone entries, invitation
// candidates, the pickers' choices), and the small text rules the wizard
// applies to what it sends (the folded chat text, the invitation's fields).
#pragma once

#include <cstdint>

#include "afx/afxcoll.h"
#include "afx/afxstr.h"
#include "contacts/found_lines.h"

// The wizard's modes.
enum EImportMode : int32_t {
  eImportNone = 0,
  eImportMessengerCheck = 1,
  eImportMessenger = 2,
  eImportTellAddress = 3,
  eImportInviter = 4,
  eImportReceived = 5,
  eImportSkype = 8,
  eImportMessengerAuto = 9,
  eImportOutlook = 10,
  eImportContactFile = 11,
  eImportSmsPicker = 12,
  eImportPhonebook = 13,
};

// The imports whose found lines are looked up on the server: the
// messenger's (in every mode) and the mail program's.
bool IsSearchedImport(EImportMode eMode);

bool ArrayContains(const CStringArray& array, const CString& strText);
// Removes the first entry equal to the text; true when there was one.
bool RemoveFirst(CStringArray& array, const CString& strText);

struct TImportSelection {
  CStringArray usersToAdd;      // addresses of users to add; Skype: the SkypeOut lines
  CStringArray phoneEntries;    // display texts of phone entries
  CStringArray invitations;     // addresses to invite; Skype: the user lines
  CStringArray smsPicks;        // whole item texts
  CStringArray phonebookPicks;  // numbers
  CStringArray seenSkypeLines;  // the raw Skype lines shown

  void ClearChoices();
  // The user cleared the item's box.
  void OnUnchecked(EImportMode eMode, const CString& strText);
  // The user set the item's box. For the messenger and mail imports the
  // table says whether the item is a user (its e-mail address), a phone
  // entry (its first number) or an invitation candidate.
  void OnChecked(EImportMode eMode, const CString& strText, CImportTable& table);
};

// A byte of a chat text as the other messenger's chat takes it: letters,
// digits and a few marks stay, accented letters lose their accent, every
// other byte becomes a blank (the text is Windows-1252).
char FoldCharacter(char ch);
void FoldText(CString& strText);

// The invitation's fields filled in: "[website]", "[label]", "[username]"
// and "[displayname]", every occurrence.
struct TInvitationFields {
  CString strWebsite;
  CString strProduct;
  CString strUserName;
  CString strDisplayName;
};
CString FillInvitationFields(CString strText, const TInvitationFields& fields);

// Where the chat invitation sends the friend to download: the client web
// address with every "client" made "download".
CString DownloadAddress(CString strClientUrl);

// A SkypeOut line "name <number>": the name (the text before the blank in
// front of the first "<") and the number.
void SplitSkypeOutLine(const CString& strLine, CString& strName, CString& strNumber);

// The key under which the add loop finds a phone entry in the phone
// entries: "user name<first number>".
CString PhoneEntryKey(const CContact& entry);
