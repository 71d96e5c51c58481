/*
 * Checks the name coding in both directions: one test encodes each text and decodes it back, the
 * other starts from wire bytes.
 */
#include <gtest/gtest.h>

#include "desktopapi/name_codec.h"

namespace {

TEST(ApiNameCodec, EncodesLettersAndSpaces) {
  const struct {
    const char* pszPlain;
    const char* pszWire;
  } aCases[] = {
      {"caf\xE9 au lait", "caf\xC3\xA9&au&lait"},
      {"\xE1", "\xC6\x92"},          // not UTF-8: kept for the clients
      {"\xFC\xC7", "\xC3\xA1\xC3\xBC"},
      {"\x80\x83", "\xC3\x87\xA7"},
      {"\xC6\xE1", "\xC3\x86\xC6\x92"},  // the C6 that row 27 writes is not encoded again
      {"plain", "plain"},
      {"", ""},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszPlain);
    CString strText = c.pszPlain;
    EncodeName(strText);
    EXPECT_STREQ(c.pszWire, strText);
    // Decodes the text just encoded, so each row must also survive the way back.
    DecodeName(strText);
    EXPECT_STREQ(c.pszPlain, strText);
  }
}

TEST(ApiNameCodec, DecodesWhatOnlyArrives) {
  // C3 83 C2 A9 is the letter E9 put into UTF-8 twice; it still decodes to the single byte.
  CString strText = "a\xC3\x83\xC2\xA9&\xC2\xA5";
  DecodeName(strText);
  EXPECT_STREQ("a\xE9 \xA5", strText);
  strText = "x&y\xC3\xA9";
  DecodeNameBytes(strText);
  EXPECT_STREQ("x&y\xE9", strText);
}

}  // namespace
