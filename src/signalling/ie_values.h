// The value records of the signalling information elements (IEs).
//
// Each record lists its fields once, in wire order, in Fields(v): the codec
// runs that one list with a sizer, a writer and a reader, so the size, the
// bytes written and the bytes read of an element can never disagree. The
// visitor calls name the wire form of a field; the member keeps its own
// type (a u16 on the wire may live in a 32-bit member: written from its low
// bits, read back zero-extended; an i16 is sign-extended).
#pragma once

#include <cstdint>
#include <vector>

#include "signalling/text.h"

class CTime;

namespace Zel::Ng::Signalling {

// How a text field is cut on sending and checked on receipt. nSendMax and
// nReadMax count the closing NUL, so a text holds at most nSendMax - 1
// characters when sent; 0 means no limit.
enum ETextTrim : uint8_t {
  eTrimOnSend = 1,  // leading and trailing white space removed before sending
  eTrimOnRead = 2,  // ... and after reading
};
struct TTextRule {
  uint16_t nSendMax;
  uint16_t nReadMax;
  uint8_t fTrim;
};
// str(N): cut to N - 1 characters on sending, L above N refused on receipt.
constexpr TTextRule Str(uint16_t n) { return {n, n, 0}; }
// str(N/-): cut on sending, any length accepted on receipt.
constexpr TTextRule StrCut(uint16_t n) { return {n, 0, 0}; }
// str(-): sent whole, any length accepted.
constexpr TTextRule kStrAny{0, 0, 0};

// Fixed sizes of the lists inside some values.
constexpr uint32_t kCodecSlots = 5;
constexpr uint32_t kMaxCryptoKey = 100;
constexpr uint32_t kMaxBinaryData = 51200;
constexpr uint32_t kMaxBandwidthEntries = 20;
constexpr uint32_t kBandwidthEntryValues = 6;

// The value records. They are nested in one struct so that the message class
// can inherit them and callers may write CVoipSignalingMessageV2::IEResultV1.
struct TSignalingValues {
  // ---- Date and time values --------------------------------------------
  // Calendar numbers as written (no time zone, no range check); against a
  // CTime they compare with its local-time components, all 0 when the CTime
  // has no local time.
  struct TDate {
    uint16_t nYear = 1980;
    uint16_t nMonth = 1;
    uint16_t nDay = 1;
    bool operator==(const TDate& o) const;
    bool operator!=(const TDate& o) const { return !(*this == o); }
    bool operator<(const TDate& o) const;
    bool operator>(const TDate& o) const { return !(*this == o) && !(*this < o); }
    bool operator==(const CTime& t) const;
    bool operator!=(const CTime& t) const { return !(*this == t); }
    bool operator<(const CTime& t) const;
    bool operator>(const CTime& t) const { return !(*this == t) && !(*this < t); }
    // Year, month and day of the local time; all 0 for the zero CTime.
    void SetTime(const CTime& t);
    template <class V> void Fields(V& v) { v.Date(*this); }
  };
  struct TTime {
    uint16_t nHour = 0;
    uint16_t nMinute = 0;
    uint16_t nSecond = 0;
    bool operator==(const TTime& o) const;
    bool operator!=(const TTime& o) const { return !(*this == o); }
    bool operator<(const TTime& o) const;
    bool operator>(const TTime& o) const { return !(*this == o) && !(*this < o); }
    bool operator==(const CTime& t) const;
    bool operator<(const CTime& t) const;
    bool operator>(const CTime& t) const { return !(*this == t) && !(*this < t); }
    void SetTime(const CTime& t);
    template <class V> void Fields(V& v) { v.Time(*this); }
  };
  struct TDateTime {
    TDate date;
    TTime time;
    bool operator==(const TDateTime& o) const { return date == o.date && time == o.time; }
    bool operator!=(const TDateTime& o) const { return !(*this == o); }
    bool operator<(const TDateTime& o) const { return date < o.date || (date == o.date && time < o.time); }
    bool operator>(const TDateTime& o) const { return !(*this == o) && !(*this < o); }
    bool operator==(const CTime& t) const;
    bool operator<(const CTime& t) const;
    bool operator>(const CTime& t) const { return !(*this == t) && !(*this < t); }
    void SetTime(const CTime& t);
    // The six fields read as local time, daylight saving decided by the
    // system.
    CTime GetTime() const;
    template <class V> void Fields(V& v) { v.DateTime(*this); }
  };

