// Encoding and decoding of whole messages: golden bytes of the frame and of
// the compound values, the writing order with the derived older versions,
// the filling of newer versions on receipt, repeated and unknown elements,
// text cuts, the failures and their codes, copies, peeks and patches.
#include "signalling/message.h"

#include <gtest/gtest.h>

#include "signalling/tests/wire_bytes.h"

using namespace SigTest;

namespace {

// Takes the message by non-const reference because encoding changes it: over-long texts are cut in
// the members, and derived older versions are marked present. With eContextNone no per-type rule
// applies, so a test may encode any mix of elements. A failed encode is reported with its error
// code, but the test runs on and compares whatever EncodedBytes returns.
Bytes EncodeOrFail(M& m, uint32_t nStartPos = 0, bool bEncrypted = false) {
  EXPECT_TRUE(m.EncodeAt(eContextNone, nStartPos, bEncrypted)) << "error " << m.GetErrorCode();
  return EncodedBytes(m, nStartPos);
}

// A failure here doesn't end the test either. The caller then gets the message as far as it was
// decoded, so later mismatches may only follow from the first one; look at the error code printed
// here first.
M Decoded(const Bytes& wire, bool bStrict = true) {
  M m;
  EXPECT_TRUE(m.Decode(eContextNone, wire.data(), uint32_t(wire.size()), bStrict)) << "error " << m.GetErrorCode();
  return m;
}

// Only some fields are set, and the rest keep the values of a fresh object, so the bytes expected
// for this sample also pin those defaults, such as the time zone of -1.
M::IEUserInfoV2 SampleUserInfo() {
  M::IEUserInfoV2 u;
  u.nKind = 1;
  u.strUserName = "al";
  u.strDisplayName = "Al B";
  u.nStatus = 3;
  u.aNumbers[0].nType = 3;
  u.aNumbers[0].strNumber = "123";
  u.birthday = {1990, 2, 3};
  u.nGender = 2;
  u.nCountry = 276;
  u.strCity = "Bonn";
  u.nLanguage = 0x6465;
  u.strEmail = "a@b.c";
  u.bFlag2 = true;
  return u;
}

// All numbers are big-endian, and a text is a 16-bit length that counts the closing NUL: "al" is
// 0003 616c00 and an empty text is 0001 00. Number entries that were not set still go out, each as
// type 0 with an empty text. The unset time zone of -1 is FFFF.
const Bytes kSampleUserInfoValue = Hex(
    "0001 01 0003 616c00 0005 416c204200 0003"
    " 0003 0004 31323300  0000 000100  0000 000100  0000 000100  0000 000100"
    " 07C6 0002 0003 02 00000114 0005 426f6e6e00 000100 000100 6465 FFFF"
    " 0006 61 40 62 2e 63 00 000100 000100 01");

// Two codecs of the five places are filled, and bGatewayRtp is left unset. The unused places
// therefore show as zeros in the expected bytes, and the last of the four flags that only the
// newer version has is 00.
M::IEMediaInfoV2 SampleMedia() {
  M::IEMediaInfoV2 media;
  media.nNatType = 2;
  media.dwPrivateAddress = Ip(192, 168, 1, 10);
  media.nPrivatePort = 5000;
  media.dwPublicAddress = Ip(1, 2, 3, 4);
  media.nPublicPort = 40000;
  media.nProbeMethod = 3;
  media.nPortSearchSpan = 20;
  media.nDirection = -1;
  media.nChannelByte = 0x45;
  media.nCodecCount = 2;
  media.anCodecs[0] = 16;
  media.anCodecs[1] = 4;
  media.bEncrypted = 1;
  media.bShortForm = media.bCodecForm = media.bRtp = 1;
  return media;
}

// The sequence number follows a 16-bit field and the 32-bit session number, so it sits at bytes 6
// to 9 of the value. Both header versions begin with the same fields.
uint32_t ReadHeaderSequence(const Bytes& headerValue) {
  return uint32_t(headerValue[6] << 24 | headerValue[7] << 16 | headerValue[8] << 8 | headerValue[9]);
}

// The 44 bytes of the older version: 32 bytes up to the codec count, the count, five 16-bit codecs
// whatever the count says, and the encrypted byte. The newer version is the same 44 bytes with
// four flag bytes behind them, so tests build it by appending to this constant.
const Bytes kSampleMediaV1Value = Hex(
    "0002 c0a8010a 00001388 01020304 00009c40 0003 00000014 ffffffff 00000045"
    " 02 0010 0004 0000 0000 0000 01");

}  // namespace

// ---- The frame and golden values ------------------------------------------

TEST(SignallingCodec, HeaderOnlyFrame) {
  // An element is a 16-bit type, a 16-bit length and the value. The flags byte comes first, then
  // the header as type 37 (0x25), again in its older form as type 1, and last the end of message,
  // type 46 (0x2e) with length 0. The newer header has 19 bytes (0x13) and the older 18 (0x12);
  // the difference is the peer-to-peer byte at the end.
  M m;
  m.m_ieHeaderV2.nSessionId = 0x01020304;
  m.m_ieHeaderV2.nSequenceNumber = 5;
  m.m_ieHeaderV2.nMessageType = MT_HEARTBEAT;
  // The name passed here ends up in the user name of both header versions, though the member was
  // not set.
  ASSERT_TRUE(m.Encode(eContextNone, "bob", 0, false));
  EXPECT_EQ(Hex("00"
                " 0025 0013 0001 01020304 00000005 0002 0004 626f6200 00"
                " 0001 0012 0001 01020304 00000005 0002 0004 626f6200"
                " 002e 0000"),
            EncodedBytes(m));
  // GetEncodedLength counts from the start of the buffer, including any start position, so the two
  // can be compared like this at position 0.
  EXPECT_EQ(m.GetEncodedLength(), m.GetEncodedSize());
}

// A start position of 12 leaves twelve zero bytes ahead of the flags byte, and GetEncodedLength
// includes them. The encrypted argument only sets the flags byte to 01: the elements behind it are
// still plain bytes. This is also the case in which a message passes the mandatory-element check
// of eContextToServer. Type 305 appears as 0131.
TEST(SignallingCodec, CallReleaseAtThePositionOfTheTransport) {
  M m;
  m.m_ieHeaderV2.nSessionId = 7;
  m.m_ieHeaderV2.nSequenceNumber = 9;
  m.m_ieHeaderV2.nMessageType = MT_CALL_RELEASE;
  m.m_ieCallIdV1 = {true, 3};
  m.SetPresent(M::eCallIdV1);
  m.m_ieEndCauseV1.nCause = 16;
  m.m_ieEndCauseV1.strText = "bye";
  m.SetPresent(M::eEndCauseV1);
  ASSERT_TRUE(m.Encode(eContextToServer, "u", 12, true));
  EXPECT_EQ(Bytes(12, 0) + Hex("01"
                               " 0025 0011 0001 00000007 00000009 0131 0002 7500 00"
                               " 0001 0010 0001 00000007 00000009 0131 0002 7500"
                               " 000c 0005 01 00000003"
                               " 0012 0008 0010 0004 62796500"
                               " 002e 0000"),
            Bytes(m.GetBuffer(), m.GetBuffer() + m.GetEncodedLength()));
}

