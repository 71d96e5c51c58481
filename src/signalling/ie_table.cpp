#include "signalling/ie_table.h"

#include <array>
#include <type_traits>

#include "signalling/field_codec.h"
#include "signalling/ie_versions.h"

namespace Zel::Ng::Signalling {

namespace {

using EIe = M::EIeType;

template <class Record>
uint64_t ElementSize(Record& r) {
  CFieldSizer<ESendMode::eInPlace> sizer;
  r.Fields(sizer);
  return 4 + sizer.Size();
}

// A list element goes out as a copy would: its texts stay whole.
template <class Record>
uint64_t ListElementSize(const Record& r) {
  CFieldSizer<ESendMode::eFromCopy> sizer;
  const_cast<Record&>(r).Fields(sizer);
  return 4 + sizer.Size();
}

// Type, length, value. The length is the bytes the value took; the total
// Encode checks against GetEncodedSize catches a size step that disagrees.
template <ESendMode Mode, class Record>
bool WriteElement(CWireWriter& w, uint16_t nType, Record& r) {
  uint8_t* pHead = w.Reserve(4);
  if (!pHead) return false;
  const uint32_t nStart = w.Position();
  CFieldWriter<Mode> writer(w);
  r.Fields(writer);
  if (!writer.Ok()) return false;
  CWireWriter::Put16(pHead, nType);
  CWireWriter::Put16(pHead + 2, static_cast<uint16_t>(w.Position() - nStart));
  return true;
}

// Whether a received older value can fill the newer one (ie_versions.h).
template <class Older, class Newer, class = void>
constexpr bool kCanFillNewer = false;
template <class Older, class Newer>
constexpr bool kCanFillNewer<Older, Newer,
                             std::void_t<decltype(FillNewer(std::declval<const std::remove_reference_t<Older>&>(),
                                                            std::declval<std::remove_reference_t<Newer>&>()))>> =
    true;

// The operations of one element, from its member (and list) and traits.
template <EIe Type, auto pmValue, auto pmList, uint8_t Traits, auto pmOlder>
struct TIeOps {
  static constexpr bool kHasList = !std::is_same_v<decltype(pmList), std::nullptr_t>;
  static constexpr bool kHasOlder = !std::is_same_v<decltype(pmOlder), std::nullptr_t>;

  static uint64_t EncodedSize(M& m) {
    uint64_t n = m.IsPresent(Type) ? ElementSize(m.*pmValue) : 0;
    if constexpr (kHasList) {
      if (m.IsListPresent(Type))
        for (const auto& element : m.*pmList) n += ListElementSize(element);
    }
    return n;
  }

  static bool Write(M& m, CWireWriter& w) {
    if (m.IsPresent(Type) && !WriteElement<ESendMode::eInPlace>(w, Type, m.*pmValue)) return false;
    if constexpr (kHasList) {
      if (m.IsListPresent(Type))
        for (auto& element : m.*pmList)
          if (!WriteElement<ESendMode::eFromCopy>(w, Type, element)) return false;
    }
    return true;
  }

  static bool Read(M& m, CWireReader& r) {
    if constexpr (!kHasList) {
      if (!ReadFields(r, m.*pmValue)) return false;
      m.SetPresent(Type);
    } else if constexpr ((Traits & kIeAllInList) != 0) {
      // Every occurrence ends in the list; the member holds the first.
      if (!m.IsPresent(Type) && !m.IsListPresent(Type)) {
        if (!ReadFields(r, m.*pmValue)) return false;
        (m.*pmList).push_back(m.*pmValue);
        m.SetListPresent(Type);
      } else {
        return ReadAppend(m, r);
      }
    } else {
      // One occurrence stays in the member; from the second on all of them
      // are in the list, in arrival order, and only the list flag is set.
      if (!m.IsPresent(Type) && !m.IsListPresent(Type)) {
        if (!ReadFields(r, m.*pmValue)) return false;
        m.SetPresent(Type);
      } else {
        if (!m.IsListPresent(Type)) {
          (m.*pmList).push_back(m.*pmValue);
          m.SetListPresent(Type);
          m.SetPresent(Type, false);
        }
        return ReadAppend(m, r);
      }
    }
    return true;
  }