  // ---- Values shared by several elements --------------------------------
  struct TMarker {  // presence only
    template <class V> void Fields(V&) {}
  };
  struct TUInt8Value {
    uint8_t nValue = 0;
    template <class V> void Fields(V& v) { v.U8(nValue); }
  };
  struct TUInt16Value {
    uint32_t nValue = 0;
    template <class V> void Fields(V& v) { v.U16(nValue); }
  };
  struct TInt16Value {
    int32_t nValue = 0;
    template <class V> void Fields(V& v) { v.I16(nValue); }
  };
  struct TUInt32Value {
    uint32_t nValue = 0;
    template <class V> void Fields(V& v) { v.U32(nValue); }
  };
  struct TUInt64Value {
    uint64_t nValue = 0;
    template <class V> void Fields(V& v) { v.U64(nValue); }
  };
  struct TUInt32Pair {
    uint32_t nValue1 = 0;
    uint32_t nValue2 = 0;
    template <class V> void Fields(V& v) {
      v.U32(nValue1);
      v.U32(nValue2);
    }
  };
  struct TUInt32Triple {
    uint32_t anValues[3] = {};
    template <class V> void Fields(V& v) {
      for (auto& n : anValues) v.U32(n);
    }
  };
  template <uint16_t SendMax, uint16_t ReadMax, uint8_t Trim = 0>
  struct TTextValue {
    CString strText;
    template <class V> void Fields(V& v) { v.Text(strText, TTextRule{SendMax, ReadMax, Trim}); }
  };
  // An IPv4 address as its four in-memory bytes (network order), then a port.
  struct TIpAddress {
    uint32_t dwAddress = 0;
    uint32_t nPort = 0;
    template <class V> void Fields(V& v) { v.Address(dwAddress, nPort); }
  };
  // A time unit (ETimeUnit) and a count: HeartbeatIntervalV1, IntervalV1.
  struct IEIntervalV1 {
    uint32_t nUnit = 0;
    uint32_t nValue = 0;
    template <class V> void Fields(V& v) {
      v.U16(nUnit);
      v.U32(nValue);
    }
  };
  // Money in 1/1,000,000 of the account currency (SmsChargeInfoV1, MaxTariffV1).
  struct IEPriceV1 {
    int64_t llPrice = 0;
    template <class V> void Fields(V& v) { v.U64(llPrice); }
  };
  struct TPhoneNumber {
    uint32_t nType = 0;  // EContactType
    CString strNumber;
    template <class V> void Fields(V& v) {
      v.U16(nType);
      v.Text(strNumber, Str(40));
    }
  };
  // A count byte and five u32 slots: RtpPayLoadTypeV1, MediaFrameInfoV1.
  struct TCountedValues {
    uint32_t nCount = 0;
    uint32_t anValues[kCodecSlots] = {};
    template <class V> void Fields(V& v) {
      v.ClampedCount(nCount, kCodecSlots);
      for (auto& n : anValues) v.U32(n);
    }
  };

  // Elements whose value is one text, by their text rule.
  using IETextAny = TTextValue<0, 0>;     // str(-)
  using IEText40 = TTextValue<40, 40>;    // str(40)
  using IEText40Cut = TTextValue<40, 0>;  // str(40/-)
  using IEUsernameV1 = IEText40;
  using IEPasswordV1 = IEText40;
  using IEEmailAddressV1 = IEText40;
  using IESearchInfoV1 = IEText40;
  using IEEmailAddressV2 = IETextAny;
  using IEDisplayNameV1 = IEText40Cut;
  using IECallerIdV1 = IEText40Cut;
  using IEUniqueIdV1 = TTextValue<512, 512>;
  using IEApprovalTextV1 = TTextValue<256, 256>;
  using IEChatTextV1 = TTextValue<32768, 0>;
  using IEGenericTextV1 = TTextValue<1500, 0>;
  using IEGuidV1 = TTextValue<255, 0>;
  using IEVerificationCodeV1 = TTextValue<10, 0>;
  // Names of a user record beside its UserInfoV2, and the file name of a
  // file transfer: sent whole, trimmed on receipt.
  using IETextHolder = TTextValue<0, 0, eTrimOnRead>;
  using IEFileSizeHolder = TUInt32Value;

