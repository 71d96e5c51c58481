// The zip reader: items by name and index, reading whole items, the checks
// of what an archive claims (CRC, length, size caps), the archive's folder
// of a file, copies, result texts and entry attributes and times.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include "skin/zip_archive.h"
#include "skin/zip_entry_info.h"
#include "skin/zip_file.h"
#include "zip_fixture.h"

namespace {

using skintest::MakeZip;
using skintest::TZipItem;

// Exercises the zip reader at two levels, CZipFile and the handle calls, along with the attribute
// and time conversions. Item and MakeZip build an archive in memory, ReadWhole or the handle calls
// read it back, and the results are compared with the source data. Where a real file is needed,
// TempPath and WriteFile put the bytes on disk and the test removes them at its end. Damage is
// made either through the override fields of TZipItem or by changing finished bytes.
// ZipGetLastResult holds only the calling thread's latest result, so it is read before another zip
// call replaces it.
TZipItem Item(const std::string& name, const std::string& data, bool bDeflate = false) {
  TZipItem item;
  item.name = name;
  item.data = data;
  item.bDeflate = bDeflate;
  return item;
}

// The i / 13 term shifts the 26-letter cycle, so neighbouring stretches differ; the text repeats
// after 338 characters and therefore deflates well. It depends on n alone, so a test can call it
// again for the expected value.
std::string Pattern(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += char('a' + (i * 7 + i / 13) % 26);
  return s;
}

// Reads an item the way the skin code does: size, buffer, read.
bool ReadWhole(CZipFile& zip, const char* pszName, std::string& out) {
  std::vector<unsigned char> bytes;
  if (!zip.ReadItemBytes(pszName, bytes)) return false;
  // out changes only after a successful read; a failed one leaves the text of the read before.
  out.assign(bytes.begin(), bytes.end());
  return true;
}

std::string TempPath(const char* pszName) {
  return (std::filesystem::temp_directory_path() / pszName).string();
}

void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  // The temporary stream is destroyed at the end of the statement, so the bytes are written out
  // before the test opens the path.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(ZipFile, ReadsStoredAndDeflatedItemsByTheirPathIgnoringCase) {
  const std::string big = Pattern(100000);
  const auto archive = MakeZip({Item("Skin.xml", "<skin/>"), Item("images/Button.PNG", big, true),
                                Item("empty.txt", ""), Item("deflated-empty", "", true)});
  CZipFile zip;
  ASSERT_TRUE(zip.OpenMemory(archive.data(), uint32_t(archive.size())));
  std::string text;
  EXPECT_TRUE(ReadWhole(zip, "skin.xml", text));
  EXPECT_EQ(text, "<skin/>");
  EXPECT_TRUE(ReadWhole(zip, "IMAGES/button.png", text));
  EXPECT_EQ(text, big);
  uint32_t nSize = 99;
  EXPECT_TRUE(zip.GetItemSize("empty.txt", nSize));
  EXPECT_EQ(nSize, 0u);
  EXPECT_TRUE(ReadWhole(zip, "empty.txt", text));
  EXPECT_TRUE(ReadWhole(zip, "deflated-empty", text));
  EXPECT_EQ(text, "");
  // "\" is not "/", and a name without its folder is another name.
  nSize = 7;
  EXPECT_FALSE(zip.GetItemSize("images\\button.png", nSize));
  EXPECT_FALSE(zip.GetItemSize("button.png", nSize));
  EXPECT_EQ(nSize, 7u);
}

