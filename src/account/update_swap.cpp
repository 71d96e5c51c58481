/*
 * Carries out an update's file list by renaming: backups from an earlier update are deleted first,
 * which frees their names, and then each file is swapped with a record kept for the undo.
 */
#include "account/update_swap.h"

namespace {

struct TRename {
  CString from, to;
};

}  // namespace

bool RemoveLeftoverFiles(const std::vector<CUpdateFileList::TEntry>& entries, IUpdateFiles& files, CString& error) {
  for (const CUpdateFileList::TEntry& entry : entries) {
    if (!files.Exists(entry.oldPath)) continue;
    unsigned nError = 0;
    if (!files.Remove(entry.oldPath, nError)) {
      error.Format("Unable to delete an old file [error:%u]", nError);
      return false;
    }
  }
  return true;
}

TSwapResult SwapUpdateFiles(const std::vector<CUpdateFileList::TEntry>& entries, IUpdateFiles& files) {
  TSwapResult result;
  std::vector<TRename> done;
  auto rename = [&](const CString& from, const CString& to) {
    if (!files.Rename(from, to)) return false;
    done.push_back({from, to});
    return true;
  };
  for (size_t i = 0; i < entries.size() && result.error.IsEmpty(); ++i) {
    const CUpdateFileList::TEntry& entry = entries[i];
    if (files.Exists(entry.localPath) && !rename(entry.localPath, entry.oldPath)) {
      result.error = "Unable to rename the current file";
    } else if (entry.nKind == CUpdateFileList::kReplace) {
      if (!rename(entry.newPath, entry.localPath)) result.error = "Unable to rename the new file";
    } else {
      // A delete entry counts as carried out even when there was no local file to move away.
      result.deleted.push_back(int(i));
    }
  }
  if (result.error.IsEmpty()) {
    result.bDone = true;
    return result;
  }
  result.deleted.clear();
  // A replaced file went local to old, then new to local. Backwards, local returns to new first,
  // which frees the name for old.
  for (auto it = done.rbegin(); it != done.rend(); ++it) files.Rename(it->to, it->from);
  return result;
}

bool IsPlainRelativeName(const CString& name) {
  if (name.IsEmpty() || name.Find(':') >= 0) return false;
  int nStart = 0;
  // Runs one step past the end so that the last part is checked too: "a/" fails on the empty part
  // after the slash.
  for (int i = 0; i <= name.GetLength(); ++i) {
    if (i < name.GetLength() && name[i] != '/' && name[i] != '\\') continue;
    const CString part = name.Mid(nStart, i - nStart);
    if (part.IsEmpty() || part == "." || part == "..") return false;
    nStart = i + 1;
  }
  return true;
}
