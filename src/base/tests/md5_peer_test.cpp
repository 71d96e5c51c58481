// The system's md5sum as a peer: random files of many lengths hash alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "base/md5.h"

namespace {

namespace fs = std::filesystem;

std::string SystemMd5(const fs::path& path) {
  const std::string command = "md5sum '" + path.string() + "'";
  FILE* pPipe = popen(command.c_str(), "r");
  if (!pPipe) return "";
  char szLine[256] = {};
  const bool bRead = fgets(szLine, sizeof szLine, pPipe) != nullptr;
  pclose(pPipe);
  return bRead ? std::string(szLine).substr(0, 32) : "";
}

TEST(Md5Peer, AgreesWithMd5sum) {
  const fs::path path = fs::temp_directory_path() / ("md5_peer_" + std::to_string(getpid()));
  std::mt19937 random(12345);
  for (size_t nLength : {0u, 1u, 55u, 56u, 64u, 1000u, 1023u, 4096u, 100000u, 1234567u}) {
    SCOPED_TRACE(nLength);
    std::string data(nLength, '\0');
    for (char& ch : data) ch = char(random());
    FILE* pFile = fopen(path.string().c_str(), "wb");
    ASSERT_NE(nullptr, pFile);
    fwrite(data.data(), 1, data.size(), pFile);
    fclose(pFile);
    CString hex;
    ASSERT_TRUE(CMD5Checksum::HexDigestOfFileName(path.string().c_str(), hex));
    const std::string expected = SystemMd5(path);
    ASSERT_EQ(32u, expected.size());
    EXPECT_EQ(expected, std::string(hex));
  }
  fs::remove(path);
}

// Past 512 MiB the message length in bits no longer fits 32 bits: the
// count's low word carries into its high word. The stream goes to md5sum
// through a pipe as it is hashed.
TEST(Md5Peer, AgreesBeyondFourGigabits) {
  const fs::path out = fs::temp_directory_path() / ("md5_peer_long_" + std::to_string(getpid()));
  const std::string command = "md5sum > '" + out.string() + "'";
  FILE* pPipe = popen(command.c_str(), "w");
  ASSERT_NE(nullptr, pPipe);
  std::mt19937 random(777);
  std::string chunk(1 << 20, '\0');
  for (char& ch : chunk) ch = char(random());
  const size_t nTotal = (size_t(512) << 20) + (size_t(1) << 20) + 13;
  CMD5Checksum md5;
  for (size_t nDone = 0, nChunk = 0; nDone < nTotal; ++nChunk) {
    const size_t nPart = std::min(chunk.size() - nChunk % 7, nTotal - nDone);  // odd sizes cross blocks
    chunk[0] = char(nChunk);
    md5.Update(chunk.data(), nPart);
    ASSERT_EQ(nPart, fwrite(chunk.data(), 1, nPart, pPipe));
    nDone += nPart;
  }
  ASSERT_EQ(0, pclose(pPipe));
  FILE* pFile = fopen(out.string().c_str(), "r");
  ASSERT_NE(nullptr, pFile);
  char szLine[256] = {};
  ASSERT_NE(nullptr, fgets(szLine, sizeof szLine, pFile));
  fclose(pFile);
  fs::remove(out);
  EXPECT_EQ(std::string(szLine).substr(0, 32), std::string(md5.FinalHex()));
}

}  // namespace
