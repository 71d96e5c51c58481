// The history store and the most-used list beside plain peers in the same
// run, both on real files in a temporary folder, both writing a temporary
// file that is flushed to the disk and renamed over the old one:
//
// - history save and load at 10,000 and 100,000 entries, against a
//   std::vector of parsed records written with fprintf and read with fgets
//   and sscanf (dates through mktime, as the store's system clock does);
// - AddCallUse at 10,000 destinations (find by number, count, reorder and
//   save the list), against std::map, std::unordered_map by normalised
//   number and a std::multimap for the use order, saved with fprintf; and
//   the same without a user, so that nothing is saved, to show the search.
//
// After Google Benchmark's own lines a table gives the times and the
// ratio of each store to its peer.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_support.h"
#include "records/history_records.h"
#include "records/history_store.h"
#include "records/most_used_contacts.h"
#include "records/phone_number.h"

namespace {

using Zel::Calls::TUserFileServices;

// Passed as the country wherever numbers are normalised, so that "030 ..." and "+49 30 ..." count
// as the same destination.
constexpr int32_t kGermany = 276;

// A fresh folder for one benchmark, removed with it.
class CTempFolder {
 public:
  CTempFolder() {
    static int nNext = 0;
    // The process id keeps runs at the same time apart, and the counter keeps the folders within
    // one run apart.
    m_path = std::filesystem::temp_directory_path() /
             ("calls_bench_" + std::to_string(getpid()) + "_" + std::to_string(nNext++));
    std::filesystem::create_directories(m_path);
  }
  ~CTempFolder() {
    // The overload with an error code does not throw for a file system error, which would end the
    // program if it left a destructor.
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
  }
  std::string Path() const { return m_path.string(); }
  std::string File(const char* pszName) const { return (m_path / pszName).string(); }

