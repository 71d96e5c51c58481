// Every element's wire layout against a table written from the protocol's
// catalogue, field by field, independent of the codec's own field lists;
// and the full order in which the encoder writes the elements.
//
// Each element is filled field by field with values that depend only on
// the field's place (and texts longer than any limit); the expected bytes
// are built from the catalogue's notation with the same values. So a field
// of the wrong width, a missing or extra field, a text cut at the wrong
// length or read with the wrong limit shows as a difference.
#include "signalling/message.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "signalling/tests/wire_bytes.h"

using namespace SigTest;

namespace {

// ---- The catalogue ----------------------------------------------------------
//
// Notation, one token per field in wire order:
//   u8 u16 i16 u32 u64   integers           b    bool
//   a    IPv4 address and u32 port          d t dt  date, time, date and time
//   sN   str(N)          sN/  str(N/-)      s*   str(-)
//   x6   six raw bytes   key  u8 length, the key bytes (at most 100)
//   blk  u16 length, the bytes              c5   u8 count, clamped to 5
//   n20  u32 entry count, at most 20 (the entries follow as their fields)

std::string Rep(int n, const std::string& fields) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (s.empty() ? "" : " ") + fields;
  return s;
}

const std::string kMediaV1 = "u16 a a u16 u32 u32 u32 c5 " + Rep(5, "u16") + " b";
const std::string kBalanceV4 = "u8 u64 i16 i16 i16 s5";
const std::string kSearchV2 = "s40 u16 s40 s40 u16 u8 i16 i16";
const std::string kCharge = "u64 u64 u32";