TEST(SignallingCodec, GoldenValues) {
  M m;
  m.m_ieUserInfoV2 = SampleUserInfo();
  m.SetPresent(M::eUserInfoV2);
  m.m_ieMediaInfoV2 = SampleMedia();
  m.SetPresent(M::eMediaInfoV2);
  auto& bw = m.m_ieBandwidthStatsV1;
  bw.time = {{2008, 12, 31}, {23, 59, 58}};
  bw.nValue1 = 7;
  bw.nValue2 = 0x01020304;
  bw.nState = 2;
  bw.strText = "ok";
  bw.strNumberText = "42";
  bw.nDurationMs = 1500;
  bw.nFirstRate = 800;
  bw.nSecondRate = 640;
  bw.nCount = 2;
  // Numbers the entries row by row, so that a swap of the two indexes would show: i = 7 goes to
  // row 1, column 1 and holds 8. Only the nCount rows are written, here 2 rows of 6 values, or 48
  // bytes.
  for (uint32_t i = 0; i < 12; ++i) bw.aanEntries[i / 6][i % 6] = i + 1;
  m.SetPresent(M::eBandwidthStatsV1);
  m.SetPresent(M::eDateTimeV1);  // a fresh value: 1980-01-01 00:00:00

  const Bytes wire = EncodeOrFail(m);
  EXPECT_EQ(kSampleUserInfoValue, ElementValue(wire, M::eUserInfoV2));
  // 70 bytes and the characters of the five texts set: al, Al B, 123, Bonn, a@b.c.
  EXPECT_EQ(70u + 2 + 4 + 3 + 4 + 5, ElementValue(wire, M::eUserInfoV2).size());
  // Compares the newer version with the older one plus its four flags. The next check finds the
  // older version in the same message although the test never set it: encoding derived it.
  EXPECT_EQ(kSampleMediaV1Value + Hex("01 01 01 00"), ElementValue(wire, M::eMediaInfoV2));
  EXPECT_EQ(kSampleMediaV1Value, ElementValue(wire, M::eMediaInfoV1));
  EXPECT_EQ(Hex("07d8 000c 001f 0017 003b 003a 0007 01020304 0002 00036f6b00 0003343200"
                " 000005dc 00000320 00000280 00000002"
                " 00000001 00000002 00000003 00000004 00000005 00000006"
                " 00000007 00000008 00000009 0000000a 0000000b 0000000c"),
            ElementValue(wire, M::eBandwidthStatsV1));
  EXPECT_EQ(Hex("07BC 0001 0001 0000 0000 0000"), ElementValue(wire, M::eDateTimeV1));

  // Decoding and encoding again must give the same bytes, so no field may be lost or changed on
  // the way. The second copy is needed because encoding can't work on a const message.
  const M back = Decoded(wire);
  M again = back;
  EXPECT_EQ(wire, EncodeOrFail(again));
  EXPECT_EQ("Al B", std::string(back.m_ieUserInfoV2.strDisplayName));
  EXPECT_EQ(1990, back.m_ieUserInfoV2.birthday.nYear);
  // Travels as the 16-bit FFFF, so the reader has to restore the sign; read as unsigned it would
  // be 65535.
  EXPECT_EQ(-1, back.m_ieUserInfoV2.nTimeZone);
  EXPECT_EQ(Ip(1, 2, 3, 4), back.m_ieMediaInfoV2.dwPublicAddress);
  EXPECT_EQ(-1, back.m_ieMediaInfoV2.nDirection);
  EXPECT_EQ(2u, back.m_ieBandwidthStatsV1.nCount);
  EXPECT_EQ(12u, back.m_ieBandwidthStatsV1.aanEntries[1][5]);
}

// ---- Writing order and the version pairs ----------------------------------

