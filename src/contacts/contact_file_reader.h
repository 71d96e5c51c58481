// CContactFileReader: what an import does with a contact file's lines. Each
// complete contact the user does not hold yet goes to the import target
// (the connection kernel's add-contact request); e-mail addresses of a
// messenger list are collected for the import wizard instead. The reader
// judges a file corrupt when cards or contacts repeat or nest, when more
// than 50 lines pass without a contact, or after 1000 contacts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "afx/afxcoll.h"
#include "afx/afxstr.h"
#include "contacts/contact_file_codec.h"

// The results of an import or export, in the worker's result message.
enum EContactFileResult : int32_t {
  eFileNothingAdded = 0,    // read; no contact was handed on
  eFileContactsAdded = 1,   // at least one contact was handed on
  eFileEmailsFound = 2,     // a messenger list held e-mail contacts
  eFileExported = 3,        // the export has ended
  eFileOpenFailed = 4,      // cannot be opened, or corrupt
  eFileCreateFailed = 5,    // the export file cannot be created
};

class IContactImportTarget {
 public:
  // True when the user's contacts hold the user name (user contacts first,
  // then phone contacts).
  virtual bool HasContact(const CString& strUserName) = 0;
  // Asks the server to add the contact.
  virtual void AddContact(const CContact& contact) = 0;
  // Spaces the add-contact requests (5 ms in the program).
  virtual void Pause() = 0;

 protected:
  ~IContactImportTarget() = default;
};

class CContactFileReader {
 public:
  // The file type is the extension without its dot; only "vcf", "pnc" and
  // "ctt" in lower case are read, any other type ignores every line. Cards
  // with the user's own user name are skipped.
  CContactFileReader(CContactFileCodec& codec, const CString& strFileType, const CString& strOwnUserName,
                     IContactImportTarget& target);
  CContactFileReader(const CContactFileReader&) = delete;
  CContactFileReader& operator=(const CContactFileReader&) = delete;

  // One line without its end. False once the file is judged corrupt: the
  // result is then eFileOpenFailed and no further line may be fed.
  bool ReadLine(const CString& strLine);
  // Splits a file's bytes into lines ("\n", a "\r" before it dropped),
  // skips empty ones and feeds the rest until one returns false.
  bool ReadText(const std::string& text);

  EContactFileResult GetResult() const { return m_eResult; }
  bool IsCorrupt() const { return m_bCorrupt; }
  // The e-mail addresses of a messenger list, in file order.
  const CStringArray& GetFoundAddresses() const { return m_found; }

 private:
  enum EFileType { eTypeNone, eTypeVCard, eTypePnc, eTypeCtt };

  void ReadVCard(const CString& strLine);
  void ReadPnc(const CString& strLine);
  void ReadCtt(const CString& strLine);
  // True when the contact repeats the one before (then the file is corrupt).
  bool RepeatsPrevious();
  void HandOn();

  CContactFileCodec& m_codec;
  EFileType m_eType;
  CString m_strOwnUserName;
  IContactImportTarget& m_target;
  EContactFileResult m_eResult = eFileNothingAdded;
  CStringArray m_found;
  CContact m_current;
  CContact m_previous;
  CContactGroup m_currentGroup;
  CContactGroup m_previousGroup;
  bool m_bInCard = false;
  bool m_bAfterEnd = false;
  bool m_bCorrupt = false;
  uint32_t m_nCards = 0;
  uint32_t m_nLines = 0;
};

// The whole export file of the type: vCard cards (the user's own contact
// first), or a list file's frame around its entries. Contacts of the
// mail-program module are never written. Any other type gives an empty file.
std::string WriteContactFile(const CContactFileCodec& codec, const CString& strFileType, const CContact& own,
                             const std::vector<CContact>& contacts);
