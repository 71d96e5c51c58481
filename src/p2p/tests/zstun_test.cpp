// The Z-Stun codec: the worked example byte for byte, every message type
// through encode and parse, and the parser's refusals.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "p2p/zstun_message.h"
#include "p2p/tests/test_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

using p2ptest::Hex;

CZStunMessage Parse(const Bytes& bytes) {
  CZStunMessage message;
  ParseStunMessage(bytes.data(), uint32_t(bytes.size()), message);
  return message;
}

Bytes Encode(CZStunMessage& message, uint32_t nSize = 1024) {
  Bytes buffer(nSize, 0xEE);
  uint32_t nLength = 0xFFFF;
  message.Encode(nSize, buffer.data(), nLength);
  if (message.m_nResult != CZStunMessage::RV_OK) return Bytes();
  buffer.resize(nLength);
  return buffer;
}

TEST(ZStun, TheWorkedExampleEncodesAndParsesBack) {
  CZStunMessage request;
  request.ClearPresence();
  request.m_nMessageType = CZStunMessage::MT_REQUEST_INTERNETIPADDRESS_AND_PORT;
  request.m_nRequestId = 7;
  request.m_bSecondReply = true;
  const Bytes bytes = Encode(request);
  EXPECT_EQ(Hex("01 0001 01  02 0008 5a2d5374756e 00 01  03 0005 00000007 01  ff 0000"), bytes);

  const CZStunMessage parsed = Parse(bytes);
  ASSERT_EQ(CZStunMessage::RV_OK, parsed.m_nResult);
  EXPECT_TRUE(parsed.m_bMessageTypePresent && parsed.m_bProtocolPresent && parsed.m_bAddressRequestPresent);
  EXPECT_EQ(1, parsed.m_nMessageType);
  EXPECT_STREQ("Z-Stun", parsed.m_strProtocolName);
  EXPECT_EQ(1u, parsed.m_nProtocolVersion);
  EXPECT_EQ(7u, parsed.m_nRequestId);
  EXPECT_TRUE(parsed.m_bSecondReply);

  // One byte too few for the whole message: refused before the end IE.
  Bytes small(25);
  uint32_t nLength = 0;
  request.Encode(25, small.data(), nLength);
  EXPECT_EQ(CZStunMessage::RV_IE_OVER_BOUNDARY, request.m_nResult);
  EXPECT_EQ(0u, nLength);
}

TEST(ZStun, EveryMessageTypeSurvivesARoundTrip) {
  CZStunMessage reply;
  reply.ClearPresence();
  reply.m_nMessageType = CZStunMessage::MT_REPLY_INTERNETIPADDRESS_AND_PORT;
  reply.m_nReplyRequestId = 0x01020304;
  reply.m_strReplyAddress = "203.0.113.5";
  reply.m_nReplyPort = 40000;
  CZStunMessage parsed = Parse(Encode(reply));
  ASSERT_EQ(CZStunMessage::RV_OK, parsed.m_nResult);
  ASSERT_TRUE(parsed.m_bAddressReplyPresent);
  EXPECT_EQ(0x01020304u, parsed.m_nReplyRequestId);
  EXPECT_STREQ("203.0.113.5", parsed.m_strReplyAddress);
  EXPECT_EQ(40000u, parsed.m_nReplyPort);

  CZStunMessage result;
  result.ClearPresence();
  result.m_nMessageType = CZStunMessage::MT_RESULT_INTERNETIPADDRESS_AND_PORT;
  result.m_strPublicAddress = "198.51.100.7";
  result.m_nPublicPort = 5060;
  result.m_strLocalAddress = "10.0.0.2";
  result.m_nLocalPort = 12000;
  result.m_nNatType = 8;
  result.m_nPortPrediction = -2;
  result.m_strDescription = "NAT detected";
  const Bytes bytes = Encode(result);
  EXPECT_EQ(7, bytes[15]);  // the result goes out as IE 7
  parsed = Parse(bytes);
  ASSERT_EQ(CZStunMessage::RV_OK, parsed.m_nResult);
  ASSERT_TRUE(parsed.m_bNatResultPresent);
  EXPECT_STREQ("198.51.100.7", parsed.m_strPublicAddress);
  EXPECT_EQ(5060u, parsed.m_nPublicPort);
  EXPECT_STREQ("10.0.0.2", parsed.m_strLocalAddress);
  EXPECT_EQ(12000u, parsed.m_nLocalPort);
  EXPECT_EQ(8u, parsed.m_nNatType);
  EXPECT_EQ(-2, parsed.m_nPortPrediction);
  EXPECT_STREQ("NAT detected", parsed.m_strDescription);

  CZStunMessage heartbeat;
  heartbeat.ClearPresence();
  heartbeat.m_nMessageType = CZStunMessage::MT_REQUEST_NAT_PORT_HEARTBEAT;
  heartbeat.m_nHeartbeatRequestId = 99;
  heartbeat.m_nHeartbeatPort = 6905;
  heartbeat.m_bReplyHere = true;
  parsed = Parse(Encode(heartbeat));
  ASSERT_EQ(CZStunMessage::RV_OK, parsed.m_nResult);
  ASSERT_TRUE(parsed.m_bHeartbeatPresent);
  EXPECT_EQ(99u, parsed.m_nHeartbeatRequestId);
  EXPECT_EQ(6905u, parsed.m_nHeartbeatPort);
  EXPECT_TRUE(parsed.m_bReplyHere);
}