TEST(SignallingCodec, WritesInItsOrderAndDerivesOlderVersions) {
  // Fills one message with every pair of older and newer versions that the codec derives on
  // sending, along with list elements and an unknown one, so that a single encoding shows both the
  // order and the derived values.
  M m;
  // Set in an order unlike the writing order.
  m.m_ieEndCauseV1.nCause = 1;
  m.SetPresent(M::eEndCauseV1);
  m.AddSmsCarrierExclude({7});
  m.AddSmsCarrierExclude({8});
  m.m_ieCallerIdV2.strCallerId = "+4930123";
  m.SetPresent(M::eCallerIdV2);
  m.m_ieBalanceV4.llBalance = -1234000;
  m.m_ieBalanceV4.strCurrency = "EUR";
  // The older version's own date and value are filled in but its present mark is not set. Encoding
  // takes the amount and currency from the newest version and these two from here, since the
  // newest version doesn't supply them.
  m.m_ieBalanceV3.date = {2009, 5, 6};
  m.m_ieBalanceV3.nValue = 77;
  m.SetPresent(M::eBalanceV4);
  m.m_ieSourceV3 = {1, true, "carol", true, 9};
  m.SetPresent(M::eSourceV3);
  // Unlike the other older versions, this one is an element in its own right. With both versions
  // present it goes out twice, once with its own value and once derived from the newer version.
  m.m_ieChargeInfoV1.nValue = 1;
  m.SetPresent(M::eChargeInfoV1);
  m.m_ieChargeInfoV2.llPricePerMinute = 1500000;
  m.m_ieChargeInfoV2.nValue = 60;
  m.m_ieChargeInfoV2.nValue2 = 5;
  m.SetPresent(M::eChargeInfoV2);
  m.m_ieMediaInfoV2 = SampleMedia();
  m.SetPresent(M::eMediaInfoV2);
  // Index 9 is the last counter that the older version carries, and index 21 lies beyond it, so
  // the values 11 and 20 must appear in the older version while 99 must not.
  m.m_ieClientStatsV2.anCounters[0] = 11;
  m.m_ieClientStatsV2.anCounters[9] = 20;
  m.m_ieClientStatsV2.anCounters[21] = 99;
  m.SetPresent(M::eClientStatsV2);
  // A single member and a list of the same type can be used together: both user names go out,
  // which gives the two elements of type 2 expected below.
  m.m_ieUsernameV1.strText = "first";
  m.SetPresent(M::eUsernameV1);
  m.AddUsername({"second"});
  // Longer than the 39 characters that the older version may hold, so the cut made while deriving
  // it shows.
  m.m_ieEmailAddressV2.strText = std::string(45, 'e').c_str();
  m.SetPresent(M::eEmailAddressV2);
  m.m_ieUserstatusV2 = {4, true};
  m.SetPresent(M::eUserstatusV2);
  m.m_ieSearchInfoV2.strSearchText = "joe";
  m.SetPresent(M::eSearchInfoV2);
  m.m_ieQueuedMessageV2.strSender = "srv";
  m.m_ieQueuedMessageV2.nMessageId = 42;
  m.m_ieQueuedMessageV2.strText = "hello";
  m.SetPresent(M::eQueuedMessageV2);
  m.m_ieSmsBillingStatisticsInfoV2.nValue2 = 5;
  m.m_ieSmsBillingStatisticsInfoV2.nValue5 = 6;
  m.SetPresent(M::eSmsBillingStatisticsInfoV2);
  // An unknown element is kept as a type and raw bytes. It's written behind the known ones, just
  // before the end of message.
  m.m_lstUnknown.push_back({6, {1, 2, 3, 4, 5}});

  const Bytes wire = EncodeOrFail(m);
  // Taken after encoding, the size must cover the derived older versions and the repeated elements
  // too.
  EXPECT_EQ(m.GetEncodedSize(), wire.size());
  // This list fixes the order on the wire, so adding an element or moving one in the writer means
  // changing it here. The type that stands around 256, 35, is ChargeInfoV1 in its two forms; the
  // pair of 257 is the carrier list.
  const std::vector<uint16_t> expected = {
      37,  1,   2,   2,  126, 28,  31,  4,   48,  11,  112, 29,  14,  50,  16, 18, 85, 77,
      32,  35,  256, 35, 49,  39,  91,  88,  133, 102, 125, 117, 257, 257, 6,  46};
  EXPECT_EQ(expected, ElementTypes(wire));

  // The derived older versions stay present in the sender's object.
  for (M::EIeType e : {M::eEmailAddressV1, M::eUserstatusV1, M::eSearchInfoV1, M::eSourceV2, M::eSourceV1,
                       M::eMediaInfoV1, M::eBalanceV3, M::eBalanceV2, M::eClientStatsV1, M::eQueuedMessageV1,
                       M::eCallerIdV1, M::eSmsBillingStatisticsInfoV1})
    EXPECT_TRUE(m.IsPresent(e)) << e;

  // What each older version carries.
  EXPECT_EQ(Text(std::string(39, 'e')), ElementValue(wire, M::eEmailAddressV1));
  EXPECT_EQ(Hex("0004"), ElementValue(wire, M::eUserstatusV1));
  EXPECT_EQ(Text("joe"), ElementValue(wire, M::eSearchInfoV1));
  EXPECT_EQ(U16(1) + Text("carol") + Hex("01 0009"), ElementValue(wire, M::eSourceV2));  // the private flag
  EXPECT_EQ(U16(1) + Text("carol") + Hex("01"), ElementValue(wire, M::eSourceV1));
  // The amount is -1234000 in units unchanged from the newest version. Behind the currency come
  // 2009-05-06 and 77 (4D), the two values set directly on the older version.
  EXPECT_EQ(Hex("00 FFFFFFFFFFED2BB0 0000 0000 0000") + Text("EUR") + Hex("07D9 0005 0006 0000004D"),
            ElementValue(wire, M::eBalanceV3));  // date and value of its own
  EXPECT_EQ(Hex("00 FFFFFFFFFFED2BB0 0000 0000 0000") + Text("EUR"), ElementValue(wire, M::eBalanceV2));
  // The older version has no sender, so "srv" is dropped. The time was not set and shows its fresh
  // value of 1980-01-01.
  EXPECT_EQ(U32(42) + Hex("07BC 0001 0001 0000 0000 0000 0000") + Text("hello"),
            ElementValue(wire, M::eQueuedMessageV1));
  EXPECT_EQ(Text("+4930123"), ElementValue(wire, M::eCallerIdV1));
  const Bytes stats = ElementValue(wire, M::eClientStatsV1);
  // Twelve bytes of date and time and ten 32-bit counters: 12 + 40 = 52. This must stop the test
  // on failure, because the iterator arithmetic below relies on the size.
  ASSERT_EQ(52u, stats.size());
  EXPECT_EQ(U32(11), Bytes(stats.begin() + 12, stats.begin() + 16));
  EXPECT_EQ(U32(20), Bytes(stats.end() - 4, stats.end()));

  // ChargeInfoV1 went out at its own place with its own value first.
  std::vector<Bytes> charges;
  // Walks the frame by hand to collect both occurrences. It starts at 1 to skip the flags byte,
  // and each step moves over the four-byte head and the value; the loop condition ensures that a
  // whole head is left before it is read.
  for (size_t i = 1; i + 4 <= wire.size();) {
    const size_t n = wire[i + 2] << 8 | wire[i + 3];
    if ((wire[i] << 8 | wire[i + 1]) == M::eChargeInfoV1) charges.emplace_back(wire.begin() + i + 4, wire.begin() + i + 4 + n);
    i += 4 + n;
  }
  ASSERT_EQ(2u, charges.size());
  EXPECT_EQ(Bytes(16, 0) + U32(1), charges[0]);
  // The derived form has 1500000 (16E360) as the price per minute and 60 (3C) as the value. The
  // newer version's nValue2 of 5 has no place in it.
  EXPECT_EQ(Hex("0000000000000000 000000000016E360 0000003C"), charges[1]);

  // Companions are written only beside their newer version.
  M companionsOnly;
  companionsOnly.SetPresent(M::eMediaInfoV1);
  companionsOnly.SetPresent(M::eClientStatsV1);
  // The present marks alone have no effect here: just the two headers and the end of message go
  // out. To send either of these older versions, mark its newer version present.
  EXPECT_EQ((std::vector<uint16_t>{37, 1, 46}), ElementTypes(EncodeOrFail(companionsOnly)));
}