TEST(ZipFile, ReadItemNeedsRoomForTheWholeItem) {
  const auto archive = MakeZip({Item("a.txt", "0123456789", true)});
  CZipFile zip;
  ASSERT_TRUE(zip.OpenMemory(archive.data(), uint32_t(archive.size())));
  char buffer[16];
  memset(buffer, '#', sizeof buffer);
  uint32_t nSize = 9;
  // nSize is the room on the way in and the item's size on the way out. With 9 for a 10-byte item
  // the call fails before writing: nSize stays 9 and the buffer keeps its filler.
  EXPECT_FALSE(zip.ReadItem("a.txt", buffer, nSize));
  EXPECT_EQ(nSize, 9u);
  EXPECT_EQ(std::string(buffer, 16), std::string(16, '#'));
  nSize = 10;
  EXPECT_TRUE(zip.ReadItem("a.txt", buffer, nSize));
  EXPECT_EQ(nSize, 10u);
  // The eleventh character is still filler: no terminator is added.
  EXPECT_EQ(std::string(buffer, 11), "0123456789#");
  // A larger buffer works too and still gets the item's size.
  nSize = 16;
  EXPECT_TRUE(zip.ReadItem("a.txt", buffer, nSize));
  EXPECT_EQ(nSize, 10u);
}

TEST(ZipFile, DamagedItemsFailToRead) {
  const std::string data = Pattern(5000);
  struct TCase {
    const char* pszWhat;
    TZipItem item;
  };
  std::vector<TCase> cases;
  // Two kinds of damage in both storage methods give four cases; the two after the loop make six.
  for (bool bDeflate : {false, true}) {
    TZipItem wrongCrc = Item("x", data, bDeflate);
    wrongCrc.nCrc = skintest::Crc32(data) ^ 1;
    cases.push_back({bDeflate ? "deflated, wrong CRC" : "stored, wrong CRC", wrongCrc});
    TZipItem longer = Item("x", data, bDeflate);
    // 5100 bytes are stated and 5000 come out. The stated CRC is the true one, so it is the length
    // that gives the damage away.
    longer.nUncompressedSize = int64_t(data.size()) + 100;
    cases.push_back({bDeflate ? "deflated, stated longer than it is" : "stored, stated longer", longer});
  }
  TZipItem truncatedStream = Item("x", data, true);
  truncatedStream.nCompressedSize = int64_t(skintest::Deflate(data).size() / 2);
  // Stated and written size shrink together, so the headers agree with the data present and only
  // the deflate stream ends too soon.
  truncatedStream.nWrittenData = truncatedStream.nCompressedSize;
  cases.push_back({"deflate stream cut in half", truncatedStream});
  TZipItem missingData = Item("x", data, false);
  missingData.nWrittenData = 100;  // the archive claims 5000 bytes but holds 100
  cases.push_back({"stored data missing", missingData});

  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pszWhat);
    const auto archive = MakeZip({c.item, Item("after", "ok")});
    CZipFile zip;
    ASSERT_TRUE(zip.OpenMemory(archive.data(), uint32_t(archive.size())));
    std::string text;
    // A wrong CRC shows only after the last byte, so the read has to fail even though every byte
    // arrived.
    EXPECT_FALSE(ReadWhole(zip, "x", text));
    // The archive stays usable for its other items.
    if (c.item.nWrittenData < 0) {
      EXPECT_TRUE(ReadWhole(zip, "after", text));
      EXPECT_EQ(text, "ok");
    }
  }
}

TEST(ZipFile, ItemSizesAreCapped) {
  TZipItem huge = Item("huge", "tiny", true);
  // Four real bytes are claimed to be 4,294,967,040, far above the default cap of 16,777,216.
  huge.nUncompressedSize = 0xFFFFFF00;
  const std::string big = Pattern(70000);
  const auto archive = MakeZip({huge, Item("big", big, true)});
  CZipFile zip;
  ASSERT_TRUE(zip.OpenMemory(archive.data(), uint32_t(archive.size())));
  EXPECT_EQ(zip.GetMaxItemSize(), 16u * 1024 * 1024);
  uint32_t nSize = 0;
  EXPECT_FALSE(zip.GetItemSize("huge", nSize));
  std::string text;
  EXPECT_FALSE(ReadWhole(zip, "huge", text));
  zip.SetMaxItemSize(65536);
  EXPECT_FALSE(zip.GetItemSize("big", nSize));
  // The cap is inclusive: 70000 bytes fail under 65536 and pass under exactly 70000.
  zip.SetMaxItemSize(70000);
  EXPECT_TRUE(ReadWhole(zip, "big", text));
  // With the cap lifted the claim passes the size test, but the item still
  // fails to read: its data ends long before the stated size.
  zip.SetMaxItemSize(0xFFFFFFFF);
  // GetItemSize hands out what the archive states, here 0xFFFFFF00 under a cap of 0xFFFFFFFF, not
  // what the item holds.
  EXPECT_TRUE(zip.GetItemSize("huge", nSize));
  EXPECT_EQ(nSize, 0xFFFFFF00u);
}

