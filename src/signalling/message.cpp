/*
 * Turns a message object into its wire bytes and back, and reads or patches single elements in
 * bytes that are already encoded. Encoding measures the message first, then writes it with the
 * same walk, so the size that was checked and allocated must equal the bytes written. Decoding
 * clears the object, fills its members element by element, checks the mandatory ones and then
 * fills in newer versions. The peek and patch operations share a separate walk that steps over
 * elements by their length and touches no member but the error code. The present flags tie these
 * paths together: they decide what is written, and a value without its flag may be stale.
 */
#include "signalling/message.h"

#include <algorithm>
#include <cstring>

#include "signalling/field_codec.h"
#include "signalling/ie_table.h"
#include "signalling/ie_versions.h"
#include "signalling/wire.h"

using namespace Zel::Ng::Signalling;

namespace {

// The first allocation leaves at least this much room behind the start position, so later messages
// of up to 1000 bytes at the same position need no new buffer.
constexpr uint32_t kFirstBufferSlack = 1000;
constexpr uint16_t kEndOfMessage = M::eEndOfMessage;

// Joins several lambdas into one visitor. WalkElements contains both visit(e) and visit(e, size),
// so a visitor must accept both forms to compile, even if one is not reached at run time.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

}  // namespace

// The codec's view of the present flags.
struct CodecAccess {
  // The entries that have a member or a list present, as places in the
  // writing order, visited lowest first; a walk may add later places.
  class CEntrySet {
   public:
    // An element with both its member and its list present gets a single place here. IE numbers
    // without a table entry give a negative index and are left out.
    explicit CEntrySet(const M& m) {
      for (uint32_t w = 0; w < M::CIeFlags::kWords; ++w) {
        for (uint64_t bits = m.m_present.Word(w) | m.m_listPresent.Word(w); bits; bits &= bits - 1) {
          const int32_t nIndex = IeEntryIndex(w * 64 + uint32_t(__builtin_ctzll(bits)));
          if (nIndex >= 0) Add(uint32_t(nIndex));
        }
      }
    }
    void Add(uint32_t nIndex) { m_anBits[nIndex >> 6] |= uint64_t(1) << (nIndex & 63); }
    // The scan starts again at word 0 on every call, which is how places added during the walk are
    // found. With places 3 and 70 set, it returns 3 from word 0, then 1 * 64 + 6 = 70 from word 1.
    bool PopLowest(uint32_t& nIndex) {
      for (uint32_t w = 0; w < kWords; ++w) {
        if (m_anBits[w]) {
          nIndex = w * 64 + uint32_t(__builtin_ctzll(m_anBits[w]));
          m_anBits[w] &= m_anBits[w] - 1;
          return true;
        }
      }
      return false;
    }

   private:
    // Add does not check its index, so this must grow before the element table passes 256 entries.
    static constexpr uint32_t kWords = 4;  // room for 256 entries
    uint64_t m_anBits[kWords] = {};
  };
};

namespace {

using CEntrySet = CodecAccess::CEntrySet;

// The writing order over the present elements. After a newer version is
// visited its older version is derived and marked present; the older one
// then goes out at its own later place, or at once for the pairs marked
// kIeOlderNext. bSizing measures instead: an older version that goes out
// right after its newer one is then measured from a derived copy, since
// ChargeInfoV1 may still be written first at its own earlier place.
template <class Visit>
bool WalkElements(M& m, bool bSizing, Visit&& visit) {
  const TIeEntry* pEntries = IeEntries();
  CEntrySet entries(m);
  uint32_t i;
  while (entries.PopLowest(i)) {
    const TIeEntry& e = pEntries[i];
    // A companion is not visited itself, but the walk still goes on to derive its older version.
    // An element present just as a list derives nothing, because IsPresent tests the member's flag
    // and not the list's.
    if (!(e.fTraits & kIeCompanion) && !visit(e)) return false;
    if (!e.nOlder || !m.IsPresent(static_cast<M::EIeType>(e.nType))) continue;
    // The object is left alone here: deriving in place would overwrite an older value that the
    // later writing pass still has to send at its own earlier place, and the two passes would then
    // differ.
    if (bSizing && (e.fTraits & kIeOlderNext)) {
      visit(e, e.pfnDerivedOlderSize(m));
      continue;
    }
    // Setting the flag lets a chain continue: when the older version comes up at its own place, it
    // passes the IsPresent test above and derives the next one, as with SourceV3, SourceV2 and
    // SourceV1. Adding a place that is already in the set changes nothing, so an older version the
    // caller had set is not written twice there.
    e.pfnDeriveOlder(m);
    m.SetPresent(static_cast<M::EIeType>(e.nOlder));
    const uint32_t nOlder = uint32_t(IeEntryIndex(e.nOlder));
    if (!(e.fTraits & kIeOlderNext))
      entries.Add(nOlder);
    else if (!visit(pEntries[nOlder]))
      return false;
  }
  return true;
}

// Reads the V1 value into the V2 record so that callers handle one header type. The peer flag is
// forced to false, so a reused record cannot keep an earlier one. On failure the record may be
// partly filled.
bool ReadHeaderV1(CWireReader& r, M::IEHeaderV2& header) {
  CFieldReader reader(r);
  header.FieldsV1(reader);
  header.bPeerToPeer = false;
  return reader.Ok();
}

}  // namespace