 private:
  std::filesystem::path m_path;
};

TUserFileServices Services(const CTempFolder& folder) {
  TUserFileServices services;
  // The lambda holds its own copy of the path, so the services can be copied without a reference
  // to the folder object. The folder on disk still has to outlive their use.
  const std::string path = folder.Path();
  services.fnDataFolder = [path](CString& strFolder) {
    strFolder = CString(path);
    return true;
  };
  // Points to a subfolder that is not created here, so no older history is mixed into the measured
  // one.
  services.strLegacyHistoryFolder = CString(folder.File("root"));
  return services;
}

// ---- The history --------------------------------------------------------

// A history of n entries: mostly calls, some SMS, queued messages and
// click-to-calls, over a year.
void Fill(CHistoryStore& store, CHistoryRecordFactory& factory, size_t n) {
  // Seeded with the entry count, so the store's run and the peer's run of one size work on the
  // same history.
  std::mt19937 random{uint32_t(n)};
  for (size_t i = 0; i < n; ++i) {
    // 31536000 seconds are 365 days, so the entries are spread over one year and are added out of
    // time order.
    const int64_t nTime = 1230768000 + int64_t(random() % 31536000);
    // Of the 20 values, 0 to 13 make a call (70%), 14 to 16 an SMS (15%), 17 and 18 a queued
    // message (10%) and 19 a click-to-call (5%).
    const unsigned nKind = random() % 20;
    char szNumber[32];
    std::snprintf(szNumber, sizeof szNumber, "+49 30 %07u", unsigned(random() % 10000000));
    if (nKind < 14) {
      auto* pCall = static_cast<CCallHistoryRecord*>(factory.CreateCall());
      TCallHistoryFields& f = pCall->m_fields;
      f.strNumber = szNumber;
      f.strName.Format("Contact %u", unsigned(random() % 5000));
      f.nCallType = int32_t(1 + random() % 4);
      f.nEndCause = int32_t(random() % 30);
      f.strEndCause = "Normal call clearing";
      f.nEndLocation = 4;
      f.nStartTime = nTime;
      f.nConnectTime = nTime + 5;
      f.nDuration = uint32_t(random() % 3600);
      f.nEndTime = nTime + 5 + f.nDuration;
      // The record is passed on as a plain pointer and not freed here; the same holds for the
      // other kinds.
      store.AddCall(pCall);
    } else if (nKind < 17) {
      auto* pSms = static_cast<CSmsHistoryRecord*>(factory.CreateSms());
      TSmsHistoryFields& f = pSms->m_fields;
      f.nTime = nTime;
      f.strOtherPartyNumber = szNumber;
      f.strGuid.Format("{%08X-1234-5678-9ABC-DEF012345678}", unsigned(random()));
      // The line break makes saving and loading go through the conversion of breaks, which plain
      // text would not.
      f.strMessage = "See you at eight\r\nBring the tickets";
      f.nState = 4;
      f.nDirection = 2;
      store.AddSms(pSms);
    } else if (nKind < 19) {
      auto* pMessage = new CQueuedMessage;
      pMessage->m_nTime = nTime;
      pMessage->m_strSender = "operator";
      pMessage->m_strText = "Your credit is low";
      store.AddQueuedMessage(pMessage);
    } else {
      auto* pClick2Call = static_cast<CClick2CallHistoryRecord*>(factory.CreateClick2Call());
      TClick2CallHistoryFields& f = pClick2Call->m_fields;
      f.strANumber = "+49 30 1111111";
      f.strBNumber = szNumber;
      f.nStartTime = f.nConnectTime = nTime;
      f.nEndTime = nTime + 60;
      f.nDuration = 60;
      store.AddClick2Call(pClick2Call);
    }
  }
}

// A store of n entries whose file exists; adding saves after every entry,
// so the store is filled without a user and saved once.
struct THistoryFixture {
  // Members are initialised in the order of their declaration: the services need the folder, the
  // factory needs the services, and the store needs both. On destruction the order turns round, so
  // the folder is removed only after the store is gone.
  explicit THistoryFixture(size_t n) : services(Services(folder)), factory(services), store(nullptr, factory, services) {
    Fill(store, factory, n);
    store.SetUserName("bench");
    store.Save();
    // The file carries the user name set above, so the two have to change together. The peer reads
    // this same file.
    path = folder.File("History_bench.dat");
  }
  CTempFolder folder;
  TUserFileServices services;
  CHistoryRecordFactory factory;
  CHistoryStore store;
  std::string path;
};

// The peer's record: every field of every kind, as plain values.
struct TPeerRecord {
  // The kinds share fields: number also holds a click-to-call's ANR, name a queued message's
  // sender, and nStart the single time of a message or SMS. The value of nKind is also the index
  // into kKinds.
  int nKind = 0;  // 0 call, 1 queued message, 2 SMS, 3 click-to-call
  std::string number, name, endCause, recording, guid, message, bNumber;
  int nCallType = 0, nOtherPartyType = 0, nEndCause = 0, nEndCauseSip = -1, nEndLocation = 0;
  int64_t nStart = 0, nConnect = 0, nEnd = 0;
  unsigned nDuration = 0, nState = 0, nDirection = 0;
  int nFailCode = 0;
  bool bFlag = false;  // new voicemail, read, scheduled
};

// The order has to follow TPeerRecord::nKind, as saving looks up the name by index and loading
// finds the index by name.
const char* const kKinds[] = {"CALL", "QUEUEDMESSAGE", "SMS", "CLICK2CALL"};

// Writes local time without leading zeros, the form ParseDate reads back. tm counts years from
// 1900 and months from 0, hence the two corrections.
std::string LocalDate(int64_t nTime) {
  const time_t t = time_t(nTime);
  tm local;
  if (!localtime_r(&t, &local)) return "0-0-0 0:0:0";
  char sz[64];
  std::snprintf(sz, sizeof sz, "%d-%d-%d %d:%d:%d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec);
  return sz;
}

bool ParseDate(const char* pszValue, int64_t& nTime) {
  int n[6];
  // All six numbers have to be there; otherwise the caller's time keeps the value it had.
  if (std::sscanf(pszValue, "%d-%d-%d %d:%d:%d", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]) != 6) return false;
  tm local{};
  local.tm_year = (n[0] < 1970 ? 1970 : n[0]) - 1900;
  local.tm_mon = n[1] - 1;
  local.tm_mday = n[2];
  local.tm_hour = n[3];
  local.tm_min = n[4];
  local.tm_sec = n[5];
  // With -1 mktime works out itself whether summer time applies. A fixed 0 would bring summer
  // dates back an hour off.
  local.tm_isdst = -1;
  const time_t t = mktime(&local);
  if (t == time_t(-1)) return false;
  nTime = t;
  return true;
}

// The file holds one value per line, so breaks inside a text have to go. CR LF counts as one
// break: "a\r\nb" becomes "a<BR>b", and a lone CR or LF gives one tag as well.
std::string Breaks(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "<BR>";
    } else {
      out += text[i];
    }
  }
  return out;
}

