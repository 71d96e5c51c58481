// The three visitors that run a value record's field list (Fields in
// ie_values.h): CFieldSizer counts the bytes, CFieldWriter writes them,
// CFieldReader reads them back. Internal to the signalling codec.
//
// The sending visitors come in two modes. A member of the message is sent
// in place: texts are cut (and trimmed) in the member itself, which keeps
// the cut text. A list element is sent as it would be from a copy: the
// member stays whole and only the bytes written are cut.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "signalling/ie_values.h"
#include "signalling/wire.h"

namespace Zel::Ng::Signalling {

enum class ESendMode { eInPlace, eFromCopy };

// The number of characters a text goes out with; in place it also cuts and
// trims the member.
template <ESendMode Mode>
inline uint32_t PrepareText(CString& s, TTextRule rule) {
  const uint32_t nLength = TextLength(s);
  const uint32_t nLimit = rule.nSendMax ? rule.nSendMax - 1u : 0xFFFFFFFFu;
  if constexpr (Mode == ESendMode::eInPlace) {
    if (nLength > nLimit) s.Truncate(static_cast<int>(nLimit));
    if (rule.fTrim & eTrimOnSend) s.Trim();
    return TextLength(s);
  } else {
    // No element that travels in a list has a text trimmed on sending.
    return std::min(nLength, nLimit);
  }
}

template <ESendMode Mode>
class CFieldSizer {
 public:
  static constexpr bool kSending = true;
  using TDate = TSignalingValues::TDate;
  using TTime = TSignalingValues::TTime;
  using TDateTime = TSignalingValues::TDateTime;

  uint64_t Size() const { return m_nSize; }

  template <class T> void U8(T&) { m_nSize += 1; }
  template <class T> void Bool(T&) { m_nSize += 1; }
  template <class T> void U16(T&) { m_nSize += 2; }
  template <class T> void I16(T&) { m_nSize += 2; }
  template <class T> void U32(T&) { m_nSize += 4; }
  template <class T> void U64(T&) { m_nSize += 8; }
  void Address(uint32_t&, uint32_t&) { m_nSize += 8; }
  void Date(TDate&) { m_nSize += 6; }
  void Time(TTime&) { m_nSize += 6; }
  void DateTime(TDateTime&) { m_nSize += 12; }
  void Text(CString& s, TTextRule rule) { m_nSize += 3 + PrepareText<Mode>(s, rule); }
  void Bytes(uint8_t*, uint32_t n) { m_nSize += n; }
  template <class T> void ClampedCount(T&, uint32_t) { m_nSize += 1; }
  template <class T> uint32_t BoundedCount(T& n, uint32_t nMax) {
    m_nSize += 4;
    return std::min<uint32_t>(n, nMax);
  }
  // A writer refuses a block above its maximum; counting one byte beyond
  // the maximum keeps the total meaningful until then.
  template <class T> void ShortBlock(uint8_t*, T& n, uint32_t nMax) {
    m_nSize += 1 + std::min<uint64_t>(n, nMax + 1);
  }
  void LongBlock(std::vector<uint8_t>& a, uint32_t) { m_nSize += 2 + a.size(); }

 private:
  uint64_t m_nSize = 0;
};

template <ESendMode Mode>
class CFieldWriter {
 public:
  static constexpr bool kSending = true;
  using TDate = TSignalingValues::TDate;
  using TTime = TSignalingValues::TTime;
  using TDateTime = TSignalingValues::TDateTime;

  explicit CFieldWriter(CWireWriter& w) : m_w(w), m_pnError(w.ErrorSink()) {}
  bool Ok() const { return m_bOk; }

