// Command lines of arbitrary bytes through the parser and the dispatcher
// (with a host that has contacts and a history), and names through the
// name codec. The parser's codes and cuts must stay within their ranges,
// and a name made of plain characters and the codec's letters must come
// back from the wire unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "desktopapi/api_dispatcher.h"
#include "desktopapi/name_codec.h"
#include "fuzz/fuzz_reader.h"

namespace {

void Check(bool bCondition) {
  // Unlike assert, abort also stops the run in builds with NDEBUG.
  if (!bCondition) abort();
}

class CTicks : public ITickSource {
 public:
  // Each read moves time on by 300 ms, so four reads span 900 ms between first and last and a
  // fifth passes one second, without waiting.
  uint32_t GetTickMs() override { return m_nNow += 300; }
  uint32_t m_nNow = 0;
};

class CHost : public IDesktopApiHost {
 public:
  CHost() {
    CContact contact;
    contact.m_strUserName = "j\xE9r";
    contact.m_eStatus = eStatusOnline;
    m_contacts.push_back(contact);
    contact.m_strUserName = "n";
    contact.m_eKind = eContactPhone;
    contact.m_astrNumbers[0] = "+1 2";
    m_contacts.push_back(contact);
  }
  void ApiLog(const CString&) override {}
  bool ApiGetContacts(int32_t nMode, std::vector<CContact>& contacts, const CString&) override {
    // The name is ignored: modes other than 1 give the first contact, so a look-up succeeds for
    // whatever name the input holds.
    contacts.assign(m_contacts.begin(), m_contacts.begin() + (nMode == 1 ? 2 : 1));
    return true;
  }
  bool ApiGetCallHistory(std::vector<TApiHistoryEntry>& entries) override {
    entries.resize(2);
    return true;
  }
  bool ApiAudioDevice(int32_t, CString&) override { return true; }
  bool ApiStartCall(int32_t, const CString&, uint32_t& nCallId, bool, const CString&, int32_t) override {
    nCallId = 1;
    return true;
  }
  bool ApiPostRequest(uint32_t, int32_t) override { return true; }
  bool ApiUiAction(int32_t nAction, const CString&, CString& strOut) override {
    // The text is set even for odd actions, which report failure.
    strOut = "1054";
    return nAction % 2 == 0;
  }

 private:
  std::vector<CContact> m_contacts;
};

// The left side of the codec's encode rows; a row added there needs its byte here to be tested.
const unsigned char kLetters[] = {0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE,
                                  0xEC, 0xC4, 0xC5, 0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9,
                                  0xFF, 0xD6, 0xDC, 0xA3, 0xE1, 0xFC, 0xC7, 0x80, 0x83};

void CheckNameRoundTrip(const std::vector<uint8_t>& bytes) {
  CString strName;
  for (uint8_t b : bytes) {
    // High bytes pick a letter by remainder: 128 % 31 = 4 gives 0xE5. The & is left out because it
    // would come back as a space.
    if (b & 0x80)
      strName += char(kLetters[b % sizeof(kLetters)]);
    else if (b >= 0x20 && b < 0x7F && b != '&')
      strName += char(b);
  }
  CString strWire = strName;
  EncodeName(strWire);
  Check(strWire.Find(' ') < 0);
  DecodeName(strWire);
  Check(strWire == strName);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  Zel::Fuzz::CFuzzReader reader(pData, nSize);
  CheckNameRoundTrip(reader.Bytes(64));

  CTicks ticks;
  CHost host;
  // One dispatcher serves all lines of an input, so its state carries from line to line. It refers
  // to ticks and host, which therefore must outlive it.
  CApiDispatcher dispatcher(ticks);
  dispatcher.SetHost(&host);
  while (!reader.Empty()) {
    const std::vector<uint8_t> bytes = reader.Bytes(200);
    const CString strLine(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    const TApiCommand command = ParseCommand(strLine);
    Check(command.nCode >= 0 && command.nCode <= 98);
    Check(command.nB >= 0 && command.nB <= 52);
    Check(command.strA.GetLength() <= strLine.GetLength() && command.strC.GetLength() <= strLine.GetLength());
    CString strDecoded = strLine;
    DecodeName(strDecoded);
    // No decode row writes more bytes than it replaces.
    Check(strDecoded.GetLength() <= strLine.GetLength());
    // The line's length decides permission and cache expiry, so a run repeats exactly: 6 bytes go
    // without permission, 10 go with it and then expire the cache.
    dispatcher.Answer(1, 0, strLine, (bytes.size() % 3) != 0);
    if (bytes.size() % 5 == 0) dispatcher.OnSearchCacheExpired();
  }
  return 0;
}
