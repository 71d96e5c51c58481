// Media datagrams in their four forms: golden headers, which bytes each form
// enciphers, reading back, the gateway's view, RTP past sequence 65,535,
// and the codec and payload-type maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "p2p/extended_sequence.h"
#include "p2p/media_framing.h"
#include "p2p/rtp_packet.h"
#include "p2p/tests/test_bytes.h"

namespace {

using namespace Zel::P2P;
using Zel::Ng::Signalling::TP2PAddressInfo;
using Bytes = std::vector<uint8_t>;

using p2ptest::Hex;

// A keystream cipher with the session key's rules: packet mode starts at
// keystream byte 0; the receive stream refuses a position behind its own or
// 4,800,000 bytes or more ahead of it.
class CTestCipher : public IChannelCipher {
 public:
  bool Encipher(uint8_t* p, uint32_t n, bool bPacketMode, uint32_t nPosition) override {
    Apply(p, n, bPacketMode ? 0 : nPosition);
    return true;
  }
  bool Decipher(uint8_t* p, uint32_t n, bool bPacketMode, uint32_t nPosition) override {
    if (!bPacketMode) {
      if (nPosition != m_nReceivePosition && uint32_t(nPosition - m_nReceivePosition) >= 4800000) return false;
      m_nReceivePosition = nPosition + n;
    }
    Apply(p, n, bPacketMode ? 0 : nPosition);
    return true;
  }

 private:
  static void Apply(uint8_t* p, uint32_t n, uint32_t nPosition) {
    for (uint32_t i = 0; i < n; ++i) p[i] ^= uint8_t((nPosition + i) * 131 + 17);
  }
  uint32_t m_nReceivePosition = 0;
};

// A frame laid out in a send buffer: 12 lead bytes, then the payload.
Bytes Frame(const Bytes& payload) {
  Bytes buffer(kLeadBytes + payload.size(), 0xEE);
  std::copy(payload.begin(), payload.end(), buffer.begin() + kLeadBytes);
  return buffer;
}

Bytes Sent(const Bytes& buffer, int32_t nStart) { return Bytes(buffer.begin() + nStart, buffer.end()); }

TP2PAddressInfo Record(uint32_t nChannelWord, bool bShort, bool bCodec, bool bRtp, bool bGatewayRtp,
                       uint32_t nCodec = 16) {
  TP2PAddressInfo record;
  record.nChannelByte = nChannelWord;
  record.bShortForm = bShort;
  record.bCodecForm = bCodec;
  record.bRtp = bRtp;
  record.bGatewayRtp = bGatewayRtp;
  record.nCodecCount = 1;
  record.anCodecs[0] = nCodec;
  return record;
}

TEST(MediaFraming, FormsFollowTheFarSidesOptionBytes) {
  const struct {
    bool bShort, bCodec, bRtp, bGatewayRtp;
    EMediaForm ePeer, eGateway, eIncoming;
  } aCases[] = {
      {true, false, false, false, EMediaForm::eShort, EMediaForm::eGateway, EMediaForm::eShort},
      {false, true, true, true, EMediaForm::eCodec, EMediaForm::eCodec, EMediaForm::eCodec},
      {false, false, true, false, EMediaForm::eRtp, EMediaForm::eRtp, EMediaForm::eRtp},
      {false, false, false, true, EMediaForm::eShort, EMediaForm::eRtp, EMediaForm::eRtp},
      {false, false, false, false, EMediaForm::eShort, EMediaForm::eGateway, EMediaForm::eShort},
  };
  for (const auto& c : aCases) {
    const TP2PAddressInfo record = Record(0x45, c.bShort, c.bCodec, c.bRtp, c.bGatewayRtp);
    EXPECT_EQ(c.ePeer, OutgoingMediaForm(record, true));
    EXPECT_EQ(c.eGateway, OutgoingMediaForm(record, false));
    EXPECT_EQ(c.eIncoming, IncomingMediaForm(record));
  }
}

TEST(MediaFraming, GoldenHeadersOfEveryForm) {
  const Bytes payload = Hex("a1a2a3a4");
  const struct {
    const char* pszName;
    TP2PAddressInfo record;
    bool bPeerToPeer;
    bool bToken;
    bool bRelayed;
    const char* pszDatagram;  // without a cipher
  } aCases[] = {
      {"short", Record(0x45, true, false, false, false), true, false, false, "45 1234 a1a2a3a4"},
      {"short relayed under HTTPS", Record(0x45, true, false, false, false), true, true, true,
       "0102 45 1234 a1a2a3a4"},
      {"codec to a peer", Record(0x45, false, true, false, false, 5), true, false, false, "45 05 1234 a1a2a3a4"},
      {"codec relayed", Record(0x45, false, true, false, false, 5), true, true, true, "0102 45 05 1234 a1a2a3a4"},
      {"RTP to a peer", Record(0x45, false, false, true, false), true, false, false,
       "45 76 1234 000048d0 00000001 a1a2a3a4"},
      {"RTP relayed: no token, SSRC of the own channel", Record(0x45, false, false, true, false), true, true, true,
       "45 76 1234 000048d0 00000049 a1a2a3a4"},
      {"gateway form", Record(0x0123, false, false, false, false), false, false, false, "0123 1234 a1a2a3a4"},
      {"codec to a gateway", Record(0x0123, false, true, false, false, 1), false, false, false,
       "01 1234 a1a2a3a4"},
      {"gateway RTP", Record(0x0123, false, false, false, true, 4), false, false, false,
       "80 00 1234 000048d0 00000001 a1a2a3a4"},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszName);
    TMediaSender sender;
    sender.pRecord = &c.record;
    sender.bPeerToPeer = c.bPeerToPeer;
    sender.bRelayed = c.bRelayed;
    sender.bWithToken = c.bToken;
    sender.nRelayToken = 0x0102;
    sender.nOwnIndex = 9;
    Bytes buffer = Frame(payload);
    const int32_t nStart = BuildMediaDatagram(buffer.data(), uint32_t(buffer.size()), 0x1234, 0x1234, sender, nullptr);
    ASSERT_GE(nStart, 0);
    EXPECT_EQ(Hex(c.pszDatagram), Sent(buffer, nStart));
  }
  // The gateway form: its channel word, then the sequence number.
  const TP2PAddressInfo gateway = Record(0x0123, false, false, false, false);
  TMediaSender sender;
  sender.pRecord = &gateway;
  Bytes buffer = Frame(payload);
  const int32_t nStart = BuildMediaDatagram(buffer.data(), uint32_t(buffer.size()), 7, 7, sender, nullptr);
  EXPECT_EQ(Hex("0123 0007 a1a2a3a4"), Sent(buffer, nStart));
}

