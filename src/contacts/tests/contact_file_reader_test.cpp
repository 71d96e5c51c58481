// What an import does with a contact file: which contacts it hands on,
// what it collects, and when it judges the file corrupt; files written by
// the export read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contacts/contact_file_reader.h"

namespace {

class CRecordingTarget : public IContactImportTarget {
 public:
  bool HasContact(const CString& strUserName) override {
    for (const CString& held : m_held)
      if (held == strUserName) return true;
    return false;
  }
  void AddContact(const CContact& contact) override { m_added.push_back(contact); }
  void Pause() override { ++m_nPauses; }

  std::vector<CString> m_held;
  std::vector<CContact> m_added;
  int m_nPauses = 0;
};

struct TImport {
  EContactFileResult eResult;
  std::vector<CContact> added;
  std::vector<std::string> found;
};

TImport Import(const std::string& text, const char* pszType, std::vector<CString> held = {}) {
  CContactFileCodec codec;
  CRecordingTarget target;
  target.m_held = std::move(held);
  CContactFileReader reader(codec, pszType, "me", target);
  reader.ReadText(text);
  TImport result{reader.GetResult(), target.m_added, {}};
  for (int i = 0; i < reader.GetFoundAddresses().GetSize(); ++i) result.found.push_back(reader.GetFoundAddresses()[i].Std());
  return result;
}

CContact User(const char* pszName, const char* pszEmail = "") {
  CContact contact;
  contact.m_eKind = eContactUser;
  contact.m_strUserName = pszName;
  contact.m_strEmail = pszEmail;
  return contact;
}

CContact Phone(const char* pszNumber, const char* pszEmail = "") {
  CContact contact;
  contact.m_eKind = eContactPhone;
  contact.m_strUserName = pszNumber;
  contact.m_strEmail = pszEmail;
  contact.m_anNumberTypes[0] = eNumberMobile;
  contact.m_astrNumbers[0] = pszNumber;
  return contact;
}

std::vector<std::string> Names(const std::vector<CContact>& contacts) {
  std::vector<std::string> names;
  for (const CContact& contact : contacts) names.push_back(contact.m_strUserName.Std());
  return names;
}

const std::vector<CContact> kStore = {User("ann", "ann@example.org"), Phone("+316", "jo@example.org"),
                                      User("bob", "jo@example.org"), User("cy")};

TEST(ContactFileImport, ExportedFilesReadBack) {
  CContactFileCodec codec;
  const CContact own = User("me");
  const struct {
    const char* pszType;
    EContactFileResult eResult;
    std::vector<std::string> added;
    std::vector<std::string> found;
  } aCases[] = {
      // The own card comes first and is skipped; "cy" is held already.
      {"vcf", eFileContactsAdded, {"ann", "+316", "bob"}, {}},
      {"pnc", eFileContactsAdded, {"ann", "+316", "bob"}, {}},
      // The messenger list: e-mail addresses are found, phones added; bob's
      // address repeats jo's and is left out of the file.
      {"ctt", eFileEmailsFound, {"+316"}, {"ann@example.org"}},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszType);
    const std::string file = WriteContactFile(codec, c.pszType, own, kStore);
    const TImport import = Import(file, c.pszType, {"cy"});
    EXPECT_EQ(c.eResult, import.eResult);
    EXPECT_EQ(c.added, Names(import.added));
    EXPECT_EQ(c.found, import.found);
  }
}

TEST(ContactFileImport, ModuleContactsAreNotExported) {
  CContactFileCodec codec;
  CContact module = User("outlook-contact");
  module.m_eKind = eContactModule;
  for (const char* pszType : {"vcf", "pnc", "ctt"})
    EXPECT_EQ(std::string::npos, WriteContactFile(codec, pszType, User("me"), {module}).find("outlook")) << pszType;
  EXPECT_TRUE(WriteContactFile(codec, "VCF", User("me"), kStore).empty());
}