TEST(ZipFile, OpensFilesAndRefusesWhatIsNoArchive) {
  const auto archive = MakeZip({Item("dir/skin.xml", "<skin version='2'/>", true)});
  const std::string path = TempPath("phonaro-zip-test.skin");
  WriteFile(path, archive);
  CZipFile zip;
  ASSERT_TRUE(zip.Open(path.c_str()));
  EXPECT_STREQ(zip.GetPath().GetString(), path.c_str());
  std::string text;
  EXPECT_TRUE(ReadWhole(zip, "DIR/SKIN.XML", text));
  EXPECT_EQ(text, "<skin version='2'/>");

  // Opening anything else closes first and leaves the object closed.
  EXPECT_FALSE(zip.Open((path + ".missing").c_str()));
  EXPECT_FALSE(zip.IsOpen());
  EXPECT_TRUE(zip.GetPath().IsEmpty());
  const char kNotZip[] = "this is not a zip archive at all, but it is long enough to be searched";
  EXPECT_FALSE(zip.OpenMemory(kNotZip, sizeof kNotZip));
  EXPECT_FALSE(zip.IsOpen());
  // The block can be opened as a source but holds no end record, which is reported as eZipNoFile.
  EXPECT_EQ(ZipGetLastResult(), uint32_t(eZipNoFile));
  // The archive cut short loses its directory.
  std::vector<unsigned char> cut(archive.begin(), archive.end() - 10);
  // Ten bytes fewer leave 12 of the 22-byte end record: directory size, directory offset and
  // comment length are gone.
  EXPECT_FALSE(zip.OpenMemory(cut.data(), uint32_t(cut.size())));
  EXPECT_FALSE(zip.OpenMemory(archive.data(), 0));
  std::filesystem::remove(path);
}

// An archive read through a file the caller holds open, from where the file
// stands: here behind 100 bytes of something else. The file stays open and
// the caller's after the archive is closed.
TEST(ZipHandleApi, OpensAnArchiveFromAnOpenFileWhereItStands) {
  const auto archive = MakeZip({Item("a.txt", "alpha"), Item("dir/b.bin", Pattern(5000), true)});
  std::vector<unsigned char> bytes(100, 'P');
  bytes.insert(bytes.end(), archive.begin(), archive.end());
  bytes.insert(bytes.end(), {'t', 'a', 'i', 'l'});  // minizip finds the end record before it
  const std::string path = TempPath("phonaro-zip-handle-test.bin");
  WriteFile(path, bytes);
  FILE* pFile = fopen(path.c_str(), "rb");
  ASSERT_NE(pFile, nullptr);
  // The position at the time of the open call is where the archive is taken to begin; Open also
  // returns to it before its count check.
  ASSERT_EQ(0, fseek(pFile, 100, SEEK_SET));
  ZipHandle* hZip = ZipOpenHandle(pFile, nullptr);
  ASSERT_NE(hZip, nullptr) << ZipGetLastResult();
  ZipEntryInfo entry;
  EXPECT_EQ(ZipGetEntry(hZip, -1, &entry), uint32_t(eZipOk));
  EXPECT_EQ(entry.nIndex, 2);
  int32_t nIndex = -1;
  ASSERT_EQ(ZipFindEntry(hZip, "DIR/B.BIN", true, &nIndex, &entry), uint32_t(eZipOk));
  std::string data(entry.nUncompressedSize, '\0');
  // The result is eZipMore although the buffer took all 5000 bytes: the end is noticed only by a
  // further call, which this test does not make.
  EXPECT_EQ(ZipExtractToMemory(hZip, nIndex, &data[0], uint32_t(data.size())), uint32_t(eZipMore));
  EXPECT_EQ(data, Pattern(5000));
  char acAlpha[5] = {};
  // Asking for item 0 closes the unfinished item 1 and goes back to the start of the directory.
  EXPECT_EQ(ZipExtractToMemory(hZip, 0, acAlpha, 5), uint32_t(eZipMore));
  EXPECT_EQ(std::string(acAlpha, 5), "alpha");
  EXPECT_EQ(ZipClose(hZip), uint32_t(eZipOk));
  // Still open: it reads from its start again.
  ASSERT_EQ(0, fseek(pFile, 0, SEEK_SET));
  EXPECT_EQ('P', fgetc(pFile));
  fclose(pFile);
  std::filesystem::remove(path);

  // A file that cannot seek (a pipe) is refused before anything is read.
  int anPipe[2];
#ifdef _WIN32
  ASSERT_EQ(0, _pipe(anPipe, 4096, _O_BINARY));
  FILE* pPipe = _fdopen(anPipe[0], "rb");
#else
  ASSERT_EQ(0, pipe(anPipe));
  // The FILE takes over the read end, so fclose closes it; the write end needs its own close
  // below.
  FILE* pPipe = fdopen(anPipe[0], "rb");
#endif
  ASSERT_NE(pPipe, nullptr);
  EXPECT_EQ(ZipOpenHandle(pPipe, nullptr), nullptr);
  EXPECT_EQ(ZipGetLastResult(), uint32_t(eZipSeek));
  fclose(pPipe);
#ifdef _WIN32
  _close(anPipe[1]);
#else
  close(anPipe[1]);
#endif

  EXPECT_EQ(ZipOpenHandle(nullptr, nullptr), nullptr);
  EXPECT_EQ(ZipGetLastResult(), uint32_t(eZipArgs));
}

