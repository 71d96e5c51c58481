// The system's md5sum as a peer: random files of many lengths hash alike.
#include <gtest/gtest.h>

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

}  // namespace