  // ---- The header ---------------------------------------------------------
  struct IEHeaderV2 {
    uint16_t nHeaderWord = 0;
    uint32_t nSessionId = 0;
    uint32_t nSequenceNumber = 0;
    int32_t nMessageType = 0;
    CString strUserName;
    bool bPeerToPeer = false;
    template <class V> void Fields(V& v) {
      FieldsV1(v, TTextRule{40, 40, eTrimOnSend | eTrimOnRead});
      v.Bool(bPeerToPeer);
    }
    // HeaderV1: the same without the peer-to-peer flag, the name untrimmed.
    template <class V> void FieldsV1(V& v, TTextRule rule = Str(40)) {
      v.U16(nHeaderWord);
      v.U32(nSessionId);
      v.U32(nSequenceNumber);
      v.U16(nMessageType);
      v.Text(strUserName, rule);
    }
  };

  // ---- Compound values, by element number --------------------------------
  struct IEProductInfoV1 {  // 5
    uint16_t nProduct = 0;
    uint16_t nProduct2 = 0;
    template <class V> void Fields(V& v) {
      v.U16(nProduct);
      v.U16(nProduct2);
    }
  };
  struct IEResultV1 {  // 10
    uint32_t nCode = 0;
    uint32_t nDetail = 0;
    CString strText;
    template <class V> void Fields(V& v) {
      v.U16(nCode);
      v.U32(nDetail);
      v.Text(strText, Str(256));
    }
  };
  struct IECallIdV1 {  // 12
    bool bOriginator = false;
    uint32_t nId = 0;
    template <class V> void Fields(V& v) {
      v.Bool(bOriginator);
      v.U32(nId);
    }
  };
  struct IESourceV1 {  // 14
    uint32_t nType = 0;
    CString strName;
    bool bFlag = false;
    template <class V> void Fields(V& v) {
      v.U16(nType);
      v.Text(strName, Str(40));
      v.Bool(bFlag);
    }
  };
  struct IEDestinationV1 {  // 15
    uint32_t nType = 0;
    CString strDestination;
    template <class V> void Fields(V& v) {
      v.U16(nType);
      v.Text(strDestination, Str(40));
    }
  };
  // 17: identifies one running client of a user (two u32 on the wire, the
  // first the high half).
  struct IEClientIdentifierV1 {
    uint64_t nId = 0;
    template <class V> void Fields(V& v) { v.U64(nId); }
  };
  struct IEEndCauseV1 {  // 18
    uint32_t nCause = 0;
    CString strText;
    template <class V> void Fields(V& v) {
      v.U16(nCause);
      v.Text(strText, Str(256));
    }
  };
  struct IEUserInfoV2 {  // 19
    uint32_t nKind = 0;  // EContactKind
    bool bFlag = true;
    CString strUserName;
    CString strDisplayName;
    uint32_t nStatus = 0;  // EUserStatus
    TPhoneNumber aNumbers[5];
    TDate birthday;
    uint8_t nGender = 0;  // EGender
    uint32_t nCountry = 0;
    CString strCity;
    CString strProvince;
    CString strAddress;
    uint32_t nLanguage = 0;
    int32_t nTimeZone = -1;
    CString strEmail;
    CString strWebPage;
    CString strIncomingNumber;
    bool bFlag2 = false;
    template <class V> void Fields(V& v) {
      v.U16(nKind);
      v.Bool(bFlag);
      v.Text(strUserName, Str(40));
      v.Text(strDisplayName, Str(40));
      v.U16(nStatus);
      for (auto& number : aNumbers) number.Fields(v);
      v.Date(birthday);
      v.U8(nGender);
      v.U32(nCountry);
      v.Text(strCity, Str(40));
      v.Text(strProvince, Str(40));
      v.Text(strAddress, Str(40));
      v.U16(nLanguage);
      v.I16(nTimeZone);
      v.Text(strEmail, Str(40));
      v.Text(strWebPage, Str(40));
      v.Text(strIncomingNumber, Str(40));
      v.Bool(bFlag2);
    }
  };
  struct IEWxxInfoV1 {  // 20
    uint32_t nValue1 = 0;
    uint16_t nValue2 = 0;
    template <class V> void Fields(V& v) {
      v.U32(nValue1);
      v.U16(nValue2);
    }
  };
  struct IESessionInfoV1 {  // 22
    uint32_t nValue1 = 0;
    uint32_t nValue2 = 0;
    bool bFlag = false;
    template <class V> void Fields(V& v) {
      v.U32(nValue1);
      v.U32(nValue2);
      v.Bool(bFlag);
    }
  };
  struct IECryptoKeyV1 {  // 25: at most 100 bytes of key material
    uint8_t abKey[kMaxCryptoKey] = {};
    uint32_t nLength = 0;
    template <class V> void Fields(V& v) { v.ShortBlock(abKey, nLength, kMaxCryptoKey); }
  };
  struct IEMacAddressV1 {  // 26
    uint8_t abAddress[6] = {};
    template <class V> void Fields(V& v) { v.Bytes(abAddress, sizeof abAddress); }
  };
  struct IESourceV2 {  // 29
    uint32_t nType = 0;
    CString strName;
    bool bFlag = false;
    uint32_t nValue = 0;
    template <class V> void Fields(V& v) {
      v.U16(nType);
      v.Text(strName, Str(40));
      v.Bool(bFlag);
      v.U16(nValue);
    }
  };
  struct IEUserstatusV2 {  // 31
    uint32_t nStatus = 0;  // EUserStatus
    bool bSilent = false;
    template <class V> void Fields(V& v) {
      v.U16(nStatus);
      v.Bool(bSilent);
    }
  };
  // 85 (and 32): a balance in 1/100,000 of the currency; the credit shown to
  // the user is the negated amount.
  struct IEBalanceV4 {
    uint8_t nCondition = 0;
    int64_t llBalance = 0;
    int16_t nValue1 = 0;
    int16_t nValue2 = 0;
    int16_t nValue3 = 0;
    CString strCurrency;
    template <class V> void Fields(V& v) {
      v.U8(nCondition);
      v.U64(llBalance);
      v.I16(nValue1);
      v.I16(nValue2);
      v.I16(nValue3);
      v.Text(strCurrency, Str(5));
    }
  };
  using IEBalanceV2 = IEBalanceV4;
  struct IEBalanceV3 : IEBalanceV4 {  // 77
    TDate date;
    int32_t nValue = 0;
    template <class V> void Fields(V& v) {
      IEBalanceV4::Fields(v);
      v.Date(date);
      v.U32(nValue);
    }
  };
  struct IEChargeInfoV1 {  // 35; prices in 1/1,000,000 of the currency
    int64_t llConnectionFee = 0;
    int64_t llPricePerMinute = 0;
    uint32_t nValue = 0;
    template <class V> void Fields(V& v) {
      v.U64(llConnectionFee);
      v.U64(llPricePerMinute);
      v.U32(nValue);
    }
  };
  struct IEChargeInfoV2 : IEChargeInfoV1 {  // 256
    uint32_t nValue2 = 0;
    template <class V> void Fields(V& v) {
      IEChargeInfoV1::Fields(v);
      v.U32(nValue2);
    }
  };
  struct IEClientStatsV2 {  // 49; the first ten counters are ClientStatsV1's
    TDate date;
    TTime time;
    uint32_t anCounters[22] = {};
    template <class V> void Fields(V& v) {
      v.Date(date);
      v.Time(time);
      for (auto& n : anCounters) v.U32(n);
    }
  };
  struct IEClientStatsV1 {  // 39
    TDate date;
    TTime time;
    uint32_t anCounters[10] = {};
    template <class V> void Fields(V& v) {
      v.Date(date);
      v.Time(time);
      for (auto& n : anCounters) v.U32(n);
    }
  };
  struct IEProcessVersionV1 {  // 43
    uint32_t nFormat = 0;
    uint32_t nMajor = 0;
    uint32_t nMinor = 0;
    uint32_t nThird = 0;
    template <class V> void Fields(V& v) {
      v.U16(nFormat);
      v.U32(nMajor);
      v.U32(nMinor);
      v.U32(nThird);
    }
  };
  struct IERavlinPhoneNrV1 {  // 45
    bool bFlag = false;
    CString strNumber;
    template <class V> void Fields(V& v) {
      v.Bool(bFlag);
      v.Text(strNumber, Str(40));
    }
  };
  struct IESearchInfoV2 {  // 48
    CString strSearchText;
    uint32_t nCriterion1 = 0;
    CString strCriterion2;
    CString strCriterion3;
    uint32_t nCriterion4 = 0;
    uint8_t nCriterion5 = 0;
    int32_t nLowerBound = 0;
    int32_t nUpperBound = 0;
    template <class V> void Fields(V& v) {
      v.Text(strSearchText, Str(40));
      v.U16(nCriterion1);
      v.Text(strCriterion2, Str(40));
      v.Text(strCriterion3, Str(40));
      v.U16(nCriterion4);
      v.U8(nCriterion5);
      v.I16(nLowerBound);
      v.I16(nUpperBound);
    }
  };
  struct IESearchInfoV3 : IESearchInfoV2 {  // 73
    uint32_t nSearchKind = 0;
    bool bFlag = false;
    template <class V> void Fields(V& v) {
      v.U32(nSearchKind);
      IESearchInfoV2::Fields(v);
      v.Bool(bFlag);
    }
  };
  struct IEMailRequestV1 {  // 51
    CString strSender;
    CString strSecondName;
    CString strTemplate;
    CString strParameters;
    int16_t nValue = 0;
    uint16_t nProduct = 0;
    template <class V> void Fields(V& v) {
      v.Text(strSender, Str(40));
      v.Text(strSecondName, Str(64));
      v.Text(strTemplate, Str(64));
      v.Text(strParameters, Str(512));
      v.I16(nValue);
      v.U16(nProduct);
    }
  };
  struct IELogonMediaInfoV1 {  // 52: codec list and the four media options
    uint32_t nCodecCount = 0;
    uint32_t anCodecs[kCodecSlots] = {};
    uint8_t bShortForm = 0;
    uint8_t bCodecForm = 0;
    uint8_t bRtp = 0;
    uint8_t bGatewayRtp = 0;
    template <class V> void Fields(V& v) {
      v.ClampedCount(nCodecCount, kCodecSlots);
      for (auto& n : anCodecs) v.U16(n);
      v.Bool(bShortForm);
      v.Bool(bCodecForm);
      v.Bool(bRtp);
      v.Bool(bGatewayRtp);
    }
  };
  struct IEForwardInfoV1 {  // 53
    struct TForward {
      bool bActive = false;
      CString strNumber;
    };
    uint32_t nValue = 0;
    TForward aForwards[3];
    template <class V> void Fields(V& v) {
      v.U16(nValue);
      for (auto& f : aForwards) {
        v.Bool(f.bActive);
        v.Text(f.strNumber, Str(40));
      }
    }
  };
  struct IECallStatsV3 {  // 58
    uint32_t nCallType = 0;  // ECallType
    CString strCallingParty;
    CString strCalledParty;
    CString strPublicAddress;
    CString strHardwareAddress;
    TDateTime startTime;
    TDateTime connectTime;
    uint32_t nSetupMs = 0;
    uint32_t nRingingMs = 0;
    uint32_t nTalkMs = 0;
    uint32_t nCodec = 0;
    uint32_t nEndLocation = 0;
    uint32_t nEndCause = 0;
    CString strVersion;
    CString strCallText1;
    CString strCallText2;
    uint32_t nCallerNatType = 0;
    uint32_t nCalleeNatType = 0;
    uint32_t nFramesReceived = 0;
    uint32_t nFramesLost = 0;
    uint32_t nThirdCounter = 0;
    template <class V> void Fields(V& v) {
      v.U16(nCallType);
      v.Text(strCallingParty, StrCut(100));
      v.Text(strCalledParty, StrCut(100));
      v.Text(strPublicAddress, StrCut(26));
      v.Text(strHardwareAddress, StrCut(18));
      v.DateTime(startTime);
      v.DateTime(connectTime);
      v.U32(nSetupMs);
      v.U32(nRingingMs);
      v.U32(nTalkMs);
      v.U16(nCodec);
      v.U16(nEndLocation);
      v.U16(nEndCause);
      v.Text(strVersion, StrCut(16));
      v.Text(strCallText1, StrCut(40));
      v.Text(strCallText2, StrCut(40));
      v.U16(nCallerNatType);
      v.U16(nCalleeNatType);
      v.U32(nFramesReceived);
      v.U32(nFramesLost);
      v.U32(nThirdCounter);
    }
  };
  struct IEContactGroupV1 {  // 60
    uint16_t nType = 0;
    uint16_t nId = 0;
    CString strName;
    template <class V> void Fields(V& v) {
      v.U16(nType);
      v.U16(nId);
      v.Text(strName, Str(40));
    }
  };
  struct IEStartForwardInfoV1 {  // 67
    bool bFlag1 = false;
    bool bFlag2 = false;
    CString astrNumbers[3];
    template <class V> void Fields(V& v) {
      v.Bool(bFlag1);
      v.Bool(bFlag2);
      for (auto& s : astrNumbers) v.Text(s, Str(40));
    }
  };
  struct IEPSTNCallStartStatsV1 {  // 68
    CString strCallText1;
    CString strCallText2;
    uint32_t nCallerNatType = 0;
    uint32_t nCalleeNatType = 0;
    template <class V> void Fields(V& v) {
      v.Text(strCallText1, StrCut(40));
      v.Text(strCallText2, StrCut(40));
      v.U16(nCallerNatType);
      v.U16(nCalleeNatType);
    }
  };
  struct IEPSTNCallEndStatsV1 {  // 69
    uint32_t nFramesReceived = 0;
    uint32_t nFramesLost = 0;
    uint32_t nThirdCounter = 0;
    template <class V> void Fields(V& v) {
      v.U32(nFramesReceived);
      v.U32(nFramesLost);
      v.U32(nThirdCounter);
    }
  };
  struct IEReasonV1 {  // 81
    uint32_t nReason = 0;
    CString strText;
    template <class V> void Fields(V& v) {
      v.U32(nReason);
      v.Text(strText, StrCut(256));
    }
  };
  struct IEChatInfoV1 {  // 82
    uint32_t nKind = 0;
    bool bValue = false;
    template <class V> void Fields(V& v) {
      v.U16(nKind);
      v.Bool(bValue);
    }
  };
  struct IEUseP2PProxyV1 {  // 84
    bool bFlag = false;
    uint32_t nValue = 0;
    template <class V> void Fields(V& v) {
      v.Bool(bFlag);
      v.U16(nValue);
    }
  };
  struct IEVoucherExpirationInfoV1 {  // 87
    TDateTime expiry;
    uint32_t nValue = 0;
    template <class V> void Fields(V& v) {
      v.DateTime(expiry);
      v.U32(nValue);
    }
  };
  struct IEQueuedMessageV1 {  // 88
    uint32_t nMessageId = 0;
    TDateTime time;
    uint32_t nKind = 0;
    CString strText;
    template <class V> void Fields(V& v) {
      v.U32(nMessageId);
      v.DateTime(time);
      v.U16(nKind);
      v.Text(strText, StrCut(256));
    }
  };
  struct IEQueuedMessageV2 : IEQueuedMessageV1 {  // 91
    CString strSender;
    template <class V> void Fields(V& v) {
      v.Text(strSender, StrCut(40));
      IEQueuedMessageV1::Fields(v);
    }
  };
  struct IEClickToCallChargeInfoV1 {  // 89: first leg, then second leg
    IEChargeInfoV1 aLegs[2];
    template <class V> void Fields(V& v) {
      for (auto& leg : aLegs) leg.Fields(v);
    }
  };
  struct IEBinaryDataV1 {  // 90
    std::vector<uint8_t> abData;
    template <class V> void Fields(V& v) { v.LongBlock(abData, kMaxBinaryData); }
  };
  struct IEPhoneNrInfoV1 {  // 96
    TPhoneNumber aNumbers[5];
    template <class V> void Fields(V& v) {
      for (auto& number : aNumbers) number.Fields(v);
    }
  };
  struct IEAlternativeChargeInfoV2 {  // 101
    CString strText;
    int64_t llAmount1 = 0;
    int64_t llAmount2 = 0;
    uint32_t nValue = 0;
    TDateTime dateTime;
    template <class V> void Fields(V& v) {
      v.Text(strText, kStrAny);
      v.U64(llAmount1);
      v.U64(llAmount2);
      v.U32(nValue);
      v.DateTime(dateTime);
    }
  };
  struct IEVerificationInfoV1 {  // 104
    bool abVerified[5] = {};
    template <class V> void Fields(V& v) {
      for (auto& b : abVerified) v.Bool(b);
    }
  };
  struct IEFreeDaysExpirationInfoV1 {  // 105
    TDate expiry;
    uint32_t nValue = 0;
    template <class V> void Fields(V& v) {
      v.Date(expiry);
      v.U32(nValue);
    }
  };
  struct IESourceV3 {  // 112
    uint32_t nType = 0;
    bool bHideName = false;
    CString strUserName;
    bool bPrivate = false;
    uint32_t nValue = 0;
    template <class V> void Fields(V& v) {
      v.U16(nType);
      v.Bool(bHideName);
      v.Text(strUserName, Str(40));
      v.Bool(bPrivate);
      v.U16(nValue);
    }
  };
  struct IESmsBillingStatisticsInfoV1 {  // 117
    uint32_t nValue1 = 0;
    uint64_t nValue2 = 0;
    uint32_t nValue3 = 0;
    uint32_t nValue4 = 0;
    template <class V> void Fields(V& v) {
      v.U32(nValue1);
      v.U64(nValue2);
      v.U32(nValue3);
      v.U32(nValue4);
    }
  };
  struct IESmsBillingStatisticsInfoV2 : IESmsBillingStatisticsInfoV1 {  // 125
    uint32_t nValue5 = 0;
    template <class V> void Fields(V& v) {
      IESmsBillingStatisticsInfoV1::Fields(v);
      v.U32(nValue5);
    }
  };
  struct IEUserServerStatsV1 {  // 119
    uint32_t anCounters[8] = {};
    template <class V> void Fields(V& v) {
      for (auto& n : anCounters) v.U32(n);
    }
  };
  struct IERtpRfc2833InfoV1 {  // 120
    uint32_t nValue = 0;
    bool bFlag = false;
    template <class V> void Fields(V& v) {
      v.U32(nValue);
      v.Bool(bFlag);
    }
  };
  struct IEDtmfInfoV1 {  // 121
    uint32_t nValue = 0;
    CString strText;
    template <class V> void Fields(V& v) {
      v.U16(nValue);
      v.Text(strText, kStrAny);
    }
  };
  struct IECodecInfoV1 {  // 122
    uint32_t nValue1 = 0;
    uint32_t nValue2 = 0;
    template <class V> void Fields(V& v) {
      v.U16(nValue1);
      v.U32(nValue2);
    }
  };
  struct IECallerIdV2 {  // 133
    bool bFlag = false;
    CString strCallerId;
    template <class V> void Fields(V& v) {
      v.Bool(bFlag);
      v.Text(strCallerId, kStrAny);
    }
  };
  struct IEWanSpecifierV2 {  // 138
    bool bFromOption = false;
    uint32_t nWan = 0;
    template <class V> void Fields(V& v) {
      v.Bool(bFromOption);
      v.U32(nWan);
    }
  };
  struct IEFileIdV2 {  // 145
    bool bOutbound = false;
    uint32_t nTransferId = 0;
    template <class V> void Fields(V& v) {
      v.Bool(bOutbound);
      v.U32(nTransferId);
    }
  };
  struct IESmsVcardV1 {  // 150: the twelve texts of a contact card
    CString astrTexts[12];
    template <class V> void Fields(V& v) {
      for (auto& s : astrTexts) v.Text(s, kStrAny);
    }
  };
  struct IESlotListV1 {  // 153
    uint32_t nValue = 0;
    CString strText;
    uint32_t nCount = 0;  // its low byte travels; received counts are kept as they are
    uint16_t anSlotValues[5] = {};
    CString astrFirst[5];
    CString astrSecond[5];
    uint8_t anSlotBytes[5] = {};
    template <class V> void Fields(V& v) {
      if constexpr (V::kSending) {
        // Slots at or beyond the count go out with empty texts.
        for (uint32_t i = nCount; i < 5; ++i) {
          astrFirst[i].Empty();
          astrSecond[i].Empty();
        }
      }
      v.U32(nValue);
      v.Text(strText, Str(40));
      v.U8(nCount);
      for (auto& n : anSlotValues) v.U16(n);
      for (auto& s : astrFirst) v.Text(s, Str(100));
      for (auto& s : astrSecond) v.Text(s, Str(100));
      for (auto& n : anSlotBytes) v.U8(n);
    }
  };
  struct IEBandwidthStatsV1 {  // 156
    TDateTime time;
    uint16_t nValue1 = 0;
    uint32_t nValue2 = 0;
    uint16_t nState = 0;
    CString strText;
    CString strNumberText;
    uint32_t nDurationMs = 0;
    uint32_t nFirstRate = 0;
    uint32_t nSecondRate = 0;
    uint32_t nCount = 0;  // entries in use, at most 20
    uint32_t aanEntries[kMaxBandwidthEntries][kBandwidthEntryValues] = {};
    template <class V> void Fields(V& v) {
      v.DateTime(time);
      v.U16(nValue1);
      v.U32(nValue2);
      v.U16(nState);
      v.Text(strText, kStrAny);
      v.Text(strNumberText, kStrAny);
      v.U32(nDurationMs);
      v.U32(nFirstRate);
      v.U32(nSecondRate);
      const uint32_t nEntries = v.BoundedCount(nCount, kMaxBandwidthEntries);
      for (uint32_t i = 0; i < nEntries; ++i)
        for (auto& n : aanEntries[i]) v.U32(n);
    }
  };
  struct IEAutoModifyContactStatsV1 {  // 259
    uint32_t nKind = 0;
    bool abChanged[4] = {};
    template <class V> void Fields(V& v) {
      v.U32(nKind);
      for (auto& b : abChanged) v.Bool(b);
    }
  };
  struct IEWindowMsgV1 {  // 263
    uint32_t nWindow = 0;
    uint32_t nMessage = 0;
    CString strTag;
    template <class V> void Fields(V& v) {
      v.U32(nWindow);
      v.U32(nMessage);
      v.Text(strTag, kStrAny);
    }
  };
  struct IEBonusV1 {  // 269
    bool bFlag1 = false;
    bool bFlag2 = false;
    template <class V> void Fields(V& v) {
      v.Bool(bFlag1);
      v.Bool(bFlag2);
    }
  };

