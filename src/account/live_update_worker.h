// The work of a live update, on threads of its own: the check asks the
// version server which files are newer and fills the file list; the update
// downloads them from the client site, checks them against the site's
// signed manifest (update_manifest.h), and swaps them in, keeping every
// replaced file as its ".old" file and putting the folder back when a
// rename fails. It reports by SendNotifyMessage, so it never waits for the
// window's thread, and it never starts anything it downloaded.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "account/update_file_list.h"

// The notifications' codes (wParam of the window's message).
enum : WPARAM {
  kUpdateProgress = 1,  // lParam: a new'd TUpdateProgress the window deletes
  kUpdateDeleted = 2,   // lParam: the index of the removed file's entry
  kUpdateFailed = 3,    // lParam: a new'd CString the window deletes; the job ended
  kUpdateChecked = 4,   // lParam: 1 files offered, 0 none
  kUpdateFinished = 5,  // lParam: 1
};

struct TUpdateProgress {
  char szName[260];  // the downloaded name, at most 259 characters
  int nDone;         // bytes of this file so far
  int nChunk;        // bytes of this chunk
  int nLength;       // the file's length from the server
};

// The names of the signed list beside the files at the client site's top.
constexpr char kUpdateManifestName[] = "update.manifest";
constexpr char kUpdateSignatureName[] = "update.manifest.sig";

class CLiveUpdateWorker {
 public:
  // Fills the list with the files the version server offers; false with
  // the text to show when the request fails.
  using TCheck = std::function<bool(int nReason, const CString& userName, CUpdateFileList& files, CString& error)>;

  // siteUrl: the client site the downloads come from (no trailing "/").
  CLiveUpdateWorker(TCheck fnCheck, const CString& siteUrl);
  ~CLiveUpdateWorker();
  CLiveUpdateWorker(const CLiveUpdateWorker&) = delete;
  CLiveUpdateWorker& operator=(const CLiveUpdateWorker&) = delete;

  // Starts the check unless a job's thread is still held.
  void StartCheck(HWND hWnd, UINT nMessage, int nReason, const CString& userName);
  // Waits for a job still held, then starts the update.
  void StartUpdate(HWND hWnd, UINT nMessage);
  // Tells a running job to stop and waits for it.
  void Stop();

  // One file from the client site into a local file, read to the end and
  // checked against the announced length; progress goes to the window.
  bool Download(const CString& directory, const CString& name, const CString& localFile);

  CUpdateFileList& Files() { return *m_pFiles; }

 private:
  static DWORD WINAPI CheckThread(void* pThis);
  static DWORD WINAPI UpdateThread(void* pThis);
  void Start(LPTHREAD_START_ROUTINE pfnThread);
  void RunUpdate();
  bool DownloadEntry(const CUpdateFileList::TEntry& entry, CString& error);
  bool ReadSignedManifest(std::string& manifest, CString& error);
  // Reads one address; fnSink takes each chunk and may refuse it.
  bool Fetch(const CString& url, const std::function<bool(const char*, DWORD, DWORD, DWORD)>& fnSink);
  bool FetchToMemory(const CString& name, std::string& body);
  void Notify(WPARAM nCode, LPARAM lParam);
  void Fail(const CString& text);
  bool Aborted();

  TCheck m_fnCheck;
  CString m_strSiteUrl;
  HANDLE m_hThread = nullptr;
  HANDLE m_hAbort = nullptr;
  HWND m_hWnd = nullptr;
  UINT m_nMessage = 0;
  int m_nReason = 0;
  CString m_strUserName;
  std::unique_ptr<CUpdateFileList> m_pFiles;
};
