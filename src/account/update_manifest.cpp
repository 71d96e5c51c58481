/*
 * Turns the manifest text into a list of files and holds an update's entries against it.
 * ParseUpdateManifest must run first, since both checks search the list it fills.
 * CheckUpdateIsListed needs just names and kinds, so it can run before a download;
 * CheckUpdateAgainstManifest repeats it and then compares sizes and digests of the downloaded
 * files. Each of the three stops at the first problem and leaves its text in error.
 */
#include "account/update_manifest.h"

#include <cctype>
#include <sstream>

#include "account/update_swap.h"

namespace {

// Names compare as the file system does: letters in either case, "/" and
// "\" alike.
CString FolderKey(const CString& name) {
  // "Bin/A.DLL" and "bin\a.dll" both give the key "bin\a.dll".
  CString key = name;
  key.Replace('/', '\\');
  key.MakeLower();
  return key;
}

bool IsSha256Hex(const std::string& text) {
  if (text.size() != 64) return false;
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool ParseLine(const std::string& line, TManifestFile& file) {
  std::istringstream in(line);
  std::string strDigest, strSize, strName;
  if (!(in >> strDigest >> strSize)) return false;
  // The name is the whole rest of the line, so it may contain spaces. If nothing follows the size
  // it stays empty and the line is refused.
  std::getline(in >> std::ws, strName);
  // At most 12 digits, 999999999999, fits easily in 64 bits, so std::stoull below cannot overflow
  // and throw. The digit check also keeps out a sign, which stoull would accept.
  if (strName.empty() || strSize.empty() || strSize.size() > 12) return false;
  for (char c : strSize)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  file.name = strName.c_str();
  file.nSize = std::stoull(strSize);
  if (strDigest == "delete") {
    file.bDelete = true;
    // "delete 0 old.dll" is accepted, "delete 5 old.dll" is not.
    return file.nSize == 0;
  }
  if (!IsSha256Hex(strDigest)) return false;
  file.sha256 = strDigest.c_str();
  file.sha256.MakeLower();
  return true;
}

// Returns the first match, so an earlier line wins over a later one with the same key. The pointer
// refers into files and holds while that vector is unchanged.
const TManifestFile* FindListed(const std::vector<TManifestFile>& files, const CString& name) {
  const CString key = FolderKey(name);
  for (const TManifestFile& file : files)
    if (FolderKey(file.name) == key) return &file;
  return nullptr;
}

}  // namespace

bool ParseUpdateManifest(const std::string& text, std::vector<TManifestFile>& files, CString& error) {
  files.clear();
  std::istringstream in(text);
  std::string line;
  int nLine = 0;
  while (std::getline(in, line)) {
    // Blank lines are counted although skipped, so the number in the message matches the line in
    // the file.
    ++nLine;
    // A manifest with CRLF line ends would otherwise carry the carriage return into the name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    TManifestFile file;
    if (!ParseLine(line, file) || !IsPlainRelativeName(file.name)) {
      error.Format("The update's file list is damaged (line %d)", nLine);
      // Lines already read are dropped, so a caller never sees part of a damaged list.
      files.clear();
      return false;
    }
    files.push_back(file);
  }
  return true;
}

bool CheckUpdateIsListed(const std::vector<CUpdateFileList::TEntry>& entries, const std::vector<TManifestFile>& files,
                         CString& error) {
  for (const CUpdateFileList::TEntry& entry : entries) {
    if (!IsPlainRelativeName(entry.name)) {
      error.Format("The update names a file outside the program folder: %s", entry.name.GetString());
      return false;
    }
    const TManifestFile* pListed = FindListed(files, entry.name);
    const bool bDelete = entry.nKind == CUpdateFileList::kDelete;
    // A file listed for installing does not permit deleting it, nor the reverse.
    if (pListed == nullptr || pListed->bDelete != bDelete) {
      error.Format("The update's file %s is not in its signed list", entry.name.GetString());
      return false;
    }
  }
  return true;
}

bool CheckUpdateAgainstManifest(const std::vector<CUpdateFileList::TEntry>& entries,
                                const std::vector<TManifestFile>& files, IUpdateDigest& digest, CString& error) {
  // This also guarantees that FindListed below finds a line for every entry, so pListed is used
  // without a null test.
  if (!CheckUpdateIsListed(entries, files, error)) return false;
  for (const CUpdateFileList::TEntry& entry : entries) {
    if (entry.nKind == CUpdateFileList::kDelete) continue;
    const TManifestFile* pListed = FindListed(files, entry.name);
    uint64_t nSize = 0;
    CString sha256;
    // Digest comes first because nSize and sha256 mean something only once it has succeeded.
    if (!digest.Digest(entry.newPath, nSize, sha256) || nSize != pListed->nSize ||
        sha256.CompareNoCase(pListed->sha256) != 0) {
      error.Format("The downloaded file %s does not match the update's signed list", entry.name.GetString());
      return false;
    }
  }
  return true;
}