TEST(ZipHandleApi, AnEntryCountThatDoesNotMatchTheDirectoryIsRefused) {
  // More than 65,535 entries without the 64-bit end record: the 16-bit
  // count wraps to 1 and would list one entry of 65,537.
  std::vector<TZipItem> items;
  for (int i = 0; i < 65537; ++i) items.push_back(Item("e" + std::to_string(i), ""));
  const auto big = MakeZip(items);
  // The count stands at offset 10 of the 22-byte end record, so its low byte is 12 from the end.
  // The check confirms that the fixture let it wrap.
  ASSERT_EQ(1, big[big.size() - 12]);
  EXPECT_EQ(ZipOpenMemory(big.data(), uint32_t(big.size()), nullptr), nullptr);
  EXPECT_EQ(ZipGetLastResult(), uint32_t(eZipCorrupt));

  // A small archive whose end record claims fewer entries than it holds.
  auto small = MakeZip({Item("one", "1"), Item("two", "2"), Item("three", "3")});
  // The untouched archive must open first, so that the later refusal can be put down to the
  // changed counts. The handle is closed before its bytes are altered.
  ZipHandle* hZip = ZipOpenMemory(small.data(), uint32_t(small.size()), nullptr);
  ASSERT_NE(hZip, nullptr);
  ZipClose(hZip);
  // Both counts change together, because minizip itself refuses an archive whose two counts
  // differ. The directory walk then finds 3 headers against a stated 2.
  small[small.size() - 12] = 2;  // entries in all
  small[small.size() - 14] = 2;  // entries on this disk
  EXPECT_EQ(ZipOpenMemory(small.data(), uint32_t(small.size()), nullptr), nullptr);
}

