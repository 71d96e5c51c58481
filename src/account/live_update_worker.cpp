/*
 * Does the slow part of a live update on a thread of its own, one job at a time: first the version
 * check, then the update. The update fetches a signed file list, downloads each replacement beside
 * the installed file, compares the downloads with the list and only then swaps them in. The
 * window's thread starts and stops jobs; the job answers with notices whose payloads pass to the
 * window. The two threads share the file list and the job's settings without a lock, which works
 * because a new job starts only after the old thread has ended. An event carries the abort
 * request.
 */
#include "account/live_update_worker.h"

#include <wininet.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "account/update_manifest.h"
#include "account/update_signature.h"
#include "account/update_swap.h"
#include "skin/zip_file.h"

namespace {

// Each read of up to this size brings one call of the sink and one look at the abort event, so it
// also sets how often progress is reported.
constexpr DWORD kChunkBytes = 255;
// The signed list and its signature are read into memory; neither is near this.
constexpr size_t kMaxManifestBytes = 1024 * 1024;

class CProgramFolderFiles : public IUpdateFiles {
 public:
  bool Exists(const CString& path) override { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }
  bool Rename(const CString& from, const CString& to) override { return MoveFileA(from, to) != FALSE; }
  bool Remove(const CString& path, unsigned& nError) override {
    if (DeleteFileA(path)) return true;
    // Read at once, before another system call can replace the error code; nError is left alone on
    // success.
    nError = unsigned(GetLastError());
    return false;
  }
};

// The directory with one "/" in front and none behind; empty stays empty.
CString DirectoryPart(const CString& directory) {
  CString part = directory;
  part.Trim('/');
  // "/lang/" and "lang" both become "/lang", and "/" becomes empty, so Download can append "/" and
  // the file name in each case.
  return part.IsEmpty() ? part : "/" + part;
}

// Writes every chunk to the file; closes it with the object.
class CDownloadFile {
 public:
  // CREATE_ALWAYS empties an existing file, and share mode 0 keeps others from opening it until
  // this object is gone.
  explicit CDownloadFile(const CString& path)
      : m_hFile(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~CDownloadFile() {
    if (IsOpen()) CloseHandle(m_hFile);
  }
  CDownloadFile(const CDownloadFile&) = delete;
  CDownloadFile& operator=(const CDownloadFile&) = delete;
  bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }
  bool Write(const void* pData, DWORD nLength) {
    DWORD nWritten = 0;
    // A write that stores fewer bytes than asked counts as a failure.
    return WriteFile(m_hFile, pData, nLength, &nWritten, nullptr) && nWritten == nLength;
  }

 private:
  HANDLE m_hFile;
};

}  // namespace

