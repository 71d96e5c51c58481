/*
 * Drives a live update from the window's side. A one-shot timer starts the check on the worker's
 * thread, and from then on the worker reports through a single window message that OnWorkerNotice
 * sorts by its code. A check that finds files fills the list and allows the update; progress,
 * failure and completion then move the buttons and the bar. The worker's file list is read here
 * only after the check has reported, and the window's end stops the worker.
 */
#include "account/live_update_dlg.h"

#include <memory>

#include "shell/translationset.h"

namespace {

constexpr int kStatusText = 1041;
constexpr int kFileList = 1060;
constexpr int kProgressBar = 1040;
constexpr int kUpdateButton = 1061;
constexpr int kAbortButton = 1047;
constexpr int kCloseButton = 1021;
constexpr UINT_PTR kCheckTimer = 1;
constexpr UINT_PTR kEndTimer = 10;
constexpr UINT kWorkerMessage = WM_APP;

constexpr UINT kDownloadingText = 152;
constexpr UINT kUpdatesAvailableText = 181;
constexpr UINT kNoUpdatesText = 182;
constexpr UINT kFinishedText = 605;
constexpr UINT kPersistsText = 809;

// One live-update dialog at a time in the program.
bool g_bLiveUpdateOpen = false;

bool EndsWithNoCase(const CString& text, const char* pszEnd) {
  const int nEnd = int(strlen(pszEnd));
  return text.GetLength() >= nEnd && text.Right(nEnd).CompareNoCase(pszEnd) == 0;
}

}  // namespace

// WM_CLOSE goes to an empty handler, so closing from the title bar does nothing and the Close
// button's enabled state decides when the user may leave that way.
BEGIN_MESSAGE_MAP(CLiveUpdateDlg, CDialog)
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_WM_TIMER()
  ON_MESSAGE(kWorkerMessage, OnWorkerNotice)
  ON_BN_CLICKED(kUpdateButton, OnUpdate)
  ON_BN_CLICKED(kAbortButton, OnAbort)
  ON_BN_CLICKED(kCloseButton, OnCloseButton)
END_MESSAGE_MAP()

CLiveUpdateDlg::CLiveUpdateDlg(const TAccountServices& services, CLiveUpdateWorker::TCheck fnCheck,
                               const CString& siteUrl, bool bStartAtOnce, int nReason, const CString& userName,
                               CWnd* pParent)
    : CDialog(kTemplate, pParent),
      m_services(services),
      m_worker(std::move(fnCheck), siteUrl),
      m_bStartAtOnce(bStartAtOnce),
      m_nReason(nReason),
      m_strUserName(userName) {}

BOOL CLiveUpdateDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (g_bLiveUpdateOpen) {
    // The second window ends here without setting m_bOwnsOpenFlag, so its OnDestroy leaves the
    // first window's flag alone.
    EndDialog(IDCANCEL);
    return TRUE;
  }
  g_bLiveUpdateOpen = m_bOwnsOpenFlag = true;
  TranslateWindow(this, false);
  m_files.SubclassDlgItem(kFileList, this);
  m_progress.SubclassDlgItem(kProgressBar, this);
  CRect client;
  m_files.GetClientRect(&client);
  m_files.InsertColumn(0, "Filename", LVCFMT_LEFT, 100);
  m_files.InsertColumn(1, "Current version", LVCFMT_LEFT, 120);
  m_files.InsertColumn(2, "New version", LVCFMT_LEFT, 120);
  // The three columns before take 100 + 120 + 120 = 340; a client width of 460 leaves 120 for the
  // size.
  m_files.InsertColumn(3, "Size", LVCFMT_LEFT, client.Width() - 340);
  SetTimer(kCheckTimer, 500, nullptr);
  return TRUE;
}

void CLiveUpdateDlg::OnDestroy() {
  // The thread must have ended before the window it reports to is gone.
  m_worker.Stop();
  if (m_bOwnsOpenFlag) g_bLiveUpdateOpen = m_bOwnsOpenFlag = false;
  CDialog::OnDestroy();
}

void CLiveUpdateDlg::OnTimer(UINT_PTR nIDEvent) {
  // Both timers are meant to fire once, but a Windows timer repeats until it is killed.
  KillTimer(nIDEvent);
  if (nIDEvent == kCheckTimer) {
    m_worker.StartCheck(m_hWnd, kWorkerMessage, m_nReason, m_strUserName);
    ::ShowWindow(::GetDlgItem(m_hWnd, kAbortButton), SW_SHOW);
  } else if (nIDEvent == kEndTimer) {
    OnCloseButton();
  }
}

LRESULT CLiveUpdateDlg::OnWorkerNotice(WPARAM wParam, LPARAM lParam) {
  switch (wParam) {
    case kUpdateProgress: {
      // The worker allocated this object and gave it up on sending; the unique_ptr frees it after
      // handling. The failure text below is owned the same way.
      std::unique_ptr<TUpdateProgress> pProgress(reinterpret_cast<TUpdateProgress*>(lParam));
      OnProgress(*pProgress);
      break;
    }
    case kUpdateDeleted:
      // Here lParam is a plain row number. It fits because OnChecked inserts the files in the
      // worker's order.
      m_files.SetItemText(int(lParam), 3, "deleted");
      break;
    case kUpdateFailed: {
      std::unique_ptr<CString> pText(reinterpret_cast<CString*>(lParam));
      OnFailed(*pText);
      break;
    }
    case kUpdateChecked:
      OnChecked(lParam == 1);
      break;
    case kUpdateFinished:
      OnFinished();
      break;
    default:
      break;
  }
  return 0;
}