TEST(ZipFile, CopiesReadIndependently) {
  const auto archive = MakeZip({Item("a", "alpha"), Item("b", "beta", true)});
  CZipFile original;
  CZipFile copy;
  ASSERT_TRUE(original.OpenMemory(archive.data(), uint32_t(archive.size())));
  ASSERT_TRUE(copy.OpenCopy(original));
  // Closing the source first shows that the copy has a reader of its own; further down the copy is
  // closed and the original goes on reading.
  original.Close();
  std::string text;
  EXPECT_TRUE(ReadWhole(copy, "b", text));
  EXPECT_EQ(text, "beta");
  // The copy of a closed object fails and closes this one.
  EXPECT_FALSE(copy.OpenCopy(original));
  EXPECT_FALSE(copy.IsOpen());

  const std::string path = TempPath("phonaro-zip-copy.zip");
  WriteFile(path, archive);
  ASSERT_TRUE(original.Open(path.c_str()));
  ASSERT_TRUE(copy.OpenCopy(original));
  EXPECT_STREQ(copy.GetPath().GetString(), path.c_str());
  copy.Close();
  EXPECT_TRUE(ReadWhole(original, "a", text));
  EXPECT_EQ(text, "alpha");
  original.Close();
  std::filesystem::remove(path);
}

TEST(ZipFile, FindsTheFolderOfAFileName) {
  char szFolder[260];
  // The folder is returned with its separator, the match ignores case and covers the whole last
  // part of the name, and the first match in archive order wins. Both slashes separate here,
  // unlike in an item lookup.
  const struct {
    std::vector<std::string> names;
    bool bFound;
    const char* pszFolder;
  } aCases[] = {
      {{"Skin.xml", "a.png"}, true, ""},
      {{"readme.txt", "myskin/Skin.XML", "myskin/a.png"}, true, "myskin/"},
      {{"first/skin.xml", "second/skin.xml"}, true, "first/"},
      {{"skin.xml.bak", "xskin.xml", "skin.xmlx"}, false, ""},
      {{"a/b\\skin.xml"}, true, "a/b\\"},
  };
  for (const auto& c : aCases) {
    std::vector<TZipItem> items;
    for (const auto& name : c.names) items.push_back(Item(name, "x"));
    const auto archive = MakeZip(items);
    CZipFile zip;
    ASSERT_TRUE(zip.OpenMemory(archive.data(), uint32_t(archive.size())));
    // Overwrites the answer of the case before, which could otherwise pass for this one.
    strcpy(szFolder, "untouched");
    EXPECT_EQ(zip.FindFolderOf("skin.xml", szFolder, sizeof szFolder), c.bFound) << c.names[0];
    if (c.bFound) {
      EXPECT_STREQ(szFolder, c.pszFolder);
    }
  }
  const auto archive = MakeZip({Item("myskin/skin.xml", "x")});
  CZipFile zip;
  ASSERT_TRUE(zip.OpenMemory(archive.data(), uint32_t(archive.size())));
  EXPECT_FALSE(zip.FindFolderOf("skin.xml", szFolder, 7));  // "myskin/" needs 8 bytes
  EXPECT_TRUE(zip.FindFolderOf("skin.xml", szFolder, 8));
  zip.Close();
  EXPECT_FALSE(zip.FindFolderOf("skin.xml", szFolder, sizeof szFolder));
}