TEST(MediaFraming, EachFormEnciphersItsOwnRange) {
  const Bytes payload(20, 0x00);
  const struct {
    const char* pszName;
    TP2PAddressInfo record;
    bool bPeerToPeer;
    size_t nClearBytes;  // bytes at the datagram's start left as they were
  } aCases[] = {
      {"short", Record(0x45, true, false, false, false), true, 1},
      {"codec", Record(0x45, false, true, false, false), true, 1},
      {"RTP", Record(0x45, false, false, true, false), true, 12},
      {"gateway", Record(0x0123, false, false, false, false), false, 2},
      {"codec to a gateway", Record(0x0123, false, true, false, false), false, 0},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszName);
    TMediaSender sender;
    sender.pRecord = &c.record;
    sender.bPeerToPeer = c.bPeerToPeer;
    Bytes clear = Frame(payload), ciphered = Frame(payload);
    CTestCipher cipher;
    const int32_t nStart = BuildMediaDatagram(clear.data(), uint32_t(clear.size()), 3, 3, sender, nullptr);
    ASSERT_EQ(nStart, BuildMediaDatagram(ciphered.data(), uint32_t(ciphered.size()), 3, 3, sender, &cipher));
    for (size_t i = size_t(nStart); i < clear.size(); ++i) {
      const bool bSame = clear[i] == ciphered[i];
      EXPECT_EQ(i - size_t(nStart) < c.nClearBytes, bSame) << "byte " << i - size_t(nStart);
    }
  }
}