TEST(ZStun, EncodingRefusals) {
  CZStunMessage message;
  message.ClearPresence();
  message.m_nMessageType = 5;
  Bytes buffer(64);
  uint32_t nLength = 0;
  message.Encode(64, buffer.data(), nLength);
  EXPECT_EQ(CZStunMessage::RV_INVALID_MESSAGE_TYPE, message.m_nResult);
  EXPECT_TRUE(message.m_bMessageTypePresent && message.m_bProtocolPresent);  // IE 1 and IE 2 were written
  EXPECT_EQ(0u, nLength);

  // A text longer than a length byte can count is refused, not cut.
  message.m_nMessageType = CZStunMessage::MT_REPLY_INTERNETIPADDRESS_AND_PORT;
  message.m_strReplyAddress = CString('9', 256);
  message.Encode(1024, Bytes(1024).data(), nLength);
  EXPECT_EQ(CZStunMessage::RV_INVALID_IE, message.m_nResult);
}

TEST(ZStun, ParserResults) {
  const struct {
    const char* pszName;
    const char* pszHex;
    int32_t nResult;
  } aCases[] = {
      {"empty", "", CZStunMessage::RV_OK},
      {"two bytes", "01 00", CZStunMessage::RV_OK},
      {"type IE of 2 bytes", "01 0002 0101", CZStunMessage::RV_WRONG_IE_SIZE},
      {"type 0", "01 0001 00", CZStunMessage::RV_INVALID_MESSAGE_TYPE},
      {"type 5", "01 0001 05", CZStunMessage::RV_INVALID_MESSAGE_TYPE},
      {"request of 6 bytes", "03 0006 000000070100", CZStunMessage::RV_WRONG_IE_SIZE},
      {"heartbeat of 6 bytes", "08 0006 000000070100", CZStunMessage::RV_WRONG_IE_SIZE},
      {"protocol without its NUL", "02 0003 5a5a01", CZStunMessage::RV_INVALID_IE},
      {"address text longer than its IE", "04 000a 00000001 09 00 0000000000", CZStunMessage::RV_INVALID_IE},
      {"empty address text", "04 000a 00000001 00 00 00001f90", CZStunMessage::RV_OK},
      {"result V1 of 10 bytes", "05 000a 00 00 00000000 00 00 0000", CZStunMessage::RV_INVALID_IE},
      {"result V1 of 13 bytes", "05 000d 00 00 00000000 00 00 00000000 00", CZStunMessage::RV_INVALID_IE},
      {"result V1 of 14 bytes", "05 000e 00 00 00000001 00 00 00000002 0003", CZStunMessage::RV_OK},
      {"IE one byte past the end", "01 0001 01 03 0005 00000007", CZStunMessage::RV_IE_OVER_BOUNDARY},
      {"unknown IEs are skipped", "00 0002 abcd 09 0000 fe 0001 ff 01 0001 02", CZStunMessage::RV_OK},
      {"nothing after the end IE is read", "01 0001 02 ff 0000 01 0001 09", CZStunMessage::RV_OK},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszName);
    EXPECT_STREQ(CZStunMessage::GetResultName(c.nResult), CZStunMessage::GetResultName(Parse(Hex(c.pszHex)).m_nResult));
  }

  CZStunMessage parsed = Parse(Hex("04 000a 00000001 00 00 00001f90"));
  EXPECT_TRUE(parsed.m_bAddressReplyPresent);
  EXPECT_STREQ("", parsed.m_strReplyAddress);
  EXPECT_EQ(8080u, parsed.m_nReplyPort);
  parsed = Parse(Hex("05 000f 01 41 00 00000001 00 00 00000002 fffe"));
  ASSERT_TRUE(parsed.m_bNatResultPresent);
  EXPECT_STREQ("A", parsed.m_strPublicAddress);
  EXPECT_EQ(0u, parsed.m_nLocalPort);
  EXPECT_EQ(-2, parsed.m_nPortPrediction);
  parsed = Parse(Hex("01 0001 02 ff 0000 01 0001 09"));
  EXPECT_EQ(2, parsed.m_nMessageType);
  // A failed parse keeps what it read before the failure.
  parsed = Parse(Hex("01 0001 02 03 0006 000000070100"));
  EXPECT_TRUE(parsed.m_bMessageTypePresent);
  EXPECT_FALSE(parsed.m_bAddressRequestPresent);
  EXPECT_STREQ("Unknown", CZStunMessage::GetMessageTypeName(0));
  EXPECT_STREQ("MT_REQUEST_NAT_PORT_HEARTBEAT", CZStunMessage::GetMessageTypeName(4));
}