void PeerSave(const std::vector<TPeerRecord>& records, const std::string& path) {
  // Written beside the target, so the rename at the end stays within one file system and replaces
  // the old file in one step.
  const std::string temporary = path + ".tmp";
  FILE* pFile = std::fopen(temporary.c_str(), "wb");
  // PeerLoad skips these two lines because they do not begin with TYPE=.
  std::fputs("FILEVERSION=2\r\n----------\r\n", pFile);
  for (const TPeerRecord& r : records) {
    std::fprintf(pFile, "TYPE=%s\r\n", kKinds[r.nKind]);
    switch (r.nKind) {
      case 0:
        std::fprintf(pFile,
                     "NUMBER=%s\r\nNAME=%s\r\nCALLTYPEV2=%d\r\nOTHERPARTYTYPE=%d\r\nENDCAUSE=%d\r\nENDCAUSESIP=%d\r\n"
                     "ENDCAUSESTRING=%s\r\nENDLOCATION=%d\r\nCALLSTARTTIME=%s\r\nCONNSTARTTIME=%s\r\n"
                     "CALLENDTIME=%s\r\n",
                     r.number.c_str(), r.name.c_str(), r.nCallType, r.nOtherPartyType, r.nEndCause, r.nEndCauseSip,
                     r.endCause.c_str(), r.nEndLocation, LocalDate(r.nStart).c_str(), LocalDate(r.nConnect).c_str(),
                     LocalDate(r.nEnd).c_str());
        // A duration of 0 gets no line, and reading then leaves the field at its default 0. 3725
        // seconds are written as 1:2:5.
        if (r.nDuration)
          std::fprintf(pFile, "DURATION=%u:%u:%u\r\n", r.nDuration / 3600, r.nDuration % 3600 / 60, r.nDuration % 60);
        std::fprintf(pFile, "NEWVOICEMAIL=%s\r\n", r.bFlag ? "YES" : "NO");
        break;
      case 1:
        std::fprintf(pFile, "TIME=%s\r\nSENDER=%s\r\nMESSAGE=%s\r\nREAD=%s\r\n", LocalDate(r.nStart).c_str(),
                     r.name.c_str(), Breaks(r.message).c_str(), r.bFlag ? "YES" : "NO");
        break;
      case 2:
        std::fprintf(pFile,
                     "TIME=%s\r\nOTHERPARTYNUMBER=%s\r\nOTHERPARTYNAME=%s\r\nGUID=%s\r\nMESSAGE=%s\r\nSTATE=%u\r\n"
                     "DIRECTION=%u\r\nENDCAUSE=%d\r\nFAILCODE=%d\r\nSCHEDULED=%d\r\n",
                     LocalDate(r.nStart).c_str(), r.number.c_str(), r.name.c_str(), r.guid.c_str(),
                     Breaks(r.message).c_str(), r.nState, r.nDirection, r.nEndCause, r.nFailCode, r.bFlag ? 1 : 0);
        break;
      default:
        std::fprintf(pFile,
                     "ANR=%s\r\nBNR=%s\r\nENDCAUSE=%d\r\nENDCAUSESTRING=%s\r\nENDLOCATION=%d\r\nCALLSTARTTIME=%s\r\n"
                     "CONNSTARTTIME=%s\r\nCALLENDTIME=%s\r\n",
                     r.number.c_str(), r.bNumber.c_str(), r.nEndCause, r.endCause.c_str(), r.nEndLocation,
                     LocalDate(r.nStart).c_str(), LocalDate(r.nConnect).c_str(), LocalDate(r.nEnd).c_str());
        if (r.nDuration)
          std::fprintf(pFile, "DURATION=%u:%u:%u\r\n", r.nDuration / 3600, r.nDuration % 3600 / 60, r.nDuration % 60);
        break;
    }
    std::fputs("----------\r\n", pFile);
  }
  // The order matters: fflush hands the buffered text to the system, fsync brings it to the disk,
  // and only then may the rename replace the old file.
  std::fflush(pFile);
  fsync(fileno(pFile));
  std::fclose(pFile);
  std::rename(temporary.c_str(), path.c_str());
}