void CLiveUpdateDlg::OnChecked(bool bOffered) {
  Enable(kCloseButton, true);
  if (!bOffered) {
    SetStatus(m_services.fnText(kNoUpdatesText));
    return;
  }
  SetStatus(m_services.fnText(kUpdatesAvailableText));
  Enable(kUpdateButton, true);
  CUpdateFileList& list = m_worker.Files();
  m_files.DeleteAllItems();
  m_nTotalBytes = 0;
  for (int i = 0; i < list.GetCount(); ++i) {
    CUpdateFileList::TEntry entry;
    list.GetEntry(i, entry);
    m_files.InsertItem(i, entry.name);
    m_files.SetItemText(i, 1, entry.currentVersion);
    m_files.SetItemText(i, 2, entry.newVersion);
    CString size;
    // Whole kilobytes, rounded down: 2560 bytes show as 2 kB and 1000 bytes as 0 kB.
    size.Format("%d kB", entry.nSize / 1024);
    m_files.SetItemText(i, 3, size);
    m_nTotalBytes += entry.nSize;
    // Language files are read again without a restart; anything else, and
    // every removal, needs one.
    if (!EndsWithNoCase(entry.name, ".lang") || entry.nKind == CUpdateFileList::kDelete) m_bRestartNeeded = true;
  }
  m_progress.SetRange32(0, m_nTotalBytes);
  m_progress.SetPos(0);
  if (m_bStartAtOnce) OnUpdate();
}

void CLiveUpdateDlg::OnProgress(const TUpdateProgress& progress) {
  SetStatus(m_services.fnText(kDownloadingText));
  m_nBytesDone += progress.nChunk;
  // The worker reports the name it downloads, the list shows the installed one. "app.dll.zip"
  // becomes "app.dll" and "setupapp.exe" becomes "app.exe", as DownloadEntry builds them; a plain
  // name stays as it is.
  CString name = progress.szName;
  if (EndsWithNoCase(name, ".zip"))
    name = name.Left(name.GetLength() - 4);
  else if (name.GetLength() > 5 && name.Left(5).CompareNoCase("setup") == 0)
    name = name.Mid(5);
  for (int i = 0; i < m_files.GetItemCount(); ++i) {
    if (m_files.GetItemText(i, 0) != name) continue;
    CString size;
    size.Format("%d/%d kB", progress.nDone / 1024, progress.nLength / 1024);
    m_files.SetItemText(i, 3, size);
  }
  // nChunk counts only the new bytes, so the sum runs over all files, while nDone starts again
  // with each file.
  m_progress.SetPos(m_nBytesDone);
}

void CLiveUpdateDlg::OnFailed(const CString& text) {
  CString status;
  status.Format("%s\r\n%s", text.GetString(), m_services.fnText(kPersistsText).GetString());
  SetStatus(status);
  Enable(kCloseButton, true);
  m_services.fnMessageBox(m_hWnd, text, m_services.strProduct, MB_OK | MB_ICONERROR);
}

void CLiveUpdateDlg::OnFinished() {
  // Set before either way out, because OnCloseButton chooses the modal result by it.
  m_bFinished = true;
  if (m_bRestartNeeded) {
    EndDialog(IDOK);
    return;
  }
  // With nothing to restart, the result stays readable for five seconds, then the timer closes the
  // window as the button would.
  SetTimer(kEndTimer, 5000, nullptr);
  Enable(kAbortButton, false);
  SetDlgItemText(kCloseButton, m_services.fnText(kFinishedText));
  Enable(kCloseButton, true);
  Enable(kUpdateButton, false);
}

void CLiveUpdateDlg::OnUpdate() {
  m_progress.SetPos(0);
  // The count starts again from zero because an update can be started again after an abort.
  m_nBytesDone = 0;
  Enable(kCloseButton, false);
  Enable(kAbortButton, true);
  Enable(kUpdateButton, false);
  m_worker.StartUpdate(m_hWnd, kWorkerMessage);
}

void CLiveUpdateDlg::OnAbort() {
  // This blocks until the thread has ended. A failure notice sent meanwhile is handled after this
  // method returns, so OnFailed still reports the abort.
  m_worker.Stop();
  m_nBytesDone = 0;
  Enable(kAbortButton, false);
  Enable(kCloseButton, true);
  Enable(kUpdateButton, true);
}

void CLiveUpdateDlg::OnCloseButton() { EndDialog(m_bFinished ? IDOK : kClosedUnfinished); }

void CLiveUpdateDlg::SetStatus(const CString& text) { SetDlgItemText(kStatusText, text); }

void CLiveUpdateDlg::Enable(int nId, bool bOn) { ::EnableWindow(::GetDlgItem(m_hWnd, nId), bOn); }