TEST(ZipHandleApi, EntriesByIndexAndName) {
  const auto archive = MakeZip({Item("one", "1"), Item("Two", "22", true), Item("three", "333")});
  ZipHandle* hZip = ZipOpenMemory(archive.data(), uint32_t(archive.size()), nullptr);
  ASSERT_NE(hZip, nullptr);
  ZipEntryInfo entry;
  EXPECT_EQ(ZipGetEntry(hZip, -1, &entry), uint32_t(eZipOk));
  EXPECT_EQ(entry.nIndex, 3);
  EXPECT_EQ(ZipGetEntry(hZip, 3, &entry), uint32_t(eZipArgs));
  EXPECT_EQ(ZipGetEntry(hZip, -2, &entry), uint32_t(eZipArgs));
  // Backwards and forwards through the directory.
  for (int32_t i : {2, 0, 1, 1, 2}) {
    // Going from 2 to 0 restarts the walk, and the repeated 1 is answered from the cached entry.
    ASSERT_EQ(ZipGetEntry(hZip, i, &entry), uint32_t(eZipOk));
    EXPECT_EQ(entry.nIndex, i);
  }
  EXPECT_STREQ(entry.szName, "three");
  int32_t nIndex = 99;
  EXPECT_EQ(ZipFindEntry(hZip, "TWO", true, &nIndex, &entry), uint32_t(eZipOk));
  EXPECT_EQ(nIndex, 1);
  EXPECT_EQ(entry.nUncompressedSize, 2u);
  // A miss resets both outputs to -1, so values of the earlier hit cannot linger.
  EXPECT_EQ(ZipFindEntry(hZip, "TWO", false, &nIndex, &entry), uint32_t(eZipNotFound));
  EXPECT_EQ(nIndex, -1);
  EXPECT_EQ(entry.nIndex, -1);
  EXPECT_EQ(ZipFindEntry(hZip, std::string(300, 'x').c_str(), true, nullptr, nullptr), uint32_t(eZipNotFound));

  // Streaming in pieces: more while bytes come, success once the end is checked.
  char buffer[2];
  uint32_t nWritten = 0;
  // The item has 3 bytes, so a buffer of two receives 2, then 1, then 0.
  EXPECT_EQ(ZipExtractToMemory(hZip, 2, buffer, 2, &nWritten), uint32_t(eZipMore));
  EXPECT_EQ(nWritten, 2u);
  EXPECT_EQ(ZipExtractToMemory(hZip, 2, buffer, 2, &nWritten), uint32_t(eZipMore));
  EXPECT_EQ(nWritten, 1u);
  EXPECT_EQ(buffer[0], '3');
  EXPECT_EQ(ZipExtractToMemory(hZip, 2, buffer, 2, &nWritten), uint32_t(eZipOk));
  EXPECT_EQ(nWritten, 0u);
  EXPECT_EQ(ZipExtractToMemory(hZip, 7, buffer, 2), uint32_t(eZipArgs));

  // The kind is tested before pReader, so a null reader is enough for this handle.
  ZipHandle writer = {2, nullptr};
  EXPECT_EQ(ZipGetEntry(&writer, 0, &entry), uint32_t(eZipMixed));
  EXPECT_EQ(ZipGetEntry(nullptr, 0, &entry), uint32_t(eZipArgs));
  EXPECT_FALSE(ZipIsReaderHandle(&writer));
  EXPECT_TRUE(ZipIsReaderHandle(nullptr));
  EXPECT_TRUE(ZipIsReaderHandle(hZip));
  EXPECT_EQ(ZipClose(hZip), uint32_t(eZipOk));
}

TEST(ZipHandleApi, ResultTextsAndTheLastResultOfEachThread) {
  char szText[5];
  // The return value is the length of the full text, 29 characters, while the buffer of 5 holds
  // four of them and the terminator.
  EXPECT_EQ(ZipResultText(eZipNotFound, szText, sizeof szText), 29u);
  EXPECT_STREQ(szText, "File");
  // An unknown code gets a text of 23 characters; without a buffer only its length is asked for.
  EXPECT_EQ(ZipResultText(0x12300, nullptr, 0), 23u);
  char szLong[64];
  EXPECT_EQ(ZipResultText(eZipCorrupt, szLong, sizeof szLong), strlen("Zipfile is corrupt or not a zipfile"));
  EXPECT_STREQ(szLong, "Zipfile is corrupt or not a zipfile");

  ZipGetEntry(nullptr, 0, nullptr);
  EXPECT_EQ(ZipGetLastResult(), uint32_t(eZipArgs));
  uint32_t nOtherThread = 0;
  // The failing open in the other thread must not replace the eZipArgs stored here. Joining the
  // thread first makes nOtherThread ready to read.
  std::thread other([&] {
    ZipOpenFile("/no/such/archive.zip", nullptr);
    nOtherThread = ZipGetLastResult();
  });
  other.join();
  EXPECT_EQ(nOtherThread, uint32_t(eZipNoFile));
  EXPECT_EQ(ZipGetLastResult(), uint32_t(eZipArgs));
  // eZipRecent stands for the calling thread's last result, which fetching a text does not change.
  ZipResultText(eZipRecent, szLong, sizeof szLong);
  EXPECT_STREQ(szLong, "Caller: faulty arguments");
}