CVoipSignalingMessageV2::CVoipSignalingMessageV2(uint32_t nInitialBufferSize) {
  // With size 0 the buffer stays null, and the first encode then allocates it with the slack.
  if (nInitialBufferSize) {
    m_pBuffer.reset(new uint8_t[nInitialBufferSize]());
    m_nBufferSize = nInitialBufferSize;
  }
  Clear();
}

CVoipSignalingMessageV2::CVoipSignalingMessageV2(const CVoipSignalingMessageV2& other) {
  Clear();
  *this = other;
}

CVoipSignalingMessageV2& CVoipSignalingMessageV2::operator=(const CVoipSignalingMessageV2& other) {
  // Without this test, Clear would wipe the flags and lists of the very object being copied from.
  if (this == &other) return *this;
  Clear();
  const TIeEntry* pEntries = IeEntries();
  // The target keeps its own encode buffer, encoded length and error code; none of them is taken
  // from the other object.
  for (uint32_t i = 0, n = IeEntryCount(); i < n; ++i) pEntries[i].pfnCopy(*this, other);
  m_lstUnknown = other.m_lstUnknown;
  m_present = other.m_present;
  m_listPresent = other.m_listPresent;
  return *this;
}

CVoipSignalingMessageV2::~CVoipSignalingMessageV2() = default;

void CVoipSignalingMessageV2::Clear() {
  m_present.Reset();
  m_listPresent.Reset();
  m_lstUsernameV1.clear();
  m_lstUserInfoV2.clear();
  m_lstContactGroupV1.clear();
  m_lstSmsCarrierExcludeV1.clear();
  m_lstUnknown.clear();
  // The mandatory elements depend on the header's type, so a type left from an earlier message
  // must not decide for one that arrives without a header. The buffer, the encoded length and the
  // error code are not reset here.
  m_ieHeaderV2.nMessageType = 0;
  m_ieHeaderV2.bPeerToPeer = false;
  m_ieResultV1.nDetail = 0;
  m_ieResultV1.strText.Empty();
  m_ieSourceV3.bHideName = false;
  m_ieCallerIdV2.bFlag = false;
}

// ---- Encoding -------------------------------------------------------------

uint32_t CVoipSignalingMessageV2::GetEncodedSize() const {
  CVoipSignalingMessageV2 copy(*this);
  return copy.MeasureForEncoding();
}

uint32_t CVoipSignalingMessageV2::MeasureForEncoding() {
  // The sum is kept in 64 bits and capped at the end, so a huge message compares as too long
  // instead of wrapping to a small size. A message with just one unknown element of 10 bytes
  // measures 5 + 4 + 10 = 19.
  uint64_t nSize = 1 + 4;  // the flags byte and EndOfMessage
  WalkElements(*this, true,
               Overload{[&](const TIeEntry& e) { return nSize += e.pfnEncodedSize(*this), true; },
                        [&](const TIeEntry&, uint64_t nDerived) { nSize += nDerived; }});
  for (const auto& unknown : m_lstUnknown) nSize += 4 + unknown.abData.size();
  return static_cast<uint32_t>(std::min<uint64_t>(nSize, 0xFFFFFFFF));
}

// A null name leaves the header's user name as it is, while an empty string replaces it with an
// empty one.
bool CVoipSignalingMessageV2::Encode(int32_t nContext, const char* pszUserName, uint32_t nStartPos,
                                     bool bEncrypted) {
  return EncodeMessage(nContext, pszUserName, pszUserName ? static_cast<uint32_t>(strlen(pszUserName)) : 0,
                       nStartPos, bEncrypted);
}

