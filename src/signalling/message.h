// CVoipSignalingMessageV2: one signalling message in memory and its codec.
//
// A message is a flags byte, a run of information elements (IEs), each a
// u16 type, a u16 value length and the value, big-endian, and the
// EndOfMessage element. The object holds every element it knows as a typed
// value member (m_ie<Name>) with a present flag, the repeatable ones also as
// a list (m_lst<Name>), and keeps elements of unknown types as raw bytes so
// that they survive a decode and a new encode.
//
// Every operation that can fail returns false and leaves its code in
// GetErrorCode(): 1 no room while writing, 2 data too short (or input over
// 65,535 bytes), 3 a bad text, 5 a mandatory element missing, 6 message
// over 2 MiB, 7 binary block over 51,200 bytes, 8 an element's value took
// other bytes than its length says.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "signalling/ie_values.h"
#include "signalling/message_types.h"

class CVoipSignalingMessageV2 : public Zel::Ng::Signalling::TSignalingValues {
 public:
  using TP2PAddressInfo = Zel::Ng::Signalling::TP2PAddressInfo;
  using IEMediaInfoV1 = Zel::Ng::Signalling::IEMediaInfoV1;
  using IEMediaInfoV2 = TP2PAddressInfo;

  // IE numbers; every element with a member has its own.
  enum EIeType : uint16_t {
    eHeaderV1 = 1,
    eEndOfMessage = 46,
    eAlternativeChargeInfoV1 = 100,
#define SIG_IE(num, Name, Record, traits) e##Name = num,
#define SIG_IE_LIST(num, Name, Record, traits) e##Name = num,
#define SIG_IE_PAIR(num, Name, Record, traits, Older) e##Name = num,
#include "signalling/ie_list.h"
#undef SIG_IE
#undef SIG_IE_LIST
#undef SIG_IE_PAIR
  };
  static constexpr uint32_t kMaxIeType = 269;

  // EContactType: the type of a contact's phone number.
  enum EContactType : uint32_t { eUnspecified = 0, eHome, eOffice, eMobile, eVoip, eFax };

  // The largest message Encode accepts before it even tries (error 6).
  static constexpr uint32_t kMaxEncodedSize = 0x200000;

  explicit CVoipSignalingMessageV2(uint32_t nInitialBufferSize = 0);
  // A copy holds the present elements and the unknown ones, no encode buffer.
  CVoipSignalingMessageV2(const CVoipSignalingMessageV2& other);
  CVoipSignalingMessageV2& operator=(const CVoipSignalingMessageV2& other);
  ~CVoipSignalingMessageV2();

  // All flags off, the lists and the unknown elements emptied; values stay
  // as they were except the few Clear resets (message type, peer flag, the
  // detail and text of ResultV1, SourceV3's hide flag, CallerIdV2's flag).
  void Clear();

  bool IsPresent(EIeType eType) const { return m_present.Test(eType); }
  void SetPresent(EIeType eType, bool bPresent = true) { m_present.Set(eType, bPresent); }
  // The list flags of the repeatable elements (UsernameV1, UserInfoV2,
  // ContactGroupV1, SmsCarrierExcludeV1).
  bool IsListPresent(EIeType eType) const { return m_listPresent.Test(eType); }
  void SetListPresent(EIeType eType, bool bPresent = true) { m_listPresent.Set(eType, bPresent); }

  // Appends to the element's list and sets its list flag.
  bool AddUsername(const IEUsernameV1& value) { return AddToList(m_lstUsernameV1, eUsernameV1, value); }
  bool AddUserInfo(const IEUserInfoV2& value) { return AddToList(m_lstUserInfoV2, eUserInfoV2, value); }
  bool AddContactGroup(const IEContactGroupV1& value) { return AddToList(m_lstContactGroupV1, eContactGroupV1, value); }
  bool AddSmsCarrierExclude(const TUInt32Value& value) {
    return AddToList(m_lstSmsCarrierExcludeV1, eSmsCarrierExcludeV1, value);
  }

  // Encodes at nStartPos of the object's buffer after checking the
  // mandatory elements of the header's type in nContext. The whole buffer is
  // zeroed first: the bytes in front stay zero for the transport, and none
  // behind the message still holds an earlier message. A user name, when given, goes into the
  // header first. Derives the older versions of present elements, which
  // stay present in the object, and cuts over-long texts in the members.
  bool Encode(int32_t nContext, const char* pszUserName, uint32_t nStartPos, bool bEncrypted);
  bool Encode(int32_t nContext, const CString& strUserName, uint32_t nStartPos, bool bEncrypted);
  bool EncodeAt(int32_t nContext, uint32_t nStartPos, bool bEncrypted);
  bool Encode();
  // The exact bytes Encode writes from the flags byte through EndOfMessage.
  // The message stays as it is: the size is taken from a copy, on which the
  // older versions are derived and the texts cut as Encode does.
  uint32_t GetEncodedSize() const;

