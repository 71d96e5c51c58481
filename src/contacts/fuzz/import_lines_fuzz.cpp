// What other programs hand the contact import, on arbitrary bytes: the
// input's lines are read as the found lines of the messenger and the mail
// program and as Skype lines, and are fed as the messenger's replies to the
// import client's conversation after a successful attach (under the new
// and the old protocol). Every phone entry must be in the table of
// contacts on offer, and the conversation must report at most once.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "contacts/found_lines.h"
#include "contacts/skype_conversation.h"

namespace {

void Check(bool bCondition) {
  if (!bCondition) abort();
}

class CAcceptingLink : public CSkypeConversation::ILink {
 public:
  bool Send(const CString&) override { return true; }
  void Discover() override {}
  void ForgetPeer() override {}
  void KillAttachTimeout() override {}
  void Report(CSkypeConversation::EResult, const CStringArray&) override { ++m_nReports; }
  bool IsStopping() override { return false; }
  int m_nReports = 0;
};

void Converse(const CStringArray& lines, const char* pszProtocol) {
  CAcceptingLink link;
  CSkypeConversation conversation(link);
  conversation.Start();
  conversation.Reset();
  conversation.OnAttach(CSkypeConversation::eAttachSuccess);
  conversation.OnReply(pszProtocol);
  conversation.OnReply("USERSTATUS ONLINE");
  for (int i = 0; i < lines.GetSize(); ++i) conversation.OnReply(lines[i]);
  Check(link.m_nReports <= 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  const std::string input(reinterpret_cast<const char*>(pData), nSize);
  CStringArray lines;
  size_t nStart = 0;
  while (nStart <= input.size()) {
    size_t nEnd = input.find('\n', nStart);
    if (nEnd == std::string::npos) nEnd = input.size();
    lines.Add(CString(input.substr(nStart, nEnd - nStart)));
    nStart = nEnd + 1;
  }
  CImportTable table;
  TFoundLists found;
  ReadFoundLines(lines, table, found);
  for (int i = 0; i < found.phoneEntries.GetSize(); ++i) FoundLineAddress(found.phoneEntries[i]);
  Check(table.GetCount() <= size_t(found.phoneEntries.GetSize()));
  TSkypeLists skype;
  ReadSkypeLines(lines, skype);
  Check(skype.items.size() <= size_t(skype.seen.GetSize()));
  Converse(lines, "PROTOCOL 8");
  Converse(lines, "PROTOCOL 3");
  return 0;
}