// The value after the key when the line begins with it, letter case aside.
const char* Value(const char* pszLine, const char* pszKey) {
  const size_t nKey = std::strlen(pszKey);
  // The key is compared only at the start of the line and includes its equals sign, so "NUMBER="
  // does not match an OTHERPARTYNUMBER line, nor "ENDCAUSE=" an ENDCAUSESTRING line.
  return strncasecmp(pszLine, pszKey, nKey) == 0 ? pszLine + nKey : nullptr;
}

// Turns the written form back into seconds: 1:2:5 gives 3600 + 120 + 5 = 3725. Anything without
// three numbers counts as 0.
unsigned ParseDuration(const char* pszValue) {
  int h, m, s;
  return std::sscanf(pszValue, "%d:%d:%d", &h, &m, &s) == 3 ? unsigned(h * 3600 + m * 60 + s) : 0;
}

// Reads one record's lines into r; the keys of all kinds, as the store's
// readers know them.
void PeerReadRecord(FILE* pFile, TPeerRecord& r) {
  char szLine[4096];
  while (std::fgets(szLine, sizeof szLine, pFile)) {
    // Cuts at the first CR or LF, and also works for a last line that has neither.
    szLine[std::strcspn(szLine, "\r\n")] = 0;
    // The separator is consumed here, so PeerLoad goes on with the line after it. The end of the
    // file ends a record too.
    if (std::strcmp(szLine, "----------") == 0) return;
    // Each condition assigns v, so the branch that matches finds it pointing at the text after the
    // key. Lines with an unknown key match no branch and are passed over.
    const char* v;
    if ((v = Value(szLine, "NUMBER=")) || (v = Value(szLine, "ANR=")) || (v = Value(szLine, "OTHERPARTYNUMBER="))) {
      r.number = v;
    } else if ((v = Value(szLine, "NAME=")) || (v = Value(szLine, "SENDER=")) ||
               (v = Value(szLine, "OTHERPARTYNAME="))) {
      r.name = v;
    } else if ((v = Value(szLine, "BNR="))) {
      r.bNumber = v;
    } else if ((v = Value(szLine, "CALLTYPEV2="))) {
      r.nCallType = std::atoi(v);
    } else if ((v = Value(szLine, "OTHERPARTYTYPE="))) {
      r.nOtherPartyType = std::atoi(v);
    } else if ((v = Value(szLine, "ENDCAUSE="))) {
      r.nEndCause = std::atoi(v);
    } else if ((v = Value(szLine, "ENDCAUSESIP="))) {
      r.nEndCauseSip = std::atoi(v);
    } else if ((v = Value(szLine, "ENDCAUSESTRING="))) {
      r.endCause = v;
    } else if ((v = Value(szLine, "ENDLOCATION="))) {
      r.nEndLocation = std::atoi(v);
    } else if ((v = Value(szLine, "CALLSTARTTIME=")) || (v = Value(szLine, "TIME="))) {
      ParseDate(v, r.nStart);
    } else if ((v = Value(szLine, "CONNSTARTTIME="))) {
      ParseDate(v, r.nConnect);
    } else if ((v = Value(szLine, "CALLENDTIME="))) {
      ParseDate(v, r.nEnd);
    } else if ((v = Value(szLine, "DURATION="))) {
      r.nDuration = ParseDuration(v);
    } else if ((v = Value(szLine, "NEWVOICEMAIL=")) || (v = Value(szLine, "READ="))) {
      // The flag means new voicemail for a call and read for a queued message; for an SMS the
      // SCHEDULED line sets it.
      r.bFlag = strcasecmp(v, "YES") == 0;
    } else if ((v = Value(szLine, "GUID="))) {
      r.guid = v;
    } else if ((v = Value(szLine, "MESSAGE="))) {
      r.message = v;
      // Each pass turns a tag of four characters into one line feed, so the loop ends. A CR LF
      // comes back as LF alone, which Breaks writes as the same tag again.
      for (size_t i; (i = r.message.find("<BR>")) != std::string::npos;) r.message.replace(i, 4, "\n");
    } else if ((v = Value(szLine, "STATE="))) {
      r.nState = unsigned(std::atoi(v));
    } else if ((v = Value(szLine, "DIRECTION="))) {
      r.nDirection = unsigned(std::atoi(v));
    } else if ((v = Value(szLine, "FAILCODE="))) {
      r.nFailCode = std::atoi(v);
    } else if ((v = Value(szLine, "SCHEDULED="))) {
      r.bFlag = std::atoi(v) != 0;
    }
  }
}

