// The contact file readers on arbitrary bytes. The input is imported as a
// vCard file, an own contact list and a messenger list; whatever each import
// hands on is exported in all three formats and imported again. Besides
// memory faults the target checks the import's bookkeeping: a corrupt file
// reports failure, and no import hands on more than 1001 contacts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "contacts/contact_file_reader.h"

namespace {

void Check(bool bCondition) {
  if (!bCondition) abort();
}

class CCollectingTarget : public IContactImportTarget {
 public:
  bool HasContact(const CString& strUserName) override { return strUserName == "held"; }
  void AddContact(const CContact& contact) override { m_added.push_back(contact); }
  void Pause() override {}

  std::vector<CContact> m_added;
};

std::vector<CContact> Import(const std::string& text, const char* pszType) {
  CContactFileCodec codec;
  CCollectingTarget target;
  CContactFileReader reader(codec, pszType, "me", target);
  const bool bComplete = reader.ReadText(text);
  Check(bComplete == !reader.IsCorrupt());
  Check(reader.IsCorrupt() == (reader.GetResult() == eFileOpenFailed));
  Check(target.m_added.size() <= 1001);
  Check(reader.GetResult() != eFileContactsAdded || !target.m_added.empty());
  for (const CContact& contact : target.m_added) Check(contact.m_strUserName != "held");
  return target.m_added;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  const std::string input(reinterpret_cast<const char*>(pData), nSize);
  const char* const apszTypes[] = {"vcf", "pnc", "ctt"};
  CContactFileCodec codec;
  CContact own;
  own.m_strUserName = "me";
  for (const char* pszRead : apszTypes) {
    const std::vector<CContact> added = Import(input, pszRead);
    for (const char* pszWrite : apszTypes) Import(WriteContactFile(codec, pszWrite, own, added), pszWrite);
  }
  return 0;
}