  const uint8_t* GetBuffer() const { return m_pBuffer.get(); }
  uint8_t* GetBuffer() { return m_pBuffer.get(); }
  uint32_t GetBufferSize() const { return m_nBufferSize; }
  // The position just past EndOfMessage, counted from the buffer's start.
  uint32_t GetEncodedLength() const { return m_nEncodedLength; }
  uint32_t GetErrorCode() const { return m_nErrorCode; }

  // Clears the object and reads a message from its flags byte on. Strict
  // mode requires each value to take exactly its length. Input over 65,535
  // bytes is refused (error 2).
  bool Decode(int32_t nContext, const uint8_t* pData, uint32_t nLength, bool bStrict);
  bool Decode(const uint8_t* pData, uint32_t nLength);

  // Whether the mandatory elements of the header's type are present; error
  // 5 when not. bEncoding: the rules for a message about to be sent.
  bool ValidateMandatoryIEs(bool bEncoding, int32_t nContext);

  // Reading and patching an encoded message without decoding it. Each walks
  // the elements from byte 1 and leaves the object's members alone.
  static bool IsEncrypted(uint8_t nFlags) { return (nFlags & 1) != 0; }
  bool PeekHeader(const uint8_t* pData, uint32_t nLength, IEHeaderV2& header);
  bool PeekResult(const uint8_t* pData, uint32_t nLength, IEResultV1& result);
  bool PeekUsernameAndClientIdentifier(const uint8_t* pData, uint32_t nLength, bool& bFoundUser,
                                       CString& strUserName, bool& bFoundIdentifier,
                                       IEClientIdentifierV1& identifier);
  bool PatchSequenceNumber(uint8_t* pData, uint32_t nLength, uint32_t nSequenceNumber);
  bool PatchClientIdentifier(uint8_t* pData, uint32_t nLength, const IEClientIdentifierV1& identifier);

  // The text dump for the log: one line per set present flag in member
  // order, then one per unknown element. No line shows an element's value.
  CString ToString() const;
  static CString Dump(const CVoipSignalingMessageV2& message);
  // One line for the log: "type <number>:" and the names of the elements
  // present, without their values.
  static CString Outline(const CVoipSignalingMessageV2& message);

  static CString GetErrorName(uint32_t nErrorCode);
  static CString GetIETypeName(uint32_t nType);
  // The credit of a balance as "%d.%02d" (the negated amount), or empty
  // when bWithAmount is false.
  static CString FormatBalance(const IEBalanceV4& balance, bool bWithAmount);
  static CString GetTimeUnitName(uint32_t nUnit);
  static CString FormatInterval(uint32_t nUnit, int32_t nValue, bool bPlain);
  static CString GetContactTypeName(uint32_t nType);
  static CString GetGenderName(uint32_t nGender);

  // ---- The values, one member per known element, in writing order -------
#define SIG_IE(num, Name, Record, traits) Record m_ie##Name;
#define SIG_IE_LIST(num, Name, Record, traits) \
  Record m_ie##Name;                           \
  std::vector<Record> m_lst##Name;
#define SIG_IE_PAIR(num, Name, Record, traits, Older) Record m_ie##Name;
#include "signalling/ie_list.h"
#undef SIG_IE
#undef SIG_IE_LIST
#undef SIG_IE_PAIR

  // Elements of unknown types, in arrival order.
  std::vector<IEUnknown> m_lstUnknown;

 private:
  // One bit per IE number.
  class CIeFlags {
   public:
    static constexpr uint32_t kWords = (kMaxIeType >> 6) + 1;
    uint64_t Word(uint32_t i) const { return m_anWords[i]; }
    bool Test(uint32_t n) const { return n <= kMaxIeType && (m_anWords[n >> 6] >> (n & 63)) & 1; }
    void Set(uint32_t n, bool b) {
      if (n > kMaxIeType) return;
      const uint64_t nBit = uint64_t(1) << (n & 63);
      m_anWords[n >> 6] = b ? (m_anWords[n >> 6] | nBit) : (m_anWords[n >> 6] & ~nBit);
    }
    void Reset() {
      for (auto& w : m_anWords) w = 0;
    }

   private:
    uint64_t m_anWords[kWords] = {};
  };

  friend struct CodecAccess;

  template <class T>
  bool AddToList(std::vector<T>& list, EIeType eType, const T& value) {
    list.push_back(value);
    SetListPresent(eType);
    return true;
  }

  bool Fail(uint32_t nErrorCode) {
    m_nErrorCode = nErrorCode;
    return false;
  }
  bool EncodeMessage(int32_t nContext, const char* pszUserName, uint32_t nUserNameLength,
                     uint32_t nStartPos, bool bEncrypted);
  // The encoded size, deriving the older versions and cutting the texts in
  // this object as Encode does.
  uint32_t MeasureForEncoding();

  CIeFlags m_present;
  CIeFlags m_listPresent;
  std::unique_ptr<uint8_t[]> m_pBuffer;
  uint32_t m_nBufferSize = 0;
  uint32_t m_nEncodedLength = 0;
  uint32_t m_nErrorCode = 0;
};