TEST(ZipEntryInfoTest, AttributesFromTheHostSystem) {
  EXPECT_EQ(ZipAttributesFromExternal(0x81A40000u, 3), kZipAttrArchive);  // -rw-r--r--
  // With Unix as host the upper 16 bits hold the file mode: 0x8124 is octal 100444, which has no
  // owner write bit, hence read-only.
  EXPECT_EQ(ZipAttributesFromExternal(0x81240000u, 3), kZipAttrArchive | kZipAttrReadOnly);  // -r--r--r--
  EXPECT_EQ(ZipAttributesFromExternal(0x41ED0010u, 3), kZipAttrArchive | kZipAttrDirectory);  // drwxr-xr-x
  // Host 0 has its low byte read as DOS bits: 0x27 is 0x20 + 0x04 + 0x02 + 0x01, one for each flag
  // expected.
  EXPECT_EQ(ZipAttributesFromExternal(0x27, 0), kZipAttrReadOnly | kZipAttrHidden | kZipAttrSystem | kZipAttrArchive);
  EXPECT_EQ(ZipAttributesFromExternal(0x10, 11), kZipAttrDirectory);
}

TEST(ZipEntryInfoTest, TimesFromTheDirectoryAndTheExtendedTimestamp) {
  // A first block of 300 bytes that is not "UT" is skipped whole.
  std::string extra = std::string("XY") + char(300 & 0xFF) + char(300 >> 8) + std::string(300, 'U');
  // The two times differ from each other and from the item's DOS date, so each result shows where
  // it came from.
  const int32_t nModify = 1700000000;
  const int32_t nAccess = 1600000000;
  std::string ut = "UT";
  // Nine bytes follow: one of flags and two times of four.
  ut += char(9);
  ut += char(0);
  ut += char(3);  // modification and access present
  for (int32_t n : {nModify, nAccess})
    for (int i = 0; i < 4; ++i) ut += char((uint32_t(n) >> (8 * i)) & 0xFF);
  // The timestamp comes after a block whose length, 300 or 0x012C, needs both of its bytes:
  // reading the low one alone would skip 44 and land among the U's.
  extra += ut;
  TZipItem item = Item("t", "x");
  item.extra = extra;
  const auto archive = MakeZip({item, Item("plain", "y")});
  ZipHandle* hZip = ZipOpenMemory(archive.data(), uint32_t(archive.size()), nullptr);
  ASSERT_NE(hZip, nullptr);
  ZipEntryInfo entry;
  ASSERT_EQ(ZipGetEntry(hZip, 0, &entry), uint32_t(eZipOk));
  EXPECT_EQ(entry.nModifyTime, ZipFileTimeFromUnix(nModify));
  EXPECT_EQ(entry.nAccessTime, ZipFileTimeFromUnix(nAccess));
  const uint64_t nDos = ZipFileTimeFromLocal(2025, 1, 1, 12, 0, 0);
  EXPECT_NE(nDos, 0u);
  // No creation flag is set, so this time stays the directory's.
  EXPECT_EQ(entry.nCreationTime, nDos);
  ASSERT_EQ(ZipGetEntry(hZip, 1, &entry), uint32_t(eZipOk));
  EXPECT_EQ(entry.nModifyTime, nDos);
  EXPECT_EQ(entry.nAccessTime, nDos);
  ZipClose(hZip);

  // A time whose bytes would lie beyond the field is not read.
  const unsigned char kShort[] = {'U', 'T', 5, 0, 1, 1, 2, 3};
  uint64_t nModifyOut = 7;
  uint64_t nAccessOut = 7;
  uint64_t nCreationOut = 7;
  ZipApplyExtendedTimestamp(kShort, sizeof kShort, nModifyOut, nAccessOut, nCreationOut);
  EXPECT_EQ(nModifyOut, 7u);
  // The Unix epoch lies 11,644,473,600 seconds after the start of 1601, counted here in units of
  // 100 nanoseconds.
  EXPECT_EQ(ZipFileTimeFromUnix(0), 116444736000000000ULL);
}

}  // namespace