// Every coded element but the two headers, whose golden frame stands in
// codec_test.cpp. The bandwidth statistics are filled with two entries.
const std::map<uint16_t, std::string>& Catalogue() {
  static const std::map<uint16_t, std::string> kCatalogue = {
      {2, "s40"},
      {3, "s40"},
      {4, "u16"},
      {5, "u16 u16"},
      {9, "u16 u32"},
      {10, "u16 u32 s256"},
      {11, "s40"},
      {12, "b u32"},
      {13, "i16"},
      {14, "u16 s40 b"},
      {15, "u16 s40"},
      {16, kMediaV1},
      {17, "u64"},  // two u32 on the wire, high word first: one 64-bit identifier
      {18, "u16 s256"},
      {19, "u16 b s40 s40 u16 " + Rep(5, "u16 s40") + " d u8 u32 s40 s40 s40 u16 i16 s40 s40 s40 b"},
      {20, "u32 u16"},
      {22, "u32 u32 b"},
      {23, "i16"},
      {24, ""},
      {25, "key"},
      {26, "x6"},
      {27, ""},
      {28, "s40"},
      {29, "u16 s40 b u16"},
      {30, "dt"},
      {31, "u16 b"},
      {32, kBalanceV4},
      {33, "u16"},
      {34, "u32"},
      {35, kCharge},
      {36, "a"},
      {38, "u16"},
      {39, "d t " + Rep(10, "u32")},
      {43, "u16 u32 u32 u32"},
      {44, "a"},
      {45, "b s40"},
      {47, "s512"},
      {48, kSearchV2},
      {49, "d t " + Rep(22, "u32")},
      {50, kMediaV1 + " b b b b"},
      {51, "s40 s64 s64 s512 i16 u16"},
      {52, "c5 " + Rep(5, "u16") + " " + Rep(4, "b")},
      {53, "u16 " + Rep(3, "b s40")},
      {54, "u32"},
      {55, ""},
      {56, "u32"},
      {57, ""},
      {58, "u16 s100/ s100/ s26/ s18/ dt dt u32 u32 u32 u16 u16 u16 s16/ s40/ s40/ u16 u16 u32 u32 u32"},
      {59, "s40/"},
      {60, "u16 u16 s40"},
      {61, "s256"},
      {62, "u16"},
      {63, "u32"},
      {64, ""},
      {65, ""},
      {66, "s32768/"},
      {67, "b b s40 s40 s40"},
      {68, "s40/ s40/ u16 u16"},
      {69, "u32 u32 u32"},
      {70, ""},
      {71, "u32"},
      {72, "s1500/"},
      {73, "u32 " + kSearchV2 + " b"},
      {74, "c5 " + Rep(5, "u32")},
      {75, ""},
      {76, ""},
      {77, kBalanceV4 + " d u32"},
      {78, "u32"},
      {79, "u32"},
      {81, "u32 s256/"},
      {82, "u16 b"},
      {84, "b u16"},
      {85, kBalanceV4},
      {87, "dt u32"},
      {88, "u32 dt u16 s256/"},
      {89, kCharge + " " + kCharge},
      {90, "blk"},
      {91, "s40/ u32 dt u16 s256/"},
      {92, "u16"},
      {93, ""},
      {94, "s255/"},
      {95, "u64"},
      {96, Rep(5, "u16 s40")},
      {97, "u16"},
      {98, "u64"},
      {99, "u16"},
      {101, "s* u64 u64 u32 dt"},
      {102, "s40/"},
      {103, "u16"},
      {104, Rep(5, "b")},
      {105, "d u32"},
      {106, "u64"},
      {107, "u16"},
      {108, "u32"},
      {109, "s*"},
      {110, ""},
      {111, "a"},
      {112, "u16 b s40 b u16"},
      {113, "u16"},
      {114, "dt"},
      {115, "s10/"},
      {116, "u32"},
      {117, "u32 u64 u32 u32"},
      {118, "u32"},
      {119, Rep(8, "u32")},
      {120, "u32 b"},
      {121, "u16 s*"},
      {122, "u16 u32"},
      {123, "c5 " + Rep(5, "u32")},
      {124, "u8"},
      {125, "u32 u64 u32 u32 u32"},
      {126, "s*"},
      {127, "s*"},
      {128, "s*"},
      {129, "s*"},
      {130, "s*"},
      {131, "s*"},
      {132, "s*"},
      {133, "b s*"},
      {134, kCharge},
      {135, kCharge + " " + kCharge},
      {136, "u64"},
      {137, "u16"},
      {138, "b u32"},
      {139, ""},
      {140, "u32 u32"},
      {141, "u32"},
      {142, "s*"},
      {144, "u32"},
      {145, "b u32"},
      {146, "u64"},
      {147, "u32"},
      {148, "s40"},
      {149, "u32 u32 u32"},
      {150, Rep(12, "s*")},
      {151, "u32"},
      {152, ""},
      {153, "u32 s40 u8 " + Rep(5, "u16") + " " + Rep(10, "s100") + " " + Rep(5, "u8")},
      {154, "s40"},
      {155, "u16"},
      {156, "dt u16 u32 u16 s* s* u32 u32 u32 n20 " + Rep(2 * 6, "u32")},
      {157, "u16"},
      {158, "u16 u32"},
      {159, "dt"},
      {256, kCharge + " u32"},
      {257, "u32"},
      {258, "u32 u32"},
      {259, "u32 " + Rep(4, "b")},
      {260, ""},
      {261, ""},
      {262, "s*"},
      {263, "u32 u32 s*"},
      {264, "s40"},
      {265, ""},
      {266, ""},
      {267, ""},
      {268, "s*"},
      {269, "b b"},
  };
  return kCatalogue;
}

std::vector<std::string> Tokens(const std::string& layout) {
  std::istringstream in(layout);
  std::vector<std::string> tokens;
  for (std::string token; in >> token;) tokens.push_back(token);
  return tokens;
}

// ---- The values of the k-th field ---------------------------------------------

// Every text is filled this long: above every limit but ChatTextV1's.
constexpr uint32_t kFilledText = 1600;
constexpr uint32_t kFilledCount = 7;      // a clamped count: goes out as 5
constexpr uint32_t kFilledEntries = 2;    // the bandwidth entries
constexpr uint32_t kFilledBlock = 3;      // key and binary data bytes

