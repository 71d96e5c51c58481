// CBandwidthTestDlg: the page that runs the bandwidth test and shows its
// result: the upload and download speeds, the voice (WAN) test's progress,
// the best WAN's delay and lost packets, and a rating of one to five marks.
// The run's statistics go to the operator once, with its first result.
// CBandwidthTestParentDlg hosts the page on its own, with Start and Abort.
#pragma once

#include <memory>

#include "afx/afxcmn.h"
#include "ui/htmldraw.h"
#include "options/bandwidth_results.h"
#include "options/bandwidth_test.h"
#include "ui/childdialog.h"

class CZelBase;

class CBandwidthTestDlg : public CChildDialog {
 public:
  CBandwidthTestDlg();
  ~CBandwidthTestDlg() override;

  // Before the page is created. The WAN test becomes the test's own.
  void SetParameters(CSyncObject* pLock, IBandwidthSockets* pSockets, IBandwidthResolver* pResolver,
                     std::unique_ptr<IWanTest> pWanTest, IBandwidthStatsSender* pSender, uint32_t nMode,
                     CZelBase* pLog, const char* pszServer, uint16_t nPort = 443);

  void OnStart() override;
  void OnAbort() override;
  void OnBack() override;
  bool IsSucceeded() override { return m_pResults && m_pResults->IsSucceeded(); }
  bool IsFailed() override { return m_pResults && m_pResults->IsFailed(); }
  // Until the test has reported its end and is back at rest.
  bool IsBusy() override;

  // The operator's page that explains the rating, linked below the marks.
  void SetRatingPageUrl(const CString& strUrl) { m_strRatingUrl = strUrl; }
  const CBandwidthTestResults* Results() const { return m_pResults.get(); }
  // The rating the marks show: -1 for none, else 1 to 5.
  int ShownRating() const { return m_nShownRating; }
  const CHtmlDraw& RatingLink() const { return m_link; }

 protected:
  BOOL OnInitDialog() override;
  void OnDestroy();
  void OnPaint();
  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT nMessage);
  void OnLButtonUp(UINT nFlags, CPoint point);
  LRESULT OnSignal(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  // The place of a control that only marks where the page draws.
  CRect ItemRect(int nId);
  void ShowRating(int nRating);
  // On the test's threads: copies the signal to the heap and sends it to
  // the page's window, which frees it.
  static void PostSignal(uintptr_t nWindow, int nSignal, TBandwidthSignalData data);
  void ResetDisplay();
  void ShowChanges(uint32_t nChange);
  void SetLabel(int nId, const CString& strText);

  CSyncObject* m_pLock = nullptr;
  IBandwidthSockets* m_pSockets = nullptr;
  CZelBase* m_pLog = nullptr;
  CString m_strServer;
  uint16_t m_nPort = 443;
  std::unique_ptr<CBandwidthTest> m_pTest;
  std::unique_ptr<CBandwidthTestResults> m_pResults;
  bool m_bWorking = false;
  CProgressCtrl m_uploadBar, m_downloadBar, m_voiceBar;
  int m_nShownRating = -1;
  CString m_strRatingUrl;
  CHtmlDraw m_link;
};

class CBandwidthTestParentDlg : public CDialog {
 public:
  CBandwidthTestParentDlg(CWnd* pParent = nullptr);
  void SetCaption(const CString& strCaption) { m_strCaption = strCaption; }
  CBandwidthTestDlg& Page() { return m_page; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override { Close(); }
  void OnCancel() override { Close(); }
  void OnStartTest();
  void OnAbortTest();
  void OnTimer(UINT_PTR nTimer);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  DECLARE_MESSAGE_MAP()

 private:
  void Close();
  bool CanClose() { return m_page.IsSucceeded() || !m_page.IsBusy() || m_page.IsFailed(); }

  CBandwidthTestDlg m_page;
  CString m_strCaption;
};