// Looks for the next TYPE= line and leaves the rest of that record to PeerReadRecord, which stops
// after the separator. Both read from the same file position, so each record is read once.
void PeerLoad(const std::string& path, std::vector<TPeerRecord>& records) {
  FILE* pFile = std::fopen(path.c_str(), "rb");
  char szLine[4096];
  while (std::fgets(szLine, sizeof szLine, pFile)) {
    szLine[std::strcspn(szLine, "\r\n")] = 0;
    const char* v = Value(szLine, "TYPE=");
    if (!v) continue;
    int nKind = 0;
    while (nKind < 4 && strcasecmp(v, kKinds[nKind]) != 0) ++nKind;
    // The search ran through all four names without a match. The lines of such a record are then
    // skipped up to the next TYPE= line.
    if (nKind == 4) continue;
    TPeerRecord r;
    r.nKind = nKind;
    PeerReadRecord(pFile, r);
    records.push_back(std::move(r));
  }
  std::fclose(pFile);
}

enum EHistoryOp { eSave, eLoad };
const char* const kHistoryOps[] = {"save", "load"};

void HistoryStore(benchmark::State& state, EHistoryOp eOp) {
  THistoryFixture fixture(size_t(state.range(0)));
  for (auto _ : state) {
    if (eOp == eSave) {
      // Keeps the compiler from dropping the result of the measured call.
      benchmark::DoNotOptimize(fixture.store.Save());
    } else {
      state.PauseTiming();
      // Emptying the store is left out of the measured time. The file has to survive it, since the
      // load that follows reads it.
      fixture.store.Clear(false);
      state.ResumeTiming();
      fixture.store.LoadUserHistory();
    }
  }
  // The sum over the four kinds should equal the requested size; after a load it shows that the
  // entries came back.
  state.counters["entries"] = double(fixture.store.CountEntries(eHistoryCall) + fixture.store.CountEntries(eHistorySms) +
                                     fixture.store.CountEntries(eHistoryQueuedMessage) +
                                     fixture.store.CountEntries(eHistoryClick2Call));
}

void HistoryPeer(benchmark::State& state, EHistoryOp eOp) {
  THistoryFixture fixture(size_t(state.range(0)));
  std::vector<TPeerRecord> records;
  // The peer starts from the file the store wrote, so both sides work on the same records.
  PeerLoad(fixture.path, records);
  for (auto _ : state) {
    if (eOp == eSave) {
      PeerSave(records, fixture.path);
    } else {
      state.PauseTiming();
      records.clear();
      // clear() keeps the vector's memory. Giving it back makes each measured load pay for the
      // vector's growth again.
      records.shrink_to_fit();
      state.ResumeTiming();
      PeerLoad(fixture.path, records);
    }
  }
  state.counters["entries"] = double(records.size());
}

// ---- The most-used list ---------------------------------------------------

std::vector<std::string> Destinations(size_t n) {
  std::vector<std::string> numbers;
  for (size_t i = 0; i < n; ++i) {
    char sz[32];
    // 7919 shares no factor with 10,000,000, so the seven digits do not repeat within the first
    // ten million entries. Entry 1 is "031 0007919"; entry 1263 wraps round to "033 0001697".
    std::snprintf(sz, sizeof sz, "0%u %07u", unsigned(30 + i % 70), unsigned(i * 7919 % 10000000));
    numbers.push_back(sz);
  }
  return numbers;
}

// The peer: entries by (lower-case destination, type) in file order, type-0
// numbers by normalised form, and the use order as (total, sequence).
class CPeerMostUsed {
 public:
  explicit CPeerMostUsed(std::string path) : m_path(std::move(path)) {}