// The second argument of CreateEventA makes the event reset itself when a wait succeeds; Aborted
// depends on knowing this.
CLiveUpdateWorker::CLiveUpdateWorker(TCheck fnCheck, const CString& siteUrl)
    : m_fnCheck(std::move(fnCheck)),
      m_strSiteUrl(siteUrl),
      m_hAbort(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      m_pFiles(std::make_unique<CUpdateFileList>()) {}

CLiveUpdateWorker::~CLiveUpdateWorker() {
  // The thread uses this object and the event, so it must have ended before either goes away.
  Stop();
  if (m_hAbort) CloseHandle(m_hAbort);
}

void CLiveUpdateWorker::StartCheck(HWND hWnd, UINT nMessage, int nReason, const CString& userName) {
  // The handle stays set after the check has ended, until Stop or StartUpdate closes it, so a
  // repeated call before then does nothing.
  if (m_hThread) return;
  m_hWnd = hWnd;
  m_nMessage = nMessage;
  m_nReason = nReason;
  m_strUserName = userName;
  Start(CheckThread);
}

void CLiveUpdateWorker::StartUpdate(HWND hWnd, UINT nMessage) {
  if (m_hThread) {
    // The check's notice can arrive just before its thread returns. Waiting keeps the two jobs
    // from sharing the file list, and closing the handle frees it for the new thread.
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread = nullptr;
  }
  m_hWnd = hWnd;
  m_nMessage = nMessage;
  Start(UpdateThread);
}

void CLiveUpdateWorker::Start(LPTHREAD_START_ROUTINE pfnThread) {
  // Aborted and Stop can leave the event set; without the reset the next job would be aborted at
  // its first look.
  ResetEvent(m_hAbort);
  m_hThread = CreateThread(nullptr, 0, pfnThread, this, 0, nullptr);
}

void CLiveUpdateWorker::Stop() {
  if (!m_hThread) return;
  SetEvent(m_hAbort);
  // The job looks at the event between chunks, so this wait can last as long as the network call
  // in progress.
  WaitForSingleObject(m_hThread, INFINITE);
  CloseHandle(m_hThread);
  m_hThread = nullptr;
}

void CLiveUpdateWorker::Notify(WPARAM nCode, LPARAM lParam) {
  // For a window of another thread this call returns without waiting for the handler. A waiting
  // send would deadlock while that thread sits in Stop. On success the payload belongs to the
  // receiver and must not be touched here again.
  if (SendNotifyMessageA(m_hWnd, m_nMessage, nCode, lParam)) return;
  // Nobody will take the payload: free it here.
  if (nCode == kUpdateProgress) delete reinterpret_cast<TUpdateProgress*>(lParam);
  if (nCode == kUpdateFailed) delete reinterpret_cast<CString*>(lParam);
}

// The text is copied to the heap because the caller's string may be gone before the window reads
// the notice.
void CLiveUpdateWorker::Fail(const CString& text) { Notify(kUpdateFailed, reinterpret_cast<LPARAM>(new CString(text))); }

bool CLiveUpdateWorker::Aborted() {
  // A timeout of zero only polls, so a running download is not held up.
  if (WaitForSingleObject(m_hAbort, 0) != WAIT_OBJECT_0) return false;
  // The event resets itself when seen; set it again so the job's caller sees it too.
  SetEvent(m_hAbort);
  return true;
}

DWORD WINAPI CLiveUpdateWorker::CheckThread(void* pThis) {
  auto* pSelf = static_cast<CLiveUpdateWorker*>(pThis);
  char szModule[MAX_PATH] = {};
  if (GetModuleFileNameA(nullptr, szModule, MAX_PATH) == 0) {
    pSelf->Fail("Unable to get the modulename");
    return 0;
  }
  CString error;
  if (!pSelf->m_fnCheck || !pSelf->m_fnCheck(pSelf->m_nReason, pSelf->m_strUserName, *pSelf->m_pFiles, error)) {
    pSelf->Fail(error);
    return 0;
  }
  // Sent last, since the window may now read the list; 1 means there are files to update, 0 that
  // there are none.
  pSelf->Notify(kUpdateChecked, pSelf->m_pFiles->GetCount() > 0 ? 1 : 0);
  return 0;
}

DWORD WINAPI CLiveUpdateWorker::UpdateThread(void* pThis) {
  static_cast<CLiveUpdateWorker*>(pThis)->RunUpdate();
  return 0;
}

// Gets a URL and hands the body to fnSink piece by piece as data, piece size, total so far and
// announced length. The sink returns false to stop. The result is true only for status 200 with a
// usable Content-Length, a body of exactly that length, and neither a refusal by the sink nor an
// abort.
bool CLiveUpdateWorker::Fetch(const CString& url, const std::function<bool(const char*, DWORD, DWORD, DWORD)>& fnSink) {
  const HINTERNET hSession = InternetOpenA("download request", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (!hSession) return false;
  bool bDone = false;
  const HINTERNET hUrl =
      InternetOpenUrlA(hSession, url, nullptr, 0,
                       INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_TRANSFER_BINARY, 1);
  if (hUrl) {
    char szStatus[32] = {}, szLength[32] = {};
    // These hold the buffer sizes on the way in; HttpQueryInfoA overwrites them with the lengths
    // of the texts.
    DWORD nStatus = sizeof szStatus, nLengthText = sizeof szLength;
    if (HttpQueryInfoA(hUrl, HTTP_QUERY_STATUS_CODE, szStatus, &nStatus, nullptr) && std::strcmp(szStatus, "200") == 0 &&
        HttpQueryInfoA(hUrl, HTTP_QUERY_CONTENT_LENGTH, szLength, &nLengthText, nullptr)) {
      char* pEnd = nullptr;
      const unsigned long nLength = std::strtoul(szLength, &pEnd, 10);
      DWORD nSoFar = 0;
      // The whole header must be a number: "12a" and an empty text are refused. The upper limit
      // keeps the value within the int fields of the progress notice.
      bool bReading = pEnd != szLength && *pEnd == '\0' && nLength <= 0x7fffffffUL;
      // An empty file never enters the loop, so the sink is called once here and can still report
      // it.
      if (bReading && nLength == 0) bReading = fnSink(nullptr, 0, 0, 0);
      // Read until the server has nothing more; the body must be exactly as
      // long as announced.
      char buffer[kChunkBytes];
      DWORD nRead = 0;
      while (bReading && nLength > 0) {
        if (!InternetReadFile(hUrl, buffer, kChunkBytes, &nRead)) {
          bReading = false;
        } else if (nRead == 0) {
          break;
        } else if (nSoFar + nRead > nLength) {
          bReading = false;
        } else {
          nSoFar += nRead;
          // A body of 600 bytes read in full chunks gives totals of 255, 510 and 600. An abort
          // noticed after the last piece still fails the download.
          bReading = fnSink(buffer, nRead, nSoFar, DWORD(nLength)) && !Aborted();
        }
      }
      // Catches a body that ended early, for example 510 of 600 bytes when the connection closes.
      bDone = bReading && nSoFar == nLength;
    }
    InternetCloseHandle(hUrl);
  }
  InternetCloseHandle(hSession);
  return bDone;
}

bool CLiveUpdateWorker::Download(const CString& directory, const CString& name, const CString& localFile) {
  CDownloadFile file(localFile);
  if (!file.IsOpen()) return false;
  CString remoteName = name;
  // The list's names may hold Windows separators: "lang\de.lang" is requested as "lang/de.lang",
  // while the progress notice keeps the original name.
  remoteName.Replace('\\', '/');
  const CString url = m_strSiteUrl + DirectoryPart(directory) + "/" + remoteName;
  return Fetch(url, [&](const char* pData, DWORD nChunk, DWORD nSoFar, DWORD nLength) {
    if (nChunk > 0 && !file.Write(pData, nChunk)) return false;
    // Each notice needs an object of its own, because the window may handle it after later chunks
    // have arrived.
    auto* pProgress = new TUpdateProgress{};
    lstrcpynA(pProgress->szName, name, sizeof pProgress->szName);
    pProgress->nDone = int(nSoFar);
    pProgress->nChunk = int(nChunk);
    pProgress->nLength = int(nLength);
    Notify(kUpdateProgress, reinterpret_cast<LPARAM>(pProgress));
    return true;
  });
}

bool CLiveUpdateWorker::FetchToMemory(const CString& name, std::string& body) {
  body.clear();
  return Fetch(m_strSiteUrl + "/" + name, [&](const char* pData, DWORD nChunk, DWORD, DWORD nLength) {
    // Checking the announced length is enough, since Fetch stops a body that grows beyond it.
    if (nLength > kMaxManifestBytes) return false;
    // For an empty body pData is null, which append must not be given.
    body.append(pData ? pData : "", nChunk);
    return true;
  });
}

bool CLiveUpdateWorker::ReadSignedManifest(std::string& manifest, CString& error) {
  std::string signature;
  if (!FetchToMemory(kUpdateManifestName, manifest) || !FetchToMemory(kUpdateSignatureName, signature)) {
    error = Aborted() ? "Liveupdate aborted by user" : "Unable to download the update's signed file list";
    return false;
  }
  // The signature covers the list's exact bytes, so it is checked on the raw text before anything
  // is parsed from it.
  if (!VerifyUpdateSignature(manifest, std::vector<BYTE>(signature.begin(), signature.end()))) {
    error = "The update's file list does not carry a valid signature";
    return false;
  }
  return true;
}

// Fetches one file in the form its entry names: as a "setup" file, plain, or packed in a zip.
// Whichever form is used, the new content ends up at entry.newPath, where the later steps expect
// it.
bool CLiveUpdateWorker::DownloadEntry(const CUpdateFileList::TEntry& entry, CString& error) {
  if (entry.bSetup) {
    // The setup form is installed like the file itself (and never started),
    // so it is stored where the swap and the manifest check look for it.
    if (Download(entry.directory, "setup" + entry.name, entry.newPath)) return true;
    error.Format("Unable to download file %s", ("setup" + entry.name).GetString());
    return false;
  }
  if (!entry.bZip) {
    if (Download(entry.directory, entry.name, entry.newPath)) return true;
    error.Format("Unable to download file %s", entry.name.GetString());
    return false;
  }
  const CString archivePath = entry.localPath + ".zip";
  if (!Download(entry.directory, entry.name + ".zip", archivePath)) {
    error.Format("Unable to download file %s", (entry.name + ".zip").GetString());
    return false;
  }
  CZipFile archive;
  uint32_t nSize = 0;
  std::vector<unsigned char> bytes;
  // The number in brackets tells which step failed: opening, finding the item, reading it,
  // creating the target or writing it.
  if (!archive.Open(archivePath)) {
    error.Format("Unable to extract %s (1)", archivePath.GetString());
  } else if (!archive.GetItemSize(entry.name, nSize)) {
    error.Format("Unable to extract %s (2)", archivePath.GetString());
  } else if (!archive.ReadItemBytes(entry.name, bytes)) {
    error.Format("Unable to extract %s (3)", archivePath.GetString());
  } else {
    CDownloadFile file(entry.newPath);
    if (!file.IsOpen())
      error.Format("Unable to extract %s (4,%d)", archivePath.GetString(), int(GetLastError()));
    else if (!bytes.empty() && !file.Write(bytes.data(), DWORD(bytes.size())))
      error.Format("Unable to extract %s (5,%d)", archivePath.GetString(), 0);
  }
  // The error text doubles as the result, so the caller must pass in an empty one.
  return error.IsEmpty();
}

void CLiveUpdateWorker::RunUpdate() {
  std::vector<CUpdateFileList::TEntry> entries(size_t(m_pFiles->GetCount()));
  for (size_t i = 0; i < entries.size(); ++i) m_pFiles->GetEntry(int(i), entries[i]);

  CProgramFolderFiles folder;
  CString error;
  std::string manifestText;
  std::vector<TManifestFile> manifest;
  // The order matters: each step runs only if the one before succeeded, so the parser sees only a
  // list whose signature was verified, and nothing is downloaded for entries the list does not
  // cover.
  if (!RemoveLeftoverFiles(entries, folder, error) || !ReadSignedManifest(manifestText, error) ||
      !ParseUpdateManifest(manifestText, manifest, error) || !CheckUpdateIsListed(entries, manifest, error)) {
    Fail(error);
    return;
  }
  for (const CUpdateFileList::TEntry& entry : entries) {
    // Entries of another kind need no download but still take part in the checks and the swap
    // below.
    if (entry.nKind != CUpdateFileList::kReplace) continue;
    if (!DownloadEntry(entry, error)) {
      // An abort shows up as a failed download; the text is replaced so the user does not read it
      // as a network error.
      if (Aborted()) error = "Liveupdate aborted by user";
      Fail(error);
      return;
    }
  }
  // Nothing is put in place unless every download is the one the signed
  // list names.
  CFileDigest digest;
  if (!CheckUpdateAgainstManifest(entries, manifest, digest, error)) {
    Fail(error);
    return;
  }
  // From here on this method no longer looks at the abort event, so Stop waits until the swap is
  // over.
  const TSwapResult swap = SwapUpdateFiles(entries, folder);
  if (!swap.bDone) {
    Fail(swap.error);
    return;
  }
  // Sent only after the whole swap succeeded, and before the finish notice, which may close the
  // window.
  for (int nIndex : swap.deleted) Notify(kUpdateDeleted, nIndex);
  Notify(kUpdateFinished, 1);
}