uint8_t U8Of(uint32_t k) { return uint8_t(0x40 + k); }
bool BoolOf(uint32_t k) { return k % 3 != 1; }
uint16_t U16Of(uint32_t k) { return uint16_t(0x1100 + k); }
int16_t I16Of(uint32_t k) { return int16_t(-(0x100 + int32_t(k))); }
uint32_t U32Of(uint32_t k) { return 0x21000000u + k * 0x10101u; }
uint64_t U64Of(uint32_t k) { return 0x3100000000000000ull + k * 0x0101010101ull; }
std::string TextOf(uint32_t k, uint32_t nLength) { return std::string(nLength, char('a' + k % 26)); }

// Fills a value record field by field with the values of their places.
class CFiller {
 public:
  static constexpr bool kSending = false;

  template <class T> void U8(T& n) { n = static_cast<T>(U8Of(m_k++)); }
  template <class T> void Bool(T& b) { b = static_cast<T>(BoolOf(m_k++)); }
  // The members may be wider than the wire: their high bits must not travel.
  template <class T> void U16(T& n) { n = static_cast<T>(0xABCD0000u | U16Of(m_k++)); }
  template <class T> void I16(T& n) { n = static_cast<T>(I16Of(m_k++)); }
  template <class T> void U32(T& n) { n = static_cast<T>(U32Of(m_k++)); }
  template <class T> void U64(T& n) { n = static_cast<T>(U64Of(m_k++)); }
  void Address(uint32_t& dwAddress, uint32_t& nPort) {
    dwAddress = Ip(10, 11, 12, uint8_t(m_k));
    nPort = U32Of(m_k++);
  }
  template <class T> void Date(T& d) {
    d.nYear = uint16_t(2000 + m_k);
    d.nMonth = uint16_t(1 + m_k % 12);
    d.nDay = uint16_t(1 + m_k++ % 28);
  }
  template <class T> void Time(T& t) {
    t.nHour = uint16_t(m_k % 24);
    t.nMinute = uint16_t((m_k + 1) % 60);
    t.nSecond = uint16_t((m_k++ + 2) % 60);
  }
  template <class T> void DateTime(T& dt) {
    Date(dt.date);
    --m_k;
    Time(dt.time);
  }
  template <class TRule> void Text(CString& s, TRule) { s = TextOf(m_k++, kFilledText).c_str(); }
  void Bytes(uint8_t* p, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) p[i] = uint8_t(0x60 + m_k + i);
    ++m_k;
  }
  template <class T> void ClampedCount(T& n, uint32_t) { n = static_cast<T>(kFilledCount), ++m_k; }
  template <class T> uint32_t BoundedCount(T& n, uint32_t) {
    n = static_cast<T>(kFilledEntries);
    ++m_k;
    return kFilledEntries;
  }
  template <class T> void ShortBlock(uint8_t* p, T& n, uint32_t) {
    n = static_cast<T>(kFilledBlock);
    for (uint32_t i = 0; i < kFilledBlock; ++i) p[i] = uint8_t(0x70 + i);
    ++m_k;
  }
  void LongBlock(std::vector<uint8_t>& a, uint32_t) {
    a.assign({0x80, 0x81, 0x82});
    ++m_k;
  }

 private:
  uint32_t m_k = 0;
};

// A text's characters on the wire: cut to N - 1 for str(N) and str(N/-),
// whole for str(-).
uint32_t SentLength(const std::string& token, uint32_t nFilled) {
  const uint32_t nMax = token == "s*" ? 0 : uint32_t(std::stoul(token.substr(1)));
  return nMax ? std::min(nFilled, nMax - 1) : nFilled;
}