// The reverse of the derivation on sending. When only an older version arrives, the decoder fills
// the newest one, so users of a message can read the newest version alone. Fields that the older
// version lacks get fixed values, and the checks below pin these.
TEST(SignallingCodec, ReceivedOlderVersionsFillTheNewerOnes) {
  const Bytes source1 = Ie(M::eSourceV1, U16(1) + Text("amy") + Hex("01"));
  // 43 is the character 'C', the amount is -150000, and three 16-bit values and the currency
  // follow.
  const Bytes balance2 = Ie(M::eBalanceV2, Hex("43 FFFFFFFFFFFDB610 0001 0002 0003") + Text("GBP"));
  const Bytes media1 = Ie(M::eMediaInfoV1, kSampleMediaV1Value);
  const Bytes stats1 = Ie(M::eClientStatsV1, Hex("07D8 0001 0002 0003 0004 0005") + U32(1) + U32(2) + U32(3) +
                                                 U32(4) + U32(5) + U32(6) + U32(7) + U32(8) + U32(9) + U32(10));
  const Bytes billing1 = Ie(M::eSmsBillingStatisticsInfoV1, U32(1) + Hex("0000000000000002") + U32(3) + U32(4));
  const Bytes wire = Frame(MT_STATISTICS, source1 + balance2 + media1 + stats1 + billing1 +
                                              Ie(M::eUserstatusV1, U16(6)) + Ie(M::eSearchInfoV1, Text("kim")) +
                                              Ie(M::eQueuedMessageV1, U32(5) + Bytes(12, 0) + U16(1) + Text("t")) +
                                              Ie(M::eCallerIdV1, Text("0800")) + Ie(M::eEmailAddressV1, Text("x@y")));
  const M m = Decoded(wire);

  EXPECT_TRUE(m.IsPresent(M::eSourceV3));
  // The oldest source fills the newest directly, and the version between them stays unmarked. The
  // balance behaves differently: there the middle version is filled and marked as well.
  EXPECT_FALSE(m.IsPresent(M::eSourceV2));
  EXPECT_EQ(1u, m.m_ieSourceV3.nType);
  EXPECT_EQ("amy", std::string(m.m_ieSourceV3.strUserName));
  EXPECT_TRUE(m.m_ieSourceV3.bPrivate);
  EXPECT_FALSE(m.m_ieSourceV3.bHideName);
  EXPECT_EQ(0u, m.m_ieSourceV3.nValue);

  ASSERT_TRUE(m.IsPresent(M::eBalanceV3) && m.IsPresent(M::eBalanceV4));
  // The arrived version has no date or value. A date of all zeros and a value of -1 mark them as
  // absent, so code that uses this date must expect month 0 and day 0.
  EXPECT_EQ((M::TDate{0, 0, 0}), m.m_ieBalanceV3.date);
  EXPECT_EQ(-1, m.m_ieBalanceV3.nValue);
  EXPECT_EQ(-150000, m.m_ieBalanceV4.llBalance);
  EXPECT_EQ('C', m.m_ieBalanceV4.nCondition);
  EXPECT_EQ(3, m.m_ieBalanceV4.nValue3);
  EXPECT_EQ("GBP", std::string(m.m_ieBalanceV4.strCurrency));

  ASSERT_TRUE(m.IsPresent(M::eMediaInfoV2));
  EXPECT_EQ(40000u, m.m_ieMediaInfoV2.nPublicPort);
  // Of the four flags that the older version lacks, the short form is set to 1 and the others to
  // 0, so this is not simply a zeroed tail.
  EXPECT_EQ((std::vector<int>{1, 0, 0, 0}),
            (std::vector<int>{m.m_ieMediaInfoV2.bShortForm, m.m_ieMediaInfoV2.bCodecForm, m.m_ieMediaInfoV2.bRtp,
                              m.m_ieMediaInfoV2.bGatewayRtp}));

  ASSERT_TRUE(m.IsPresent(M::eClientStatsV2));
  // The ten counters received take the first ten places and the rest are zero.
  EXPECT_EQ(10u, m.m_ieClientStatsV2.anCounters[9]);
  EXPECT_EQ(0u, m.m_ieClientStatsV2.anCounters[10]);
  EXPECT_EQ(2008, m.m_ieClientStatsV2.date.nYear);

  ASSERT_TRUE(m.IsPresent(M::eSmsBillingStatisticsInfoV2));
  // All bits set, and not 0, stands for the value that the older version doesn't carry.
  EXPECT_EQ(0xFFFFFFFFu, m.m_ieSmsBillingStatisticsInfoV2.nValue5);
  EXPECT_EQ(6u, m.m_ieUserstatusV2.nStatus);
  EXPECT_FALSE(m.m_ieUserstatusV2.bSilent);
  EXPECT_EQ("kim", std::string(m.m_ieSearchInfoV2.strSearchText));
  EXPECT_EQ(-1, m.m_ieSearchInfoV2.nUpperBound);
  EXPECT_EQ(5u, m.m_ieQueuedMessageV2.nMessageId);
  EXPECT_TRUE(m.m_ieQueuedMessageV2.strSender.IsEmpty());
  EXPECT_EQ("0800", std::string(m.m_ieCallerIdV2.strCallerId));
  EXPECT_EQ("x@y", std::string(m.m_ieEmailAddressV2.strText));
  // The older versions stay present too.
  EXPECT_TRUE(m.IsPresent(M::eBalanceV2) && m.IsPresent(M::eMediaInfoV1) && m.IsPresent(M::eSourceV1));
}

// The older versions stand behind the newer ones in this frame, so a decoder that simply let the
// last element win would fail. The source arrives in its second and first versions, and the third
// must be filled from the second: name "v2" and value 7, not "v1".
TEST(SignallingCodec, ANewerVersionThatArrivedWins) {
  const Bytes wire =
      Frame(MT_CALL_SETUP, Ie(M::eSourceV2, U16(2) + Text("v2") + Hex("00 0007")) +
                               Ie(M::eSourceV1, U16(3) + Text("v1") + Hex("01")) +
                               Ie(M::eMediaInfoV2, kSampleMediaV1Value + Hex("00 01 00 01")) +
                               Ie(M::eMediaInfoV1, Hex("0009") + Bytes(42, 0)) + Ie(M::eChargeInfoV1, Bytes(20, 1)));
  const M m = Decoded(wire);
  EXPECT_EQ("v2", std::string(m.m_ieSourceV3.strUserName));
  EXPECT_EQ(7u, m.m_ieSourceV3.nValue);
  // The older media element carries 9 here, so 2 proves that it did not overwrite the newer one.
  EXPECT_EQ(2u, m.m_ieMediaInfoV2.nNatType);
  EXPECT_EQ(1, m.m_ieMediaInfoV2.bGatewayRtp);
  EXPECT_FALSE(m.IsPresent(M::eChargeInfoV2));  // never filled from ChargeInfoV1
}

// ---- Repeated, header and unknown elements --------------------------------

TEST(SignallingCodec, RepeatedElementsOnReceipt) {
  // The first occurrence goes to the single member. When a second one arrives, the first moves
  // into the list with it and the single mark is cleared, so readers of such a type must look at
  // both IsPresent and IsListPresent. The order of arrival is kept.
  const Bytes users = Ie(M::eUsernameV1, Text("a")) + Ie(M::eUsernameV1, Text("b")) + Ie(M::eUsernameV1, Text("c"));
  M three = Decoded(Frame(MT_SEND_CONTACTS, users));
  EXPECT_FALSE(three.IsPresent(M::eUsernameV1));
  ASSERT_TRUE(three.IsListPresent(M::eUsernameV1));
  ASSERT_EQ(3u, three.m_lstUsernameV1.size());
  EXPECT_EQ("a", std::string(three.m_lstUsernameV1[0].strText));
  EXPECT_EQ("c", std::string(three.m_lstUsernameV1[2].strText));

  M one = Decoded(Frame(MT_ADD_CONTACT, Ie(M::eUsernameV1, Text("a"))));
  EXPECT_TRUE(one.IsPresent(M::eUsernameV1));
  EXPECT_FALSE(one.IsListPresent(M::eUsernameV1));
  EXPECT_TRUE(one.m_lstUsernameV1.empty());

  // Every SmsCarrierExcludeV1 ends in the list, even a single one.
  M carriers = Decoded(Frame(MT_SMS, Ie(M::eSmsCarrierExcludeV1, U32(5))));
  // One carrier is enough to use the list, so for this type checking the single member would miss
  // it.
  EXPECT_FALSE(carriers.IsPresent(M::eSmsCarrierExcludeV1));
  ASSERT_TRUE(carriers.IsListPresent(M::eSmsCarrierExcludeV1));
  ASSERT_EQ(1u, carriers.m_lstSmsCarrierExcludeV1.size());
  M threeCarriers = Decoded(Frame(MT_SMS, Ie(257, U32(5)) + Ie(257, U32(6)) + Ie(257, U32(7))));
  ASSERT_EQ(3u, threeCarriers.m_lstSmsCarrierExcludeV1.size());
  EXPECT_EQ(7u, threeCarriers.m_lstSmsCarrierExcludeV1[2].nValue);

  // A single element that comes twice keeps the later value.
  M twice = Decoded(Frame(MT_LOGON, Ie(M::ePasswordV1, Text("one")) + Ie(M::ePasswordV1, Text("two"))));
  EXPECT_EQ("two", std::string(twice.m_iePasswordV1.strText));
}