  uint32_t AddCallUse(const std::string& destination, int32_t nCountry, uint32_t nType, bool bSave) {
    TEntry* pEntry = nullptr;
    CString strNormalized;
    // Only valid numbers of type 0 are looked up by their normalised form; other destinations are
    // compared as lower-case text.
    const bool bNumber = nType == 0 && IsValidPhoneNumber(destination.c_str(), nCountry, false);
    if (bNumber) {
      strNormalized = destination.c_str();
      NormalizePhoneNumber(strNormalized, nCountry, false);
      const auto it = m_byNumber.find(strNormalized.Std());
      if (it != m_byNumber.end()) pEntry = it->second;
    }
    if (!pEntry) {
      std::string key = destination;
      for (char& ch : key) ch = char(std::tolower(static_cast<unsigned char>(ch)));
      // Creates the entry if the key is new. A std::map does not move its elements on later
      // inserts, so the pointers kept in m_byNumber and m_order stay valid.
      TEntry& entry = m_entries[{key, nType}];
      // An empty destination marks an entry that was just created; an existing one keeps the
      // spelling it was first stored with.
      if (entry.destination.empty()) {
        entry.destination = destination;
        entry.nType = nType;
        entry.nLastSms = std::time(nullptr);
        if (bNumber) m_byNumber[strNormalized.Std()] = &entry;
      }
      pEntry = &entry;
    }
    pEntry->nLastUse = std::time(nullptr);
    ++pEntry->nUses;
    // The old place has to go before the new one is added, or the entry would stand in the order
    // twice. A new entry has no place yet, and its iterator must not be used.
    if (pEntry->bOrdered) m_order.erase(pEntry->order);
    // The total stands in the upper 32 bits and the running number in the lower, so totals sort
    // first and, among equal totals, the later use comes last. Three uses at running number 5 give
    // 3 * 4294967296 + 5. This holds while the running number stays below 2^32.
    pEntry->order = m_order.emplace((uint64_t(pEntry->nUses + pEntry->nSms) << 32) | m_nSequence++, pEntry);
    pEntry->bOrdered = true;
    if (bSave) Save();
    return pEntry->nUses;
  }

 private:
  struct TEntry {
    std::string destination;
    uint32_t nType = 0;
    int64_t nLastUse = 0, nLastSms = 0;
    uint32_t nUses = 0, nSms = 0;
    bool bOrdered = false;
    // Valid only while bOrdered is set; it lets AddCallUse remove the old place without a search.
    std::multimap<uint64_t, TEntry*>::iterator order;
  };

  static std::string PaddedDate(int64_t nTime) {
    const time_t t = time_t(nTime);
    tm local;
    // Stays as it is when the time cannot be converted.
    char sz[64] = "0000-00-00 00:00:00";
    if (localtime_r(&t, &local)) std::strftime(sz, sizeof sz, "%Y-%m-%d %H:%M:%S", &local);
    return sz;
  }

  // Writes the whole list after each counted use, with the same flush, sync and rename as
  // PeerSave, so most of a saved run's work lies here.
  void Save() {
    const std::string temporary = m_path + ".tmp";
    FILE* pFile = std::fopen(temporary.c_str(), "wb");
    std::fputs("FILEVERSION=2\r\n----------\r\n", pFile);
    for (const auto& item : m_entries) {
      const TEntry& e = item.second;
      std::fprintf(pFile,
                   "DESTINATION=%s\r\nDESTINATIONTYPE=%u\r\nLASTUSED=%s\r\nUSAGECOUNT=%u\r\nLASTUSEDSMS=%s\r\n"
                   "USAGECOUNTSMS=%u\r\n----------\r\n",
                   e.destination.c_str(), e.nType, PaddedDate(e.nLastUse).c_str(), e.nUses,
                   PaddedDate(e.nLastSms).c_str(), e.nSms);
    }
    std::fflush(pFile);
    fsync(fileno(pFile));
    std::fclose(pFile);
    std::rename(temporary.c_str(), m_path.c_str());
  }

  std::string m_path;
  // Owns the entries; the two containers below only point into it. Entries are not removed, so
  // those pointers do not dangle.
  std::map<std::pair<std::string, uint32_t>, TEntry> m_entries;
  std::unordered_map<std::string, TEntry*> m_byNumber;
  std::multimap<uint64_t, TEntry*> m_order;
  uint64_t m_nSequence = 0;
};

// Counts calls to destinations already in a list of n, in a random order,
// each written in another form than the stored one (+49 for 0).
void MostUsedStore(benchmark::State& state, bool bSave) {
  const size_t n = size_t(state.range(0));
  CTempFolder folder;
  const TUserFileServices services = Services(folder);
  CMostUsedContacts list(services);
  const std::vector<std::string> destinations = Destinations(n);
  // Filled before a user is set, so these calls save nothing. The peer passes false for the same
  // reason.
  for (const std::string& destination : destinations) list.AddCallUse(destination.c_str(), kGermany, 0);
  if (bSave) list.SetUserName("bench");
  // The peer uses the same seed, so both sides pick the same destinations in the same order.
  std::mt19937 random(7);
  for (auto _ : state) {
    const std::string& destination = destinations[random() % n];
    // Drops the leading 0 and puts +49 before the rest: "031 0007919" becomes "+4931 0007919".
    // Only a search by normalised number finds the stored entry.
    benchmark::DoNotOptimize(list.AddCallUse(("+49" + destination.substr(1)).c_str(), kGermany, 0));
  }
}

