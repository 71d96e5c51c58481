// CContactFileCodec: the writers and line readers of the three contact file
// formats: vCard 3.0 cards (.vcf), the program's own XML contact list (.pnc)
// and the messenger contact list (.ctt). The files are 8-bit text in the
// Windows code page with "\r\n" line ends; the writers produce whole cards
// or entries with their line ends, the readers take one line without its
// end and report what it was.
//
// The list readers recognise elements by the text of a line, not by parsing
// XML, and the .pnc reader keeps the contact it is filling between lines
// (the phone index and the current contact type), so one codec object reads
// one file at a time.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "kernel/contact.h"
#include "kernel/contact_group.h"

// What ReadVCardLine found.
enum EVCardLine : int32_t {
  eVCardProperty = 0,  // any other line, applied to the contact or group when known
  eVCardBegin = 1,
  eVCardEnd = 2,
};

// What ReadPncLine found.
enum EPncLine : int32_t {
  ePncUnknown = 0,        // not recognised, or a contact or phone line without value
  ePncPart = 1,           // a line of a contact or of the list's frame
  ePncUserComplete = 2,   // a user contact's closing line
  ePncPhoneComplete = 3,  // a phone contact's closing line
};

// What ReadCttLine found.
enum ECttLine : int32_t {
  eCttUnknown = 0,
  eCttEmail = 1,   // a contact known by e-mail address
  eCttPhone = 2,   // a phone contact
  eCttOther = 3,   // a contact of another type, skipped
  eCttFrame = 4,   // a line of the list's frame
};

// The list formats' frames, written around the entries.
enum EListFile : int32_t { eListPnc, eListCtt };
CString ContactListHeader(EListFile eFile);
CString ContactListFooter(EListFile eFile);

class CContactFileCodec {
 public:
  void WriteVCard(CString& strOut, const CContact& contact) const;
  int32_t ReadVCardLine(CString strLine, CContact& contact, CContactGroup& group) const;

  void WritePncEntry(CString& strOut, const CContact& contact) const;
  void WriteCttEntry(CString& strOut, const CContact& contact) const;
  int32_t ReadPncLine(CString strLine, CContact& contact);
  int32_t ReadCttLine(CString strLine, CContact& contact) const;

  // 0 for "Unknown", 1 "Male", 2 "Female", compared exactly; 0 otherwise.
  static int32_t GenderFromName(const CString& strName);
  // Turns the UTF-8 form of common Western European characters into their
  // Windows-1252 byte; other bytes stay as they are.
  static void ConvertUtf8Characters(CString& strLine);

 private:
  int32_t m_nPhoneIndex = 0;   // the .pnc slot the next phone line fills
  int32_t m_nCurrentType = 0;  // the .pnc contact being read: 0 none, 1 user, 2 phone
};
