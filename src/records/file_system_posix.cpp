// The file operations over POSIX calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "records/file_system.h"

namespace Zel::Calls {

namespace {

class CPosixFileSystem final : public IFileSystem {
 public:
  bool ReadWholeFile(const CString& strPath, std::string& contents) override {
    FILE* pFile = fopen(strPath, "rb");
    if (!pFile) return false;
    std::string bytes;
    // A folder may open here, but reading it fails, so ferror below turns it into false.
    char buffer[65536];
    size_t nRead;
    while ((nRead = fread(buffer, 1, sizeof buffer, pFile)) > 0) bytes.append(buffer, nRead);
    const bool bOk = !ferror(pFile);
    fclose(pFile);
    // The caller's string is replaced only after a clean read; on failure it keeps its old bytes.
    if (bOk) contents.swap(bytes);
    return bOk;
  }

  bool WriteWholeFile(const CString& strPath, const std::string& contents) override {
    const int nFile = open(strPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (nFile < 0) return false;
    bool bOk = true;
    // write may take fewer bytes than asked, so each round continues at nDone; EINTR leaves nDone
    // alone and the same bytes are tried again. Empty contents skip the loop and leave an empty
    // file.
    for (size_t nDone = 0; bOk && nDone < contents.size();) {
      const ssize_t nWritten = write(nFile, contents.data() + nDone, contents.size() - nDone);
      if (nWritten > 0) {
        nDone += size_t(nWritten);
      } else if (nWritten < 0 && errno != EINTR) {
        bOk = false;
      }
    }
    // Without the flush, a later rename could reach the disk before the bytes do.
    if (bOk && fsync(nFile) != 0) bOk = false;
    // The descriptor is closed on failure too, and an error reported only at closing also fails
    // the write.
    if (close(nFile) != 0) bOk = false;
    return bOk;
  }

  bool RenameOver(const CString& strSource, const CString& strTarget) override {
    return rename(strSource, strTarget) == 0;
  }

  bool RemoveFile(const CString& strPath) override { return unlink(strPath) == 0; }

  bool IsFile(const CString& strPath) override {
    struct stat info;
    return stat(strPath, &info) == 0 && S_ISREG(info.st_mode);
  }

  bool EnsureFolder(const CString& strPath) override {
    if (mkdir(strPath, 0755) == 0) return true;
    struct stat info;
    // errno is tested first because stat may overwrite it. A missing parent gives ENOENT and so
    // false: one level is created, not a chain.
    return errno == EEXIST && stat(strPath, &info) == 0 && S_ISDIR(info.st_mode);
  }
};

}  // namespace

IFileSystem& SystemFileSystem() {
  static CPosixFileSystem files;
  return files;
}

}  // namespace Zel::Calls
