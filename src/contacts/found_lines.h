// The found lines the readers deliver, as the import wizard reads them: the
// address of a line, the table of contacts on offer with unique names, and
// the sorting of the lines into the entries to search, the phone entries
// and the list items the user chooses from. Nothing here talks to the
// server; the wizard shows these items before it sends anything.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "afx/afxcoll.h"
#include "afx/afxstr.h"
#include "kernel/contact.h"
#include "os/os.h"

// The text after the line's first "<" up to its first ">": empty when there
// is no ">" or it stands before the first "<"; from the start of the line
// when there is no "<".
CString FoundLineAddress(const CString& strLine);

// The images of the list items.
enum EImportImage : int32_t {
  eImageNewUser = 0,         // a user of the service who is not yet a contact
  eImageKnownUser = 1,       // a user who is already a contact
  eImageMessengerInvite = 2, // a messenger contact who is no user
  eImageSkypeOut = 3,        // a SkypeOut phone entry
  eImageSkypeUser = 4,       // a Skype user
  eImagePhone = 5,           // a phone-number entry or a received phone contact
  eImageMailInvite = 6,      // a mail-program contact who is no user
};

struct TImportItem {
  CString strText;
  EImportImage eImage;
  bool bChecked;
};

// The contacts on offer, keyed by user name without regard to case. Every
// operation takes the table's lock.
class CImportTable {
 public:
  // Stores a copy; a user name already taken gets the first free of the
  // name followed by 1 to 9, in the copy and in the caller's contact. False
  // (nothing stored) when all nine are taken.
  bool Add(CContact& contact);
  bool GetAt(size_t nIndex, CContact& contact);
  bool Find(const CString& strUserName, CContact& contact);
  bool Remove(const CString& strUserName);
  void Clear();
  size_t GetCount();

 private:
  struct TNoCase {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  Zel::Os::CLock m_lock;
  std::map<std::string, CContact, TNoCase> m_entries;
};

// What reading the found lines of the messenger or the mail program gives.
struct TFoundLists {
  CStringArray lines;          // the entries to search, in order
  CStringArray phoneEntries;   // the display texts of the phone entries
  std::vector<TImportItem> items;
};

// Reads the lines: an address line (no number mark) loses its marks and is
// searched once; a phone line gives one phone entry per number, named after
// the contact (then the name followed by 1, 2, ...), and its e-mail address
// is searched as the name followed by the address in brackets.
void ReadFoundLines(const CStringArray& lines, CImportTable& table, TFoundLists& found);

// What the Skype lines give: users (invitation candidates) and SkypeOut
// entries (to add), each line once.
struct TSkypeLists {
  CStringArray seen;
  CStringArray lines;
  CStringArray usersToAdd;
  CStringArray invitations;
  std::vector<TImportItem> items;
};
void ReadSkypeLines(const CStringArray& lines, TSkypeLists& found);