TEST(SignallingCodec, HeaderVersions) {
  // The older header ends with the name. The newer one has one more byte, the peer-to-peer flag.
  const Bytes v1 = Ie(M::eHeaderV1, U16(1) + U32(3) + U32(4) + U16(MT_CALL_HOLD) + Text("old"));
  const Bytes v2 = Ie(M::eHeaderV2, U16(1) + U32(5) + U32(6) + U16(MT_CALL_RESUME) + Text("new") + Hex("01"));

  // The older header alone is enough: it fills the newer member, marks it present and leaves the
  // peer flag false. Code behind the decoder therefore needs to read only the newer header.
  const M v1Only = Decoded(Bytes{0} + v1);
  EXPECT_TRUE(v1Only.IsPresent(M::eHeaderV2));
  EXPECT_EQ(MT_CALL_HOLD, v1Only.m_ieHeaderV2.nMessageType);
  EXPECT_FALSE(v1Only.m_ieHeaderV2.bPeerToPeer);

  // Both orders are tried, and the newer header wins in each, so the result doesn't depend on
  // which the sender wrote first.
  const M v1ThenV2 = Decoded(Bytes{0} + v1 + v2);
  EXPECT_EQ(MT_CALL_RESUME, v1ThenV2.m_ieHeaderV2.nMessageType);
  EXPECT_TRUE(v1ThenV2.m_ieHeaderV2.bPeerToPeer);
  const M v2ThenV1 = Decoded(Bytes{0} + v2 + v1);
  EXPECT_EQ(5u, v2ThenV1.m_ieHeaderV2.nSessionId);
  EXPECT_TRUE(v2ThenV1.m_ieHeaderV2.bPeerToPeer);
}

TEST(SignallingCodec, UnknownElementsTravelUnchanged) {
  // Type 100 has a name in the enum but is still kept as raw bytes like an unknown type. Type 255
  // has an empty value, which must survive as well.
  const Bytes wire = Frame(MT_STATISTICS, Ie(6, Hex("0102030405")) + Ie(M::eAlternativeChargeInfoV1, Bytes(7, 0xAA)) +
                                              Ie(M::eTickCountV1, U32(9)) + Ie(255, {}));
  M m = Decoded(wire);
  // The tick count is decoded into its member and so isn't among the three.
  ASSERT_EQ(3u, m.m_lstUnknown.size());
  EXPECT_EQ(6, m.m_lstUnknown[0].nType);
  EXPECT_EQ(100, m.m_lstUnknown[1].nType);
  const Bytes again = EncodeOrFail(m);
  // Known elements are written first, so the tick count (34) moves ahead of type 6, which arrived
  // before it. The unknown ones keep their order among themselves.
  EXPECT_EQ((std::vector<uint16_t>{37, 1, 34, 6, 100, 255, 46}), ElementTypes(again));
  EXPECT_EQ(Hex("0102030405"), ElementValue(again, 6));
  EXPECT_EQ(Bytes(7, 0xAA), ElementValue(again, 100));
}

// ---- Texts ----------------------------------------------------------------

TEST(SignallingCodec, TextsAreCutOnSendingAndKeptOnReceipt) {
  M m;
  // The order of the two steps matters. The text has 47 characters; cut to 39 it is two spaces and
  // 37 letters, and trimming leaves 37. Trimming first would have left 39.
  m.m_ieHeaderV2.strUserName = ("  " + std::string(45, 'n')).c_str();
  m.m_ieChatTextV1.strText = std::string(40000, 'c').c_str();
  m.SetPresent(M::eChatTextV1);
  M::IEUserInfoV2 contact;
  contact.strDisplayName = std::string(50, 'd').c_str();
  m.AddUserInfo(contact);
  m.m_ieVerificationCodeV1.strText = "1234567890AB";
  m.SetPresent(M::eVerificationCodeV1);
  const Bytes wire = EncodeOrFail(m);

  // The header name is cut to 39, then trimmed, in the member itself.
  EXPECT_EQ(std::string(37, 'n'), std::string(m.m_ieHeaderV2.strUserName));
  const Bytes headerV1 = ElementValue(wire, M::eHeaderV1);
  // The name starts at byte 12 of the header, after 2 + 4 + 4 + 2 bytes.
  EXPECT_EQ(Text(std::string(37, 'n')), Bytes(headerV1.begin() + 12, headerV1.end()));
  EXPECT_EQ(32767, m.m_ieChatTextV1.strText.GetLength());
  EXPECT_EQ(Text(std::string(32767, 'c')), ElementValue(wire, M::eChatTextV1));
  EXPECT_EQ(Text("123456789"), ElementValue(wire, M::eVerificationCodeV1));
  // A list element goes out cut but stays whole in the list.
  EXPECT_EQ(50, m.m_lstUserInfoV2[0].strDisplayName.GetLength());
  const Bytes userInfo = ElementValue(wire, M::eUserInfoV2);
  // The display name starts at byte 6, behind a 16-bit field, one byte and the three bytes of an
  // empty user name. It takes 2 + 39 + 1 = 42 bytes and so ends at 48.
  EXPECT_EQ(Text(std::string(39, 'd')), Bytes(userInfo.begin() + 6, userInfo.begin() + 48));

  // The limits on receipt are not those on sending. A chat text of 40,000 characters is accepted
  // whole, though sending cuts it to 32,767, and a display name of 60 is accepted too. A text over
  // the maximum of its field makes the whole decode fail with eSigBadText and is not shortened; 39
  // and 40 characters show the exact border for a user name.
  const struct {
    const char* pszName;
    Bytes element;
    bool bOk;
    uint32_t nError;
  } aCases[] = {
      {"chat text of 40,000 characters", Ie(M::eChatTextV1, Text(std::string(40000, 'c'))), true, 0},
      {"display name of 60 characters", Ie(M::eDisplayNameV1, Text(std::string(60, 'd'))), true, 0},
      {"user name of 39 characters", Ie(M::eUsernameV1, Text(std::string(39, 'u'))), true, 0},
      {"user name of 40 characters", Ie(M::eUsernameV1, Text(std::string(40, 'u'))), false, eSigBadText},
      {"header name of 40 characters",
       Ie(M::eHeaderV2, U16(1) + U32(0) + U32(0) + U16(2) + Text(std::string(40, 'h')) + Hex("00")), false,
       eSigBadText},
      {"currency of 5 characters", Ie(M::eBalanceV4, Bytes(15, 0) + Text("EURO!")), false, eSigBadText},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszName);
    // A new message for each case, so that no error code or element of an earlier case can affect
    // the result.
    M r;
    const Bytes in = Frame(MT_STATISTICS, c.element);
    EXPECT_EQ(c.bOk, r.Decode(eContextNone, in.data(), uint32_t(in.size()), true));
    if (!c.bOk) {
      EXPECT_EQ(c.nError, r.GetErrorCode());
    }
  }

  // These texts are trimmed on receipt, and that covers tabs and line ends as well as spaces.
  const M names = Decoded(Frame(MT_CONTACT_INFO, Ie(M::eFirstNameV1, Text("  Ann ")) + Ie(M::eFilenameV1, Text("\tf.txt\r\n")) +
                                                    Ie(M::eHeaderV1, U16(1) + U32(0) + U32(0) + U16(2) + Text(" x "))));
  EXPECT_EQ("Ann", std::string(names.m_ieFirstNameV1.strText));
  EXPECT_EQ("f.txt", std::string(names.m_ieFilenameV1.strText));
}