TEST(MediaFraming, ReadingChecksLengthsAndDeciphers) {
  const struct {
    const char* pszHex;
    EMediaForm eForm;
    bool bOk;
    uint16_t nSequence;
    int32_t nCodec;
    size_t nPayload;
  } aCases[] = {
      {"45 1234", EMediaForm::eShort, false, 0, 0, 0},
      {"45 1234 aa", EMediaForm::eShort, true, 0x1234, 0, 1},
      {"45 05 1234", EMediaForm::eCodec, false, 0, 0, 0},
      {"45 05 1234 aa", EMediaForm::eCodec, true, 0x1234, 0, 1},
      {"45 76 1234 00000000 00000001", EMediaForm::eRtp, false, 0, 0, 0},
      {"45 76 1234 00000000 00000001 aa", EMediaForm::eRtp, true, 0x1234, 16, 1},
      {"80 12 0007 00000000 00000001 aabb", EMediaForm::eRtp, true, 7, 16, 2},  // payload type 18
      {"80 63 0007 00000000 00000001 aabb", EMediaForm::eRtp, true, 7, 0, 2},   // no codec uses 99
      {"0123 1234 aa", EMediaForm::eGateway, false, 0, 0, 0},                 // never received by a client
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszHex);
    Bytes datagram = Hex(c.pszHex);
    TMediaFrame frame;
    ASSERT_EQ(c.bOk, ReadMediaDatagram(datagram.data(), uint32_t(datagram.size()), c.eForm, nullptr, frame));
    if (!c.bOk) continue;
    EXPECT_EQ(c.nSequence, frame.nSequence);
    EXPECT_EQ(c.nCodec, frame.nCodecId);
    EXPECT_EQ(c.nPayload, frame.nPayload);
  }

  // Built and read back with the same key, for the forms a client reads.
  for (const TP2PAddressInfo& record :
       {Record(0x45, true, false, false, false), Record(0x45, false, true, false, false),
        Record(0x45, false, false, true, false)}) {
    TMediaSender sender;
    sender.pRecord = &record;
    sender.bPeerToPeer = true;
    CTestCipher sending, receiving;
    Bytes buffer = Frame(Hex("0102030405"));
    const int32_t nStart = BuildMediaDatagram(buffer.data(), uint32_t(buffer.size()), 40, 40, sender, &sending);
    Bytes datagram = Sent(buffer, nStart);
    TMediaFrame frame;
    ASSERT_TRUE(ReadMediaDatagram(datagram.data(), uint32_t(datagram.size()), IncomingMediaForm(record), &receiving,
                                  frame));
    EXPECT_EQ(40, frame.nSequence);
    EXPECT_EQ(Hex("0102030405"), Bytes(frame.pPayload, frame.pPayload + frame.nPayload));
  }
}

TEST(MediaFraming, AGatewayReadsWhatAClientSendsIncludingBareHeaders) {
  for (const TP2PAddressInfo& record :
       {Record(0x0123, false, false, false, false), Record(0x0123, false, true, false, false, 1),
        Record(0x0123, false, false, false, true, 4)}) {
    TMediaSender sender;
    sender.pRecord = &record;
    CTestCipher sending, receiving;
    Bytes buffer = Frame(Hex("a0a1a2a3a4a5"));
    const int32_t nStart = BuildMediaDatagram(buffer.data(), uint32_t(buffer.size()), 9, 9, sender, &sending);
    Bytes datagram = Sent(buffer, nStart);
    const EMediaForm eForm = OutgoingMediaForm(record, false);
    TMediaFrame frame;
    ASSERT_TRUE(ReadGatewayMediaDatagram(datagram.data(), uint32_t(datagram.size()), eForm, &receiving, frame));
    EXPECT_EQ(9, frame.nSequence);
    EXPECT_EQ(Hex("a0a1a2a3a4a5"), Bytes(frame.pPayload, frame.pPayload + frame.nPayload));
    // The header alone, as sent while no media came back.
    Bytes bare(buffer.begin() + nStart, buffer.begin() + kLeadBytes);
    EXPECT_TRUE(ReadGatewayMediaDatagram(bare.data(), uint32_t(bare.size()), eForm, nullptr, frame));
    EXPECT_EQ(0u, frame.nPayload);
  }
}

TEST(MediaFraming, RtpKeepsDecipheringPastSequence65535) {
  const TP2PAddressInfo record = Record(0x45, false, false, true, false);
  TMediaSender sender;
  sender.pRecord = &record;
  sender.bPeerToPeer = true;
  CTestCipher sending, receiving;
  CExtendedSequence sequence;
  const Bytes payload(20, 0x5A);
  uint32_t nLastTimestamp = 0;
  for (uint32_t n = 65530; n < 65530 + 12; ++n) {
    const uint16_t nSequence = uint16_t(n);
    Bytes buffer = Frame(payload);
    const int32_t nStart = BuildMediaDatagram(buffer.data(), uint32_t(buffer.size()), nSequence,
                                              sequence.Extend(nSequence), sender, &sending);
    Bytes datagram = Sent(buffer, nStart);
    TMediaFrame frame;
    ASSERT_TRUE(ReadMediaDatagram(datagram.data(), uint32_t(datagram.size()), EMediaForm::eRtp, &receiving, frame))
        << "sequence " << n;
    EXPECT_EQ(nSequence, frame.nSequence);
    EXPECT_EQ(payload, Bytes(frame.pPayload, frame.pPayload + frame.nPayload));
    EXPECT_EQ(n * 20, frame.nTimestamp);  // the position keeps growing
    EXPECT_GT(frame.nTimestamp, nLastTimestamp);
    nLastTimestamp = frame.nTimestamp;
  }
}

