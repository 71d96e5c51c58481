// CLiveUpdateDlg: the modal window of a live update. Half a second after it
// opens the worker asks which files are newer; the dialog lists them, lets
// the user start or abort the update (or starts it at once when asked to),
// follows the download and reports the outcome. One at a time per program.
#pragma once

#include "account/account_services.h"
#include "account/live_update_worker.h"
#include "afx/afxcmn.h"
#include "afx/afxdlg.h"

class CLiveUpdateDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = 158;
  // The modal result when the dialog was closed before the update finished.
  static constexpr int kClosedUnfinished = 3;

  CLiveUpdateDlg(const TAccountServices& services, CLiveUpdateWorker::TCheck fnCheck, const CString& siteUrl,
                 bool bStartAtOnce, int nReason, const CString& userName, CWnd* pParent = nullptr);

  // After IDOK: whether the program must start again to use what was installed.
  bool IsRestartNeeded() const { return m_bRestartNeeded; }

 protected:
  BOOL OnInitDialog() override;
  void OnClose() {}
  void OnDestroy();
  void OnTimer(UINT_PTR nIDEvent);
  LRESULT OnWorkerNotice(WPARAM wParam, LPARAM lParam);
  void OnUpdate();
  void OnAbort();
  void OnCloseButton();
  DECLARE_MESSAGE_MAP()

 private:
  void OnChecked(bool bOffered);
  void OnProgress(const TUpdateProgress& progress);
  void OnFailed(const CString& text);
  void OnFinished();
  void SetStatus(const CString& text);
  void Enable(int nId, bool bOn);

  TAccountServices m_services;
  CLiveUpdateWorker m_worker;
  CListCtrl m_files;
  CProgressCtrl m_progress;
  bool m_bStartAtOnce;
  int m_nReason;
  CString m_strUserName;
  int m_nTotalBytes = 0;
  int m_nBytesDone = 0;
  bool m_bRestartNeeded = false;
  bool m_bFinished = false;
  bool m_bOwnsOpenFlag = false;
};
