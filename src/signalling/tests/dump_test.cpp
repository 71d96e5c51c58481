// The text dump and the value texts.
#include "signalling/message.h"

#include <gtest/gtest.h>

#include <string>

#include "signalling/tests/wire_bytes.h"

using namespace SigTest;

TEST(SignallingDump, OneBareLinePerFlagAndUnknownElement) {
  M headerOnly;
  headerOnly.SetPresent(M::eHeaderV2);
  EXPECT_EQ("\n", std::string(headerOnly.ToString()));

  const Bytes wire = Frame(MT_SEND_CONTACTS, Ie(M::eUsernameV1, Text("a")) + Ie(M::eUsernameV1, Text("b")) +
                                                 Ie(6, {}) + Ie(7, Hex("01")) + Ie(8, {}) +
                                                 Ie(M::eSourceV1, U16(1) + Text("me") + Hex("00")));
  M m;
  ASSERT_TRUE(m.Decode(wire.data(), uint32_t(wire.size())));
  // Header, the UsernameV1 list, SourceV1, the SourceV3 filled from it,
  // three unknown elements.
  EXPECT_EQ(std::string(7, '\n'), std::string(CVoipSignalingMessageV2::Dump(m)));
  EXPECT_EQ("type " + std::to_string(MT_SEND_CONTACTS) + ": UsernameV1 SourceV3 SourceV1 IE6 IE7 IE8",
            std::string(CVoipSignalingMessageV2::Outline(m)));
}

// Every message is logged and logs leave the machine in error reports: no
// secret may reach the dump, whatever the message holds.
TEST(SignallingDump, ShowsNoSecret) {
  M m;
  m.m_iePasswordV1.strText = "hunter2";
  m.SetPresent(M::ePasswordV1);
  m.m_ieOldPasswordV1.strText = "oldsecret";
  m.SetPresent(M::eOldPasswordV1);
  m.m_ieUniqueIdV1.strText = "PK:0602000000A400005253413100;";
  m.SetPresent(M::eUniqueIdV1);
  m.m_ieVerificationCodeV1.strText = "424242";
  m.SetPresent(M::eVerificationCodeV1);
  for (uint8_t i = 0; i < 16; ++i) m.m_ieCryptoKeyV1.abKey[i] = uint8_t('K');
  m.m_ieCryptoKeyV1.nLength = 16;
  m.SetPresent(M::eCryptoKeyV1);
  const std::string strDump(m.ToString());
  EXPECT_EQ(std::string(5, '\n'), strDump);
  const std::string strOutline(CVoipSignalingMessageV2::Outline(m));
  for (const char* pszSecret : {"hunter2", "oldsecret", "PK:", "4242", "KKKK"}) {
    EXPECT_EQ(std::string::npos, strDump.find(pszSecret)) << pszSecret;
    EXPECT_EQ(std::string::npos, strOutline.find(pszSecret)) << pszSecret;
  }
}

TEST(SignallingDump, BalanceTexts) {
  const struct {
    int64_t llStored;
    const char* pszText;
  } aCases[] = {
      {-150000, "1.50"},  {0, "0.00"},       {-99999, "0.99"},
      {123456, "-1.23"},  {250, "-0.00"},    {-1234000, "12.34"},
      {-100000000000, "1000000.00"},
      // The whole part is 32-bit and printed signed.
      {-214748364700000, "2147483647.00"},   {-214748364800000, "-2147483648.00"},
      {214748364800000, "--2147483648.00"},  {-429496729612345, "0.12"},
      {INT64_MIN, "-702313053.75"},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.llStored);
    M::IEBalanceV4 balance;
    balance.llBalance = c.llStored;
    EXPECT_EQ(c.pszText, std::string(M::FormatBalance(balance, true)));
    EXPECT_EQ("", std::string(M::FormatBalance(balance, false)));
  }
}

TEST(SignallingDump, NamesAndIntervals) {
  EXPECT_EQ("20", std::string(M::FormatInterval(3, 20, true)));
  EXPECT_EQ("20 Seconds (3)", std::string(M::FormatInterval(3, 20, false)));
  EXPECT_EQ("20 Unknown (9)", std::string(M::FormatInterval(9, 20, false)));
  // The unit's number is printed signed, as the value is.
  EXPECT_EQ("-1 Unknown (-1)", std::string(M::FormatInterval(0xFFFFFFFFu, -1, false)));
  EXPECT_EQ("-2147483648 Unknown (-2147483648)", std::string(M::FormatInterval(0x80000000u, INT32_MIN, false)));
  EXPECT_EQ("Fax", std::string(M::GetContactTypeName(5)));
  EXPECT_EQ("Unknown", std::string(M::GetContactTypeName(6)));
  EXPECT_EQ("Female", std::string(M::GetGenderName(2)));
  EXPECT_EQ("Unknown", std::string(M::GetGenderName(3)));
  EXPECT_EQ("NanoSeconds", std::string(M::GetTimeUnitName(1)));
  for (uint32_t nCode : {0u, 5u, 8u}) EXPECT_EQ("Unknown", std::string(M::GetErrorName(nCode)));

  const struct {
    uint32_t nType;
    const char* pszName;
  } aNames[] = {{1, "HeaderV1"},         {37, "HeaderV2"},          {46, "EndOfMessage"},
                {100, "AlternativeChargeInfoV1"}, {148, "Service_ONumberV1"}, {262, "ResellerName"},
                {269, "BonusV1"},        {149, "unknown"},          {153, "unknown"},
                {261, "unknown"},        {6, "unknown"},            {160, "unknown"},
                {270, "unknown"}};
  for (const auto& n : aNames) EXPECT_EQ(n.pszName, std::string(M::GetIETypeName(n.nType))) << n.nType;
  int nNamed = 0;
  for (uint32_t n = 0; n < 300; ++n) nNamed += std::string(M::GetIETypeName(n)) != "unknown";
  EXPECT_EQ(157, nNamed);
}