// Parses the bytes from a heap buffer of exactly their size, so that a read
// past the end is caught by the address sanitizer.
int32_t ParseExact(const Bytes& bytes) {
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
  std::copy(bytes.begin(), bytes.end(), buffer.get());
  CZStunMessage message;
  ParseStunMessage(buffer.get(), uint32_t(bytes.size()), message);
  return message.m_nResult;
}

Bytes SingleIe(uint8_t nType, const Bytes& value, size_t nDeclared) {
  Bytes ie{nType, uint8_t(nDeclared >> 8), uint8_t(nDeclared)};
  ie.insert(ie.end(), value.begin(), value.end());
  return ie;
}

// Every element with non-empty texts, cut short at every byte (so at every
// field boundary): a length below the element's rule is the wrong size, any
// other short length an invalid element, and a datagram that ends before
// the declared length runs over its boundary. Only the whole value parses.
TEST(ZStun, EveryElementCutShortIsRefused) {
  const struct {
    uint8_t nType;
    const char* pszValue;
    uint32_t nMinimum;
    bool bExact;
  } aElements[] = {
      {CZStunMessage::IE_MESSAGE_TYPE, "02", 1, true},
      {CZStunMessage::IE_PROTOCOL, "5a2d5374756e 00 01", 2, false},
      {CZStunMessage::IE_ADDRESS_REQUEST, "00000007 01", 5, true},
      {CZStunMessage::IE_ADDRESS_REPLY, "00000007 03 312e32 00 00001f90", 10, false},
      {CZStunMessage::IE_NAT_RESULT_V1, "02 4142 00 00000010 01 43 00 00000003 fffe", 10, false},
      {CZStunMessage::IE_NAT_RESULT_V2, "02 4142 00 00000010 01 43 00 00000011 00000003 fffe", 18, false},
      {CZStunMessage::IE_NAT_RESULT_V3, "02 4142 00 00000010 01 43 00 00000011 00000003 fffe 02 4445 00", 20, false},
      {CZStunMessage::IE_HEARTBEAT_REQUEST, "00000063 00001af9 01", 9, true},
  };
  for (const auto& e : aElements) {
    const Bytes value = Hex(e.pszValue);
    for (size_t nCut = 0; nCut <= value.size(); ++nCut) {
      SCOPED_TRACE(::testing::Message() << "element " << int(e.nType) << " cut to " << nCut << " of " << value.size());
      const Bytes head(value.begin(), value.begin() + nCut);
      int32_t nExpected = CZStunMessage::RV_OK;
      if (nCut < e.nMinimum || (e.bExact && nCut != e.nMinimum))
        nExpected = CZStunMessage::RV_WRONG_IE_SIZE;
      else if (nCut < value.size())
        nExpected = CZStunMessage::RV_INVALID_IE;
      EXPECT_STREQ(CZStunMessage::GetResultName(nExpected),
                   CZStunMessage::GetResultName(ParseExact(SingleIe(e.nType, head, nCut))));
      if (nCut < value.size()) {
        EXPECT_STREQ("RV_IE_OVER_BOUNDARY",
                     CZStunMessage::GetResultName(ParseExact(SingleIe(e.nType, head, value.size()))));
      }
    }
    // The whole element, then a datagram cut inside the next element's head.
    const Bytes whole = SingleIe(e.nType, value, value.size());
    for (size_t nExtra = 0; nExtra < CZStunMessage::kIeHeaderBytes; ++nExtra) {
      Bytes bytes = whole;
      bytes.insert(bytes.end(), nExtra, 0x01);
      EXPECT_EQ(CZStunMessage::RV_OK, ParseExact(bytes)) << int(e.nType) << " + " << nExtra;
    }
  }
}