bool CVoipSignalingMessageV2::Encode(int32_t nContext, const CString& strUserName, uint32_t nStartPos,
                                     bool bEncrypted) {
  return EncodeMessage(nContext, TextData(strUserName), TextLength(strUserName), nStartPos, bEncrypted);
}

bool CVoipSignalingMessageV2::EncodeAt(int32_t nContext, uint32_t nStartPos, bool bEncrypted) {
  return EncodeMessage(nContext, nullptr, 0, nStartPos, bEncrypted);
}

bool CVoipSignalingMessageV2::Encode() { return EncodeMessage(eContextNone, nullptr, 0, 0, false); }

bool CVoipSignalingMessageV2::EncodeMessage(int32_t nContext, const char* pszUserName, uint32_t nUserNameLength,
                                            uint32_t nStartPos, bool bEncrypted) {
  // The header is marked before the check below, so the check and both walks see it as present.
  SetPresent(eHeaderV2);
  m_ieHeaderV2.nHeaderWord = 1;
  if (pszUserName) AssignText(m_ieHeaderV2.strUserName, pszUserName, nUserNameLength);
  if (!ValidateMandatoryIEs(true, nContext)) return false;

  // Measuring runs on this object and not on a copy, so the derived versions and cut texts it
  // leaves behind are what the writing pass starts from.
  const uint32_t nSize = MeasureForEncoding();
  // A message of 70,000 bytes passes this limit and fails the next one with eSigWriteOverflow;
  // eSigTooLong is for those over 2 MiB.
  if (nSize > kMaxEncodedSize) return Fail(eSigTooLong);
  // Cursors of the receiving side are 16 bits wide: nothing longer leaves.
  if (uint64_t(nStartPos) + nSize > kMaxWireBytes) return Fail(eSigWriteOverflow);

  const uint32_t nNeeded = nStartPos + nSize;
  // For 40 bytes at position 16, a missing buffer is allocated with max(56, 1016) = 1016 bytes,
  // while an existing one of 50 bytes is replaced by one of exactly 56. Replacing it invalidates
  // pointers obtained from GetBuffer earlier.
  if (!m_pBuffer || m_nBufferSize < nNeeded) {
    const uint32_t nAlloc = m_pBuffer ? nNeeded : std::max(nNeeded, nStartPos + kFirstBufferSlack);
    m_pBuffer.reset(new uint8_t[nAlloc]);
    m_nBufferSize = nAlloc;
  }
  // The bytes in front of the flags byte belong to the transport; those
  // behind the message must not keep an earlier one (a password among them).
  memset(m_pBuffer.get(), 0, m_nBufferSize);

  CWireWriter w(m_pBuffer.get(), std::min(m_nBufferSize, kMaxWireBytes), nStartPos, &m_nErrorCode);
  if (!w.WriteUInt8(bEncrypted ? 1 : 0)) return false;
  if (!WalkElements(*this, false,
                    Overload{[&](const TIeEntry& e) { return e.pfnWrite(*this, w); }, [](const TIeEntry&, uint64_t) {}}))
    return false;
  // Unknown elements follow all known ones, in arrival order among themselves. The cast of the
  // size to 16 bits loses nothing, since the whole message was found to fit kMaxWireBytes.
  for (const auto& unknown : m_lstUnknown) {
    if (!w.WriteUInt16(unknown.nType) || !w.WriteUInt16(static_cast<uint16_t>(unknown.abData.size())) ||
        !w.WriteBytes(unknown.abData.data(), static_cast<uint32_t>(unknown.abData.size())))
      return false;
  }
  if (!w.WriteUInt16(kEndOfMessage) || !w.WriteUInt16(0)) return false;
  // Catches an element whose size function and write function disagree. The length is stored on
  // success alone and includes the start position: 40 bytes written at 16 give 56.
  if (w.Position() - nStartPos != nSize) return Fail(eSigLengthMismatch);
  m_nEncodedLength = w.Position();
  return true;
}

// ---- Decoding -------------------------------------------------------------

bool CVoipSignalingMessageV2::Decode(const uint8_t* pData, uint32_t nLength) {
  return Decode(eContextNone, pData, nLength, true);
}

