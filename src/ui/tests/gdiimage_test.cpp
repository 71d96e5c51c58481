// CGdiImage as the data of a keyed table: pictures are shared on copy and
// released with their records.
#include "ui/gdiimage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tables/tableinstances.h"

namespace {

// A 24-bit BMP file of the given size, all pixels one colour.
std::vector<unsigned char> MakeBmp(int nWidth, int nHeight) {
  const int nStride = (nWidth * 3 + 3) / 4 * 4;
  BITMAPFILEHEADER file = {};
  BITMAPINFOHEADER info = {};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = DWORD(file.bfOffBits + nStride * nHeight);
  info.biSize = sizeof info;
  info.biWidth = nWidth;
  info.biHeight = nHeight;
  info.biPlanes = 1;
  info.biBitCount = 24;
  std::vector<unsigned char> bytes(file.bfSize, 0x80);
  std::memcpy(bytes.data(), &file, sizeof file);
  std::memcpy(bytes.data() + sizeof file, &info, sizeof info);
  return bytes;
}

TEST(GdiImage, SharesAPictureOnAssignAndKeepsItUntilTheLastRelease) {
  CGdiImage empty;
  EXPECT_FALSE(empty.IsLoaded());
  EXPECT_EQ(0u, empty.GetWidth());

  const std::vector<unsigned char> bmp = MakeBmp(3, 2);
  CGdiImage* pFirst = new CGdiImage;
  ASSERT_TRUE(pFirst->LoadFromMemory(bmp.data(), int(bmp.size())));
  CGdiImage second;
  second.Assign(*pFirst);
  delete pFirst;  // the second holds its own clone and a share of the bytes
  ASSERT_TRUE(second.IsLoaded());
  EXPECT_EQ(3u, second.GetWidth());
  EXPECT_EQ(2u, second.GetHeight());
  CGdiImage third(second);
  second.Release();
  EXPECT_FALSE(second.IsLoaded());
  EXPECT_EQ(2u, third.GetHeight());
  second.Assign(empty);
  EXPECT_FALSE(second.IsLoaded());

  const unsigned char junk[16] = {1, 2, 3};
  EXPECT_FALSE(second.LoadFromMemory(junk, sizeof junk));
  EXPECT_FALSE(second.IsLoaded());
}

// The options list's images: entries 0, 1, 2 ... for as long as they hold a
// picture; a key inserted again takes the new picture.
TEST(GdiImage, OptionsListImageTable) {
  std::vector<CGdiImage> images(4);
  for (int i = 0; i < 3; ++i) {
    const std::vector<unsigned char> bmp = MakeBmp(i + 1, 1);
    ASSERT_TRUE(images[size_t(i)].LoadFromMemory(bmp.data(), int(bmp.size())));
  }
  Zel::Tables::COptionsImageTable table;
  for (int i = 0; images[size_t(i)].IsLoaded(); ++i) ASSERT_EQ(1, table.AddTail(i, images[size_t(i)]));
  EXPECT_EQ(3, table.GetCount());
  images.clear();  // the table's records hold their own pictures

  CGdiImage found;
  ASSERT_EQ(1, table.Find(2, found));
  EXPECT_EQ(3u, found.GetWidth());
  ASSERT_EQ(1, table.AddTail(2, CGdiImage()));  // replaces the picture of key 2
  ASSERT_EQ(1, table.Find(2, found));
  EXPECT_FALSE(found.IsLoaded());
  ASSERT_EQ(1, table.Find(0, found));
  EXPECT_EQ(1u, found.GetWidth());
  table.RemoveAll();
  EXPECT_EQ(0, table.Find(0, found));
  EXPECT_TRUE(found.IsLoaded());  // a failed find leaves the caller's picture alone
}

}  // namespace