// ---- Bounded values -------------------------------------------------------

TEST(SignallingCodec, CountsAndBlocks) {
  M m;
  // More than the five codecs an element holds. Sending brings the count down to 5, which byte 32
  // of the value shows, so the receiver isn't told of codecs that don't follow.
  m.m_ieMediaInfoV2.nCodecCount = 7;
  m.SetPresent(M::eMediaInfoV2);
  m.m_ieSlotListV1.nCount = 2;
  for (auto& s : m.m_ieSlotListV1.astrFirst) s = "slot";
  m.SetPresent(M::eSlotListV1);
  m.m_ieCryptoKeyV1.nLength = 0;
  m.SetPresent(M::eCryptoKeyV1);
  const Bytes wire = EncodeOrFail(m);
  EXPECT_EQ(5, ElementValue(wire, M::eMediaInfoV2)[32]);
  EXPECT_EQ(Hex("00"), ElementValue(wire, M::eCryptoKeyV1));
  // Slots at or beyond the count go out empty, and the member is emptied.
  const Bytes slots = ElementValue(wire, 153);
  // The texts start at byte 18: 4 bytes, an empty text of 3, the count and 10 more bytes. Two
  // slots of 7 bytes and three empty ones of 3 make the 23 bytes compared. The number of slots on
  // the wire doesn't change with the count.
  EXPECT_EQ(Text("slot") + Text("slot") + Text("") + Text("") + Text(""),
            Bytes(slots.begin() + 18, slots.begin() + 18 + 23));
  EXPECT_TRUE(m.m_ieSlotListV1.astrFirst[2].IsEmpty());

  const M back = Decoded(Frame(MT_STATISTICS, Ie(M::eMediaInfoV2, Hex("0000") + Bytes(30, 0) + Hex("C8") + Bytes(15, 0)) +
                                                   Ie(153, U32(0) + Text("") + Hex("09") + Bytes(10, 0) +
                                                               Text("") + Text("") + Text("") + Text("") + Text("") +
                                                               Text("") + Text("") + Text("") + Text("") + Text("") +
                                                               Bytes(5, 0))));
  // A received codec count of 200 (C8) is brought down to 5, but the slot count below is kept as
  // received. A loop over the slots therefore has to bound itself by the size of the array and not
  // by nCount alone.
  EXPECT_EQ(5u, back.m_ieMediaInfoV2.nCodecCount);
  EXPECT_EQ(9u, back.m_ieSlotListV1.nCount);

  const Bytes key = Ie(M::eCryptoKeyV1, Hex("03 AABBCC"));
  const M withKey = Decoded(Frame(MT_CONNECT, key));
  EXPECT_EQ(3u, withKey.m_ieCryptoKeyV1.nLength);
  EXPECT_EQ(0xCC, withKey.m_ieCryptoKeyV1.abKey[2]);

  M tooLong;
  // A key this long is refused and not cut, since a shortened key would be a different key. The
  // error is the one for a full buffer, so that code alone doesn't tell the two apart.
  tooLong.m_ieCryptoKeyV1.nLength = 101;
  tooLong.SetPresent(M::eCryptoKeyV1);
  EXPECT_FALSE(tooLong.Encode());
  EXPECT_EQ(uint32_t(eSigWriteOverflow), tooLong.GetErrorCode());
}

// ---- Failures -------------------------------------------------------------

TEST(SignallingCodec, DecodeFailures) {
  const Bytes blockOf51200 = U16(51200) + Bytes(51200, 7);
  const Bytes blockOf51201 = U16(51201) + Bytes(51201, 7);
  // Strict decoding demands that a value take exactly the bytes its length names. Lenient decoding
  // does not, but it goes on where the value ended: the extra byte of the marker is then taken for
  // the next element, too short for a four-byte head, and the error changes to an underrun. Bytes
  // behind the end of message are ignored, and the end of message itself may be absent. The
  // bandwidth rows show the arithmetic: 20 entries of 24 bytes are 480.
  const struct {
    const char* pszName;
    Bytes wire;
    bool bStrict;
    bool bOk;
    uint32_t nError;
  } aCases[] = {
      {"flags byte only", Bytes{0}, true, false, eSigMandatoryMissing},
      {"nothing at all", Bytes{}, true, false, eSigMandatoryMissing},
      {"element longer than the data", Frame(MT_HEARTBEAT) + Hex("0006 0009 0102"), true, false, eSigReadUnderrun},
      {"element head cut short", Frame(MT_HEARTBEAT) + Hex("00"), true, false, eSigReadUnderrun},
      {"known element with too few bytes", Frame(MT_HEARTBEAT, Ie(M::eTickCountV1, Hex("0102"))), false, false,
       eSigReadUnderrun},
      {"marker with a byte, strict", Frame(MT_HEARTBEAT, Ie(M::eDemoV1, Hex("00"))), true, false, eSigLengthMismatch},
      {"marker with a byte, lenient", Frame(MT_HEARTBEAT, Ie(M::eDemoV1, Hex("00"))), false, false, eSigReadUnderrun},
      {"value shorter than its length, strict", Frame(MT_HEARTBEAT, Ie(M::eTickCountV1, Hex("0102030405"))), true, false,
       eSigLengthMismatch},
      {"end of message with a length, strict", Frame(MT_HEARTBEAT) + Hex("002e 0002 0000"), true, false,
       eSigLengthMismatch},
      {"end of message with a length, lenient", Frame(MT_HEARTBEAT) + Hex("002e 0002 0000"), false, true, 0},
      {"bytes after end of message", Frame(MT_HEARTBEAT) + EndOfMessage() + Hex("FF FF FF"), true, true, 0},
      {"no end of message", Frame(MT_HEARTBEAT, Ie(M::eTickCountV1, U32(1))), true, true, 0},
      {"text length past the data", Frame(MT_HEARTBEAT, Ie(M::eGuidV1, Hex("00 09 41"))), false, false,
       eSigReadUnderrun},
      {"crypto key of 101 bytes", Frame(MT_CONNECT, Ie(M::eCryptoKeyV1, Hex("65") + Bytes(101, 0))), true, false,
       eSigReadUnderrun},
      {"crypto key longer than the data", Frame(MT_CONNECT, Ie(M::eCryptoKeyV1, Hex("20 0102"))), false, false,
       eSigReadUnderrun},
      {"binary block of 51,200 bytes", Frame(MT_FILE_DATA, Ie(M::eBinaryDataV1, blockOf51200)), true, true, 0},
      {"binary block of 51,201 bytes", Frame(MT_FILE_DATA, Ie(M::eBinaryDataV1, blockOf51201)), true, false,
       eSigBinaryTooLong},
      {"binary block longer than the data", Frame(MT_FILE_DATA, Ie(M::eBinaryDataV1, Hex("0010 01"))), false, false,
       eSigReadUnderrun},
      {"bandwidth count of 20", Frame(MT_STATISTICS, Ie(156, Bytes(20, 0) + Text("") + Text("") + Bytes(12, 0) +
                                                                 U32(20) + Bytes(480, 0))),
       true, true, 0},
      {"bandwidth count of 21", Frame(MT_STATISTICS, Ie(156, Bytes(20, 0) + Text("") + Text("") + Bytes(12, 0) +
                                                                 U32(21) + Bytes(504, 0))),
       true, false, eSigReadUnderrun},
      {"input of 65,536 bytes", Frame(MT_HEARTBEAT) + Bytes(65536 - Frame(MT_HEARTBEAT).size(), 0), true, false,
       eSigReadUnderrun},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszName);
    M m;
    // Failures are expected with their exact code, because callers tell the causes apart by it. In
    // passing cases the code isn't looked at.
    EXPECT_EQ(c.bOk, m.Decode(eContextNone, c.wire.data(), uint32_t(c.wire.size()), c.bStrict));
    if (!c.bOk) {
      EXPECT_EQ(c.nError, m.GetErrorCode());
    }
  }
}