  static bool ReadAppend(M& m, CWireReader& r) {
    if constexpr (kHasList) {
      typename std::remove_reference_t<decltype(m.*pmList)>::value_type value;
      if (!ReadFields(r, value)) return false;
      (m.*pmList).push_back(std::move(value));
    }
    return true;
  }

  static void Copy(M& to, const M& from) {
    if (from.IsPresent(Type)) to.*pmValue = from.*pmValue;
    if constexpr (kHasList) {
      if (from.IsListPresent(Type)) to.*pmList = from.*pmList;
    }
  }

  static void DeriveOlder(M& m) {
    if constexpr (kHasOlder) Signalling::DeriveOlder(m.*pmValue, m.*pmOlder);
  }
  // The size the older version will have once derived, leaving the member
  // alone (it may still be written at an earlier place of its own).
  static uint64_t DerivedOlderSize(M& m) {
    if constexpr (kHasOlder) {
      auto older = m.*pmOlder;
      Signalling::DeriveOlder(m.*pmValue, older);
      return ElementSize(older);
    }
    return 0;
  }
  static void FillFromOlder(M& m) {
    if constexpr (kHasOlder) {
      if constexpr (kCanFillNewer<decltype(m.*pmOlder), decltype(m.*pmValue)>)
        Signalling::FillNewer(m.*pmOlder, m.*pmValue);
    }
  }
};

// The header: HeaderV2, then HeaderV1 built from it. HeaderV2's size step
// cuts and trims the user name, so HeaderV1 carries the same name.
struct THeaderOps {
  static uint64_t EncodedSize(M& m) {
    if (!m.IsPresent(M::eHeaderV2)) return 0;
    const uint64_t nSizeV2 = ElementSize(m.m_ieHeaderV2);
    CFieldSizer<ESendMode::eInPlace> sizerV1;
    m.m_ieHeaderV2.FieldsV1(sizerV1);
    return nSizeV2 + 4 + sizerV1.Size();
  }
  static bool Write(M& m, CWireWriter& w) {
    if (!m.IsPresent(M::eHeaderV2)) return true;
    if (!WriteElement<ESendMode::eInPlace>(w, M::eHeaderV2, m.m_ieHeaderV2)) return false;
    THeaderV1View v1{m.m_ieHeaderV2};
    return WriteElement<ESendMode::eInPlace>(w, M::eHeaderV1, v1);
  }
  static bool Read(M& m, CWireReader& r) {
    if (!ReadFields(r, m.m_ieHeaderV2)) return false;
    m.SetPresent(M::eHeaderV2);
    return true;
  }
  static void Copy(M& to, const M& from) {
    if (from.IsPresent(M::eHeaderV2)) to.m_ieHeaderV2 = from.m_ieHeaderV2;
  }
  struct THeaderV1View {
    M::IEHeaderV2& header;
    template <class V> void Fields(V& v) { header.FieldsV1(v); }
  };
};

template <class Ops>
constexpr TIeEntry Entry(uint16_t nType, uint8_t fTraits, uint16_t nOlder, const char* pszName) {
  return {nType,         fTraits,    nOlder,     (fTraits & kIeUnnamed) ? nullptr : pszName,
          &Ops::EncodedSize, &Ops::Write, &Ops::Read, &Ops::Copy, nullptr, nullptr, nullptr};
}
template <class Ops>
constexpr TIeEntry PairEntry(uint16_t nType, uint8_t fTraits, uint16_t nOlder, const char* pszName) {
  TIeEntry e = Entry<Ops>(nType, fTraits, nOlder, pszName);
  e.pfnDeriveOlder = &Ops::DeriveOlder;
  e.pfnFillFromOlder = &Ops::FillFromOlder;
  e.pfnDerivedOlderSize = &Ops::DerivedOlderSize;
  return e;
}

#define SIG_OPS(Name, List, traits, Older) TIeOps<M::e##Name, &M::m_ie##Name, List, traits, Older>
#define SIG_IE(num, Name, Record, traits) \
  Entry<SIG_OPS(Name, nullptr, traits, nullptr)>(num, traits, 0, #Name),
#define SIG_IE_LIST(num, Name, Record, traits) \
  Entry<SIG_OPS(Name, &M::m_lst##Name, (traits) | kIeList, nullptr)>(num, (traits) | kIeList, 0, #Name),
#define SIG_IE_PAIR(num, Name, Record, traits, Older) \
  PairEntry<SIG_OPS(Name, nullptr, traits, &M::m_ie##Older)>(num, traits, M::e##Older, #Name),

// The header is special only in its operations.
template <>
struct TIeOps<M::eHeaderV2, &M::m_ieHeaderV2, nullptr, 0, nullptr> : THeaderOps {};

constexpr TIeEntry kEntries[] = {
#include "signalling/ie_list.h"
};

#undef SIG_IE
#undef SIG_IE_LIST
#undef SIG_IE_PAIR
#undef SIG_OPS

constexpr uint32_t kEntryCount = sizeof kEntries / sizeof kEntries[0];

struct TIndex {
  std::array<int16_t, M::kMaxIeType + 1> anEntry{};
  std::array<int16_t, M::kMaxIeType + 1> anNewer{};
};

constexpr TIndex BuildIndex() {
  TIndex index;
  for (auto& n : index.anEntry) n = -1;
  for (auto& n : index.anNewer) n = -1;
  for (uint32_t i = 0; i < kEntryCount; ++i) {
    index.anEntry[kEntries[i].nType] = static_cast<int16_t>(i);
    if (kEntries[i].nOlder) index.anNewer[kEntries[i].nOlder] = static_cast<int16_t>(i);
  }
  return index;
}
constexpr TIndex kIndex = BuildIndex();

}  // namespace

const TIeEntry* IeEntries() { return kEntries; }
uint32_t IeEntryCount() { return kEntryCount; }

const TIeEntry* FindIeEntry(uint32_t nType) {
  if (nType > M::kMaxIeType || kIndex.anEntry[nType] < 0) return nullptr;
  return &kEntries[kIndex.anEntry[nType]];
}

int32_t IeEntryIndex(uint32_t nType) { return nType > M::kMaxIeType ? -1 : kIndex.anEntry[nType]; }

const TIeEntry* FindNewerEntry(uint32_t nOlderType) {
  if (nOlderType > M::kMaxIeType || kIndex.anNewer[nOlderType] < 0) return nullptr;
  return &kEntries[kIndex.anNewer[nOlderType]];
}

void FillNewerAfterCheck(M& m) {
  // Backwards through the writing order: an older pair comes after its
  // newer one there, so BalanceV3 is filled before BalanceV4 is.
  for (uint32_t i = kEntryCount; i-- > 0;) {
    const TIeEntry& e = kEntries[i];
    if (!(e.fTraits & kIeFillAfterCheck) || m.IsPresent(static_cast<EIe>(e.nType))) continue;
    if (!m.IsPresent(static_cast<EIe>(e.nOlder))) {
      // Only the next older one arrived: it fills the older member on the
      // way, which stays absent.
      const TIeEntry* pOlder = FindIeEntry(e.nOlder);
      if (!pOlder || !pOlder->nOlder || (pOlder->fTraits & kIeFillAfterCheck) ||
          !m.IsPresent(static_cast<EIe>(pOlder->nOlder)))
        continue;
      pOlder->pfnFillFromOlder(m);
    }
    e.pfnFillFromOlder(m);
    m.SetPresent(static_cast<EIe>(e.nType));
  }
}

}  // namespace Zel::Ng::Signalling