  template <class T> void U8(T& n) { if (m_bOk) Put(m_w.WriteUInt8(static_cast<uint8_t>(n))); }
  template <class T> void Bool(T& b) { if (m_bOk) Put(m_w.WriteUInt8(b ? 1 : 0)); }
  template <class T> void U16(T& n) { if (m_bOk) Put(m_w.WriteUInt16(static_cast<uint16_t>(n))); }
  template <class T> void I16(T& n) { if (m_bOk) Put(m_w.WriteUInt16(static_cast<uint16_t>(n))); }
  template <class T> void U32(T& n) { if (m_bOk) Put(m_w.WriteUInt32(static_cast<uint32_t>(n))); }
  template <class T> void U64(T& n) { if (m_bOk) Put(m_w.WriteUInt64(static_cast<uint64_t>(n))); }
  void Address(uint32_t& dwAddress, uint32_t& nPort) {
    if (uint8_t* p = Room(8)) {
      memcpy(p, &dwAddress, 4);
      CWireWriter::Put32(p + 4, nPort);
    }
  }
  void Date(TDate& d) {
    if (uint8_t* p = Room(6)) Put3(p, d.nYear, d.nMonth, d.nDay);
  }
  void Time(TTime& t) {
    if (uint8_t* p = Room(6)) Put3(p, t.nHour, t.nMinute, t.nSecond);
  }
  void DateTime(TDateTime& dt) {
    if (uint8_t* p = Room(12)) {
      Put3(p, dt.date.nYear, dt.date.nMonth, dt.date.nDay);
      Put3(p + 6, dt.time.nHour, dt.time.nMinute, dt.time.nSecond);
    }
  }
  void Text(CString& s, TTextRule rule) {
    const uint32_t n = PrepareText<Mode>(s, rule);
    if (m_bOk) Put(m_w.WriteText(TextData(s), n));
  }
  void Bytes(uint8_t* p, uint32_t n) { if (m_bOk) Put(m_w.WriteBytes(p, n)); }
  template <class T> void ClampedCount(T& n, uint32_t nMax) {
    if (m_bOk) Put(m_w.WriteUInt8(static_cast<uint8_t>(std::min<uint32_t>(n, nMax))));
  }
  template <class T> uint32_t BoundedCount(T& n, uint32_t nMax) {
    const uint32_t nCount = std::min<uint32_t>(n, nMax);
    if (m_bOk) Put(m_w.WriteUInt32(nCount));
    return m_bOk ? nCount : 0;
  }
  template <class T> void ShortBlock(uint8_t* p, T& n, uint32_t nMax) {
    if (!m_bOk) return;
    if (n > nMax) {
      Fail(eSigWriteOverflow);
      return;
    }
    if (uint8_t* q = Room(1 + static_cast<uint32_t>(n))) {
      q[0] = static_cast<uint8_t>(n);
      if (n) memcpy(q + 1, p, n);
    }
  }
  void LongBlock(std::vector<uint8_t>& a, uint32_t) {
    const uint32_t n = static_cast<uint32_t>(a.size());
    if (uint8_t* q = Room(2 + n)) {
      CWireWriter::Put16(q, static_cast<uint16_t>(n));
      if (n) memcpy(q + 2, a.data(), n);
    }
  }

 private:
  void Put(bool bOk) { m_bOk = m_bOk && bOk; }
  uint8_t* Room(uint32_t n) {
    if (!m_bOk) return nullptr;
    uint8_t* p = m_w.Reserve(n);
    m_bOk = p != nullptr;
    return p;
  }
  void Fail(uint32_t nError) {
    m_bOk = false;
    if (m_pnError) *m_pnError = nError;
  }
  static void Put3(uint8_t* p, uint16_t a, uint16_t b, uint16_t c) {
    CWireWriter::Put16(p, a);
    CWireWriter::Put16(p + 2, b);
    CWireWriter::Put16(p + 4, c);
  }

  CWireWriter& m_w;
  uint32_t* m_pnError;
  bool m_bOk = true;
};

class CFieldReader;

// Reads a value record at the cursor by its field list; false on a read
// error (the code is in the reader).
template <class Record>
bool ReadFields(CWireReader& r, Record& value);

class CFieldReader {
 public:
  static constexpr bool kSending = false;
  using TDate = TSignalingValues::TDate;
  using TTime = TSignalingValues::TTime;
  using TDateTime = TSignalingValues::TDateTime;

  explicit CFieldReader(CWireReader& r) : m_r(r) {}
  bool Ok() const { return m_bOk; }