TEST(MediaFraming, ExtendedSequenceCountsAcrossTheWrapAndPlacesLateNumbers) {
  CExtendedSequence sequence;
  EXPECT_EQ(65534u, sequence.Extend(65534));
  EXPECT_EQ(65536u, sequence.Extend(0));
  EXPECT_EQ(65535u, sequence.Extend(65535));  // late: behind the highest
  EXPECT_EQ(65537u, sequence.Extend(1));
  EXPECT_EQ(65536u + 30000u, sequence.Extend(30000));
  EXPECT_EQ(65536u + 100u, sequence.Extend(100));  // more than half the space back: late
  EXPECT_EQ(65536u + 60000u, sequence.Extend(60000));
  EXPECT_EQ(65536u * 2 + 100, sequence.Extend(100));
  sequence.Reset();
  EXPECT_EQ(3u, sequence.Extend(3));
  EXPECT_EQ(65535u, sequence.Extend(65535));  // before the first cycle: its own number
}

TEST(MediaFraming, ControlDatagrams) {
  uint8_t ab[4];
  ASSERT_EQ(2u, BuildControlDatagram(ab, 5, eProbeAnswer, false, 0));
  EXPECT_EQ(Hex("85 01"), Bytes(ab, ab + 2));
  ASSERT_EQ(4u, BuildControlDatagram(ab, 0x45, eProbeKeepAlive, true, 0x0102));
  EXPECT_EQ(Hex("0102 85 03"), Bytes(ab, ab + 4));
}

TEST(Rtp, HeaderWriteParseAndPayloadTypes) {
  CRtpPacket packet;
  EXPECT_EQ(2u, packet.m_nVersion);
  EXPECT_EQ(8u, packet.m_nPayloadType);
  EXPECT_EQ(1u, packet.m_nSsrc);
  uint8_t abPayload[89] = {};
  packet.m_pPayload = abPayload;
  packet.m_nPayloadLength = 89;
  uint8_t abBuffer[100];
  uint32_t nLength = 0;
  EXPECT_FALSE(packet.Write(abBuffer, 100, nLength));
  packet.m_nPayloadLength = 88;
  ASSERT_TRUE(packet.Write(abBuffer, 100, nLength));
  EXPECT_EQ(100u, nLength);

  packet.m_bMarker = true;
  packet.m_nCsrcCount = 0x1F;     // masked to 4 bits
  packet.m_nPayloadType = 0xF6;   // masked to 7 bits
  packet.m_nSequenceNumber = 0xBEEF;
  packet.m_nTimestamp = 0x01020304;
  packet.m_nSsrc = 0x0A0B0C0D;
  packet.m_bPadding = true;
  packet.WriteHeader(abBuffer);
  EXPECT_EQ(Hex("af f6 beef 01020304 0a0b0c0d"), Bytes(abBuffer, abBuffer + 12));
  CRtpPacket parsed;
  EXPECT_FALSE(parsed.Parse(abBuffer, 11));
  ASSERT_TRUE(parsed.Parse(abBuffer, 12));
  EXPECT_EQ(nullptr, parsed.m_pPayload);
  EXPECT_EQ(0x76u, parsed.m_nPayloadType);
  EXPECT_EQ(0xFu, parsed.m_nCsrcCount);
  EXPECT_TRUE(parsed.m_bPadding && parsed.m_bMarker);

  const struct {
    int32_t nCodec, nType;
  } aMap[] = {{1, 8}, {2, 2}, {4, 0}, {5, 97}, {16, 118}};
  for (const auto& m : aMap) {
    EXPECT_EQ(m.nType, CodecToRtpPayloadType(m.nCodec));
    EXPECT_EQ(m.nCodec, RtpPayloadTypeToCodec(m.nType));
  }
  EXPECT_EQ(-1, CodecToRtpPayloadType(3));
  EXPECT_EQ(16, RtpPayloadTypeToCodec(18));
  EXPECT_EQ(0, RtpPayloadTypeToCodec(3));
}

}  // namespace