bool CVoipSignalingMessageV2::Decode(int32_t nContext, const uint8_t* pData, uint32_t nLength, bool bStrict) {
  Clear();
  if (nLength > kMaxWireBytes) return Fail(eSigReadUnderrun);
  // The cursor starts at 1, past the flags byte, which is not examined here. Input of 0 or 1 bytes
  // skips the loop and goes straight to the mandatory check.
  CWireReader r(pData, nLength, 1, &m_nErrorCode);
  bool bEnd = false;
  // Reading ends at EndOfMessage or at the end of the data, whichever comes first, so a message
  // without EndOfMessage is accepted and bytes behind it are ignored.
  while (r.Position() < nLength && !bEnd) {
    uint16_t nType = 0;
    uint16_t nValueLength = 0;
    if (!r.ReadUInt16(nType) || !r.ReadUInt16(nValueLength)) return false;
    if (nValueLength > r.Remaining()) return Fail(eSigReadUnderrun);
    const uint32_t nStart = r.Position();

    if (nType == kEndOfMessage) {
      bEnd = true;
    } else if (nType == eHeaderV1) {
      // Read into a local so that a HeaderV2 which arrived earlier is not overwritten, while the
      // cursor still moves past the value.
      IEHeaderV2 header;
      if (!ReadHeaderV1(r, header)) return false;
      if (!IsPresent(eHeaderV2)) {
        m_ieHeaderV2 = header;
        SetPresent(eHeaderV2);
      }
    } else if (const TIeEntry* pEntry = FindIeEntry(nType)) {
      if (!pEntry->pfnRead(*this, r)) return false;
      const TIeEntry* pNewer = FindNewerEntry(nType);
      // Pairs marked kIeFillAtIe get their newer version now, before the mandatory check, so it
      // can count there. A newer version that is already present is kept.
      if (pNewer && (pNewer->fTraits & kIeFillAtIe) && !IsPresent(static_cast<EIeType>(pNewer->nType))) {
        pNewer->pfnFillFromOlder(*this);
        SetPresent(static_cast<EIeType>(pNewer->nType));
      }
    } else {
      // Take cannot run past the data, because the length was compared with the remaining bytes
      // above.
      const uint8_t* p = r.Take(nValueLength);
      m_lstUnknown.push_back(IEUnknown{nType, std::vector<uint8_t>(p, p + nValueLength)});
    }

    // In strict mode a value of length 8 whose reader took 6 bytes fails here, as does an
    // EndOfMessage with a length other than 0. Otherwise the next element is read from where the
    // value's reader stopped.
    if (bStrict && r.Position() - nStart != nValueLength) return Fail(eSigLengthMismatch);
  }
  // The remaining newer versions are filled after this check, so a mandatory element must have
  // arrived itself or been filled in the loop.
  if (!ValidateMandatoryIEs(false, nContext)) return false;
  FillNewerAfterCheck(*this);
  return true;
}

// ---- Reading and patching encoded messages --------------------------------

namespace {

// The walk of the peek operations: calls visit(type, length, reader) with
// the cursor at each value, then moves to the next element by the length.
// visit returns 1 to go on, 0 to stop with success, -1 to stop with failure.
template <class Visit>
int WalkEncoded(const uint8_t* pData, uint32_t nLength, uint32_t* pnError, Visit&& visit) {
  if (nLength > kMaxWireBytes) {
    *pnError = eSigReadUnderrun;
    return -1;
  }
  CWireReader r(pData, nLength, 1, pnError);
  while (r.Position() < nLength) {
    uint16_t nType = 0;
    uint16_t nValueLength = 0;
    if (!r.ReadUInt16(nType) || !r.ReadUInt16(nValueLength)) return -1;
    if (nValueLength > r.Remaining()) {
      *pnError = eSigReadUnderrun;
      return -1;
    }
    const uint32_t nStart = r.Position();
    const int nResult = visit(nType, nValueLength, r);
    if (nResult <= 0) return nResult;
    // Moving by the declared length lets a visitor read all, part or none of a value. The check
    // against Remaining keeps the target inside the data.
    r.Seek(nStart + nValueLength);
  }
  return 1;
}

}  // namespace

// HeaderV2 ends the walk, but after a HeaderV1 the walk goes on, since a HeaderV2 behind it takes
// precedence and overwrites the record. If neither is found the result is false without an error
// code being set here.
bool CVoipSignalingMessageV2::PeekHeader(const uint8_t* pData, uint32_t nLength, IEHeaderV2& header) {
  bool bFound = false;
  const int nResult = WalkEncoded(pData, nLength, &m_nErrorCode, [&](uint16_t nType, uint16_t, CWireReader& r) {
    if (nType == eHeaderV2) {
      bFound = ReadFields(r, header);
      return bFound ? 0 : -1;
    }
    if (nType == eHeaderV1) {
      if (!ReadHeaderV1(r, header)) return -1;
      bFound = true;
    }
    return 1;
  });
  return nResult >= 0 && bFound;
}

