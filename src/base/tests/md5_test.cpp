/*
 * Checks CMD5Checksum first against published digests, then against itself. For the RFC inputs,
 * the raw bytes and the two 64-bit halves are turned back into hexadecimal text and must equal the
 * expected string. The later tests reuse one object after a final call, cut the input into pieces
 * and hash files; the last two take HexDigestOfBuffer as their reference, which the first test
 * ties to the published digests.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/md5.h"

namespace {

namespace fs = std::filesystem;

// The test suite of RFC 1321 (appendix A.5).
const struct {
  const char* pszInput;
  const char* pszDigest;
} kRfcSuite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5, RfcSuiteInEveryForm) {
  for (const auto& c : kRfcSuite) {
    SCOPED_TRACE(c.pszInput);
    const size_t nLength = strlen(c.pszInput);
    EXPECT_STREQ(c.pszDigest, CMD5Checksum::HexDigestOfBuffer(c.pszInput, nLength));
    CString hex;
    CMD5Checksum::HexDigestOfText(c.pszInput, hex);
    EXPECT_STREQ(c.pszDigest, hex);

    uint8_t abRaw[16];
    CMD5Checksum::RawDigestOfBuffer(c.pszInput, nLength, abRaw);
    CString fromRaw;
    // Two digits per byte keep leading zeros: the empty input's digest holds the byte 0x04, which
    // must appear as "04".
    for (uint8_t b : abRaw) fromRaw.AppendFormat("%02x", b);
    EXPECT_STREQ(c.pszDigest, fromRaw);

    uint64_t nFirst = 0, nSecond = 0;
    CMD5Checksum::Digest128OfBuffer(c.pszInput, nLength, nFirst, nSecond);
    CString fromHalves;
    // Each half is padded to 16 digits, so the two together give the 32 digits in digest order;
    // the first half holds the first eight bytes, most significant first.
    fromHalves.Format("%016llx%016llx", static_cast<unsigned long long>(nFirst),
                      static_cast<unsigned long long>(nSecond));
    EXPECT_STREQ(c.pszDigest, fromHalves);
    EXPECT_EQ(nFirst, CMD5Checksum::Digest64OfBuffer(c.pszInput, nLength));
    EXPECT_EQ(nFirst, CMD5Checksum::Digest64OfString(c.pszInput));
    EXPECT_EQ(nFirst, CMD5Checksum::Digest64OfText(c.pszInput));
  }
  EXPECT_EQ(0x900150983CD24FB0ull, CMD5Checksum::Digest64OfBuffer("abc", 3));
  uint64_t nFirst = 0, nSecond = 0;
  CMD5Checksum::Digest128OfBuffer("abc", 3, nFirst, nSecond);
  EXPECT_EQ(0xD6963F7D28E17F72ull, nSecond);
  // A null buffer yields 0 even with a nonzero length.
  EXPECT_EQ(0u, CMD5Checksum::Digest64OfBuffer(nullptr, 3));
}

TEST(Md5, WordFormsAndReuseOfOneObject) {
  CMD5Checksum md5;
  md5.Update("abc", 3);
  uint32_t anWords[2];
  md5.Final64(anWords);
  // The low word comes first: 0x900150983CD24FB0 is delivered as 3CD24FB0, then 90015098.
  EXPECT_EQ(0x3CD24FB0u, anWords[0]);
  EXPECT_EQ(0x90015098u, anWords[1]);
  md5.Update("abc", 3);  // the final operation reset the object
  uint32_t anFirst[2], anSecond[2];
  md5.FinalHalves(anFirst, anSecond);
  EXPECT_EQ(0x3CD24FB0u, anFirst[0]);
  EXPECT_EQ(0x28E17F72u, anSecond[0]);
  EXPECT_EQ(0xD6963F7Du, anSecond[1]);
}

TEST(Md5, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
  std::string data;
  // 7 is odd, so the byte values repeat only after 256 steps and neighbouring 64-byte blocks
  // differ; a block skipped or hashed twice would change the digest.
  for (int i = 0; i < 300; ++i) data += char(i * 7 + 3);
  // The lengths around the padding boundaries, each fed at once and in
  // uneven pieces.
  for (size_t nLength : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 300u}) {
    SCOPED_TRACE(nLength);
    const CString whole = CMD5Checksum::HexDigestOfBuffer(data.data(), nLength);
    // 64 is the MD5 block size. Pieces of 63 and 65 bytes drift across the block ends, while 64
    // hits them exactly. The last piece is cut to what is left: 300 bytes in pieces of 65 end with
    // one of 40.
    for (size_t nPiece : {1u, 3u, 63u, 64u, 65u}) {
      CMD5Checksum md5;
      for (size_t nAt = 0; nAt < nLength; nAt += nPiece)
        md5.Update(data.data() + nAt, std::min(nPiece, nLength - nAt));
      EXPECT_STREQ(whole, md5.FinalHex()) << nPiece;
    }
  }
}

TEST(Md5, FilesHashLikeTheirBytes) {
  const fs::path dir = fs::temp_directory_path() / "md5_test_files";
  fs::create_directories(dir);
  std::string data;
  // The period of 251 does not divide 1024, so byte 1024 is 20 and not a repeat of byte 0.
  for (int i = 0; i < 1025; ++i) data += char(i % 251);
  for (size_t nLength : {0u, 1024u, 1025u}) {
    SCOPED_TRACE(nLength);
    const fs::path path = dir / ("f" + std::to_string(nLength));
    FILE* pFile = fopen(path.string().c_str(), "wb");
    ASSERT_NE(nullptr, pFile);
    fwrite(data.data(), 1, nLength, pFile);
    fclose(pFile);
    CString hex;
    ASSERT_TRUE(CMD5Checksum::HexDigestOfFileName(path.string().c_str(), hex));
    EXPECT_STREQ(CMD5Checksum::HexDigestOfBuffer(data.data(), nLength), hex);
  }
  // A failed call must leave the caller's string as it was, for a missing file and for a null file
  // alike.
  CString untouched = "same";
  EXPECT_FALSE(CMD5Checksum::HexDigestOfFileName((dir / "missing").string().c_str(), untouched));
  EXPECT_STREQ("same", untouched);
  EXPECT_FALSE(CMD5Checksum::HexDigestOfFile(nullptr, untouched));
  fs::remove_all(dir);
}

}  // namespace
