// Bytes as hexadecimal text and back; built in the host build too, so that
// AddressSanitizer watches the reader on malformed texts.
#include "base/hextext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(HexText, RoundTripsAndRefusesMismatches) {
  const BYTE abBytes[] = {0x01, 0xAB, 0xFF};
  CString strText = "old";
  BytesToHexText(abBytes, 3, ':', strText);
  EXPECT_EQ(CString("01:ab:ff:"), strText);
  BytesToHexText(abBytes, 0, ':', strText);
  EXPECT_EQ(CString(""), strText);

  struct TCase {
    std::string text;
    std::vector<BYTE> expected;  // empty: refused
  };
  const TCase aCases[] = {
      {"01:ab:ff:", {0x01, 0xAB, 0xFF}},
      {"01:AB:ff:", {0x01, 0xAB, 0xFF}},
      {"::01:ab:ff", {0x01, 0xAB, 0xFF}},  // empty pieces are skipped
      {"01:ab:ff", {}},                    // 8 characters: two bytes expected, three pieces found
      // More pieces than length / 3: never written past the array.
      {"1:2:3:4:", {}},
      {"1:2:3:4:5:6:7:8:9:", {}},
      {std::string(3000, '1') + ":" + std::string(1, '2'), {}},
      {"01:zz:ff:", {}},  // not hexadecimal
      {"::::::", {}},
      {"", {}},
  };
  for (const TCase& c : aCases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    BYTE bSentinel = 0;
    BYTE* pBytes = &bSentinel;
    DWORD dwCount = 99;
    HexTextToBytes(c.text.c_str(), ':', pBytes, dwCount);
    EXPECT_EQ(c.expected.size(), dwCount);
    EXPECT_EQ(c.expected.empty(), pBytes == nullptr);
    if (pBytes) {
      EXPECT_EQ(c.expected, std::vector<BYTE>(pBytes, pBytes + dwCount));
      delete[] pBytes;
    }
  }

  // Many single-digit pieces: each a byte, as many as the length allows.
  std::string manyPieces;
  for (int i = 0; i < 300; ++i) manyPieces += "7::";
  BYTE* pBytes = nullptr;
  DWORD dwCount = 0;
  HexTextToBytes(manyPieces.c_str(), ':', pBytes, dwCount);
  ASSERT_EQ(300u, dwCount);
  EXPECT_EQ(std::vector<BYTE>(300, 7), std::vector<BYTE>(pBytes, pBytes + dwCount));
  delete[] pBytes;
}

}  // namespace