void MostUsedPeer(benchmark::State& state, bool bSave) {
  const size_t n = size_t(state.range(0));
  CTempFolder folder;
  CPeerMostUsed list(folder.File("MostUsedContacts.dat"));
  const std::vector<std::string> destinations = Destinations(n);
  for (const std::string& destination : destinations) list.AddCallUse(destination, kGermany, 0, false);
  std::mt19937 random(7);
  for (auto _ : state) {
    const std::string& destination = destinations[random() % n];
    // Building the string is part of the measured time on both sides, so it does not favour
    // either.
    benchmark::DoNotOptimize(list.AddCallUse("+49" + destination.substr(1), kGermany, 0, bSave));
  }
}

// Ties a line of the table to the two benchmarks it compares, by the names under which their
// results are looked up.
struct TRow {
  std::string label;
  std::string store;
  std::string peer;
};
// Filled by Register and read by PrintSummary once the runs are over.
std::vector<TRow> g_rows;

void Register() {
  for (EHistoryOp eOp : {eSave, eLoad}) {
    for (int64_t n : {10000, 100000}) {
      const std::string base = std::string("history/") + kHistoryOps[eOp];
      // eOp is captured by value because the lambda runs long after this loop has ended.
      benchmark::RegisterBenchmark((base + "/store").c_str(), [eOp](benchmark::State& s) { HistoryStore(s, eOp); })
          ->Arg(n)
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.5);
      benchmark::RegisterBenchmark((base + "/peer").c_str(), [eOp](benchmark::State& s) { HistoryPeer(s, eOp); })
          ->Arg(n)
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.5);
      // The names are those registered above with the argument added, such as
      // history/save/store/10000. A change to one has to be made in the other, or the row drops
      // out of the table.
      g_rows.push_back({base + " " + std::to_string(n) + " entries", base + "/store/" + std::to_string(n),
                        base + "/peer/" + std::to_string(n)});
    }
  }
  // The run without saving shows the cost of search and reordering, which the disk work hides in
  // the other.
  for (bool bSave : {true, false}) {
    const std::string base = bSave ? "mostused/addcalluse" : "mostused/addcalluse-unsaved";
    benchmark::RegisterBenchmark((base + "/store").c_str(), [bSave](benchmark::State& s) { MostUsedStore(s, bSave); })
        ->Arg(10000)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(0.5);
    benchmark::RegisterBenchmark((base + "/peer").c_str(), [bSave](benchmark::State& s) { MostUsedPeer(s, bSave); })
        ->Arg(10000)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(0.5);
    g_rows.push_back({base + " 10000 destinations", base + "/store/10000", base + "/peer/10000"});
  }
}

void PrintSummary(const Zel::Bench::CRunCollector& results) {
  std::printf("\n%-48s %14s %14s %8s\n", "", "store", "peer", "ratio");
  for (const TRow& row : g_rows) {
    const Zel::Bench::TRunTimes* pStore = results.Find(row.store);
    const Zel::Bench::TRunTimes* pPeer = results.Find(row.peer);
    // A benchmark may not have run, for example because a filter left it out; its row is then
    // omitted.
    if (!pStore || !pPeer) continue;
    // History rows run in milliseconds, the most-used rows in microseconds.
    const char* pszUnit = row.label.compare(0, 8, "history/") == 0 ? "ms" : "us";
    // Store time over peer time: 20 ms against 10 ms prints 2.00. A peer time of 0 prints 0.00
    // instead of dividing by it.
    std::printf("%-48s %11.3f %s %11.3f %s %8.2f\n", row.label.c_str(), pStore->dRealTime, pszUnit, pPeer->dRealTime,
                pszUnit, pPeer->dRealTime > 0 ? pStore->dRealTime / pPeer->dRealTime : 0.0);
  }
  std::printf("ratio: the store's time over the peer's (below 1: the store is faster); both write a temporary file,\n"
              "flush it to the disk and rename it over the old one\n");
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before the run, which only knows registered benchmarks, and it also fills the rows
  // that PrintSummary prints.
  Register();
  Zel::Bench::CRunCollector results;
  return Zel::Bench::RunAndPrint(argc, argv, results, PrintSummary);
}
