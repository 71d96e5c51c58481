// CZipFile: one zip archive opened from a path or from a memory block, with
// its items read whole by their path in the archive. Skins and the live
// update read their archives through it.
//
// Items larger than the object's item-size cap (16 MiB unless set
// otherwise) are refused, whatever size the archive claims; an item is
// read whole only when its data is as long as stated and its CRC-32 is
// right. Failures are results (false); nothing is shown or logged.
#pragma once

#include <cstdint>
#include <vector>

#include "afx/afxstr.h"

struct ZipHandle;

class CZipFile {
 public:
  static constexpr uint32_t kDefaultMaxItemSize = 16u * 1024 * 1024;

  CZipFile() = default;
  ~CZipFile() { Close(); }
  CZipFile(const CZipFile&) = delete;
  CZipFile& operator=(const CZipFile&) = delete;

  // Each open closes first; on failure the object stays closed with an
  // empty path.
  bool Open(const char* pszPath);
  // The block is used in place: the caller keeps it alive and unchanged
  // until the archive is closed.
  bool OpenMemory(const void* pBlock, uint32_t nLength);
  // Opens the same block or path as the other, which must be open; the two
  // then read independently. False leaves this object closed.
  bool OpenCopy(const CZipFile& other);
  void Close();
  bool IsOpen() const { return m_hZip != nullptr; }

  // Items are named by their full path in the archive, ignoring the case of
  // the letters A-Z ("/" and "\" stay different).
  // The uncompressed size; false (size untouched) when unknown or too large.
  bool GetItemSize(const char* pszName, uint32_t& nSize);
  // nSize gives the buffer's capacity; on success it becomes the item's
  // size. False, with buffer and size untouched, when the capacity is too
  // small; false also for a damaged item (its bytes are then undefined).
  // No terminating zero is added.
  bool ReadItem(const char* pszName, void* pBuffer, uint32_t& nSize);
  // The item read into a new vector; false when it cannot be read or no
  // memory is left for it.
  bool ReadItemBytes(const char* pszName, std::vector<unsigned char>& bytes);
  // The folder part, with its trailing separator, of the first item whose
  // file name (with extension) is the given one ignoring case; empty for an
  // item at the top. False when closed, when no item matches or when the
  // folder does not fit the buffer (nFolderSize bytes, zero included).
  bool FindFolderOf(const char* pszFileName, char* pszFolder, uint32_t nFolderSize);

  void SetMaxItemSize(uint32_t nBytes) { m_nMaxItemSize = nBytes; }
  uint32_t GetMaxItemSize() const { return m_nMaxItemSize; }
  const CString& GetPath() const { return m_strPath; }
  const void* GetBlock() const { return m_pBlock; }
  uint32_t GetBlockLength() const { return m_nBlockLength; }

 private:
  bool FindItem(const char* pszName, int32_t& nIndex, uint32_t& nSize);

  ZipHandle* m_hZip = nullptr;
  CString m_strPath;
  const void* m_pBlock = nullptr;
  uint32_t m_nBlockLength = 0;
  uint32_t m_nMaxItemSize = kDefaultMaxItemSize;
};
