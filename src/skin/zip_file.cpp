// CZipFile over the zip handle API.
#include "skin/zip_file.h"

#include <cctype>
#include <cstring>
#include <new>

#include "skin/zip_archive.h"

namespace {

// The parts of a stored path: folder (with its trailing separator) and file
// name with extension; false when a part is longer than the system's path
// functions allow (a drive of 2, the others of 255 characters).
bool SplitItemPath(const char* pszPath, std::string& folder, std::string& fileName) {
  // A drive prefix is skipped and does not appear in the folder: "C:skins/a.png" gives "skins/"
  // and "a.png". Without a separator the folder is empty.
  const char* p = pszPath;
  if (p[0] && p[1] == ':') p += 2;
  const char* pLastSeparator = nullptr;
  for (const char* q = p; *q; ++q)
    if (*q == '/' || *q == '\\') pLastSeparator = q;
  const char* pName = pLastSeparator ? pLastSeparator + 1 : p;
  folder.assign(p, size_t(pName - p));
  fileName = pName;
  // The last dot starts the extension, and the dot counts as part of it: "a.tar.gz" has a base of
  // 5 characters and an extension of 3.
  const char* pDot = strrchr(pName, '.');
  const size_t nBase = pDot ? size_t(pDot - pName) : fileName.size();
  const size_t nExtension = fileName.size() - nBase;
  return folder.size() <= 255 && nBase <= 255 && nExtension <= 255;
}

bool EqualIgnoringCase(const std::string& a, const char* b) {
  const size_t n = strlen(b);
  if (a.size() != n) return false;
  // tolower is defined for unsigned char values and EOF, so a negative char has to be converted
  // before the call.
  for (size_t i = 0; i < n; ++i)
    if (tolower((unsigned char)a[i]) != tolower((unsigned char)b[i])) return false;
  return true;
}

}  // namespace

bool CZipFile::Open(const char* pszPath) {
  Close();
  if (!pszPath) return false;
  m_hZip = ZipOpenFile(pszPath, nullptr);
  if (!m_hZip) return false;
  // The path is stored after the open has succeeded, which keeps it empty on failure. OpenCopy
  // relies on it to open the same file again.
  m_strPath = pszPath;
  return true;
}

bool CZipFile::OpenMemory(const void* pBlock, uint32_t nLength) {
  Close();
  m_hZip = ZipOpenMemory(pBlock, nLength, nullptr);
  if (!m_hZip) return false;
  // Pointer and length are borrowed, not copied; they are remembered so that OpenCopy can open a
  // second reader on the same block.
  m_pBlock = pBlock;
  m_nBlockLength = nLength;
  return true;
}

bool CZipFile::OpenCopy(const CZipFile& other) {
  Close();
  // Close has already run, so an object passed to itself is found closed here and the call fails.
  if (!other.IsOpen()) return false;
  // The cap is taken over before the open and Close does not reset it, so it stays changed even if
  // the open fails.
  m_nMaxItemSize = other.m_nMaxItemSize;
  if (other.m_pBlock) return OpenMemory(other.m_pBlock, other.m_nBlockLength);
  if (!other.m_strPath.IsEmpty()) return Open(other.m_strPath.GetString());
  return false;
}

void CZipFile::Close() {
  if (m_hZip) ZipClose(m_hZip);
  m_hZip = nullptr;
  m_pBlock = nullptr;
  m_nBlockLength = 0;
  m_strPath.Empty();
}

bool CZipFile::FindItem(const char* pszName, int32_t& nIndex, uint32_t& nSize) {
  if (!m_hZip || !pszName) return false;
  ZipEntryInfo entry;
  if (ZipFindEntry(m_hZip, pszName, true, &nIndex, &entry) != eZipOk) return false;
  // Sizes that do not fit 32 bits arrive as 0xFFFFFFFF and so exceed every smaller cap. nIndex may
  // already be set when this returns false, but nSize is still untouched.
  if (entry.nUncompressedSize > m_nMaxItemSize) return false;
  nSize = entry.nUncompressedSize;
  return true;
}

bool CZipFile::GetItemSize(const char* pszName, uint32_t& nSize) {
  int32_t nIndex = -1;
  uint32_t nItemSize = 0;
  if (!FindItem(pszName, nIndex, nItemSize)) return false;
  nSize = nItemSize;
  return true;
}

bool CZipFile::ReadItem(const char* pszName, void* pBuffer, uint32_t& nSize) {
  int32_t nIndex = -1;
  uint32_t nItemSize = 0;
  if (!FindItem(pszName, nIndex, nItemSize) || nSize < nItemSize) return false;
  // A null buffer is accepted for an empty item, because the data pointer of an empty vector may
  // be null.
  if (!pBuffer && nItemSize > 0) return false;
  // Unzip to the stated size, then once more to reach the end, where the
  // reader checks the length and the CRC of what came out.
  uint32_t nDone = 0;
  // Each call continues where the last one stopped. If 6000 of 10000 bytes came first, the next
  // call writes at offset 6000 and has room for 4000.
  while (nDone < nItemSize) {
    uint32_t nWritten = 0;
    const uint32_t nResult =
        ZipExtractToMemory(m_hZip, nIndex, static_cast<char*>(pBuffer) + nDone, nItemSize - nDone, &nWritten);
    if (nResult != eZipMore) return false;  // ended short, or failed
    nDone += nWritten;
  }
  // The spare byte gives the reader room to show data beyond the stated size: it then answers
  // eZipMore and the item is refused. For an empty item this is the sole extraction call.
  unsigned char byteBeyond = 0;
  if (ZipExtractToMemory(m_hZip, nIndex, &byteBeyond, 1) != eZipOk) return false;
  nSize = nItemSize;
  return true;
}

bool CZipFile::ReadItemBytes(const char* pszName, std::vector<unsigned char>& bytes) {
  uint32_t nSize = 0;
  // The size cap is applied here, before memory is reserved for the size the archive claims. A
  // failure at this point leaves the vector as it was, while the later ones empty it.
  if (!GetItemSize(pszName, nSize)) return false;
  try {
    bytes.resize(nSize);
  } catch (const std::bad_alloc&) {
    bytes.clear();
    return false;
  }
  if (!ReadItem(pszName, bytes.data(), nSize)) {
    bytes.clear();
    return false;
  }
  return true;
}

bool CZipFile::FindFolderOf(const char* pszFileName, char* pszFolder, uint32_t nFolderSize) {
  if (!m_hZip || !pszFileName) return false;
  ZipEntryInfo entry;
  // The index runs upward until ZipGetEntry refuses it, so the lowest matching index wins.
  for (int32_t i = 0; ZipGetEntry(m_hZip, i, &entry) == eZipOk; ++i) {
    std::string folder;
    std::string fileName;
    // An item whose path parts are too long is passed over and does not end the search.
    if (!SplitItemPath(entry.szName, folder, fileName) || !EqualIgnoringCase(fileName, pszFileName)) continue;
    // The first match decides: if its folder does not fit, later matches are not tried. "skin/"
    // needs 6 bytes with its zero.
    if (!pszFolder || folder.size() + 1 > nFolderSize) return false;
    memcpy(pszFolder, folder.c_str(), folder.size() + 1);
    return true;
  }
  return false;
}