  // An element of a type the decoder does not know, kept to be sent again.
  struct IEUnknown {
    uint16_t nType = 0;
    std::vector<uint8_t> abData;
  };
};

// The address record of a media channel and the value of MediaInfoV2 (50):
// NAT type, local and public address, how the far side probes, the channel
// byte, the codec list and the media options.
struct TP2PAddressInfo {
  uint32_t nNatType = 0;
  uint32_t dwPrivateAddress = 0;  // network byte order
  uint32_t nPrivatePort = 0;
  uint32_t dwPublicAddress = 0;   // network byte order
  uint32_t nPublicPort = 0;
  uint32_t nProbeMethod = 0;
  uint32_t nPortSearchSpan = 0;
  int32_t nDirection = 0;
  uint32_t nChannelByte = 0;
  uint32_t nCodecCount = 0;
  uint32_t anCodecs[kCodecSlots] = {};
  uint8_t bEncrypted = 0;
  uint8_t bShortForm = 0;
  uint8_t bCodecForm = 0;
  uint8_t bRtp = 0;
  uint8_t bGatewayRtp = 0;

  template <class V> void Fields(V& v) {
    FieldsV1(v);
    v.Bool(bShortForm);
    v.Bool(bCodecForm);
    v.Bool(bRtp);
    v.Bool(bGatewayRtp);
  }
  // MediaInfoV1 (16): the same without the four media options.
  template <class V> void FieldsV1(V& v) {
    v.U16(nNatType);
    v.Address(dwPrivateAddress, nPrivatePort);
    v.Address(dwPublicAddress, nPublicPort);
    v.U16(nProbeMethod);
    v.U32(nPortSearchSpan);
    v.U32(nDirection);
    v.U32(nChannelByte);
    v.ClampedCount(nCodecCount, kCodecSlots);
    for (auto& n : anCodecs) v.U16(n);
    v.Bool(bEncrypted);
  }
};

struct IEMediaInfoV1 : TP2PAddressInfo {
  template <class V> void Fields(V& v) { FieldsV1(v); }
};

}  // namespace Zel::Ng::Signalling