  template <class T> void U8(T& n) {
    uint8_t v;
    if (m_bOk && Get(m_r.ReadUInt8(v))) n = static_cast<T>(v);
  }
  template <class T> void Bool(T& b) {
    uint8_t v;
    if (m_bOk && Get(m_r.ReadUInt8(v))) b = v != 0;
  }
  template <class T> void U16(T& n) {
    uint16_t v;
    if (m_bOk && Get(m_r.ReadUInt16(v))) n = static_cast<T>(v);
  }
  template <class T> void I16(T& n) {
    uint16_t v;
    if (m_bOk && Get(m_r.ReadUInt16(v))) n = static_cast<T>(static_cast<int16_t>(v));
  }
  template <class T> void U32(T& n) {
    uint32_t v;
    if (m_bOk && Get(m_r.ReadUInt32(v))) n = static_cast<T>(v);
  }
  template <class T> void U64(T& n) {
    uint64_t v;
    if (m_bOk && Get(m_r.ReadUInt64(v))) n = static_cast<T>(v);
  }
  void Address(uint32_t& dwAddress, uint32_t& nPort) {
    if (const uint8_t* p = Take(8)) {
      memcpy(&dwAddress, p, 4);
      nPort = CWireReader::Get32(p + 4);
    }
  }
  void Date(TDate& d) {
    if (const uint8_t* p = Take(6)) Get3(p, d.nYear, d.nMonth, d.nDay);
  }
  void Time(TTime& t) {
    if (const uint8_t* p = Take(6)) Get3(p, t.nHour, t.nMinute, t.nSecond);
  }
  void DateTime(TDateTime& dt) {
    if (const uint8_t* p = Take(12)) {
      Get3(p, dt.date.nYear, dt.date.nMonth, dt.date.nDay);
      Get3(p + 6, dt.time.nHour, dt.time.nMinute, dt.time.nSecond);
    }
  }
  void Text(CString& s, TTextRule rule) {
    const char* p = nullptr;
    uint32_t n = 0;
    if (!m_bOk || !Get(m_r.ReadText(p, n, rule.nReadMax))) return;
    AssignText(s, p, n);
    if (rule.fTrim & eTrimOnRead) s.Trim();
  }
  void Bytes(uint8_t* p, uint32_t n) {
    if (const uint8_t* q = Take(n)) memcpy(p, q, n);
  }
  template <class T> void ClampedCount(T& n, uint32_t nMax) {
    uint8_t v;
    if (m_bOk && Get(m_r.ReadUInt8(v))) n = static_cast<T>(std::min<uint32_t>(v, nMax));
  }
  // A count above nMax does not fit the record: the read fails (error 2).
  template <class T> uint32_t BoundedCount(T& n, uint32_t nMax) {
    uint32_t v;
    if (!m_bOk || !Get(m_r.ReadUInt32(v))) return 0;
    if (v > nMax) return Fail(eSigReadUnderrun), 0;
    n = static_cast<T>(v);
    return v;
  }
  // u8 length and the bytes; a length above nMax does not fit (error 2).
  template <class T> void ShortBlock(uint8_t* p, T& n, uint32_t nMax) {
    uint8_t nLength;
    if (!m_bOk || !Get(m_r.ReadUInt8(nLength))) return;
    if (nLength > nMax) return Fail(eSigReadUnderrun);
    if (const uint8_t* q = Take(nLength)) {
      if (nLength) memcpy(p, q, nLength);
      n = static_cast<T>(nLength);
    }
  }
  // u16 length and the bytes; a length above nMax fails with error 7.
  void LongBlock(std::vector<uint8_t>& a, uint32_t nMax) {
    uint16_t nLength;
    if (!m_bOk || !Get(m_r.ReadUInt16(nLength))) return;
    if (nLength > nMax) return Fail(eSigBinaryTooLong);
    if (const uint8_t* q = Take(nLength)) a.assign(q, q + nLength);
  }

 private:
  bool Get(bool bOk) {
    if (!m_bOk) return false;
    m_bOk = bOk;
    return bOk;
  }
  const uint8_t* Take(uint32_t n) {
    if (!m_bOk) return nullptr;
    const uint8_t* p = m_r.Take(n);
    m_bOk = p != nullptr;
    return p;
  }
  void Fail(uint32_t nError) {
    m_bOk = false;
    m_r.Fail(nError);
  }
  static void Get3(const uint8_t* p, uint16_t& a, uint16_t& b, uint16_t& c) {
    a = CWireReader::Get16(p);
    b = CWireReader::Get16(p + 2);
    c = CWireReader::Get16(p + 4);
  }

  CWireReader& m_r;
  bool m_bOk = true;
};

template <class Record>
bool ReadFields(CWireReader& r, Record& value) {
  CFieldReader reader(r);
  value.Fields(reader);
  return reader.Ok();
}

}  // namespace Zel::Ng::Signalling