TEST(SignallingCodec, EncodeLimits) {
  M big;
  // Sending accepts a block above the 51,200 bytes that the decoder allows, so a sender has to
  // keep to that limit itself. A block of 65,600 bytes fails because a 16-bit length reaches only
  // 65,535.
  big.m_ieBinaryDataV1.abData.assign(65000, 1);
  big.SetPresent(M::eBinaryDataV1);
  EXPECT_TRUE(big.EncodeAt(eContextNone, 12, false));
  const uint32_t nKeptLength = big.GetEncodedLength();
  big.m_ieBinaryDataV1.abData.assign(65600, 1);
  EXPECT_FALSE(big.EncodeAt(eContextNone, 12, false));
  EXPECT_EQ(uint32_t(eSigWriteOverflow), big.GetErrorCode());
  // A failed encode leaves the length of the previous one in place. The return value is the only
  // sign that the buffer doesn't hold the new message, so don't send on the length alone.
  EXPECT_EQ(nKeptLength, big.GetEncodedLength());

  M huge;
  M::IEUserInfoV2 contact;
  // Even an empty contact has its fixed fields and text lengths. About 70 bytes for each of the
  // 30,000 are enough to pass 2 MiB. The size can still be asked for above the limit; only
  // encoding refuses.
  for (int i = 0; i < 30000; ++i) huge.AddUserInfo(contact);
  EXPECT_GT(huge.GetEncodedSize(), M::kMaxEncodedSize);
  EXPECT_FALSE(huge.Encode());
  EXPECT_EQ(uint32_t(eSigTooLong), huge.GetErrorCode());

  M missing;
  missing.m_ieHeaderV2.nMessageType = MT_CALL_RINGING;
  // Nothing but the message type is set, so the check for the server context fails. As this object
  // was not encoded before, its length stays 0.
  EXPECT_FALSE(missing.EncodeAt(eContextToServer, 12, true));
  EXPECT_EQ(uint32_t(eSigMandatoryMissing), missing.GetErrorCode());
  EXPECT_EQ(0u, missing.GetEncodedLength());
}

TEST(SignallingCodec, BufferIsSizedOnceAndReused) {
  M m;
  ASSERT_TRUE(m.EncodeAt(eContextNone, 12, false));
  // The start position is part of the buffer. This first size has room for the 300 characters
  // added next, so the same memory is used again.
  EXPECT_EQ(1012u, m.GetBufferSize());
  const uint8_t* pFirst = m.GetBuffer();
  m.m_ieChatTextV1.strText = std::string(300, 'x').c_str();
  m.SetPresent(M::eChatTextV1);
  ASSERT_TRUE(m.EncodeAt(eContextNone, 12, false));
  EXPECT_EQ(pFirst, m.GetBuffer());
  m.m_ieChatTextV1.strText = std::string(3000, 'x').c_str();
  ASSERT_TRUE(m.EncodeAt(eContextNone, 12, false));
  // With 3000 characters the buffer has to grow, and it grows to just the length needed. A pointer
  // taken from GetBuffer earlier must therefore not be kept across an encode.
  EXPECT_EQ(m.GetEncodedLength(), m.GetBufferSize());
  EXPECT_EQ(Bytes(12, 0), Bytes(m.GetBuffer(), m.GetBuffer() + 12));
}

// A message encoded after a longer one in the same object leaves nothing of
// the earlier one behind it: the bytes past its end are zero, and the
// password is nowhere in the buffer.
TEST(SignallingCodec, ReusedBufferKeepsNothingOfTheEarlierMessage) {
  M m;
  m.m_ieHeaderV2.nMessageType = MT_HEARTBEAT;
  m.m_iePasswordV1.strText = "s3cret-pass";
  m.SetPresent(M::ePasswordV1);
  m.m_ieChatTextV1.strText = std::string(200, 'x').c_str();
  m.SetPresent(M::eChatTextV1);
  ASSERT_TRUE(m.EncodeAt(eContextNone, 12, false));
  const uint32_t nFirstLength = m.GetEncodedLength();

  m.Clear();
  // Clear also resets the header, so the type is set again before the second, shorter message.
  m.m_ieHeaderV2.nMessageType = MT_HEARTBEAT;
  ASSERT_TRUE(m.EncodeAt(eContextNone, 12, false));
  // The test means something only if the second message is shorter; otherwise it would overwrite
  // the first completely and the check of the rest would pass without proving anything.
  ASSERT_LT(m.GetEncodedLength(), nFirstLength);
  const Bytes buffer(m.GetBuffer(), m.GetBuffer() + m.GetBufferSize());
  EXPECT_EQ(Bytes(buffer.size() - m.GetEncodedLength(), 0), Bytes(buffer.begin() + m.GetEncodedLength(), buffer.end()));
  // Built from the whole buffer as a range, so zero bytes don't end the text early and the search
  // reaches past the end of the message.
  const std::string text(buffer.begin(), buffer.end());
  EXPECT_EQ(std::string::npos, text.find("s3cret")) << "the earlier message's password";
}