TEST(ContactFileImport, OtherTypesAndEmptyFilesAddNothing) {
  CContactFileCodec codec;
  const std::string file = WriteContactFile(codec, "vcf", User("me"), kStore);
  EXPECT_EQ(eFileNothingAdded, Import(file, "VCF").eResult);
  EXPECT_TRUE(Import(file, "VCF").added.empty());
  for (const char* pszType : {"vcf", "pnc", "ctt"}) EXPECT_EQ(eFileNothingAdded, Import("\r\n\n", pszType).eResult);
}

TEST(ContactFileImport, CorruptFilesStop) {
  const std::string card = "BEGIN:VCARD\nN:ann\nEND:VCARD\n";
  const struct {
    const char* pszName;
    std::string text;
    const char* pszType;
    size_t nAdded;
  } aCases[] = {
      {"two identical cards", card + card, "vcf", 1},
      {"begin after begin", "BEGIN:VCARD\nBEGIN:VCARD\nN:x\nEND:VCARD\n", "vcf", 0},
      {"end after end", card + "END:VCARD\n" + "BEGIN:VCARD\nN:bob\nEND:VCARD\n", "vcf", 1},
      {"51 property lines", "BEGIN:VCARD\n" + [] {
         std::string lines;
         for (int i = 0; i < 51; ++i) lines += "NOTE:x\n";
         return lines;
       }() + "END:VCARD\n", "vcf", 0},
      {"unknown pnc line", "<voip>\n      <contact type=\"1\">ann\n      </contact>\nhello\n", "pnc", 1},
      {"empty pnc contact", "      <contact type=\"1\">\n", "pnc", 0},
      {"unknown ctt line", "<messenger>\n      <contact type=\"4\">tel:+1</contact>\nhello\n", "ctt", 1},
      // The file's first contact is read into a fresh record and every later
      // one into a cleared record, so a repeat shows from the second on.
      {"repeated ctt phone",
       "      <contact type=\"4\">tel:+2</contact>\n      <contact type=\"4\">tel:+1</contact>\n"
       "      <contact type=\"4\">tel:+1</contact>\n",
       "ctt", 2},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszName);
    const TImport import = Import(c.text, c.pszType);
    EXPECT_EQ(eFileOpenFailed, import.eResult);
    EXPECT_EQ(c.nAdded, import.added.size());
  }
}

TEST(ContactFileImport, AtMostOneThousandContacts) {
  std::string vcf, pnc, ctt;
  for (int i = 0; i < 1001; ++i) {
    const std::string name = "u" + std::to_string(i);
    vcf += "BEGIN:VCARD\nN:" + name + "\nEND:VCARD\n";
    pnc += "      <contact type=\"1\">" + name + "\n      </contact>\n";
    ctt += "      <contact type=\"1\">" + name + "@example.org</contact>\n";
  }
  // The 1001st card start stops a vCard file before the card is read; in the
  // lists the 1001st contact is handled first. Found addresses are not
  // reported once the file is judged corrupt.
  EXPECT_EQ(1000u, Import(vcf, "vcf").added.size());
  EXPECT_EQ(1001u, Import(pnc, "pnc").added.size());
  const TImport list = Import(ctt, "ctt");
  EXPECT_EQ(eFileOpenFailed, list.eResult);
  // 1000 contacts are a complete file.
  EXPECT_EQ(eFileContactsAdded, Import(vcf.substr(0, vcf.rfind("BEGIN")), "vcf").eResult);
}

TEST(ContactFileImport, PausesAfterEachHandedContact) {
  CContactFileCodec codec;
  CRecordingTarget target;
  CContactFileReader reader(codec, "vcf", "me", target);
  reader.ReadText("BEGIN:VCARD\nN:a\nEND:VCARD\nBEGIN:VCARD\nN:b\nEND:VCARD\n");
  EXPECT_EQ(2, target.m_nPauses);
}

}  // namespace
