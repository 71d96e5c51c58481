// Putting downloaded files in place: every replaced or deleted file is kept
// as its ".old" file, each rename is recorded, and when one fails the
// recorded renames are reversed in the opposite order, so the program folder
// ends as it was. The file system is behind an interface so that the steps
// and their undo are tested on the host.
#pragma once

#include <vector>

#include "account/update_file_list.h"

class IUpdateFiles {
 public:
  virtual ~IUpdateFiles() = default;
  virtual bool Exists(const CString& path) = 0;
  virtual bool Rename(const CString& from, const CString& to) = 0;
  // The system's error number of a failed removal in nError.
  virtual bool Remove(const CString& path, unsigned& nError) = 0;
};

// Removes the ".old" files an earlier update left; the failure text
// ("Unable to delete an old file [error:%u]") when one stays.
bool RemoveLeftoverFiles(const std::vector<CUpdateFileList::TEntry>& entries, IUpdateFiles& files, CString& error);

struct TSwapResult {
  bool bDone = false;
  CString error;              // the failure text when not done
  std::vector<int> deleted;   // indexes of the delete entries carried out
};

// Swaps every entry in list order; on the first failed rename the folder is
// put back and nothing counts as deleted.
TSwapResult SwapUpdateFiles(const std::vector<CUpdateFileList::TEntry>& entries, IUpdateFiles& files);

// A name the server may place in the program folder: a relative path of
// plain parts, without a drive, a root, an empty part, "." or "..".
bool IsPlainRelativeName(const CString& name);
