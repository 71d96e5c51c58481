// The signed list of a live update's files. The operator publishes, beside
// the files, a manifest with one line a file:
//
//   <SHA-256 as 64 hex digits> <size in bytes> <name>    a file to install
//   delete 0 <name>                                      a file to remove
//
// and an RSA signature of the manifest's exact bytes. Nothing downloaded
// is put in place unless the signature holds and every entry of the update
// is listed with the size and digest its download has; the signature check
// itself is the platform's (update_signature.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "account/update_file_list.h"

struct TManifestFile {
  CString name;
  bool bDelete = false;
  uint64_t nSize = 0;
  CString sha256;  // lower-case hex; empty for a delete line
};

// Reads the manifest's lines; false with the reason when a line is not one
// of the two forms or names a file outside the program folder.
bool ParseUpdateManifest(const std::string& text, std::vector<TManifestFile>& files, CString& error);

// What the check asks about a downloaded file.
class IUpdateDigest {
 public:
  // The file's length and SHA-256 (lower-case hex); false when it cannot be read.
  virtual bool Digest(const CString& path, uint64_t& nSize, CString& sha256) = 0;

 protected:
  ~IUpdateDigest() = default;
};

// True when every entry is a plain relative name listed in the manifest in
// the same kind; checked before anything is downloaded, so no download
// lands outside the program folder. Otherwise false with the text to show.
bool CheckUpdateIsListed(const std::vector<CUpdateFileList::TEntry>& entries, const std::vector<TManifestFile>& files,
                         CString& error);

// The same, and every file to install has, at its new-file path, the
// listed size and digest.
bool CheckUpdateAgainstManifest(const std::vector<CUpdateFileList::TEntry>& entries,
                                const std::vector<TManifestFile>& files, IUpdateDigest& digest, CString& error);