// The bytes of a layout filled with the values of their places. A text at
// position nTextField (when given) is nTextLength characters long instead.
// With places given, the i-th field takes the value of place anPlaces[i].
Bytes ExpectedValue(const std::string& layout, int nTextField = -1, uint32_t nTextLength = 0,
                    const std::vector<uint32_t>& anPlaces = {}) {
  Bytes out;
  auto put = [&out](uint64_t n, int nBytes) {
    for (int i = nBytes - 1; i >= 0; --i) out.push_back(uint8_t(n >> (8 * i)));
  };
  auto putDate = [&put](uint32_t k) { put(2000 + k, 2), put(1 + k % 12, 2), put(1 + k % 28, 2); };
  auto putTime = [&put](uint32_t k) { put(k % 24, 2), put((k + 1) % 60, 2), put((k + 2) % 60, 2); };
  uint32_t nField = 0;
  for (const std::string& token : Tokens(layout)) {
    const uint32_t k = anPlaces.empty() ? nField : anPlaces.at(nField);
    if (token == "u8") {
      put(U8Of(k), 1);
    } else if (token == "b") {
      put(BoolOf(k), 1);
    } else if (token == "u16") {
      put(U16Of(k), 2);
    } else if (token == "i16") {
      put(uint16_t(I16Of(k)), 2);
    } else if (token == "u32") {
      put(U32Of(k), 4);
    } else if (token == "u64") {
      put(U64Of(k), 8);
    } else if (token == "a") {
      out = out + Bytes{10, 11, 12, uint8_t(k)} + U32(U32Of(k));
    } else if (token == "d") {
      putDate(k);
    } else if (token == "t") {
      putTime(k);
    } else if (token == "dt") {
      putDate(k);
      putTime(k);
    } else if (token[0] == 's') {
      const uint32_t nLength = int(nField) == nTextField ? nTextLength : SentLength(token, kFilledText);
      out = out + Text(TextOf(k, nLength));
    } else if (token == "x6") {
      for (uint32_t i = 0; i < 6; ++i) out.push_back(uint8_t(0x60 + k + i));
    } else if (token == "key") {
      out = out + Hex("03 70 71 72");
    } else if (token == "blk") {
      out = out + Hex("0003 80 81 82");
    } else if (token == "c5") {
      put(5, 1);
    } else if (token == "n20") {
      put(kFilledEntries, 4);
    } else {
      ADD_FAILURE() << "unknown token " << token;
    }
    ++nField;
  }
  return out;
}

// ---- The elements as the codec has them --------------------------------------

struct TElement {
  uint16_t nType;
  const char* pszName;
  void (*pfnFill)(M& m);  // fills the member and marks it present
};

template <class Record>
void FillRecord(Record& r) {
  CFiller filler;
  r.Fields(filler);
}