bool CVoipSignalingMessageV2::PeekResult(const uint8_t* pData, uint32_t nLength, IEResultV1& result) {
  bool bFound = false;
  const int nResult = WalkEncoded(pData, nLength, &m_nErrorCode, [&](uint16_t nType, uint16_t, CWireReader& r) {
    // The first ResultV1 ends the walk, so elements behind it are not examined.
    if (nType != eResultV1) return 1;
    bFound = ReadFields(r, result);
    return bFound ? 0 : -1;
  });
  return nResult >= 0 && bFound;
}

bool CVoipSignalingMessageV2::PeekUsernameAndClientIdentifier(const uint8_t* pData, uint32_t nLength,
                                                              bool& bFoundUser, CString& strUserName,
                                                              bool& bFoundIdentifier,
                                                              IEClientIdentifierV1& identifier) {
  // Both found flags are only ever set to true here, so the caller must clear them first. The
  // result tells whether the walk succeeded, not whether anything was found: true with both flags
  // false is possible.
  const int nResult = WalkEncoded(pData, nLength, &m_nErrorCode, [&](uint16_t nType, uint16_t, CWireReader& r) {
    if (nType == eHeaderV2) {
      // The header's values are dropped; reading it makes the peek fail on a malformed HeaderV2.
      IEHeaderV2 header;
      if (!ReadFields(r, header)) return -1;
    } else if (nType == eUsernameV1) {
      IEUsernameV1 user;
      if (!ReadFields(r, user)) return -1;
      strUserName = user.strText;
      bFoundUser = true;
    } else if (nType == eClientIdentifierV1) {
      if (!ReadFields(r, identifier)) return -1;
      bFoundIdentifier = true;
    }
    return bFoundUser && bFoundIdentifier ? 0 : 1;
  });
  return nResult >= 0;
}

// Rewrites the sequence number of both headers in place. Only a header
// whose value reads back to exactly its length is touched, so a malformed
// one never makes the patch spill into the next element.
bool CVoipSignalingMessageV2::PatchSequenceNumber(uint8_t* pData, uint32_t nLength, uint32_t nSequenceNumber) {
  // In a header that comes first, the value starts at byte 1 + 4 = 5, so the sequence number
  // occupies bytes 11 to 14.
  constexpr uint32_t kSequenceOffset = 2 + 4;  // header word, session id
  int nPatched = 0;
  const int nResult = WalkEncoded(pData, nLength, &m_nErrorCode, [&](uint16_t nType, uint16_t nValueLength,
                                                                    CWireReader& r) {
    if (nType != eHeaderV2 && nType != eHeaderV1) return 1;
    const uint32_t nStart = r.Position();
    IEHeaderV2 header;
    const bool bRead = nType == eHeaderV2 ? ReadFields(r, header) : ReadHeaderV1(r, header);
    if (!bRead) return -1;
    if (r.Position() - nStart != nValueLength) return Fail(eSigLengthMismatch), -1;
    CWireWriter::Put32(pData + nStart + kSequenceOffset, nSequenceNumber);
    // Stops once two headers are patched; one is enough for success. If the walk fails later, the
    // result is false although a header patched before that keeps the new number.
    return ++nPatched == 2 ? 0 : 1;
  });
  return nResult >= 0 && nPatched > 0;
}

bool CVoipSignalingMessageV2::PatchClientIdentifier(uint8_t* pData, uint32_t nLength,
                                                    const IEClientIdentifierV1& identifier) {
  bool bPatched = false;
  const int nResult = WalkEncoded(pData, nLength, &m_nErrorCode, [&](uint16_t nType, uint16_t nValueLength,
                                                                    CWireReader& r) {
    if (nType != eClientIdentifierV1) return 1;
    // The two writes below cover exactly 8 bytes, so any other length is refused before the data
    // is touched.
    if (nValueLength != 8) return Fail(eSigLengthMismatch), -1;
    uint8_t* p = pData + r.Position();
    // The high half goes first to keep the id big-endian: 0x0000000100000002 is stored as 00 00 00
    // 01 00 00 00 02.
    CWireWriter::Put32(p, static_cast<uint32_t>(identifier.nId >> 32));
    CWireWriter::Put32(p + 4, static_cast<uint32_t>(identifier.nId));
    bPatched = true;
    return 0;
  });
  return nResult >= 0 && bPatched;
}
