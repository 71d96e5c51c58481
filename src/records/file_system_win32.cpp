// The file operations over the Windows API.
#include <windows.h>

#include "records/file_system.h"

namespace Zel::Calls {

namespace {

class CWin32FileSystem final : public IFileSystem {
 public:
  bool ReadWholeFile(const CString& strPath, std::string& contents) override {
    // Sharing for reading alone makes the open fail while another handle has the file open for
    // writing.
    const HANDLE hFile = CreateFileA(strPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return false;
    std::string bytes;
    char buffer[65536];
    DWORD nRead = 0;
    bool bOk = true;
    for (;;) {
      if (!ReadFile(hFile, buffer, sizeof buffer, &nRead, nullptr)) {
        bOk = false;
        break;
      }
      // For a file, a successful read of zero bytes is the end; an error has already left the loop
      // with bOk false.
      if (nRead == 0) break;
      bytes.append(buffer, nRead);
    }
    CloseHandle(hFile);
    // The caller's string changes only when the whole file was read.
    if (bOk) contents.swap(bytes);
    return bOk;
  }

  bool WriteWholeFile(const CString& strPath, const std::string& contents) override {
    const HANDLE hFile =
        CreateFileA(strPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return false;
    bool bOk = true;
    for (size_t nDone = 0; bOk && nDone < contents.size();) {
      // WriteFile takes a 32-bit count, so the size is capped before the cast: 0x90000000 bytes go
      // out as 0x40000000, 0x40000000 and 0x10000000.
      const DWORD nChunk = DWORD(contents.size() - nDone > 0x40000000 ? 0x40000000 : contents.size() - nDone);
      DWORD nWritten = 0;
      // A success that wrote nothing counts as failure; otherwise the loop would never end.
      bOk = WriteFile(hFile, contents.data() + nDone, nChunk, &nWritten, nullptr) && nWritten > 0;
      nDone += nWritten;
    }
    if (bOk && !FlushFileBuffers(hFile)) bOk = false;
    // The handle was opened without sharing, so it must be closed before WriteFileReplacing can
    // rename the file.
    if (!CloseHandle(hFile)) bOk = false;
    return bOk;
  }

  bool RenameOver(const CString& strSource, const CString& strTarget) override {
    // Write-through makes the call return only once the move is on the disk. Copying is not
    // allowed, so a target on another volume fails.
    return MoveFileExA(strSource, strTarget, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
  }

  bool RemoveFile(const CString& strPath) override { return DeleteFileA(strPath) != FALSE; }

  bool IsFile(const CString& strPath) override {
    const DWORD nAttributes = GetFileAttributesA(strPath);
    // INVALID_FILE_ATTRIBUTES has all bits set, so it is ruled out before a single bit is tested.
    return nAttributes != INVALID_FILE_ATTRIBUTES && !(nAttributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  bool EnsureFolder(const CString& strPath) override {
    if (CreateDirectoryA(strPath, nullptr)) return true;
    const DWORD nAttributes = GetFileAttributesA(strPath);
    // Without the first test, a failed query would pass as a folder, since its value has the
    // directory bit set too.
    return nAttributes != INVALID_FILE_ATTRIBUTES && (nAttributes & FILE_ATTRIBUTE_DIRECTORY);
  }
};

}  // namespace

IFileSystem& SystemFileSystem() {
  static CWin32FileSystem files;
  return files;
}

}  // namespace Zel::Calls
