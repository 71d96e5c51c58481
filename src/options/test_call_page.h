// CTestCallDlg: the page on which the user makes a free test call to the
// service's echo user and hears his own voice come back. It shows the
// call's progress, lets the main window play the dialling and ring-back
// sounds, and raises the process priority while the call's audio runs.
#pragma once

#include "mainwnd/ports/test_call_port.h"
#include "ui/childdialog.h"

class CTestCallDlg : public CChildDialog {
 public:
  static constexpr const char* kEchoUser = "ECHO123";

  CTestCallDlg();
  ~CTestCallDlg() override;

  // Before the page is created.
  void SetHost(ITestCallHost* pHost) { m_pHost = pHost; }

  // Leaving the page ends a running test call.
  bool CanLeave() override {
    HangUp();
    return true;
  }
  // The host is closing: the call ends, and the page stays busy until its
  // release arrives.
  void OnAbort() override {
    m_bWorking = true;
    HangUp();
  }
  bool IsBusy() override { return m_bWorking; }

  bool IsConnected() const { return m_bConnected; }
  int32_t GetCallId() const { return m_nCallId; }

 protected:
  BOOL OnInitDialog() override;
  void OnMakeCall();
  LRESULT OnCallMessage(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void HangUp();
  void SetStatus(const CString& strText);
  void SetStatus(UINT nText);
  void EnableButton(bool bEnable);

  ITestCallHost* m_pHost = nullptr;
  bool m_bConnected = false;
  bool m_bWorking = false;
  int32_t m_nCallId = -1;
};