// The length rule of every element at its minimum and one below it (and one
// above the exact ones), the values holding empty texts.
TEST(ZStun, ElementMinimumSizes) {
  const struct {
    uint8_t nType;
    const char* pszValue;
    int32_t nResult;
  } aCases[] = {
      {CZStunMessage::IE_MESSAGE_TYPE, "", CZStunMessage::RV_WRONG_IE_SIZE},
      {CZStunMessage::IE_MESSAGE_TYPE, "04", CZStunMessage::RV_OK},
      {CZStunMessage::IE_MESSAGE_TYPE, "04 00", CZStunMessage::RV_WRONG_IE_SIZE},
      {CZStunMessage::IE_PROTOCOL, "00", CZStunMessage::RV_WRONG_IE_SIZE},
      {CZStunMessage::IE_PROTOCOL, "00 01", CZStunMessage::RV_OK},
      {CZStunMessage::IE_ADDRESS_REQUEST, "00000001", CZStunMessage::RV_WRONG_IE_SIZE},
      {CZStunMessage::IE_ADDRESS_REQUEST, "00000001 00", CZStunMessage::RV_OK},
      {CZStunMessage::IE_ADDRESS_REQUEST, "00000001 00 00", CZStunMessage::RV_WRONG_IE_SIZE},
      {CZStunMessage::IE_ADDRESS_REPLY, "00000001 00 00 000000", CZStunMessage::RV_WRONG_IE_SIZE},
      {CZStunMessage::IE_ADDRESS_REPLY, "00000001 00 00 00000050", CZStunMessage::RV_OK},
      {CZStunMessage::IE_NAT_RESULT_V1, "00 00 00000001 00 00 00", CZStunMessage::RV_WRONG_IE_SIZE},
      {CZStunMessage::IE_NAT_RESULT_V1, "00 00 00000001 00 00 0000", CZStunMessage::RV_INVALID_IE},
      {CZStunMessage::IE_NAT_RESULT_V1, "00 00 00000001 00 00 00000002 00", CZStunMessage::RV_INVALID_IE},
      {CZStunMessage::IE_NAT_RESULT_V1, "00 00 00000001 00 00 00000002 0003", CZStunMessage::RV_OK},
      {CZStunMessage::IE_NAT_RESULT_V2, "00 00 00000001 00 00 00000002 00000003 00", CZStunMessage::RV_WRONG_IE_SIZE},
      {CZStunMessage::IE_NAT_RESULT_V2, "00 00 00000001 00 00 00000002 00000003 0004", CZStunMessage::RV_OK},
      {CZStunMessage::IE_NAT_RESULT_V3, "00 00 00000001 00 00 00000002 00000003 0004 00",
       CZStunMessage::RV_WRONG_IE_SIZE},
      {CZStunMessage::IE_NAT_RESULT_V3, "00 00 00000001 00 00 00000002 00000003 0004 00 00", CZStunMessage::RV_OK},
      {CZStunMessage::IE_HEARTBEAT_REQUEST, "00000001 00000002", CZStunMessage::RV_WRONG_IE_SIZE},
      {CZStunMessage::IE_HEARTBEAT_REQUEST, "00000001 00000002 01", CZStunMessage::RV_OK},
      {CZStunMessage::IE_HEARTBEAT_REQUEST, "00000001 00000002 01 00", CZStunMessage::RV_WRONG_IE_SIZE},
  };
  for (const auto& c : aCases) {
    const Bytes value = Hex(c.pszValue);
    SCOPED_TRACE(::testing::Message() << "element " << int(c.nType) << " of " << value.size() << " bytes");
    EXPECT_STREQ(CZStunMessage::GetResultName(c.nResult),
                 CZStunMessage::GetResultName(ParseExact(SingleIe(c.nType, value, value.size()))));
  }
}

}  // namespace
