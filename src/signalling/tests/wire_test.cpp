// The byte reader and writer under the codec: big-endian order, the text
// form, and that a short buffer fails without moving or touching anything.
#include "signalling/wire.h"

#include <gtest/gtest.h>

#include "signalling/tests/wire_bytes.h"

using namespace Zel::Ng::Signalling;
using namespace SigTest;

// Every value has its own byte pattern, so a swapped byte or a wrong width shows in the dump. The
// fields take 1 + 2 + 4 + 8 + 3 + 5 = 23 bytes. The length in front of a text counts its NUL: ""
// becomes 0001 00 and "hi" becomes 0003 6869 00.
TEST(SignallingWire, WritesBigEndianAndTexts) {
  uint8_t ab[32] = {};
  uint32_t nError = 0;
  CWireWriter w(ab, sizeof ab, 0, &nError);
  ASSERT_TRUE(w.WriteUInt8(0xAB));
  ASSERT_TRUE(w.WriteUInt16(0x0102));
  ASSERT_TRUE(w.WriteUInt32(0x03040506));
  ASSERT_TRUE(w.WriteUInt64(0x0708090A0B0C0D0Eull));
  ASSERT_TRUE(w.WriteText("", 0));
  ASSERT_TRUE(w.WriteText("hi", 2));
  EXPECT_EQ(Bytes(ab, ab + w.Position()),
            Hex("AB 0102 03040506 0708090A0B0C0D0E  0001 00  0003 6869 00"));
  EXPECT_EQ(0u, nError);
}

TEST(SignallingWire, ShortBufferFailsWithoutWriting) {
  // The 9s make a stray write visible, and starting at 2 leaves three bytes of room.
  uint8_t ab[5] = {9, 9, 9, 9, 9};
  uint32_t nError = 0;
  CWireWriter w(ab, sizeof ab, 2, &nError);
  EXPECT_FALSE(w.WriteUInt32(1));
  EXPECT_EQ(uint32_t(eSigWriteOverflow), nError);
  EXPECT_EQ(2u, w.Position());
  EXPECT_FALSE(w.WriteText("a", 1));  // needs 4 bytes, 3 left
  EXPECT_TRUE(w.WriteText("", 0));    // exactly 3
  // The first two 9s lie in front of the start position. The refused text would have left 0002
  // here; 0001 00 comes from the empty one.
  EXPECT_EQ(Hex("09 09 0001 00"), Bytes(ab, ab + 5));
}

TEST(SignallingWire, ReadsTextsByTheirRules) {
  const struct {
    const char* pszName;
    Bytes data;
    uint32_t nMax;
    bool bOk;
    uint32_t nError;
    std::string strText;
    // Two length bytes plus L on success, so the early NUL case ends at 2 + 4 = 6 although its
    // text has one character. A failure leaves the cursor at 0.
    uint32_t nEndPos;
  } aCases[] = {
      {"empty text", Hex("0001 00"), 40, true, 0, "", 3},
      {"plain text", Hex("0003 6869 00"), 40, true, 0, "hi", 5},
      {"text up to an early NUL", Hex("0004 68 00 69 00"), 40, true, 0, "h", 6},
      {"length zero", Hex("0000 00"), 40, false, eSigBadText, "", 0},
      {"no closing NUL", Hex("0002 68 69"), 40, false, eSigBadText, "", 0},
      {"length above its maximum", Hex("0003 6869 00"), 2, false, eSigBadText, "", 0},
      {"no maximum", Hex("0003 6869 00"), 0, true, 0, "hi", 5},
      {"fewer than three bytes", Hex("0001"), 40, false, eSigReadUnderrun, "", 0},
      {"length past the data", Hex("0009 6869 00"), 40, false, eSigReadUnderrun, "", 0},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszName);
    uint32_t nError = 0;
    CWireReader r(c.data.data(), uint32_t(c.data.size()), 0, &nError);
    const char* p = nullptr;
    uint32_t n = 0;
    EXPECT_EQ(c.bOk, r.ReadText(p, n, c.nMax));
    EXPECT_EQ(c.nError, nError);
    EXPECT_EQ(c.nEndPos, r.Position());
    // A failed read leaves p null, so the text is compared only after a success.
    if (c.bOk) {
      EXPECT_EQ(c.strText, std::string(p, n));
    }
  }
}

TEST(SignallingWire, ReadsBigEndianAndStopsAtTheEnd) {
  // Fourteen bytes of numbers and one spare: the last 16-bit read finds one byte where it needs
  // two.
  const Bytes data = Hex("0102 03040506 0708090A0B0C0D0E FF");
  uint32_t nError = 0;
  CWireReader r(data.data(), uint32_t(data.size()), 0, &nError);
  uint16_t n16;
  uint32_t n32;
  uint64_t n64;
  ASSERT_TRUE(r.ReadUInt16(n16) && r.ReadUInt32(n32) && r.ReadUInt64(n64));
  EXPECT_EQ(0x0102, n16);
  EXPECT_EQ(0x03040506u, n32);
  EXPECT_EQ(0x0708090A0B0C0D0Eull, n64);
  EXPECT_FALSE(r.ReadUInt16(n16));
  EXPECT_EQ(uint32_t(eSigReadUnderrun), nError);
  EXPECT_EQ(14u, r.Position());
}