// Asking for the size changes nothing: texts are not cut and no older
// version is derived or marked present.
TEST(SignallingCodec, SizingLeavesTheMessageAsItIs) {
  M m;
  m.m_ieHeaderV2.strUserName = ("  " + std::string(45, 'n')).c_str();
  m.m_ieSourceV3 = {1, true, "carol", true, 9};
  m.SetPresent(M::eSourceV3);
  m.m_ieEmailAddressV2.strText = std::string(45, 'e').c_str();
  m.SetPresent(M::eEmailAddressV2);
  m.m_ieMediaInfoV2 = SampleMedia();
  m.SetPresent(M::eMediaInfoV2);
  // Encoding marks the header present by itself. It is marked by hand here because the state is
  // recorded before any encode.
  m.SetPresent(M::eHeaderV2);
  const CString strDumpBefore = m.ToString();

  const uint32_t nSize = m.GetEncodedSize();
  EXPECT_EQ(strDumpBefore, m.ToString());
  EXPECT_EQ(47, m.m_ieHeaderV2.strUserName.GetLength());
  EXPECT_EQ(45, m.m_ieEmailAddressV2.strText.GetLength());
  for (M::EIeType e : {M::eSourceV2, M::eSourceV1, M::eEmailAddressV1, M::eMediaInfoV1})
    EXPECT_FALSE(m.IsPresent(e)) << e;
  // The size must allow for the cuts and the derived versions without making them: it is asked for
  // while the texts are still 47 and 45 characters long, and must equal what the encode then
  // produces.
  EXPECT_EQ(nSize, EncodeOrFail(m).size()) << "the size is what Encode writes";
}

// ---- Copies, peeks and patches --------------------------------------------

TEST(SignallingCodec, CopyHoldsPresentElementsAndNoBuffer) {
  M m;
  m.m_ieResultV1 = {1, 2, "fine"};
  m.SetPresent(M::eResultV1);
  m.AddUserInfo(SampleUserInfo());
  m.m_lstUnknown.push_back({6, {1, 2}});
  m.m_ieBinaryDataV1.abData = {9, 8, 7};
  m.SetPresent(M::eBinaryDataV1);
  ASSERT_TRUE(m.Encode());

  // The copy gets the elements and their marks but not the encoded bytes, so it has to be encoded
  // before it can be sent. The header counts as present in it because the encode above marked it
  // in the source.
  const M copy(m);
  EXPECT_EQ(nullptr, copy.GetBuffer());
  EXPECT_TRUE(copy.IsPresent(M::eResultV1) && copy.IsPresent(M::eHeaderV2) && copy.IsListPresent(M::eUserInfoV2));
  EXPECT_EQ("fine", std::string(copy.m_ieResultV1.strText));
  EXPECT_EQ(1u, copy.m_lstUserInfoV2.size());
  EXPECT_EQ(1u, copy.m_lstUnknown.size());
  EXPECT_EQ(m.m_ieBinaryDataV1.abData, copy.m_ieBinaryDataV1.abData);
  M again = copy;
  // Equal bytes show that the lists, the unknown element and the binary block were copied
  // completely, beyond the few fields checked above.
  EXPECT_EQ(EncodedBytes(m), EncodeOrFail(again));
}

TEST(SignallingCodec, PeeksReadWithoutDecoding) {
  M m;
  m.m_ieHeaderV2.nMessageType = MT_CALL_REPLY;
  m.m_ieHeaderV2.bPeerToPeer = true;
  m.m_ieResultV1 = {31, 7, "forwarded"};
  m.SetPresent(M::eResultV1);
  m.m_ieUsernameV1.strText = "dora";
  m.SetPresent(M::eUsernameV1);
  m.m_ieClientIdentifierV1.nId = 0x0102030405060708ull;
  m.SetPresent(M::eClientIdentifierV1);
  Bytes wire = EncodeOrFail(m);

  // The peeks give their results through the output arguments and are called on a separate, empty
  // message, so nothing they return can come from the one that was encoded.
  M peeker;
  M::IEHeaderV2 header;
  ASSERT_TRUE(peeker.PeekHeader(wire.data(), uint32_t(wire.size()), header));
  EXPECT_TRUE(header.bPeerToPeer);
  EXPECT_EQ(MT_CALL_REPLY, header.nMessageType);
  M::IEResultV1 result;
  ASSERT_TRUE(peeker.PeekResult(wire.data(), uint32_t(wire.size()), result));
  EXPECT_EQ(31u, result.nCode);
  bool bUser = false, bIdentifier = false;
  CString strUser;
  M::IEClientIdentifierV1 identifier;
  ASSERT_TRUE(peeker.PeekUsernameAndClientIdentifier(wire.data(), uint32_t(wire.size()), bUser, strUser, bIdentifier,
                                                     identifier));
  EXPECT_TRUE(bUser && bIdentifier);
  EXPECT_EQ("dora", std::string(strUser));
  EXPECT_EQ(0x0102030405060708ull, identifier.nId);

  // Overwrites fixed-width values in the encoded bytes, so no length changes and the frame needs
  // no new encoding. The sequence number stands in both headers and both must be changed, or a
  // receiver that reads the older one would see the old number; the check on HeaderV1 below covers
  // this.
  ASSERT_TRUE(peeker.PatchSequenceNumber(wire.data(), uint32_t(wire.size()), 0xA1B2C3D4));
  ASSERT_TRUE(peeker.PatchClientIdentifier(wire.data(), uint32_t(wire.size()), {0x1112131415161718ull}));
  const M patched = Decoded(wire);
  EXPECT_EQ(0xA1B2C3D4u, patched.m_ieHeaderV2.nSequenceNumber);
  EXPECT_EQ(0xA1B2C3D4u, ReadHeaderSequence(ElementValue(wire, M::eHeaderV1)));
  EXPECT_EQ(0x1112131415161718ull, patched.m_ieClientIdentifierV1.nId);

  // Only HeaderV1: read with the peer flag false.
  const Bytes v1Only = Bytes{0} + Ie(M::eHeaderV1, U16(1) + U32(3) + U32(4) + U16(MT_ERROR) + Text("x"));
  // Set to true first, so the false expected below must have been written by the peek and can't be
  // left over.
  header.bPeerToPeer = true;
  ASSERT_TRUE(peeker.PeekHeader(v1Only.data(), uint32_t(v1Only.size()), header));
  EXPECT_FALSE(header.bPeerToPeer);
  EXPECT_EQ(MT_ERROR, header.nMessageType);

  const Bytes noHeader = Bytes{0} + Ie(M::eTickCountV1, U32(1));
  EXPECT_FALSE(peeker.PeekHeader(noHeader.data(), uint32_t(noHeader.size()), header));
  EXPECT_FALSE(peeker.PeekResult(noHeader.data(), uint32_t(noHeader.size()), result));
  Bytes patchless = noHeader;
  EXPECT_FALSE(peeker.PatchSequenceNumber(patchless.data(), uint32_t(patchless.size()), 1));
  EXPECT_FALSE(peeker.PatchClientIdentifier(patchless.data(), uint32_t(patchless.size()), {1}));
  // A patch that doesn't find its element returns false and leaves every byte as it was.
  EXPECT_EQ(noHeader, patchless);
  // The header claims 32 bytes (0x20) but only one follows, so the peek has to check the length
  // against the data before reading.
  const Bytes truncated = Bytes{0} + Hex("0025 0020 00");
  EXPECT_FALSE(peeker.PeekHeader(truncated.data(), uint32_t(truncated.size()), header));
  // Only the lowest bit of the flags byte counts: FE has all the others set and still isn't
  // encrypted.
  EXPECT_TRUE(M::IsEncrypted(0x01));
  EXPECT_FALSE(M::IsEncrypted(0xFE));
}