const std::vector<TElement>& Elements() {
  static const std::vector<TElement> kElements = {
#define SIG_IE(num, Name, Record, traits)     \
  {num, #Name, [](M& m) {                     \
     FillRecord(m.m_ie##Name);                \
     m.SetPresent(M::e##Name);                \
   }},
#define SIG_IE_LIST(num, Name, Record, traits) SIG_IE(num, Name, Record, traits)
#define SIG_IE_PAIR(num, Name, Record, traits, Older) SIG_IE(num, Name, Record, traits)
#include "signalling/ie_list.h"
#undef SIG_IE
#undef SIG_IE_LIST
#undef SIG_IE_PAIR
  };
  return kElements;
}

// The companions go out only beside their newer versions, from them.
const std::map<uint16_t, uint16_t> kCompanionOf = {{M::eMediaInfoV1, M::eMediaInfoV2},
                                                   {M::eClientStatsV1, M::eClientStatsV2}};

const TElement& ElementOf(uint16_t nType) {
  for (const TElement& e : Elements())
    if (e.nType == nType) return e;
  static const TElement kNone{0, "none", nullptr};
  return kNone;
}

TEST(SignallingLayout, TheCatalogueNamesEveryCodedElement) {
  std::set<uint16_t> coded, catalogued;
  for (const TElement& e : Elements())
    if (e.nType != M::eHeaderV2) coded.insert(e.nType);
  for (const auto& entry : Catalogue()) catalogued.insert(entry.first);
  EXPECT_EQ(catalogued, coded);
  EXPECT_EQ(159u, coded.size() + 1) << "with HeaderV2; HeaderV1 is written from it";
}

TEST(SignallingLayout, EveryElementGoesOutAsTheCatalogueLaysItOut) {
  for (const auto& [nType, layout] : Catalogue()) {
    const auto companion = kCompanionOf.find(nType);
    const TElement& element = ElementOf(companion == kCompanionOf.end() ? nType : companion->second);
    SCOPED_TRACE(std::string(ElementOf(nType).pszName) + " (" + std::to_string(nType) + ")");
    ASSERT_NE(nullptr, element.pfnFill);
    M m;
    element.pfnFill(m);
    ASSERT_TRUE(m.Encode()) << "error " << m.GetErrorCode();
    const Bytes wire = EncodedBytes(m);
    const Bytes expected = ExpectedValue(layout);
    EXPECT_EQ(expected, ElementValue(wire, nType));

    // Read back strictly, the value is taken whole and goes out the same.
    M received;
    const Bytes in = Frame(MT_STATISTICS, Ie(nType, expected));
    ASSERT_TRUE(received.Decode(eContextNone, in.data(), uint32_t(in.size()), true))
        << "error " << received.GetErrorCode();
    ASSERT_TRUE(received.Encode()) << "error " << received.GetErrorCode();
    EXPECT_EQ(expected, ElementValue(EncodedBytes(received), nType));
  }
}

// A received text of N - 1 characters is taken by every text field; one of
// exactly N characters (length N + 1) is refused by a str(N) field and
// accepted by str(N/-) and str(-) fields.
TEST(SignallingLayout, EveryTextIsReadWithTheCataloguesLimit) {
  for (const auto& [nType, layout] : Catalogue()) {
    const std::vector<std::string> tokens = Tokens(layout);
    for (size_t i = 0; i < tokens.size(); ++i) {
      const std::string& token = tokens[i];
      if (token[0] != 's') continue;
      SCOPED_TRACE(std::string(ElementOf(nType).pszName) + " field " + std::to_string(i) + " " + token);
      const bool bStrict = token != "s*" && token.back() != '/';
      const uint32_t nLength = token == "s*" ? 2000 : uint32_t(std::stoul(token.substr(1)));
      M longest;
      const Bytes fits = Frame(MT_STATISTICS, Ie(nType, ExpectedValue(layout, int(i), nLength - 1)));
      EXPECT_TRUE(longest.Decode(eContextNone, fits.data(), uint32_t(fits.size()), true));
      M received;
      const Bytes in = Frame(MT_STATISTICS, Ie(nType, ExpectedValue(layout, int(i), nLength)));
      EXPECT_EQ(!bStrict, received.Decode(eContextNone, in.data(), uint32_t(in.size()), true));
      if (bStrict) {
        EXPECT_EQ(uint32_t(eSigBadText), received.GetErrorCode());
      }
    }
  }
}

// ---- The version pairs ----------------------------------------------------------

// What the encoder derives: each older version from the fields of its newer
// one, by place in the newer one's catalogue layout. A place past the newer
// one's fields (own) keeps the older member's own value.
TEST(SignallingLayout, OlderVersionsAreDerivedFromTheRightFieldsOfTheNewer) {
  constexpr uint32_t kOwn = 1000;
  const struct {
    uint16_t nNewer;
    uint16_t nOlder;
    std::vector<uint32_t> anPlaces;
  } aPairs[] = {
      {M::eEmailAddressV2, M::eEmailAddressV1, {0}},
      {M::eUserstatusV2, M::eUserstatusV1, {0}},
      {M::eSearchInfoV2, M::eSearchInfoV1, {0}},
      {M::eSourceV3, M::eSourceV2, {0, 2, 3, 4}},  // type, name, the private flag, value
      {M::eBalanceV4, M::eBalanceV3, {0, 1, 2, 3, 4, 5, kOwn, kOwn + 1}},
      {M::eChargeInfoV2, M::eChargeInfoV1, {0, 1, 2}},
      {M::eQueuedMessageV2, M::eQueuedMessageV1, {1, 2, 3, 4}},
      {M::eCallerIdV2, M::eCallerIdV1, {1}},
      {M::eSmsBillingStatisticsInfoV2, M::eSmsBillingStatisticsInfoV1, {0, 1, 2, 3}},
  };
  for (const auto& pair : aPairs) {
    SCOPED_TRACE(ElementOf(pair.nOlder).pszName);
    M m;
    ElementOf(pair.nNewer).pfnFill(m);
    // The older member's own fields, where it keeps them, from further places.
    if (pair.nOlder == M::eBalanceV3) {
      CFiller filler;
      for (uint32_t k = 0; k < kOwn; ++k) filler.U8(m.m_ieBalanceV3.nCondition);
      filler.Date(m.m_ieBalanceV3.date);
      filler.U32(m.m_ieBalanceV3.nValue);
    }
    ASSERT_TRUE(m.Encode()) << "error " << m.GetErrorCode();
    EXPECT_EQ(ExpectedValue(Catalogue().at(pair.nOlder), -1, 0, pair.anPlaces),
              ElementValue(EncodedBytes(m), pair.nOlder));
  }

  // SourceV1 comes from SourceV2 as derived from SourceV3.
  M m;
  ElementOf(M::eSourceV3).pfnFill(m);
  ASSERT_TRUE(m.Encode());
  EXPECT_EQ(ExpectedValue(Catalogue().at(M::eSourceV1), -1, 0, {0, 2, 3}), ElementValue(EncodedBytes(m), M::eSourceV1));
}

// ---- The emission order ---------------------------------------------------------

TEST(SignallingLayout, EveryElementPresentGoesOutInTheFullOrder) {
  M m;
  for (const TElement& e : Elements()) m.SetPresent(static_cast<M::EIeType>(e.nType));
  m.AddUsername({"u"});
  m.AddUsername({"v"});
  m.AddUserInfo({});
  m.AddContactGroup({});
  m.AddSmsCarrierExclude({1});
  m.AddSmsCarrierExclude({2});
  m.m_lstUnknown.push_back({6, {1}});
  m.m_lstUnknown.push_back({100, {}});
  ASSERT_TRUE(m.Encode()) << "error " << m.GetErrorCode();

  // Lists follow their member; a newer version's older one goes out at its
  // own later place, except the three written right after their newer one
  // (and ChargeInfoV1 also at its own earlier place).
  const std::vector<uint16_t> expected = {
      37,  1,   2,   2,   2,   3,   264, 126, 268, 28,  59,  262, 127, 128, 129, 130, 131, 132, 142, 144,
      31,  4,   33,  38,  5,   52,  43,  20,  258, 19,  19,  9,   158, 10,  48,  73,  11,  12,  145, 13,
      112, 29,  14,  15,  23,  50,  16,  17,  18,  81,  269, 85,  77,  32,  22,  82,  24,  25,  26,  44,
      36,  27,  55,  139, 260, 30,  114, 45,  34,  35,  256, 35,  49,  39,  58,  68,  69,  47,  51,  53,
      54,  263, 56,  57,  70,  60,  60,  106, 146, 61,  62,  67,  63,  64,  65,  66,  71,  72,  74,  75,
      76,  78,  79,  138, 84,  105, 87,  91,  88,  89,  90,  92,  93,  265, 266, 267, 94,  95,  96,  97,
      98,  99,  101, 133, 102, 103, 104, 107, 108, 109, 110, 111, 113, 155, 115, 118, 116, 125, 117, 150,
      119, 120, 121, 122, 123, 124, 156, 259, 134, 135, 136, 137, 140, 141, 147, 148, 149, 151, 152, 153,
      154, 157, 159, 257, 257, 257, 261, 6,   100, 46};
  EXPECT_EQ(expected, ElementTypes(EncodedBytes(m)));
}

}  // namespace
